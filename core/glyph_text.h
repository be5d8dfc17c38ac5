// A glyph as a picture in text, as the desktop's clipboard carries it: YSize
// lines of XSize characters, # set and . clear, each ending in a newline.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fontfile/font_format.h"

std::string GlyphAsText(const uint8_t* glyph, const FontHeader& header, const GlyphGeometry& geometry);

// The rows of a picture in text: lines of #, . and blanks (a blank is a clear
// pixel), a carriage return before a line's end allowed, at least one # or
// . in all. False for any other text.
bool ReadTextPicture(const std::string& text, std::vector<std::string>& rows);

// How much of a picture a glyph had no room for.
struct PictureFit {
  int32_t Width, Height;  // the picture's
  bool Cut;               // wider or taller than the glyph
};

// Draws the picture into the glyph from its top left, every other pixel
// clear; what lies beyond the glyph's size is left out.
PictureFit PlacePicture(const std::vector<std::string>& rows, uint8_t* glyph, const FontHeader& header,
                        const GlyphGeometry& geometry);
