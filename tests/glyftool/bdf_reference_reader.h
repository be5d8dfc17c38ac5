// A small BDF reader of the tests' own, written apart from glyftool's so that
// what glyftool writes is read back by code that shares none of its
// mistakes: the font's FONT name and bounding box, its properties as name
// and raw value text, and each glyph's name, code, scalable width, advance,
// box and lit pixels measured from the glyph's origin (x to the right, y
// up), so that how the rows are padded or how the hex digits are cased plays
// no part in a comparison.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace bdf_reference {

struct Box {
  int Width = 0, Height = 0, X = 0, Y = 0;
  bool operator==(const Box& other) const {
    return Width == other.Width && Height == other.Height && X == other.X && Y == other.Y;
  }
  bool operator!=(const Box& other) const { return !(*this == other); }
};

struct Glyph {
  int32_t Encoding = -1;
  std::string Name;
  int AdvanceX = 0, AdvanceY = 0;
  // SWIDTH's first number, as written; empty when the glyph has none.
  std::string ScalableX;
  Box Bbx;
  // Lit pixels as (x, y) from the origin; the top row of the box is at
  // y = Bbx.Y + Bbx.Height - 1.
  std::set<std::pair<int, int>> Lit;
};

struct Font {
  std::string Name;  // the FONT line's name
  Box Bounds;
  std::map<std::string, std::string> Properties;  // value as written, quotes kept
  std::map<int32_t, Glyph> Glyphs;                // by ENCODING
  int Unencoded = 0;                              // glyphs of ENCODING -1
  int Duplicates = 0;                             // a second glyph for a code already read
  int DeclaredChars = -1;
  std::string Error;  // empty when the file read whole
};

// The rest of the line after its first word, spaces around it dropped.
inline std::string RestOfLine(const std::string& line) {
  size_t start = line.find_first_of(" \t");
  if (start == std::string::npos) return "";
  start = line.find_first_not_of(" \t", start);
  if (start == std::string::npos) return "";
  size_t end = line.find_last_not_of(" \t\r");
  return line.substr(start, end - start + 1);
}

inline int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

inline Font Read(const std::string& text) {
  Font font;
  std::istringstream lines(text);
  std::string line;
  int lineNumber = 0;
  auto fail = [&](const std::string& why) {
    if (font.Error.empty()) font.Error = "line " + std::to_string(lineNumber) + ": " + why;
  };
  bool inProperties = false, inGlyph = false, inBitmap = false;
  Glyph glyph;
  int row = 0;
  while (std::getline(lines, line)) {
    lineNumber++;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string keyword;
    words >> keyword;
    if (keyword.empty()) continue;
    if (inProperties) {
      if (keyword == "ENDPROPERTIES")
        inProperties = false;
      else
        font.Properties[keyword] = RestOfLine(line);
    } else if (inBitmap) {
      if (keyword == "ENDCHAR") {
        if (row != glyph.Bbx.Height) fail("glyph " + glyph.Name + " has " + std::to_string(row) + " rows");
        if (glyph.Encoding < 0)
          font.Unencoded++;
        else if (!font.Glyphs.emplace(glyph.Encoding, glyph).second)
          font.Duplicates++;
        inBitmap = inGlyph = false;
        continue;
      }
      if (keyword.size() * 4 < static_cast<size_t>(glyph.Bbx.Width)) fail("short bitmap row in " + glyph.Name);
      for (int x = 0; x < glyph.Bbx.Width && static_cast<size_t>(x / 4) < keyword.size(); x++) {
        int digit = HexDigit(keyword[x / 4]);
        if (digit < 0) fail("not a hex digit in a bitmap row of " + glyph.Name);
        if (digit > 0 && (digit >> (3 - x % 4) & 1))
          glyph.Lit.insert({glyph.Bbx.X + x, glyph.Bbx.Y + glyph.Bbx.Height - 1 - row});
      }
      row++;
    } else if (inGlyph) {
      if (keyword == "ENCODING") {
        words >> glyph.Encoding;
      } else if (keyword == "SWIDTH") {
        words >> glyph.ScalableX;
      } else if (keyword == "DWIDTH") {
        words >> glyph.AdvanceX >> glyph.AdvanceY;
      } else if (keyword == "BBX") {
        words >> glyph.Bbx.Width >> glyph.Bbx.Height >> glyph.Bbx.X >> glyph.Bbx.Y;
      } else if (keyword == "BITMAP") {
        inBitmap = true;
        row = 0;
      } else if (keyword == "ENDCHAR") {
        fail("glyph " + glyph.Name + " has no BITMAP");
        inGlyph = false;
      }
    } else if (keyword == "FONT") {
      font.Name = RestOfLine(line);
    } else if (keyword == "FONTBOUNDINGBOX") {
      words >> font.Bounds.Width >> font.Bounds.Height >> font.Bounds.X >> font.Bounds.Y;
    } else if (keyword == "STARTPROPERTIES") {
      inProperties = true;
    } else if (keyword == "CHARS") {
      words >> font.DeclaredChars;
    } else if (keyword == "STARTCHAR") {
      glyph = Glyph();
      glyph.Name = RestOfLine(line);
      inGlyph = true;
    }
    if (words.fail()) fail("unreadable " + keyword + " line");
  }
  if (inProperties || inGlyph) fail("the file ends inside a " + std::string(inGlyph ? "glyph" : "property list"));
  int read = static_cast<int>(font.Glyphs.size()) + font.Unencoded + font.Duplicates;
  if (font.DeclaredChars >= 0 && font.DeclaredChars != read)
    fail("CHARS says " + std::to_string(font.DeclaredChars) + ", " + std::to_string(read) + " glyphs read");
  return font;
}

// A property's value without the quotes of a string property.
inline std::string Unquoted(const std::string& value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') return value.substr(1, value.size() - 2);
  return value;
}

}  // namespace bdf_reference
