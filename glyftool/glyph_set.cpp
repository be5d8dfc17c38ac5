// Glyph pixels, cell sizes and look-ups of a GlyphSet.
#include "glyph_set.h"

#include <bitset>

// Builds glyphs as packed rows of bits, reads and writes their pixels, and indexes a set by code
// and by code point. The pixel functions work out a byte's place from the glyph's width, so Bits
// must hold full rows as BlankGlyph lays them out. IndexGlyphs records positions in set.Glyphs, so
// a lookup goes with the set it was built from, its glyphs not moved since.
Glyph BlankGlyph(int32_t code, int16_t width, int16_t height) {
  Glyph glyph;
  glyph.Code = code;
  glyph.Width = width;
  glyph.Height = height;
  glyph.Bits.assign(static_cast<size_t>(RowBytesOf(width)) * height, 0);
  return glyph;
}

bool PixelAt(const Glyph& glyph, int32_t x, int32_t y) {
  return (glyph.Bits[static_cast<size_t>(y) * RowBytesOf(glyph.Width) + x / 8] & (0x80 >> (x % 8))) != 0;
}

void SetPixel(Glyph& glyph, int32_t x, int32_t y, bool lit) {
  // With a width of 12 a row takes 2 bytes, so pixel (9, 1) is in byte 1 * 2 + 9 / 8 = 3, under
  // the mask 0x80 >> 1 = 0x40.
  uint8_t& byte = glyph.Bits[static_cast<size_t>(y) * RowBytesOf(glyph.Width) + x / 8];
  uint8_t mask = static_cast<uint8_t>(0x80 >> (x % 8));
  byte = lit ? (byte | mask) : (byte & ~mask);
}

int32_t LitPixels(const Glyph& glyph) {
  int32_t lit = 0;
  for (uint8_t byte : glyph.Bits) lit += static_cast<int32_t>(std::bitset<8>(byte).count());
  return lit;
}

void FindCellSize(GlyphSet& set) {
  set.Width = 0;
  set.Height = 0;
  if (set.Glyphs.empty()) return;
  int16_t width = set.Glyphs.front().Width;
  int16_t height = set.Glyphs.front().Height;
  for (const Glyph& glyph : set.Glyphs)
    if (glyph.Width != width || glyph.Height != height) return;
  set.Width = width;
  set.Height = height;
}

GlyphLookup IndexGlyphs(const GlyphSet& set) {
  GlyphLookup lookup;
  lookup.ByCode.reserve(set.Glyphs.size());
  lookup.ByUnicode.reserve(set.Glyphs.size());
  for (size_t i = 0; i < set.Glyphs.size(); i++) {
    const Glyph& glyph = set.Glyphs[i];
    // emplace leaves a key already there alone, so the first glyph with a code keeps it.
    if (glyph.Code >= 0) lookup.ByCode.emplace(glyph.Code, i);
    for (uint32_t codePoint : glyph.Unicode) lookup.ByUnicode.emplace(codePoint, i);
  }
  return lookup;
}

const Glyph* GlyphWithCode(const GlyphSet& set, const GlyphLookup& lookup, int32_t code) {
  auto found = lookup.ByCode.find(code);
  return found == lookup.ByCode.end() ? nullptr : &set.Glyphs[found->second];
}

const Glyph* GlyphWithUnicode(const GlyphSet& set, const GlyphLookup& lookup, uint32_t codePoint) {
  auto found = lookup.ByUnicode.find(codePoint);
  return found == lookup.ByUnicode.end() ? nullptr : &set.Glyphs[found->second];
}
