// The SDL2 window backend: its pure pieces (placing the screen, and the screen
// pixel under a window point) directly, and the real window through
// device-probe under an X display, driven with xdotool. The window tests skip
// when DISPLAY is unset; run them under Xvfb:
//   xvfb-run -a -s "-screen 0 1280x1024x24" ctest -L window
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "platform/sdl_backend.h"
#include "tests/window/x11_support.h"

namespace {

// --- placing the screen -----------------------------------------------------

TEST(ScreenPlacementTest, LargestWholeScaleCentred) {
  struct Case {
    int Width, Height;
    ScreenPlacement Want;
  } cases[] = {
      {640, 480, {1, 0, 0}},       {1279, 959, {1, 319, 239}},  {1280, 960, {2, 0, 0}},
      {1280, 1024, {2, 0, 32}},    {1920, 1080, {2, 320, 60}},  {2560, 1440, {3, 320, 0}},
      {1000, 800, {1, 180, 160}},  {300, 200, {1, -170, -140}}, {0, 0, {1, -320, -240}},
  };
  for (const Case& c : cases) {
    ScreenPlacement got = PlaceScreen(c.Width, c.Height);
    EXPECT_EQ(got.Scale, c.Want.Scale) << c.Width << "x" << c.Height;
    EXPECT_EQ(got.Left, c.Want.Left) << c.Width << "x" << c.Height;
    EXPECT_EQ(got.Top, c.Want.Top) << c.Width << "x" << c.Height;
  }
}

TEST(ScreenPlacementTest, PointsMapToScreenPixelsClamped) {
  const ScreenPlacement twice = {2, 320, 60};
  const ScreenPlacement cropped = {1, -170, -140};
  struct Case {
    ScreenPlacement Placement;
    int X, Y;
    int16_t WantX, WantY;
  } cases[] = {
      {twice, 320, 60, 0, 0},          {twice, 321, 61, 0, 0},
      {twice, 322, 63, 1, 1},          {twice, 319, 59, 0, 0},
      {twice, 1599, 1019, 639, 479},   {twice, 1600, 1020, 639, 479},
      {twice, -5000, 5000, 0, 479},    {twice, 960, 540, 320, 240},
      {cropped, 0, 0, 170, 140},       {cropped, 299, 199, 469, 339},
  };
  for (const Case& c : cases) {
    ScreenPoint got = ScreenPointAt(c.Placement, c.X, c.Y);
    EXPECT_EQ(got.X, c.WantX) << "at " << c.X << "," << c.Y << " scale " << c.Placement.Scale;
    EXPECT_EQ(got.Y, c.WantY) << "at " << c.X << "," << c.Y << " scale " << c.Placement.Scale;
  }
}

// --- the probe as a separate process --------------------------------------

using Clock = std::chrono::steady_clock;
constexpr int AwaitMs = 5000;

// The probe, its report lines read as they come.
class ProbeProcess {
 public:
  ~ProbeProcess() {
    if (Pid > 0) {
      kill(Pid, SIGKILL);
      waitpid(Pid, nullptr, 0);
    }
    if (ReportFd >= 0) close(ReportFd);
    if (OutFd >= 0) close(OutFd);
  }

  // Starts the probe with DISPLAY set to display; the SDL video driver is
  // pinned to X11 so nothing else is tried in its place.
  void Start(const std::string& display) {
    int out[2], report[2];
    ASSERT_EQ(pipe(out), 0);
    ASSERT_EQ(pipe(report), 0);
    Pid = fork();
    ASSERT_GE(Pid, 0);
    if (Pid == 0) {
      dup2(out[1], 1);
      dup2(report[1], 2);
      for (int fd : {out[0], out[1], report[0], report[1]}) close(fd);
      setenv("DISPLAY", display.c_str(), 1);
      setenv("SDL_VIDEODRIVER", "x11", 1);
#ifdef __SANITIZE_ADDRESS__
      // Mesa's software GL leaks from a driver it unloads again, where no
      // suppression can name it: draw without GL under the leak checker.
      setenv("SDL_RENDER_DRIVER", "software", 1);
      setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
      setenv("LSAN_OPTIONS", "suppressions=" LSAN_SUPPRESSIONS, 0);
#endif
      execl(DEVICE_PROBE, DEVICE_PROBE, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    close(report[1]);
    OutFd = out[0];
    ReportFd = report[0];
  }

  // The next report line, or "" when none comes within timeoutMs or the
  // probe has gone.
  std::string NextLine(int timeoutMs = AwaitMs) {
    Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      size_t newline = Pending.find('\n');
      if (newline != std::string::npos) {
        std::string line = Pending.substr(0, newline);
        Pending.erase(0, newline + 1);
        Seen += line + "\n";
        return line;
      }
      if (ReportFd < 0) return "";
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      pollfd p = {ReportFd, POLLIN, 0};
      if (poll(&p, 1, left > 0 ? static_cast<int>(left) : 0) <= 0) {
        if (Clock::now() >= end) return "";
        continue;
      }
      char buffer[1024];
      ssize_t n = read(ReportFd, buffer, sizeof buffer);
      if (n <= 0) {
        close(ReportFd);
        ReportFd = -1;
        continue;
      }
      Pending.append(buffer, static_cast<size_t>(n));
    }
  }

  // Reads lines until want turns up; false when it does not in time.
  bool Await(const std::string& want, int timeoutMs = AwaitMs) {
    Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      std::string line = NextLine(left > 0 ? static_cast<int>(left) : 0);
      if (line == want) return true;
      if (line.empty()) return false;
    }
  }

  // The next "key K" report's K, skipping pointer reports; -2 when none.
  int NextKey() {
    for (;;) {
      std::string line = NextLine();
      if (line.empty()) return -2;
      if (line.rfind("key ", 0) == 0) return std::atoi(line.c_str() + 4);
    }
  }

  // The exit status, or -1 when the probe has not ended within timeoutMs.
  int Wait(int timeoutMs = AwaitMs) {
    Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    while (waitpid(Pid, &status, WNOHANG) == 0) {
      if (Clock::now() >= end) return -1;
      usleep(10000);
    }
    Pid = -1;
    while (!NextLine(0).empty()) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // All standard output, once the probe has ended.
  std::string Output() {
    std::string text;
    char buffer[1024];
    ssize_t n;
    while ((n = read(OutFd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    return text;
  }

  pid_t Pid = -1;
  std::string Seen;  // every report line read so far, for failure messages

 private:
  int OutFd = -1;
  int ReportFd = -1;
  std::string Pending;
};

// Sends what a window manager sends when the window's close button is clicked.
void SendCloseRequest(const std::string& window);

// The window's picture as 8-bit grey, row after row.
std::string CaptureWindow(const std::string& window) {
  return Shell("xwd -silent -id " + window + " | convert xwd:- -depth 8 gray:-").Out;
}

// Checks that a capture shows the probe's white box at (20,20), 100x50, and
// black around it (or the reverse, when inverted), placed as given; empty when
// it does, else what is wrong.
std::string BoxMismatch(const std::string& grey, const Geometry& g, const ScreenPlacement& p,
                        bool inverted) {
  if (grey.size() != static_cast<size_t>(g.Width) * g.Height) return "capture has the wrong size";
  struct Sample {
    int X, Y;
    bool White;
  } samples[] = {
      {20, 20, true},   {119, 20, true},  {20, 69, true},   {119, 69, true}, {70, 45, true},
      {19, 20, false},  {20, 19, false},  {120, 69, false}, {119, 70, false},
      {0, 0, false},    {639, 479, false}, {320, 240, false},
  };
  std::string wrong;
  for (const Sample& s : samples) {
    // Both corners of the screen pixel's scaled square.
    for (int corner = 0; corner < (p.Scale > 1 ? 2 : 1); corner++) {
      int x = p.Left + s.X * p.Scale + corner * (p.Scale - 1);
      int y = p.Top + s.Y * p.Scale + corner * (p.Scale - 1);
      auto value = static_cast<unsigned char>(grey[static_cast<size_t>(y) * g.Width + x]);
      // Shallow visuals turn pure black and white into near neighbours.
      bool white = s.White != inverted;
      if (white ? value < 192 : value > 63)
        wrong += " (" + std::to_string(s.X) + "," + std::to_string(s.Y) + ") at window (" +
                 std::to_string(x) + "," + std::to_string(y) + ") is " + std::to_string(value);
    }
  }
  return wrong;
}

// A display number with nothing listening on it.
std::string MissingDisplay() {
  struct stat st;
  for (int n = 99; n < 1000; n++) {
    std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
    std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
    if (stat(socket.c_str(), &st) != 0 && stat(lock.c_str(), &st) != 0) return ":" + std::to_string(n);
  }
  return ":999";
}

TEST(NoDisplayTest, ProbeSaysMouseNotInstalledAndExitsOne) {
  ProbeProcess probe;
  probe.Start(MissingDisplay());
  int status = probe.Wait(10000);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(probe.Output(), "mouse not installed\n");
  EXPECT_NE(probe.Seen, "") << "the reason belongs on standard error";
  EXPECT_EQ(probe.Seen.find("ready"), std::string::npos) << probe.Seen;
}

// --- the window ---------------------------------------------------------------

class WindowTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') GTEST_SKIP() << "no X display (DISPLAY unset)";
    probe_.Start(display);
    ASSERT_TRUE(probe_.Await("ready", 10000)) << "probe never came up:\n" << probe_.Seen;
    std::string search = "search --all --pid " + std::to_string(probe_.Pid) + " --name '^probe$'";
    Clock::time_point end = Clock::now() + std::chrono::seconds(10);
    while (window_.empty() && Clock::now() < end) {
      std::istringstream in(Shell("xdotool " + search).Out);
      in >> window_;
      if (window_.empty()) usleep(20000);
    }
    ASSERT_FALSE(window_.empty()) << "no window named probe";
    std::istringstream size(Xdo("getdisplaygeometry"));
    int width = 0, height = 0;
    size >> width >> height;
    scale_ = PlaceScreen(width, height).Scale;
    display_ = {0, 0, width, height};
  }

  void TearDown() override {
    if (probe_.Pid <= 0) return;
    kill(probe_.Pid, SIGTERM);
    EXPECT_EQ(probe_.Wait(), 0);
  }

  // Moves the pointer to (x, y) in the window and awaits the report.
  void MoveTo(int x, int y, const std::string& want) {
    Xdo("mousemove --window " + window_ + " " + std::to_string(x) + " " + std::to_string(y));
    ASSERT_TRUE(probe_.Await(want)) << "moved to window " << x << "," << y << ", wanted " << want
                                    << "; reports:\n" << probe_.Seen;
  }

  // Moves the pointer to (x, y) on the whole display and awaits the report.
  void MoveOnDisplayTo(int x, int y, const std::string& want) {
    Xdo("mousemove " + std::to_string(x) + " " + std::to_string(y));
    ASSERT_TRUE(probe_.Await(want)) << "moved to display " << x << "," << y << ", wanted " << want
                                    << "; reports:\n" << probe_.Seen;
  }

  void Button(const std::string& action, const std::string& want) {
    Xdo(action);
    ASSERT_TRUE(probe_.Await(want)) << action << ", wanted " << want << "; reports:\n"
                                    << probe_.Seen;
  }

  // Gives the window another size and place, as a window manager would.
  void Reshape(int x, int y, int width, int height) {
    Xdo("windowmove --sync " + window_ + " " + std::to_string(x) + " " + std::to_string(y));
    Xdo("windowsize --sync " + window_ + " " + std::to_string(width) + " " +
        std::to_string(height));
  }

  // Polls captures until the box shows as placed, or fails.
  void ExpectBoxShown(const ScreenPlacement& placement, bool inverted = false) {
    std::string wrong;
    Clock::time_point end = Clock::now() + std::chrono::milliseconds(AwaitMs);
    do {
      wrong = BoxMismatch(CaptureWindow(window_), WindowGeometry(window_), placement, inverted);
      if (wrong.empty()) return;
      usleep(20000);
    } while (Clock::now() < end);
    ADD_FAILURE() << "window picture wrong:" << wrong;
  }

  ProbeProcess probe_;
  std::string window_;
  int scale_ = 1;
  Geometry display_;
};

TEST_F(WindowTest, OpensAtTheWholeScaleThatFitsAndShowsTheScreen) {
  Geometry g = WindowGeometry(window_);
  EXPECT_EQ(g.Width, 640 * scale_);
  EXPECT_EQ(g.Height, 480 * scale_);
  EXPECT_EQ(Xdo("getwindowname " + window_), "probe\n");
  ExpectBoxShown({scale_, 0, 0});
  // A later change to the screen reaches the window too.
  Xdo("key --window " + window_ + " i");
  ASSERT_EQ(probe_.NextKey(), 'i');
  ExpectBoxShown({scale_, 0, 0}, true);
}

TEST_F(WindowTest, ResizedWindowLetterboxesThePictureAndThePointer) {
  // One whole step smaller than it opened (but never below 1), with bars of
  // 60 and 40 pixels around the screen.
  int scale = scale_ > 1 ? scale_ - 1 : 1;
  Reshape(0, 0, 640 * scale + 120, 480 * scale + 80);
  ExpectBoxShown({scale, 60, 40});
  MoveTo(60 + 10 * scale, 40 + 20 * scale, "mouse 10 20 0 0");
  MoveTo(60 + 300 * scale + scale - 1, 40 + 200 * scale + scale - 1, "mouse 300 200 0 0");
  MoveTo(5, 5, "mouse 0 0 0 0");
  MoveTo(640 * scale + 115, 480 * scale + 75, "mouse 639 479 0 0");
}

// A press in a bar round the screen is no press at the screen's edge: it
// presses nothing until it is let go; one on the screen then counts again.
TEST_F(WindowTest, APressInTheMarginPressesNothing) {
  int scale = scale_ > 1 ? scale_ - 1 : 1;
  Reshape(0, 0, 640 * scale + 120, 480 * scale + 80);
  ExpectBoxShown({scale, 60, 40});
  MoveTo(5, 5, "mouse 0 0 0 0");
  Xdo("mousedown --window " + window_ + " 1");
  MoveTo(60 + 10 * scale, 40 + 20 * scale, "mouse 10 20 0 0");
  Xdo("mouseup --window " + window_ + " 1");
  Button("mousedown --window " + window_ + " 1", "mouse 10 20 1 0");
  Button("mouseup --window " + window_ + " 1", "mouse 10 20 0 0");
  EXPECT_EQ(probe_.Seen.find("mouse 0 0 1 0"), std::string::npos) << probe_.Seen;
}

TEST_F(WindowTest, KeysArriveAsPcKeyCodes) {
  struct Case {
    const char* Keys;
    int Want;
  } cases[] = {
      {"a", 97},           {"shift+a", 65},      {"space", 32},       {"shift+1", 33},
      {"Return", 13},      {"BackSpace", 8},     {"Tab", 9},          {"ctrl+c", 3},
      {"ctrl+v", 22},      {"ctrl+x", 24},       {"ctrl+z", 26},      {"Up", 256 + 72},
      {"Left", 256 + 75},  {"Right", 256 + 77},  {"Down", 256 + 80},  {"Prior", 256 + 73},
      {"Next", 256 + 81},  {"Home", 256 + 71},   {"End", 256 + 79},   {"Insert", 256 + 82},
      {"Delete", 256 + 83}, {"F1", 256 + 59},    {"F10", 256 + 68},   {"alt+x", 256 + 45},
      {"alt+q", 256 + 16}, {"alt+m", 256 + 50},  {"alt+Up", 408},     {"alt+Left", 411},
      {"alt+Right", 413},  {"alt+Down", 416},    {"ctrl+Left", 256 + 115},
      {"ctrl+Right", 256 + 116}, {"ctrl+Up", 256 + 141}, {"ctrl+Down", 256 + 145},
      {"a", 97},  // after the combinations, nothing extra is waiting
  };
  for (const Case& c : cases) {
    Xdo(std::string("key --window ") + window_ + " " + c.Keys);
    EXPECT_EQ(probe_.NextKey(), c.Want) << "key " << c.Keys << "; reports:\n" << probe_.Seen;
  }
  // Esc last, pressed only: the window is gone before a release could reach it.
  Xdo("keydown --window " + window_ + " Escape");
  EXPECT_EQ(probe_.NextKey(), 27) << probe_.Seen;
  EXPECT_EQ(probe_.Wait(), 0) << "Esc ends the probe";
}

TEST_F(WindowTest, PointerReportsScreenPixels) {
  // Screen pixels, and which corner of the pixel's scaled square to point at.
  struct Case {
    int X, Y;
    bool LastCorner;
  } cases[] = {
      {0, 0, false},    {0, 0, true},     {1, 1, false},   {20, 20, true},
      {319, 239, true}, {639, 0, false},  {0, 479, true},  {639, 479, true},
  };
  for (const Case& c : cases) {
    MoveTo(101 * scale_, 77 * scale_, "mouse 101 77 0 0");
    int corner = c.LastCorner ? scale_ - 1 : 0;
    MoveTo(c.X * scale_ + corner, c.Y * scale_ + corner,
           "mouse " + std::to_string(c.X) + " " + std::to_string(c.Y) + " 0 0");
  }
}

TEST_F(WindowTest, DragOutsideTheWindowReportsClampedPositionsUntilRelease) {
  // Room on every side of the window to drag into.
  Reshape(100, 100, 640, 480);
  ASSERT_LT(100 + 640, display_.Width);
  ASSERT_LT(100 + 480, display_.Height);
  MoveTo(50, 60, "mouse 50 60 0 0");
  Button("mousedown 1", "mouse 50 60 1 0");
  MoveOnDisplayTo(display_.Width - 1, display_.Height - 1, "mouse 639 479 1 0");
  MoveOnDisplayTo(0, 0, "mouse 0 0 1 0");
  MoveOnDisplayTo(110, 120, "mouse 10 20 1 0");
  MoveOnDisplayTo(display_.Width - 1, 400, "mouse 639 300 1 0");
  Button("mouseup 1", "mouse 639 300 0 0");
  MoveTo(5, 6, "mouse 5 6 0 0");
}

TEST_F(WindowTest, BothButtonsHeldAndReleased) {
  MoveTo(30 * scale_, 40 * scale_, "mouse 30 40 0 0");
  Button("mousedown 3", "mouse 30 40 0 1");
  Button("mousedown 1", "mouse 30 40 1 1");
  Button("mouseup 3", "mouse 30 40 1 0");
  Button("mouseup 1", "mouse 30 40 0 0");
}

TEST_F(WindowTest, ClickBetweenTwoReadsStillShowsAsAPress) {
  MoveTo(30 * scale_, 40 * scale_, "mouse 30 40 0 0");
  for (const char* button : {"1", "3"}) {
    // Held still, the probe finds press and release waiting together.
    kill(probe_.Pid, SIGSTOP);
    Xdo(std::string("click ") + button);
    Xdo("getmouselocation");  // a round trip: the server has sent both on
    kill(probe_.Pid, SIGCONT);
    ASSERT_TRUE(probe_.Await(button[0] == '1' ? "mouse 30 40 1 0" : "mouse 30 40 0 1"))
        << "button " << button << "; reports:\n" << probe_.Seen;
    ASSERT_TRUE(probe_.Await("mouse 30 40 0 0")) << probe_.Seen;
  }
}

// Typed ahead faster than the probe reads, every key still arrives, in order.
TEST_F(WindowTest, ABurstOfKeysLosesNone) {
  const int count = 600;
  std::string keys;
  for (int i = 0; i < count; i++) keys += static_cast<char>('a' + i % 3);
  kill(probe_.Pid, SIGSTOP);
  Xdo("type --delay 0 --window " + window_ + " " + keys);
  Xdo("getmouselocation");  // a round trip: the server has sent them all on
  kill(probe_.Pid, SIGCONT);
  for (int i = 0; i < count; i++)
    ASSERT_EQ(probe_.NextKey(), 'a' + i % 3) << "key " << i << " of the burst";
}

TEST_F(WindowTest, CloseButtonActsAsEsc) {
  SendCloseRequest(window_);
  EXPECT_EQ(probe_.NextKey(), 27) << probe_.Seen;
  EXPECT_EQ(probe_.Wait(), 0);
}

// From a terminal they end the program at once: not through Esc, which a run
// with unsaved changes would answer with a question nobody at the terminal sees.
TEST(WindowSignalTest, SigintAndSigtermEndTheProbeAtOnce) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') GTEST_SKIP() << "no X display (DISPLAY unset)";
  for (int signal : {SIGTERM, SIGINT}) {
    ProbeProcess probe;
    probe.Start(display);
    ASSERT_TRUE(probe.Await("ready", 10000)) << probe.Seen;
    kill(probe.Pid, signal);
    EXPECT_EQ(probe.Wait(), 0) << "signal " << signal;
    EXPECT_EQ(probe.NextKey(), -2) << "signal " << signal << " came as a key; reports:\n" << probe.Seen;
  }
}

}  // namespace

// Xlib comes last: its macros (None, Bool, Status) and its Screen type would
// clash with the test framework and the names above.
#include <X11/Xlib.h>

namespace {

void SendCloseRequest(const std::string& window) {
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr) << "cannot reach the X display";
  XEvent event;
  std::memset(&event, 0, sizeof event);
  event.xclient.type = ClientMessage;
  event.xclient.window = std::stoul(window);
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
  XCloseDisplay(display);
}

}  // namespace
