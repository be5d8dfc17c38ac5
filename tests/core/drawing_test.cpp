// The drawing primitives against a pixel-by-pixel model of the screen: every
// case compares all 38400 bytes, so a stray write anywhere (a wrapped scan
// line, a neighbouring byte, a row past the end) shows up as a difference.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/drawing.h"
#include "core/screen.h"

namespace {

using Image = std::vector<uint8_t>;

// A copy by value, so an expected image taken before a draw does not follow later writes to
// Screen.
Image CurrentScreen() { return Image(Screen, Screen + ScreenBytes); }
// Copies ScreenBytes bytes whatever the image's own length, so the image must be at least that
// long.
void LoadScreen(const Image& image) { std::memcpy(Screen, image.data(), ScreenBytes); }

// An irregular pattern, so that set, clear and invert each have both kinds of
// pixel to act on and a misplaced byte cannot go unnoticed.
Image Pattern() {
  Image image(ScreenBytes);
  // 37 is odd, so i * 37 runs through all 256 byte values before it repeats, and the i >> 7 term
  // shifts the sequence by 11 every 128 bytes. Byte 0 is 0x5A, byte 1 is 0x7F and byte 128 is
  // 0xE5.
  for (int32_t i = 0; i < ScreenBytes; i++) image[i] = static_cast<uint8_t>(i * 37 + (i >> 7) * 11 + 0x5A);
  return image;
}

// Model pixels.
bool Get(const Image& image, int x, int y) {
  // The leftmost pixel of a byte is its highest bit: x = 10 is in byte 1, shifted down by 7 - 2 =
  // 5, that is mask 0x20. There is no range check here, so callers pass only points on the screen.
  return (image[y * ScreenRowBytes + x / 8] >> (7 - x % 8)) & 1;
}
// Off-screen points are silently dropped, as the primitives do.
void Put(Image& image, int x, int y, bool on) {
  // The check has to come before the index is formed. Division rounds toward zero, so x = -3 would
  // give byte 0 of the row together with a negative shift count.
  if (x < 0 || x >= ScreenWidth || y < 0 || y >= ScreenHeight) return;
  uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
  if (on) image[y * ScreenRowBytes + x / 8] |= bit;
  else image[y * ScreenRowBytes + x / 8] &= static_cast<uint8_t>(~bit);
}

enum class Op { Set, Clear, Invert };
const char* OpName(Op op) { return op == Op::Set ? "set" : op == Op::Clear ? "clear" : "invert"; }

// Applies one operation to one pixel of the model. Inverting is not idempotent, so a caller visits
// each pixel once per draw.
void ModelPixel(Image& image, int x, int y, Op op) {
  // Put makes the same check, but Invert calls Get first, and Get would read outside the image for
  // a point off the screen.
  if (x < 0 || x >= ScreenWidth || y < 0 || y >= ScreenHeight) return;
  switch (op) {
    case Op::Set: Put(image, x, y, true); break;
    case Op::Clear: Put(image, x, y, false); break;
    case Op::Invert: Put(image, x, y, !Get(image, x, y)); break;
  }
}

// Lets a test loop over the three operations with one call, the drawing counterpart of ModelPixel.
void DrawSpan(Op op, int16_t x, int16_t y, int16_t w) {
  switch (op) {
    case Op::Set: SetSpan(x, y, w); break;
    case Op::Clear: ClearSpan(x, y, w); break;
    case Op::Invert: InvertSpan(x, y, w); break;
  }
}

// Names the first differing byte, which is what one needs to see the fault.
::testing::AssertionResult SameScreen(const Image& expected) {
  // Equal screens are the usual result and are settled by one memcmp; the byte loop runs only to
  // locate a difference.
  if (std::memcmp(Screen, expected.data(), ScreenBytes) == 0) return ::testing::AssertionSuccess();
  for (int32_t i = 0; i < ScreenBytes; i++)
    if (Screen[i] != expected[i]) {
      char text[120];
      // With offsets up to 38399 the message stays near 60 characters, well inside the buffer, and
      // snprintf would cut a longer one instead of overrunning it.
      std::snprintf(text, sizeof text, "byte %d (row %d, byte %d of the row): got 0x%02X, want 0x%02X",
                    i, i / ScreenRowBytes, i % ScreenRowBytes, Screen[i], expected[i]);
      return ::testing::AssertionFailure() << text;
    }
  return ::testing::AssertionSuccess();
}

// Screen is one global buffer shared by all these tests. Blanking it on both sides of a test keeps
// a drawing from leaking into the next one, and lets a test that loads no image of its own count
// on zeros.
class Drawing : public ::testing::Test {
 protected:
  void SetUp() override { std::memset(Screen, 0, ScreenBytes); }
  void TearDown() override { std::memset(Screen, 0, ScreenBytes); }
};

// --- spans ---------------------------------------------------------------

struct SpanCase {
  // A span and its effect worked out by hand. Bytes of the row that Masks does not list must stay
  // as they were, so an empty list means that nothing is drawn.
  int16_t X;
  int16_t Width;
  std::vector<std::pair<int, uint8_t>> Masks;  // byte of the row, bits changed
};

// Checks the spans against literal masks instead of the pixel model, so that a mistake shared by
// the model and the primitives would still show.
TEST_F(Drawing, SpansChangeExactlyTheMaskedBytesOfTheirRow) {
  std::vector<std::pair<int, uint8_t>> all;
  for (int b = 0; b < 80; b++) all.push_back({b, 0xFF});
  // x = 10, w = 3 covers pixels 10 to 12, bits 0x20, 0x10 and 0x08 of byte 1, hence 0x38. x = 630,
  // w = 40 is cut at column 639, leaving two pixels in byte 78 and all of byte 79. x = -5, w = 8
  // keeps only columns 0 to 2, hence 0xE0. The widths of 32767 try the ends of the int16_t range:
  // from -100 the span covers the whole row, from -32768 it ends at -2 and draws nothing.
  const std::vector<SpanCase> cases = {
      {10, 3, {{1, 0x38}}},
      {4, 12, {{0, 0x0F}, {1, 0xFF}}},
      {0, 640, all},
      {8, 8, {{1, 0xFF}}},
      {6, 3, {{0, 0x03}, {1, 0x80}}},
      {630, 40, {{78, 0x03}, {79, 0xFF}}},
      {-5, 8, {{0, 0xE0}}},
      {-100, 32767, all},
      {639, 1, {{79, 0x01}}},
      {640, 5, {}},
      {5, 0, {}},
      {5, -3, {}},
      {-32768, 32767, {}},
  };
  const int16_t row = 7;
  for (const SpanCase& c : cases)
    for (Op op : {Op::Set, Op::Clear, Op::Invert}) {
      SCOPED_TRACE(std::string(OpName(op)) + " x=" + std::to_string(c.X) + " w=" + std::to_string(c.Width));
      // A background on which the operation is visible: setting needs clear pixels, clearing needs
      // set ones, and inverting gets a mixture of both.
      const uint8_t before = op == Op::Clear ? 0xFF : op == Op::Set ? 0x00 : 0x5A;
      std::memset(Screen, before, ScreenBytes);
      Image expected = CurrentScreen();
      for (const auto& m : c.Masks) {
        uint8_t& b = expected[row * ScreenRowBytes + m.first];
        b = op == Op::Set ? (b | m.second) : op == Op::Clear ? (b & ~m.second) : (b ^ m.second);
      }
      DrawSpan(op, c.X, row, c.Width);
      EXPECT_TRUE(SameScreen(expected));
    }
}

// Every start column with a spread of widths, and every width from a few
// start columns, against the model; rows at the top, middle and last line.
TEST_F(Drawing, SpansMatchThePixelModelForManyPositionsAndWidths) {
  // The starting screen for every span. It is never drawn on, so it can restore both Screen and
  // the model.
  const Image base = Pattern();
  std::vector<std::pair<int, int>> spans;
  for (int x = -10; x < 650; x++)
    for (int w : {1, 2, 7, 8, 9, 15, 16, 17, 100, 640}) spans.push_back({x, w});
  for (int x : {-9, 0, 1, 7, 8, 13, 320, 632, 639})
    for (int w = 0; w <= 650; w++) spans.push_back({x, w});
  // Counted over all three operations: after five failures the loops stop, so that a broken
  // primitive does not print thousands of messages.
  int failures = 0;
  Image expected = base;
  for (Op op : {Op::Set, Op::Clear, Op::Invert})
    for (size_t i = 0; i < spans.size() && failures < 5; i++) {
      const int x = spans[i].first, w = spans[i].second;
      // The row follows from the index of the span, so the three rows take turns without tripling
      // the number of draws.
      const int y = i % 3 == 0 ? 0 : i % 3 == 1 ? 240 : 479;
      // The model works in int and drops each off-screen pixel by itself, so it needs no clipping
      // arithmetic that could share an error with the span code.
      for (int p = x; p < x + w; p++) ModelPixel(expected, p, y, op);
      LoadScreen(base);
      DrawSpan(op, static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(w));
      ::testing::AssertionResult same = SameScreen(expected);
      if (!same) {
        failures++;
        ADD_FAILURE() << OpName(op) << " x=" << x << " y=" << y << " w=" << w << ": " << same.message();
      }
      // Only row y of the model differs from the base, so only it goes back.
      std::memcpy(&expected[y * ScreenRowBytes], &base[y * ScreenRowBytes], ScreenRowBytes);
    }
}

// The rows lie just outside the screen and far outside it. At row -1 an unchecked offset would
// begin 80 bytes before the buffer, and at row 480 just past its end, so the call has to leave
// before touching memory.
TEST_F(Drawing, SpansOffTheTopOrBottomDrawNothing) {
  const Image base = Pattern();
  for (int16_t y : {-1, -200, 480, 1000})
    for (Op op : {Op::Set, Op::Clear, Op::Invert}) {
      LoadScreen(base);
      DrawSpan(op, 0, y, 640);
      EXPECT_TRUE(SameScreen(base)) << OpName(op) << " y=" << y;
    }
}

// --- vertical lines and outlines ------------------------------------------

TEST_F(Drawing, VerticalLineSetsOneColumnClippedToTheScreen) {
  struct Case { int16_t X, Y, Length; };
  // Among the cases, y = 470 with length 30 keeps rows 470 to 479, and y = -3 with length 10 keeps
  // rows 0 to 6. Lengths of zero or less draw nothing, and columns -1 and 640 must not end up in a
  // neighbouring row.
  const Case cases[] = {{0, 0, 1},    {13, 20, 50},   {639, 470, 30}, {5, -3, 10},
                        {7, -50, 10}, {100, 479, 5},  {-1, 0, 10},    {640, 0, 10},
                        {20, 10, 0},  {20, 10, -5},   {200, 0, 480},  {3, 480, 4}};
  const Image base = Pattern();
  for (const Case& c : cases) {
    SCOPED_TRACE("x=" + std::to_string(c.X) + " y=" + std::to_string(c.Y) + " len=" + std::to_string(c.Length));
    Image expected = base;
    // The loop does not run for a length of 0 or -5, so the expected screen is then the untouched
    // pattern.
    for (int i = 0; i < c.Length; i++) ModelPixel(expected, c.X, c.Y + i, Op::Set);
    LoadScreen(base);
    VerticalLine(c.X, c.Y, c.Length);
    EXPECT_TRUE(SameScreen(expected));
  }
}

// The box reaches columns 0 to 3 and rows 0 to 1, 4 x 2 = 8 pixels, and with only two rows each of
// them belongs to the border.
TEST_F(Drawing, OutlineBoxOfWidthThreeHeightTwoSetsItsEightPixels) {
  OutlineBox(0, 0, 3, 2);
  Image expected(ScreenBytes, 0);
  for (int x = 0; x <= 3; x++)
    for (int y = 0; y <= 1; y++) Put(expected, x, y, true);
  EXPECT_TRUE(SameScreen(expected));
}

// The outline spans columns x..x+w (one wider than w) and rows y..y+h-1.
TEST_F(Drawing, OutlineBoxDrawsOnlyTheBorderOfItsCoveredArea) {
  struct Case { int16_t X, Y, W, H; };
  // Width 0 makes the left and right edges the same column, height 1 makes the top and bottom the
  // same row, and height 2 leaves no inside. Width 639 from column 0 puts the right edge on column
  // 639, the last one. The final case runs from column 600 to 650 and row -10 to 489, so only its
  // left edge is visible.
  const Case cases[] = {{100, 50, 20, 10}, {5, 5, 0, 4},     {10, 10, 7, 1},   {10, 10, 7, 2},
                        {0, 0, 639, 480},  {630, 470, 20, 20}, {-5, -3, 10, 6}, {-20, 100, 15, 3},
                        {600, -10, 50, 500}};
  for (const Case& c : cases) {
    SCOPED_TRACE("x=" + std::to_string(c.X) + " y=" + std::to_string(c.Y) + " w=" + std::to_string(c.W) +
                 " h=" + std::to_string(c.H));
    Image expected(ScreenBytes, 0);
    for (int x = c.X; x <= c.X + c.W; x++)
      for (int y = c.Y; y < c.Y + c.H; y++)
        if (x == c.X || x == c.X + c.W || y == c.Y || y == c.Y + c.H - 1) Put(expected, x, y, true);
    // The boxes overlap from case to case, so the screen is blanked each time to match the fresh
    // expected image.
    std::memset(Screen, 0, ScreenBytes);
    OutlineBox(c.X, c.Y, c.W, c.H);
    EXPECT_TRUE(SameScreen(expected));
  }
}

// --- filled boxes -----------------------------------------------------------

TEST_F(Drawing, FillBoxMatchesTheModelInEachModeAndClips) {
  struct Case { int16_t X, Y, W, H; };
  // The clipped cases cut from different sides: (-20, -20) with size 30 x 25 leaves columns 0 to 9
  // of rows 0 to 4, and y = -500 with height 501 leaves row 0 alone, in columns 100 to 108.
  const Case cases[] = {{3, 3, 10, 5},       {0, 0, 640, 480},   {600, 470, 100, 50}, {-20, -20, 30, 25},
                        {250, 100, 1, 1},    {9, 477, 22, 3},    {17, 200, 7, 300},   {100, -500, 9, 501}};
  const Image base = Pattern();
  for (const Case& c : cases)
    for (Op op : {Op::Set, Op::Clear, Op::Invert}) {
      SCOPED_TRACE(std::string(OpName(op)) + " x=" + std::to_string(c.X) + " y=" + std::to_string(c.Y) +
                   " w=" + std::to_string(c.W) + " h=" + std::to_string(c.H));
      // Rebuilt from the pattern for each operation, because the model draws into it and a second
      // pass would start from changed pixels.
      Image expected = base;
      for (int y = c.Y; y < c.Y + c.H; y++)
        for (int x = c.X; x < c.X + c.W; x++) ModelPixel(expected, x, y, op);
      LoadScreen(base);
      const int16_t mode = op == Op::Set ? FillSet : op == Op::Clear ? FillClear : FillInvert;
      FillBox(c.X, c.Y, c.W, c.H, mode);
      EXPECT_TRUE(SameScreen(expected));
    }
}

TEST_F(Drawing, FillBoxWithUnknownModeOrNoAreaChangesNothing) {
  struct Case { int16_t W, H, Mode; };
  // The first three cases have a good area but a mode that is none of the three fills; the others
  // have a good mode but a width or height of zero or less. Each case therefore has a single
  // reason to draw nothing.
  const Case cases[] = {{50, 50, 3}, {50, 50, -1}, {50, 50, 100}, {50, 0, FillSet},
                        {50, 0, FillClear}, {50, -4, FillInvert}, {0, 50, FillSet}, {-7, 50, FillInvert}};
  const Image base = Pattern();
  for (const Case& c : cases) {
    LoadScreen(base);
    FillBox(30, 30, c.W, c.H, c.Mode);
    EXPECT_TRUE(SameScreen(base)) << "w=" << c.W << " h=" << c.H << " mode=" << c.Mode;
  }
}

// --- bitmaps ----------------------------------------------------------------

TEST_F(Drawing, BlitOfAFullByteAtColumnThreeStraddlesTwoBytes) {
  // Eight pixels from column 3 cover columns 3 to 10: five land in the low bits of byte 0 (0x1F)
  // and three in the high bits of byte 1 (0xE0).
  const uint8_t bitmap[] = {0xFF};
  BlitBitmap(3, 0, 8, 1, bitmap);
  Image expected(ScreenBytes, 0);
  expected[0] = 0x1F;
  expected[1] = 0xE0;
  EXPECT_TRUE(SameScreen(expected));

  // Over a pattern it only adds pixels.
  const Image base = Pattern();
  LoadScreen(base);
  BlitBitmap(3, 0, 8, 1, bitmap);
  expected = base;
  expected[0] |= 0x1F;
  expected[1] |= 0xE0;
  EXPECT_TRUE(SameScreen(expected));
}

// A 13x5 bitmap (two bytes a row, padding bits clear) at positions aligned,
// unaligned, left of, right of, above and below the screen.
TEST_F(Drawing, BlitBitmapOrsItsPixelsAndClipsAtEveryEdge) {
  const int w = 13, h = 5, r = 2;
  // Starts out all zero, and the loop below visits only the 13 real columns, so the three padding
  // bits of each row stay clear.
  std::vector<uint8_t> bitmap(r * h);
  for (int i = 0; i < h; i++)
    for (int j = 0; j < w; j++)
      if ((i * 7 + j * 3) % 5 != 1) bitmap[i * r + j / 8] |= static_cast<uint8_t>(0x80 >> (j % 8));
  struct Case { int16_t X, Y; };
  // The positions step across each edge: at x = -12 only the last bitmap column is left, on screen
  // column 0, and at x = -13 nothing is. At y = 477 three of the five rows fit, and at y = -5 the
  // whole bitmap lies above the screen.
  const Case cases[] = {{0, 0},     {8, 10},    {3, 10},    {630, 20},  {636, 20}, {639, 30}, {-3, 40},
                        {-9, 40},   {-12, 50},  {-13, 50},  {100, -2},  {100, 477}, {-5, 478}, {635, -4},
                        {640, 60},  {100, 480}, {100, -5}};
  const Image base = Pattern();
  for (const Case& c : cases)
    for (bool onPattern : {false, true}) {
      SCOPED_TRACE("x=" + std::to_string(c.X) + " y=" + std::to_string(c.Y) + (onPattern ? " on pattern" : ""));
      // The blank screen shows pixels set by mistake, and the pattern shows pixels that clear
      // bitmap bits have wrongly erased.
      Image expected = onPattern ? base : Image(ScreenBytes, 0);
      for (int i = 0; i < h; i++)
        for (int j = 0; j < w; j++)
          if ((bitmap[i * r + j / 8] >> (7 - j % 8)) & 1) ModelPixel(expected, c.X + j, c.Y + i, Op::Set);
      LoadScreen(onPattern ? base : Image(ScreenBytes, 0));
      BlitBitmap(c.X, c.Y, w, h, bitmap.data());
      EXPECT_TRUE(SameScreen(expected));
    }
}

// Bytes of consecutive rows are adjacent, so the half of the glyph that does not fit at column 636
// would appear at the left of the next row if it were written.
TEST_F(Drawing, BlitAtTheRightEdgeLeavesTheNextRowAlone) {
  const uint8_t glyph[] = {0xFF, 0xFF};
  BlitBitmap(636, 5, 8, 2, glyph);
  // The glyph occupies rows 5 and 6, so its overflow would show in rows 6 and 7.
  for (int x = 0; x < 8; x++) EXPECT_FALSE(ScreenPixel(static_cast<int16_t>(x), 6)) << "column " << x;
  for (int x = 0; x < 8; x++) EXPECT_FALSE(ScreenPixel(static_cast<int16_t>(x), 7)) << "column " << x;
  // Columns 636 to 639 are the low four bits of the row's last byte, number 79.
  EXPECT_EQ(Screen[5 * 80 + 79], 0x0F);
  EXPECT_EQ(Screen[6 * 80 + 79], 0x0F);
}

// --- the zoom grid -------------------------------------------------------------

TEST_F(Drawing, ZoomGridOfOneSetPixelSetsItsSquareAndClearsTheOthers) {
  // On a fully set screen the squares of clear bitmap pixels show up as holes, and the gaps
  // between squares can be seen to keep their old value.
  std::memset(Screen, 0xFF, ScreenBytes);
  const uint8_t bitmap[] = {0x80};
  DrawZoomGrid(100, 100, 8, 1, bitmap);
  // The range goes five pixels or more beyond the drawn area on each side, so spilling over an
  // edge is caught too.
  for (int y = 95; y < 115; y++)
    for (int x = 95; x < 175; x++) {
      bool inRow = y >= 100 && y < 107;
      // Eight squares start 8 pixels apart at column 100; the last column of each step is the gap,
      // so x = 107 is outside any square.
      bool inSquare = x >= 100 && x < 164 && (x - 100) % 8 != 7;
      // The first square, columns 100 to 106, belongs to the set pixel and stays set. The other
      // seven, from column 108 on, are cleared, and everything else keeps the 1 it started with.
      bool want = !(inRow && inSquare && x >= 108);
      ASSERT_EQ(ScreenPixel(static_cast<int16_t>(x), static_cast<int16_t>(y)), want) << x << "," << y;
    }
}

// Turns each bitmap pixel into a 7 x 7 square on an 8-pixel grid. Clear pixels are drawn as well,
// as cleared squares, while the eighth row and column of each step keep the base image. Pixel j =
// 2 covers columns x0 + 16 to x0 + 22.
Image ZoomModel(const Image& base, int x0, int y0, int w, int h, const std::vector<uint8_t>& bitmap) {
  Image expected = base;
  // Bitmap rows are rounded up to whole bytes: widths 10 and 13 take 2 bytes, 127 takes 16.
  const int r = (w + 7) / 8;
  for (int i = 0; i < h; i++)
    for (int j = 0; j < w; j++) {
      Op op = (bitmap[i * r + j / 8] >> (7 - j % 8)) & 1 ? Op::Set : Op::Clear;
      for (int dy = 0; dy < 7; dy++)
        for (int dx = 0; dx < 7; dx++) ModelPixel(expected, x0 + 8 * j + dx, y0 + 8 * i + dy, op);
    }
  return expected;
}

TEST_F(Drawing, ZoomGridMatchesTheModelIncludingClippedAndLargestGlyphs) {
  struct Case { int16_t X, Y, W, H; };
  // A glyph of 127 x 127 spreads over 1015 pixels each way, more than the screen holds, so it is
  // clipped at the right and bottom even when drawn from (0, 0).
  const Case cases[] = {{10, 10, 10, 3}, {-20, 460, 10, 3}, {600, -15, 13, 4}, {100, 100, 127, 127},
                        {0, 0, 127, 127}};
  const Image base = Pattern();
  for (const Case& c : cases) {
    SCOPED_TRACE("x=" + std::to_string(c.X) + " y=" + std::to_string(c.Y) + " " + std::to_string(c.W) + "x" +
                 std::to_string(c.H));
    const int r = (c.W + 7) / 8;
    std::vector<uint8_t> bitmap(r * c.H);
    // The bits beyond the glyph's width are not masked off here: for width 10, byte 1 is 0x66 and
    // has some set. The model reads only the first W columns, so the grid must ignore them as
    // well.
    for (size_t i = 0; i < bitmap.size(); i++) bitmap[i] = static_cast<uint8_t>(i * 73 + 29);
    const Image expected = ZoomModel(base, c.X, c.Y, c.W, c.H, bitmap);
    LoadScreen(base);
    DrawZoomGrid(c.X, c.Y, c.W, c.H, bitmap.data());
    EXPECT_TRUE(SameScreen(expected));
  }
}

}  // namespace
