// What identifies a font and its glyphs through glyftool's BDF writer: each
// glyph's STARTCHAR name and SWIDTH as the source gave them, names made
// unique where the source gives one to several glyphs and made up only
// where it gives none, and the FONT name and charset, the charset taken from
// the FONT name where no property says it. PCF's names and scalable widths
// are checked in both byte orders bdftopcf writes against pcf2bdf, the rest
// on small fixtures read back with the tests' own BDF reader.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "glyftool/formats/font_formats.h"
#include "tests/glyftool/bdf_reference_reader.h"
#include "tests/support/test_support.h"

namespace {

std::vector<uint8_t> BytesOf(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }
std::string TextOf(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A glyph's lines: its STARTCHAR rest of line as given, a SWIDTH line when
// swidth is not empty, a 4x2 box.
std::string GlyphText(const std::string& name, int code, const std::string& swidth, int advance) {
  return "STARTCHAR" + name + "\nENCODING " + std::to_string(code) + "\n" +
         (swidth.empty() ? "" : "SWIDTH " + swidth + " 0\n") + "DWIDTH " + std::to_string(advance) +
         " 0\nBBX 4 2 0 0\nBITMAP\n90\n60\nENDCHAR\n";
}

// A font of those glyphs, its FONT line and properties as given.
std::string FontText(const std::string& fontName, const std::vector<std::string>& properties,
                     const std::vector<std::string>& glyphs) {
  std::string text = "STARTFONT 2.1\n";
  if (!fontName.empty()) text += "FONT " + fontName + "\n";
  text += "SIZE 12 75 75\nFONTBOUNDINGBOX 8 12 0 -2\nSTARTPROPERTIES " + std::to_string(properties.size() + 2) + "\n";
  for (const std::string& property : properties) text += property + "\n";
  text += "FONT_ASCENT 10\nFONT_DESCENT 2\nENDPROPERTIES\nCHARS " + std::to_string(glyphs.size()) + "\n";
  for (const std::string& glyph : glyphs) text += glyph;
  return text + "ENDFONT\n";
}

GlyphSet ReadText(const std::string& text) {
  GlyphSet set;
  ReadProblem problem;
  EXPECT_TRUE(ReadBdf(BytesOf(text), set, problem)) << problem.Line << ": " << problem.Text;
  return set;
}

// The STARTCHAR and SWIDTH of each code of a BDF's text.
std::map<int32_t, std::pair<std::string, std::string>> NamesAndWidths(const std::string& text) {
  bdf_reference::Font font = bdf_reference::Read(text);
  EXPECT_EQ(font.Error, "");
  std::map<int32_t, std::pair<std::string, std::string>> found;
  for (const auto& entry : font.Glyphs) found[entry.first] = {entry.second.Name, entry.second.ScalableX};
  return found;
}

const std::vector<std::string> Latin1 = {"CHARSET_REGISTRY \"ISO8859\"", "CHARSET_ENCODING \"1\""};

// Names as Helvetica's PCF has them, one given to two codes, and a name
// that the second hyphen's first other name would take.
const std::vector<std::string> NamedGlyphs = {
    GlyphText(" space", 0x20, "278", 4),    GlyphText(" hyphen", 0x2D, "333", 4), GlyphText(" A", 0x41, "722", 9),
    GlyphText(" hyphen.1", 0x42, "667", 8), GlyphText(" hyphen", 0xAD, "333", 4),
};
const std::map<int32_t, std::pair<std::string, std::string>> NamedGlyphsWritten = {
    {0x20, {"space", "278"}},    {0x2D, {"hyphen", "333"}},   {0x41, {"A", "722"}},
    {0x42, {"hyphen.1", "667"}}, {0xAD, {"hyphen.2", "333"}},
};

TEST(BdfFidelity, PcfNamesAndScalableWidthsComeThroughInEitherByteOrder) {
  if (ToolPath("bdftopcf").empty()) GTEST_SKIP() << "bdftopcf is not installed (package xfonts-utils)";
  if (ToolPath("pcf2bdf").empty()) GTEST_SKIP() << "pcf2bdf is not installed (package pcf2bdf)";
  ScratchDir dir;
  std::string font = FontText("-Test-Named-Medium-R-Normal--12-120-75-75-P-60-ISO8859-1", Latin1, NamedGlyphs);
  WriteBytes(dir / "named.bdf", BytesOf(font));
  for (const char* layout : {"-p1 -u1 -m -M", "-p4 -u4 -l -L"}) {
    SCOPED_TRACE(layout);
    ProgramRun compile =
        RunCommand({"/bin/sh", "-c",
                    "bdftopcf " + std::string(layout) + " -o '" + dir / "named.pcf" + "' '" + dir / "named.bdf" + "'"});
    ASSERT_EQ(compile.Status, 0) << compile.Err;
    ProgramRun theirs = RunCommand({ToolPath("pcf2bdf"), dir / "named.pcf"});
    ASSERT_EQ(theirs.Status, 0) << theirs.Err;
    // pcf2bdf reads the names and widths the fixture gave, the shared one
    // twice.
    std::map<int32_t, std::pair<std::string, std::string>> expected = NamesAndWidths(theirs.Out);
    EXPECT_EQ(expected.at(0xAD).first, "hyphen");
    EXPECT_EQ(expected.at(0x41).second, "722");
    GlyphSet set;
    ReadProblem problem;
    ASSERT_TRUE(ReadPcf(ReadBytes(dir / "named.pcf"), set, problem)) << problem.Text;
    std::string ours = TextOf(WriteBdf(set));
    EXPECT_EQ(NamesAndWidths(ours), NamedGlyphsWritten) << ours;
    EXPECT_EQ(bdf_reference::Read(ours).Name, bdf_reference::Read(theirs.Out).Name);
  }
}

TEST(BdfFidelity, GlyphNamesAreTheSourcesWordsEachAGlyphsAlone) {
  struct Case {
    const char* What;
    std::vector<std::string> Glyphs;
    std::map<int32_t, std::string> Written;
  };
  const Case cases[] = {
      {"names shared and one the shared name's first other would take",
       NamedGlyphs,
       {{0x20, "space"}, {0x2D, "hyphen"}, {0x41, "A"}, {0x42, "hyphen.1"}, {0xAD, "hyphen.2"}}},
      {"blanks inside a name, none around it",
       {GlyphText("  two words\t", 0x41, "", 6), GlyphText(" x", 0x42, "", 6)},
       {{0x41, "two_words"}, {0x42, "x"}}},
      {"no name: one made of the code, which a source's name keeps before it",
       {GlyphText("", 0x41, "", 6), GlyphText(" code0041", 0x42, "", 6), GlyphText(" ", 0x43, "", 6)},
       {{0x41, "code0041.1"}, {0x42, "code0041"}, {0x43, "code0043"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    GlyphSet set = ReadText(FontText("", Latin1, c.Glyphs));
    std::string written = TextOf(WriteBdf(set));
    std::map<int32_t, std::string> names;
    for (const auto& entry : NamesAndWidths(written)) names[entry.first] = entry.second.first;
    EXPECT_EQ(names, c.Written) << written;
    // Read back, the names are the same again.
    EXPECT_EQ(TextOf(WriteBdf(ReadText(written))), written);
  }
}

TEST(BdfFidelity, ScalableWidthsAreTheSourcesWhileTheirAdvancesAre) {
  GlyphSet set = ReadText(FontText(
      "", Latin1, {GlyphText(" A", 0x41, "722", 9), GlyphText(" B", 0x42, "", 6), GlyphText(" C", 0x43, "-40", 5)}));
  ASSERT_EQ(set.Glyphs.size(), 3u);
  std::map<int32_t, std::pair<std::string, std::string>> written = NamesAndWidths(TextOf(WriteBdf(set)));
  EXPECT_EQ(written[0x41].second, "722");
  // 6 pixels of a font 12 high: 500 thousandths of its size.
  EXPECT_EQ(written[0x42].second, "500");
  EXPECT_EQ(written[0x43].second, "-40");
  // A glyph that lost its own metrics (put into a cell) lost its width too.
  set.Glyphs[0].Advance = -1;
  written = NamesAndWidths(TextOf(WriteBdf(set)));
  // 9 pixels of 12, as its width is now its advance: 750, not the source's 722.
  EXPECT_EQ(written[0x41].second, "750");
}

// True for an XLFD name: 14 fields, each after a dash.
bool IsXlfd(const std::string& name) {
  return !name.empty() && name[0] == '-' && std::count(name.begin(), name.end(), '-') == 14;
}

TEST(BdfFidelity, TheFontNameStaysWhileItsCharsetIsTheOneWritten) {
  const std::string head = "-Test-Cs-Medium-R-Normal--12-120-75-75-C-60-";
  struct Case {
    const char* What;
    std::string Charset;  // the FONT name's last two fields
    std::vector<std::string> Properties;
    int Code;
    CodeSpace Codes;      // as read
    std::string Read;     // the registry and encoding read
    std::string Recode;   // "REGISTRY ENCODING" the codes are then written in, "" for the source's
    std::string Written;  // the FONT name's last fields written
  };
  const Case cases[] = {
      {"a byte charset named in FONT alone", "iso8859-1", {}, 0xE9, CodeSpace::ByteCodes, "iso8859-1", "", "iso8859-1"},
      {"a 2-byte charset named in FONT alone",
       "Big5.ETen-0",
       {},
       0xA140,
       CodeSpace::TwoByteCodes,
       "Big5.ETen-0",
       "",
       "Big5.ETen-0"},
      {"Unicode named in FONT alone", "ISO10646-1", {}, 0x3021, CodeSpace::UnicodeOnly, "ISO10646-1", "", "ISO10646-1"},
      {"the properties' charset, in other words than FONT's",
       "iso10646-1",
       {"CHARSET_REGISTRY \"ISO10646\"", "CHARSET_ENCODING \"-1\""},
       0x3021,
       CodeSpace::UnicodeOnly,
       "ISO10646--1",
       "",
       "iso10646-1"},
      {"the properties over the FONT name", "ISO10646-1", Latin1, 0xE9, CodeSpace::ByteCodes, "ISO8859-1", "",
       "ISO10646-1"},
      {"codes written in another charset",
       "iso10646-1",
       {"CHARSET_REGISTRY \"ISO10646\"", "CHARSET_ENCODING \"-1\""},
       0x3021,
       CodeSpace::UnicodeOnly,
       "ISO10646--1",
       "GB2312.1980 0",
       "GB2312.1980-0"},
      {"a charset whose words hold dashes",
       "iso8859-1",
       {},
       0xE9,
       CodeSpace::ByteCodes,
       "iso8859-1",
       "KOI8-RU -1",
       "KOI8RU-1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    GlyphSet set = ReadText(FontText(head + c.Charset, c.Properties, {GlyphText(" g", c.Code, "", 6)}));
    EXPECT_EQ(set.Codes, c.Codes);
    EXPECT_EQ(set.Registry + "-" + set.CharsetEncoding, c.Read);
    if (!c.Recode.empty()) {
      set.Registry = c.Recode.substr(0, c.Recode.find(' '));
      set.CharsetEncoding = c.Recode.substr(c.Recode.find(' ') + 1);
      set.Codes = CodeSpace::TwoByteCodes;
      for (Glyph& glyph : set.Glyphs) glyph.Code = 0x3021, glyph.Unicode.clear();
    }
    bdf_reference::Font written = bdf_reference::Read(TextOf(WriteBdf(set)));
    EXPECT_EQ(written.Name, head + c.Written);
    EXPECT_TRUE(IsXlfd(written.Name)) << written.Name;
    // The properties say the charset the codes are in.
    std::string registry = c.Recode.empty() ? c.Read : set.Registry + "-" + set.CharsetEncoding;
    EXPECT_EQ(bdf_reference::Unquoted(written.Properties["CHARSET_REGISTRY"]) + "-" +
                  bdf_reference::Unquoted(written.Properties["CHARSET_ENCODING"]),
              registry);
  }
}

}  // namespace
