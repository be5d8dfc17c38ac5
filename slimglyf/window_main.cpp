// slimglyf in its window.
#include "device_backend.h"
#include "sdl_backend.h"
#include "slimglyf_main.h"

int main(int argc, char** argv) {
  // The backend must be installed before RunProgram, since SlimglyfMain enters graphics.
  UseSdlBackend("slimglyf", argc > 1 ? argv[1] : nullptr);
  return RunProgram(SlimglyfMain, argc, argv);
}
