// A tiny program on the window backend for the window tests: it shows a
// white 100x50 box at (20,20) and reports what the device layer reads.
//
//   device-probe
//
// Reports go to standard error (standard output belongs to the device layer's
// console text), one a line:
//   ready            after the first pointer read, once the window is up
//   mouse X Y L R    whenever the pointer's position or buttons change
//   key K            every KeyCode read
// KeyCode 'i' inverts the whole screen; KeyCode 27 (Esc) leaves graphics mode
// and ends the program with status 0.
#include <cstdio>

#include "core/device.h"
#include "core/device_backend.h"
#include "core/drawing.h"
#include "platform/sdl_backend.h"

namespace {

int Probe(int, char**) {
  uint8_t mode = EnterGraphics();
  FillBox(20, 20, 100, 50, FillSet);
  bool ready = false;
  MouseState last = {-1, -1, -1, -1};
  for (;;) {
    MouseState m = MouseRead();
    if (!ready) {
      std::fprintf(stderr, "ready\n");
      ready = true;
    }
    if (m.X != last.X || m.Y != last.Y || m.Left != last.Left || m.Right != last.Right) {
      std::fprintf(stderr, "mouse %d %d %d %d\n", m.X, m.Y, m.Left, m.Right);
      last = m;
    }
    KeyCode k = ReadKey();
    if (k == NoKey) continue;
    std::fprintf(stderr, "key %d\n", k);
    if (k == 'i') FillBox(0, 0, 640, 480, FillInvert);
    if (k == 27) {
      LeaveGraphics(mode);
      return 0;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stderr, nullptr, _IOLBF, 0);
  UseSdlBackend("probe", nullptr);
  return RunProgram(Probe, argc, argv);
}
