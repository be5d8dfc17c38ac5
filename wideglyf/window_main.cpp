// wideglyf in its window.
#include "device_backend.h"
#include "sdl_backend.h"
#include "wideglyf_main.h"

// Selects the SDL backend, then runs the editor.
int main(int argc, char** argv) {
  // Without a filename this passes null; WideglyfMain prints the usage.
  UseSdlBackend("wideglyf", argc > 1 ? argv[1] : nullptr);
  return RunProgram(WideglyfMain, argc, argv);
}
