// The table of formats, and telling a font file's format from its name or
// its first bytes by it.
#include "glyftool/formats/font_formats.h"

#include <cstring>
#include <iterator>

#include "glyftool/formats/glyph_sheet.h"
#include "glyftool/formats/png_image.h"

namespace {

// The size test comes first so that memcmp never reads past the end of a short file. The length is
// passed in because some patterns hold zero bytes, where strlen would stop early.
bool StartsWith(const std::vector<uint8_t>& bytes, const char* start, size_t length) {
  return bytes.size() >= length && std::memcmp(bytes.data(), start, length) == 0;
}

bool IsHexDigit(uint8_t c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

bool LooksLikeBdf(const std::vector<uint8_t>& bytes) { return StartsWith(bytes, "STARTFONT", 9); }
// The octal escape ends at the "f", giving byte 1 and then "fcp". A hex escape would take the "f"
// and "c" as further digits.
bool LooksLikePcf(const std::vector<uint8_t>& bytes) { return StartsWith(bytes, "\1fcp", 4); }
bool LooksLikePng(const std::vector<uint8_t>& bytes) { return StartsWith(bytes, "\x89PNG\r\n\x1a\n", 8); }
// Two bytes are a weak test, but the second is a control character, so a .hex file starting with
// the digit "6" (0x36) does not match.
bool LooksLikePsf1(const std::vector<uint8_t>& bytes) { return StartsWith(bytes, "\x36\x04", 2); }
bool LooksLikePsf2(const std::vector<uint8_t>& bytes) { return StartsWith(bytes, "\x72\xB5\x4A\x86", 4); }

// An outline font's table directory: a count of tables and as many records
// in the file, each named by four printable characters. The names keep an
// editors' font whose ID starts as an sfnt version does from being taken
// for an outline font.
bool HasTableDirectory(const std::vector<uint8_t>& bytes) {
  constexpr size_t DirectoryStart = 12, RecordBytes = 16;
  if (bytes.size() < DirectoryStart) return false;
  // The count is big-endian: bytes 00 0A give 10 tables, and the file must then hold at least 12 +
  // 16 * 10 = 172 bytes.
  size_t tables = static_cast<size_t>(bytes[4]) << 8 | bytes[5];
  if (tables == 0 || bytes.size() < DirectoryStart + RecordBytes * tables) return false;
  for (size_t t = 0; t < tables; t++)
    for (size_t i = 0; i < 4; i++) {
      // The size test above keeps this index inside the file for every record. Only the names are
      // checked, not the rest of each record.
      uint8_t c = bytes[DirectoryStart + RecordBytes * t + i];
      if (c < 0x20 || c > 0x7E) return false;
    }
  return true;
}

// TrueType, OpenType and the old Apple and PostScript-in-sfnt fonts by their
// sfnt version, and their collections by "ttcf" and a version of 1 or 2.
bool LooksLikeOutline(const std::vector<uint8_t>& bytes) {
  // A collection is settled here by its first eight bytes alone and never reaches the table
  // directory test, which reads a single font's header.
  if (StartsWith(bytes, "ttcf", 4)) return StartsWith(bytes, "ttcf\0\1\0\0", 8) || StartsWith(bytes, "ttcf\0\2\0\0", 8);
  // The versions all differ, so at most one can match, and the directory test then gives the final
  // answer.
  for (const char* version : {"\0\1\0\0", "OTTO", "true", "typ1"})
    if (StartsWith(bytes, version, 4)) return HasTableDirectory(bytes);
  return false;
}

// A .hex file opens with a code of hex digits and a colon.
bool LooksLikeHex(const std::vector<uint8_t>& bytes) {
  size_t i = 0;
  while (i < bytes.size() && i < 8 && IsHexDigit(bytes[i])) i++;
  // "0041:" stops at i = 4 on the colon and passes. "A:" has too few digits, nine digits stop at i
  // = 8 on another digit, and a file that ends after its digits has no colon to read; all three
  // fail.
  return i >= 2 && i < bytes.size() && bytes[i] == ':';
}

// Each reader behind the table's one signature.
bool ReadOwnRow(const std::vector<uint8_t>& bytes, const ReadOptions&, GlyphSet& set, int32_t& padBitsSet,
                ReadProblem& problem) {
  return ReadOwnFont(bytes, set, padBitsSet, problem);
}

// The unnamed count is left as the caller set it, here and in the other rows that don't name it,
// so the caller must give it a value before reading.
bool ReadBdfRow(const std::vector<uint8_t>& bytes, const ReadOptions&, GlyphSet& set, int32_t&,
                ReadProblem& problem) {
  return ReadBdf(bytes, set, problem);
}

bool ReadHexRow(const std::vector<uint8_t>& bytes, const ReadOptions& options, GlyphSet& set, int32_t&,
                ReadProblem& problem) {
  // A height of zero or less counts as not given and becomes 16.
  return ReadHex(bytes, options.CellHeight > 0 ? options.CellHeight : 16, set, problem);
}

// Serves both the PSF1 and PSF2 rows. ReadPsf is not told which row was chosen and has only the
// bytes to go by.
bool ReadPsfRow(const std::vector<uint8_t>& bytes, const ReadOptions&, GlyphSet& set, int32_t& padBitsSet,
                ReadProblem& problem) {
  return ReadPsf(bytes, set, padBitsSet, problem);
}

bool ReadPcfRow(const std::vector<uint8_t>& bytes, const ReadOptions&, GlyphSet& set, int32_t&,
                ReadProblem& problem) {
  return ReadPcf(bytes, set, problem);
}

bool ReadRawRow(const std::vector<uint8_t>& bytes, const ReadOptions& options, GlyphSet& set, int32_t& padBitsSet,
                ReadProblem& problem) {
  // The cell size goes on as given, with no default such as ReadHexRow has.
  RawLayout layout;
  layout.Width = options.CellWidth;
  layout.Height = options.CellHeight;
  layout.First = options.First;
  return ReadRaw(bytes, layout, set, padBitsSet, problem);
}

bool ReadPngRow(const std::vector<uint8_t>& bytes, const ReadOptions& options, GlyphSet& set, int32_t&,
                ReadProblem& problem) {
  GreyImage image;
  // The sheet is cut into glyphs only once the PNG has been decoded; a failure in either step is
  // reported through the same problem.
  return ReadPng(bytes, image, problem) &&
         ReadSheet(image, options.CellWidth, options.CellHeight, options.First, set, problem);
}

// In the order the bytes are tested in and the names listed in.
constexpr FormatInfo Formats[] = {
    {FontFormat::Own, "own", "fnt", "an editors' font", "the editors' own files, both code types", false, nullptr,
     nullptr, nullptr, ReadOwnRow},
    {FontFormat::Bdf, "bdf", "bdf", "a BDF font", "X's BDF 2.1, glyphs with their own advances and boxes", true,
     nullptr, nullptr, LooksLikeBdf, ReadBdfRow},
    {FontFormat::Hex, "hex", "hex", "a Unifont .hex font", "GNU Unifont's CODE:BITS lines", true, nullptr, nullptr,
     LooksLikeHex, ReadHexRow},
    {FontFormat::Psf1, "psf1", "", "a PSF1 console font", "the Linux console's PSF1 (256 or 512 glyphs 8 wide)", false,
     nullptr, nullptr, LooksLikePsf1, ReadPsfRow},
    {FontFormat::Psf2, "psf2", "psf psfu", "a PSF2 console font", "the Linux console's PSF2, with its Unicode table",
     false, nullptr, nullptr, LooksLikePsf2, ReadPsfRow},
    {FontFormat::Raw, "raw", "raw bin rom", "raw cells", "raw cells as ROMs and firmware hold them (needs --cell)",
     false, "a raw file needs --cell WxH (and --first N for its first code)", nullptr, nullptr, ReadRawRow},
    {FontFormat::Pcf, "pcf", "pcf", "a PCF font", "X's compiled PCF, plain or gzipped (read only)", false, nullptr,
     "PCF is read only here (write BDF and compile it with bdftopcf)", LooksLikePcf, ReadPcfRow},
    {FontFormat::Png, "png", "png", "a glyph sheet (PNG)",
     "glyph sheets (PNG) that sheet draws (read only, needs --cell)", false,
     "a glyph sheet needs --cell WxH, its glyph size (and --first N, the code of its first cell)",
     "glyftool sheet draws a font as a PNG", LooksLikePng, ReadPngRow},
    {FontFormat::Outline, "outline", "ttf otf ttc otc", "an outline font (TrueType, OpenType)",
     "TrueType and OpenType fonts, which rasterize draws (convert reads bitmap fonts only)", false, nullptr,
     "glyftool writes no outline font", LooksLikeOutline, nullptr, "glyftool rasterize draws it as a bitmap font"},
};

// Only the text is folded to lower case, so the ending must be passed in lower case: "FONT.BDF"
// ends with ".bdf", but nothing ends with ".BDF".
bool EndsWith(const std::string& text, const std::string& end) {
  if (text.size() < end.size()) return false;
  for (size_t i = 0; i < end.size(); i++) {
    char c = text[text.size() - end.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != end[i]) return false;
  }
  return true;
}

}  // namespace

FormatRows AllFormats() { return {std::begin(Formats), std::end(Formats)}; }

// The pointer is into the static table, so it stays valid for the whole run and must not be freed.
// A format without a row gives null, which callers must test for.
const FormatInfo* InfoOf(FontFormat format) {
  for (const FormatInfo& row : Formats)
    if (row.Format == format) return &row;
  return nullptr;
}

FontFormat FormatNamed(const std::string& name) {
  for (const FormatInfo& row : Formats)
    if (name == row.Name) return row.Format;
  // "psf" is no row's name, so it is taken here as PSF2; PSF1 has to be asked for as "psf1". Names
  // are matched with their case.
  if (name == "psf") return FontFormat::Psf2;
  return FontFormat::Unknown;
}

const char* FormatName(FontFormat format) {
  const FormatInfo* row = InfoOf(format);
  return row != nullptr ? row->Name : "unknown";
}

std::string FormatNames(FormatList list) {
  std::string names;
  for (const FormatInfo& row : Formats) {
    // Each list drops rows by its own test: Written leaves out pcf, png and outline, while Read
    // leaves out only outline, which has no reader.
    if (list == FormatList::Written && row.NotWritten != nullptr) continue;
    if (list == FormatList::Read && row.Read == nullptr) continue;
    names += (names.empty() ? "" : ", ") + std::string(row.Name);
  }
  return names;
}

FontFormat FormatOfName(const std::string& fileName) {
  // A gzipped file is named by what it holds: FONT.bdf.gz is a BDF font.
  std::string name = fileName;
  // Only one ".gz" is taken off, in either case. A plain "font.gz" becomes "font" and ends as
  // Unknown.
  if (EndsWith(name, ".gz")) name.resize(name.size() - 3);
  for (const FormatInfo& row : Formats) {
    std::string extensions = row.Extensions;
    // Walks the words parted by spaces: "psf psfu" gives ".psf" from 0 to 3, then ".psfu" from 4
    // to 8, and start = 9 ends the loop. PSF1's empty list never enters it, so a name alone never
    // gives PSF1.
    for (size_t start = 0; start < extensions.size();) {
      size_t end = extensions.find(' ', start);
      if (end == std::string::npos) end = extensions.size();
      // The added dot keeps a name such as "mypsf" from matching.
      if (EndsWith(name, "." + extensions.substr(start, end - start))) return row.Format;
      start = end + 1;
    }
  }
  return FontFormat::Unknown;
}

// The first row that matches wins, so the table's order matters. The own and raw rows have no test
// and are never returned here; such files come back as Unknown unless another row's test happens
// to match.
FontFormat FormatOfBytes(const std::vector<uint8_t>& bytes) {
  for (const FormatInfo& row : Formats)
    if (row.Looks != nullptr && row.Looks(bytes)) return row.Format;
  return FontFormat::Unknown;
}
