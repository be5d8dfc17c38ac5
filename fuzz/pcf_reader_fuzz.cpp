// ReadPcf on any bytes, plain or gzipped: it never reads outside them, and
// whatever it accepts WriteBdf writes and ReadBdf reads back as the same
// glyphs (code, code points, size, pixels) and the same editor's header,
// blocks and trailing bytes. A breach aborts, so the fuzzer keeps the input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "glyftool/formats/font_formats.h"

namespace {

void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "pcf_reader_fuzz: %s\n", what);
  std::abort();
}

void RequireSameFont(const GlyphSet& a, const GlyphSet& b) {
  Require(a.Codes == b.Codes, "code space");
  Require(a.Glyphs.size() == b.Glyphs.size(), "glyph count");
  for (size_t i = 0; i < a.Glyphs.size(); i++) {
    const Glyph& x = a.Glyphs[i];
    const Glyph& y = b.Glyphs[i];
    Require(x.Code == y.Code && x.Unicode == y.Unicode && x.Width == y.Width && x.Height == y.Height, "glyph naming");
    Require(x.Bits == y.Bits, "glyph bits");
    Require(x.Bits.size() == static_cast<size_t>(RowBytesOf(x.Width)) * x.Height, "glyph size");
  }
  Require(a.HasHeader == b.HasHeader, "header");
  if (!a.HasHeader) return;
  Require(std::memcmp(&a.Header, &b.Header, sizeof a.Header) == 0, "header bytes");
  Require(a.Blocks.size() == b.Blocks.size(), "blocks");
  for (size_t i = 0; i < a.Blocks.size(); i++)
    Require(a.Blocks[i].Start == b.Blocks[i].Start && a.Blocks[i].End == b.Blocks[i].End, "block");
  Require(a.Trailing == b.Trailing, "trailing bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Exact copies, so that AddressSanitizer sees any read past the end.
  std::vector<uint8_t> bytes(data, data + size);
  GlyphSet set;
  ReadProblem problem;
  if (!ReadPcf(bytes, set, problem)) {
    Require(!problem.Text.empty(), "a refusal without a reason");
    return 0;
  }
  GlyphSet back;
  Require(ReadBdf(WriteBdf(set), back, problem), "its BDF does not read back");
  RequireSameFont(set, back);
  return 0;
}
