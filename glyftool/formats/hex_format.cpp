// GNU Unifont's .hex files, read and written: one "CODE:HEXBITS" line a
// glyph, CODE its Unicode code point in hex, HEXBITS its rows top first.
// Unifont's own file has some 57,000 lines, so the reader works on the bytes
// in place: one pass, a table for hex digits, a bitmap for codes already
// seen, and no allocation per glyph beyond its bits. A file is read in
// pieces of 64 KiB, so that its text is never held beside its glyphs.
#include "glyftool/formats/font_formats.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "glyftool/encodings/encodings.h"

namespace {

// A glyph wider than this is damage, not a font.
constexpr int32_t MaxHexWidth = 1024;
// A big file is read this much at a time.
constexpr size_t HexPieceBytes = 64 << 10;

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

// Where a reading stands between lines, and the lines read so far.
struct HexReading {
  int16_t Height = 16;
  int32_t Line = 0;
  std::vector<bool> Seen;
  GlyphSet* Set = nullptr;
};

bool StartHex(HexReading& reading, int16_t height, GlyphSet& set, ReadProblem& problem) {
  set = GlyphSet();
  problem = ReadProblem();
  set.Codes = CodeSpace::UnicodeOnly;
  if (height <= 0) return Fail(problem, 0, "glyph height " + std::to_string(height) + " is not positive");
  reading.Height = height;
  reading.Seen.assign(MaxCodePoint + 1, false);
  reading.Set = &set;
  return true;
}

// One line, its end of line left out.
bool ReadHexLine(HexReading& reading, const uint8_t* at, const uint8_t* lineEnd, ReadProblem& problem) {
  int32_t line = ++reading.Line;
  int16_t height = reading.Height;
  while (lineEnd > at && (lineEnd[-1] == '\r' || lineEnd[-1] == ' ' || lineEnd[-1] == '\t')) lineEnd--;
  if (at == lineEnd) return true;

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
  if (reading.Seen[code]) return Fail(problem, line, "a second glyph for the same code");
  reading.Seen[code] = true;
  at++;

  size_t digits = static_cast<size_t>(lineEnd - at);
  size_t rowDigits = digits / static_cast<size_t>(height);
  if (digits == 0 || digits % static_cast<size_t>(height) != 0 || rowDigits % 2 != 0)
    return Fail(problem, line,
                std::to_string(digits) + " hex digits make no whole bytes a row for " + std::to_string(height) +
                    " rows");
  if (rowDigits * 4 > static_cast<size_t>(MaxHexWidth))
    return Fail(problem, line, "glyph wider than " + std::to_string(MaxHexWidth) + " pixels");

  reading.Set->Glyphs.emplace_back();
  Glyph& glyph = reading.Set->Glyphs.back();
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
  return true;
}

// The whole lines of the bytes; the start of the last, unfinished one is
// left in rest unless the bytes are the file's last.
bool ReadHexLines(HexReading& reading, const uint8_t* next, const uint8_t* end, bool last, const uint8_t*& rest,
                  ReadProblem& problem) {
  while (next < end) {
    const uint8_t* lineEnd = static_cast<const uint8_t*>(std::memchr(next, '\n', static_cast<size_t>(end - next)));
    if (lineEnd == nullptr && !last) break;
    if (lineEnd == nullptr) lineEnd = end;
    if (!ReadHexLine(reading, next, lineEnd, problem)) return false;
    next = lineEnd < end ? lineEnd + 1 : end;
  }
  rest = next;
  return true;
}

}  // namespace

bool ReadHex(const std::vector<uint8_t>& bytes, int16_t height, GlyphSet& set, ReadProblem& problem) {
  HexReading reading;
  if (!StartHex(reading, height, set, problem)) return false;
  set.Glyphs.reserve(static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
  const uint8_t* rest = nullptr;
  if (!ReadHexLines(reading, bytes.data(), bytes.data() + bytes.size(), true, rest, problem)) return false;
  FindCellSize(set);
  return true;
}

bool ReadHexPieces(const ReadAt& readAt, int16_t height, GlyphSet& set, ReadProblem& problem) {
  HexReading reading;
  if (!StartHex(reading, height, set, problem)) return false;
  std::vector<uint8_t> buffer(HexPieceBytes);
  // A first pass counts the lines, so that the glyphs are allocated once
  // and never moved: a vector that grows would hold its old and new copies
  // at once.
  size_t lines = 1;
  int64_t offset = 0;
  for (int64_t got; (got = readAt(buffer.data(), buffer.size(), offset)) != 0; offset += got) {
    if (got < 0) return Fail(problem, 0, "the file could not be read to its end");
    lines += static_cast<size_t>(std::count(buffer.begin(), buffer.begin() + got, '\n'));
  }
  set.Glyphs.reserve(lines);
  size_t held = 0;
  offset = 0;
  for (;;) {
    // A line longer than the buffer makes it grow.
    if (held == buffer.size()) buffer.resize(2 * buffer.size());
    int64_t got = readAt(buffer.data() + held, buffer.size() - held, offset);
    if (got < 0) return Fail(problem, 0, "the file could not be read to its end");
    offset += got;
    held += static_cast<size_t>(got);
    bool last = got == 0;
    const uint8_t* rest = nullptr;
    if (!ReadHexLines(reading, buffer.data(), buffer.data() + held, last, rest, problem)) return false;
    if (last) break;
    // The unfinished line moves to the front.
    held = static_cast<size_t>(buffer.data() + held - rest);
    std::memmove(buffer.data(), rest, held);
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
