// The benchmarks' backend and synthetic views.
#include "bench/bench_support.h"

#include <cstdio>
#include <cstring>

#include "core/device.h"
#include "core/device_backend.h"
#include "core/editor_view.h"
#include "fontfile/font_format.h"

namespace {

bool BenchOpen() { return true; }
void BenchClose() {}
PointerReport BenchReadPointer(const uint8_t*) { return {320, 240, 0}; }
int16_t BenchPollKeyByte() { return -1; }

const DeviceBackend BenchBackend = {BenchOpen, BenchClose, BenchReadPointer, BenchPollKeyByte, nullptr, nullptr, nullptr};

uint16_t IndexAsCode(int16_t index) { return static_cast<uint16_t>(index); }

}  // namespace

void EnterBenchGraphics() {
  // The backend goes in first, so the two calls after it run with it in place; it is a static
  // object, so the pointer stays good.
  InstallDeviceBackend(&BenchBackend);
  ResetDevices();
  EnterGraphics();
}

std::vector<uint8_t> PatternGlyphs(int8_t xSize, int8_t ySize, int32_t count) {
  FontHeader header{};
  header.XSize = xSize;
  header.YSize = ySize;
  GlyphGeometry geometry = ComputeGlyphGeometry(header);
  std::vector<uint8_t> bytes(static_cast<size_t>(count) * geometry.GlyphBytes);
  uint32_t state = 0x12345678u;
  for (uint8_t& b : bytes) {
    // Unsigned arithmetic wraps at 32 bits and the seed is fixed, so equal arguments give equal
    // bytes on each run. The top byte is taken because the low bits of such a generator repeat
    // after short periods.
    state = state * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(state >> 24);
  }
  // The loop fills whole bytes, pad bits included, so the mask must come after it.
  ApplyPadMask(header, geometry, bytes.data(), count);
  return bytes;
}

std::vector<uint8_t> MakeBenchView(int8_t xSize, int8_t ySize, int16_t count) {
  std::vector<uint8_t> bytes = PatternGlyphs(xSize, ySize, count);
  EditorView program{};
  program.Program = "bench";
  program.Banner = "BENCH";
  program.CodeLine = "  CHAR CODE = %-3d   \r";
  program.CodeOf = IndexAsCode;
  // The view is given the address of the vector's buffer, which returning the vector does not
  // move.
  AttachView(program, MakeFontHeader("BENCH ", "PATTERN ", xSize, ySize, 0), bytes.data(), count);
  return bytes;
}

bool WriteBenchFont(const char* path, int8_t xSize, int8_t ySize, int32_t blocks, int32_t codes) {
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  bool half = blocks < 0;
  FontHeader header = MakeFontHeader("BENCH ", "PATTERN ", xSize, ySize, half ? 0 : 1);
  std::vector<CodeBlock> table;
  // Blocks of nearly equal size, one after another from code 0x100.
  uint32_t start = 0x100;
  for (int32_t b = 0; b < blocks; b++) {
    // The remainder goes one code each to the first blocks: 32767 codes in 127 blocks give 259 to
    // the first (0x100 to 0x202, ends included) and 258 to each other.
    int32_t size = codes / blocks + (b < codes % blocks ? 1 : 0);
    uint32_t end = start + static_cast<uint32_t>(size) - 1;
    table.push_back({static_cast<uint16_t>(start), static_cast<uint16_t>(end)});
    start = end + 1;
  }
  std::vector<uint8_t> opening = FontFileStart(header, half ? nullptr : &table);
  bool ok = std::fwrite(opening.data(), 1, opening.size(), file) == opening.size();
  int32_t glyphs = half ? 256 : codes;
  // Written a thousand glyphs at a time, so that a large font needs little memory.
  std::vector<uint8_t> chunk = PatternGlyphs(xSize, ySize, 1000);
  size_t glyphBytes = chunk.size() / 1000;
  for (int32_t done = 0; done < glyphs && ok; done += 1000) {
    // The last write may be short: of 32767 glyphs, 767 remain after 32 full chunks.
    size_t n = static_cast<size_t>(glyphs - done < 1000 ? glyphs - done : 1000) * glyphBytes;
    ok = std::fwrite(chunk.data(), 1, n, file) == n;
  }
  // Closing comes before the test of ok, so the file is closed after a failed write too, and a
  // failed final flush also returns false.
  return std::fclose(file) == 0 && ok;
}
