// The tool's picture of a font, whatever file it came from: glyphs of any
// size, each with the font's own code and the Unicode code points it draws
// where the source says, and what an editor's font file carries beyond its
// glyphs (ID, Name, block table, trailing bytes) so that a conversion can put
// it back. Readers fill a GlyphSet, writers take one:
//
//   GlyphSet set;
//   ReadProblem problem;
//   if (!ReadBdf(bytes, set, problem)) ...   // problem.Line, problem.Text
//   std::vector<uint8_t> out = WriteBdf(set);
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fontfile/font_format.h"
#include "glyftool/model/small_vector.h"

// A glyph's scalable width where the source gave none.
constexpr int32_t NoScalableWidth = INT32_MIN;

// Row-major bits, top row first, each row (Width + 7) / 8 bytes with bit 7 of
// its first byte the leftmost pixel and the pad bits clear: the editors'
// own glyph layout, so that glyph bytes pass between formats unchanged.
struct Glyph {
  // The font's own code (a byte code, a 2-byte code, a PSF or raw position);
  // -1 when the source names glyphs only by Unicode.
  int32_t Code = -1;
  // The code points the glyph draws, first the main one; empty when unknown.
  // Most glyphs draw one, kept in the record.
  SmallVector<uint32_t, 1> Unicode;
  int16_t Width = 0;
  int16_t Height = 0;
  // Glyphs of up to 40 bytes (16 x 20: Unifont's, WenQuanYi's 12 pt) keep
  // their bits in the record.
  SmallVector<uint8_t, 40> Bits;
  // Where the glyph stands against its origin, for sources whose glyphs
  // carry their own metrics (BDF and PCF): the origin is OriginX columns
  // right of column 0, on the set's baseline (Ascent rows below the top);
  // Advance is how far the next glyph's origin lies (DWIDTH), -1 when the
  // source gives none and the glyph's width is its advance.
  int16_t OriginX = 0;
  int16_t Advance = -1;
  // The box the source gave the glyph (BDF's BBX: its size, then its lower
  // left corner from the origin, y upwards), so that a BDF written keeps it;
  // BoxWidth -1 when the source gave none.
  int16_t BoxWidth = -1;
  int16_t BoxHeight = 0;
  int16_t BoxX = 0;
  int16_t BoxY = 0;
  // The scalable width the source gave the glyph (BDF's SWIDTH, PCF's
  // scalable widths), kept for a BDF written with the advance it came with;
  // NoScalableWidth when the source gave none.
  int32_t ScalableWidth = NoScalableWidth;
  // Where the glyph's name (BDF's STARTCHAR, PCF's glyph names) starts in its
  // set's Names, plus one; 0 when the source named it not. A name apiece
  // would be a heap block apiece in a font of tens of thousands of glyphs.
  uint32_t NameAt = 0;
};

// "U+0041": a code point as every message of the tool names it.
std::string CodePointName(uint32_t codePoint);

// The last code point Unicode has.
constexpr uint32_t MaxCodePoint = 0x10FFFF;
// The code points UTF-16 keeps for its pairs, which name no character.
inline bool IsSurrogate(uint32_t codePoint) { return codePoint >= 0xD800 && codePoint <= 0xDFFF; }

// True when a glyph has metrics of its own that a cell of that width would
// change: an advance other than the width, or its origin not at column 0.
bool CellChangesMetrics(const Glyph& glyph, int32_t cellWidth);

// How the glyphs of a set are named.
enum class CodeSpace {
  ByteCodes,     // Code is 0..255, as in a half-width font
  TwoByteCodes,  // Code is a 16-bit code, as in a 2-byte-code font
  UnicodeOnly,   // Code is -1; Unicode names each glyph (.hex, BDF in ISO10646)
};

struct GlyphSet {
  CodeSpace Codes = CodeSpace::ByteCodes;
  // In the source's order; a writer sorts what it needs sorted.
  std::vector<Glyph> Glyphs;
  // The cell when every glyph has one size; 0 when they differ or there are none.
  int16_t Width = 0;
  int16_t Height = 0;
  // Set when the source carried an editor's header: its ID, Name and code
  // type, the block table (code type 1) and the bytes after the last glyph.
  bool HasHeader = false;
  FontHeader Header{};
  std::vector<CodeBlock> Blocks;
  std::vector<uint8_t> Trailing;
  // The bytes an editor's font file lacks of its header, block table and
  // glyphs: read as zeros, as the editors read them.
  int64_t MissingBytes = 0;
  // The glyphs' names, each ended by a NUL, as NameAt finds them.
  std::string Names;
  // A name for the font in formats that have one (BDF's FONT, for example).
  std::string Family;
  // The character set the source names its codes in, as BDF's and PCF's
  // CHARSET_REGISTRY says it ("JISX0208.1983", "ISO10646"), and the form of
  // its codes as CHARSET_ENCODING says it ("0", "1"); empty when unknown.
  std::string Registry;
  std::string CharsetEncoding;
  // What else a BDF or PCF source says of itself, for a BDF written from it:
  // its FONT name, its SIZE line's numbers and its properties as BDF lines
  // (COPYRIGHT "...", PIXEL_SIZE 16), in the source's order, less the
  // GLYF_* ones, which the fields above carry (a BDF written says its own
  // CHARSET_* values in their places).
  std::string FontName;
  std::string SizeLine;
  std::vector<std::string> Properties;
  // Rows of the cell above the baseline, where the source says (BDF, an
  // outline font drawn); 0 when it does not. A BDF or PCF font's rows always
  // take in the baseline, so every glyph's origin lies on or under them.
  int16_t Ascent = 0;
  // Glyphs the file holds under no code at all (BDF's ENCODING -1): no
  // output has a place for them.
  int32_t Unnamed = 0;
};

// Where and why a reader gave up: Line is the 1-based line of a text format,
// 0 for binary formats or when no line applies.
struct ReadProblem {
  int32_t Line = 0;
  std::string Text;
};

// Bytes a row of a glyph of that width takes.
inline int32_t RowBytesOf(int32_t width) { return (width + 7) / 8; }

// A blank glyph of the size given.
Glyph BlankGlyph(int32_t code, int16_t width, int16_t height);

// True when the pixel at column x of row y is lit.
bool PixelAt(const Glyph& glyph, int32_t x, int32_t y);
void SetPixel(Glyph& glyph, int32_t x, int32_t y, bool lit);

// ORs the row of width pixels at from (its pad bits, whatever they hold, left
// out) into the row of toWidth pixels at to, its first pixel at column, and
// gives the lit pixels that fall outside.
int64_t PlaceRow(const uint8_t* from, int32_t width, uint8_t* to, int32_t toWidth, int32_t column);

// The rows above the baseline of the set's glyphs when they are height rows
// high: the source's (Ascent, which a font of glyphs with metrics has even
// at 0), else seven eighths of the height, rounded, as a cell font's
// baseline usually lies.
int32_t AscentOf(const GlyphSet& set, int32_t height);

// Names longer than this are cut: a BDF line stays well below the 1024
// characters of X's reader.
constexpr size_t MaxGlyphName = 200;

// Keeps a glyph's name in the set's Names and gives the NameAt that finds
// it: as one word of a BDF STARTCHAR line, blanks and control characters
// made '_', cut at MaxGlyphName; 0, no name, for an empty name or one past
// what 32 bits find.
uint32_t AddGlyphName(GlyphSet& set, std::string_view name);
// A character of a glyph's name as the set keeps it: blanks and control
// characters, which no STARTCHAR word holds, made '_'.
inline char GlyphNameCharacter(char c) {
  unsigned char byte = static_cast<unsigned char>(c);
  return byte <= 0x20 || byte == 0x7F ? '_' : c;
}
// The glyph's name in the set, "" when it has none (or its NameAt lies
// outside the set's Names, as for a glyph from another set).
std::string_view NameOfGlyph(const GlyphSet& set, const Glyph& glyph);

// Lit pixels of a glyph.
int32_t LitPixels(const Glyph& glyph);

// Sets Width and Height from the glyphs: the common size, or 0 when they differ.
void FindCellSize(GlyphSet& set);

// Where each glyph of a set is found by its code and by its code points,
// built once for a set that no longer changes: a conversion looks up tens of
// thousands of glyphs. The first glyph with a code or code point wins.
// Sorted pairs of key and glyph index: a third of a hash map's memory and
// one allocation each.
struct GlyphKey {
  uint32_t Key;
  uint32_t Index;
};
struct GlyphLookup {
  std::vector<GlyphKey> ByCode;
  std::vector<GlyphKey> ByUnicode;
  // Where every glyph draws one code point and the glyphs stand in their
  // order (a .hex font, Unifont's 57,086 glyphs), the set is its own index
  // by code point, and ByUnicode stays empty.
  bool InCodePointOrder = false;
};
GlyphLookup IndexGlyphs(const GlyphSet& set);

// The glyph with that code or code point, or null.
const Glyph* GlyphWithCode(const GlyphSet& set, const GlyphLookup& lookup, int32_t code);
const Glyph* GlyphWithUnicode(const GlyphSet& set, const GlyphLookup& lookup, uint32_t codePoint);
// True when some glyph draws the code point.
bool DrawsCodePoint(const GlyphSet& set, const GlyphLookup& lookup, uint32_t codePoint);
// True when some glyph of the set draws a code point at all.
bool HasCodePoints(const GlyphLookup& lookup);
