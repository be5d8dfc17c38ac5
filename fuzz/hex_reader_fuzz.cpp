// ReadHex on any bytes: it never reads outside them, and whatever it accepts
// WriteHex writes and ReadHex reads back as the same glyphs (code point,
// size, pixels) in code point order, and then writes again byte for byte; a
// BDF written from them reads back too.
// The input's first byte picks the glyph height, 1 + byte % 32 ('O' is 16,
// 'G' is 8); the rest is the file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "glyftool/formats/font_formats.h"

namespace {

void Require(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  int16_t height = static_cast<int16_t>(1 + data[0] % 32);
  std::vector<uint8_t> bytes(data + 1, data + size);
  GlyphSet set;
  ReadProblem problem;
  if (!ReadHex(bytes, height, set, problem)) {
    Require(problem.Line >= 1 && !problem.Text.empty());
    return 0;
  }
  std::vector<uint8_t> written = WriteHex(set);
  GlyphSet back;
  Require(ReadHex(written, height, back, problem));
  Require(back.Codes == CodeSpace::UnicodeOnly);
  std::stable_sort(set.Glyphs.begin(), set.Glyphs.end(),
                   [](const Glyph& a, const Glyph& b) { return a.Unicode[0] < b.Unicode[0]; });
  Require(set.Glyphs.size() == back.Glyphs.size());
  for (size_t i = 0; i < set.Glyphs.size(); i++) {
    const Glyph& x = set.Glyphs[i];
    const Glyph& y = back.Glyphs[i];
    Require(x.Code == -1 && y.Code == -1 && x.Unicode == y.Unicode && x.Unicode.size() == 1);
    Require(x.Width == y.Width && x.Height == height && y.Height == height && x.Bits == y.Bits);
  }
  Require(WriteHex(back) == written);
  // A BDF written from the glyphs reads back, with as many.
  GlyphSet asBdf;
  Require(ReadBdf(WriteBdf(set), asBdf, problem) && asBdf.Glyphs.size() == set.Glyphs.size());
  return 0;
}
