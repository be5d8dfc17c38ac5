// slimglyf's screen and event loop, run in this process over a test backend:
// the first screen, selection, presses in each region, buttons and redraws.
#include <gtest/gtest.h>

#include <cstring>

#include "core/button_bar.h"
#include "fontfile/console_font.h"
#include "core/device.h"
#include "core/event_loop.h"
#include "core/glyph_views.h"
#include "core/screen.h"
#include "slimglyf/slimglyf_main.h"
#include "slimglyf/whole_font_store.h"
#include "tests/support/session_backend.h"
#include "tests/support/test_support.h"

namespace {

// The table cell of glyph i of an 8x16 font: 80 cells a row from (0, 350).
CellPoint Cell8x16(int i) { return {static_cast<int16_t>(8 * (i % 80)), static_cast<int16_t>(350 + 16 * (i / 80))}; }

// Glyph g is the console glyph of g where it has one; the control glyphs get
// a pattern of their own, so glyph 0 is not blank.
uint8_t ConsoleLike(int g, int k) {
  if (g >= 33 && g < 127) return ConsoleGlyph(static_cast<uint8_t>(g))[k];
  return static_cast<uint8_t>((g * 31 + k * 17) ^ (k & 1 ? 0xA5 : 0x3C));
}

class SlimglyfScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    font = MakeHalfWidthFont(8, 16, ConsoleLike);
    WriteBytes(dir / "font.fnt", font);
  }
  // Runs the session and keeps a copy of the screen as each read found it.
  void Run(std::vector<SessionStep> steps) {
    session.Steps = std::move(steps);
    session.OnRead = [this](size_t) {
      screens.emplace_back(Screen, Screen + ScreenBytes);
      selected.push_back(SelectedIndex);
      glyphs.emplace_back(FontImage.begin() + 17, FontImage.begin() + 17 + 256 * 16);
    };
    ASSERT_EQ(RunSession(session, SlimglyfMain, {dir / "font.fnt"}), 0);
  }
  bool Pixel(size_t read, int x, int y) const {
    return (screens[read][y * 80 + x / 8] & (0x80 >> (x % 8))) != 0;
  }
  // The screen as read number `read` found it, put back for the text helpers.
  void Show(size_t read) { std::memcpy(Screen, screens[read].data(), ScreenBytes); }
  bool CellShowsGlyph(size_t read, int index, const uint8_t* glyph, bool inverted) const {
    CellPoint cell = Cell8x16(index);
    for (int k = 0; k < 16; k++) {
      uint8_t expected = inverted ? static_cast<uint8_t>(~glyph[k]) : glyph[k];
      if (screens[read][(cell.Y + k) * 80 + cell.X / 8] != expected) return false;
    }
    return true;
  }
  const uint8_t* FontGlyph(int g) const { return font.data() + 17 + g * 16; }

  ScratchDir dir;
  Bytes font;
  Session session;
  std::vector<Bytes> screens;
  std::vector<int16_t> selected;
  std::vector<Bytes> glyphs;
};

TEST_F(SlimglyfScreen, FirstScreenAfterTheFirstPass) {
  Run({At(320, 240), At(320, 240)});
  Show(1);
  EXPECT_EQ(ScreenText(1, 62, 18), "SLIMGLYF  Ver 0.51");
  std::string fileLine = "FILENAME = [" + dir / "font.fnt" + "]";
  EXPECT_EQ(ScreenText(1, 1, static_cast<int16_t>(fileLine.size())), fileLine);
  std::string header = "ID = TESTID  Name = [TESTFONT]  XSize = 8  YSize = 16  CodeType = 0 ";
  EXPECT_EQ(ScreenText(2, 0, static_cast<int16_t>(header.size())), header);
  EXPECT_EQ(ScreenText(3, 0, 20), "  CHAR CODE = 0     ");
  EXPECT_EQ(ScreenText(4, 0, 20), "x = 320, y = 240    ");

  // The table: cell 0 inverted, the others as their glyphs.
  EXPECT_TRUE(CellShowsGlyph(1, 0, FontGlyph(0), true));
  for (int g : {1, 65, 85, 255}) EXPECT_TRUE(CellShowsGlyph(1, g, FontGlyph(g), false)) << g;
  EXPECT_EQ(CellOrigin(85).X, 40);
  EXPECT_EQ(CellOrigin(85).Y, 366);

  // The frame from (98, 98) to (164, 228), one black line inside it.
  for (auto [x, y] : {std::pair{98, 98}, {164, 98}, {98, 228}, {164, 228}, {130, 98}, {98, 150}})
    EXPECT_TRUE(Pixel(1, x, y)) << x << "," << y;
  for (auto [x, y] : {std::pair{99, 99}, {165, 98}, {98, 229}, {163, 227}})
    EXPECT_FALSE(Pixel(1, x, y)) << x << "," << y;

  // The grid and the preview of glyph 0.
  for (int r = 0; r < 16; r++)
    for (int c = 0; c < 8; c++) {
      bool set = (FontGlyph(0)[r] & (0x80 >> c)) != 0;
      EXPECT_EQ(Pixel(1, 100 + 8 * c + 3, 100 + 8 * r + 3), set) << c << "," << r;
      EXPECT_FALSE(Pixel(1, 107 + 8 * c, 100 + 8 * r));
      EXPECT_EQ(Pixel(1, 32 + c, 300 + r), set);
    }
  // The start-up leaves the preview to the loop's first pass.
  for (int r = 0; r < 16; r++)
    for (int c = 0; c < 8; c++) EXPECT_FALSE(Pixel(0, 32 + c, 300 + r)) << "preview before the first pass";

  // Seven buttons; Save, Paste and Undo hidden. A label's first cell holds
  // the left edge of its box, so the text is read from its second cell.
  const std::tuple<int, int, const char*> labels[] = {
      {6, 48, " C l e a r "}, {8, 49, " C o p y "},   {20, 65, " Q u i t "},  {14, 51, " U P "},
      {18, 49, " D O W N "},  {16, 43, " L E F T "}, {16, 54, " R I G H T "}};
  for (auto [row, column, label] : labels)
    EXPECT_EQ(ScreenText(static_cast<int16_t>(row), static_cast<int16_t>(column + 1),
                         static_cast<int16_t>(std::strlen(label) - 1)),
              label + 1);
  for (int y : {160, 192, 320})
    for (int x = 384; x <= 472; x++) EXPECT_FALSE(Pixel(1, x, y - 5)) << x << "," << y;
  EXPECT_TRUE(Pixel(1, 384, 96 - 5)) << "Clear's box";
  EXPECT_TRUE(Pixel(1, 472, 96 + 18));
}

TEST_F(SlimglyfScreen, SelectionMovesStopAtTheEdges) {
  // From each start, the key and where the selection lands.
  const struct {
    int Start;
    int16_t Key;
    int Expected;
  } cases[] = {
      {5, 328, 5}, {5, 336, 85}, {200, 336, 200}, {80, 331, 79}, {0, 331, 0}, {255, 333, 255}, {254, 333, 255},
  };
  for (const auto& c : cases) {
    screens.clear();
    selected.clear();
    glyphs.clear();
    // Select the start by a press on its cell, then press the key.
    CellPoint cell = Cell8x16(c.Start);
    Run({At(cell.X + 1, cell.Y + 1, 1), At(cell.X + 1, cell.Y + 1, 0), Key(c.Key), At(0, 0)});
    ASSERT_EQ(selected[1], c.Start);
    EXPECT_EQ(selected[3], c.Expected) << c.Start << " key " << c.Key;
  }
}

TEST_F(SlimglyfScreen, APressInTheTableSelectsAndMovesTheHighlight) {
  Run({At(45, 370, 1), At(45, 370, 0), At(0, 0)});
  EXPECT_EQ(selected[1], 85);
  EXPECT_TRUE(CellShowsGlyph(1, 85, FontGlyph(85), true));
  EXPECT_TRUE(CellShowsGlyph(1, 0, FontGlyph(0), false)) << "cell 0 restored from its glyph";
}

TEST_F(SlimglyfScreen, AnEditedGlyphShowsInItsCellOnceTheHighlightMoves) {
  // Select 6, clear a pixel of it with a press in the grid, then select 7.
  CellPoint six = Cell8x16(6);
  Run({At(six.X + 1, six.Y + 1, 1), At(six.X + 1, six.Y + 1, 0), At(104, 108, 1), At(104, 108, 0), Key(KeyRight),
       At(0, 0)});
  Bytes edited(glyphs[4].begin() + 6 * 16, glyphs[4].begin() + 7 * 16);
  ASSERT_NE(edited[1], FontGlyph(6)[1]) << "the press painted square (0, 1)";
  EXPECT_TRUE(CellShowsGlyph(4, 6, FontGlyph(6), true)) << "no change while highlighted";
  EXPECT_TRUE(CellShowsGlyph(5, 6, edited.data(), false));
  EXPECT_TRUE(CellShowsGlyph(5, 7, FontGlyph(7), true));
}

TEST_F(SlimglyfScreen, GridBoundsAreExclusive) {
  // (100, 108) is on the grid's left bound: no paint, and no button there.
  Run({At(100, 108, 1), At(100, 108, 0), At(104, 108, 1), At(104, 108, 0), At(0, 0)});
  EXPECT_EQ(glyphs[2], glyphs[0]);
  EXPECT_EQ(glyphs[3][1], static_cast<uint8_t>(FontGlyph(0)[1] ^ 0x80)) << "square (0, 1) inverted";
}

TEST(ButtonHitArea, LeavesOutTheBorderAndReachesBelowTheBox) {
  ResetButtonFlags();
  const Button& clear = ButtonTable[1];  // X 384, Y 96
  const struct {
    int X, Y;
    int16_t Row;
  } cases[] = {
      {clear.X, 100, -1},      {clear.X + 1, 100, 1},  {clear.X + 87, 100, 1}, {clear.X + 88, 100, -1},
      {400, clear.Y - 5, -1},  {400, clear.Y - 4, -1}, {400, clear.Y - 3, 1},  {400, clear.Y + 18, 1},
      {400, clear.Y + 19, 1},  {400, clear.Y + 20, -1}, {400, 320, -1} /* Save hidden */,
  };
  for (const auto& c : cases)
    EXPECT_EQ(HitTestButton(static_cast<int16_t>(c.X), static_cast<int16_t>(c.Y)), c.Row) << c.X << "," << c.Y;
}

TEST_F(SlimglyfScreen, APressTrackedOffTheButtonAndBackRunsItOnce) {
  // Clear pressed, dragged off, back on, released: glyph 0 is cleared.
  Run({At(400, 100, 1), At(300, 50, 1), At(400, 100, 1), At(400, 100, 0), At(0, 0)});
  EXPECT_EQ(glyphs.back(), [&] {
    Bytes g = glyphs[0];
    std::fill(g.begin(), g.begin() + 16, 0);
    return g;
  }());
  // While off the button the highlight is off, and back on when it returns.
  EXPECT_FALSE(Pixel(2, 385, 93));
  EXPECT_TRUE(Pixel(1, 385, 93)) << "the highlight inverts the inside of the box";
}

TEST_F(SlimglyfScreen, APressReleasedOffTheButtonDoesNothing) {
  Run({At(400, 100, 1), At(300, 50, 1), At(300, 50, 0), At(0, 0)});
  EXPECT_EQ(glyphs.back(), glyphs[0]);
  EXPECT_FALSE(Pixel(3, 385, 93)) << "the highlight went off with the pointer";
}

TEST_F(SlimglyfScreen, PositionStaysOnRow4AfterAButtonThatAsksNoRedraw) {
  // Copy returns 0: only the bar is redrawn, and the cursor is left wherever
  // that put it; the position still goes to its own row, not over the code.
  Run({At(400, 132, 1), At(400, 132, 0), At(10, 20), At(10, 20)});
  Show(3);
  EXPECT_EQ(ScreenText(4, 0, 20), "x = 10, y = 20      ");
  EXPECT_EQ(ScreenText(3, 0, 20), "  CHAR CODE = 0     ");
  EXPECT_EQ(ScreenText(10, 49, 10), "P a s t e ") << "Copy shows Paste";
}

TEST_F(SlimglyfScreen, AnUnboundKeyRedrawsNothingAndABoundOneDoes) {
  // Marks in the preview area tell whether the views were redrawn.
  session.Steps = {At(0, 0), Key('q'), At(0, 0), Key(KeyLeft), At(0, 0)};
  std::vector<bool> marked;
  session.OnRead = [&](size_t step) {
    marked.push_back(ScreenPixel(38, 318));
    if (step == 1 || step == 3) Screen[318 * 80 + 4] |= 0x02;  // pixel (38, 318)
  };
  ASSERT_EQ(RunSession(session, SlimglyfMain, {dir / "font.fnt"}), 0);
  EXPECT_TRUE(marked[2]) << "'q' is unbound";
  EXPECT_FALSE(marked[4]) << "Left at glyph 0 changes nothing but redraws";
}

TEST_F(SlimglyfScreen, EveryPassLeavesThePointerShownAsItFoundIt) {
  Run({At(45, 370, 1), At(104, 108, 1), At(120, 140, 1), At(120, 140, 0), At(400, 100, 1), At(300, 50, 1),
       At(400, 100, 1), At(400, 100, 0), At(400, 132, 1), At(400, 132, 0), Key(KeyCtrlC), Key(KeyCtrlV), Key(KeyCtrlX), Key(KeyCtrlZ),
       Key(KeyAltUp), Key(KeyAltLeft), Key(KeyAltRight), Key(KeyAltDown), Key(KeyDown), At(500, 20, 3), At(0, 0)});
  for (size_t i = 0; i < session.ShowCounts.size(); i++) EXPECT_EQ(session.ShowCounts[i], 0) << "read " << i;
}

TEST_F(SlimglyfScreen, TheRightButtonDoesNothing) {
  Run({At(104, 108, 2), At(400, 100, 2), At(400, 100, 0), At(45, 370, 2), At(0, 0)});
  EXPECT_EQ(glyphs.back(), glyphs[0]);
  EXPECT_EQ(selected.back(), 0);
}

}  // namespace

namespace {

// Fonts too large for the layout: the views clip at the screen's edges, and
// glyphs without a visible cell can still be selected with the keys.
TEST(SlimglyfLargeFonts, DrawClippedAndSelectBeyondTheVisibleCells) {
  const struct {
    int XSize, YSize, Beyond;  // a glyph with no visible cell
  } cases[] = {{32, 31, 100}, {16, 62, 150}, {120, 8, 90}, {8, 124, 255}};
  for (const auto& c : cases) {
    ScratchDir dir;
    WriteBytes(dir / "big.fnt", MakeHalfWidthFont(c.XSize, c.YSize, [](int g, int k) {
                 return static_cast<uint8_t>(g ^ (k * 5));
               }));
    Session session;
    for (int i = 0; i < c.Beyond; i++) session.Steps.push_back(Key(KeyRight));
    for (int16_t key : {336, 408, 413, 3, 22}) session.Steps.push_back(Key(key));
    for (int16_t y : {90, 200, 351, 400, 479})
      for (int16_t x : {0, 101, 300, 639}) {
        session.Steps.push_back(At(x, y, 1));
        session.Steps.push_back(At(x, y, 0));
      }
    int16_t reached = -1;
    session.OnRead = [&](size_t step) {
      if (step == static_cast<size_t>(c.Beyond)) reached = SelectedIndex;
    };
    ASSERT_EQ(RunSession(session, SlimglyfMain, {dir / "big.fnt"}), 0) << c.XSize << "x" << c.YSize;
    EXPECT_EQ(reached, c.Beyond) << c.XSize << "x" << c.YSize;
  }
}

}  // namespace

namespace {

// A glyph wider than the grid shows: the grid stops left of the buttons, so
// Save can still be pressed, and a shift brings hidden columns into view.
TEST(SlimglyfLargeFonts, TheGridLeavesTheButtonsReachable) {
  ScratchDir dir;
  Bytes font = MakeHalfWidthFont(48, 20, [](int, int) { return 0; });
  font[17 + 5] = 0x01;  // glyph 0, row 0, pixel 47: outside the shown columns
  WriteBytes(dir / "wide.fnt", font);
  Session session;
  session.Steps = {At(372, 104, 1), At(372, 104, 0), At(400, 324, 1), At(400, 324, 0), Key(KeyAltLeft), Key(KeyAltRight),
                   Key(KeyAltRight), At(0, 0)};
  std::vector<Bytes> screens;
  session.OnRead = [&](size_t) { screens.emplace_back(Screen, Screen + ScreenBytes); };
  ASSERT_EQ(RunSession(session, SlimglyfMain, {dir / "wide.fnt"}), 0);
  auto pixel = [&](size_t read, int x, int y) { return (screens[read][y * 80 + x / 8] & (0x80 >> (x % 8))) != 0; };

  Bytes saved = ReadBytes(dir / "wide.fnt");
  EXPECT_EQ(saved[17 + 4], 0x20) << "the press painted column 34 of row 0, and Save wrote it";
  EXPECT_TRUE(pixel(1, 380, 98)) << "the frame's right edge";
  EXPECT_FALSE(pixel(1, 381, 98));
  // Left, then right twice: pixel 47 comes round to column 0, into the grid.
  EXPECT_FALSE(pixel(6, 103, 103));
  EXPECT_TRUE(pixel(7, 103, 103));
}

}  // namespace
