// The code table built from the block table, the codes shown for the cells of
// a page, and turning pages with the edits kept.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/button_bar.h"
#include "core/editing.h"
#include "core/event_loop.h"
#include "tests/support/wideglyf_fixtures.h"
#include "wideglyf/code_table.h"
#include "wideglyf/paged_font_store.h"

namespace {

// Both fixtures add nothing to WideStoreTest; they only sort the tests into two suites.
class WideCodeTable : public WideStoreTest {};
class WidePaging : public WideStoreTest {};

// std::equal does not check the end of file, so offset + bytes must lie inside it.
bool GlyphIs(const uint8_t* glyph, const Bytes& file, int offset, int bytes) {
  return std::equal(glyph, glyph + bytes, file.begin() + offset);
}

TEST_F(WideCodeTable, TwoBlocksPutCode100AtFileIndex8AndOffset282) {
  WideFont font;
  font.Blocks = {{33, 40}, {100, 101}};
  Open(MakeWideFont(font));
  EXPECT_EQ(TotalCodes, 10);
  // 18 header bytes and two block entries of 4 bytes. The first block holds 8 codes, so code 100
  // has index 8 and its glyph starts at 26 + 8 * 32 = 282.
  EXPECT_EQ(PageOffset(0), 26);
  EXPECT_EQ(CodeTable, (std::vector<uint16_t>{33, 34, 35, 36, 37, 38, 39, 40, 100, 101}));
  EXPECT_EQ(CharCodeAt(8), 100);
  EXPECT_TRUE(GlyphIs(PageGlyph(8), original, 282, 32));
  EXPECT_EQ(CharCodeAt(10), 0);
}

TEST_F(WideCodeTable, CodesFollowTheBlocksUpToTheFirstStartOf0) {
  struct Case {
    const char* What;
    std::vector<CodeBlock> Blocks;
    std::vector<uint16_t> Codes;
  };
  const Case cases[] = {
      {"Start equal to End", {{0x3021, 0x3021}, {0x3022, 0x3024}}, {0x3021, 0x3022, 0x3023, 0x3024}},
      {"descending blocks", {{0x5000, 0x5002}, {0x3000, 0x3001}}, {0x5000, 0x5001, 0x5002, 0x3000, 0x3001}},
      {"Start 0 in the middle", {{0x2121, 0x2122}, {0, 5}, {0x2221, 0x2222}}, {0x2121, 0x2122}},
      {"Start 0 first", {{0, 0x10}, {0x2121, 0x2122}}, {}},
      {"no blocks", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    WideFont font;
    font.Blocks = c.Blocks;
    // A fixed glyph count gives the file a full page even where the blocks yield no code, so the
    // glyph comparison below has bytes to read.
    font.Glyphs = 64;
    Open(MakeWideFont(font));
    EXPECT_EQ(CodeTable, c.Codes);
    EXPECT_EQ(TotalCodes, c.Codes.size());
    EXPECT_EQ(LastPage, 0);
    for (int16_t i = 0; i < 64; i++) EXPECT_EQ(CharCodeAt(i), i < int(c.Codes.size()) ? c.Codes[i] : 0) << i;
    // A hidden block still has its entry in the file: the glyphs follow all of them.
    EXPECT_EQ(PageOffset(0), 18 + 4 * static_cast<int>(c.Blocks.size()));
    EXPECT_TRUE(GlyphIs(PageGlyph(0), original, PageOffset(0), 32));
  }
}

// The last page is the code count divided by 64, rounded down: 130 and 128 both give 2. With 130
// codes page 2 has two coded cells, 0x4080 and 0x4081; with 128 it has none and is all blank.
TEST_F(WideCodeTable, LastPageOf130And128CodesAndWhatPage2Shows) {
  for (int codes : {130, 128}) {
    SCOPED_TRACE(codes);
    WideFont font;
    font.Blocks = {{0x4000, static_cast<uint16_t>(0x4000 + codes - 1)}};
    Open(MakeWideFont(font));
    EXPECT_EQ(LastPage, 2);
    ASSERT_EQ(NextPage(), 1);
    ASSERT_EQ(NextPage(), 1);
    // On the last page the turn is refused with 0 and PageIndex stays where it was.
    EXPECT_EQ(NextPage(), 0);
    ASSERT_EQ(PageIndex, 2);
    for (int16_t i = 0; i < 64; i++) {
      bool coded = 128 + i < codes;
      EXPECT_EQ(CharCodeAt(i), coded ? 0x4000 + 128 + i : 0) << i;
      if (coded)
        EXPECT_TRUE(GlyphIs(PageGlyph(i), original, WideGlyphOffset(font, 128 + i), 32)) << i;
      else
        EXPECT_TRUE(std::all_of(PageGlyph(i), PageGlyph(i) + 32, [](uint8_t b) { return b == 0; })) << i;
    }
  }
}

TEST_F(WideCodeTable, The32767CodesOfTheLargestTableReachPage511) {
  WideFont font;
  font.XSize = font.YSize = 24;
  font.Blocks = {{0x0001, 0x7FFF}};
  font.Glyphs = 0;  // a short file: the glyphs read as blank
  Open(MakeWideFont(font));
  EXPECT_EQ(TotalCodes, 32767);
  // 511 * 64 = 32704, which leaves 63 codes for the last page. Its offset, 22 + 511 * 64 * 72 =
  // 2354710, needs more than 16 bits.
  EXPECT_EQ(LastPage, 511);
  EXPECT_EQ(CodeTable.back(), 0x7FFF);
  EXPECT_EQ(PageOffset(511), 22 + 511 * 64 * 72);
}

TEST_F(WideCodeTable, WithoutATableEveryCellShowsCode0) {
  WideFont font;
  font.Blocks = JisRows(2);
  Open(MakeWideFont(font));
  ASSERT_EQ(TotalCodes, 188);
  // TotalCodes still says 188, so the count alone cannot tell CharCodeAt that an index is valid;
  // it must cope with the empty table.
  CodeTable.clear();  // as when memory was short
  for (int16_t i = 0; i < 64; i++) EXPECT_EQ(CharCodeAt(i), 0) << "cell " << i;
}

TEST_F(WidePaging, PrevRightAfterTheStartDoesNothing) {
  WideFont font;
  font.Blocks = JisRows(32);
  Open(MakeWideFont(font));
  Paint(5, 0, 0);
  EXPECT_EQ(PreviousPage(), 0);
  EXPECT_EQ(PageIndex, 0);
  // A refused turn must leave the page as it is: still dirty, Undo still offered and the painted
  // pixel in place.
  EXPECT_EQ(PageDirty, 1) << "nothing was written back";
  EXPECT_EQ(ButtonTable[UndoRow].Visible, 1);
  EXPECT_EQ(PageGlyph(5)[0], original[WideGlyphOffset(font, 5)] ^ 0x80);
}

TEST_F(WidePaging, NextAndBackKeepTheEditsOfPage0) {
  WideFont font;
  font.XSize = font.YSize = 24;
  font.Blocks = JisRows(32);
  Open(MakeWideFont(font));
  int glyph5 = WideGlyphOffset(font, 5);
  Paint(5, 3, 4);  // row 4 at byte 12, column 3 under mask 0x10

  ASSERT_EQ(NextPage(), 1);
  EXPECT_EQ(PageIndex, 1);
  EXPECT_EQ(SelectedIndex, 5);
  EXPECT_EQ(PageDirty, 0);
  // Cell 5 of page 1 is file index 64 + 5 = 69, so its code is 0x2121 + 69 = 0x2166.
  EXPECT_EQ(CharCodeAt(5), 0x2121 + 69);
  EXPECT_TRUE(GlyphIs(PageGlyph(5), original, WideGlyphOffset(font, 69), 72));
  // Leaving page 0 wrote its edit to the working copy, which is why PageDirty is 0 again and why
  // the way back finds the painted pixel.
  EXPECT_EQ(WorkingCopyBytes()[glyph5 + 12], original[glyph5 + 12] ^ 0x10);

  ASSERT_EQ(PreviousPage(), 1);
  Bytes expected(original.begin() + glyph5, original.begin() + glyph5 + 72);
  expected[12] ^= 0x10;
  EXPECT_TRUE(GlyphIs(PageGlyph(5), expected, 0, 72));
}

TEST_F(WidePaging, ATurnHidesUndoSoAnUndoChangesNoGlyphOfTheNewPage) {
  WideFont font;
  font.Blocks = JisRows(32);
  Open(MakeWideFont(font));
  Paint(5, 0, 0);
  ASSERT_EQ(ButtonTable[UndoRow].Visible, 1);
  ASSERT_EQ(NextPage(), 1);
  EXPECT_EQ(ButtonTable[UndoRow].Visible, 0);
  // Called directly, without the button: the glyph remembered from page 0 must not land in cell 5
  // of page 1, which now shows file index 69.
  UndoGlyph();
  EXPECT_TRUE(GlyphIs(PageGlyph(5), original, WideGlyphOffset(font, 69), 32));
}

}  // namespace
