// Font header, code blocks, glyph geometry and pad bits, read from and
// written to bytes.
#include "fontfile/font_format.h"

#include <cstring>

// Moves headers and code blocks between bytes and structs one field at a time, so struct padding
// and the machine's byte order never reach the file. Readers and writers share the same offsets
// and have to change together. BuildFontFile appends the glyphs to what FontFileStart lays out
// with the two writers. ApplyPadMask needs the geometry that ComputeGlyphGeometry gives for the
// same header. Buffer lengths are not checked here, so callers must pass enough bytes.
FontHeader ReadFontHeader(const uint8_t* bytes) {
  FontHeader header;
  std::memcpy(header.ID, bytes, 6);
  std::memcpy(header.Name, bytes + 6, 8);
  header.XSize = static_cast<int8_t>(bytes[14]);
  header.YSize = static_cast<int8_t>(bytes[15]);
  header.CodeType = static_cast<int8_t>(bytes[CodeTypeOffset]);
  return header;
}

CodeBlock ReadCodeBlock(const uint8_t* bytes) {
  CodeBlock block;
  // Low byte first: the stored bytes 21 30 (hex) read as 0x3021.
  block.Start = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
  block.End = static_cast<uint16_t>(bytes[2] | bytes[3] << 8);
  return block;
}

FontHeader MakeFontHeader(const char* id, const char* name, int xSize, int ySize, int codeType) {
  // The braces zero every field, which supplies the padding after a short text.
  FontHeader header{};
  // The fields carry no terminating zero of their own: a text that fills one
  // is kept whole, a longer one cut, a shorter one padded with zeros.
  std::memcpy(header.ID, id, strnlen(id, sizeof header.ID));
  std::memcpy(header.Name, name, strnlen(name, sizeof header.Name));
  header.XSize = static_cast<int8_t>(xSize);
  header.YSize = static_cast<int8_t>(ySize);
  header.CodeType = static_cast<int8_t>(codeType);
  return header;
}

void WriteFontHeader(const FontHeader& header, uint8_t* bytes) {
  std::memcpy(bytes, header.ID, 6);
  std::memcpy(bytes + 6, header.Name, 8);
  bytes[14] = static_cast<uint8_t>(header.XSize);
  bytes[15] = static_cast<uint8_t>(header.YSize);
  bytes[CodeTypeOffset] = static_cast<uint8_t>(header.CodeType);
}

void WriteCodeBlock(const CodeBlock& block, uint8_t* bytes) {
  bytes[0] = static_cast<uint8_t>(block.Start & 0xFF);
  bytes[1] = static_cast<uint8_t>(block.Start >> 8);
  bytes[2] = static_cast<uint8_t>(block.End & 0xFF);
  bytes[3] = static_cast<uint8_t>(block.End >> 8);
}

std::vector<uint8_t> FontFileStart(const FontHeader& header, const std::vector<CodeBlock>* blocks) {
  size_t count = blocks != nullptr ? blocks->size() : 0;
  // Null and empty differ: null gives the 17 header bytes alone, an empty table 18 with a zero
  // count, two blocks 26.
  std::vector<uint8_t> bytes(HeaderBytes + (blocks != nullptr ? 1 + 4 * count : 0));
  WriteFontHeader(header, bytes.data());
  if (blocks == nullptr) return bytes;
  // WideFontRefusal takes this byte as signed, so a table of more than 127 blocks would read back
  // as negative.
  bytes[HeaderBytes] = static_cast<uint8_t>(count);
  for (size_t b = 0; b < count; b++) WriteCodeBlock((*blocks)[b], bytes.data() + HeaderBytes + 1 + 4 * b);
  return bytes;
}

std::vector<uint8_t> BuildFontFile(const FontHeader& header, const std::vector<CodeBlock>* blocks,
                                   const std::vector<uint8_t>& glyphs) {
  std::vector<uint8_t> bytes = FontFileStart(header, blocks);
  bytes.insert(bytes.end(), glyphs.begin(), glyphs.end());
  return bytes;
}

GlyphGeometry ComputeGlyphGeometry(const FontHeader& header) {
  GlyphGeometry geometry;
  // Rounds up to whole bytes: a width of 12 takes 2 bytes a row, and with a height of 24 a glyph
  // takes 48.
  geometry.RowBytes = static_cast<int16_t>((header.XSize + 7) / 8);
  geometry.GlyphBytes = static_cast<int16_t>(header.YSize * geometry.RowBytes);
  return geometry;
}

bool GlyphSizeSupported(const FontHeader& header) {
  // The upper bound of 127 needs no test, since the fields are signed bytes.
  return header.XSize >= 1 && header.YSize >= 1;
}

uint8_t PadMask(int8_t xSize) {
  int r = xSize % 8;
  if (r == 0) return 0xFF;
  // A width of 12 leaves r at 4, and the cast cuts 0xFF0 to 0xF0, keeping the leftmost four bits.
  return static_cast<uint8_t>(0xFF << (8 - r));
}

void ApplyPadMask(const FontHeader& header, const GlyphGeometry& geometry, uint8_t* first,
                  int32_t count) {
  if (header.XSize % 8 == 0) return;
  uint8_t mask = PadMask(header.XSize);
  for (int32_t g = 0; g < count; g++) {
    uint8_t* glyph = first + g * geometry.GlyphBytes;
    for (int y = 0; y < header.YSize; y++) glyph[(y + 1) * geometry.RowBytes - 1] &= mask;
  }
}
