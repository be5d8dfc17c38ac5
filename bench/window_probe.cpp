// Starts a window program on the X display named by DISPLAY and watches it
// from outside, as a user would see it:
//
//   window_probe [--idle SECONDS] [--server PID] PROGRAM [ARG...]
//
// It reports the wall time from just before the program is started to the
// first frame in its window (the first time a top-level window of at least
// 640x480 shows both black and white pixels), then, with --idle, the CPU the
// program used while left alone for SECONDS (all its threads, from
// /proc/PID/task/*/schedstat), and that of the X server when its process id
// is given. Then it sends SIGTERM, which ends the program at once.
// Output: key=value lines on standard output; exit status 1 when no frame came
// within 20 seconds or the program failed.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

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

bool AnyWindowDrawn(Display* display) {
  Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, root, &root, &parent, &children, &count) == 0) return false;
  bool drawn = false;
  for (unsigned int i = 0; i < count && !drawn; i++) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, children[i], &attributes) == 0) continue;
    if (attributes.map_state != IsViewable || attributes.width < 640 || attributes.height < 480) continue;
    XImage* image = XGetImage(display, children[i], 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) continue;
    drawn = ImageIsDrawn(image);
    XDestroyImage(image);
  }
  if (children != nullptr) XFree(children);
  return drawn;
}

// Nanoseconds on a CPU of all the threads of a process, or -1.
long long CpuNanoseconds(pid_t pid) {
  std::string folder = "/proc/" + std::to_string(pid) + "/task";
  DIR* tasks = opendir(folder.c_str());
  if (tasks == nullptr) return -1;
  long long total = 0;
  while (dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream stat(folder + "/" + entry->d_name + "/schedstat");
    long long onCpu = 0;
    if (stat >> onCpu) total += onCpu;
  }
  closedir(tasks);
  return total;
}

bool Exited(pid_t pid, int& status) { return waitpid(pid, &status, WNOHANG) == pid; }

}  // namespace

int main(int argc, char** argv) {
  double idleSeconds = 0;
  pid_t server = 0;
  int first = 1;
  for (; first < argc; first++) {
    if (std::strcmp(argv[first], "--idle") == 0 && first + 1 < argc) {
      idleSeconds = std::atof(argv[++first]);
    } else if (std::strcmp(argv[first], "--server") == 0 && first + 1 < argc) {
      server = static_cast<pid_t>(std::atoi(argv[++first]));
    } else {
      break;
    }
  }
  if (first >= argc) {
    std::fprintf(stderr, "usage: window_probe [--idle SECONDS] [--server PID] PROGRAM [ARG...]\n");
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
  while (MsSince(start) < 20000) {
    if (Exited(child, status)) {
      std::fprintf(stderr, "window_probe: the program ended before its first frame\n");
      return 1;
    }
    if (AnyWindowDrawn(display)) {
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
    Clock::time_point idle0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(idleSeconds));
    long long cpu1 = CpuNanoseconds(child), server1 = server > 0 ? CpuNanoseconds(server) : -1;
    double wallNs = std::chrono::duration<double, std::nano>(Clock::now() - idle0).count();
    if (cpu0 < 0 || cpu1 < 0) {
      std::fprintf(stderr, "window_probe: the program ended while idle\n");
      result = 1;
    } else {
      std::printf("idle_seconds=%.2f\nidle_cpu_percent=%.3f\n", wallNs / 1e9, 100.0 * (cpu1 - cpu0) / wallNs);
      if (server0 >= 0 && server1 >= 0)
        std::printf("server_idle_cpu_percent=%.3f\n", 100.0 * (server1 - server0) / wallNs);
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
  XCloseDisplay(display);
  return result;
}
