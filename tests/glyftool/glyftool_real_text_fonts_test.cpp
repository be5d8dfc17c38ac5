// BDF and .hex readers and writers against files and tools that nobody here
// wrote: Debian's GNU Unifont (.hex), its hex2bdf, the X misc-fixed fonts of
// xfonts-base turned into BDF by pcf2bdf, and X's own BDF reader (bdftopcf)
// taking what WriteBdf writes. A test whose file or tool is not installed is
// skipped.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fontfile/font_format.h"
#include "glyftool/formats/font_formats.h"

namespace {

const char UnifontHex[] = "/usr/share/unifont/unifont.hex";
const char MiscFonts[] = "/usr/share/fonts/X11/misc/";

bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

bool HaveTool(const std::string& name) { return Exists("/usr/bin/" + name); }

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A scratch folder for one test, removed with everything in it.
struct ScratchFolder {
  std::string Path;
  ScratchFolder() {
    char name[] = "/tmp/glyftool-text-XXXXXX";
    Path = mkdtemp(name);
  }
  ~ScratchFolder() { std::system(("rm -rf '" + Path + "'").c_str()); }
  std::string operator/(const std::string& name) const { return Path + "/" + name; }
};

int RunTool(const std::string& command) { return std::system((command + " 2>/dev/null").c_str()); }

GlyphSet ReadHexFile(const std::string& path) {
  GlyphSet set;
  ReadProblem problem;
  EXPECT_TRUE(ReadHex(ReadAll(path), 16, set, problem)) << path << ":" << problem.Line << ": " << problem.Text;
  return set;
}

GlyphSet ReadBdfFile(const std::string& path) {
  GlyphSet set;
  ReadProblem problem;
  EXPECT_TRUE(ReadBdf(ReadAll(path), set, problem)) << path << ":" << problem.Line << ": " << problem.Text;
  return set;
}

// Every glyph of expected has a glyph of the same size and pixels for its
// first code point (or its code) in actual, and the two hold as many glyphs.
void ExpectSameGlyphsByKey(const GlyphSet& expected, const GlyphSet& actual, bool byUnicode) {
  EXPECT_EQ(expected.Glyphs.size(), actual.Glyphs.size());
  GlyphLookup lookup = IndexGlyphs(actual);
  int32_t faults = 0;
  for (const Glyph& glyph : expected.Glyphs) {
    const Glyph* other = byUnicode ? GlyphWithUnicode(actual, lookup, glyph.Unicode.at(0))
                                   : GlyphWithCode(actual, lookup, glyph.Code);
    bool same = other != nullptr && other->Width == glyph.Width && other->Height == glyph.Height &&
                other->Bits == glyph.Bits;
    if (!same && ++faults <= 5)
      ADD_FAILURE() << "glyph " << std::hex << (byUnicode ? glyph.Unicode[0] : static_cast<uint32_t>(glyph.Code))
                    << (other == nullptr ? " missing" : " differs");
  }
  EXPECT_EQ(faults, 0);
}

// Some 1,400 lines of Unifont: all of ASCII and Latin-1, the first CJK
// ideographs, and every 50th glyph of the rest, of both widths.
std::vector<uint8_t> UnifontSlice() {
  std::vector<uint8_t> all = ReadAll(UnifontHex);
  std::vector<uint8_t> slice;
  size_t line = 0;
  for (size_t start = 0; start < all.size(); line++) {
    size_t end = start;
    while (end < all.size() && all[end] != '\n') end++;
    std::string code(all.begin() + start, all.begin() + std::min(end, start + 4));
    bool keep = line % 50 == 0 || code < "0100" || (code >= "4E00" && code < "4E40");
    if (keep) slice.insert(slice.end(), all.begin() + start, all.begin() + std::min(end + 1, all.size()));
    start = end + 1;
  }
  return slice;
}

TEST(RealTextFonts, UnifontHexReadsWholeAndWritesBackTheSameBytes) {
  if (!Exists(UnifontHex)) GTEST_SKIP() << UnifontHex << " is not installed (package unifont)";
  std::vector<uint8_t> bytes = ReadAll(UnifontHex);
  GlyphSet set;
  ReadProblem problem;
  ASSERT_TRUE(ReadHex(bytes, 16, set, problem)) << problem.Line << ": " << problem.Text;
  EXPECT_EQ(set.Glyphs.size(), static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')));
  EXPECT_GT(set.Glyphs.size(), 50000u);
  for (const Glyph& glyph : set.Glyphs) ASSERT_TRUE(glyph.Width == 8 || glyph.Width == 16) << glyph.Unicode[0];

  GlyphLookup lookup = IndexGlyphs(set);
  const Glyph* a = GlyphWithUnicode(set, lookup, 'A');
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Width, 8);
  EXPECT_EQ(a->Bits, (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x00, 0x18, 0x24, 0x24, 0x42, 0x42, 0x7E, 0x42, 0x42,
                                          0x42, 0x42, 0x00, 0x00}));
  // U+4E00, the ideograph "one": a single stroke across row 7 of a 16-wide cell.
  const Glyph* one = GlyphWithUnicode(set, lookup, 0x4E00);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->Width, 16);
  EXPECT_EQ(LitPixels(*one), 15);
  EXPECT_EQ(one->Bits[14], 0xFF);
  EXPECT_EQ(one->Bits[15], 0xFE);

  // Debian's file is sorted, upper-case, four-digit: exactly what WriteHex writes.
  EXPECT_TRUE(WriteHex(set) == bytes);
}

TEST(RealTextFonts, Hex2bdfsBdfOfUnifontReadsAsTheHexDoes) {
  if (!Exists(UnifontHex)) GTEST_SKIP() << UnifontHex << " is not installed (package unifont)";
  if (!HaveTool("hex2bdf")) GTEST_SKIP() << "hex2bdf is not installed (package unifont-bin)";
  ScratchFolder scratch;
  WriteAll(scratch / "slice.hex", UnifontSlice());
  ASSERT_EQ(RunTool("hex2bdf '" + scratch / "slice.hex" + "' > '" + scratch / "slice.bdf" + "'"), 0);
  GlyphSet hex = ReadHexFile(scratch / "slice.hex");
  GlyphSet bdf = ReadBdfFile(scratch / "slice.bdf");
  EXPECT_GT(hex.Glyphs.size(), 1000u);
  EXPECT_EQ(bdf.Codes, CodeSpace::UnicodeOnly);
  EXPECT_EQ(bdf.Family, "Unifont");
  ExpectSameGlyphsByKey(hex, bdf, true);
}

// X's BDF reader takes what WriteBdf writes, and its PCF comes back from
// pcf2bdf as the same glyphs: Unifont's mixed widths, and an editor's font
// whose header, block table and trailing bytes come back byte for byte.
TEST(RealTextFonts, XReadsOurBdfAndGivesTheSameGlyphsBack) {
  if (!HaveTool("bdftopcf")) GTEST_SKIP() << "bdftopcf is not installed (package xfonts-utils)";
  if (!HaveTool("pcf2bdf")) GTEST_SKIP() << "pcf2bdf is not installed (package pcf2bdf)";
  ScratchFolder scratch;
  auto throughX = [&](const GlyphSet& set) {
    WriteAll(scratch / "ours.bdf", WriteBdf(set));
    EXPECT_EQ(RunTool("bdftopcf -o '" + scratch / "ours.pcf" + "' '" + scratch / "ours.bdf" + "'"), 0);
    EXPECT_EQ(RunTool("pcf2bdf -o '" + scratch / "back.bdf" + "' '" + scratch / "ours.pcf" + "'"), 0);
    return ReadBdfFile(scratch / "back.bdf");
  };

  if (Exists(UnifontHex)) {
    GlyphSet set;
    ReadProblem problem;
    ASSERT_TRUE(ReadHex(UnifontSlice(), 16, set, problem)) << problem.Text;
    SCOPED_TRACE("Unifont");
    ExpectSameGlyphsByKey(set, throughX(set), true);
  }

  FontHeader header = MakeFontHeader("WG\xFF" "1", "Ming 12", 12, 12, 1);
  std::vector<CodeBlock> blocks;
  for (uint16_t lead = 0x81; lead < 0x81 + 40; lead++)
    blocks.push_back(CodeBlock{static_cast<uint16_t>(lead << 8 | 0x40), static_cast<uint16_t>(lead << 8 | 0x43)});
  GlyphGeometry geometry = ComputeGlyphGeometry(header);
  std::vector<uint8_t> glyphs(160 * geometry.GlyphBytes);
  for (size_t i = 0; i < glyphs.size(); i++) glyphs[i] = static_cast<uint8_t>(i * 37 + i / 3);
  ApplyPadMask(header, geometry, glyphs.data(), 160);
  glyphs.insert(glyphs.end(), {0xDE, 0xAD, 0x00, 0x0A});
  std::vector<uint8_t> own = BuildFontFile(header, &blocks, glyphs);
  GlyphSet set;
  int32_t padBits = 0;
  ReadProblem problem;
  ASSERT_TRUE(ReadOwnFont(own, set, padBits, problem)) << problem.Text;
  SCOPED_TRACE("editor's font");
  GlyphSet back = throughX(set);
  ExpectSameGlyphsByKey(set, back, false);
  EXPECT_TRUE(back.HasHeader);
  EXPECT_TRUE(WriteOwnFont(back) == own);
}

// A BDF font from Debian: the misc-fixed 6x13 of xfonts-base in Unicode and
// in ISO 8859-1, and the 16x16 JIS X 0208 kanji font, as pcf2bdf writes them.
TEST(RealTextFonts, DebiansMiscFixedFontsRead) {
  if (!HaveTool("pcf2bdf")) GTEST_SKIP() << "pcf2bdf is not installed (package pcf2bdf)";
  std::string unicodeFont = std::string(MiscFonts) + "6x13.pcf.gz";
  std::string latinFont = std::string(MiscFonts) + "6x13-ISO8859-1.pcf.gz";
  std::string kanjiFont = std::string(MiscFonts) + "jiskan16.pcf.gz";
  if (!Exists(unicodeFont) || !Exists(latinFont) || !Exists(kanjiFont))
    GTEST_SKIP() << "the misc-fixed fonts are not installed (package xfonts-base)";
  ScratchFolder scratch;
  struct Case {
    std::string Pcf;
    CodeSpace Codes;
    int16_t Width, Height;
    size_t AtLeast;
  };
  const Case cases[] = {{unicodeFont, CodeSpace::UnicodeOnly, 6, 13, 1000},
                        {latinFont, CodeSpace::ByteCodes, 6, 13, 190},
                        {kanjiFont, CodeSpace::TwoByteCodes, 16, 16, 6000}};
  std::vector<GlyphSet> sets;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Pcf);
    ASSERT_EQ(RunTool("pcf2bdf -o '" + scratch / "font.bdf" + "' '" + c.Pcf + "'"), 0);
    std::vector<uint8_t> bdf = ReadAll(scratch / "font.bdf");
    GlyphSet set;
    ReadProblem problem;
    ASSERT_TRUE(ReadBdf(bdf, set, problem)) << problem.Line << ": " << problem.Text;
    EXPECT_EQ(set.Codes, c.Codes);
    EXPECT_EQ(set.Width, c.Width);
    EXPECT_EQ(set.Height, c.Height);
    EXPECT_GE(set.Glyphs.size(), c.AtLeast);
    EXPECT_EQ(set.Family, "Fixed");
    GlyphSet back;
    ASSERT_TRUE(ReadBdf(WriteBdf(set), back, problem)) << problem.Line << ": " << problem.Text;
    ExpectSameGlyphsByKey(set, back, c.Codes == CodeSpace::UnicodeOnly);
    sets.push_back(std::move(set));
  }
  // The two 6x13 files draw the same Latin letters.
  GlyphLookup unicode = IndexGlyphs(sets[0]);
  GlyphLookup latin = IndexGlyphs(sets[1]);
  for (int32_t code : {0x41, 0x67, 0xE9}) {
    const Glyph* u = GlyphWithUnicode(sets[0], unicode, static_cast<uint32_t>(code));
    const Glyph* l = GlyphWithCode(sets[1], latin, code);
    ASSERT_TRUE(u != nullptr && l != nullptr) << code;
    EXPECT_EQ(u->Bits, l->Bits) << code;
    EXPECT_GT(LitPixels(*u), 5) << code;
  }
}

}  // namespace
