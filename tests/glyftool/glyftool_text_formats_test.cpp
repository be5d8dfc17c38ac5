// BDF and Unifont .hex at the library level: round trips of glyphs of odd
// sizes (a BDF written whole and in pieces alike), an editor's header, block table and trailing bytes carried through
// BDF byte for byte, where a BDF glyph's box lands in its cell, and the line
// each kind of damaged input is refused on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fontfile/font_format.h"
#include "glyftool/formats/font_formats.h"

namespace {

std::vector<uint8_t> BytesOf(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }
std::string TextOf(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A glyph whose pixels depend on its code, so that two glyphs differ and a
// shifted or swapped row shows.
Glyph PatternGlyph(int32_t code, uint32_t codePoint, int16_t width, int16_t height) {
  Glyph glyph = BlankGlyph(code, width, height);
  // Code point 0 stands for "none" here, so a glyph for U+0000 can't be made with this helper.
  if (codePoint != 0) glyph.Unicode.push_back(codePoint);
  // Both numbers go into the seed because Unicode-only glyphs all have code -1 and differ by code
  // point alone. The arithmetic is unsigned, so it wraps by definition and gives the same pixels
  // on each run.
  uint32_t seed = static_cast<uint32_t>(code) * 2654435761u + codePoint * 40503u + 17;
  for (int32_t y = 0; y < height; y++)
    for (int32_t x = 0; x < width; x++) {
      seed = seed * 1103515245u + 12345u;
      // About a third of the pixels are lit, from the seed's upper bits, as the low bits of such a
      // generator repeat after a short period. The diagonal is lit as well, so pixel 0,0 is set in
      // each glyph and even the 1x1 one is not blank.
      SetPixel(glyph, x, y, (seed >> 16) % 3 == 0 || x == y);
    }
  return glyph;
}

// Glyphs are paired by index, so a reader or writer that changes their order fails here too. The
// ASSERT on the counts keeps the loop from indexing past the end of actual, but it leaves only
// this function: the calling test goes on with its next line.
void ExpectSameGlyphs(const GlyphSet& expected, const GlyphSet& actual) {
  ASSERT_EQ(expected.Glyphs.size(), actual.Glyphs.size());
  for (size_t i = 0; i < expected.Glyphs.size(); i++) {
    const Glyph& a = expected.Glyphs[i];
    const Glyph& b = actual.Glyphs[i];
    SCOPED_TRACE("glyph " + std::to_string(i));
    EXPECT_EQ(a.Code, b.Code);
    EXPECT_EQ(a.Unicode, b.Unicode);
    EXPECT_EQ(a.Width, b.Width);
    EXPECT_EQ(a.Height, b.Height);
    EXPECT_EQ(a.Bits, b.Bits);
  }
}

struct SizeCase {
  int16_t Width;
  int16_t Height;
  CodeSpace Codes;
};

GlyphSet PatternSet(const SizeCase& size) {
  GlyphSet set;
  set.Codes = size.Codes;
  std::vector<int32_t> codes = {0, 1, 0x41, 0xFF};
  // The two-byte codes are deliberately not in ascending order, so a BDF round trip has to keep
  // the order of the glyphs. They also include 0x41, a code that would fit in one byte.
  if (size.Codes == CodeSpace::TwoByteCodes) codes = {0x8140, 0x41, 0x889F, 0xFFFF};
  // These must stay ascending: the .hex test uses them too, and WriteHex sorts by code point while
  // ExpectSameGlyphs compares by index. The last is the highest code point there is, U+10FFFF.
  if (size.Codes == CodeSpace::UnicodeOnly) codes = {0x20, 0x41, 0x4E00, 0x1F600, 0x10FFFF};
  for (int32_t code : codes) {
    bool unicode = size.Codes == CodeSpace::UnicodeOnly;
    // A glyph gets one key or the other: in a Unicode-only set the code is -1 and the number
    // becomes its code point, otherwise the number is the code and the 0 leaves its Unicode list
    // empty.
    set.Glyphs.push_back(PatternGlyph(unicode ? -1 : code, unicode ? static_cast<uint32_t>(code) : 0, size.Width,
                                      size.Height));
  }
  FindCellSize(set);
  return set;
}

TEST(BdfFormat, GlyphsOfEverySizeAndCodeSpaceComeBackWhole) {
  // Widths that are no multiple of 8 leave spare bits at the end of a BDF row: 17 columns take 3
  // bytes, or 6 hex digits, with 7 bits unused, and 127 columns take 16 bytes with a single bit
  // unused.
  const SizeCase cases[] = {
      {1, 1, CodeSpace::ByteCodes},     {5, 7, CodeSpace::ByteCodes},     {8, 16, CodeSpace::ByteCodes},
      {12, 24, CodeSpace::TwoByteCodes}, {17, 3, CodeSpace::TwoByteCodes}, {16, 16, CodeSpace::UnicodeOnly},
      {5, 12, CodeSpace::UnicodeOnly},  {127, 127, CodeSpace::ByteCodes},
  };
  for (const SizeCase& size : cases) {
    SCOPED_TRACE(std::to_string(size.Width) + "x" + std::to_string(size.Height));
    GlyphSet set = PatternSet(size);
    // The quotes in the name must be escaped inside a BDF string, where a quote is written twice,
    // and be undone again on reading.
    set.Family = "Test \"Font\"";
    std::vector<uint8_t> bdf = WriteBdf(set);
    GlyphSet back;
    ReadProblem problem;
    ASSERT_TRUE(ReadBdf(bdf, back, problem)) << problem.Line << ": " << problem.Text;
    ExpectSameGlyphs(set, back);
    EXPECT_EQ(back.Codes, size.Codes);
    EXPECT_EQ(back.Width, size.Width);
    EXPECT_EQ(back.Height, size.Height);
    EXPECT_EQ(back.Family, set.Family);
    EXPECT_FALSE(back.HasHeader);
    // Writing what was read must give the same file, which also catches a difference in something
    // the comparisons above don't look at.
    EXPECT_EQ(WriteBdf(back), bdf);
  }
}

TEST(BdfFormat, MixedWidthsKeepEachGlyphsWidth) {
  GlyphSet set;
  set.Codes = CodeSpace::UnicodeOnly;
  set.Glyphs = {PatternGlyph(-1, 0x41, 8, 16), PatternGlyph(-1, 0x4E00, 16, 16), PatternGlyph(-1, 0x301, 5, 16)};
  std::vector<uint8_t> bdf = WriteBdf(set);
  // The font's box is as wide as the widest of the three glyphs, 16 out of 8, 16 and 5. The -2
  // puts two of the 16 rows below the baseline and leaves 14 above it.
  EXPECT_NE(TextOf(bdf).find("FONTBOUNDINGBOX 16 16 0 -2\n"), std::string::npos);
  GlyphSet back;
  ReadProblem problem;
  ASSERT_TRUE(ReadBdf(bdf, back, problem)) << problem.Line << ": " << problem.Text;
  ExpectSameGlyphs(set, back);
}

// An editor's font through BDF and back, byte for byte: header bytes that
// are no text, the block table (one past the first line of blocks, and one
// block at code 0 that wideglyf stops at), trailing bytes.
TEST(BdfFormat, AnEditorsFontComesBackByteForByte) {
  FontHeader wide = MakeFontHeader("K\"1 ", "Mincho", 12, 12, 1);
  // Both bytes are set past the end of the text given to MakeFontHeader. The 0x0A is a line feed,
  // which would break a BDF line in two if it were written there as it is.
  wide.ID[5] = 0xFF;
  wide.Name[7] = 0x0A;
  std::vector<CodeBlock> blocks;
  // Both ends of a block belong to it, so each has 3 codes, from 8140-8142 up to A840-A842. The 40
  // blocks give the 120 glyphs of the first case; the block at code 0 added next is not counted in
  // them.
  for (uint16_t b = 0; b < 40; b++) blocks.push_back(CodeBlock{static_cast<uint16_t>(0x8140 + b * 0x100), static_cast<uint16_t>(0x8142 + b * 0x100)});
  blocks.push_back(CodeBlock{0, 5});
  FontHeader half = MakeFontHeader("ABCDEF", "12345678", 5, 9, 0);

  struct Case {
    const char* Name;
    FontHeader Header;
    std::vector<CodeBlock> Blocks;
    size_t Glyphs;
    size_t TrailingBytes;
  };
  const Case cases[] = {
      {"2-byte codes", wide, blocks, 120, 300},
      {"1-byte codes", half, {}, 256, 0},
      {"1-byte codes, trailing", half, {}, 256, 3},
      {"2-byte codes, no blocks", wide, {}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    GlyphGeometry geometry = ComputeGlyphGeometry(c.Header);
    std::vector<uint8_t> glyphs(c.Glyphs * geometry.GlyphBytes);
    // The i / 5 keeps the pattern from repeating every 256 bytes, as i * 7 alone would, so a
    // stretch of glyph data taken from the wrong place shows.
    for (size_t i = 0; i < glyphs.size(); i++) glyphs[i] = static_cast<uint8_t>(i * 7 + i / 5);
    // The mask has to come before the trailing bytes are added: it works on c.Glyphs glyphs, and
    // what follows them must stay exactly as made. Those bytes count down from FF and, in the
    // 300-byte case, start again at FF after 00.
    ApplyPadMask(c.Header, geometry, glyphs.data(), static_cast<int32_t>(c.Glyphs));
    for (size_t i = 0; i < c.TrailingBytes; i++) glyphs.push_back(static_cast<uint8_t>(255 - i));
    // Only code type 1 passes a block table. An empty table is not the same as none: the last case
    // passes a pointer to an empty vector, while the 1-byte fonts pass null.
    std::vector<uint8_t> own = BuildFontFile(c.Header, c.Header.CodeType == 1 ? &c.Blocks : nullptr, glyphs);

    GlyphSet set;
    int32_t padBits = 0;
    ReadProblem problem;
    ASSERT_TRUE(ReadOwnFont(own, set, padBits, problem)) << problem.Text;
    std::vector<uint8_t> bdf = WriteBdf(set);
    GlyphSet back;
    ASSERT_TRUE(ReadBdf(bdf, back, problem)) << problem.Line << ": " << problem.Text;
    EXPECT_TRUE(back.HasHeader);
    EXPECT_EQ(back.Codes, set.Codes);
    EXPECT_EQ(back.Blocks.size(), set.Blocks.size());
    EXPECT_EQ(back.Trailing, set.Trailing);
    ExpectSameGlyphs(set, back);
    EXPECT_EQ(WriteOwnFont(back), own);
    EXPECT_EQ(WriteBdf(back), bdf);
  }
}

// Glyphs whose boxes are smaller than the font's, offset from the origin,
// wider than the cell, left out (ENCODING -1), or reaching below the cell.
TEST(BdfFormat, EachBoxLandsWhereItsOffsetsPutIt) {
  const std::string bdf =
      "STARTFONT 2.1\n"
      "COMMENT boxes of every kind\n"
      "FONT -Test-Boxes-Medium-R-Normal--10-100-75-75-C-80-ISO10646-1\n"
      "SIZE 10 75 75\n"
      "FONTBOUNDINGBOX 8 10 0 -2\n"
      "STARTPROPERTIES 1\n"
      "CHARSET_REGISTRY \"ISO10646\"\n"
      "ENDPROPERTIES\n"
      "CHARS 4\n"
      "STARTCHAR dot\n"
      "ENCODING 46\n"
      "DWIDTH 8 0\n"
      "BBX 2 2 3 0\n"
      "BITMAP\n"
      "C0\r\n"
      "FF\n"  // pad bits beyond the box's 2 columns are cleared
      "ENDCHAR\n"
      "STARTCHAR unencoded\n"
      "ENCODING -1\n"
      "BBX 1 1 0 0\n"
      "BITMAP\n"
      "80\n"
      "ENDCHAR\n"
      "STARTCHAR wide\n"
      "ENCODING 19968\n"
      "DWIDTH 16 0\n"
      "BBX 16 1 0 3\n"
      "BITMAP\n"
      "8001\n"
      "ENDCHAR\n"
      "STARTCHAR deep\n"
      "ENCODING 106\n"
      "BBX 1 3 7 -3\n"
      "BITMAP  \n"
      "80\n80\n80\n"
      "ENDCHAR\n"
      "ENDFONT\n";
  GlyphSet set;
  ReadProblem problem;
  ASSERT_TRUE(ReadBdf(BytesOf(bdf), set, problem)) << problem.Line << ": " << problem.Text;
  // CHARS counts 4 glyphs, the unencoded one among them, but only 3 are kept. Leaving a glyph out
  // must therefore not upset the count check.
  ASSERT_EQ(set.Glyphs.size(), 3u);
  EXPECT_EQ(set.Codes, CodeSpace::UnicodeOnly);
  // There is no FAMILY_NAME property here, so the family comes from the second field of the FONT
  // name.
  EXPECT_EQ(set.Family, "Boxes");
  // The glyph at 3 below the baseline grows the font's rows by one at the
  // bottom: 11 rows, the last three below the baseline.
  const int baselineRow = 7;
  struct Lit {
    size_t Glyph;
    int X, Y;
  };
  // A box's y offset places its bottom row, and offset 0 is the row just above the baseline, row
  // 7. The dot's 2 rows at offset 0 are thus rows 6 and 7, and its x offset 3 makes them columns 3
  // and 4. The wide glyph's row at offset 3 is 7 - 3 = 4, where 8001 lights columns 0 and 15. The
  // deep one's 3 rows from -3 are rows 8 to 10.
  const Lit lit[] = {{0, 3, baselineRow - 1}, {0, 4, baselineRow - 1}, {0, 3, baselineRow}, {0, 4, baselineRow},
                     {1, 0, baselineRow - 3}, {1, 15, baselineRow - 3}, {2, 7, baselineRow + 1},
                     {2, 7, baselineRow + 2}, {2, 7, baselineRow + 3}};
  // The third glyph has no DWIDTH and gets the 8 columns of the font's box; the second keeps its
  // own 16 although that box is only 8 wide.
  const int16_t widths[] = {8, 16, 8};
  int32_t expectedLit[] = {0, 0, 0};
  for (const Lit& pixel : lit) {
    EXPECT_TRUE(PixelAt(set.Glyphs[pixel.Glyph], pixel.X, pixel.Y)) << pixel.Glyph << " " << pixel.X << "," << pixel.Y;
    expectedLit[pixel.Glyph]++;
  }
  for (size_t g = 0; g < 3; g++) {
    EXPECT_EQ(set.Glyphs[g].Width, widths[g]);
    EXPECT_EQ(set.Glyphs[g].Height, 11);
    // The counts, 4, 2 and 3, prove that nothing else is lit, such as the pad bits of the dot's FF
    // row.
    EXPECT_EQ(LitPixels(set.Glyphs[g]), expectedLit[g]);
  }
  EXPECT_EQ(set.Glyphs[1].Unicode, std::vector<uint32_t>{0x4E00});
}

// A proportional font's glyphs keep, through ReadBdf and WriteBdf, their
// advance, their box and their ink against the origin: a mark of no width
// hanging left of its origin, ink past the advance, a box larger than the
// ink, a box with no pixels. The font keeps its name, size and properties.
TEST(BdfFormat, AProportionalFontKeepsEveryAdvanceBoxAndProperty) {
  // The mark's box starts 3 columns left of the origin and ends before it. The f has its box from
  // column -1 to 4 with an advance of 4, so the 0C of its top row lights columns 3 and 4, the
  // latter past the advance. The box of the i has a blank first and last row, which would be lost
  // if boxes were cut down to the ink.
  const std::string glyphs[] = {
      "STARTCHAR mark\nENCODING 769\nSWIDTH 0 0\nDWIDTH 0 0\nBBX 2 1 -3 9\nBITMAP\nC0\nENDCHAR\n",
      "STARTCHAR f\nENCODING 102\nSWIDTH 400 0\nDWIDTH 4 0\nBBX 6 10 -1 -2\nBITMAP\n0C\n10\n10\n7C\n10\n10\n10\n10\n"
      "10\n60\nENDCHAR\n",
      "STARTCHAR i\nENCODING 105\nSWIDTH 300 0\nDWIDTH 3 0\nBBX 3 9 0 0\nBITMAP\n00\n40\n00\n40\n40\n40\n40\n40\n"
      "00\nENDCHAR\n",
      "STARTCHAR space\nENCODING 32\nSWIDTH 300 0\nDWIDTH 3 0\nBBX 0 0 0 0\nBITMAP\nENDCHAR\n",
  };
  const std::string properties[] = {
      "COPYRIGHT \"Copyright (c) 2026 Nobody\"", "NOTICE \"Licensed under the OFL, \"\"as is\"\"\"",
      "FOUNDRY \"Test\"", "FAMILY_NAME \"Pro\"", "PIXEL_SIZE 12", "POINT_SIZE 120", "FONT_ASCENT 10", "FONT_DESCENT 2",
      "X_HEIGHT 6"};
  // The 11 properties are the nine listed above and the two CHARSET ones added below, which the
  // search for property lines further down doesn't cover.
  std::string bdf = "STARTFONT 2.1\nFONT -Test-Pro-Medium-R-Normal--12-120-75-75-P-40-ISO10646-1\nSIZE 12 75 75\n"
                    "FONTBOUNDINGBOX 8 12 -1 -2\nSTARTPROPERTIES 11\n";
  for (const std::string& line : properties) bdf += line + "\n";
  bdf += "CHARSET_REGISTRY \"ISO10646\"\nCHARSET_ENCODING \"1\"\nENDPROPERTIES\nCHARS 4\n";
  for (const std::string& glyph : glyphs) bdf += glyph;
  bdf += "ENDFONT\n";
  GlyphSet set;
  ReadProblem problem;
  ASSERT_TRUE(ReadBdf(BytesOf(bdf), set, problem)) << problem.Line << ": " << problem.Text;
  std::vector<uint8_t> written = WriteBdf(set);
  std::string text(written.begin(), written.end());
  // Every glyph's lines come back as they were.
  for (const std::string& glyph : glyphs) {
    std::string metrics = glyph.substr(glyph.find("ENCODING"));
    // Comparison starts at ENCODING, so glyph names are not checked, and the SWIDTH line is cut
    // from both texts, so its value may be written differently.
    metrics.erase(metrics.find("SWIDTH"), metrics.find("DWIDTH") - metrics.find("SWIDTH"));
    // The search includes the code, as in "ENCODING 769", so that it can't stop at the
    // CHARSET_ENCODING property, whose value begins with a quote.
    std::string writtenGlyph = text.substr(text.find(metrics.substr(0, metrics.find('\n'))));
    writtenGlyph.erase(writtenGlyph.find("SWIDTH"), writtenGlyph.find("DWIDTH") - writtenGlyph.find("SWIDTH"));
    EXPECT_EQ(writtenGlyph.substr(0, metrics.size()), metrics);
  }
  // The line feeds on both sides make this match whole lines only: "X_HEIGHT 6" is not found in
  // "X_HEIGHT 60".
  for (const std::string& line : properties) EXPECT_NE(text.find("\n" + line + "\n"), std::string::npos) << line;
  EXPECT_NE(text.find("FONT -Test-Pro-Medium-R-Normal--12-120-75-75-P-40-ISO10646-1\nSIZE 12 75 75\n"),
            std::string::npos)
      << text.substr(0, 200);
  // Read back, the glyphs are the same again.
  GlyphSet back;
  ASSERT_TRUE(ReadBdf(written, back, problem)) << problem.Text;
  EXPECT_EQ(WriteBdf(back), written);
}

TEST(BdfFormat, CodesOfOtherCharsetsAreTheFontsOwn) {
  auto fontWith = [](const std::string& registry, int code) {
    return "STARTFONT 2.1\nFONTBOUNDINGBOX 8 1 0 0\nSTARTPROPERTIES 1\nCHARSET_REGISTRY \"" + registry +
           "\"\nENDPROPERTIES\nCHARS 1\nSTARTCHAR c\nENCODING " + std::to_string(code) +
           "\nBBX 8 1 0 0\nBITMAP\n81\nENDCHAR\nENDFONT\n";
  };
  struct Case {
    std::string Registry;
    int Code;
    CodeSpace Codes;
  };
  // The registry alone decides what ENCODING means. 0x3021 is a font code under JISX0208.1983 and
  // a code point under iso10646, which is recognised in lower case too. 0xE9 under ISO8859 stays a
  // byte code and gets no code point.
  const Case cases[] = {{"ISO8859", 0xE9, CodeSpace::ByteCodes},
                        {"JISX0208.1983", 0x3021, CodeSpace::TwoByteCodes},
                        {"iso10646", 0x3021, CodeSpace::UnicodeOnly}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Registry);
    GlyphSet set;
    ReadProblem problem;
    ASSERT_TRUE(ReadBdf(BytesOf(fontWith(c.Registry, c.Code)), set, problem)) << problem.Text;
    ASSERT_EQ(set.Glyphs.size(), 1u);
    EXPECT_EQ(set.Codes, c.Codes);
    bool unicode = c.Codes == CodeSpace::UnicodeOnly;
    EXPECT_EQ(set.Glyphs[0].Code, unicode ? -1 : c.Code);
    EXPECT_EQ(set.Glyphs[0].Unicode, unicode ? std::vector<uint32_t>{static_cast<uint32_t>(c.Code)} : std::vector<uint32_t>{});
  }
}

TEST(BdfFormat, DamagedFontsAreRefusedOnTheirLine) {
  const std::string head = "STARTFONT 2.1\nFONTBOUNDINGBOX 8 2 0 0\nCHARS 1\n";  // lines 1-3
  const std::string glyph = "STARTCHAR a\nENCODING 65\nBBX 8 2 0 0\nBITMAP\n";     // lines 4-7
  struct Case {
    const char* Name;
    std::string Text;
    int32_t Line;
    const char* Says;
  };
  const Case cases[] = {
      {"no STARTFONT", "FONT x\n", 1, "no STARTFONT"},
      {"empty", "", 1, "no STARTFONT"},
      {"cut after the glyph", head + glyph + "FF\n00\nENDCHAR\n", 10, "truncated: no ENDFONT"},
      {"cut inside the bitmap", head + glyph + "FF\n", 8, "truncated inside the glyph a of line 4: no ENDCHAR"},
      {"cut before the bitmap", head + "STARTCHAR b\nENCODING 65\n", 5, "truncated inside the glyph b of line 4"},
      {"cut inside the properties", "STARTFONT 2.1\nSTARTPROPERTIES 1\nFOO 1\n", 3, "truncated: no ENDPROPERTIES"},
      {"row too long", head + glyph + "FF\n0000\nENDCHAR\nENDFONT\n", 9, "row of 4 hex digits"},
      {"row too short", head + glyph + "F\n00\nENDCHAR\nENDFONT\n", 8, "row of 1 hex digits"},
      {"no hex digit", head + glyph + "FG\n00\nENDCHAR\nENDFONT\n", 8, "no hex digit"},
      {"rows missing", head + glyph + "FF\nENDCHAR\nENDFONT\n", 9, "BITMAP has 1 rows"},
      {"rows left over", head + glyph + "FF\n00\n00\nENDCHAR\nENDFONT\n", 10, "more rows"},
      {"fewer glyphs than CHARS", head + "ENDFONT\n", 4, "CHARS says 1 more"},
      {"more glyphs than CHARS", head + glyph + "FF\n00\nENDCHAR\n" + glyph + "FF\n00\nENDCHAR\nENDFONT\n", 11,
       "more glyphs than CHARS"},
      {"the font's box changed after a glyph", head + glyph + "FF\n00\nENDCHAR\nFONTBOUNDINGBOX 8 1 0 4\nENDFONT\n", 11,
       "FONTBOUNDINGBOX after the glyphs"},
      {"no BBX", head + "STARTCHAR a\nENCODING 65\nBITMAP\n", 6, "BITMAP before BBX"},
      {"glyph before the font's box", "STARTFONT 2.1\nCHARS 1\nSTARTCHAR a\n", 3, "before FONTBOUNDINGBOX"},
      {"unfinished glyph", head + "STARTCHAR a\nENCODING 65\nSTARTCHAR b\n", 6, "no ENDCHAR"},
      {"huge box", head + "STARTCHAR a\nENCODING 65\nBBX 100000 2 0 0\n", 6, "BBX"},
      {"code point too large",
       "STARTFONT 2.1\nFONTBOUNDINGBOX 8 1 0 0\nSTARTPROPERTIES 1\nCHARSET_REGISTRY \"ISO10646\"\nENDPROPERTIES\nCHARS "
       "1\nSTARTCHAR a\nENCODING 1114112\nBBX 8 1 0 0\nBITMAP\n00\nENDCHAR\n",
       12, "out of range"},
      {"bad GLYF_ID", "STARTFONT 2.1\nSTARTPROPERTIES 1\nGLYF_ID \"41\"\nENDPROPERTIES\n", 3, "GLYF_ID"},
      {"bad GLYF_BLOCKS", "STARTFONT 2.1\nSTARTPROPERTIES 1\nGLYF_BLOCKS \"8140-81Z0\"\nENDPROPERTIES\n", 3,
       "GLYF_BLOCKS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    GlyphSet set;
    ReadProblem problem;
    EXPECT_FALSE(ReadBdf(BytesOf(c.Text), set, problem));
    EXPECT_EQ(problem.Line, c.Line);
    EXPECT_NE(problem.Text.find(c.Says), std::string::npos) << problem.Text;
  }
}

TEST(HexFormat, GlyphsOfAnyHeightComeBackWhole) {
  const SizeCase cases[] = {{8, 16, CodeSpace::UnicodeOnly},  {16, 16, CodeSpace::UnicodeOnly},
                            {8, 8, CodeSpace::UnicodeOnly},   {24, 14, CodeSpace::UnicodeOnly},
                            {32, 32, CodeSpace::UnicodeOnly}, {8, 1, CodeSpace::UnicodeOnly}};
  for (const SizeCase& size : cases) {
    SCOPED_TRACE(std::to_string(size.Width) + "x" + std::to_string(size.Height));
    GlyphSet set = PatternSet(size);
    std::vector<uint8_t> hex = WriteHex(set);
    GlyphSet back;
    ReadProblem problem;
    // The height has to be given because a .hex line holds only digits: 32 of them are 8x16 or
    // 16x8 alike. The width follows from it, as in 24x14: 84 digits over 14 rows are 6 a row, or
    // 24 columns. Only whole bytes a row can be told, so the widths tested are multiples of 8.
    ASSERT_TRUE(ReadHex(hex, size.Height, back, problem)) << problem.Line << ": " << problem.Text;
    ExpectSameGlyphs(set, back);
    EXPECT_EQ(back.Codes, CodeSpace::UnicodeOnly);
    EXPECT_EQ(WriteHex(back), hex);
  }
}

// Sorted by code point, upper-case, four digits at least; a glyph of 5
// columns takes whole bytes a row; glyphs without a code point are left out
// and of two for one code point the first is kept.
TEST(HexFormat, WritesSortedUpperCaseLines) {
  GlyphSet set;
  set.Codes = CodeSpace::UnicodeOnly;
  Glyph five = BlankGlyph(-1, 5, 2);
  five.Unicode = {0x1F600};
  five.Bits = {0xF8, 0xA8};
  Glyph a = BlankGlyph(-1, 8, 2);
  a.Unicode = {0xAB, 0x41};
  a.Bits = {0xAB, 0xCD};
  Glyph again = BlankGlyph(-1, 8, 2);
  again.Unicode = {0xAB};
  Glyph none = BlankGlyph(5, 8, 2);
  set.Glyphs = {five, a, again, none};
  // Only a glyph's first code point is written, so the second one of a gives no line for 0041. The
  // blank glyph for the same 00AB is dropped, and the one with code 5 has no code point to be
  // written under.
  EXPECT_EQ(TextOf(WriteHex(set)), "00AB:ABCD\n1F600:F8A8\n");
  GlyphSet back;
  ReadProblem problem;
  // The reader takes lower-case codes, CR LF, an empty line and a last line without its line feed.
  // It keeps the file's order, so 1F600 stays first. The 5-column glyph comes back 8 wide, since
  // the padding can't be told from pixels.
  ASSERT_TRUE(ReadHex(BytesOf("1f600:f8a8\r\n\n00ab:ABCD"), 2, back, problem)) << problem.Text;
  ASSERT_EQ(back.Glyphs.size(), 2u);
  EXPECT_EQ(back.Glyphs[0].Unicode, std::vector<uint32_t>{0x1F600});
  EXPECT_EQ(back.Glyphs[0].Width, 8);
  EXPECT_EQ(back.Glyphs[0].Bits, (std::vector<uint8_t>{0xF8, 0xA8}));
  EXPECT_EQ(back.Glyphs[1].Code, -1);
}

TEST(HexFormat, DamagedLinesAreRefusedOnTheirLine) {
  const std::string good = "0041:0000000018242442427E424242420000\n";
  struct Case {
    const char* Name;
    std::string Text;
    int16_t Height;
    int32_t Line;
    const char* Says;
  };
  const Case cases[] = {
      {"a digit short", good + "0042:000000007C4242427C424242427C000\n", 16, 2, "31 hex digits"},
      {"half bytes a row", "0041:" + std::string(48, '0') + "\n", 16, 1, "48 hex digits"},
      {"no bits", good + "0043:\n", 16, 2, "0 hex digits"},
      {"bits not hex", good + "0042" + good.substr(4, 6) + "x" + good.substr(11), 16, 2, "not all hex digits"},
      {"code not hex", "00G1:0000000018242442427E424242420000\n", 16, 1, "code is not in hex"},
      {"no colon", good + "0041\n", 16, 2, "no colon"},
      {"no code", ":00\n", 1, 1, "no code"},
      {"same code twice", good + good, 16, 2, "same code"},
      {"beyond Unicode", "110000:00\n", 1, 1, "beyond U+10FFFF"},
      {"code too long", "000000041:00\n", 1, 1, "more than 8 digits"},
      {"no height", good, 0, 0, "height"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    GlyphSet set;
    ReadProblem problem;
    EXPECT_FALSE(ReadHex(BytesOf(c.Text), c.Height, set, problem));
    EXPECT_EQ(problem.Line, c.Line);
    EXPECT_NE(problem.Text.find(c.Says), std::string::npos) << problem.Text;
  }
}

}  // namespace
