// ReadBdf on any bytes: it never reads outside them, and whatever it accepts
// WriteBdf writes and ReadBdf reads back as the same glyphs (code, code
// points, size, pixels), the same editor's header, blocks and trailing bytes,
// and then writes again byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "glyftool/formats/font_formats.h"

namespace {

void Require(bool holds) {
  if (!holds) std::abort();
}

void RequireSameFont(const GlyphSet& a, const GlyphSet& b) {
  Require(a.Codes == b.Codes);
  Require(a.Glyphs.size() == b.Glyphs.size());
  for (size_t i = 0; i < a.Glyphs.size(); i++) {
    const Glyph& x = a.Glyphs[i];
    const Glyph& y = b.Glyphs[i];
    Require(x.Code == y.Code && x.Unicode == y.Unicode && x.Width == y.Width && x.Height == y.Height);
    Require(x.Bits == y.Bits);
    Require(x.Bits.size() == static_cast<size_t>(RowBytesOf(x.Width)) * x.Height);
  }
  Require(a.HasHeader == b.HasHeader);
  if (!a.HasHeader) return;
  Require(std::memcmp(&a.Header, &b.Header, sizeof a.Header) == 0);
  Require(a.Blocks.size() == b.Blocks.size());
  for (size_t i = 0; i < a.Blocks.size(); i++)
    Require(a.Blocks[i].Start == b.Blocks[i].Start && a.Blocks[i].End == b.Blocks[i].End);
  Require(a.Trailing == b.Trailing);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  GlyphSet set;
  ReadProblem problem;
  if (!ReadBdf(bytes, set, problem)) {
    Require(problem.Line >= 1 && !problem.Text.empty());
    return 0;
  }
  std::vector<uint8_t> written = WriteBdf(set);
  GlyphSet back;
  Require(ReadBdf(written, back, problem));
  RequireSameFont(set, back);
  Require(WriteBdf(back) == written);
  return 0;
}
