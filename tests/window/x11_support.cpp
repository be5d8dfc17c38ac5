// Shell commands, xdotool, window geometry and XTest bursts for the window tests.
#include "tests/window/x11_support.h"

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

// After gtest, whose names Xlib's macros (None, Bool, Status) would take;
// Status is also a field of ours.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#undef Status

CommandResult Shell(const std::string& command) {
  // Status stays -1 when popen fails, so a caller that checks for 0 sees a failure.
  CommandResult result{"", -1};
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.Out.append(buffer, n);
  int status = pclose(pipe);
  // A shell ended by a signal has no exit code; it gives -1, which Xdo also reports as a failure.
  result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string Xdo(const std::string& arguments) {
  CommandResult r = Shell("xdotool " + arguments);
  // EXPECT lets the function go on and return the output even after a failure.
  EXPECT_EQ(r.Status, 0) << "xdotool " << arguments << ": " << r.Out;
  return r.Out;
}

Geometry WindowGeometry(const std::string& window) {
  Geometry g;
  std::istringstream in(Xdo("getwindowgeometry --shell " + window));
  std::string line;
  while (std::getline(in, line)) {
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq);
    // For "WIDTH=640" eq is 5, so atoi starts at "640".
    int value = std::atoi(line.c_str() + eq + 1);
    if (key == "X") g.X = value;
    if (key == "Y") g.Y = value;
    if (key == "WIDTH") g.Width = value;
    if (key == "HEIGHT") g.Height = value;
  }
  return g;
}

void SendPointerBurst(const std::string& window, const std::vector<std::array<int, 3>>& samples) {
  Geometry g = WindowGeometry(window);
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr) << "no X display";
  int held = 0;
  for (const auto& [x, y, buttons] : samples) {
    XTestFakeMotionEvent(display, -1, g.X + x, g.Y + y, CurrentTime);
    // Only a change of bit 0 sends a button event: buttons 1, 1, 0 press at the first sample and
    // release at the third, each after the pointer has moved there.
    if ((buttons & 1) != held) XTestFakeButtonEvent(display, 1, (buttons & 1) != 0 ? True : False, CurrentTime);
    held = buttons & 1;
  }
  // Sends the queued events and waits until the server has processed them.
  XSync(display, False);
  XCloseDisplay(display);
}
