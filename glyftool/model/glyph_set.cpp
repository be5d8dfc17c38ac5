// Glyph pixels, names, cell sizes and look-ups of a GlyphSet.
#include "glyftool/model/glyph_set.h"

#include <algorithm>
#include <bitset>
#include <cstdio>
#include <cstring>

// Handles glyphs as packed bit rows, keeps their names in one shared string, and finds them by
// code or code point through sorted arrays. IndexGlyphs builds the lookup, and the GlyphWith
// functions search it and turn an index back into a pointer into set.Glyphs. The lookup holds no
// glyphs itself, so adding, removing or reordering glyphs afterwards calls for a new one.
Glyph BlankGlyph(int32_t code, int16_t width, int16_t height) {
  Glyph glyph;
  glyph.Code = code;
  glyph.Width = width;
  glyph.Height = height;
  glyph.Bits.assign(static_cast<size_t>(RowBytesOf(width)) * height, 0);
  return glyph;
}

std::string CodePointName(uint32_t codePoint) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", codePoint);
  return text;
}

bool PixelAt(const Glyph& glyph, int32_t x, int32_t y) {
  return (glyph.Bits[static_cast<size_t>(y) * RowBytesOf(glyph.Width) + x / 8] & (0x80 >> (x % 8))) != 0;
}

int64_t PlaceRow(const uint8_t* from, int32_t width, uint8_t* to, int32_t toWidth, int32_t column) {
  int64_t lost = 0;
  int32_t bytes = RowBytesOf(width);
  for (int32_t byte = 0; byte < bytes; byte++) {
    uint8_t bits = from[byte];
    // Clears the pad bits, so that they are neither drawn nor counted as lost. With a width of 12
    // the last byte keeps 4 columns: 0xFF << 4, cut to a byte, is 0xF0.
    if (byte == bytes - 1 && width % 8 != 0) bits &= static_cast<uint8_t>(0xFF << (8 - width % 8));
    if (bits == 0) continue;
    int32_t at = column + 8 * byte;
    // A byte that lands whole inside is shifted in at once.
    if (at >= 0 && at + 8 <= toWidth) {
      to[at / 8] |= static_cast<uint8_t>(bits >> (at % 8));
      // At column 3 the upper 5 bits go to the first byte and the lower 3, shifted left by 5, to
      // the next. When at is a multiple of 8 there is nothing to carry, and the next byte may lie
      // past the end of the row.
      if (at % 8 != 0) to[at / 8 + 1] |= static_cast<uint8_t>(bits << (8 - at % 8));
      continue;
    }
    // The byte crosses an edge of the target or lies outside it, so each pixel is tested by
    // itself; at may be negative here.
    for (int bit = 0; bit < 8; bit++) {
      if ((bits & (0x80 >> bit)) == 0) continue;
      int32_t x = at + bit;
      if (x >= 0 && x < toWidth)
        to[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      else
        lost++;
    }
  }
  return lost;
}

void SetPixel(Glyph& glyph, int32_t x, int32_t y, bool lit) {
  uint8_t& byte = glyph.Bits[static_cast<size_t>(y) * RowBytesOf(glyph.Width) + x / 8];
  uint8_t mask = static_cast<uint8_t>(0x80 >> (x % 8));
  byte = lit ? (byte | mask) : (byte & ~mask);
}

bool CellChangesMetrics(const Glyph& glyph, int32_t cellWidth) {
  return glyph.OriginX != 0 || (glyph.Advance >= 0 && glyph.Advance != cellWidth);
}

int32_t AscentOf(const GlyphSet& set, int32_t height) {
  bool metrics = std::any_of(set.Glyphs.begin(), set.Glyphs.end(), [](const Glyph& g) { return g.Advance >= 0; });
  if (set.Ascent <= height && (set.Ascent > 0 || (metrics && set.Ascent == 0))) return set.Ascent;
  // The added 4 rounds the eighth taken off: a height of 16 gives 16 - 20 / 8 = 14, and 12 gives
  // 12 - 16 / 8 = 10.
  return height - (height + 4) / 8;
}

uint32_t AddGlyphName(GlyphSet& set, std::string_view name) {
  name = name.substr(0, MaxGlyphName);
  if (name.empty() || set.Names.size() + name.size() + 1 >= UINT32_MAX) return 0;
  // The first name gets 1, not 0, which leaves 0 free to mean no name. The size test above keeps
  // the value within 32 bits.
  uint32_t at = static_cast<uint32_t>(set.Names.size() + 1);
  for (char c : name) set.Names += GlyphNameCharacter(c);
  set.Names += '\0';
  return at;
}

std::string_view NameOfGlyph(const GlyphSet& set, const Glyph& glyph) {
  if (glyph.NameAt == 0 || glyph.NameAt > set.Names.size()) return {};
  const char* start = set.Names.data() + glyph.NameAt - 1;
  const void* end = std::memchr(start, 0, set.Names.size() - (glyph.NameAt - 1));
  // A name with no NUL after it runs to the end of Names.
  size_t size = end == nullptr ? set.Names.size() - (glyph.NameAt - 1) : static_cast<const char*>(end) - start;
  return std::string_view(start, std::min(size, MaxGlyphName));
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

namespace {

// Sorted by key, the first glyph of each key kept.
void SortKeys(std::vector<GlyphKey>& keys) {
  // By glyph index among equal keys, as a stable sort would leave them, without its buffer.
  std::sort(keys.begin(), keys.end(), [](const GlyphKey& a, const GlyphKey& b) {
    // The index must break ties: std::sort may reorder equal keys, and std::unique keeps the first
    // of each run, which has to be the earliest glyph.
    return a.Key < b.Key || (a.Key == b.Key && a.Index < b.Index);
  });
  keys.erase(std::unique(keys.begin(), keys.end(), [](const GlyphKey& a, const GlyphKey& b) { return a.Key == b.Key; }),
             keys.end());
  keys.shrink_to_fit();
}

const GlyphKey* FindKey(const std::vector<GlyphKey>& keys, uint32_t key) {
  auto found = std::lower_bound(keys.begin(), keys.end(), key, [](const GlyphKey& k, uint32_t v) { return k.Key < v; });
  return found == keys.end() || found->Key != key ? nullptr : &*found;
}

}  // namespace

GlyphLookup IndexGlyphs(const GlyphSet& set) {
  GlyphLookup lookup;
  size_t codes = 0, codePoints = 0;
  // False for an empty set, so that HasCodePoints finds nothing in it.
  bool inOrder = !set.Glyphs.empty();
  for (size_t i = 0; i < set.Glyphs.size(); i++) {
    const Glyph& glyph = set.Glyphs[i];
    codes += glyph.Code >= 0;
    codePoints += glyph.Unicode.size();
    // The strict comparison also rules out duplicates. Unicode[0] of the glyph before can be read
    // because inOrder is still true only if that glyph had exactly one code point.
    inOrder = inOrder && glyph.Unicode.size() == 1 && (i == 0 || set.Glyphs[i - 1].Unicode[0] < glyph.Unicode[0]);
  }
  lookup.InCodePointOrder = inOrder;
  lookup.ByCode.reserve(codes);
  if (!inOrder) lookup.ByUnicode.reserve(codePoints);
  for (size_t i = 0; i < set.Glyphs.size(); i++) {
    const Glyph& glyph = set.Glyphs[i];
    uint32_t index = static_cast<uint32_t>(i);
    if (glyph.Code >= 0) lookup.ByCode.push_back({static_cast<uint32_t>(glyph.Code), index});
    if (!inOrder)
      for (uint32_t codePoint : glyph.Unicode) lookup.ByUnicode.push_back({codePoint, index});
  }
  SortKeys(lookup.ByCode);
  SortKeys(lookup.ByUnicode);
  return lookup;
}

const Glyph* GlyphWithCode(const GlyphSet& set, const GlyphLookup& lookup, int32_t code) {
  // Negative codes are turned away before the cast, which would make -1 the key 0xFFFFFFFF.
  const GlyphKey* found = code >= 0 ? FindKey(lookup.ByCode, static_cast<uint32_t>(code)) : nullptr;
  return found == nullptr ? nullptr : &set.Glyphs[found->Index];
}

const Glyph* GlyphWithUnicode(const GlyphSet& set, const GlyphLookup& lookup, uint32_t codePoint) {
  // Here the glyphs themselves are searched, so each must still have its code point and its place
  // from when IndexGlyphs ran.
  if (lookup.InCodePointOrder) {
    auto found = std::lower_bound(set.Glyphs.begin(), set.Glyphs.end(), codePoint,
                                  [](const Glyph& glyph, uint32_t value) { return glyph.Unicode[0] < value; });
    return found == set.Glyphs.end() || found->Unicode[0] != codePoint ? nullptr : &*found;
  }
  const GlyphKey* found = FindKey(lookup.ByUnicode, codePoint);
  return found == nullptr ? nullptr : &set.Glyphs[found->Index];
}

bool DrawsCodePoint(const GlyphSet& set, const GlyphLookup& lookup, uint32_t codePoint) {
  return GlyphWithUnicode(set, lookup, codePoint) != nullptr;
}

bool HasCodePoints(const GlyphLookup& lookup) { return lookup.InCodePointOrder || !lookup.ByUnicode.empty(); }
