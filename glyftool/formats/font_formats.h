// Every file format the tool reads and writes, one reader and one writer
// each (their code is in a file named after the format), the table that says
// all the tool knows of each, and how a format is told from a file's name or
// its first bytes.
//
// Readers take the file's whole bytes and fill a GlyphSet; they never read
// outside the bytes given and give up with a ReadProblem on anything they
// cannot make sense of. Writers take a GlyphSet whose glyphs the caller has
// already chosen, sized and ordered as the target needs, and return the
// file's bytes; they are deterministic (the same set gives the same bytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "glyftool/model/glyph_set.h"

enum class FontFormat { Unknown, Own, Bdf, Hex, Psf1, Psf2, Raw, Png, Pcf, Outline };

// Fonts are small: a file bigger than this, or a gzip stream that unpacks
// to more, is surely not one, and reading it whole would only exhaust memory.
constexpr size_t MaxFontBytes = size_t{256} << 20;

// Gives up to count bytes of a file from offset on: how many came (0 at its
// end), or -1 on a read error, which the giver keeps to say.
using ReadAt = std::function<int64_t(uint8_t* to, size_t count, int64_t offset)>;

// What a reader needs beyond the bytes: the cell of raw cells and of a glyph
// sheet's cells (the glyph height of .hex), and the code of the first cell.
struct ReadOptions {
  int16_t CellWidth = 0;
  int16_t CellHeight = 0;
  int32_t First = 0;
};

// Everything the tool knows of a format, in one row of one table that every
// lookup, help text and error reads.
struct FormatInfo {
  FontFormat Format;
  // As --from and --to name it.
  const char* Name;
  // The file names that say it, space-separated, each after a dot (.gz
  // around any of them says the same).
  const char* Extensions;
  // What info and check call a file of it.
  const char* Kind;
  // One line for --help.
  const char* Help;
  // A text format, which may go to a terminal.
  bool Text;
  // Read only with --cell WxH; the line that says so when it is missing.
  const char* NeedsCell;
  // Why convert does not write it, or null when it does.
  const char* NotWritten;
  // True when the (unpacked) bytes are of this format; null for formats
  // with no magic (the editors' own, raw cells).
  bool (*Looks)(const std::vector<uint8_t>& bytes);
  // The reader: the file's unpacked bytes into set, glyphs whose pad bits
  // the file set counted in padBitsSet; null for a format the tool reads
  // no glyphs of.
  bool (*Read)(const std::vector<uint8_t>& bytes, const ReadOptions& options, GlyphSet& set, int32_t& padBitsSet,
               ReadProblem& problem);
  // For a format with no reader, what to use instead, the line the tool
  // refuses a file of it with.
  const char* NotRead = nullptr;
};

// The table's rows, to walk with a range for, and the row of a format (null
// for Unknown).
struct FormatRows {
  const FormatInfo* First;
  const FormatInfo* Last;
  const FormatInfo* begin() const { return First; }
  const FormatInfo* end() const { return Last; }
};
FormatRows AllFormats();
const FormatInfo* InfoOf(FontFormat format);

// A format's name ("own", "bdf", ...; "psf" is psf2); Unknown for anything else.
FontFormat FormatNamed(const std::string& name);
const char* FormatName(FontFormat format);
// The names of the formats, "own, bdf, hex, ...": every one, those whose
// glyphs the tool reads, or those convert writes.
enum class FormatList { All, Read, Written };
std::string FormatNames(FormatList list);
// The format a file name says by its extensions (.fnt, .bdf, .psf.gz, ...);
// Unknown when the name says nothing.
FontFormat FormatOfName(const std::string& fileName);
// The format the bytes say (PSF and PCF magics, "STARTFONT", a PNG, hex
// lines, an outline font's sfnt version); Unknown when they say nothing. A gzip stream says nothing: the
// caller unpacks it first, once. An own-format file has no magic.
FontFormat FormatOfBytes(const std::vector<uint8_t>& bytes);

// The editors' own files, both code types. The reader keeps the header, the
// block table and the trailing bytes in the set and reports set pad bits in
// padBitsSet (they are cleared in the glyphs, as the editors clear them). It
// reads a file that ends inside its header or block table as the editors
// do, with zeros for the missing bytes, and refuses only what it cannot read
// at all (a size, code type or block table the format cannot mean); what
// the editors refuse is
// font_limits.h's business. The writer needs HasHeader and glyphs of the
// header's size in file order: 256 for code type 0, one per code of the
// blocks for code type 1.
bool ReadOwnFont(const std::vector<uint8_t>& bytes, GlyphSet& set, int32_t& padBitsSet, ReadProblem& problem);
// count bytes of a font file from at on as the editors read them: zeros
// past the file's end.
std::vector<uint8_t> BytesOrZeros(const std::vector<uint8_t>& bytes, size_t at, size_t count);
// A header byte as the file holds it, 0 to 255: the editors read the sizes
// and the code type as signed bytes, but a user compares them with the file's.
unsigned HeaderByte(int8_t value);
// The header's glyph size, "WxH" in those bytes.
std::string HeaderSizeText(const FontHeader& header);
std::vector<uint8_t> WriteOwnFont(const GlyphSet& set);

// BDF 2.1. Glyphs of any size; the ENCODING is the glyph's Code, or its
// Unicode code point when the font's CHARSET_REGISTRY is ISO10646 (the set's
// Codes is then UnicodeOnly). An editor's header, block table and trailing
// bytes travel in the custom properties GLYF_ID, GLYF_NAME, GLYF_CODE_TYPE,
// GLYF_BLOCKS and GLYF_TRAILING, so that own format -> BDF -> own format is
// byte-exact.
bool ReadBdf(const std::vector<uint8_t>& bytes, GlyphSet& set, ReadProblem& problem);
// Glyphs that come to the BDF reader as numbers rather than text: a PCF
// font's, each given by its ENCODING, DWIDTH and BBX and its box's rows, so
// that they are checked and placed by the very rules of a BDF's own.
struct BdfGlyphSource {
  virtual ~BdfGlyphSource() = default;
  virtual size_t Count() const = 0;
  // The glyph's ENCODING, DWIDTH, and BBX width, height, x and y; false,
  // with the reason, when its rows lie outside the file.
  virtual bool Numbers(size_t glyph, int64_t (&numbers)[6], std::string& problem) const = 0;
  // Its box's rows, RowBytesOf(width) bytes each, leftmost pixel in bit 7.
  virtual void Rows(size_t glyph, uint8_t* rows) const = 0;
  // Its SWIDTH, NoScalableWidth where the source gives none.
  virtual int64_t ScalableWidth(size_t glyph) const = 0;
  // Its STARTCHAR name, as 1 + where it starts in the source's names, 0 for
  // none; the names, each NUL-ended, are handed over once to the set, which
  // keeps them as they are rather than a copy of each.
  virtual uint32_t NameAt(size_t glyph) const = 0;
  virtual std::string TakeNames() = 0;
};
// The same for a BDF's text already in memory; with glyphs, the text is the
// font's lines up to and with CHARS, and the glyphs follow it as if they
// were its own, and then ENDFONT.
bool ReadBdfText(std::string_view text, GlyphSet& set, ReadProblem& problem, BdfGlyphSource* glyphs = nullptr);
std::vector<uint8_t> WriteBdf(const GlyphSet& set);
// Takes the next piece of a text being written; false stops the writing.
using TakePiece = std::function<bool(const uint8_t* bytes, size_t size)>;
// The same BDF handed to take in pieces of some 64 KiB as it is made, so
// that a large font's text is never whole in memory; false when take
// stopped it.
bool WriteBdfPieces(const GlyphSet& set, const TakePiece& take);

// The rows of a .hex glyph, unless the reader is told another height.
constexpr int16_t HexRows = 16;

// GNU Unifont's .hex: "CODE:HEXBITS" lines, CODE the Unicode code point.
// Glyphs are height rows high (HexRows in Unifont; any height the caller gives)
// and as wide as the line's digits allow in whole bytes. The writer writes
// each glyph's first code point, rows padded to whole bytes, sorted.
bool ReadHex(const std::vector<uint8_t>& bytes, int16_t height, GlyphSet& set, ReadProblem& problem);
// The same for a file read piece by piece through readAt, so that it is
// never held whole.
bool ReadHexPieces(const ReadAt& readAt, int16_t height, GlyphSet& set, ReadProblem& problem);
std::vector<uint8_t> WriteHex(const GlyphSet& set);

// PSF1 and PSF2 console fonts, with their Unicode tables, plain or gzipped
// (the reader unpacks a gzip stream itself). Code is the glyph's position.
// The writer writes the glyphs in Code order (positions 0..count-1, gaps
// filled with blank glyphs), with a Unicode table when any glyph has code
// points; PSF1 takes 256 or 512 glyphs of width 8.
bool ReadPsf(const std::vector<uint8_t>& bytes, GlyphSet& set, ReadProblem& problem);
// The same, counting in padBitsSet the glyphs whose pad bits the file sets
// (some of Debian's fonts do); they are cleared in the glyphs.
bool ReadPsf(const std::vector<uint8_t>& bytes, GlyphSet& set, int32_t& padBitsSet, ReadProblem& problem);
std::vector<uint8_t> WritePsf(const GlyphSet& set, int version);
// Why WritePsf cannot write the set as that version (1 or 2), or "" when it
// can: no glyphs, glyphs of more than one size (or bits that do not match
// their size), no code or a code twice, codes past 511, a width other than 8
// or more than 255 rows for PSF1, a code point the version cannot store, a
// file of more than 256 MiB. WritePsf returns no bytes exactly when this says
// something; pad bits set in a glyph are not written.
std::string PsfWriteRefusal(const GlyphSet& set, int version);

// Raw cells, as ROM dumps and firmware hold them: glyph after glyph, each
// height rows of whole bytes, the first one numbered first. Trailing bytes
// that make no whole glyph are a problem.
struct RawLayout {
  int16_t Width = 8;
  int16_t Height = 16;
  int32_t First = 0;
};
bool ReadRaw(const std::vector<uint8_t>& bytes, const RawLayout& layout, GlyphSet& set, ReadProblem& problem);
// The same, counting in padBitsSet the glyphs whose pad bits the file sets;
// they are cleared in the glyphs.
bool ReadRaw(const std::vector<uint8_t>& bytes, const RawLayout& layout, GlyphSet& set, int32_t& padBitsSet,
             ReadProblem& problem);
std::vector<uint8_t> WriteRaw(const GlyphSet& set, const RawLayout& layout);
// Why WriteRaw cannot write the set in that layout, or "" when it can: a
// layout outside 1..255 by 1..255 from a first code of 0 or more, a glyph of
// another size, below First or with a code twice, a file of more than 256 MiB.
// WriteRaw returns no bytes exactly when this says something.
std::string RawWriteRefusal(const GlyphSet& set, const RawLayout& layout);

// X's PCF fonts (read only), plain or gzipped, in any of the layouts PCF
// allows (byte and bit order, row padding, scan unit). The glyphs, codes,
// registry and GLYF_* properties are those of the BDF the file compiles
// (what pcf2bdf writes), read as ReadBdf reads it.
bool ReadPcf(const std::vector<uint8_t>& bytes, GlyphSet& set, ReadProblem& problem);
// The same for a plain PCF file of size bytes read through readAt where its
// tables lie, so that its bitmaps, the bulk of it, are never held whole.
bool ReadPcfPieces(const ReadAt& readAt, uint64_t size, GlyphSet& set, ReadProblem& problem);
