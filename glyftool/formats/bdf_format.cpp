// BDF 2.1 fonts, read and written: the header and properties, each glyph's
// box placed in the font's rows with its origin and advance kept, and the
// GLYF_* properties that carry an editor's header, block table and trailing
// bytes through a BDF file.
//
// Where a glyph's pixels land. BDF gives each glyph a box (BBX w h x y) placed
// against the glyph's origin on the baseline, and the font a box
// (FONTBOUNDINGBOX) that most fonts use as their cell. A glyph read here is
//   - as high as the font's rows: FONTBOUNDINGBOX's, grown to take in any
//     glyph box that reaches above or below them and the baseline itself, so
//     every glyph of a font has the same rows and its pixels sit on its row
//     from the baseline;
//   - as wide as its advance (DWIDTH, or FONTBOUNDINGBOX's width when it has
//     none), grown to take in box pixels left of the origin or past the
//     advance, with the origin at column OriginX (0 unless pixels lie left
//     of it).
// Each glyph keeps its advance and its box, so a BDF written from it has
// every DWIDTH, BBX and pixel of the source. A fixed-cell font (Unifont's 8-
// and 16-wide glyphs, the X misc fonts) comes out at its cell with every
// pixel in place; a proportional font's glyphs come out as wide as they
// reach, and a conversion into cells counts each glyph whose advance or
// origin the cell changes, and clips and counts what the cell cannot hold.
#include "glyftool/formats/font_formats.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <string_view>

#include "glyftool/encodings/encodings.h"

namespace {

// Beyond these a "font" is damage or an attack, not a bitmap font anyone
// draws; they keep a few lines of input from asking for gigabytes.
constexpr int32_t MaxBdfPixels = 1024;
constexpr int32_t MaxBdfOffset = 1024;
// X takes any 32-bit code in a font of its own charset.
constexpr int64_t MaxCode = 0x7FFFFFFF;
// Property lines stay well below the 1024-character lines of X's BDF reader.
constexpr size_t BlocksPerLine = 32;
constexpr size_t TrailingPerLine = 128;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimmedOf(std::string_view text) {
  while (!text.empty() && (IsBlank(text.front()) || text.front() == '\r')) text.remove_prefix(1);
  while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// The next blank-separated word of text, taken off its front.
std::string_view TakeWord(std::string_view& text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  size_t end = 0;
  while (end < text.size() && !IsBlank(text[end])) end++;
  std::string_view word = text.substr(0, end);
  text.remove_prefix(end);
  return word;
}

// An XLFD name: -FOUNDRY-FAMILY-...-REGISTRY-ENCODING, 14 fields each led
// by a dash and holding none.
bool IsXlfd(std::string_view name) {
  return !name.empty() && name[0] == '-' && std::count(name.begin(), name.end(), '-') == 14;
}

// The last two fields of an XLFD name, which name its charset; false for a
// name of another form.
bool XlfdCharset(std::string_view name, std::string& registry, std::string& encoding) {
  if (!IsXlfd(name)) return false;
  size_t last = name.rfind('-');
  size_t before = name.rfind('-', last - 1);
  registry = std::string(name.substr(before + 1, last - before - 1));
  encoding = std::string(name.substr(last + 1));
  return true;
}

// A decimal integer of at most 10 digits, optionally signed.
bool ParseInteger(std::string_view word, int64_t& value) {
  bool negative = false;
  if (!word.empty() && (word.front() == '-' || word.front() == '+')) {
    negative = word.front() == '-';
    word.remove_prefix(1);
  }
  if (word.empty() || word.size() > 10) return false;
  value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (negative) value = -value;
  return true;
}

// Takes count integers from the front of text; false when any is missing or
// outside -limit..limit.
bool TakeIntegers(std::string_view& text, int64_t* values, int count, int64_t limit) {
  for (int i = 0; i < count; i++) {
    if (!ParseInteger(TakeWord(text), values[i]) || values[i] < -limit || values[i] > limit) return false;
  }
  return true;
}

// A property's string value: "..." with "" standing for one quote.
bool ParseQuoted(std::string_view text, std::string& value) {
  text = TrimmedOf(text);
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') return false;
  value.clear();
  for (size_t i = 1; i + 1 < text.size(); i++) {
    value += text[i];
    if (text[i] == '"') {
      if (i + 2 >= text.size() || text[i + 1] != '"') return false;
      i++;
    }
  }
  return true;
}

bool ParseHexBytes(std::string_view digits, std::vector<uint8_t>& bytes) {
  if (digits.size() % 2 != 0) return false;
  for (size_t i = 0; i < digits.size(); i += 2) {
    int high = HexValue(digits[i]);
    int low = HexValue(digits[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes.push_back(static_cast<uint8_t>(high << 4 | low));
  }
  return true;
}

// "SSSS-EEEE SSSS-EEEE ...", appended to blocks.
bool ParseBlocks(std::string_view text, std::vector<CodeBlock>& blocks) {
  for (std::string_view pair = TakeWord(text); !pair.empty(); pair = TakeWord(text)) {
    size_t dash = pair.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash > 4 || pair.size() - dash - 1 == 0 ||
        pair.size() - dash - 1 > 4)
      return false;
    uint32_t ends[2] = {0, 0};
    std::string_view parts[2] = {pair.substr(0, dash), pair.substr(dash + 1)};
    for (int p = 0; p < 2; p++) {
      for (char c : parts[p]) {
        int digit = HexValue(c);
        if (digit < 0) return false;
        ends[p] = ends[p] << 4 | static_cast<uint32_t>(digit);
      }
    }
    blocks.push_back(CodeBlock{static_cast<uint16_t>(ends[0]), static_cast<uint16_t>(ends[1])});
  }
  return true;
}

// The file's lines one at a time, counted from 1, without their line ends.
struct LineCursor {
  const char* Next;
  const char* End;
  int32_t Line = 0;
};

bool TakeLine(LineCursor& cursor, std::string_view& line) {
  if (cursor.Next >= cursor.End) return false;
  const char* end = static_cast<const char*>(std::memchr(cursor.Next, '\n', cursor.End - cursor.Next));
  if (end == nullptr) end = cursor.End;
  line = std::string_view(cursor.Next, end - cursor.Next);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  cursor.Next = end < cursor.End ? end + 1 : end;
  cursor.Line++;
  return true;
}

// A glyph as the file gives it, its box's rows kept in one pool for the
// whole font until the font's rows are known.
struct BdfGlyph {
  int64_t Encoding = -1;
  int64_t Advance = -1;
  int32_t BoxWidth = 0;
  int32_t BoxHeight = 0;
  int32_t BoxX = 0;
  int32_t BoxY = 0;
  size_t PoolStart = 0;
  int64_t ScalableWidth = NoScalableWidth;
  uint32_t NameAt = 0;
};

struct BdfReading {
  LineCursor Cursor;
  ReadProblem* Problem;
  int64_t CellWidth = 0, CellHeight = 0, CellX = 0, CellY = 0;
  bool HasCell = false;
  bool HasGlyphs = false;
  bool Unicode = false;
  std::string Family;
  std::string FontName;
  std::string SizeLine;
  bool HasCodeType = false;
  // Whether the properties named the charset, and whether the glyphs' codes
  // have been read in the charset the font names, by its properties or else
  // its FONT name.
  bool HasRegistry = false;
  bool HasCharsetEncoding = false;
  bool CharsetSettled = false;
  // Glyphs of ENCODING -1, left out.
  int32_t Unnamed = 0;
  std::vector<BdfGlyph> Glyphs;
  std::vector<uint8_t> Pool;
  // The font's rows, in pixels above the baseline: [Bottom, Top).
  int64_t Bottom = 0, Top = 0;
};

bool Fail(BdfReading& reading, const std::string& text) {
  reading.Problem->Line = reading.Cursor.Line;
  reading.Problem->Text = text;
  return false;
}

bool FailTruncated(BdfReading& reading, const char* missing) {
  return Fail(reading, std::string("truncated: no ") + missing);
}

// The charset the glyphs' codes are read in, once, before the first glyph:
// the CHARSET_* properties', else the last two fields of an XLFD FONT name
// (X names a font's charset there first; some fonts say it nowhere else).
// True for the registry of Unicode fonts, however it is spelled.
bool IsIso10646(const std::string& registry) {
  // The whole value, not the C string up to a NUL it may hold.
  return registry.size() == 8 && strcasecmp(registry.c_str(), "ISO10646") == 0;
}

void SettleCharset(BdfReading& reading, GlyphSet& set) {
  if (reading.CharsetSettled) return;
  reading.CharsetSettled = true;
  std::string registry, encoding;
  if (XlfdCharset(reading.FontName, registry, encoding)) {
    if (!reading.HasRegistry) set.Registry = registry;
    if (!reading.HasCharsetEncoding) set.CharsetEncoding = encoding;
  }
  reading.Unicode = IsIso10646(set.Registry);
}

// Where a glyph starts, of the text or of a BdfGlyphSource: the font's
// lines before it must have said its box and how many glyphs follow.
bool StartGlyph(BdfReading& reading, int64_t declaredChars, GlyphSet& set) {
  if (!reading.HasCell) return Fail(reading, "STARTCHAR before FONTBOUNDINGBOX");
  if (declaredChars < 0) return Fail(reading, "STARTCHAR before CHARS");
  if (declaredChars == 0) return Fail(reading, "more glyphs than CHARS says");
  reading.HasGlyphs = true;
  SettleCharset(reading, set);
  return true;
}

// One property line of STARTPROPERTIES: what the reader uses, the rest
// passed over.
bool ReadProperty(BdfReading& reading, std::string_view line, GlyphSet& set) {
  // Read, and kept, as a BDF written from the set gives the line back: trimmed.
  line = TrimmedOf(line);
  std::string_view rest = line;
  std::string_view name = TakeWord(rest);
  std::string text;
  if (!name.empty() && name.rfind("GLYF_", 0) != 0) set.Properties.push_back(std::string(line));
  if (name == "CHARSET_REGISTRY" || name == "CHARSET_ENCODING") {
    if (ParseQuoted(rest, text)) {
      if (name == "CHARSET_ENCODING") {
        set.CharsetEncoding = text;
        reading.HasCharsetEncoding = true;
      } else {
        set.Registry = text;
        reading.HasRegistry = true;
      }
    }
  } else if (name == "FAMILY_NAME") {
    if (ParseQuoted(rest, text)) reading.Family = text;
  } else if (name == "GLYF_CODE_TYPE") {
    int64_t codeType = 0;
    if (!TakeIntegers(rest, &codeType, 1, 128) || codeType > 127)
      return Fail(reading, "GLYF_CODE_TYPE is not a number from -128 to 127");
    reading.HasCodeType = true;
    set.Header.CodeType = static_cast<int8_t>(codeType);
  } else if (name == "GLYF_ID" || name == "GLYF_NAME") {
    bool id = name == "GLYF_ID";
    std::vector<uint8_t> bytes;
    size_t size = id ? sizeof set.Header.ID : sizeof set.Header.Name;
    if (!ParseQuoted(rest, text) || !ParseHexBytes(text, bytes) || bytes.size() != size)
      return Fail(reading, std::string(name) + " is not " + std::to_string(size) + " bytes in hex digits");
    std::memcpy(id ? set.Header.ID : set.Header.Name, bytes.data(), size);
  } else if (name == "GLYF_BLOCKS") {
    if (!ParseQuoted(rest, text) || !ParseBlocks(text, set.Blocks))
      return Fail(reading, "GLYF_BLOCKS is not a list of hex START-END pairs");
  } else if (name == "GLYF_TRAILING") {
    if (!ParseQuoted(rest, text) || !ParseHexBytes(text, set.Trailing))
      return Fail(reading, "GLYF_TRAILING is not bytes in hex digits");
  }
  return true;
}

bool ReadProperties(BdfReading& reading, GlyphSet& set) {
  std::string_view line;
  while (TakeLine(reading.Cursor, line)) {
    std::string_view rest = TrimmedOf(line);
    std::string_view name = TakeWord(rest);
    if (name == "ENDPROPERTIES") return true;
    if (!ReadProperty(reading, line, set)) return false;
  }
  return FailTruncated(reading, "ENDPROPERTIES");
}

// The rows of a glyph's BITMAP, each exactly its box's bytes in hex, into
// the pool with the pad bits cleared, and the ENDCHAR right after them. A
// box without pixels has no rows.
bool ReadBitmap(BdfReading& reading, const BdfGlyph& glyph) {
  size_t rowBytes = static_cast<size_t>(RowBytesOf(glyph.BoxWidth));
  int32_t rows = glyph.BoxWidth > 0 ? glyph.BoxHeight : 0;
  uint8_t padMask = glyph.BoxWidth % 8 == 0 ? 0xFF : static_cast<uint8_t>(0xFF << (8 - glyph.BoxWidth % 8));
  std::string_view line;
  for (int32_t row = 0; row < rows; row++) {
    if (!TakeLine(reading.Cursor, line)) return FailTruncated(reading, "ENDCHAR");
    line = TrimmedOf(line);
    if (line == "ENDCHAR")
      return Fail(reading, "BITMAP has " + std::to_string(row) + " rows, BBX says " + std::to_string(rows));
    if (line.size() != 2 * rowBytes)
      return Fail(reading, "BITMAP row of " + std::to_string(line.size()) + " hex digits, BBX width " +
                               std::to_string(glyph.BoxWidth) + " needs " + std::to_string(2 * rowBytes));
    size_t start = reading.Pool.size();
    if (!ParseHexBytes(line, reading.Pool)) return Fail(reading, "BITMAP row with a character that is no hex digit");
    reading.Pool[start + rowBytes - 1] &= padMask;
  }
  if (!TakeLine(reading.Cursor, line)) return FailTruncated(reading, "ENDCHAR");
  if (TrimmedOf(line) != "ENDCHAR")
    return Fail(reading, "BITMAP has more rows than BBX says (" + std::to_string(rows) + ")");
  return true;
}

// What a glyph's numbers may be, and what is said of one that is not.
constexpr int64_t MaxEncoding = 0x7FFFFFFF;
constexpr const char* BadEncoding = "ENCODING is not a number";
constexpr const char* BadDwidth = "DWIDTH is not a width up to 1024";
constexpr const char* BadBox = "BBX is not a width, height and offsets up to 1024";

bool SetAdvance(BdfReading& reading, BdfGlyph& glyph, int64_t advance) {
  if (advance < -MaxBdfPixels || advance > MaxBdfPixels) return Fail(reading, BadDwidth);
  glyph.Advance = std::max<int64_t>(advance, 0);
  return true;
}

// BBX's width, height, x and y.
bool SetBox(BdfReading& reading, BdfGlyph& glyph, const int64_t* box) {
  for (int i = 0; i < 4; i++)
    if (box[i] < -MaxBdfOffset || box[i] > MaxBdfOffset) return Fail(reading, BadBox);
  if (box[0] < 0 || box[1] < 0 || box[0] > MaxBdfPixels || box[1] > MaxBdfPixels) return Fail(reading, BadBox);
  glyph.BoxWidth = static_cast<int32_t>(box[0]);
  glyph.BoxHeight = static_cast<int32_t>(box[1]);
  glyph.BoxX = static_cast<int32_t>(box[2]);
  glyph.BoxY = static_cast<int32_t>(box[3]);
  return true;
}

// Takes in a glyph whose ENDCHAR was read: the font's rows grow to hold it.
// A glyph of the text is kept in the reading; one of a BdfGlyphSource is
// asked for again as the glyphs are built (keep false).
bool KeepGlyph(BdfReading& reading, BdfGlyph& glyph, GlyphSet& set, bool keep = true) {
  // Glyphs outside the font's encoding (ENCODING -1) have no code to keep
  // them by.
  if (glyph.Encoding < 0) {
    if (keep) reading.Pool.resize(glyph.PoolStart);
    if (keep && glyph.NameAt > 0) set.Names.resize(glyph.NameAt - 1);
    reading.Unnamed++;
    return true;
  }
  int64_t limit = reading.Unicode ? int64_t{MaxCodePoint} : MaxCode;
  if (glyph.Encoding > limit) return Fail(reading, "ENCODING " + std::to_string(glyph.Encoding) + " is out of range");
  if (glyph.Advance < 0) glyph.Advance = reading.CellWidth;
  if (glyph.BoxWidth > 0 && glyph.BoxHeight > 0) {
    int64_t left = std::min<int64_t>(0, glyph.BoxX);
    int64_t right = std::max<int64_t>(glyph.Advance, glyph.BoxX + glyph.BoxWidth);
    if (right - left > MaxBdfPixels) return Fail(reading, "glyph wider than 1024 pixels");
    reading.Bottom = std::min<int64_t>(reading.Bottom, glyph.BoxY);
    reading.Top = std::max<int64_t>(reading.Top, glyph.BoxY + glyph.BoxHeight);
    if (reading.Top - reading.Bottom > MaxBdfPixels)
      return Fail(reading, "the glyphs' rows span more than 1024 pixels");
  }
  if (keep) reading.Glyphs.push_back(glyph);
  return true;
}

// Glyph number index of a BdfGlyphSource, its numbers checked as a glyph of
// the text has them checked.
bool SourceGlyph(BdfReading& reading, const BdfGlyphSource& source, size_t index, BdfGlyph& glyph) {
  int64_t numbers[6];
  std::string problem;
  if (!source.Numbers(index, numbers, problem)) return Fail(reading, problem);
  if (numbers[0] < -MaxEncoding || numbers[0] > MaxEncoding) return Fail(reading, BadEncoding);
  glyph = BdfGlyph();
  glyph.Encoding = numbers[0];
  return SetAdvance(reading, glyph, numbers[1]) && SetBox(reading, glyph, numbers + 2);
}

// From STARTCHAR to ENDCHAR.
bool ReadGlyph(BdfReading& reading, std::string_view name, GlyphSet& set) {
  BdfGlyph glyph;
  glyph.NameAt = AddGlyphName(set, TrimmedOf(name));
  int32_t startLine = reading.Cursor.Line;
  bool hasEncoding = false;
  bool hasBox = false;
  std::string_view line;
  while (TakeLine(reading.Cursor, line)) {
    std::string_view rest = line;
    std::string_view keyword = TakeWord(rest);
    int64_t values[4];
    if (keyword == "ENCODING") {
      if (!TakeIntegers(rest, values, 1, MaxEncoding)) return Fail(reading, BadEncoding);
      glyph.Encoding = values[0];
      hasEncoding = true;
    } else if (keyword == "SWIDTH") {
      // Kept as the source gave it; a BDF written computes one where it
      // cannot be read, as where it is missing.
      if (TakeIntegers(rest, values, 1, INT32_MAX)) glyph.ScalableWidth = values[0];
    } else if (keyword == "DWIDTH") {
      if (!TakeIntegers(rest, values, 1, INT64_MAX)) return Fail(reading, BadDwidth);
      if (!SetAdvance(reading, glyph, values[0])) return false;
    } else if (keyword == "BBX") {
      if (!TakeIntegers(rest, values, 4, INT64_MAX)) return Fail(reading, BadBox);
      if (!SetBox(reading, glyph, values)) return false;
      hasBox = true;
    } else if (keyword == "BITMAP") {
      if (!hasEncoding) return Fail(reading, "BITMAP before ENCODING");
      if (!hasBox) return Fail(reading, "BITMAP before BBX");
      glyph.PoolStart = reading.Pool.size();
      if (!ReadBitmap(reading, glyph)) {
        if (reading.Cursor.Next >= reading.Cursor.End && reading.Problem->Text.rfind("truncated", 0) == 0)
          reading.Problem->Text = "truncated inside the glyph " + std::string(TrimmedOf(name)) + " of line " +
                                  std::to_string(startLine) + ": no ENDCHAR";
        return false;
      }
      return KeepGlyph(reading, glyph, set);
    } else if (keyword == "ENDCHAR") {
      return Fail(reading, "ENDCHAR of a glyph without BITMAP");
    } else if (keyword == "STARTCHAR" || keyword == "ENDFONT") {
      return Fail(reading, std::string(keyword) + " inside a glyph: no ENDCHAR");
    }
  }
  return Fail(reading, "truncated inside the glyph " + std::string(TrimmedOf(name)) + " of line " +
                           std::to_string(startLine) + ": no ENDCHAR");
}

// Copies a glyph's box rows (from) into their place in the glyph.
void PlaceBox(const BdfReading& reading, const BdfGlyph& source, const uint8_t* from, int64_t left, Glyph& glyph) {
  if (source.BoxWidth == 0 || source.BoxHeight == 0) return;
  size_t boxRowBytes = static_cast<size_t>(RowBytesOf(source.BoxWidth));
  size_t rowBytes = static_cast<size_t>(RowBytesOf(glyph.Width));
  int32_t column = static_cast<int32_t>(source.BoxX - left);
  int32_t firstRow = static_cast<int32_t>(reading.Top - (source.BoxY + source.BoxHeight));
  // The glyph is made to hold its box: no pixel falls outside.
  for (int32_t row = 0; row < source.BoxHeight; row++, from += boxRowBytes)
    PlaceRow(from, source.BoxWidth, glyph.Bits.data() + static_cast<size_t>(firstRow + row) * rowBytes, glyph.Width,
             column);
}

// The glyph of a BDF glyph's numbers and box rows, on the font's rows.
Glyph MakeGlyph(const BdfReading& reading, const BdfGlyph& source, const uint8_t* rows) {
  int16_t height = static_cast<int16_t>(reading.Top - reading.Bottom);
  int64_t left = 0;
  int64_t right = source.Advance;
  if (source.BoxWidth > 0 && source.BoxHeight > 0) {
    left = std::min<int64_t>(0, source.BoxX);
    right = std::max<int64_t>(right, source.BoxX + source.BoxWidth);
  }
  Glyph glyph = BlankGlyph(-1, static_cast<int16_t>(right - left), height);
  glyph.OriginX = static_cast<int16_t>(-left);
  glyph.Advance = static_cast<int16_t>(source.Advance);
  glyph.BoxWidth = static_cast<int16_t>(source.BoxWidth);
  glyph.BoxHeight = static_cast<int16_t>(source.BoxHeight);
  glyph.BoxX = static_cast<int16_t>(source.BoxX);
  glyph.BoxY = static_cast<int16_t>(source.BoxY);
  glyph.ScalableWidth = static_cast<int32_t>(source.ScalableWidth);
  glyph.NameAt = source.NameAt;
  if (reading.Unicode)
    glyph.Unicode.push_back(static_cast<uint32_t>(source.Encoding));
  else
    glyph.Code = static_cast<int32_t>(source.Encoding);
  PlaceBox(reading, source, rows, left, glyph);
  return glyph;
}

// The text's glyphs, then the source's: a source glyph's box rows are asked
// for one glyph at a time, into one buffer.
void BuildGlyphs(BdfReading& reading, BdfGlyphSource* more, size_t moreKept, GlyphSet& set) {
  set.Glyphs.reserve(reading.Glyphs.size() + moreKept);
  for (const BdfGlyph& source : reading.Glyphs)
    set.Glyphs.push_back(MakeGlyph(reading, source, reading.Pool.data() + source.PoolStart));
  if (more == nullptr) return;
  // The source's names follow any of the text's.
  size_t namesFrom = set.Names.size();
  if (namesFrom == 0)
    set.Names = more->TakeNames();
  else
    set.Names += more->TakeNames();
  std::vector<uint8_t> rows;
  for (size_t i = 0; i < more->Count(); i++) {
    BdfGlyph source;
    // Checked as the glyphs were taken in: no failure is left.
    SourceGlyph(reading, *more, i, source);
    if (source.Encoding < 0) continue;
    int64_t scalable = more->ScalableWidth(i);
    if (scalable >= -INT32_MAX && scalable <= INT32_MAX) source.ScalableWidth = scalable;
    uint32_t nameAt = more->NameAt(i);
    if (nameAt > 0 && namesFrom + nameAt < UINT32_MAX) source.NameAt = static_cast<uint32_t>(namesFrom + nameAt);
    rows.assign(static_cast<size_t>(RowBytesOf(source.BoxWidth)) * static_cast<size_t>(source.BoxHeight), 0);
    if (source.BoxWidth > 0 && source.BoxHeight > 0) more->Rows(i, rows.data());
    set.Glyphs.push_back(MakeGlyph(reading, source, rows.data()));
  }
}

// The family: FAMILY_NAME, else the family field of an XLFD FONT name, else
// the whole FONT name.
std::string FamilyOf(const BdfReading& reading) {
  if (!reading.Family.empty()) return reading.Family;
  const std::string& name = reading.FontName;
  if (name.size() > 1 && name[0] == '-') {
    size_t start = name.find('-', 1);
    if (start != std::string::npos) {
      size_t end = name.find('-', start + 1);
      return name.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
    }
  }
  return name;
}

void FinishSet(const BdfReading& reading, GlyphSet& set) {
  set.Family = FamilyOf(reading);
  set.FontName = reading.FontName;
  set.SizeLine = reading.SizeLine;
  set.Unnamed = reading.Unnamed;
  set.Ascent = static_cast<int16_t>(reading.Top);
  bool wide = false;
  for (const Glyph& glyph : set.Glyphs) wide = wide || glyph.Code > 255;
  set.Codes = reading.Unicode ? CodeSpace::UnicodeOnly : wide ? CodeSpace::TwoByteCodes : CodeSpace::ByteCodes;
  FindCellSize(set);
  if (set.Glyphs.empty()) {
    set.Width = static_cast<int16_t>(reading.CellWidth);
    set.Height = static_cast<int16_t>(reading.CellHeight);
  }
  set.HasHeader = reading.HasCodeType;
  if (!set.HasHeader) {
    set.Header = FontHeader{};
    set.Blocks.clear();
    set.Trailing.clear();
    return;
  }
  // An editor's code type names the codes, unless the font names its glyphs
  // by Unicode.
  if (!reading.Unicode && set.Header.CodeType == 0) set.Codes = CodeSpace::ByteCodes;
  if (!reading.Unicode && set.Header.CodeType == 1) set.Codes = CodeSpace::TwoByteCodes;
  set.Header.XSize = static_cast<int8_t>(set.Width >= 0 && set.Width <= 127 ? set.Width : 0);
  set.Header.YSize = static_cast<int8_t>(set.Height >= 0 && set.Height <= 127 ? set.Height : 0);
}

// ENDFONT: every glyph CHARS says read, the font's rows taking in the
// baseline, the glyphs built on them.
bool EndFont(BdfReading& reading, int64_t declaredChars, BdfGlyphSource* more, size_t moreKept, GlyphSet& set) {
  SettleCharset(reading, set);
  if (declaredChars > 0)
    return Fail(reading, "CHARS says " + std::to_string(declaredChars) + " more glyphs than the font has");
  reading.Bottom = std::min<int64_t>(reading.Bottom, 0);
  reading.Top = std::max<int64_t>(reading.Top, 0);
  if (reading.Top - reading.Bottom > MaxBdfPixels) return Fail(reading, "the glyphs' rows span more than 1024 pixels");
  BuildGlyphs(reading, more, moreKept, set);
  FinishSet(reading, set);
  return true;
}

}  // namespace

bool ReadBdf(const std::vector<uint8_t>& bytes, GlyphSet& set, ReadProblem& problem) {
  return ReadBdfText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), set, problem);
}

bool ReadBdfText(std::string_view bytes, GlyphSet& set, ReadProblem& problem, BdfGlyphSource* glyphs) {
  set = GlyphSet();
  problem = ReadProblem();
  BdfReading reading;
  reading.Cursor.Next = bytes.data();
  reading.Cursor.End = reading.Cursor.Next + bytes.size();
  reading.Problem = &problem;

  std::string_view line;
  bool started = false;
  int64_t declaredChars = -1;
  while (TakeLine(reading.Cursor, line)) {
    std::string_view rest = line;
    std::string_view keyword = TakeWord(rest);
    if (keyword.empty() || keyword == "COMMENT") continue;
    if (!started) {
      if (keyword != "STARTFONT") return Fail(reading, "not a BDF font: no STARTFONT");
      started = true;
      continue;
    }
    int64_t values[4];
    // The glyphs are placed by the font's box and counted by CHARS: neither
    // may change once they have begun.
    bool afterGlyphs = reading.HasGlyphs;
    if (afterGlyphs && (keyword == "FONTBOUNDINGBOX" || keyword == "CHARS" || keyword == "STARTPROPERTIES"))
      return Fail(reading, std::string(keyword) + " after the glyphs");
    if (keyword == "FONT") {
      reading.FontName = std::string(TrimmedOf(rest));
    } else if (keyword == "SIZE") {
      reading.SizeLine = std::string(TrimmedOf(rest));
    } else if (keyword == "FONTBOUNDINGBOX") {
      if (!TakeIntegers(rest, values, 4, MaxBdfOffset) || values[0] < 0 || values[1] < 0 || values[0] > MaxBdfPixels ||
          values[1] > MaxBdfPixels)
        return Fail(reading, "FONTBOUNDINGBOX is not a width, height and offsets up to 1024");
      reading.CellWidth = values[0];
      reading.CellHeight = values[1];
      reading.CellX = values[2];
      reading.CellY = values[3];
      reading.Bottom = reading.CellY;
      reading.Top = reading.CellY + reading.CellHeight;
      reading.HasCell = true;
    } else if (keyword == "STARTPROPERTIES") {
      if (!ReadProperties(reading, set)) return false;
    } else if (keyword == "CHARS") {
      if (!TakeIntegers(rest, values, 1, 100000000) || values[0] < 0) return Fail(reading, "CHARS is not a count");
      declaredChars = values[0];
      // Reserved for the glyphs CHARS says, within what the file could hold
      // (a glyph takes a few lines), so that no count asks for more memory than the file's size.
      reading.Glyphs.reserve(
          static_cast<size_t>(std::min<int64_t>(declaredChars, static_cast<int64_t>(bytes.size() / 32))));
    } else if (keyword == "STARTCHAR") {
      if (!StartGlyph(reading, declaredChars, set) || !ReadGlyph(reading, rest, set)) return false;
      declaredChars--;
    } else if (keyword == "ENDFONT") {
      return EndFont(reading, declaredChars, nullptr, 0, set);
    }
  }
  reading.Cursor.Line = std::max<int32_t>(reading.Cursor.Line, 1);
  if (!started) return Fail(reading, "not a BDF font: no STARTFONT");
  if (glyphs == nullptr) return FailTruncated(reading, "ENDFONT");
  // The source's glyphs, where the text's STARTCHAR lines would stand.
  size_t kept = 0;
  for (size_t i = 0; i < glyphs->Count(); i++) {
    if (!StartGlyph(reading, declaredChars, set)) return false;
    BdfGlyph glyph;
    if (!SourceGlyph(reading, *glyphs, i, glyph) || !KeepGlyph(reading, glyph, set, false)) return false;
    kept += glyph.Encoding >= 0;
    declaredChars--;
  }
  return EndFont(reading, declaredChars, glyphs, kept, set);
}

namespace {

const char UpperHex[] = "0123456789ABCDEF";

void AppendText(std::vector<uint8_t>& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

void AppendLine(std::vector<uint8_t>& out, std::string_view text) {
  AppendText(out, text);
  out.push_back('\n');
}

void AppendHex(std::vector<uint8_t>& out, const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; i++) {
    out.push_back(static_cast<uint8_t>(UpperHex[bytes[i] >> 4]));
    out.push_back(static_cast<uint8_t>(UpperHex[bytes[i] & 15]));
  }
}

// A property's string value, quotes doubled and control characters (which
// would end or break its line) shown as '?'.
std::string Quoted(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '?';
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

// The family other tools show: the set's, else the editor's Name up to its
// first zero, else a placeholder.
std::string FamilyToWrite(const GlyphSet& set) {
  std::string family = set.Family;
  if (family.empty() && set.HasHeader) {
    for (uint8_t byte : set.Header.Name) {
      if (byte == 0) break;
      family += static_cast<char>(byte);
    }
  }
  while (!family.empty() && family.back() == ' ') family.pop_back();
  return family.empty() ? "Unnamed" : family;
}

// The family as an XLFD field: no dashes, control characters shown as in
// FAMILY_NAME.
std::string XlfdField(const std::string& text) {
  std::string field = text.substr(0, 200);
  for (char& c : field) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (c == '-') c = ' ';
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  return field;
}

std::string HexOf(const uint8_t* bytes, size_t count) {
  std::vector<uint8_t> out;
  AppendHex(out, bytes, count);
  return std::string(out.begin(), out.end());
}

// The GLYF_* properties, long tables spread over as many lines as they need.
std::vector<std::string> HeaderProperties(const GlyphSet& set) {
  std::vector<std::string> lines;
  if (!set.HasHeader) return lines;
  lines.push_back("GLYF_CODE_TYPE " + std::to_string(set.Header.CodeType));
  lines.push_back("GLYF_ID \"" + HexOf(set.Header.ID, sizeof set.Header.ID) + "\"");
  lines.push_back("GLYF_NAME \"" + HexOf(set.Header.Name, sizeof set.Header.Name) + "\"");
  for (size_t first = 0; first < set.Blocks.size(); first += BlocksPerLine) {
    std::string line = "GLYF_BLOCKS \"";
    for (size_t b = first; b < std::min(set.Blocks.size(), first + BlocksPerLine); b++) {
      char pair[16];
      std::snprintf(pair, sizeof pair, "%s%04X-%04X", b == first ? "" : " ", set.Blocks[b].Start, set.Blocks[b].End);
      line += pair;
    }
    lines.push_back(line + "\"");
  }
  for (size_t first = 0; first < set.Trailing.size(); first += TrailingPerLine) {
    size_t count = std::min(TrailingPerLine, set.Trailing.size() - first);
    lines.push_back("GLYF_TRAILING \"" + HexOf(set.Trailing.data() + first, count) + "\"");
  }
  return lines;
}

// A glyph's STARTCHAR name before it is made unique: the source's, else
// one made of its code in made.
std::string_view GlyphName(const GlyphSet& set, size_t index, bool unicode, char (&made)[32]) {
  const Glyph& glyph = set.Glyphs[index];
  std::string_view kept = NameOfGlyph(set, glyph);
  if (!kept.empty()) return kept;
  if (unicode && !glyph.Unicode.empty())
    std::snprintf(made, sizeof made, glyph.Unicode[0] > 0xFFFF ? "u%X" : "uni%04X", glyph.Unicode[0]);
  else if (glyph.Code >= 0)
    std::snprintf(made, sizeof made, "code%04X", static_cast<unsigned>(glyph.Code));
  else
    std::snprintf(made, sizeof made, "glyph%zu", index);
  return made;
}

// Other names for the glyphs whose name a glyph before them has (fonts give
// one name to the glyphs of several codes), or a glyph the source named
// where theirs was made, by glyph index: the name and ".1", ".2", ... the
// first that no glyph has. The glyphs are sorted by a hash of their names,
// each name made once, not by the names themselves nor in a set of them: a
// font has tens of thousands, and a made name costs a formatting.
std::vector<std::pair<uint32_t, std::string>> RenamedGlyphs(const GlyphSet& set, bool unicode) {
  size_t count = set.Glyphs.size();
  char made[32], other[32];
  std::hash<std::string_view> hash;
  std::vector<size_t> hashOf(count);
  for (size_t i = 0; i < count; i++) hashOf[i] = hash(GlyphName(set, i, unicode, made));
  auto isMade = [&](uint32_t glyph) { return NameOfGlyph(set, set.Glyphs[glyph]).empty(); };
  std::vector<uint32_t> order(count);
  for (size_t i = 0; i < count; i++) order[i] = static_cast<uint32_t>(i);
  // Among glyphs of one name, one that the source named keeps it before one
  // whose name was made, then the first.
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    if (hashOf[a] != hashOf[b]) return hashOf[a] < hashOf[b];
    if (isMade(a) != isMade(b)) return isMade(b);
    return a < b;
  });
  std::vector<std::pair<uint32_t, std::string>> renamed;
  std::set<std::string> given;  // the names given here
  auto taken = [&](const std::string& name) {
    size_t wanted = hash(name);
    auto found = std::lower_bound(order.begin(), order.end(), wanted,
                                  [&](uint32_t glyph, size_t value) { return hashOf[glyph] < value; });
    for (; found != order.end() && hashOf[*found] == wanted; ++found)
      if (GlyphName(set, *found, unicode, other) == name) return true;
    return given.count(name) > 0;
  };
  for (size_t first = 0, next; first < count; first = next) {
    next = first + 1;
    while (next < count && hashOf[order[next]] == hashOf[order[first]]) next++;
    if (next - first == 1) continue;
    // Glyphs of one hash: each takes its name unless one before it in the
    // run has that very name (a hash may be shared by names that differ).
    std::vector<std::string> seen;
    std::vector<int> suffixes;
    for (size_t k = first; k < next; k++) {
      std::string name(GlyphName(set, order[k], unicode, made));
      auto before = std::find(seen.begin(), seen.end(), name);
      if (before == seen.end()) {
        seen.push_back(name);
        suffixes.push_back(0);
        continue;
      }
      int& suffix = suffixes[static_cast<size_t>(before - seen.begin())];
      std::string renaming;
      do renaming = name + "." + std::to_string(++suffix);
      while (taken(renaming));
      given.insert(renaming);
      renamed.emplace_back(order[k], std::move(renaming));
    }
  }
  std::sort(renamed.begin(), renamed.end());
  return renamed;
}

// The box a glyph is written with: the source's BBX where it still holds
// all of the glyph's ink inside the glyph, else the whole glyph from its
// origin. Row 0 of the box is its top row in the glyph.
struct WrittenBox {
  int32_t Width, Height, X, Y;
  int32_t Column, Row;
};

WrittenBox BoxToWrite(const Glyph& glyph, int32_t ascent) {
  WrittenBox whole{glyph.Width, glyph.Height, -glyph.OriginX, ascent - glyph.Height, 0, 0};
  if (glyph.BoxWidth < 0 || glyph.Bits.size() != static_cast<size_t>(RowBytesOf(glyph.Width)) * glyph.Height)
    return whole;
  WrittenBox box{glyph.BoxWidth,
                 glyph.BoxHeight,
                 glyph.BoxX,
                 glyph.BoxY,
                 glyph.OriginX + glyph.BoxX,
                 ascent - (glyph.BoxY + glyph.BoxHeight)};
  if (box.Column < 0 || box.Row < 0 || box.Column + box.Width > glyph.Width || box.Row + box.Height > glyph.Height)
    return whole;
  // Every lit pixel inside the box, checked a byte at a time: each glyph's
  // box is worked out twice, and most of a glyph's bytes are blank.
  size_t rowBytes = static_cast<size_t>(RowBytesOf(glyph.Width));
  for (int32_t y = 0; y < glyph.Height; y++) {
    const uint8_t* row = glyph.Bits.data() + static_cast<size_t>(y) * rowBytes;
    bool rowInside = y >= box.Row && y < box.Row + box.Height;
    for (size_t i = 0; i < rowBytes; i++) {
      if (row[i] == 0) continue;
      if (!rowInside) return whole;
      int32_t first = static_cast<int32_t>(8 * i);
      int32_t from = std::max(box.Column - first, 0), to = std::min(box.Column + box.Width - first, 8);
      unsigned inside = from < to ? (0xFFu >> from) & (0xFFu << (8 - to)) & 0xFFu : 0u;
      if ((row[i] & ~inside) != 0) return whole;
    }
  }
  return box;
}

// A charset's name or encoding as an XLFD field: without the dashes that
// would start another field (WenQuanYi's CHARSET_ENCODING is "-1"), and
// with no blank, which would end the FONT line, where a reader drops it:
// a blank is shown as '?', as a control character is.
std::string CharsetField(const std::string& text) {
  std::string field = text;
  field.erase(std::remove(field.begin(), field.end(), '-'), field.end());
  std::replace_if(field.begin(), field.end(), [](char c) { return c == ' ' || c == '\t'; }, '?');
  return field;
}

// The value of the source's property of that name, unquoted; "" when it has
// none.
std::string SourceProperty(const std::vector<std::string>& properties, std::string_view name) {
  std::string value;
  for (std::string_view line : properties) {
    if (TakeWord(line) == name && ParseQuoted(line, value)) return value;
  }
  return "";
}

// The FONT name: the source's, as it was while the codes written are in the
// charset the source named (in its properties, else in the name itself),
// else with its charset fields set to what is written when it is an XLFD
// name; one made of the family and sizes when the source had none.
std::string FontNameToWrite(const GlyphSet& set, const std::string& made, const std::string& registry,
                            const std::string& encoding) {
  const std::string& name = set.FontName;
  if (name.empty()) return made;
  std::string ownRegistry, ownEncoding;
  if (!XlfdCharset(name, ownRegistry, ownEncoding)) return name;
  std::string saidRegistry = SourceProperty(set.Properties, "CHARSET_REGISTRY");
  std::string saidEncoding = SourceProperty(set.Properties, "CHARSET_ENCODING");
  if ((saidRegistry.empty() ? ownRegistry : saidRegistry) == registry &&
      (saidEncoding.empty() ? ownEncoding : saidEncoding) == encoding)
    return name;
  size_t cut = name.rfind('-', name.rfind('-') - 1);
  return name.substr(0, cut + 1) + CharsetField(registry) + "-" + CharsetField(encoding);
}

bool HasProperty(const std::vector<std::string>& properties, std::string_view name) {
  for (std::string_view line : properties) {
    if (TakeWord(line) == name) return true;
  }
  return false;
}

}  // namespace

// Every glyph is written with its advance and its box from its origin (the
// source's own, for glyphs read from BDF or PCF), so that ReadBdf puts each
// pixel back where it was; a glyph without metrics of its own is its whole
// cell, advancing by its width. The baseline is the source's where it has
// one; else an eighth of the tallest glyph's height above its bottom. A
// source's FONT, SIZE and properties are kept; the charset properties say
// how the codes written are to be read.
namespace {

// The BDF of the set, handed to take a piece of some 64 KiB at a time.
bool BdfOf(const GlyphSet& set, const TakePiece& take) {
  bool unicode = set.Codes == CodeSpace::UnicodeOnly;
  int32_t width = 0, height = 0;
  int64_t advanceSum = 0;
  bool oneAdvance = true;
  auto advanceOf = [](const Glyph& glyph) { return glyph.Advance >= 0 ? glyph.Advance : glyph.Width; };
  for (const Glyph& glyph : set.Glyphs) {
    width = std::max<int32_t>(width, glyph.Width);
    height = std::max<int32_t>(height, glyph.Height);
    advanceSum += advanceOf(glyph);
    oneAdvance = oneAdvance && advanceOf(glyph) == advanceOf(set.Glyphs.front());
  }
  if (set.Glyphs.empty()) {
    width = std::max<int32_t>(set.Width, 0);
    height = std::max<int32_t>(set.Height, 0);
  }
  int32_t ascent = AscentOf(set, height);
  int32_t descent = height - ascent;
  int64_t averageWidth = set.Glyphs.empty() ? width * 10
                                            : (advanceSum * 10 + static_cast<int64_t>(set.Glyphs.size()) / 2) /
                                                  static_cast<int64_t>(set.Glyphs.size());
  std::string family = FamilyToWrite(set);
  // A Unicode source's own spelling of its registry and its own
  // CHARSET_ENCODING are kept (WenQuanYi says "-1").
  bool ownIso10646 = IsIso10646(set.Registry);
  std::string registry = unicode                ? (ownIso10646 ? set.Registry : "ISO10646")
                         : set.Registry.empty() ? "FontSpecific"
                                                : set.Registry;
  bool ownUnicode = ownIso10646 && !set.CharsetEncoding.empty();
  std::string encoding = unicode ? (ownUnicode ? set.CharsetEncoding : "1")
                         : set.Registry.empty() || set.CharsetEncoding.empty() ? "0"
                                                                               : set.CharsetEncoding;
  const char* spacing = oneAdvance ? "C" : "P";
  // The charset goes into the FONT name as into its property: control
  // characters, which neither line can hold, shown as '?' in both alike.
  for (std::string* text : {&registry, &encoding})
    for (char& c : *text)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';

  std::vector<std::pair<uint32_t, std::string>> renamedGlyphs = RenamedGlyphs(set, unicode);
  // The font's box that holds the glyphs' boxes; each glyph's box is worked
  // out again as it is written, rather than held for every glyph.
  int32_t left = 0, bottom = 0, right = 0, top = 0;
  for (const Glyph& glyph : set.Glyphs) {
    WrittenBox box = BoxToWrite(glyph, ascent);
    if (&glyph == &set.Glyphs.front()) {
      left = box.X, bottom = box.Y, right = box.X + box.Width, top = box.Y + box.Height;
      continue;
    }
    left = std::min(left, box.X);
    bottom = std::min(bottom, box.Y);
    right = std::max(right, box.X + box.Width);
    top = std::max(top, box.Y + box.Height);
  }
  if (set.Glyphs.empty()) left = 0, right = width;
  // The font's box holds its rows too, so that the glyphs read back have
  // rows as many as these, whatever their boxes.
  if (set.Glyphs.empty() || height > 0) {
    bottom = std::min(bottom, -descent);
    top = std::max(top, ascent);
  }

  std::vector<std::string> properties = set.Properties;
  if (properties.empty())
    properties = {
        "FOUNDRY \"glyftool\"",
        "FAMILY_NAME " + Quoted(family),
        "WEIGHT_NAME \"Medium\"",
        "SLANT \"R\"",
        "SETWIDTH_NAME \"Normal\"",
        "ADD_STYLE_NAME \"\"",
        "PIXEL_SIZE " + std::to_string(height),
        "POINT_SIZE " + std::to_string(height * 10),
        "RESOLUTION_X 75",
        "RESOLUTION_Y 75",
        std::string("SPACING \"") + spacing + "\"",
        "AVERAGE_WIDTH " + std::to_string(averageWidth),
    };
  // The charset is always what the codes written are, where the source said it or not.
  for (const char* name : {"CHARSET_REGISTRY", "CHARSET_ENCODING"}) {
    std::string line = std::string(name) + " " + Quoted(name[8] == 'R' ? registry : encoding);
    auto saysIt = [&](std::string_view property) { return TakeWord(property) == name; };
    auto said = std::find_if(properties.begin(), properties.end(), saysIt);
    if (said == properties.end()) {
      properties.push_back(line);
      continue;
    }
    *said = line;
    properties.erase(std::remove_if(said + 1, properties.end(), saysIt), properties.end());
  }
  if (!HasProperty(properties, "FONT_ASCENT")) properties.push_back("FONT_ASCENT " + std::to_string(ascent));
  if (!HasProperty(properties, "FONT_DESCENT")) properties.push_back("FONT_DESCENT " + std::to_string(descent));
  for (std::string& line : HeaderProperties(set)) properties.push_back(std::move(line));

  // The text goes out a piece at a time once a piece is this long: past the
  // header, a glyph's lines are always whole in one piece.
  constexpr size_t PieceBytes = 64 * 1024;
  std::vector<uint8_t> out;
  out.reserve(PieceBytes + 4096);
  AppendLine(out, "STARTFONT 2.1");
  std::string made = "-glyftool-" + XlfdField(family) + "-Medium-R-Normal--" + std::to_string(height) + "-" +
                     std::to_string(height * 10) + "-75-75-" + spacing + "-" + std::to_string(averageWidth) + "-" +
                     CharsetField(registry) + "-" + CharsetField(encoding);
  AppendLine(out, "FONT " + FontNameToWrite(set, made, registry, encoding));
  AppendLine(out, "SIZE " + (set.SizeLine.empty() ? std::to_string(height) + " 75 75" : set.SizeLine));
  AppendLine(out, "FONTBOUNDINGBOX " + std::to_string(right - left) + " " + std::to_string(top - bottom) + " " +
                      std::to_string(left) + " " + std::to_string(bottom));
  AppendLine(out, "STARTPROPERTIES " + std::to_string(properties.size()));
  for (const std::string& line : properties) AppendLine(out, line);
  AppendLine(out, "ENDPROPERTIES");
  AppendLine(out, "CHARS " + std::to_string(set.Glyphs.size()));
  char line[192], madeName[32];
  auto renamed = renamedGlyphs.begin();
  for (size_t index = 0; index < set.Glyphs.size(); index++) {
    const Glyph& glyph = set.Glyphs[index];
    WrittenBox box = BoxToWrite(glyph, ascent);
    int64_t code = unicode ? (glyph.Unicode.empty() ? -1 : static_cast<int64_t>(glyph.Unicode[0])) : glyph.Code;
    int32_t advance = advanceOf(glyph);
    // The source's scalable width goes with the advance it came with; a
    // glyph without metrics of its own has lost both.
    int32_t swidth = glyph.Advance >= 0 && glyph.ScalableWidth != NoScalableWidth ? glyph.ScalableWidth
                     : height > 0 ? (advance * 1000 + height / 2) / height
                                  : 0;
    bool other = renamed != renamedGlyphs.end() && renamed->first == index;
    AppendText(out, "STARTCHAR ");
    AppendLine(out, other ? std::string_view((renamed++)->second) : GlyphName(set, index, unicode, madeName));
    std::snprintf(line, sizeof line, "ENCODING %lld\nSWIDTH %d 0\nDWIDTH %d 0\nBBX %d %d %d %d\nBITMAP\n",
                  static_cast<long long>(code), swidth, advance, box.Width, box.Height, box.X, box.Y);
    AppendText(out, line);
    size_t rowBytes = static_cast<size_t>(RowBytesOf(glyph.Width));
    size_t boxRowBytes = static_cast<size_t>(RowBytesOf(box.Width));
    bool whole = box.Column == 0 && box.Width == glyph.Width;
    uint8_t row[MaxBdfPixels / 8 + 1];
    for (int32_t y = box.Row; boxRowBytes > 0 && y < box.Row + box.Height; y++) {
      // A glyph short of its bits still gets all its rows, blank.
      if ((y + 1) * rowBytes > glyph.Bits.size()) {
        out.insert(out.end(), 2 * boxRowBytes, '0');
      } else if (whole) {
        AppendHex(out, glyph.Bits.data() + y * rowBytes, rowBytes);
      } else {
        std::memset(row, 0, boxRowBytes);
        for (int32_t x = 0; x < box.Width; x++)
          if (PixelAt(glyph, box.Column + x, y)) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        AppendHex(out, row, boxRowBytes);
      }
      out.push_back('\n');
    }
    AppendLine(out, "ENDCHAR");
    if (out.size() >= PieceBytes) {
      if (!take(out.data(), out.size())) return false;
      out.clear();
    }
  }
  AppendLine(out, "ENDFONT");
  return take(out.data(), out.size());
}

}  // namespace

std::vector<uint8_t> WriteBdf(const GlyphSet& set) {
  std::vector<uint8_t> text;
  BdfOf(set, [&text](const uint8_t* bytes, size_t size) {
    text.insert(text.end(), bytes, bytes + size);
    return true;
  });
  return text;
}

bool WriteBdfPieces(const GlyphSet& set, const TakePiece& take) { return BdfOf(set, take); }
