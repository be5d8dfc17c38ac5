// The look-ups of a glyph set by code point against a plain search of its
// glyphs: the first glyph that draws a code point is the one found, whether
// the set is its own index (one code point a glyph, in order) or is indexed.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "glyftool/model/glyph_set.h"

namespace {

GlyphSet SetOf(const std::vector<std::vector<uint32_t>>& codePoints) {
  GlyphSet set;
  set.Codes = CodeSpace::UnicodeOnly;
  for (size_t i = 0; i < codePoints.size(); i++) {
    Glyph glyph;
    glyph.Unicode = codePoints[i];
    glyph.Width = static_cast<int16_t>(i + 1);  // tells the glyphs apart
    set.Glyphs.push_back(glyph);
  }
  return set;
}

const Glyph* FirstDrawing(const GlyphSet& set, uint32_t codePoint) {
  for (const Glyph& glyph : set.Glyphs)
    for (uint32_t drawn : glyph.Unicode)
      if (drawn == codePoint) return &glyph;
  return nullptr;
}

TEST(GlyphLookup, FindsTheFirstGlyphThatDrawsACodePointAsASearchDoes) {
  struct Case {
    const char* Name;
    std::vector<std::vector<uint32_t>> CodePoints;
    bool OwnIndex;  // one code point a glyph, in order: no index is made
  };
  const Case cases[] = {
      {"in order, one each", {{0x20}, {0x41}, {0x42}, {0x4E00}, {0x1F600}}, true},
      {"one glyph", {{7}}, true},
      {"out of order", {{0x42}, {0x41}, {0x43}}, false},
      {"a code point twice", {{0x41}, {0x41}, {0x42}}, false},
      {"a glyph of two code points", {{0x41}, {0x42, 0x391}, {0x43}}, false},
      {"a glyph of none", {{0x41}, {}, {0x43}}, false},
      {"none at all", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    GlyphSet set = SetOf(c.CodePoints);
    GlyphLookup lookup = IndexGlyphs(set);
    // Both ways are taken: the set as its own index, and the index.
    EXPECT_EQ(lookup.InCodePointOrder, c.OwnIndex);
    EXPECT_EQ(lookup.ByUnicode.empty(), c.OwnIndex || c.CodePoints.empty());
    bool any = false;
    for (const auto& points : c.CodePoints) any = any || !points.empty();
    EXPECT_EQ(HasCodePoints(lookup), any);
    for (const auto& points : c.CodePoints)
      for (uint32_t point : points)
        for (uint32_t probe : {point - 1, point, point + 1}) {
          EXPECT_EQ(GlyphWithUnicode(set, lookup, probe), FirstDrawing(set, probe)) << std::hex << probe;
          EXPECT_EQ(DrawsCodePoint(set, lookup, probe), FirstDrawing(set, probe) != nullptr) << std::hex << probe;
        }
    EXPECT_EQ(GlyphWithUnicode(set, lookup, 0x10FFFF), nullptr);
  }
}

}  // namespace
