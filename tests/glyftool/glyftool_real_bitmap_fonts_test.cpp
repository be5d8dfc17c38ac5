// glyftool on Debian's bitmap fonts, checked against tools that nobody here
// wrote: X's PCF fonts (fixed, proportional, Terminus, the 2-byte-code
// fonts of Japan, China and Korea, WenQuanYi's 41295 glyphs) as pcf2bdf
// reads them, a PCF of 40000 glyphs made here with bdftopcf, and the console
// fonts' Unicode tables as psfgettable prints them. What glyftool writes is
// read back with the tests' own BDF reader, so that every glyph's code,
// advance, box and pixels are compared as X itself would place them: a glyph
// that moved or changed its advance is a fault even when every pixel is
// there. What names the font and its glyphs (FONT, the charset, each
// STARTCHAR and SWIDTH) must come through as pcf2bdf reads it too. A test whose font or tool is not installed is
// skipped, naming the package.
#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/glyftool/bdf_reference_reader.h"
#include "tests/support/test_support.h"

namespace {

using bdf_reference::Font;
using RefGlyph = bdf_reference::Glyph;

const std::string Misc = "/usr/share/fonts/X11/misc/";
const std::string Dpi75 = "/usr/share/fonts/X11/75dpi/";
const std::string ConsoleFonts = "/usr/share/consolefonts/";

ProgramRun Glyftool(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {GLYFTOOL};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunCommand(argv);
}

// The path of an installed program, or "" when it is not installed.
bool HaveTool(const std::string& name) { return !ToolPath(name).empty(); }

// The start of a long output, enough to see what went wrong.
std::string Head(const std::string& text) { return text.size() <= 1500 ? text : text.substr(0, 1500) + "..."; }

std::string Hex(int64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llX", static_cast<long long>(value));
  return text;
}

std::string TextOf(const std::string& path) {
  Bytes bytes = ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

Font ReadBdf(const std::string& path) {
  Font font = bdf_reference::Read(TextOf(path));
  EXPECT_EQ(font.Error, "") << path;
  EXPECT_EQ(font.Duplicates, 0) << path << ": glyphs that share a code";
  return font;
}

// pcf2bdf's reading of a PCF font, written to bdf.
void Pcf2bdf(const std::string& pcf, const std::string& bdf) {
  ProgramRun run = RunCommand({ToolPath("pcf2bdf"), "-o", bdf, pcf});
  ASSERT_EQ(run.Status, 0) << pcf << ": " << run.Err;
}

// The number at the head of the clause of the line that holds phrase ("had
// no place" in "..., 0 had no place, ..."), or -1 when no clause holds it.
// The clauses follow the line's "NAME: " and stand apart by ", ".
int Count(const std::string& line, const std::string& phrase) {
  size_t start = line.find(": ");
  start = start == std::string::npos ? 0 : start + 2;
  while (start < line.size()) {
    size_t end = line.find(", ", start);
    if (end == std::string::npos) end = line.size();
    std::string clause = line.substr(start, end - start);
    if (clause.find(phrase) != std::string::npos) return std::atoi(clause.c_str());
    start = end + 2;
  }
  return -1;
}

// The account line that glyftool ends a conversion into path with.
std::string AccountLine(const ProgramRun& run, const std::string& path) {
  std::istringstream lines(run.Out + run.Err);
  std::string line, found;
  while (std::getline(lines, line))
    if (line.rfind(path + ": ", 0) == 0 && line.find(" written") != std::string::npos) found = line;
  return found;
}

// The glyph of that code, or null.
const RefGlyph* At(const Font& font, int32_t code) {
  auto found = font.Glyphs.find(code);
  return found == font.Glyphs.end() ? nullptr : &found->second;
}

std::string Pixels(const std::set<std::pair<int, int>>& lit) {
  std::string text;
  for (const auto& p : lit) text += "(" + std::to_string(p.first) + "," + std::to_string(p.second) + ")";
  return text.size() > 120 ? text.substr(0, 120) + "..." : text;
}

// What differs between two glyphs of one code, empty when nothing does.
std::string GlyphDifference(const RefGlyph& theirs, const RefGlyph& ours) {
  auto box = [](const bdf_reference::Box& b) {
    return std::to_string(b.Width) + " " + std::to_string(b.Height) + " " + std::to_string(b.X) + " " +
           std::to_string(b.Y);
  };
  std::string code = Hex(theirs.Encoding);
  if (theirs.AdvanceX != ours.AdvanceX || theirs.AdvanceY != ours.AdvanceY)
    return code + " DWIDTH " + std::to_string(theirs.AdvanceX) + " " + std::to_string(theirs.AdvanceY) +
           " against ours " + std::to_string(ours.AdvanceX) + " " + std::to_string(ours.AdvanceY);
  if (theirs.Bbx != ours.Bbx) return code + " BBX " + box(theirs.Bbx) + " against ours " + box(ours.Bbx);
  if (theirs.Lit != ours.Lit)
    return code + " pixels from the origin " + Pixels(theirs.Lit) + " against ours " + Pixels(ours.Lit);
  return "";
}

// Collects faults, naming the first few and counting all.
struct Faults {
  int Total = 0;
  std::string First;
  void Add(const std::string& fault) {
    if (Total++ < 6) First += "\n  " + fault;
  }
};

// The properties pcf2bdf writes that a converted font must keep as they were.
const char* const KeptProperties[] = {"FOUNDRY",          "FAMILY_NAME", "COPYRIGHT",   "NOTICE",  "PIXEL_SIZE",
                                      "POINT_SIZE",       "WEIGHT_NAME", "SLANT",       "SPACING", "CHARSET_REGISTRY",
                                      "CHARSET_ENCODING", "FONT_ASCENT", "FONT_DESCENT"};

// The font's CHARSET_REGISTRY and CHARSET_ENCODING, as "REGISTRY-ENCODING".
std::string Registry(const Font& font) {
  auto value = [&](const char* name) {
    auto found = font.Properties.find(name);
    return found == font.Properties.end() ? std::string() : bdf_reference::Unquoted(found->second);
  };
  return value("CHARSET_REGISTRY") + "-" + value("CHARSET_ENCODING");
}

// The charset an XLFD name names in its last two fields, as "REGISTRY-ENCODING";
// "" for a name of another form.
std::string XlfdCharset(const std::string& name) {
  if (name.empty() || name[0] != '-' || std::count(name.begin(), name.end(), '-') != 14) return "";
  return name.substr(name.rfind('-', name.rfind('-') - 1) + 1);
}

// ours holds the glyphs of theirs, glyph for glyph, each under its name and
// with its scalable width, and its FONT name and properties. A name theirs
// gives several glyphs stays with the first (in code order, as both write
// them), and the others take it with a "." and a number after it, so that
// every name of ours is a glyph's alone.
void ExpectSameFont(const Font& theirs, const Font& ours) {
  Faults codes, glyphs, names, widths, properties;
  std::map<std::string, int32_t> firstWithName;
  for (const auto& entry : theirs.Glyphs) firstWithName.emplace(entry.second.Name, entry.first);
  std::map<std::string, int> oursNamed;
  for (const auto& entry : ours.Glyphs) oursNamed[entry.second.Name]++;
  for (const auto& entry : oursNamed)
    if (entry.second > 1) names.Add("ours names " + std::to_string(entry.second) + " glyphs " + entry.first);
  for (const auto& entry : theirs.Glyphs) {
    const RefGlyph* other = At(ours, entry.first);
    if (other == nullptr) {
      codes.Add(Hex(entry.first) + " missing from ours");
      continue;
    }
    std::string difference = GlyphDifference(entry.second, *other);
    if (!difference.empty()) glyphs.Add(difference);
    const std::string& name = entry.second.Name;
    bool first = firstWithName[name] == entry.first;
    std::string suffix = other->Name.size() > name.size() + 1 ? other->Name.substr(name.size() + 1) : "";
    bool numbered = other->Name.compare(0, name.size() + 1, name + ".") == 0 && !suffix.empty() &&
                    suffix.find_first_not_of("0123456789") == std::string::npos;
    if (first ? other->Name != name : !numbered)
      names.Add(Hex(entry.first) + " STARTCHAR " + name + (first ? "" : " (not its first glyph)") + " against ours " +
                other->Name);
    if (other->ScalableX != entry.second.ScalableX)
      widths.Add(Hex(entry.first) + " SWIDTH " + entry.second.ScalableX + " against ours " + other->ScalableX);
  }
  for (const auto& entry : ours.Glyphs)
    if (At(theirs, entry.first) == nullptr) codes.Add(Hex(entry.first) + " only in ours");
  if (ours.Name != theirs.Name) properties.Add("FONT " + theirs.Name + " against ours " + ours.Name);
  // A font that names its charset in its FONT name alone is read in it, and
  // says it in the properties too.
  std::string charset = XlfdCharset(theirs.Name);
  if (!charset.empty() && theirs.Properties.count("CHARSET_REGISTRY") == 0 &&
      theirs.Properties.count("CHARSET_ENCODING") == 0) {
    std::string said = Registry(ours);
    if (said != charset) properties.Add("FONT's charset " + charset + " against ours' CHARSET_* " + said);
  }
  for (const char* name : KeptProperties) {
    auto expected = theirs.Properties.find(name);
    if (expected == theirs.Properties.end()) continue;
    auto actual = ours.Properties.find(name);
    if (actual == ours.Properties.end())
      properties.Add(std::string(name) + " " + expected->second + " missing from ours");
    else if (actual->second != expected->second)
      properties.Add(std::string(name) + " " + expected->second + " against ours " + actual->second);
  }
  EXPECT_EQ(codes.Total, 0) << "codes not the same:" << codes.First;
  EXPECT_EQ(glyphs.Total, 0) << "glyphs that differ:" << glyphs.First;
  EXPECT_EQ(names.Total, 0) << "names not kept:" << names.First;
  EXPECT_EQ(widths.Total, 0) << "scalable widths not kept:" << widths.First;
  EXPECT_EQ(properties.Total, 0) << "properties not kept:" << properties.First;
}

// A conversion into a BDF whose account says that every glyph came through
// where it was: all written, none without a place, clipped, moved or
// respaced.
void ExpectWholeConversion(const ProgramRun& run, const std::string& out, size_t glyphs) {
  ASSERT_EQ(run.Status, 0) << Head(run.Out + run.Err);
  std::string account = AccountLine(run, out);
  ASSERT_NE(account, "") << Head(run.Out + run.Err);
  EXPECT_EQ(Count(account, "written"), static_cast<int>(glyphs)) << account;
  EXPECT_EQ(Count(account, "had no place"), 0) << account;
  EXPECT_EQ(Count(account, "clipped"), 0) << account;
  EXPECT_EQ(Count(account, "moved or respaced by the cell"), 0) << account;
}

// The last line diff prints: its counts.
std::string LastLine(const ProgramRun& run) { return run.Out.substr(run.Out.rfind('\n', run.Out.size() - 2) + 1); }

// glyftool diff with the arguments given finds the two fonts the same: that
// many glyphs compared, none differing or in one font alone.
void ExpectSameGlyphs(const std::vector<std::string>& args, int compared) {
  std::vector<std::string> diffArgs = {"diff"};
  diffArgs.insert(diffArgs.end(), args.begin(), args.end());
  ProgramRun diff = Glyftool(diffArgs);
  EXPECT_EQ(diff.Status, 0) << Head(diff.Out + diff.Err);
  std::string line = LastLine(diff);
  EXPECT_EQ(Count(line, "compared"), compared) << line;
  EXPECT_EQ(Count(line, "differ"), 0) << line;
  EXPECT_EQ(Count(line, "only in the first"), 0) << line;
  EXPECT_EQ(Count(line, "only in the second"), 0) << line;
}

// Each pair's glyph of theirs, at its first code, is ours at its second:
// the same pixels, advance and box.
void ExpectGlyphsRecoded(const Font& theirs, const Font& ours, const std::vector<std::pair<int32_t, int32_t>>& pairs) {
  for (const auto& pair : pairs) {
    SCOPED_TRACE(Hex(pair.first) + " as " + Hex(pair.second));
    const RefGlyph* expected = At(theirs, pair.first);
    const RefGlyph* got = At(ours, pair.second);
    ASSERT_NE(expected, nullptr);
    ASSERT_NE(got, nullptr);
    RefGlyph renamed = *got;
    renamed.Encoding = pair.first;
    EXPECT_EQ(GlyphDifference(*expected, renamed), "");
  }
}

// --- PCF and pcf2bdf's BDF of real fonts, into BDF ----------------------------------

struct RealFont {
  const char* Name;
  std::string Path;
  const char* Package;
  size_t AtLeast;  // glyphs pcf2bdf finds, so that a font cut short is noticed
};

// Fixed and proportional cells, zero-width combining marks and ink past the
// advance (ClearlyU), a licence NOTICE (Terminus), 2-byte registries, a
// charset named only in the FONT name (Taipei's Big5.ETen), glyph names
// shared by several codes (Helvetica, ClearlyU), and more glyphs than a
// 16-bit signed count holds under a CHARSET_ENCODING of "-1" (WenQuanYi).
const RealFont RealFonts[] = {
    {"Fixed6x13", Misc + "6x13.pcf.gz", "xfonts-base", 4000},
    {"ClearlyU12", Misc + "cu12.pcf.gz", "xfonts-base", 8000},
    {"Helvetica12", Dpi75 + "helvR12.pcf.gz", "xfonts-75dpi", 700},
    {"Terminus16", Misc + "ter-u16n_unicode.pcf.gz", "xfonts-terminus", 1300},
    {"ShinonomeJisX0208", Misc + "shnmk16.pcf.gz", "xfonts-shinonome", 6800},
    {"Jis90JisX0208", Misc + "j90-16.pcf.gz", "xfonts-intl-japanese", 6800},
    {"SongGb2312", Misc + "gb16st.pcf.gz", "xfonts-base", 7500},
    {"MinchoKsc5601", Misc + "hanglm16.pcf.gz", "xfonts-base", 8000},
    {"Cns11643", Misc + "cns1-16.pcf.gz", "xfonts-intl-chinese", 6000},
    {"TaipeiBig5", Misc + "taipei16.pcf.gz", "xfonts-intl-chinese", 13000},
    {"WenQuanYi12", Misc + "wenquanyi_12pt.pcf", "xfonts-wqy", 41295},
};

void PrintTo(const RealFont& font, std::ostream* out) { *out << font.Path; }

class RealBitmapFont : public testing::TestWithParam<RealFont> {};

TEST_P(RealBitmapFont, ConvertsToBdfAsPcf2bdfReadsIt) {
  const RealFont& font = GetParam();
  if (!FileExists(font.Path)) GTEST_SKIP() << font.Path << " is not installed (package " << font.Package << ")";
  if (!HaveTool("pcf2bdf")) GTEST_SKIP() << "pcf2bdf is not installed (package pcf2bdf)";
  ScratchDir dir;
  ASSERT_NO_FATAL_FAILURE(Pcf2bdf(font.Path, dir / "theirs.bdf"));
  Font theirs = ReadBdf(dir / "theirs.bdf");
  ASSERT_GE(theirs.Glyphs.size(), font.AtLeast);
  // From the PCF itself, and from pcf2bdf's BDF of it: each must come out as
  // pcf2bdf reads the PCF.
  for (const std::string& source : {font.Path, dir / "theirs.bdf"}) {
    SCOPED_TRACE(source);
    std::string out = dir / "ours.bdf";
    std::remove(out.c_str());
    ProgramRun run = Glyftool({"convert", source, "-o", out});
    ExpectWholeConversion(run, out, theirs.Glyphs.size());
    if (!FileExists(out)) continue;
    ExpectSameFont(theirs, ReadBdf(out));
  }
}

INSTANTIATE_TEST_SUITE_P(Debian, RealBitmapFont, testing::ValuesIn(RealFonts),
                         [](const testing::TestParamInfo<RealFont>& entry) { return entry.param.Name; });

// --- a PCF of 40000 glyphs, made here --------------------------------------------

// A Unicode BDF of 40000 small glyphs, each of its own pattern: most of 8x8
// on an advance of 8, and every so often one that is narrower and moved
// right, one whose ink runs past its advance on both sides, and a zero-width
// mark above the line. PCF's encodings hold 16-bit codes, so the code points
// run from U+3400 through the ideographs, Yi and Hangul, short of the
// surrogates.
std::string ManyGlyphsBdf(int count) {
  std::string text =
      "STARTFONT 2.1\nFONT -glyftool-Many-Medium-R-Normal--11-80-75-75-P-80-ISO10646-1\nSIZE 8 75 75\n"
      "FONTBOUNDINGBOX 9 11 -1 -3\nSTARTPROPERTIES 5\nFAMILY_NAME \"Many\"\nFONT_ASCENT 8\nFONT_DESCENT 3\n"
      "CHARSET_REGISTRY \"ISO10646\"\nCHARSET_ENCODING \"1\"\nENDPROPERTIES\nCHARS " +
      std::to_string(count) + "\n";
  char line[64];
  for (int i = 0; i < count; i++) {
    int advance = 8, width = 8, height = 8, x = 0, y = -2;
    if (i % 97 == 5) advance = 9, width = 6, height = 7, x = 1, y = -1;
    if (i % 89 == 7) advance = 5, width = 7, height = 9, x = -1, y = -3;
    if (i % 83 == 11) advance = 0, width = 3, height = 3, x = 0, y = 5;
    int code = 0x3400 + i;
    std::snprintf(line, sizeof line, "STARTCHAR g%d\nENCODING %d\n", i, code);
    text += line;
    std::snprintf(line, sizeof line, "SWIDTH %d 0\nDWIDTH %d 0\nBBX %d %d %d %d\nBITMAP\n", advance * 125, advance,
                  width, height, x, y);
    text += line;
    for (int row = 0; row < height; row++) {
      uint32_t v = static_cast<uint32_t>(i) * 2654435761u ^ static_cast<uint32_t>(row + 1) * 0x9E3779B9u;
      v ^= v >> 15;
      v *= 0x85EBCA6Bu;
      v ^= v >> 13;
      uint32_t bits = (v >> 8) & 0xFFu & (0xFFu << (8 - width));
      std::snprintf(line, sizeof line, "%02X\n", bits);
      text += line;
    }
    text += "ENDCHAR\n";
  }
  return text + "ENDFONT\n";
}

TEST(RealBitmapFonts, APcfOf40000GlyphsReadsAsPcf2bdfReadsIt) {
  if (!HaveTool("bdftopcf")) GTEST_SKIP() << "bdftopcf is not installed (package xfonts-utils)";
  if (!HaveTool("pcf2bdf")) GTEST_SKIP() << "pcf2bdf is not installed (package pcf2bdf)";
  const int count = 40000;
  ScratchDir dir;
  std::string made = ManyGlyphsBdf(count);
  WriteBytes(dir / "many.bdf", Bytes(made.begin(), made.end()));
  // bdftopcf's complaints go to a file: a full pipe would stop it.
  ProgramRun compile = RunCommand(
      {"/bin/sh", "-c",
       "bdftopcf -o '" + dir / "many.pcf" + "' '" + dir / "many.bdf" + "' 2>'" + dir / "bdftopcf.log" + "'"});
  ASSERT_EQ(compile.Status, 0) << TextOf(dir / "bdftopcf.log");
  ASSERT_EQ(TextOf(dir / "bdftopcf.log"), "");
  ASSERT_NO_FATAL_FAILURE(Pcf2bdf(dir / "many.pcf", dir / "theirs.bdf"));
  Font theirs = ReadBdf(dir / "theirs.bdf");
  // X kept every glyph as it was made: the fixture is what it says.
  ASSERT_EQ(theirs.Glyphs.size(), static_cast<size_t>(count));
  {
    SCOPED_TRACE("the BDF made here against pcf2bdf's");
    ExpectSameFont(bdf_reference::Read(made), theirs);
  }

  ProgramRun info = Glyftool({"info", dir / "many.pcf"});
  EXPECT_EQ(info.Status, 0) << Head(info.Out + info.Err);
  ProgramRun run = Glyftool({"convert", dir / "many.pcf", "-o", dir / "ours.bdf"});
  ExpectWholeConversion(run, dir / "ours.bdf", count);
  if (FileExists(dir / "ours.bdf")) ExpectSameFont(theirs, ReadBdf(dir / "ours.bdf"));

  // Too many codes for one 2-byte-code font: a pair is the way out, and
  // once it is taken, fewer codes are the only one.
  run = Glyftool({"convert", dir / "many.pcf", "-o", dir / "one.fnt"});
  EXPECT_EQ(run.Status, 4);
  EXPECT_NE(run.Err.find("(keep fewer with --codes, or split the font with --pair)"), std::string::npos) << run.Err;
  run = Glyftool({"convert", dir / "many.pcf", "--pair", dir / "half.fnt", dir / "wide.fnt"});
  EXPECT_EQ(run.Err.find("split the font with --pair"), std::string::npos) << run.Err;
  EXPECT_FALSE(FileExists(dir / "one.fnt"));
}

// --- console fonts with a Unicode table, into BDF ----------------------------------

struct PsfGlyphs {
  int Width = 0, Height = 0, Count = 0;
  std::vector<std::set<std::pair<int, int>>> Lit;  // per position, (column, row) from the top left
};

uint32_t Le32(const std::string& b, size_t at) {
  return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 | static_cast<uint8_t>(b[at + 2]) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

// The glyphs of a PSF1 or PSF2 file, read straight from its header.
PsfGlyphs ReadPsfGlyphs(const std::string& file) {
  PsfGlyphs psf;
  size_t offset, charSize;
  if (static_cast<uint8_t>(file[0]) == 0x36) {
    psf.Width = 8, psf.Height = static_cast<uint8_t>(file[3]), psf.Count = file[2] & 1 ? 512 : 256;
    offset = 4, charSize = static_cast<size_t>(psf.Height);
  } else {
    offset = Le32(file, 8), psf.Count = static_cast<int>(Le32(file, 16)), charSize = Le32(file, 20);
    psf.Height = static_cast<int>(Le32(file, 24)), psf.Width = static_cast<int>(Le32(file, 28));
  }
  size_t rowBytes = static_cast<size_t>(psf.Width + 7) / 8;
  for (int g = 0; g < psf.Count; g++) {
    std::set<std::pair<int, int>> lit;
    for (int row = 0; row < psf.Height; row++)
      for (int col = 0; col < psf.Width; col++) {
        uint8_t byte = static_cast<uint8_t>(file.at(offset + g * charSize + row * rowBytes + col / 8));
        if (byte >> (7 - col % 8) & 1) lit.insert({col, row});
      }
    psf.Lit.push_back(lit);
  }
  return psf;
}

class ConsoleFontToBdf : public testing::TestWithParam<const char*> {};

TEST_P(ConsoleFontToBdf, PutsEachGlyphAtEveryCodePointOfItsUnicodeTable) {
  std::string font = ConsoleFonts + GetParam() + ".psf.gz";
  if (!FileExists(font)) GTEST_SKIP() << font << " is not installed (package console-setup-linux)";
  if (!HaveTool("psfgettable")) GTEST_SKIP() << "psfgettable is not installed (package kbd)";
  ScratchDir dir;
  ProgramRun unpack = RunCommand({ToolPath("gzip"), "-dc", font});
  ASSERT_EQ(unpack.Status, 0) << unpack.Err;
  WriteBytes(dir / "plain.psf", Bytes(unpack.Out.begin(), unpack.Out.end()));
  PsfGlyphs psf = ReadPsfGlyphs(unpack.Out);
  std::map<int, std::vector<uint32_t>> table = PsfgettableTable(dir / "plain.psf");
  std::set<uint32_t> codePoints;
  // Lit positions with no code point of their own: no BDF glyph, each lost
  // and counted.
  int unnamed = 0;
  for (int position = 0; position < psf.Count; position++) {
    for (uint32_t cp : table[position]) codePoints.insert(cp);
    if (table[position].empty() && !psf.Lit[position].empty()) unnamed++;
  }
  ASSERT_GT(codePoints.size(), static_cast<size_t>(psf.Count) / 2) << "a font with a Unicode table";

  ProgramRun run = Glyftool({"convert", font, "-o", dir / "out.bdf"});
  ASSERT_EQ(run.Status, 0) << Head(run.Out + run.Err);
  std::string account = AccountLine(run, dir / "out.bdf");
  EXPECT_EQ(Count(account, "had no place"), unnamed) << account;
  EXPECT_EQ(Count(account, "moved or respaced by the cell"), 0) << account;
  Font bdf = ReadBdf(dir / "out.bdf");
  EXPECT_EQ(bdf.Properties["CHARSET_REGISTRY"], "\"ISO10646\"");
  EXPECT_EQ(bdf.Properties["CHARSET_ENCODING"], "\"1\"");
  EXPECT_EQ(bdf.Glyphs.size(), codePoints.size());
  // The font's box is the console's cell, and each glyph fills it from the
  // box's top-left corner with the console's bitmap.
  EXPECT_EQ(bdf.Bounds.Width, psf.Width);
  EXPECT_EQ(bdf.Bounds.Height, psf.Height);
  Faults faults;
  for (int position = 0; position < psf.Count; position++)
    for (uint32_t cp : table[position]) {
      const RefGlyph* glyph = At(bdf, static_cast<int32_t>(cp));
      if (glyph == nullptr) {
        faults.Add("U+" + Hex(cp).substr(2) + " of position " + Hex(position) + " missing");
        continue;
      }
      std::set<std::pair<int, int>> inCell;
      for (const auto& p : glyph->Lit)
        inCell.insert({p.first - bdf.Bounds.X, bdf.Bounds.Y + bdf.Bounds.Height - 1 - p.second});
      if (glyph->AdvanceX != psf.Width)
        faults.Add("U+" + Hex(cp).substr(2) + " DWIDTH " + std::to_string(glyph->AdvanceX) + " in a cell of " +
                   std::to_string(psf.Width));
      else if (inCell != psf.Lit[position])
        faults.Add("U+" + Hex(cp).substr(2) + " pixels in the cell " + Pixels(inCell) + " against position " +
                   Hex(position) + "'s " + Pixels(psf.Lit[position]));
    }
  EXPECT_EQ(faults.Total, 0) << "code points without their position's glyph:" << faults.First;

  ProgramRun diff = Glyftool({"diff", font, dir / "out.bdf"});
  EXPECT_EQ(diff.Status, unnamed > 0 ? 1 : 0) << Head(diff.Out);
  EXPECT_NE(diff.Out.find(", 0 differ, " + std::to_string(unnamed) + " only in the first, 0 only in the second"),
            std::string::npos)
      << Head(diff.Out);
}

// PSF2 of Terminus, PSF1 of 256 and of 512 glyphs, and one of 512 whose
// table leaves 23 lit glyphs without a character.
INSTANTIATE_TEST_SUITE_P(ConsoleSetup, ConsoleFontToBdf,
                         testing::Values("Lat2-Terminus16", "Lat15-Fixed16", "Uni2-VGA16", "Arabic-Fixed15"),
                         [](const testing::TestParamInfo<const char*>& entry) {
                           std::string name = entry.param;
                           name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                           return name;
                         });

// --- registries and encodings -----------------------------------------------------

bool IsShiftJis(int32_t code) {
  int lead = code >> 8, trail = code & 0xFF;
  return ((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xEF)) && trail >= 0x40 && trail <= 0xFC &&
         trail != 0x7F;
}

TEST(RealBitmapFonts, AJisX0208FontKeepsItsCodesOrTakesShiftJisOnes) {
  const std::string pcf = Misc + "shnmk16.pcf.gz";
  if (!FileExists(pcf)) GTEST_SKIP() << pcf << " is not installed (package xfonts-shinonome)";
  if (!HaveTool("pcf2bdf")) GTEST_SKIP() << "pcf2bdf is not installed (package pcf2bdf)";
  ScratchDir dir;
  ASSERT_NO_FATAL_FAILURE(Pcf2bdf(pcf, dir / "theirs.bdf"));
  Font theirs = ReadBdf(dir / "theirs.bdf");
  ASSERT_EQ(Registry(theirs), "JISX0208.1983-0");

  // Without an encoding the row/cell codes and the registry stay.
  ProgramRun run = Glyftool({"convert", pcf, "-o", dir / "j.bdf"});
  ASSERT_EQ(run.Status, 0) << Head(run.Out + run.Err);
  Font jis = ReadBdf(dir / "j.bdf");
  EXPECT_EQ(Registry(jis), "JISX0208.1983-0");
  EXPECT_EQ(jis.Glyphs.size(), theirs.Glyphs.size());
  for (const auto& entry : theirs.Glyphs) EXPECT_NE(At(jis, entry.first), nullptr) << Hex(entry.first);

  // In Shift_JIS every glyph takes its Shift_JIS code, drawn and placed as
  // it was, under a registry that says so.
  run = Glyftool({"convert", pcf, "-o", dir / "s.bdf", "--encoding", "sjis"});
  ASSERT_EQ(run.Status, 0) << Head(run.Out + run.Err);
  std::string account = AccountLine(run, dir / "s.bdf");
  EXPECT_EQ(Count(account, "written"), static_cast<int>(theirs.Glyphs.size())) << account;
  EXPECT_EQ(Count(account, "had no place"), 0) << account;
  Font sjis = ReadBdf(dir / "s.bdf");
  std::string registry = Registry(sjis);
  EXPECT_EQ(registry.find("FontSpecific"), std::string::npos) << registry;
  EXPECT_NE(registry, "JISX0208.1983-0") << "Shift_JIS codes under the row/cell registry";
  EXPECT_EQ(sjis.Glyphs.size(), theirs.Glyphs.size());
  Faults notShiftJis;
  for (const auto& entry : sjis.Glyphs)
    if (!IsShiftJis(entry.first)) notShiftJis.Add(Hex(entry.first));
  EXPECT_EQ(notShiftJis.Total, 0) << "codes that are no Shift_JIS codes:" << notShiftJis.First;
  // JIS row/cell and Shift_JIS codes of the same characters, as iconv gives
  // them: the ideographic space, hiragana A, the first and last kanji of
  // level 1, the first of level 2, and U+7199 of the 1990 additions.
  ExpectGlyphsRecoded(
      theirs, sjis,
      {{0x2121, 0x8140}, {0x2422, 0x82A0}, {0x3021, 0x889F}, {0x4F53, 0x9872}, {0x5021, 0x989F}, {0x7426, 0xEAA4}});

  // The Shift_JIS BDF read again in Shift_JIS gives the same font as the PCF.
  run = Glyftool({"convert", dir / "s.bdf", "--encoding", "sjis", "-o", dir / "s2.fnt"});
  ASSERT_EQ(run.Status, 0) << Head(run.Out + run.Err);
  run = Glyftool({"convert", pcf, "-o", dir / "s1.fnt", "--encoding", "sjis"});
  ASSERT_EQ(run.Status, 0) << Head(run.Out + run.Err);
  ExpectSameGlyphs({dir / "s1.fnt", dir / "s2.fnt"}, static_cast<int>(theirs.Glyphs.size()));

  // diff reads the PCF through the encoding as convert does: the font made
  // from it is the same glyphs at the same codes.
  ExpectSameGlyphs({pcf, dir / "s1.fnt", "--encoding", "sjis"}, static_cast<int>(theirs.Glyphs.size()));

  // In CP932 some characters have two codes (NEC's and IBM's) and some
  // codes take a glyph through their other reading: convert writes the
  // glyph at each, and diff looks for it at each.
  ProgramRun cp932 = Glyftool({"convert", pcf, "-o", dir / "c.fnt", "--encoding", "cp932"});
  ASSERT_EQ(cp932.Status, 0) << Head(cp932.Out + cp932.Err);
  account = AccountLine(cp932, dir / "c.fnt");
  EXPECT_GT(Count(account, "written"), static_cast<int>(theirs.Glyphs.size())) << account;
  EXPECT_GT(Count(account, "mapped through an alias"), 0) << account;
  ExpectSameGlyphs({pcf, dir / "c.fnt", "--encoding", "cp932"}, Count(account, "written"));
}

TEST(RealBitmapFonts, AUnicodeFontInACodePageNamesTheCodePage) {
  const std::string pcf = Misc + "ter-u16n_unicode.pcf.gz";
  if (!FileExists(pcf)) GTEST_SKIP() << pcf << " is not installed (package xfonts-terminus)";
  if (!HaveTool("pcf2bdf")) GTEST_SKIP() << "pcf2bdf is not installed (package pcf2bdf)";
  ScratchDir dir;
  ASSERT_NO_FATAL_FAILURE(Pcf2bdf(pcf, dir / "theirs.bdf"));
  Font theirs = ReadBdf(dir / "theirs.bdf");
  ProgramRun run = Glyftool({"convert", pcf, "--encoding", "cp437", "-o", dir / "x.bdf"});
  ASSERT_EQ(run.Status, 0) << Head(run.Out + run.Err);
  Font cp437 = ReadBdf(dir / "x.bdf");
  std::string registry = Registry(cp437);
  EXPECT_NE(registry.find("437"), std::string::npos) << registry;
  EXPECT_EQ(registry.find("ISO10646"), std::string::npos) << registry;
  // Code page 437's letters, box drawing and shades at their bytes.
  const std::pair<int32_t, int32_t> known[] = {
      {0x41, 0x41}, {0x82, 0xE9}, {0xB0, 0x2591}, {0xC9, 0x2554}, {0xE1, 0xDF}};
  for (const auto& pair : known) {
    SCOPED_TRACE(Hex(pair.first) + " from U+" + Hex(pair.second).substr(2));
    const RefGlyph* expected = At(theirs, pair.second);
    const RefGlyph* got = At(cp437, pair.first);
    ASSERT_NE(expected, nullptr);
    ASSERT_NE(got, nullptr);
    RefGlyph renamed = *got;
    renamed.Encoding = pair.second;
    EXPECT_EQ(GlyphDifference(*expected, renamed), "");
  }
  for (const auto& entry : cp437.Glyphs) EXPECT_LE(entry.first, 0xFF) << Hex(entry.first);
}

// --- fixed cells count the glyphs they move or respace ---------------------------

// The cell width of a written font: byte 14 of the editors' header, or the
// PSF header's.
int CellWidth(const std::string& path) {
  Bytes file = ReadBytes(path);
  if (path.size() > 4 && path.substr(path.size() - 4) == ".fnt") return file.size() > 14 ? file[14] : -1;
  if (file.size() > 32 && file[0] == 0x72) return static_cast<int>(file[28] | file[29] << 8);
  return file.size() > 4 && file[0] == 0x36 ? 8 : -1;
}

struct CellCase {
  const char* Name;
  std::string Font;
  std::string Out;
  bool Proportional;  // the cell must move or respace glyphs
  int StrictStatus;   // --strict's status; -1 when other losses decide it
};

void PrintTo(const CellCase& c, std::ostream* out) { *out << c.Font << " into " << c.Out; }

class FixedCellTarget : public testing::TestWithParam<CellCase> {};

TEST_P(FixedCellTarget, CountsTheGlyphsTheCellMovedOrRespaced) {
  const CellCase& c = GetParam();
  if (!FileExists(c.Font)) GTEST_SKIP() << c.Font << " is not installed (package xfonts-base)";
  if (!HaveTool("pcf2bdf")) GTEST_SKIP() << "pcf2bdf is not installed (package pcf2bdf)";
  if (!HaveTool("psfgettable")) GTEST_SKIP() << "psfgettable is not installed (package kbd)";
  ScratchDir dir;
  ASSERT_NO_FATAL_FAILURE(Pcf2bdf(c.Font, dir / "theirs.bdf"));
  Font theirs = ReadBdf(dir / "theirs.bdf");
  std::vector<std::string> args = {"convert", c.Font, "-o", dir / c.Out, "--codes", "0x0-0xFF"};
  std::vector<const RefGlyph*> inRange;
  for (const auto& entry : theirs.Glyphs)
    if (entry.first <= 0xFF) inRange.push_back(&entry.second);

  ProgramRun run = Glyftool(args);
  ASSERT_EQ(run.Status, 0) << Head(run.Out + run.Err);
  std::string account = AccountLine(run, dir / c.Out);
  int written = Count(account, "written"), moved = Count(account, "moved or respaced by the cell");
  bool console = c.Out.size() > 4 && c.Out.substr(c.Out.size() - 4) == ".psf";
  if (console) {
    // A console font gives glyphs that look the same one position with
    // several code points: every code must still reach a position.
    std::set<uint32_t> listed;
    int positions = 0;
    for (const auto& entry : PsfgettableTable(dir / c.Out)) {
      positions += !entry.second.empty();
      listed.insert(entry.second.begin(), entry.second.end());
    }
    EXPECT_EQ(written, positions) << account;
    for (const RefGlyph* glyph : inRange)
      EXPECT_EQ(listed.count(static_cast<uint32_t>(glyph->Encoding)), 1u) << Hex(glyph->Encoding);
  } else {
    EXPECT_EQ(written + Count(account, "had no place"), static_cast<int>(inRange.size())) << account;
  }
  int width = CellWidth(dir / c.Out);
  int respaced = 0;  // glyphs whose advance is not the cell's, so that the cell must respace them
  for (const RefGlyph* glyph : inRange) respaced += glyph->AdvanceX != width;
  if (c.Proportional) {
    ASSERT_GT(respaced, 0) << "a proportional font in a cell " << width << " wide";
    EXPECT_GE(moved, respaced) << account;
    EXPECT_LE(moved, static_cast<int>(inRange.size())) << account;
  } else {
    EXPECT_EQ(respaced, 0) << "a fixed font's cell is " << width << " wide";
    EXPECT_EQ(moved, 0) << account;
  }
  if (c.StrictStatus >= 0) {
    args.push_back("--strict");
    ProgramRun strict = Glyftool(args);
    EXPECT_EQ(strict.Status, c.StrictStatus) << Head(strict.Out + strict.Err);
  }
}

const CellCase CellCases[] = {
    {"ClearlyUToFnt", Misc + "cu12.pcf.gz", "x.fnt", true, 3},
    {"ClearlyUToPsf", Misc + "cu12.pcf.gz", "x.psf", true, 3},
    {"Fixed6x13ToFnt", Misc + "6x13.pcf.gz", "y.fnt", false, -1},
    {"Fixed6x13ToPsf", Misc + "6x13.pcf.gz", "y.psf", false, 0},
};

INSTANTIATE_TEST_SUITE_P(Debian, FixedCellTarget, testing::ValuesIn(CellCases),
                         [](const testing::TestParamInfo<CellCase>& entry) { return entry.param.Name; });

// --- diff compares advances and positions ---------------------------------------

// The BDF text with one number of one glyph's line changed by delta: field
// is the line's keyword, index the number's place after it.
std::string Edited(const std::string& bdf, int32_t code, const std::string& field, int index, int delta) {
  size_t glyph = bdf.find("\nENCODING " + std::to_string(code) + "\n");
  size_t at = bdf.find("\n" + field + " ", glyph);
  size_t end = bdf.find('\n', at + 1);
  if (glyph == std::string::npos || at == std::string::npos) return "";
  std::istringstream words(bdf.substr(at + 1 + field.size(), end - at - 1 - field.size()));
  std::vector<int> numbers;
  for (int n; words >> n;) numbers.push_back(n);
  numbers.at(static_cast<size_t>(index)) += delta;
  std::string line = field;
  for (int n : numbers) line += " " + std::to_string(n);
  return bdf.substr(0, at + 1) + line + bdf.substr(end);
}

TEST(RealBitmapFonts, DiffTellsAGlyphRespacedOrMovedFromTheSameGlyph) {
  const std::string pcf = Misc + "cu12.pcf.gz";
  if (!FileExists(pcf)) GTEST_SKIP() << pcf << " is not installed (package xfonts-base)";
  if (!HaveTool("pcf2bdf")) GTEST_SKIP() << "pcf2bdf is not installed (package pcf2bdf)";
  ScratchDir dir;
  ASSERT_NO_FATAL_FAILURE(Pcf2bdf(pcf, dir / "theirs.bdf"));
  std::string bdf = TextOf(dir / "theirs.bdf");
  size_t glyphs = bdf_reference::Read(bdf).Glyphs.size();

  ProgramRun same = Glyftool({"diff", pcf, dir / "theirs.bdf"});
  EXPECT_EQ(same.Status, 0) << Head(same.Out);
  EXPECT_EQ(Count(same.Out, "compared"), static_cast<int>(glyphs)) << Head(same.Out);
  EXPECT_EQ(Count(same.Out, "differ"), 0) << Head(same.Out);

  struct Edit {
    const char* What;
    const char* Field;
    int Index, Delta;
  };
  // 'A' one pixel wider apart from its neighbours, moved right, moved down.
  const Edit edits[] = {{"advance", "DWIDTH", 0, 1}, {"moved across", "BBX", 2, 1}, {"moved down", "BBX", 3, -1}};
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.What);
    std::string edited = Edited(bdf, 'A', edit.Field, edit.Index, edit.Delta);
    ASSERT_NE(edited, "");
    WriteBytes(dir / "edited.bdf", Bytes(edited.begin(), edited.end()));
    ProgramRun run = Glyftool({"diff", pcf, dir / "edited.bdf"});
    EXPECT_EQ(run.Status, 1) << Head(run.Out);
    std::string last = LastLine(run);
    EXPECT_EQ(Count(last, "differ"), 1) << last;
    EXPECT_EQ(Count(last, "compared"), static_cast<int>(glyphs)) << last;
    EXPECT_NE(run.Out.find("U+0041"), std::string::npos) << Head(run.Out);
  }
}

// --- national sets re-coded ------------------------------------------------------

// The code point glibc's iconv reads from a code (one byte up to 0xFF, else
// two) in the converter named, or -1: the tests' own reading, apart from
// glyftool's tables.
int32_t IconvReading(const char* from, int32_t code) {
  iconv_t cd = iconv_open("UCS-4BE", from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return -1;
  bool twoBytes = code > 0xFF;
  char in[2] = {static_cast<char>(twoBytes ? code >> 8 : code), static_cast<char>(code & 0xFF)};
  unsigned char out[8];
  char* inAt = in;
  char* outAt = reinterpret_cast<char*>(out);
  size_t inLeft = twoBytes ? 2 : 1, outLeft = sizeof out;
  size_t done = iconv(cd, &inAt, &inLeft, &outAt, &outLeft);
  iconv_close(cd);
  if (done == static_cast<size_t>(-1) || inLeft != 0 || sizeof out - outLeft != 4) return -1;
  return out[0] << 24 | out[1] << 16 | out[2] << 8 | out[3];
}

bool Blank(const RefGlyph& glyph) { return glyph.Lit.empty(); }

// Every glyph of a national set's font goes to the code point its charset
// gives it, through the tests' own iconv reading: none at its row/cell code
// as if that were one. Two glyphs of one code point cannot both be kept, and
// the second is counted; a blank cell the set has no character for is no
// glyph and no loss.
void ExpectRecodedToUnicode(const Font& theirs, const std::string& iconvName, int32_t offset, const ProgramRun& run,
                            const std::string& out) {
  ASSERT_EQ(run.Status, 0) << Head(run.Out + run.Err);
  std::map<int32_t, const RefGlyph*> expected;
  // Of the glyphs of one code point, one is kept: every other lit one is
  // lost and counted.
  std::map<int32_t, std::pair<int, int>> drawn;  // code point -> glyphs, lit glyphs
  for (const auto& entry : theirs.Glyphs) {
    int32_t codePoint = IconvReading(iconvName.c_str(), entry.first + offset);
    if (codePoint < 0) continue;
    expected.emplace(codePoint, &entry.second);
    drawn[codePoint].first++;
    if (!Blank(entry.second)) drawn[codePoint].second++;
  }
  int fewest = 0;
  for (const auto& entry : drawn) fewest += std::max(entry.second.second - 1, 0);
  std::string account = AccountLine(run, out);
  EXPECT_EQ(Count(account, "written"), static_cast<int>(expected.size())) << account;
  EXPECT_GE(Count(account, "had no place"), fewest) << account;
  Font ours = ReadBdf(out);
  EXPECT_EQ(Registry(ours), "ISO10646-1");
  Faults faults;
  for (const auto& entry : ours.Glyphs)
    if (expected.count(entry.first) == 0) faults.Add(Hex(entry.first) + " is no code point of the source's");
  for (const auto& entry : expected) {
    const RefGlyph* got = At(ours, entry.first);
    if (got == nullptr) {
      faults.Add(Hex(entry.first) + " missing");
      continue;
    }
    // Which of two glyphs of one code point is kept is glyftool's to choose.
    if (drawn[entry.first].first > 1) continue;
    RefGlyph renamed = *got;
    renamed.Encoding = entry.second->Encoding;
    std::string difference = GlyphDifference(*entry.second, renamed);
    if (!difference.empty()) faults.Add(difference);
  }
  EXPECT_EQ(faults.Total, 0) << faults.First;
}

TEST(RealBitmapFonts, AGb2312FontTakesUnicodeAndGbkCodesThroughItsCharset) {
  const std::string pcf = Misc + "gb16st.pcf.gz";
  if (!FileExists(pcf)) GTEST_SKIP() << pcf << " is not installed (package xfonts-base)";
  if (!HaveTool("pcf2bdf")) GTEST_SKIP() << "pcf2bdf is not installed (package pcf2bdf)";
  ScratchDir dir;
  ASSERT_NO_FATAL_FAILURE(Pcf2bdf(pcf, dir / "theirs.bdf"));
  Font theirs = ReadBdf(dir / "theirs.bdf");
  ASSERT_EQ(Registry(theirs), "GB2312.1980-0");

  ProgramRun run = Glyftool({"convert", pcf, "-o", dir / "u.bdf", "--encoding", "ucs2"});
  ExpectRecodedToUnicode(theirs, "EUC-CN", 0x8080, run, dir / "u.bdf");

  // In GBK the middle dot's and the dash's codes take the GB2312 glyphs of
  // their other readings, as the editors' font does; the dash stays at its
  // own GBK code too.
  run = Glyftool({"convert", pcf, "-o", dir / "g.bdf", "--encoding", "gbk"});
  ASSERT_EQ(run.Status, 0) << Head(run.Out + run.Err);
  std::string account = AccountLine(run, dir / "g.bdf");
  ProgramRun own = Glyftool({"convert", pcf, "-o", dir / "g.fnt", "--encoding", "gbk"});
  std::string ownAccount = AccountLine(own, dir / "g.fnt");
  EXPECT_EQ(Count(account, "had no place"), 0) << account;
  EXPECT_EQ(Count(account, "mapped through an alias"), 2) << account;
  EXPECT_EQ(Count(account, "written"), Count(ownAccount, "written")) << account << "\n" << ownAccount;
  EXPECT_EQ(Count(ownAccount, "mapped through an alias"), 2) << ownAccount;
  Font gbk = ReadBdf(dir / "g.bdf");
  ExpectGlyphsRecoded(theirs, gbk, {{0x2124, 0xA1A4}, {0x212A, 0xA1AA}, {0x212A, 0xA844}, {0x3021, 0xB0A1}});
}

// A Big5 font (its charset given in its properties) in Unicode, and a font
// of a charset no preset reads refused rather than written as code points.
TEST(RealBitmapFonts, ABig5FontTakesUnicodeThroughItsCharsetAndAnUnknownCharsetIsRefused) {
  const std::string pcf = Misc + "taipei16.pcf.gz";
  const std::string cns = Misc + "cns1-16.pcf.gz";
  if (!FileExists(pcf)) GTEST_SKIP() << pcf << " is not installed (package xfonts-intl-chinese)";
  if (!HaveTool("pcf2bdf")) GTEST_SKIP() << "pcf2bdf is not installed (package pcf2bdf)";
  ScratchDir dir;
  ASSERT_NO_FATAL_FAILURE(Pcf2bdf(pcf, dir / "theirs.bdf"));
  std::string text = TextOf(dir / "theirs.bdf");
  size_t start = text.find("STARTPROPERTIES ");
  ASSERT_NE(start, std::string::npos);
  size_t end = text.find('\n', start);
  int properties = std::atoi(text.c_str() + start + 16);
  text = text.substr(0, start) + "STARTPROPERTIES " + std::to_string(properties + 2) +
         "\nCHARSET_REGISTRY \"Big5.ETen\"\nCHARSET_ENCODING \"0\"" + text.substr(end);
  WriteBytes(dir / "big5.bdf", Bytes(text.begin(), text.end()));
  Font theirs = ReadBdf(dir / "big5.bdf");
  ProgramRun run = Glyftool({"convert", dir / "big5.bdf", "-o", dir / "u.bdf", "--encoding", "ucs2"});
  ExpectRecodedToUnicode(theirs, "BIG5", 0, run, dir / "u.bdf");

  if (!FileExists(cns)) GTEST_SKIP() << cns << " is not installed (package xfonts-intl-chinese)";
  run = Glyftool({"convert", cns, "-o", dir / "c.bdf", "--encoding", "ucs2"});
  EXPECT_EQ(run.Status, 4) << Head(run.Out + run.Err);
  EXPECT_NE(run.Err.find("CNS11643.1992-1"), std::string::npos) << run.Err;
  EXPECT_FALSE(FileExists(dir / "c.bdf"));
}

// Without an encoding given, an X font in a charset a preset reads meets
// Unicode through that charset: a .hex holds each glyph at the code point
// iconv reads from its code, none at its code as if that were one, and is
// read back at the height it was written with; a console font made of an
// 8-bit font names each slot's character in its table, and render draws the
// font's characters.
TEST(RealBitmapFonts, WithoutAnEncodingAnXFontsCharsetGivesItsCodePoints) {
  if (!HaveTool("pcf2bdf")) GTEST_SKIP() << "pcf2bdf is not installed (package pcf2bdf)";
  if (!HaveTool("psfgettable")) GTEST_SKIP() << "psfgettable is not installed (package kbd)";
  const struct {
    const char* File;
    const char* Iconv;
    const char* Package;
  } cases[] = {
      {"10x20-ISO8859-2.pcf.gz", "ISO-8859-2", "xfonts-base"},
      {"6x13-KOI8-R.pcf.gz", "KOI8-R", "xfonts-base"},
      {"taipei16.pcf.gz", "BIG5", "xfonts-intl-chinese"},
  };
  int tried = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    const std::string pcf = Misc + c.File;
    if (!FileExists(pcf)) continue;
    tried++;
    ScratchDir dir;
    ASSERT_NO_FATAL_FAILURE(Pcf2bdf(pcf, dir / "theirs.bdf"));
    Font theirs = ReadBdf(dir / "theirs.bdf");
    std::map<int32_t, int32_t> codePointOf;
    std::set<int32_t> codePoints;
    int withoutCodePoint = 0;  // lit glyphs at codes the charset has no character for
    for (const auto& entry : theirs.Glyphs) {
      int32_t codePoint = IconvReading(c.Iconv, entry.first);
      if (codePoint < 0 && !Blank(entry.second)) withoutCodePoint++;
      if (codePoint < 0) continue;
      codePointOf[entry.first] = codePoint;
      codePoints.insert(codePoint);
    }
    ASSERT_GT(codePoints.size(), 200u);

    ProgramRun run = Glyftool({"convert", pcf, "-o", dir / "u.hex"});
    ASSERT_EQ(run.Status, 0) << Head(run.Out + run.Err);
    std::string account = AccountLine(run, dir / "u.hex");
    EXPECT_EQ(Count(account, "written"), static_cast<int>(codePoints.size())) << run.Out;
    EXPECT_EQ(run.Out.find("taken as their own"), std::string::npos) << run.Out;
    std::set<int32_t> written;
    std::istringstream lines(TextOf(dir / "u.hex"));
    std::string line;
    while (std::getline(lines, line)) {
      size_t colon = line.find(':');
      ASSERT_NE(colon, std::string::npos) << line;
      written.insert(static_cast<int32_t>(std::stol(line.substr(0, colon), nullptr, 16)));
    }
    EXPECT_TRUE(written == codePoints) << written.size() << " code points written, " << codePoints.size()
                                       << " in the source";
    // A cell font's glyphs are as high as its bounding box.
    std::string rows = std::to_string(theirs.Bounds.Height);
    if (rows != "16") {
      EXPECT_NE(run.Out.find("read the file back with --cell"), std::string::npos) << run.Out;
    }
    // A cell of .hex's widths, 8 and 16, keeps every glyph as it was.
    if (Count(account, "moved or respaced") == 0) {
      ProgramRun diff = Glyftool({"diff", pcf, dir / "u.hex", "--cell", "16x" + rows});
      EXPECT_EQ(diff.Status, withoutCodePoint > 0 ? 1 : 0) << Head(diff.Out + diff.Err);
      EXPECT_NE(diff.Out.find(std::to_string(codePoints.size()) + " glyphs compared, 0 differ, " +
                              std::to_string(withoutCodePoint) + " only in the first"),
                std::string::npos)
          << Head(diff.Out + diff.Err);
    }

    if (std::string(c.Iconv) == "BIG5") continue;
    // The character of code 0xC1 is drawn from the font by render.
    ASSERT_EQ(codePointOf.count(0xC1), 1u);
    uint32_t character = static_cast<uint32_t>(codePointOf[0xC1]);
    ASSERT_LT(character, 0x800u);
    std::string utf8 = {static_cast<char>(0xC0 | character >> 6), static_cast<char>(0x80 | (character & 0x3F))};
    run = Glyftool({"render", pcf, "--text", utf8, "-o", dir / "r.png"});
    EXPECT_EQ(run.Status, 0) << Head(run.Out + run.Err);
    std::string rendered = AccountLine(run, dir / "r.png");
    EXPECT_EQ(Count(rendered, "written"), 1) << run.Out;
    EXPECT_EQ(Count(rendered, "had no source"), 0) << run.Out;

    run = Glyftool({"convert", pcf, "-o", dir / "u.psf"});
    ASSERT_EQ(run.Status, 0) << Head(run.Out + run.Err);
    ProgramRun table = RunCommand({ToolPath("psfgettable"), dir / "u.psf"});
    ASSERT_EQ(table.Status, 0) << table.Err;
    std::istringstream slots(table.Out);
    int named = 0;
    while (std::getline(slots, line)) {
      if (line.rfind("0x", 0) != 0) continue;
      std::istringstream words(line);
      std::string slot, codePoint;
      words >> slot >> codePoint;
      int32_t code = static_cast<int32_t>(std::stol(slot, nullptr, 16));
      if (codePointOf.count(code) == 0) continue;
      char expected[16];
      std::snprintf(expected, sizeof expected, "U+%04x", static_cast<unsigned>(codePointOf[code]));
      EXPECT_EQ(codePoint, expected) << "slot " << slot;
      named++;
    }
    EXPECT_EQ(named, static_cast<int>(codePointOf.size())) << "slots of the source's glyphs that the table names";
  }
  if (tried == 0) GTEST_SKIP() << "none of the fonts is installed (xfonts-base, xfonts-intl-chinese)";
}

// A console font holds each glyph once, however its source names them: by
// Unicode with ucs2 given as by Unicode alone, and a JIS X 0208 font by the
// code points of its charset, in as many slots as it has glyphs.
TEST(RealBitmapFonts, APsfHoldsEachGlyphOnceWithUcs2AndFromANationalSet) {
  const std::string ter = Misc + "ter-u16n_unicode.pcf.gz";
  const std::string jis = Misc + "shnmk16.pcf.gz";
  if (!FileExists(ter)) GTEST_SKIP() << ter << " is not installed (package xfonts-terminus)";
  if (!FileExists(jis)) GTEST_SKIP() << jis << " is not installed (package xfonts-shinonome)";
  if (!HaveTool("pcf2bdf")) GTEST_SKIP() << "pcf2bdf is not installed (package pcf2bdf)";
  if (!HaveTool("psfgettable")) GTEST_SKIP() << "psfgettable is not installed (package kbd)";
  ScratchDir dir;
  ASSERT_NO_FATAL_FAILURE(Pcf2bdf(ter, dir / "ter.bdf"));
  Font theirs = ReadBdf(dir / "ter.bdf");
  ProgramRun plain = Glyftool({"convert", dir / "ter.bdf", "-o", dir / "t.psf"});
  ProgramRun ucs2 = Glyftool({"convert", dir / "ter.bdf", "-o", dir / "u.psf", "--encoding", "ucs2"});
  ASSERT_EQ(ucs2.Status, 0) << Head(ucs2.Out + ucs2.Err);
  std::string account = AccountLine(ucs2, dir / "u.psf");
  EXPECT_EQ(Count(account, "had no place"), 0) << account;
  EXPECT_EQ(Count(account, "blank filler"), Count(AccountLine(plain, dir / "t.psf"), "blank filler")) << account;
  EXPECT_EQ(ReadBytes(dir / "u.psf"), ReadBytes(dir / "t.psf"));
  ProgramRun table = RunCommand({ToolPath("psfgettable"), dir / "u.psf"});
  ASSERT_EQ(table.Status, 0) << table.Err;
  std::set<std::string> named;
  std::istringstream lines(table.Out);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("0x", 0) != 0) continue;
    std::istringstream words(line);
    std::string word;
    words >> word;
    while (words >> word) named.insert(word);
  }
  EXPECT_EQ(named.size(), theirs.Glyphs.size()) << "code points the Unicode table names";

  // The JIS font's PSF2 header says how many glyphs it holds: one a glyph
  // written, not one a row/cell code up to the highest.
  ProgramRun run = Glyftool({"convert", jis, "-o", dir / "j.psf"});
  ASSERT_EQ(run.Status, 0) << Head(run.Out + run.Err);
  account = AccountLine(run, dir / "j.psf");
  EXPECT_EQ(Count(account, "had no place"), 0) << account;
  EXPECT_EQ(Count(account, "blank filler"), 0) << account;
  EXPECT_NE(run.Out.find("a console loads at most 512"), std::string::npos) << run.Out;
  Bytes psf = ReadBytes(dir / "j.psf");
  ASSERT_GE(psf.size(), 32u);
  auto word = [&](size_t at) { return psf[at] | psf[at + 1] << 8 | psf[at + 2] << 16 | psf[at + 3] << 24; };
  EXPECT_EQ(word(0), 0x864AB572);
  EXPECT_EQ(word(16), Count(account, "written")) << account;
  EXPECT_LT(word(16), 7000);
}

}  // namespace
