// Reading a font file of any format into a GlyphSet: the format from
// --from, else from the file's name, else from its first bytes, else the
// editors' own format.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "glyftool/formats/font_formats.h"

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

// Reads the whole file (at most MaxFontBytes) into bytes, a path of - from
// standard input; false after saying why.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes);

// Reads and parses the font (- is standard input); false after saying why,
// with the file and line. A font of no glyph is refused here, for every
// command alike: there is nothing to convert, check or draw.
bool LoadInputFont(const std::string& path, const InputOptions& options, InputFont& font);
// Unpacks a gzip stream in place (anything else is left as it is); false
// after saying why it could not be.
bool UnpackInput(const std::string& path, std::vector<uint8_t>& bytes);

// The same as LoadInputFont for a file's bytes already read whole (info reads
// them first for what it shows of an editors' font).
bool ParseInputFont(const std::string& path, std::vector<uint8_t> bytes, const InputOptions& options,
                    InputFont& font);
