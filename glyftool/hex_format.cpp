// GNU Unifont's .hex files, read and written: one "CODE:HEXBITS" line a
// glyph, CODE its Unicode code point in hex, HEXBITS its rows top first.
// Unifont's own file has some 57,000 lines, so the reader works on the bytes
// in place: one pass, a table for hex digits, a bitmap for codes already
// seen, and no allocation per glyph beyond its bits.
#include "font_formats.h"

#include <algorithm>
#include <cstring>

#include "encodings.h"

namespace {

constexpr uint32_t MaxCodePoint = 0x10FFFF;
// A glyph wider than this is damage, not a font.
constexpr int32_t MaxHexWidth = 1024;

struct HexDigits {
  int8_t Value[256];
  HexDigits() {
    std::memset(Value, -1, sizeof Value);
    for (int d = 0; d < 10; d++) Value['0' + d] = static_cast<int8_t>(d);
    for (int d = 0; d < 6; d++) {
      Value['A' + d] = static_cast<int8_t>(10 + d);
      Value['a' + d] = static_cast<int8_t>(10 + d);
    }
  }
};
const HexDigits Digits;

int DigitOf(uint8_t c) { return Digits.Value[c]; }

bool Fail(ReadProblem& problem, int32_t line, std::string text) {
  problem.Line = line;
  problem.Text = std::move(text);
  return false;
}

}  // namespace

bool ReadHex(const std::vector<uint8_t>& bytes, int16_t height, GlyphSet& set, ReadProblem& problem) {
  set = GlyphSet();
  problem = ReadProblem();
  set.Codes = CodeSpace::UnicodeOnly;
  if (height <= 0) return Fail(problem, 0, "glyph height " + std::to_string(height) + " is not positive");
  const uint8_t* next = bytes.data();
  const uint8_t* end = next + bytes.size();
  size_t lines = static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
  set.Glyphs.reserve(lines);
  std::vector<bool> seen(MaxCodePoint + 1, false);

  for (int32_t line = 1; next < end; line++) {
    const uint8_t* lineEnd = static_cast<const uint8_t*>(std::memchr(next, '\n', end - next));
    if (lineEnd == nullptr) lineEnd = end;
    const uint8_t* at = next;
    next = lineEnd < end ? lineEnd + 1 : end;
    while (lineEnd > at && (lineEnd[-1] == '\r' || lineEnd[-1] == ' ' || lineEnd[-1] == '\t')) lineEnd--;
    if (at == lineEnd) continue;

    uint32_t code = 0;
    const uint8_t* codeStart = at;
    for (; at < lineEnd && *at != ':'; at++) {
      int digit = DigitOf(*at);
      if (digit < 0) return Fail(problem, line, "the code is not in hex digits");
      if (at - codeStart >= 8) return Fail(problem, line, "the code has more than 8 digits");
      code = code << 4 | static_cast<uint32_t>(digit);
    }
    if (at == codeStart) return Fail(problem, line, "no code before the colon");
    if (at == lineEnd) return Fail(problem, line, "no colon after the code");
    if (code > MaxCodePoint) return Fail(problem, line, "code beyond U+10FFFF");
    if (seen[code]) return Fail(problem, line, "a second glyph for the same code");
    seen[code] = true;
    at++;

    size_t digits = static_cast<size_t>(lineEnd - at);
    size_t rowDigits = digits / static_cast<size_t>(height);
    if (digits == 0 || digits % static_cast<size_t>(height) != 0 || rowDigits % 2 != 0)
      return Fail(problem, line,
                  std::to_string(digits) + " hex digits make no whole bytes a row for " + std::to_string(height) +
                      " rows");
    if (rowDigits * 4 > static_cast<size_t>(MaxHexWidth))
      return Fail(problem, line, "glyph wider than " + std::to_string(MaxHexWidth) + " pixels");

    Glyph glyph;
    glyph.Unicode.assign(1, code);
    glyph.Width = static_cast<int16_t>(rowDigits * 4);
    glyph.Height = height;
    glyph.Bits.resize(digits / 2);
    uint8_t* bits = glyph.Bits.data();
    for (size_t i = 0; i < digits; i += 2) {
      int high = DigitOf(at[i]);
      int low = DigitOf(at[i + 1]);
      if ((high | low) < 0) return Fail(problem, line, "the glyph's bits are not all hex digits");
      bits[i / 2] = static_cast<uint8_t>(high << 4 | low);
    }
    set.Glyphs.push_back(std::move(glyph));
  }
  FindCellSize(set);
  return true;
}

std::vector<uint8_t> WriteHex(const GlyphSet& set) {
  // Sorted by code point; a glyph with no code point has no line, and of two
  // glyphs for one code point the first wins, as in a look-up.
  std::vector<std::pair<uint32_t, size_t>> order;
  order.reserve(set.Glyphs.size());
  size_t size = 0;
  for (size_t i = 0; i < set.Glyphs.size(); i++) {
    const Glyph& glyph = set.Glyphs[i];
    if (glyph.Unicode.empty() || glyph.Width <= 0 || glyph.Height <= 0 || glyph.Bits.empty()) continue;
    order.emplace_back(glyph.Unicode[0], i);
    size += 10 + glyph.Bits.size() * 2;
  }
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });

  static const char upper[] = "0123456789ABCDEF";
  std::vector<uint8_t> out;
  out.reserve(size);
  for (size_t k = 0; k < order.size(); k++) {
    if (k > 0 && order[k].first == order[k - 1].first) continue;
    uint32_t code = order[k].first;
    int codeDigits = 4;
    while (codeDigits < 8 && (code >> (4 * codeDigits)) != 0) codeDigits++;
    for (int d = codeDigits - 1; d >= 0; d--) out.push_back(static_cast<uint8_t>(upper[(code >> (4 * d)) & 15]));
    out.push_back(':');
    // The glyph's rows are already whole bytes, the pad bits clear.
    const Glyph& glyph = set.Glyphs[order[k].second];
    size_t rowBytes = static_cast<size_t>(RowBytesOf(glyph.Width));
    size_t bytes = std::min(glyph.Bits.size(), rowBytes * static_cast<size_t>(std::max<int16_t>(glyph.Height, 0)));
    for (size_t i = 0; i < bytes; i++) {
      out.push_back(static_cast<uint8_t>(upper[glyph.Bits[i] >> 4]));
      out.push_back(static_cast<uint8_t>(upper[glyph.Bits[i] & 15]));
    }
    out.push_back('\n');
  }
  return out;
}
