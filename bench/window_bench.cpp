// The window backend: a whole frame, the one-bit screen converted into the
// window's pixels and shown, through the backend's own pointer read (needs a
// display; under Xvfb in scripts/bench).
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <dirent.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "core/device.h"
#include "core/screen.h"
#include "platform/sdl_backend.h"

namespace {

void FillScreenPattern() {
  uint32_t state = 0x9E3779B9u;
  for (uint8_t& b : Screen) {
    state = state * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(state >> 24);
  }
}

// CPU nanoseconds of every thread of the process, or -1 when it cannot be read.
long long CpuNanosecondsOf(long pid) {
  std::string folder = "/proc/" + std::to_string(pid) + "/task";
  DIR* tasks = opendir(folder.c_str());
  if (tasks == nullptr) return -1;
  long long total = 0;
  while (dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream in(folder + "/" + entry->d_name + "/schedstat");
    long long onCpu = 0;
    if (in >> onCpu) total += onCpu;
  }
  closedir(tasks);
  return total;
}

// A whole new screen a frame (every byte changed, as a page turn or a
// scroll of the table changes much of it), then one pointer read of the
// window backend once a frame is due: the backend compares, converts and
// shows it. The wait for the frame is a sleep, which costs no CPU; the CPU
// time of the whole process (any threads of SDL or a graphics driver
// included) is what is reported, and, when GLYF_X_SERVER_PID names the X
// server, the server's CPU for the same frames beside it (server_us), as
// taking the pixels is its work. The label names how the window is drawn.
void ShowFrame(benchmark::State& state) {
  if (std::getenv("DISPLAY") == nullptr) {
    state.SkipWithError("no DISPLAY: run under Xvfb (scripts/bench does)");
    return;
  }
  static bool opened = false;
  if (!opened) {
    UseSdlBackend("glyf-bench", nullptr);
    EnterGraphics();
    FillScreenPattern();
    opened = true;
  }
  // Unlike what is shown, so that the first pointer read shows it rather
  // than waits for input (a repeat starts where the last one's even number of
  // frames left the screen).
  for (uint8_t& b : Screen) b = static_cast<uint8_t>(~b);
  std::string renderer = "unknown renderer";
  if (SDL_Window* window = SDL_GetWindowFromID(1)) {
    SDL_RendererInfo info;
    if (SDL_Renderer* r = SDL_GetRenderer(window); r != nullptr && SDL_GetRendererInfo(r, &info) == 0)
      renderer = std::string(info.name) + " renderer";
    else if (SDL_Surface* surface = SDL_GetWindowSurface(window)) {
      std::string format = SDL_GetPixelFormatName(surface->format->format);
      if (format.rfind("SDL_PIXELFORMAT_", 0) == 0) format.erase(0, 16);
      renderer = "window surface " + format;
    }
    int width = 0, height = 0;
    SDL_GetWindowSize(window, &width, &height);
    renderer += ", window " + std::to_string(width) + "x" + std::to_string(height);
  }
  MouseRead();
  const char* serverPid = std::getenv("GLYF_X_SERVER_PID");
  long server = serverPid != nullptr ? std::atol(serverPid) : 0;
  long long server0 = server > 0 ? CpuNanosecondsOf(server) : -1;
  for (auto _ : state) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (uint8_t& b : Screen) b = static_cast<uint8_t>(~b);
    MouseRead();
  }
  long long server1 = server > 0 ? CpuNanosecondsOf(server) : -1;
  if (server0 >= 0 && server1 >= 0 && state.iterations() > 0)
    state.counters["server_us"] = static_cast<double>(server1 - server0) / 1e3 / static_cast<double>(state.iterations());
  state.SetLabel(renderer);
}

BENCHMARK(ShowFrame)->MeasureProcessCPUTime()->Iterations(60)->Repetitions(5)->Unit(benchmark::kMicrosecond);

// Every line of the screen changed, and one pointer read: the backend
// converts the whole screen and shows it.
// The window opened over a screen of the pattern; false, with the benchmark
// skipped, where there is no display.
bool OpenPatternWindow(benchmark::State& state) {
  if (std::getenv("DISPLAY") == nullptr) {
    state.SkipWithError("no DISPLAY: run under Xvfb (scripts/bench does)");
    return false;
  }
  UseSdlBackend("glyf-bench", nullptr);
  EnterGraphics();
  FillScreenPattern();
  return true;
}

void ShowWholeScreen(benchmark::State& state) {
  if (!OpenPatternWindow(state)) return;
  MouseRead();
  for (auto _ : state) {
    for (uint8_t& b : Screen) b = static_cast<uint8_t>(~b);
    MouseRead();
  }
}

BENCHMARK(ShowWholeScreen)->MeasureProcessCPUTime()->Iterations(200)->Unit(benchmark::kMicrosecond);

// The backend's own part of a full repaint: every line of a changed screen
// converted into the window's pixels, the bars round it filled, nothing sent
// to the display.
void RepaintWholeScreen(benchmark::State& state) {
  if (!OpenPatternWindow(state)) return;
  // No pointer read: with the screen as shown, it would wait for input.
  for (auto _ : state) {
    for (uint8_t& b : Screen) b = static_cast<uint8_t>(~b);
    if (!PaintScreenUnshown(Screen)) {
      state.SkipWithError("the window has no surface");
      break;
    }
  }
}

BENCHMARK(RepaintWholeScreen)->Unit(benchmark::kMicrosecond);

// The best case of the conversion alone, for comparison: the screen into
// 32-bit pixels at scale 2 (1280x960), each byte's sixteen pixels copied from
// a table and each line copied to the line below, in plain memory.
void ConvertBestCase(benchmark::State& state) {
  constexpr int Scale = 2, Width = 640 * Scale;
  std::vector<uint32_t> table(256 * 8 * Scale), out(static_cast<size_t>(Width) * 480 * Scale);
  for (int bits = 0; bits < 256; bits++)
    for (int x = 0; x < 8 * Scale; x++) table[bits * 8 * Scale + x] = (bits & (0x80 >> (x / Scale))) ? 0xFFFFFFu : 0;
  FillScreenPattern();
  for (auto _ : state) {
    for (int y = 0; y < 480; y++) {
      uint32_t* line = &out[static_cast<size_t>(y) * Scale * Width];
      for (int b = 0; b < 80; b++)
        std::memcpy(line + b * 8 * Scale, &table[Screen[y * 80 + b] * 8 * Scale], 8 * Scale * sizeof(uint32_t));
      std::memcpy(line + Width, line, Width * sizeof(uint32_t));
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}

BENCHMARK(ConvertBestCase)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
