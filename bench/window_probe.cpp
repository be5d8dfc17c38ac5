// Starts a window program on the X display named by DISPLAY and watches it
// from outside, as a user would see it:
//
//   window_probe [--idle SECONDS] [--server PID] [--answers N] PROGRAM [ARG...]
//
// It reports the wall time from just before the program is started to the
// first frame in its window (the first time a top-level window of at least
// 640x480 shows both black and white pixels), then, with --idle, the CPU the
// program used while left alone for SECONDS (all its threads, from
// /proc/PID/task/*/schedstat) and how often its threads woke (context
// switches), and the CPU of the X server when its process id is given.
//
// With --answers N it then presses, through the XTest extension, and times
// until the window's pixels show the answer (medians of N): a click on a grid
// square right after a move there, the Right key (the table's highlight
// moves), PgDn and a click on NEXT (wideglyf: the code line changes); and a
// burst of 500 PgDn on a font of more pages, which must reach the page that
// the same 500 keys reach when each is waited for. Then it sends SIGTERM,
// which ends the program at once, and reports the program's peak memory
// (its largest resident set, as /usr/bin/time's %M).
// Output: key=value lines on standard output; exit status 1 when no frame came
// within 20 seconds or the program failed.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>
#include <algorithm>

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

// True when the image holds pixels of more than one value: drawn, not blank.
bool ImageIsDrawn(XImage* image) {
  unsigned long first = XGetPixel(image, 0, 0);
  for (int y = 0; y < image->height; y++)
    for (int x = 0; x < image->width; x++)
      if (XGetPixel(image, x, y) != first) return true;
  return false;
}

// The first top-level window of at least 640x480 that shows a drawn
// picture, or 0.
Window DrawnWindow(Display* display) {
  Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, root, &root, &parent, &children, &count) == 0) return 0;
  Window drawn = 0;
  for (unsigned int i = 0; i < count && drawn == 0; i++) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, children[i], &attributes) == 0) continue;
    if (attributes.map_state != IsViewable || attributes.width < 640 || attributes.height < 480) continue;
    XImage* image = XGetImage(display, children[i], 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) continue;
    if (ImageIsDrawn(image)) drawn = children[i];
    XDestroyImage(image);
  }
  if (children != nullptr) XFree(children);
  return drawn;
}

// The sum over all the threads of a process of what count reads from a file
// of each thread's folder, or -1 when the process is gone.
template <typename Count>
long long SumOverThreads(pid_t pid, const char* file, Count count) {
  std::string folder = "/proc/" + std::to_string(pid) + "/task";
  DIR* tasks = opendir(folder.c_str());
  if (tasks == nullptr) return -1;
  long long total = 0;
  while (dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream in(folder + "/" + entry->d_name + "/" + file);
    total += count(in);
  }
  closedir(tasks);
  return total;
}

// Context switches of all the threads of a process, or -1.
long long Wakeups(pid_t pid) {
  return SumOverThreads(pid, "status", [](std::ifstream& status) {
    long long n = 0;
    for (std::string line; std::getline(status, line);)
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
        n += std::atoll(line.c_str() + line.find(':') + 1);
    return n;
  });
}

// The program's screen in its window: the scale and the screen's top-left
// corner, as the backend places it.
struct Placement {
  Window Id;
  int Scale, Left, Top;
};

Placement PlacementOf(Display* display, Window window) {
  XWindowAttributes a;
  XGetWindowAttributes(display, window, &a);
  int scale = std::max(1, std::min(a.width / 640, a.height / 480));
  return {window, scale, (a.width - 640 * scale) / 2, (a.height - 480 * scale) / 2};
}

// The window's pixels over screen rectangle (x, y, w, h), as bytes to compare.
std::string Pixels(Display* display, const Placement& p, int x, int y, int w, int h) {
  XImage* image = XGetImage(display, p.Id, p.Left + x * p.Scale, p.Top + y * p.Scale,
                            static_cast<unsigned>(w * p.Scale), static_cast<unsigned>(h * p.Scale), AllPlanes,
                            ZPixmap);
  if (image == nullptr) return "";
  std::string bytes(image->data, static_cast<size_t>(image->bytes_per_line) * static_cast<size_t>(image->height));
  XDestroyImage(image);
  return bytes;
}

// Milliseconds until the rectangle no longer shows before, or -1 after 2 s.
double MsUntilChanged(Display* display, const Placement& p, int x, int y, int w, int h, const std::string& before,
                      Clock::time_point since) {
  while (MsSince(since) < 2000) {
    if (Pixels(display, p, x, y, w, h) != before) return MsSince(since);
  }
  return -1;
}

void MoveTo(Display* display, const Placement& p, int x, int y) {
  XWarpPointer(display, None, p.Id, 0, 0, 0, 0, p.Left + x * p.Scale + p.Scale / 2, p.Top + y * p.Scale + p.Scale / 2);
}

void Click(Display* display) {
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  XTestFakeButtonEvent(display, 1, False, CurrentTime);
  XFlush(display);
}

void Key(Display* display, KeySym key) {
  KeyCode code = XKeysymToKeycode(display, key);
  XTestFakeKeyEvent(display, code, True, CurrentTime);
  XTestFakeKeyEvent(display, code, False, CurrentTime);
  XFlush(display);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

// The middle half of the times, as "Q1 Q3".
std::string Quartiles(std::vector<double> v) {
  if (v.empty()) return "-1 -1";
  std::sort(v.begin(), v.end());
  char text[64];
  std::snprintf(text, sizeof text, "%.2f %.2f", v[v.size() / 4], v[(v.size() * 3) / 4]);
  return text;
}

// Lets what the program was sent be shown before the next measure.
void Settle(Display* display) {
  XSync(display, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

// A screen rectangle whose pixels show an answer.
struct Area {
  int X, Y, W, H;
};

std::string Pixels(Display* display, const Placement& p, const Area& a) { return Pixels(display, p, a.X, a.Y, a.W, a.H); }

// Milliseconds from act until the area's pixels change (-1 when they never
// do), added to times; then the answer is let settle.
bool TimeAnswer(Display* display, const Placement& p, const Area& a, void (*act)(Display*),
                std::vector<double>& times) {
  std::string before = Pixels(display, p, a);
  Clock::time_point t0 = Clock::now();
  act(display);
  double ms = MsUntilChanged(display, p, a.X, a.Y, a.W, a.H, before, t0);
  times.push_back(ms);
  Settle(display);
  return ms >= 0;
}

void PressRight(Display* display) { Key(display, XK_Right); }
void PressPgDn(Display* display) { Key(display, XK_Next); }

// Fewer than the 512 pages of the font scripts/bench turns.
constexpr int BurstKeys = 500;

// The answers, printed as key=value lines; false when one never came.
bool MeasureAnswers(Display* display, const Placement& p, int rounds, bool paged) {
  XTestGrabControl(display, True);
  std::vector<double> clicks, keys, pgdn, next;
  const Area table = {0, 350, 640, 16}, codeLine = {0, 48, 320, 16};
  bool ok = true;
  for (int i = 0; i < rounds && ok; i++) {
    // A move onto a grid square, and the click at once: squares (0, 0) and
    // (2, 0) in turn, each click inverting its pixel.
    int x = 104 + 16 * (i % 2), y = 104;
    MoveTo(display, p, x, y);
    ok = TimeAnswer(display, p, {x, y, 1, 1}, Click, clicks);
  }
  // The table's highlight moves along the first row of cells.
  for (int i = 0; i < rounds && ok; i++) ok = TimeAnswer(display, p, table, PressRight, keys);
  if (paged) {
    for (int i = 0; i < rounds && ok; i++) {
      ok = TimeAnswer(display, p, codeLine, PressPgDn, pgdn);
      MoveTo(display, p, 520, 132);
      ok = ok && TimeAnswer(display, p, codeLine, Click, next);
    }
  }
  std::printf("click_ms=%.2f\nkey_ms=%.2f\n", Median(clicks), Median(keys));
  std::printf("click_spread=%s\nkey_spread=%s\n", Quartiles(clicks).c_str(), Quartiles(keys).c_str());
  if (paged) {
    std::printf("pgdn_ms=%.2f\nnext_ms=%.2f\n", Median(pgdn), Median(next));
    std::printf("pgdn_spread=%s\nnext_spread=%s\n", Quartiles(pgdn).c_str(), Quartiles(next).c_str());
    // The burst: fewer PgDn than the font has pages, so a lost key shows as
    // a page short of the one reached by the same keys pressed one at a
    // time, each waited for. The burst reaches that page (never the last,
    // where extra keys would change nothing) once every key is handled.
    Key(display, XK_Home);
    Settle(display);
    std::string home = Pixels(display, p, codeLine);
    bool stepped = true;
    for (int i = 0; i < BurstKeys && stepped; i++) {
      std::string before = Pixels(display, p, codeLine);
      Clock::time_point t0 = Clock::now();
      Key(display, XK_Next);
      stepped = MsUntilChanged(display, p, codeLine.X, codeLine.Y, codeLine.W, codeLine.H, before, t0) >= 0;
    }
    Settle(display);
    std::string target = Pixels(display, p, codeLine);
    Key(display, XK_End);
    Settle(display);
    std::string lastPage = Pixels(display, p, codeLine);
    Key(display, XK_Home);
    Settle(display);
    for (int i = 0; i < BurstKeys; i++) Key(display, XK_Next);
    std::string shown, last;
    for (Clock::time_point t0 = Clock::now(); MsSince(t0) < 10000;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      shown = Pixels(display, p, codeLine);
      if (shown == last) break;
      last = shown;
    }
    // Without a page of its own the check could not see a lost key.
    bool meaningful = stepped && target != home && target != lastPage;
    std::printf("burst_keys=%d\nburst_check_meaningful=%d\nburst_reached_page=%d\n", BurstKeys,
                meaningful ? 1 : 0, meaningful && shown == target ? 1 : 0);
  }
  XTestGrabControl(display, False);
  return ok;
}

// Nanoseconds on a CPU of all the threads of a process, or -1.
long long CpuNanoseconds(pid_t pid) {
  return SumOverThreads(pid, "schedstat", [](std::ifstream& stat) {
    long long onCpu = 0;
    return (stat >> onCpu) ? onCpu : 0LL;
  });
}

// The ended child's resource use, its peak memory among them.
rusage usage{};

bool Exited(pid_t pid, int& status) { return wait4(pid, &status, WNOHANG, &usage) == pid; }

}  // namespace

int main(int argc, char** argv) {
  double idleSeconds = 0;
  int answers = 0;
  pid_t server = 0;
  int first = 1;
  for (; first < argc; first++) {
    if (std::strcmp(argv[first], "--idle") == 0 && first + 1 < argc) {
      idleSeconds = std::atof(argv[++first]);
    } else if (std::strcmp(argv[first], "--answers") == 0 && first + 1 < argc) {
      answers = std::atoi(argv[++first]);
    } else if (std::strcmp(argv[first], "--server") == 0 && first + 1 < argc) {
      server = static_cast<pid_t>(std::atoi(argv[++first]));
    } else {
      break;
    }
  }
  if (first >= argc) {
    std::fprintf(stderr, "usage: window_probe [--idle SECONDS] [--server PID] [--answers N] PROGRAM [ARG...]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "window_probe: cannot open the display\n");
    return 2;
  }
  XSetErrorHandler(IgnoreXErrors);

  Clock::time_point start = Clock::now();
  pid_t child = fork();
  if (child == 0) {
    execv(argv[first], argv + first);
    std::perror("window_probe: exec");
    _exit(127);
  }
  int status = 0;
  bool drawn = false;
  Window window = 0;
  while (MsSince(start) < 20000) {
    if (Exited(child, status)) {
      std::fprintf(stderr, "window_probe: the program ended before its first frame\n");
      return 1;
    }
    if ((window = DrawnWindow(display)) != 0) {
      drawn = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  if (!drawn) {
    std::fprintf(stderr, "window_probe: no frame within 20 s\n");
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return 1;
  }
  std::printf("first_frame_ms=%.1f\n", MsSince(start));
  std::fflush(stdout);

  int result = 0;
  if (idleSeconds > 0) {
    // Let the start-up settle before the idle window opens.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    long long cpu0 = CpuNanoseconds(child), server0 = server > 0 ? CpuNanoseconds(server) : -1;
    long long wakes0 = Wakeups(child);
    Clock::time_point idle0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(idleSeconds));
    long long cpu1 = CpuNanoseconds(child), server1 = server > 0 ? CpuNanoseconds(server) : -1;
    long long wakes1 = Wakeups(child);
    double wallNs = std::chrono::duration<double, std::nano>(Clock::now() - idle0).count();
    if (cpu0 < 0 || cpu1 < 0) {
      std::fprintf(stderr, "window_probe: the program ended while idle\n");
      result = 1;
    } else {
      std::printf("idle_seconds=%.2f\nidle_cpu_percent=%.3f\nidle_wakeups_per_second=%.2f\n", wallNs / 1e9,
                  100.0 * (cpu1 - cpu0) / wallNs, (wakes1 - wakes0) / (wallNs / 1e9));
      if (server0 >= 0 && server1 >= 0)
        std::printf("server_idle_cpu_percent=%.3f\n", 100.0 * (server1 - server0) / wallNs);
    }
  }

  if (answers > 0) {
    // The program's own file name says whether it turns pages.
    bool paged = std::strstr(argv[first], "wideglyf") != nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    if (!MeasureAnswers(display, PlacementOf(display, window), answers, paged)) {
      std::fprintf(stderr, "window_probe: an answer never showed\n");
      result = 1;
    }
  }

  kill(child, SIGTERM);
  Clock::time_point stop = Clock::now();
  while (!Exited(child, status)) {
    if (MsSince(stop) > 5000) {
      std::fprintf(stderr, "window_probe: the program did not end on SIGTERM\n");
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::printf("exit_status=%d\n", WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  std::printf("peak_rss_kb=%ld\n", usage.ru_maxrss);
  XCloseDisplay(display);
  return result;
}
