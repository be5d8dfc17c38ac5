// The raw cell reader under fuzzed files and layouts: the first four bytes
// are the cell's width and height and the first code (16-bit, little-endian),
// the rest the file. Whatever it accepts, the writer writes back as the same
// bytes (pad bits cleared) and the reader reads back as the same glyphs; a
// BDF written from them reads back too.
// A breach aborts, so the fuzzer keeps the input as a crash.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "glyftool/formats/font_formats.h"

namespace {

void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "raw_reader_fuzz: %s\n", what);
  std::abort();
}

bool SameGlyph(const Glyph& a, const Glyph& b) {
  return a.Code == b.Code && a.Unicode == b.Unicode && a.Width == b.Width && a.Height == b.Height &&
         a.Bits == b.Bits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  RawLayout layout;
  layout.Width = data[0];
  layout.Height = data[1];
  layout.First = data[2] | data[3] << 8;
  std::vector<uint8_t> bytes(data + 4, data + size);
  GlyphSet set;
  ReadProblem problem;
  int32_t padBitsSet = 0;
  if (!ReadRaw(bytes, layout, set, padBitsSet, problem)) {
    Require(!problem.Text.empty(), "a refusal without a reason");
    return 0;
  }
  Require(RawWriteRefusal(set, layout).empty(), "the writer refused what the reader read");
  std::vector<uint8_t> written = WriteRaw(set, layout);
  Require(written.size() == bytes.size(), "the written file has another size");
  // The same bytes but for the pad bits, which the reader cleared and counted.
  size_t rowBytes = static_cast<size_t>(RowBytesOf(layout.Width));
  uint8_t padMask = PadMask(static_cast<int8_t>(layout.Width % 8));
  int32_t padGlyphs = 0;
  size_t glyphBytes = rowBytes * static_cast<size_t>(layout.Height);
  for (size_t start = 0; start < bytes.size(); start += glyphBytes) {
    bool padSet = false;
    for (size_t at = start; at < start + glyphBytes; at++) {
      uint8_t expected = (at - start) % rowBytes == rowBytes - 1 ? bytes[at] & padMask : bytes[at];
      padSet = padSet || expected != bytes[at];
      Require(written[at] == expected, "the written bytes differ from the file's");
    }
    padGlyphs += padSet;
  }
  Require(padGlyphs == padBitsSet, "glyphs with set pad bits miscounted");
  GlyphSet back;
  Require(ReadRaw(written, layout, back, problem), "the reader refused what the writer wrote");
  Require(back.Glyphs.size() == set.Glyphs.size(), "glyphs lost in the round trip");
  for (size_t i = 0; i < set.Glyphs.size(); i++)
    Require(SameGlyph(back.Glyphs[i], set.Glyphs[i]), "a glyph changed in the round trip");
  // Codes past 16 bits included, a BDF written from the glyphs reads back.
  GlyphSet asBdf;
  Require(ReadBdf(WriteBdf(set), asBdf, problem) && asBdf.Glyphs.size() == set.Glyphs.size(),
          "the glyphs' BDF does not read back");
  return 0;
}
