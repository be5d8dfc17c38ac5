// The drawing primitives, the character table and one redraw pass of the
// event loop, over the in-memory screen.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/bench_support.h"
#include "core/button_bar.h"
#include "core/device.h"
#include "core/drawing.h"
#include "core/editor_view.h"
#include "core/glyph_views.h"
#include "core/screen.h"

namespace {

using SpanFunction = void (*)(int16_t, int16_t, int16_t);

// A span over one byte (columns 10 to 12, one masked byte) or over a whole
// scan line (80 whole bytes).
void Span(benchmark::State& state, SpanFunction span, int16_t x, int16_t width) {
  int16_t y = 0;
  for (auto _ : state) {
    span(x, y, width);
    y = static_cast<int16_t>((y + 1) % ScreenHeight);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK_CAPTURE(Span, SetSpan_OneByte, SetSpan, 10, 3);
BENCHMARK_CAPTURE(Span, ClearSpan_OneByte, ClearSpan, 10, 3);
BENCHMARK_CAPTURE(Span, InvertSpan_OneByte, InvertSpan, 10, 3);
BENCHMARK_CAPTURE(Span, SetSpan_ScanLine, SetSpan, 0, 640);
BENCHMARK_CAPTURE(Span, ClearSpan_ScanLine, ClearSpan, 0, 640);
BENCHMARK_CAPTURE(Span, InvertSpan_ScanLine, InvertSpan, 0, 640);

// The button highlight (87 x 22 inverted) and the table clear of a page turn
// (640 x 130 cleared).
void FillBoxBench(benchmark::State& state, int16_t x, int16_t y, int16_t width, int16_t height,
                  int16_t mode) {
  for (auto _ : state) {
    FillBox(x, y, width, height, mode);
    benchmark::ClobberMemory();
  }
}

BENCHMARK_CAPTURE(FillBoxBench, ButtonHighlight_87x22, 385, 91, 87, 22, FillInvert);
BENCHMARK_CAPTURE(FillBoxBench, TableClear_640x130, 0, 350, 640, 130, FillClear);

// The same table clear made of ClearSpan calls, one a row: what FillBox costs
// when its mode picks the span once rather than at every byte.
void ClearSpanRows640x130(benchmark::State& state) {
  for (auto _ : state) {
    for (int16_t row = 350; row < 480; row++) ClearSpan(0, row, 640);
    benchmark::ClobberMemory();
  }
}

BENCHMARK(ClearSpanRows640x130);

// A glyph blitted at column 33: every byte straddles two screen bytes.
void BlitOddColumn(benchmark::State& state) {
  auto xSize = static_cast<int8_t>(state.range(0));
  auto ySize = static_cast<int8_t>(state.range(1));
  std::vector<uint8_t> glyph = PatternGlyphs(xSize, ySize, 1);
  for (auto _ : state) {
    BlitBitmap(33, 300, xSize, ySize, glyph.data());
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BlitOddColumn)->Args({8, 16})->Args({16, 16})->Args({32, 32});

void ZoomGrid(benchmark::State& state) {
  auto xSize = static_cast<int8_t>(state.range(0));
  auto ySize = static_cast<int8_t>(state.range(1));
  std::vector<uint8_t> glyph = PatternGlyphs(xSize, ySize, 1);
  for (auto _ : state) {
    DrawZoomGrid(GridLeft, GridTop, xSize, ySize, glyph.data());
    benchmark::ClobberMemory();
  }
}

BENCHMARK(ZoomGrid)->Args({8, 16})->Args({16, 16})->Args({32, 32});

// The whole character table of a half-width font.
void CharTable256(benchmark::State& state) {
  std::vector<uint8_t> glyphs = MakeBenchView(8, 16, 256);
  for (auto _ : state) {
    DrawCharTable(0, 255);
    benchmark::ClobberMemory();
  }
}

BENCHMARK(CharTable256);

// The redraw that ends a pass of the event loop (RunPass): the button bar and the glyph views, with the selection
// moving one cell on every pass as the Right key moves it. Every button is
// shown, as after an edit with a glyph on the clipboard: the costliest bar.
void RedrawPass(benchmark::State& state) {
  auto xSize = static_cast<int8_t>(state.range(0));
  auto ySize = static_cast<int8_t>(state.range(1));
  auto count = static_cast<int16_t>(state.range(2));
  EnterBenchGraphics();
  std::vector<uint8_t> glyphs = MakeBenchView(xSize, ySize, count);
  HighlightIndex = -1;
  for (Button* b = ButtonTable; b->Action != nullptr; b++) b->Visible = 1;
  DrawCharTable(0, static_cast<int16_t>(count - 1));
  DrawGridFrame();
  int16_t index = 0;
  for (auto _ : state) {
    index = static_cast<int16_t>((index + 1) % count);
    MouseHide();
    DrawButtonBar();
    RefreshGlyphViews(index, View.CodeOf(index));
    MouseShow();
    benchmark::ClobberMemory();
  }
  HighlightIndex = -1;
  ResetButtonFlags();
}

BENCHMARK(RedrawPass)->ArgNames({"x", "y", "glyphs"})->Args({8, 16, 256})->Args({16, 16, 64})->Args({32, 32, 64});

}  // namespace

int main(int argc, char** argv) {
  EnterBenchGraphics();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
