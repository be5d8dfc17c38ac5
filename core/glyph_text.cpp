// Glyphs written as text pictures and read back from them.
#include "core/glyph_text.h"

#include <cstring>

// Turns packed glyph rows, leftmost pixel in bit 7, into lines of text and back. ReadTextPicture
// checks the characters and splits the lines; PlacePicture takes such rows and sets a bit for each
// # that fits the glyph.
std::string GlyphAsText(const uint8_t* glyph, const FontHeader& header, const GlyphGeometry& geometry) {
  std::string text;
  for (int32_t y = 0; y < header.YSize; y++) {
    const uint8_t* row = glyph + y * geometry.RowBytes;
    // Pixel 10 is in byte 1 under mask 0x80 >> 2 = 0x20.
    for (int32_t x = 0; x < header.XSize; x++) text += (row[x / 8] & (0x80 >> (x % 8))) != 0 ? '#' : '.';
    text += '\n';
  }
  return text;
}

// On a bad character, rows keeps the lines read before it.
bool ReadTextPicture(const std::string& text, std::vector<std::string>& rows) {
  rows.clear();
  bool drawn = false;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    for (char c : line) {
      if (c != '#' && c != '.' && c != ' ') return false;
      // A dot counts as drawn, so dots alone make a picture and blanks alone do not.
      drawn = drawn || c != ' ';
    }
    rows.push_back(line);
  }
  // Blank lines after the picture are not rows of it.
  while (!rows.empty() && rows.back().find_first_not_of(' ') == std::string::npos) rows.pop_back();
  return drawn;
}

PictureFit PlacePicture(const std::vector<std::string>& rows, uint8_t* glyph, const FontHeader& header,
                        const GlyphGeometry& geometry) {
  PictureFit fit = {0, static_cast<int32_t>(rows.size()), false};
  std::memset(glyph, 0, static_cast<size_t>(geometry.GlyphBytes));
  for (int32_t y = 0; y < fit.Height; y++) {
    const std::string& line = rows[y];
    if (static_cast<int32_t>(line.size()) > fit.Width) fit.Width = static_cast<int32_t>(line.size());
    // Rows below the glyph are skipped only after measuring, so Width covers the whole picture.
    if (y >= header.YSize) continue;
    for (int32_t x = 0; x < static_cast<int32_t>(line.size()) && x < header.XSize; x++)
      if (line[x] == '#') glyph[y * geometry.RowBytes + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  }
  fit.Cut = fit.Width > header.XSize || fit.Height > header.YSize;
  return fit;
}
