// Reading a font file of any format into a GlyphSet: the format from
// --from, else from the file's name, else from its first bytes, else the
// editors' own format.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "font_formats.h"

struct InputOptions {
  FontFormat From = FontFormat::Unknown;
  // --cell WxH: the cell of raw files, the height of .hex glyphs; 0 when not given.
  int16_t CellWidth = 0;
  int16_t CellHeight = 0;
  // --first N: the code of a raw file's first glyph.
  int32_t First = 0;
};

struct InputFont {
  std::string Path;
  FontFormat Format = FontFormat::Unknown;
  // The file's bytes where a command reads them itself (info's own-format
  // facts); LoadInputFont leaves it empty, the glyphs all that is needed.
  std::vector<uint8_t> Bytes;
  GlyphSet Set;
  // Glyphs whose pad bits were set in the file (own format, PSF, raw cells).
  int32_t PadBitsSet = 0;
};

// Reads the whole file (at most 256 MiB) into bytes; false after saying why.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes);

// Reads and parses the font; false after saying why, with the file and line.
bool LoadInputFont(const std::string& path, const InputOptions& options, InputFont& font);
