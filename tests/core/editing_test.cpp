// Painting strokes, undo, the clipboard and the shifts, called directly on a
// small view, and through the keys that the event loop dispatches.
#include <gtest/gtest.h>

#include <random>

#include "core/button_bar.h"
#include "core/editing.h"
#include "core/editor_view.h"
#include "core/event_loop.h"
#include "core/keys.h"
#include "core/shifts.h"
#include "tests/support/session_backend.h"
#include "tests/support/test_support.h"

namespace {

// Gives each glyph its own index as its code, which serves as the CodeOf function of the test
// view.
uint16_t IndexCode(int16_t index) { return static_cast<uint16_t>(index); }

class Editing : public ::testing::Test {
 protected:
  // At 8 x 4 a pixel row is one byte and a glyph four, so the four-byte literals in the tests are
  // whole glyphs, one byte per row.
  void SetUp() override { Use(8, 4, 4); }
  // AllocateGlyphBuffer is a global that a test may replace with a failing one; without this step
  // the failure would carry over into later tests.
  void TearDown() override { AllocateGlyphBuffer = DefaultAllocate; }
  // A view of count glyphs of xSize x ySize, glyph g filled with g + 1.
  void Use(int xSize, int ySize, int count) {
    EnterTestGraphics();
    ResetEditor();
    // Only the two size bytes, 14 and 15, matter for the geometry; the rest of the header stays
    // zero.
    uint8_t header[17] = {0};
    header[14] = static_cast<uint8_t>(xSize);
    header[15] = static_cast<uint8_t>(ySize);
    FontHeader font = ReadFontHeader(header);
    // May move the storage, so the view is attached again below on every call. The glyphs start
    // out all zero, which is why a first stroke in an untouched glyph sets pixels.
    glyphs.assign(static_cast<size_t>(count) * ComputeGlyphGeometry(font).GlyphBytes, 0);
    EditorView program{};
    program.Program = "test";
    program.Banner = "TEST";
    program.CodeLine = "%d";
    program.CodeOf = IndexCode;
    AttachView(program, font, glyphs.data(), static_cast<int16_t>(count));
  }
  // Returns a copy, so a glyph saved before an edit can be compared with the same glyph after it.
  Bytes Glyph(int g) const {
    auto first = glyphs.begin() + g * View.Geometry.GlyphBytes;
    return Bytes(first, first + View.Geometry.GlyphBytes);
  }
  // Writes straight into the storage, past the editor: no undo snapshot is taken and no button
  // changes. The bytes must not number more than one glyph has, or they run into the next.
  void SetGlyph(int g, const Bytes& bytes) {
    std::copy(bytes.begin(), bytes.end(), glyphs.begin() + g * View.Geometry.GlyphBytes);
  }
  bool Pixel(int g, int x, int y) const {
    return (Glyph(g)[y * View.Geometry.RowBytes + x / 8] & (0x80 >> (x % 8))) != 0;
  }
  // Stands for one report of the mouse held down over a cell of the selected glyph. The result is
  // 1 when the cell was painted and 0 when the pointer has not left it.
  int16_t Paint(int x, int y) { return PaintCell(static_cast<int16_t>(x), static_cast<int16_t>(y), SelectedIndex, View); }
  // The index -1 stands for a released button: the next cell painted opens a new stroke and
  // chooses its colour afresh.
  void EndStroke() { PaintCell(0, 0, -1, View); }
  // A reference, so that tests can also hide a button themselves to bring about a certain state.
  int16_t& Visible(int16_t row) { return ButtonTable[row].Visible; }

  // The view works directly on this storage, so edits made by the editor can be read here at once.
  Bytes glyphs;
  // Saved when the fixture object is built, before the test body can replace the function, and put
  // back by TearDown.
  uint8_t* (*const DefaultAllocate)(int16_t) = AllocateGlyphBuffer;
};

TEST_F(Editing, AStrokeTakesTheInverseOfItsFirstPixel) {
  SetGlyph(0, {0x80, 0x00, 0x00, 0x00});
  // Starting on the set pixel (0, 0): every cell crossed is cleared.
  Paint(0, 0);
  // This cell and the next are already clear and must stay so: the colour was fixed by the first
  // cell, and the stroke does not toggle each one.
  Paint(1, 0);
  Paint(0, 1);
  // Without the release, the cells below would still belong to the clearing stroke.
  EndStroke();
  EXPECT_EQ(Glyph(0), (Bytes{0x00, 0x00, 0x00, 0x00}));
  // Starting on a clear pixel: every cell crossed is set.
  Paint(2, 2);
  Paint(3, 2);
  Paint(3, 3);
  // Columns 2 and 3 of row 2 give 0x20 | 0x10 = 0x30, and column 3 of row 3 gives 0x10.
  EXPECT_EQ(Glyph(0), (Bytes{0x00, 0x00, 0x30, 0x10}));
}

TEST_F(Editing, HoldingStillPaintsOnceAndPressingAgainStartsANewStroke) {
  EXPECT_EQ(Paint(5, 1), 1);
  EXPECT_EQ(Paint(5, 1), 0);
  EXPECT_EQ(Paint(5, 1), 0);
  EXPECT_TRUE(Pixel(0, 5, 1));
  EndStroke();
  EXPECT_EQ(Paint(5, 1), 1) << "the same cell opens the next stroke";
  // The first stroke left the pixel set, so the new one takes the inverse and clears it.
  EXPECT_FALSE(Pixel(0, 5, 1));
}

// Two strokes are taken back by a single undo: the snapshot dates from the first change and is not
// replaced while Undo is on offer.
TEST_F(Editing, UndoBringsBackTheGlyphBeforeItsFirstChange) {
  Bytes before = Glyph(0);
  Paint(0, 0);
  EndStroke();
  Paint(1, 1);
  Paint(2, 1);
  EndStroke();
  EXPECT_EQ(Visible(UndoRow), 1);
  EXPECT_EQ(DispatchKey(KeyCtrlZ), 1);
  EXPECT_EQ(Glyph(0), before);
  EXPECT_EQ(Visible(UndoRow), 0);
  Paint(7, 3);
  EndStroke();
  Bytes painted = Glyph(0);
  Visible(UndoRow) = 0;  // as when the selection changes
  // The call reports 1 even with nothing to undo, so the glyph has to be compared to tell the two
  // cases apart.
  EXPECT_EQ(UndoGlyph(), 1);
  EXPECT_EQ(Glyph(0), painted) << "no snapshot, nothing to undo";
}

TEST_F(Editing, PasteWithNothingCopiedAnywhereChangesNothingAndIsNoChange) {
  Bytes before = Glyph(0);
  // The result is 1 here too; that nothing happened is seen from the glyph and from the Save and
  // Undo buttons, which stay hidden.
  EXPECT_EQ(PasteGlyph(), 1);
  EXPECT_EQ(Glyph(0), before);
  EXPECT_EQ(Visible(UndoRow), 0);
  EXPECT_EQ(Visible(SaveRow), 0);
  EXPECT_EQ(Visible(PasteRow), 0);
}

TEST_F(Editing, CopySelectPasteUndo) {
  SetGlyph(1, {0x11, 0x22, 0x33, 0x44});
  SetGlyph(2, {0x55, 0x66, 0x77, 0x88});
  SelectedIndex = 1;
  EXPECT_EQ(CopyGlyph(), 0);
  EXPECT_EQ(Visible(PasteRow), 1);
  EXPECT_EQ(Visible(SaveRow), 0) << "copy changes nothing";
  SelectedIndex = 2;
  DispatchKey(KeyCtrlV);
  EXPECT_EQ(Glyph(2), Glyph(1));
  DispatchKey(KeyCtrlZ);
  // Undo returns the bytes glyph 2 had before the paste, independently of what was copied.
  EXPECT_EQ(Glyph(2), (Bytes{0x55, 0x66, 0x77, 0x88}));
}

TEST_F(Editing, CutThenPasteElsewhere) {
  SetGlyph(1, {0x11, 0x22, 0x33, 0x44});
  SelectedIndex = 1;
  DispatchKey(KeyCtrlX);
  EXPECT_EQ(Glyph(1), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(Visible(PasteRow), 1);
  EXPECT_EQ(Visible(SaveRow), 1);
  SelectedIndex = 3;
  // The selection is assigned directly, so Undo is hidden by hand; the snapshot from the cut
  // belongs to glyph 1 and must not pass for one of glyph 3.
  Visible(UndoRow) = 0;
  DispatchKey(KeyCtrlV);
  EXPECT_EQ(Glyph(3), (Bytes{0x11, 0x22, 0x33, 0x44}));
}

TEST_F(Editing, WithoutMemoryTheBufferedOperationsDoNothing) {
  // Makes every request for a buffer fail. The lambda captures nothing, so it converts to the
  // plain function pointer.
  AllocateGlyphBuffer = [](int16_t) -> uint8_t* { return nullptr; };
  SetGlyph(0, {0x81, 0x42, 0x24, 0x18});
  EXPECT_EQ(CopyGlyph(), 0);
  EXPECT_EQ(Visible(PasteRow), 0);
  // 0 instead of the usual 1: the shift needs a buffer and gives up before it changes the glyph or
  // offers Save.
  EXPECT_EQ(ShiftLeft(), 0);
  EXPECT_EQ(Glyph(0), (Bytes{0x81, 0x42, 0x24, 0x18}));
  EXPECT_EQ(Visible(SaveRow), 0);
  DispatchKey(KeyCtrlX);  // cut still clears
  EXPECT_EQ(Glyph(0), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(Visible(UndoRow), 0) << "no snapshot without a buffer";
}

TEST_F(Editing, EveryEditAndUndoMarksThePageDirtyAndCopyDoesNot) {
  int16_t dirty = 0;
  View.PageDirty = &dirty;
  // Also fills the clipboard, since the first edit in the list below is a paste, and with nothing
  // copied that would be no change.
  CopyGlyph();
  EXPECT_EQ(dirty, 0);
  // Glyph 0 is all zero throughout, so none of these edits alters a byte. The flag follows the
  // operation, not a comparison of the contents.
  for (int16_t (*edit)() : {PasteGlyph, ClearGlyph, ShiftUp, ShiftDown, ShiftLeft, ShiftRight}) {
    dirty = 0;
    edit();
    EXPECT_EQ(dirty, 1);
  }
  dirty = 0;
  Paint(1, 1);
  EXPECT_EQ(dirty, 1);
  // The glyph an undo brings back has to reach the file like any edit.
  dirty = 0;
  // Hidden first, so that the check below proves that undo itself offers Save again.
  Visible(SaveRow) = 0;
  UndoGlyph();
  EXPECT_EQ(dirty, 1);
  EXPECT_EQ(Visible(SaveRow), 1);
  // With Undo gone there is nothing to bring back, and nothing changes.
  dirty = 0;
  // The undo above has used up the snapshot and hidden the button, so this second call finds
  // nothing.
  UndoGlyph();
  EXPECT_EQ(dirty, 0);
}

// A row of pixels written as '#' and '.', bytes separated by spaces; a '|'
// marks where the glyph's width ends and its pad bits begin.
Bytes RowBytesOf(const std::string& picture) {
  Bytes bytes;
  int bit = 0;
  for (char c : picture) {
    // Separators are skipped without counting as pixels, so "#...#|..." is the single byte 0x88
    // and "#....... ...#|...." the two bytes 0x80 0x10.
    if (c == ' ' || c == '|') continue;
    if (bit % 8 == 0) bytes.push_back(0);
    if (c == '#') bytes.back() |= static_cast<uint8_t>(0x80 >> (bit % 8));
    bit++;
  }
  return bytes;
}

TEST_F(Editing, ShiftsOfTheWorkedRows) {
  // Both end pixels are set, so each shift has one pixel that wraps around. At width 5, 0x88
  // becomes 0x18 to the left, where column 0 reappears in column 4, and 0xC0 to the right. The
  // wrap is at the glyph's width, not at the end of the byte.
  const struct {
    int XSize;
    const char* Before;
    const char* Left;
    const char* Right;
  } cases[] = {
      {5, "#...#|...", "...##|...", "##...|..."},
      {8, "#......#", "......##", "##......"},
      {12, "#....... ...#|....", "........ ..##|....", "##...... ....|...."},
      {16, "#....... .......#", "........ ......##", "##...... ........"},
  };
  for (const auto& c : cases) {
    Use(c.XSize, 1, 1);
    SetGlyph(0, RowBytesOf(c.Before));
    EXPECT_EQ(ShiftLeft(), 1);
    EXPECT_EQ(Glyph(0), RowBytesOf(c.Left)) << c.XSize;
    // The right shift starts from the original row again, not from the result of the left one.
    SetGlyph(0, RowBytesOf(c.Before));
    EXPECT_EQ(ShiftRight(), 1);
    EXPECT_EQ(Glyph(0), RowBytesOf(c.Right)) << c.XSize;
    EXPECT_EQ(Visible(SaveRow), 1);
  }
}

// Random glyphs of many sizes against a pixel model of the rotations.
TEST_F(Editing, ShiftsRotateTheVisiblePixelsAndKeepPadBitsClear) {
  // The fixed seed gives the same glyphs on every run, so a failure can be repeated.
  std::mt19937 random(7);
  for (int xSize : {1, 2, 5, 7, 8, 9, 12, 16, 20, 31, 127}) {
    for (int ySize : {1, 2, 5, 16}) {
      Use(xSize, ySize, 1);
      Bytes g(View.Geometry.GlyphBytes);
      for (auto& b : g) b = static_cast<uint8_t>(random());
      // Random bytes also fill the pad bits; they are cleared first because the test asks that
      // shifts keep them clear, not that they clean them up.
      ApplyPadMask(View.Header, View.Geometry, g.data(), 1);
      SetGlyph(0, g);
      auto pixel = [&](const Bytes& bytes, int x, int y) {
        return (bytes[y * View.Geometry.RowBytes + x / 8] & (0x80 >> (x % 8))) != 0;
      };
      const struct {
        int16_t (*Shift)();
        // The offset from a pixel to the place it came from, so the signs are opposite to the
        // movement: after a left shift, column x shows what was in x + 1.
        int DX, DY;
      } shifts[] = {{ShiftLeft, 1, 0}, {ShiftRight, -1, 0}, {ShiftUp, 0, 1}, {ShiftDown, 0, -1}};
      for (const auto& s : shifts) {
        SetGlyph(0, g);
        EXPECT_EQ(s.Shift(), 1);
        Bytes shifted = Glyph(0);
        // Adding the size before the remainder keeps the source from going negative when the
        // offset is -1. For a left shift at width 5, column 4 comes from (4 + 1 + 5) % 5 = 0.
        for (int y = 0; y < ySize; y++)
          for (int x = 0; x < xSize; x++)
            ASSERT_EQ(pixel(shifted, x, y), pixel(g, (x + s.DX + xSize) % xSize, (y + s.DY + ySize) % ySize))
                << xSize << "x" << ySize << " at " << x << "," << y;
        // Masking a copy once more must change nothing, which is true only if the pad bits were
        // already clear.
        Bytes padCleared = shifted;
        ApplyPadMask(View.Header, View.Geometry, padCleared.data(), 1);
        EXPECT_EQ(shifted, padCleared) << "pad bits stay clear, " << xSize;
      }
      // Round trips give back the glyph bit for bit.
      SetGlyph(0, g);
      ShiftRight();
      ShiftLeft();
      ShiftUp();
      ShiftDown();
      EXPECT_EQ(Glyph(0), g) << xSize << "x" << ySize;
    }
  }
}

TEST_F(Editing, PaintingOverAWrappedPixelLeavesNoTraceOfTheOld) {
  Use(12, 1, 1);
  SetGlyph(0, RowBytesOf("........ ...#|...."));
  ShiftRight();  // the last pixel wraps to column 0
  EXPECT_TRUE(Pixel(0, 0, 0));
  Paint(0, 0);  // cleared by a stroke starting on it
  EndStroke();
  // Column 0 wraps back to column 11. If the shift worked from older contents instead of the
  // present pixels, the erased one would return here.
  ShiftLeft();
  EXPECT_EQ(Glyph(0), RowBytesOf("........ ....|...."));
}

TEST_F(Editing, SeveralShiftsUndoneAtOnce) {
  SetGlyph(0, {0x80, 0x40, 0x20, 0x10});
  DispatchKey(KeyAltUp);
  DispatchKey(KeyAltRight);
  DispatchKey(KeyAltDown);
  DispatchKey(KeyAltLeft);
  // The first four shifts cancel out; this fifth leaves the glyph one column to the right, so the
  // check that it changed has something to find.
  DispatchKey(KeyAltRight);
  EXPECT_NE(Glyph(0), (Bytes{0x80, 0x40, 0x20, 0x10}));
  DispatchKey(KeyCtrlZ);
  EXPECT_EQ(Glyph(0), (Bytes{0x80, 0x40, 0x20, 0x10}));
}

TEST_F(Editing, QuitRequestedByTheButtonAndTheKeys) {
  for (int16_t key : {27, 301}) {
    // Reset for each key, since the 1 left by the previous one would otherwise satisfy the check.
    QuitRequested = 0;
    EXPECT_EQ(DispatchKey(key), 1);
    EXPECT_EQ(QuitRequested, 1);
  }
  QuitRequested = 0;
  // Called directly the function returns 0, while the keys above report 1, so the result of
  // DispatchKey is not simply passed on from it.
  EXPECT_EQ(RequestQuit(), 0);
  EXPECT_EQ(QuitRequested, 1);
  EXPECT_EQ(DispatchKey(KeyPgUp), 0) << "PgUp is unbound without pages";
  EXPECT_EQ(DispatchKey('a'), 0);
}

}  // namespace
