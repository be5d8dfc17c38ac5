// The font file layout, byte by byte: the 17-byte header, the code blocks of
// 2-byte-code fonts, the glyph geometry that follows from the header and the
// pad bits of glyph rows. Everything here works on bytes in memory, with no
// files and no state, so that any program can read or build a font:
//
//   FontHeader header = ReadFontHeader(bytes);          // parse
//   std::vector<uint8_t> file = BuildFontFile(header, &blocks, glyphs);  // build
//
// Opening, backing up and saving font files is font_file.h's and
// font_save.h's. Header sizes are stored as bytes but read as signed 8-bit
// values everywhere, so a stored 200 is -56 and outside what the editors handle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int16_t HeaderBytes = 17;
// Where the header keeps CodeType (0: 1-byte codes, slimglyf's; 1: 2-byte
// codes, wideglyf's): the byte that tells which editor a font is for, also
// to the desktop's file type (glyfedit/), which CMake reads from this line.
constexpr int16_t CodeTypeOffset = 16;

struct FontHeader {
  uint8_t ID[6];
  uint8_t Name[8];
  int8_t XSize;
  int8_t YSize;
  int8_t CodeType;
};

struct CodeBlock {
  uint16_t Start;
  uint16_t End;
};

struct GlyphGeometry {
  int16_t RowBytes;
  int16_t GlyphBytes;
};

// Reads a header from 17 bytes as stored in the file.
FontHeader ReadFontHeader(const uint8_t* bytes);

// Reads a code block from its 4 stored bytes.
CodeBlock ReadCodeBlock(const uint8_t* bytes);

// A header with the ID and Name given (cut to their 6 and 8 bytes, padded
// with zeros) and the sizes and code type stored as given.
FontHeader MakeFontHeader(const char* id, const char* name, int xSize, int ySize, int codeType);

// Stores a header in 17 bytes, and a code block in 4 (little-endian).
void WriteFontHeader(const FontHeader& header, uint8_t* bytes);
void WriteCodeBlock(const CodeBlock& block, uint8_t* bytes);

// The bytes a font file starts with: the header and, when blocks is given,
// the BlockCount byte and the block table. The glyphs follow them.
std::vector<uint8_t> FontFileStart(const FontHeader& header, const std::vector<CodeBlock>* blocks);
// A whole font file: FontFileStart, then the glyph bytes as given (and
// whatever the caller puts after the glyphs among them).
std::vector<uint8_t> BuildFontFile(const FontHeader& header, const std::vector<CodeBlock>* blocks,
                                   const std::vector<uint8_t>& glyphs);

GlyphGeometry ComputeGlyphGeometry(const FontHeader& header);

// The largest glyph width or height the editors handle: the header's size
// bytes are signed.
constexpr int16_t MaxGlyphSide = 127;

// True when both sizes lie in 1..127, the glyph sizes the editors handle.
bool GlyphSizeSupported(const FontHeader& header);

// Mask of the valid bits of a row's last byte; 0xFF when the width is a
// multiple of 8 and the row has no pad bits.
uint8_t PadMask(int8_t xSize);

// Clears the pad bits of count glyphs stored one after another from first.
void ApplyPadMask(const FontHeader& header, const GlyphGeometry& geometry, uint8_t* first,
                  int32_t count);
