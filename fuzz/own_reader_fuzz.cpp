// ReadOwnFont on any bytes: it never reads outside them, and whatever it
// accepts WriteOwnFont writes back as the file with its pad bits cleared
// (the editors' own save) and ReadOwnFont reads again as the same font, as
// it does through a BDF written from it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "glyftool/formats/font_formats.h"

namespace {

void Require(bool holds) {
  if (!holds) std::abort();
}

bool SameGlyphs(const GlyphSet& a, const GlyphSet& b) {
  if (a.Glyphs.size() != b.Glyphs.size()) return false;
  for (size_t i = 0; i < a.Glyphs.size(); i++) {
    const Glyph& x = a.Glyphs[i];
    const Glyph& y = b.Glyphs[i];
    if (x.Code != y.Code || x.Width != y.Width || x.Height != y.Height || x.Bits != y.Bits) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  GlyphSet set;
  int32_t padBits = 0;
  ReadProblem problem;
  if (!ReadOwnFont(bytes, set, padBits, problem)) {
    Require(!problem.Text.empty());
    return 0;
  }
  Require(set.HasHeader && set.Width == set.Header.XSize && set.Height == set.Header.YSize);
  std::vector<uint8_t> written = WriteOwnFont(set);
  // A file of full length comes back the same size; a short one is filled out.
  Require(written.size() >= bytes.size());
  GlyphSet back;
  int32_t padBitsBack = -1;
  Require(ReadOwnFont(written, back, padBitsBack, problem));
  Require(padBitsBack == 0);
  Require(SameGlyphs(set, back) && back.Blocks.size() == set.Blocks.size() && back.Trailing == set.Trailing);
  Require(WriteOwnFont(back) == written);
  // A BDF written from the glyphs reads back as the same font.
  GlyphSet asBdf;
  Require(ReadBdf(WriteBdf(set), asBdf, problem) && asBdf.Glyphs.size() == set.Glyphs.size() &&
          WriteOwnFont(asBdf) == written);
  return 0;
}
