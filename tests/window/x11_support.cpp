// Shell commands, xdotool and window geometry for the window tests.
#include "tests/window/x11_support.h"

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

CommandResult Shell(const std::string& command) {
  CommandResult result{"", -1};
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.Out.append(buffer, n);
  int status = pclose(pipe);
  result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string Xdo(const std::string& arguments) {
  CommandResult r = Shell("xdotool " + arguments);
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
    int value = std::atoi(line.c_str() + eq + 1);
    if (key == "X") g.X = value;
    if (key == "Y") g.Y = value;
    if (key == "WIDTH") g.Width = value;
    if (key == "HEIGHT") g.Height = value;
  }
  return g;
}

