// The device layer over a fake backend: text in the graphics screen and on the
// console, entering and leaving graphics, the pointer's show counter, key
// decoding and pointer reads.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "fontfile/console_font.h"
#include "core/device.h"
#include "core/device_backend.h"
#include "core/screen.h"

namespace {

using Image = std::vector<uint8_t>;

// What the fake backend hands out and what it saw.
struct FakeState {
  bool OpenSucceeds = true;
  int Opens = 0;
  int Closes = 0;
  // Held at the width the poll returns, so that byte 255 stays positive and distinct from the -1
  // that means no key is waiting.
  std::deque<int16_t> KeyBytes;
  PointerReport Pointer = {0, 0, 0};
  const uint8_t* ScreenSeen = nullptr;
};
// One global, because the backend is a table of plain functions with no argument through which a
// test could pass its own state.
FakeState Fake;

bool FakeOpen() {
  Fake.Opens++;
  return Fake.OpenSucceeds;
}
void FakeClose() { Fake.Closes++; }
PointerReport FakeReadPointer(const uint8_t* screen) {
  Fake.ScreenSeen = screen;
  return Fake.Pointer;
}
int16_t FakePollKeyByte() {
  if (Fake.KeyBytes.empty()) return -1;
  int16_t b = Fake.KeyBytes.front();
  Fake.KeyBytes.pop_front();
  return b;
}
// The empty entries are the title and the two clipboard calls, which no test here makes.
const DeviceBackend FakeBackend = {FakeOpen, FakeClose, FakeReadPointer, FakePollKeyByte, nullptr, nullptr, nullptr};

class Device : public ::testing::Test {
 protected:
  // Renewing the fake before each test lets the tests check exact counts of Opens and Closes, and
  // undoes a refused open or a pointer report left by the test before.
  void SetUp() override {
    Fake = FakeState();
    InstallDeviceBackend(&FakeBackend);
    ResetDevices();
  }
  void TearDown() override { ResetDevices(); }
};

// Writes character c's whole cell into an image, as the console draws it.
void PutCell(Image& image, int row, int column, uint8_t c) {
  // A glyph is 16 bytes, one for each pixel row, and a cell is one byte wide, so the cell at row
  // 2, column 5 starts at byte 32 * 80 + 5 = 2565. The index is not checked: the row must be 0 to
  // 29 and the column 0 to 79.
  const uint8_t* glyph = ConsoleGlyph(c);
  for (int k = 0; k < 16; k++) image[(row * 16 + k) * ScreenRowBytes + column] = glyph[k];
}

::testing::AssertionResult SameScreen(const Image& expected) {
  // Stops at the first byte that differs and turns its index back into a text cell: byte 2565 is
  // pixel row 32, so text row 2, column 5.
  for (int32_t i = 0; i < ScreenBytes; i++)
    if (Screen[i] != expected[i])
      return ::testing::AssertionFailure() << "byte " << i << " (text row " << i / ScreenRowBytes / 16
                                           << ", column " << i % ScreenRowBytes << ") got "
                                           << int(Screen[i]) << " want " << int(expected[i]);
  return ::testing::AssertionSuccess();
}

// --- text in graphics mode -----------------------------------------------

using DeviceText = Device;

TEST_F(DeviceText, ACharacterReplacesItsWholeCellAndAdvances) {
  // The glyph must have both kinds of pixel for "replaces" to mean anything.
  const uint8_t* a = ConsoleGlyph('A');
  bool anySet = false, anyClear = false;
  for (int k = 0; k < 16; k++) {
    anySet |= a[k] != 0;
    anyClear |= a[k] != 0xFF;
  }
  ASSERT_TRUE(anySet && anyClear);

  EnterGraphics();
  // Filled after EnterGraphics, which clears the screen. On a background of ones, drawing that
  // only set pixels would leave the cell solid, so the comparison fails unless the glyph's clear
  // pixels are written too.
  std::memset(Screen, 0xFF, ScreenBytes);
  SetTextCursor(2, 5);
  PrintText("A");
  Image expected(ScreenBytes, 0xFF);
  PutCell(expected, 2, 5, 'A');
  EXPECT_TRUE(SameScreen(expected));
  EXPECT_EQ(TextCursorRow(), 2);
  EXPECT_EQ(TextCursorColumn(), 6);
}

// Where each character lands and where the cursor ends up.
TEST_F(DeviceText, ControlCharactersAndTheLastColumnMoveTheCursor) {
  struct Drawn { int Row, Column; char C; };
  struct Case {
    const char* Name;
    int16_t Row, Column;
    const char* Text;
    std::vector<Drawn> Cells;
    int16_t EndRow, EndColumn;
  };
  // The wrap happens as column 79 is drawn, not when the next character comes. So "x\n" from row 0
  // first moves to row 1, column 0, and the newline then goes on to row 2; "x\r" from row 5 is
  // already on row 6, where the return changes nothing.
  const std::vector<Case> cases = {
      {"plain", 0, 0, "ab", {{0, 0, 'a'}, {0, 1, 'b'}}, 0, 2},
      {"return", 3, 10, "ab\rc", {{3, 10, 'a'}, {3, 11, 'b'}, {3, 0, 'c'}}, 3, 1},
      {"newline", 3, 10, "x\ny", {{3, 10, 'x'}, {4, 0, 'y'}}, 4, 1},
      {"last column wraps at once", 0, 79, "x", {{0, 79, 'x'}}, 1, 0},
      {"newline after the last column", 0, 79, "x\n", {{0, 79, 'x'}}, 2, 0},
      {"return after the last column", 5, 79, "x\r", {{5, 79, 'x'}}, 6, 0},
      {"wrap carries on", 0, 78, "xyz", {{0, 78, 'x'}, {0, 79, 'y'}, {1, 0, 'z'}}, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Entering again clears the cells of the case before, so each expected image can start from
    // zeros.
    EnterGraphics();
    SetTextCursor(c.Row, c.Column);
    PrintText("%s", c.Text);
    Image expected(ScreenBytes, 0);
    for (const Drawn& d : c.Cells) PutCell(expected, d.Row, d.Column, static_cast<uint8_t>(d.C));
    EXPECT_TRUE(SameScreen(expected));
    EXPECT_EQ(TextCursorRow(), c.EndRow);
    EXPECT_EQ(TextCursorColumn(), c.EndColumn);
  }
}

TEST_F(DeviceText, NothingIsDrawnBelowTheLastRowOrOffTheScreen) {
  EnterGraphics();
  SetTextCursor(29, 79);
  // The 'a' fills the last cell and the cursor wraps to row 30; 'b', the newline and "cd" then
  // fall below the screen. The 'a' must stay where it is, which also shows that the screen does
  // not scroll.
  PrintText("ab\ncd");
  Image expected(ScreenBytes, 0);
  PutCell(expected, 29, 79, 'a');
  EXPECT_TRUE(SameScreen(expected));

  struct Place { int16_t Row, Column; };
  // The screen is not cleared between places, so the expected image still holds the 'a'. Column 80
  // matters because its byte offset, unchecked, would land in column 0 of the next pixel row.
  for (Place p : {Place{30, 0}, Place{-1, 5}, Place{5, -1}, Place{5, 80}, Place{1000, 1000}}) {
    SetTextCursor(p.Row, p.Column);
    PrintText("W");
    EXPECT_TRUE(SameScreen(expected)) << "cursor " << p.Row << "," << p.Column;
  }
}

TEST_F(DeviceText, TextGoesToStandardOutputOutsideGraphicsMode) {
  testing::internal::CaptureStdout();
  PrintText("hello %d\n", 5);
  uint8_t mode = EnterGraphics();
  PrintText("in graphics");
  LeaveGraphics(mode);
  PrintText("bye");
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "hello 5\nbye");
  // Only the graphics text reached the screen.
  Image expected(ScreenBytes, 0);
  const std::string shown = "in graphics";
  // No cursor was set, so this also checks that text starts at row 0, column 0 after entering
  // graphics, and that leaving graphics keeps the screen's bytes.
  for (size_t i = 0; i < shown.size(); i++) PutCell(expected, 0, static_cast<int>(i), static_cast<uint8_t>(shown[i]));
  EXPECT_TRUE(SameScreen(expected));
}

// --- entering and leaving graphics, the pointer counter ---------------------

TEST_F(Device, EnterGraphicsClearsTheScreenAndShowsThePointer) {
  // Dirtied first, so that the zeros found afterwards must come from EnterGraphics.
  std::memset(Screen, 0xFF, ScreenBytes);
  EXPECT_EQ(CurrentVideoMode(), TextVideoMode);
  EXPECT_EQ(EnterGraphics(), TextVideoMode);
  EXPECT_EQ(CurrentVideoMode(), GraphicsVideoMode);
  EXPECT_EQ(MouseShowCount(), 0);
  EXPECT_TRUE(SameScreen(Image(ScreenBytes, 0)));
  EXPECT_EQ(Fake.Opens, 1);
}

TEST_F(Device, EnterGraphicsWithoutAPointerPrintsAndEndsWithStatusOne) {
  Fake.OpenSucceeds = false;
  testing::internal::CaptureStdout();
  int status = -1;
  try {
    EnterGraphics();
    // Reached only if the failed open did not throw; the status would then still be -1.
    ADD_FAILURE() << "EnterGraphics returned";
  } catch (const ProgramEnd& end) {
    status = end.Status;
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "mouse not installed\n");
  EXPECT_EQ(status, 1);
  EXPECT_EQ(CurrentVideoMode(), TextVideoMode);

  // Through RunProgram the early end becomes the program's status.
  static bool pastEnter;
  // Being static, it needs no capture in the lambda, but it outlives the test body, so it is reset
  // here in case the test runs more than once in a process.
  pastEnter = false;
  testing::internal::CaptureStdout();
  int runStatus = RunProgram(
      [](int, char**) {
        EnterGraphics();
        pastEnter = true;
        // Differs from the expected 1, so that status can come only from the early end.
        return 7;
      },
      0, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "mouse not installed\n");
  EXPECT_EQ(runStatus, 1);
  EXPECT_FALSE(pastEnter);
}

TEST_F(Device, HidesAndShowsNestAsACountedPair) {
  EnterGraphics();
  MouseHide();
  MouseHide();
  MouseShow();
  EXPECT_LT(MouseShowCount(), 0) << "one show must not undo two hides";
  MouseShow();
  EXPECT_EQ(MouseShowCount(), 0);
}

TEST_F(Device, LeaveGraphicsHidesThePointerAndReturnsToText) {
  uint8_t mode = EnterGraphics();
  LeaveGraphics(mode);
  EXPECT_LT(MouseShowCount(), 0);
  EXPECT_EQ(CurrentVideoMode(), TextVideoMode);
  EXPECT_EQ(Fake.Closes, 1);
}

// --- keys and the pointer -----------------------------------------------------

TEST_F(Device, ReadKeyDecodesOrdinaryAndExtendedKeys) {
  struct Case { std::vector<int16_t> Bytes; std::vector<KeyCode> Reads; };
  // A zero byte announces a scan code, and the key reads as 256 plus that code: 0, 72 gives 328.
  // Both bytes go in one read, so 97, 0, 80, 13 makes three keys and then NoKey.
  const Case cases[] = {
      {{0, 72}, {328, NoKey}},     // Up
      {{97}, {97, NoKey}},         // 'a' in one read
      {{}, {NoKey}},
      {{3}, {3}},                  // Ctrl-C is an ordinary byte
      {{0, 45}, {301}},            // Alt-X
      {{0, 152}, {408}},           // Alt-Up
      {{255}, {255}},
      {{0}, {NoKey, NoKey}},       // a zero byte with no scan code after it
      {{97, 0, 80, 13}, {97, 336, 13, NoKey}},
  };
  EnterGraphics();
  for (const Case& c : cases) {
    // Replaces whatever the case before left unread.
    Fake.KeyBytes.assign(c.Bytes.begin(), c.Bytes.end());
    for (size_t i = 0; i < c.Reads.size(); i++)
      EXPECT_EQ(ReadKey(), c.Reads[i]) << "read " << i << " of bytes starting " << (c.Bytes.empty() ? -1 : c.Bytes[0]);
  }
}

TEST_F(Device, MouseReadSplitsTheButtonsAndClampsThePosition) {
  struct Case { PointerReport Report; MouseState Want; };
  // Bit 0 is the left button and bit 1 the right, so 3 reads as both held. Positions are pulled to
  // 0..639 and 0..479, so 700, 500 becomes 639, 479.
  const Case cases[] = {
      {{10, 20, 3}, {10, 20, 1, 1}},  {{5, 6, 1}, {5, 6, 1, 0}},     {{5, 6, 2}, {5, 6, 0, 1}},
      {{639, 479, 0}, {639, 479, 0, 0}}, {{-5, -7, 0}, {0, 0, 0, 0}}, {{700, 500, 1}, {639, 479, 1, 0}},
  };
  EnterGraphics();
  for (const Case& c : cases) {
    Fake.Pointer = c.Report;
    MouseState m = MouseRead();
    SCOPED_TRACE("report " + std::to_string(c.Report.X) + "," + std::to_string(c.Report.Y) + " buttons " +
                 std::to_string(c.Report.Buttons));
    EXPECT_EQ(m.X, c.Want.X);
    EXPECT_EQ(m.Y, c.Want.Y);
    EXPECT_EQ(m.Left, c.Want.Left);
    EXPECT_EQ(m.Right, c.Want.Right);
  }
  // The backend is shown the screen on each read.
  EXPECT_EQ(Fake.ScreenSeen, Screen);
}

}  // namespace
