// Encodings: the presets read from glibc's iconv code by code, a user's
// charmap file, and the look-ups between a font's codes and Unicode.
#include "glyftool/encodings/encodings.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

const char* const EncodingPresets =
    "sjis, cp932, euc-jp, jis, gb2312, gbk, big5, euc-kr, uhc, ucs2 (2-byte codes); "
    "ascii, cp437, cp850, cp866, iso8859-1 to iso8859-16, koi8-r, jis-x0201 (1-byte codes)";

namespace {

// How a preset's codes become the bytes iconv reads.
enum class CodeLayout {
  Bytes,    // a 1-byte code is its byte
  Pairs,    // a 2-byte code is its lead byte, then its trail byte
  RowCell,  // a JIS X 0208 row/cell code, read as EUC-JP (both bytes + 0x80)
  Ucs2,     // the code is the BMP code point; iconv is not needed
};

struct Preset {
  const char* Name;
  const char* Iconv;
  CodeLayout Layout;
  // The converter whose reading of the same bytes differs on a few codes
  // (vendors' tables against the standard's); null when there is none.
  const char* Alias;
};

const Preset Presets[] = {
    {"sjis", "SHIFT_JIS", CodeLayout::Pairs, "CP932"},
    {"cp932", "CP932", CodeLayout::Pairs, "SHIFT_JIS"},
    {"euc-jp", "EUC-JP", CodeLayout::Pairs, "EUC-JP-MS"},
    {"jis", "EUC-JP", CodeLayout::RowCell, "EUC-JP-MS"},
    {"gb2312", "EUC-CN", CodeLayout::Pairs, "GBK"},
    {"gbk", "GBK", CodeLayout::Pairs, "EUC-CN"},
    {"big5", "BIG5", CodeLayout::Pairs, nullptr},
    {"euc-kr", "EUC-KR", CodeLayout::Pairs, nullptr},
    {"uhc", "CP949", CodeLayout::Pairs, nullptr},
    {"ucs2", nullptr, CodeLayout::Ucs2, nullptr},
    {"ascii", "ANSI_X3.4-1968", CodeLayout::Bytes, nullptr},
    {"cp437", "IBM437", CodeLayout::Bytes, nullptr},
    {"cp850", "IBM850", CodeLayout::Bytes, nullptr},
    {"cp866", "IBM866", CodeLayout::Bytes, nullptr},
    {"koi8-r", "KOI8-R", CodeLayout::Bytes, nullptr},
    // glibc has no converter of that name; its SHIFT_JIS reads single bytes
    // as JIS X 0201 (Roman and half-width katakana).
    {"jis-x0201", "SHIFT_JIS", CodeLayout::Bytes, nullptr},
};

// How X fonts name each preset's character set. The first row of a preset
// is what a BDF written in it says; the others are names it is also known
// by. A national set's X fonts hold its row/cell codes (0x2121) under
// CHARSET_ENCODING "0" and the same with the high bits set (0xA1A1) under
// "1"; the presets that are no single national set are named after themselves.
const XCharset XCharsets[] = {
    {"jis", "JISX0208.1983", "0", 0},         {"jis", "JISX0208.1990", "0", 0},
    {"jis", "JISX0208.1978", "0", 0},         {"jis", "JISX0208.1983", "1", -0x8080},
    {"jis", "JISX0208.1990", "1", -0x8080},   {"gb2312", "GB2312.1980", "0", 0x8080},
    {"gb2312", "GB2312.1980", "1", 0},        {"euc-kr", "KSC5601.1987", "0", 0x8080},
    {"euc-kr", "KSC5601.1987", "1", 0},       {"euc-kr", "KSX1001.1997", "0", 0x8080},
    {"euc-kr", "KSX1001.1998", "0", 0x8080},  {"big5", "BIG5", "0", 0},
    {"big5", "BIG5.ETEN", "0", 0},            {"gbk", "GBK", "0", 0},
    {"sjis", "SHIFT_JIS", "0", 0},            {"cp932", "MICROSOFT", "CP932", 0},
    {"euc-jp", "EUC_JP", "0", 0},             {"uhc", "MICROSOFT", "CP949", 0},
    {"ascii", "ISO646.1991", "IRV", 0},       {"ascii", "ASCII", "0", 0},
    {"cp437", "IBM", "CP437", 0},             {"cp850", "IBM", "CP850", 0},
    {"cp866", "IBM", "CP866", 0},             {"koi8-r", "KOI8", "R", 0},
    {"jis-x0201", "JISX0201.1976", "0", 0},
};

constexpr int32_t ByteCodes = 256;
constexpr int32_t TwoByteCodes = 65536;

std::string Lowered(const std::string& text) {
  std::string lowered = text;
  for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lowered;
}

// The one code point iconv reads from the bytes, or -1 when they are not
// exactly one character of the encoding.
int32_t ReadingOf(iconv_t cd, const uint8_t* bytes, size_t count) {
  char* in = reinterpret_cast<char*>(const_cast<uint8_t*>(bytes));
  size_t inLeft = count;
  // Room for two code points, so that bytes that read as two are seen.
  uint8_t out[8];
  char* at = reinterpret_cast<char*>(out);
  size_t outLeft = sizeof out;
  bool read = iconv(cd, &in, &inLeft, &at, &outLeft) != static_cast<size_t>(-1) && inLeft == 0;
  // Some converters hold a character back to see whether the next combines
  // with it; the flush gives it out and leaves the state initial.
  if (read) read = iconv(cd, nullptr, nullptr, &at, &outLeft) != static_cast<size_t>(-1);
  if (!read) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    return -1;
  }
  if (sizeof out - outLeft != 4) return -1;
  uint32_t codePoint = static_cast<uint32_t>(out[0] | out[1] << 8 | out[2] << 16) | static_cast<uint32_t>(out[3]) << 24;
  if (codePoint > MaxCodePoint || IsSurrogate(codePoint)) return -1;
  return static_cast<int32_t>(codePoint);
}

// The readings of the pairs of bytes given, each into readings (-1 where the
// pair is not exactly one character), asked of iconv in one call rather
// than one a pair, which costs more than the reading itself. Each pair is
// followed by a line end, which no encoding here takes into a character: it
// ends any sequence the pair began, so that a pair is never read together
// with the next, and as U+000A in the output it tells where each pair's
// reading ends. A pair that iconv refuses reads as none and the rest goes
// on after it. False when the output does not line up with the pairs, and
// nothing in readings may be trusted.
bool ReadPairs(iconv_t cd, const std::vector<uint8_t>& pairs, std::vector<int32_t>& readings) {
  size_t count = pairs.size() / 2;
  std::vector<uint8_t> input(count * 3);
  for (size_t i = 0; i < count; i++) {
    input[3 * i] = pairs[2 * i];
    input[3 * i + 1] = pairs[2 * i + 1];
    input[3 * i + 2] = '\n';
  }
  readings.assign(count, -1);
  // Room for two code points a pair, so that a pair that reads as two is seen.
  std::vector<uint32_t> output(count * 3 + 2);
  size_t pair = 0;
  while (pair < count) {
    char* in = reinterpret_cast<char*>(input.data() + 3 * pair);
    size_t inLeft = input.size() - 3 * pair;
    char* at = reinterpret_cast<char*>(output.data());
    size_t outLeft = output.size() * 4;
    bool refused = iconv(cd, &in, &inLeft, &at, &outLeft) == static_cast<size_t>(-1);
    if (refused && errno != EILSEQ && errno != EINVAL) return false;
    if (!refused && iconv(cd, nullptr, nullptr, &at, &outLeft) == static_cast<size_t>(-1)) return false;
    size_t consumed = static_cast<size_t>(in - reinterpret_cast<char*>(input.data())) - 3 * pair;
    // Stopped anywhere but at a pair's first byte, the reading is not one
    // of whole pairs.
    if (consumed % 3 != 0) return false;
    size_t readPairs = consumed / 3;
    size_t produced = static_cast<size_t>(at - reinterpret_cast<char*>(output.data())) / 4;
    size_t from = 0, seen = 0;
    for (size_t i = 0; i < produced; i++) {
      if (output[i] != '\n') continue;
      if (seen == readPairs) return false;
      uint32_t codePoint = output[from];
      if (i - from == 1 && codePoint <= MaxCodePoint && !IsSurrogate(codePoint))
        readings[pair + seen] = static_cast<int32_t>(codePoint);
      seen++;
      from = i + 1;
    }
    if (seen != readPairs || from != produced) return false;
    pair += readPairs;
    if (!refused) break;
    // The pair iconv stopped at reads as none; the state starts afresh.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    pair++;
  }
  return true;
}

// The code point of every code of the layout under the converter named, -1
// where it reads none. False when glibc lacks the converter.
bool ReadTable(const char* iconvName, CodeLayout layout, std::vector<int32_t>& unicodeOf) {
  if (layout == CodeLayout::Ucs2) {
    unicodeOf.assign(TwoByteCodes, -1);
    // Every UCS-2 code is two bytes, so codes below 0x100 are wide codes too;
    // code 0 never appears in a 2-byte-code font.
    for (int32_t code = 1; code < TwoByteCodes; code++)
      if (!IsSurrogate(static_cast<uint32_t>(code))) unicodeOf[code] = code;
    return true;
  }
  iconv_t cd = iconv_open("UCS-4LE", iconvName);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  if (layout == CodeLayout::Bytes) {
    unicodeOf.assign(ByteCodes, -1);
    for (int32_t code = 0; code < ByteCodes; code++) {
      uint8_t byte = static_cast<uint8_t>(code);
      unicodeOf[code] = ReadingOf(cd, &byte, 1);
    }
  } else {
    unicodeOf.assign(TwoByteCodes, -1);
    // The single-byte codes of a multibyte encoding (its ASCII or katakana)
    // belong to the half-width font, not to a 2-byte-code one. A byte that
    // reads as a character by itself leads no pair either (the pair reads
    // as two characters), so its 256 pairs are not asked of the converter.
    bool leadsNone[256] = {};
    if (layout == CodeLayout::Pairs)
      for (int32_t lead = 1; lead < 256; lead++) {
        uint8_t byte = static_cast<uint8_t>(lead);
        leadsNone[lead] = ReadingOf(cd, &byte, 1) >= 0;
      }
    // One lead byte's codes at a time, read together; where their readings
    // do not line up, code by code.
    std::vector<int32_t> codes, readings;
    std::vector<uint8_t> pairs;
    for (int32_t lead = 1; lead < 256; lead++) {
      if (leadsNone[lead]) continue;
      codes.clear();
      pairs.clear();
      for (int32_t trail = 0; trail < 256; trail++) {
        if (layout == CodeLayout::RowCell && (lead < 0x21 || lead > 0x7E || trail < 0x21 || trail > 0x7E)) continue;
        int32_t code = lead << 8 | trail;
        int32_t stored = layout == CodeLayout::RowCell ? code + 0x8080 : code;
        codes.push_back(code);
        pairs.push_back(static_cast<uint8_t>(stored >> 8));
        pairs.push_back(static_cast<uint8_t>(stored & 0xFF));
      }
      if (codes.empty()) continue;
      bool together = ReadPairs(cd, pairs, readings);
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      for (size_t i = 0; i < codes.size(); i++)
        unicodeOf[codes[i]] = together ? readings[i] : ReadingOf(cd, pairs.data() + 2 * i, 2);
    }
  }
  iconv_close(cd);
  return true;
}

// The lowest code of each code point.
void FillCodeOf(Encoding& encoding) {
  encoding.CodeOf.clear();
  size_t defined = 0;
  for (int32_t u : encoding.UnicodeOf) defined += u >= 0;
  encoding.CodeOf.reserve(defined);
  for (size_t code = 0; code < encoding.UnicodeOf.size(); code++)
    if (encoding.UnicodeOf[code] >= 0)
      encoding.CodeOf.push_back({static_cast<uint32_t>(encoding.UnicodeOf[code]), static_cast<int32_t>(code)});
  auto byCodePoint = [](const Encoding::CodeOfPoint& a, const Encoding::CodeOfPoint& b) {
    return a.CodePoint < b.CodePoint;
  };
  // Codes were added ascending, so the stable sort puts each code point's lowest first.
  std::stable_sort(encoding.CodeOf.begin(), encoding.CodeOf.end(), byCodePoint);
  auto same = [](const Encoding::CodeOfPoint& a, const Encoding::CodeOfPoint& b) { return a.CodePoint == b.CodePoint; };
  encoding.CodeOf.erase(std::unique(encoding.CodeOf.begin(), encoding.CodeOf.end(), same), encoding.CodeOf.end());
}

// The other converter's reading of each code both define and read differently.
void FillAliases(Encoding& encoding, const std::vector<int32_t>& other) {
  encoding.AliasOf.clear();
  for (size_t code = 0; code < encoding.UnicodeOf.size() && code < other.size(); code++) {
    int32_t own = encoding.UnicodeOf[code];
    if (own >= 0 && other[code] >= 0 && other[code] != own)
      encoding.AliasOf.emplace(static_cast<int32_t>(code), static_cast<uint32_t>(other[code]));
  }
}

const Preset* FindPreset(const std::string& name, Preset& isoPreset, std::string& isoName, std::string& isoIconv) {
  for (const Preset& preset : Presets)
    if (name == preset.Name) return &preset;
  const char* prefix = "iso8859-";
  size_t length = std::strlen(prefix);
  if (name.compare(0, length, prefix) != 0 || name.size() == length || name.size() > length + 2) return nullptr;
  int part = 0;
  for (size_t i = length; i < name.size(); i++) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return nullptr;
    part = part * 10 + (name[i] - '0');
  }
  if (part < 1 || part > 16 || name[length] == '0') return nullptr;
  isoName = name;
  isoIconv = "ISO-8859-" + std::to_string(part);
  isoPreset = {isoName.c_str(), isoIconv.c_str(), CodeLayout::Bytes, nullptr};
  return &isoPreset;
}

// A charmap column: 0x (or U+ where allowed) and hex digits. False when it
// is not that; a value too large for 32 bits reads as 0xFFFFFFFF.
bool ReadHexColumn(const std::string& column, bool allowU, uint32_t& value) {
  size_t at = 0;
  if (column.size() > 2 && column[0] == '0' && (column[1] == 'x' || column[1] == 'X'))
    at = 2;
  else if (allowU && column.size() > 2 && (column[0] == 'U' || column[0] == 'u') && column[1] == '+')
    at = 2;
  else
    return false;
  uint64_t read = 0;
  for (; at < column.size(); at++) {
    if (!std::isxdigit(static_cast<unsigned char>(column[at]))) return false;
    int digit =
        std::isdigit(static_cast<unsigned char>(column[at])) ? column[at] - '0' : std::tolower(column[at]) - 'a' + 10;
    read = read * 16 + static_cast<uint64_t>(digit);
    if (read > 0xFFFFFFFFu) read = 0xFFFFFFFFu;
  }
  value = static_cast<uint32_t>(read);
  return true;
}

std::string HexOf(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

// The reason a charmap line's columns are not a mapping, or empty when they
// are one; code and codePoint are then set.
std::string ReadMapping(const std::vector<std::string>& columns, uint32_t& code, uint32_t& codePoint) {
  if (columns.size() == 1) return "one column \"" + columns[0] + "\" where a code and its Unicode are expected";
  if (columns.size() > 2) return "more than two columns (a code and its Unicode expected)";
  if (!ReadHexColumn(columns[0], false, code)) return "code \"" + columns[0] + "\" is not a hex number (0x...)";
  if (!ReadHexColumn(columns[1], true, codePoint))
    return "Unicode \"" + columns[1] + "\" is not a hex number (0x... or U+...)";
  if (code > 0xFFFF) return "code " + columns[0] + " is above 0xFFFF";
  if (codePoint > MaxCodePoint) return "Unicode " + columns[1] + " is above U+10FFFF";
  if (IsSurrogate(codePoint)) return "Unicode " + columns[1] + " is a surrogate, not a character";
  return "";
}

}  // namespace

bool LoadEncoding(const std::string& name, Encoding& encoding, std::string& problem) {
  Preset isoPreset;
  std::string isoName, isoIconv;
  const Preset* preset = FindPreset(Lowered(name), isoPreset, isoName, isoIconv);
  if (preset == nullptr) {
    problem = "unknown encoding \"" + name + "\"; the presets are " + EncodingPresets;
    return false;
  }
  Encoding loaded;
  loaded.Name = preset->Name;
  loaded.TwoByte = preset->Layout != CodeLayout::Bytes;
  if (!ReadTable(preset->Iconv, preset->Layout, loaded.UnicodeOf)) {
    problem = "encoding \"" + name + "\" needs glibc's iconv converter " + preset->Iconv +
              ", which this system lacks; the presets are " + EncodingPresets;
    return false;
  }
  FillCodeOf(loaded);
  // Row/cell codes have no single bytes of their own; JIS X 0201 is the
  // half-width font that goes with them, as with Shift_JIS.
  if (preset->Layout == CodeLayout::Pairs || preset->Layout == CodeLayout::RowCell)
    ReadTable(preset->Layout == CodeLayout::RowCell ? "SHIFT_JIS" : preset->Iconv, CodeLayout::Bytes,
              loaded.SingleByteOf);
  std::vector<int32_t> other;
  // Without the other converter the codes simply have no second reading.
  if (preset->Alias != nullptr && ReadTable(preset->Alias, preset->Layout, other)) FillAliases(loaded, other);
  encoding = std::move(loaded);
  return true;
}

bool LoadCharmap(const std::vector<uint8_t>& text, Encoding& encoding, ReadProblem& problem) {
  std::vector<int32_t> unicodeOf(TwoByteCodes, -1);
  std::vector<int32_t> lineOf(TwoByteCodes, 0);
  uint32_t highest = 0;
  bool any = false;
  size_t at = 0;
  // A file saved by some editors starts with a UTF-8 byte order mark.
  if (text.size() >= 3 && text[0] == 0xEF && text[1] == 0xBB && text[2] == 0xBF) at = 3;
  std::vector<std::string> columns;
  for (int32_t line = 1; at < text.size(); line++) {
    size_t end = at;
    while (end < text.size() && text[end] != '\n') end++;
    columns.clear();
    std::string column;
    for (size_t i = at; i < end && text[i] != '#'; i++) {
      char c = static_cast<char>(text[i]);
      if (c == ' ' || c == '\t' || c == '\r') {
        if (!column.empty()) columns.push_back(column);
        column.clear();
      } else {
        column += c;
      }
    }
    if (!column.empty()) columns.push_back(column);
    // Microsoft's mapping files list codes they leave undefined as
    // "0x81 #UNDEFINED": a code without a character, not a bad line.
    bool undefined = columns.size() == 1 &&
                     std::string(text.begin() + at, text.begin() + end).find("#UNDEFINED") != std::string::npos;
    at = end + 1;
    if (columns.empty() || undefined) continue;
    uint32_t code = 0, codePoint = 0;
    std::string reason = ReadMapping(columns, code, codePoint);
    if (reason.empty() && unicodeOf[code] >= 0 && unicodeOf[code] != static_cast<int32_t>(codePoint))
      reason = "code " + columns[0] + " is mapped again (to U+" + HexOf(static_cast<uint32_t>(unicodeOf[code]), 4) +
               " on line " + std::to_string(lineOf[code]) + ")";
    if (!reason.empty()) {
      problem.Line = line;
      problem.Text = reason;
      return false;
    }
    if (unicodeOf[code] < 0) lineOf[code] = line;
    unicodeOf[code] = static_cast<int32_t>(codePoint);
    if (code > highest) highest = code;
    any = true;
  }
  if (!any) {
    problem.Line = 0;
    problem.Text = "no mappings: a charmap's lines are a code and its Unicode (0xCODE 0xUNICODE)";
    return false;
  }
  Encoding loaded;
  loaded.Name = "charmap";
  // A user's table is taken as given: in a 2-byte one, the codes below 0x100
  // it lists are codes of the wide font too.
  loaded.TwoByte = highest > 0xFF;
  if (!loaded.TwoByte) unicodeOf.resize(ByteCodes);
  loaded.UnicodeOf = std::move(unicodeOf);
  FillCodeOf(loaded);
  encoding = std::move(loaded);
  return true;
}

XCharset XCharsetOf(const std::string& preset) {
  for (const XCharset& charset : XCharsets)
    if (preset == charset.Preset) return charset;
  std::string iso = "iso8859-";
  if (preset.compare(0, iso.size(), iso) == 0) return {preset, "ISO8859", preset.substr(iso.size()), 0};
  return {};
}

XCharset XCharsetNamed(const std::string& registry, const std::string& encoding) {
  std::string upperRegistry = registry, upperEncoding = encoding;
  for (std::string* text : {&upperRegistry, &upperEncoding})
    for (char& c : *text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const XCharset& charset : XCharsets)
    if (upperRegistry == charset.Registry && upperEncoding == charset.Encoding) return charset;
  if (upperRegistry == "ISO8859" && !encoding.empty()) {
    Preset isoPreset;
    std::string isoName, isoIconv;
    if (FindPreset("iso8859-" + encoding, isoPreset, isoName, isoIconv) != nullptr)
      return {isoName, "ISO8859", encoding, 0};
  }
  return {};
}

int32_t UnicodeOfCode(const Encoding& encoding, int32_t code) {
  if (code < 0 || static_cast<size_t>(code) >= encoding.UnicodeOf.size()) return -1;
  int32_t codePoint = encoding.UnicodeOf[static_cast<size_t>(code)];
  if (codePoint < 0 && static_cast<size_t>(code) < encoding.SingleByteOf.size())
    codePoint = encoding.SingleByteOf[static_cast<size_t>(code)];
  return codePoint;
}

int32_t CodeOfUnicode(const Encoding& encoding, uint32_t codePoint) {
  auto found = std::lower_bound(encoding.CodeOf.begin(), encoding.CodeOf.end(), codePoint,
                                [](const Encoding::CodeOfPoint& entry, uint32_t value) { return entry.CodePoint < value; });
  if (found != encoding.CodeOf.end() && found->CodePoint == codePoint) return found->Code;
  for (size_t code = 0; code < encoding.SingleByteOf.size(); code++)
    if (encoding.SingleByteOf[code] == static_cast<int32_t>(codePoint)) return static_cast<int32_t>(code);
  return -1;
}

std::vector<int32_t> DefinedCodes(const Encoding& encoding) {
  std::vector<int32_t> codes;
  for (size_t code = 0; code < encoding.UnicodeOf.size(); code++)
    if (encoding.UnicodeOf[code] >= 0) codes.push_back(static_cast<int32_t>(code));
  return codes;
}
