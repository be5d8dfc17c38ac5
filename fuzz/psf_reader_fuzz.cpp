// The PSF reader under fuzzed files, plain and gzipped: whatever it accepts,
// the writer writes as PSF2 (and as PSF1 where the set fits one), and the
// reader reads back as the same glyphs: codes, single code points, sizes and
// bits; a BDF written from them reads back too. A breach aborts, so the
// fuzzer keeps the input as a crash.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "glyftool/formats/font_formats.h"

namespace {

void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "psf_reader_fuzz: %s\n", what);
  std::abort();
}

bool SameGlyph(const Glyph& a, const Glyph& b) {
  return a.Code == b.Code && a.Unicode == b.Unicode && a.Width == b.Width && a.Height == b.Height &&
         a.Bits == b.Bits;
}

// A PSF1 of a set holds its glyphs at their positions and blank ones up to 256 or 512.
void RequireSameGlyphs(const GlyphSet& read, const GlyphSet& back) {
  Require(back.Glyphs.size() >= read.Glyphs.size(), "glyphs lost in the round trip");
  for (size_t i = 0; i < back.Glyphs.size(); i++) {
    const Glyph& glyph = back.Glyphs[i];
    if (i < read.Glyphs.size())
      Require(SameGlyph(glyph, read.Glyphs[i]), "a glyph changed in the round trip");
    else
      Require(glyph.Unicode.empty() && LitPixels(glyph) == 0 && glyph.Code == static_cast<int32_t>(i),
              "a filler glyph is not blank");
  }
}

bool FitsPsf1(const GlyphSet& set) {
  if (set.Width != 8 || set.Height > 255 || set.Glyphs.size() > 512) return false;
  for (const Glyph& glyph : set.Glyphs)
    for (uint32_t codePoint : glyph.Unicode)
      if (codePoint >= 0xFFFE) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  GlyphSet set;
  ReadProblem problem;
  int32_t padBitsSet = 0;
  if (!ReadPsf(bytes, set, padBitsSet, problem)) {
    Require(!problem.Text.empty(), "a refusal without a reason");
    return 0;
  }
  Require(!set.Glyphs.empty() && set.Width > 0 && set.Height > 0, "a font without glyphs or size");
  for (int version : {2, 1}) {
    std::string refusal = PsfWriteRefusal(set, version);
    std::vector<uint8_t> written = WritePsf(set, version);
    Require(refusal.empty() == !written.empty(), "the writer and its refusal disagree");
    if (version == 2)
      Require(refusal.empty() || refusal.find("256 MiB") != std::string::npos, "PSF2 refused a read font");
    if (version == 1)
      Require(refusal.empty() == FitsPsf1(set), "PSF1 refused a font that fits it, or took one that does not");
    if (written.empty()) continue;
    GlyphSet back;
    int32_t padBack = 0;
    Require(ReadPsf(written, back, padBack, problem), "the reader refused what the writer wrote");
    Require(padBack == 0, "the writer wrote pad bits");
    RequireSameGlyphs(set, back);
  }
  // A BDF written from the glyphs reads back, with as many.
  GlyphSet asBdf;
  Require(ReadBdf(WriteBdf(set), asBdf, problem) && asBdf.Glyphs.size() == set.Glyphs.size(),
          "the glyphs' BDF does not read back");
  return 0;
}
