// The font file layout shared by both editors: the 17-byte header, the code
// blocks of 2-byte-code fonts, the glyph geometry that follows from the header,
// the pad bits of glyph rows, and the one-time backup made before a save.
//
// Header sizes are stored as bytes but read as signed 8-bit values everywhere,
// so a stored 200 is -56 and outside what the editors handle.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

constexpr int16_t HeaderBytes = 17;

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

GlyphGeometry ComputeGlyphGeometry(const FontHeader& header);

// True when both sizes lie in 1..127, the glyph sizes the editors handle.
bool GlyphSizeSupported(const FontHeader& header);

// Mask of the valid bits of a row's last byte; 0xFF when the width is a
// multiple of 8 and the row has no pad bits.
uint8_t PadMask(int8_t xSize);

// Clears the pad bits of count glyphs stored one after another from first.
void ApplyPadMask(const FontHeader& header, const GlyphGeometry& geometry, uint8_t* first,
                  int32_t count);

// Opens a font file for reading: null when it cannot be opened or is not a
// regular file. Never waits: a FIFO would otherwise block the open until
// something writes to it.
std::FILE* OpenFontFile(const std::string& name);

// The font file's name as given on the command line, and the backup name
// that MakeBackup derives from it.
extern std::string FileName;
extern std::string BackupName;

// The backup name of a font file: the extension replaced by ".bak".
std::string BackupNameFor(const std::string& fileName);

// Gives the current bytes of the font file named the backup name, replacing
// any older backup. Returns 0 on success.
int MakeBackupOf(const std::string& font);
// The same for FileName, with BackupName set.
int MakeBackup();
