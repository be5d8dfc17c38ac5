// Saving from slimglyf's Save button during a session: the file and its
// backup, the button's flag, and what is redrawn after a save and a failure.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "core/button_bar.h"
#include "core/keys.h"
#include "core/screen.h"
#include "slimglyf/slimglyf_main.h"
#include "slimglyf/whole_font_store.h"
#include "tests/support/session_backend.h"
#include "tests/support/test_support.h"

namespace {

// Glyph 0's byte 1 is 0 + 1 * 3 = 0x03, so its two leftmost pixels start clear.
uint8_t Pattern(int g, int k) { return static_cast<uint8_t>(g + k * 3); }

// A point inside Save's box, whose left edge is at x 384 and whose top is at y 315.
constexpr int16_t SaveX = 400, SaveY = 324;

class SlimglyfSave : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = dir / "fonts";
    mkdir(folder.c_str(), 0755);
    font = folder + "/font.fnt";
    original = MakeHalfWidthFont(8, 16, Pattern, {0xEE, 0xFF});
    WriteBytes(font, original);
  }
  // The whole session runs inside this call, so Steps and OnRead have to be set before it.
  void Run() { ASSERT_EQ(RunSession(session, SlimglyfMain, {font}), 0); }
  // Glyph 0's byte 1 with pixel 0 of it inverted: what a press at (104, 108) makes.
  Bytes WithSquare01Inverted(Bytes bytes) const {
    // The glyphs start after 17 header bytes, one byte a row at this width. Squares are 8 pixels
    // wide from (100, 100), so (104, 108) is column 0 of row 1: 0x03 becomes 0x83.
    bytes[17 + 1] ^= 0x80;
    return bytes;
  }

  ScratchDir dir;
  std::string folder, font;
  Bytes original;
  Session session;
};

TEST_F(SlimglyfSave, TwoSavesFromTheButtonKeepOneBackup) {
  std::vector<int16_t> saveShown;
  Bytes afterFirst;
  session.Steps = {At(104, 108, 1), At(104, 108, 0), At(SaveX, SaveY, 1), At(SaveX, SaveY, 0), At(0, 0),
                   At(112, 108, 1), At(112, 108, 0), At(SaveX, SaveY, 1), At(SaveX, SaveY, 0), At(0, 0)};
  // Read n comes before event n is handed over, so it sees what events 0 to n - 1 did; ten events
  // give eleven reads.
  session.OnRead = [&](size_t step) {
    saveShown.push_back(ButtonTable[SaveRow].Visible);
    if (step == 5) afterFirst = ReadBytes(font);
  };
  Run();
  Bytes first = WithSquare01Inverted(original);
  EXPECT_EQ(afterFirst, first);
  Bytes second = first;
  // The press at (112, 108) is one square to the right, in the same byte: 0x83 becomes 0xC3.
  second[17 + 1] ^= 0x40;
  EXPECT_EQ(ReadBytes(font), second);
  // The second save must not replace the backup with the first save's result.
  EXPECT_EQ(ReadBytes(folder + "/font.bak"), original);
  // Shown from the pass that painted until the release on Save, twice.
  EXPECT_EQ(saveShown, (std::vector<int16_t>{0, 1, 1, 1, 0, 0, 1, 1, 1, 0, 0}));
  EXPECT_EQ(ListDir(folder).size(), 2u);
}

TEST_F(SlimglyfSave, ASaveClearsTheButtonAndRedrawsNoView) {
  std::vector<bool> marked, saveBoxDrawn;
  session.Steps = {At(104, 108, 1), At(104, 108, 0), At(SaveX, SaveY, 1), At(SaveX, SaveY, 0), At(0, 0)};
  session.OnRead = [&](size_t step) {
    marked.push_back(ScreenPixel(38, 318));
    saveBoxDrawn.push_back(ScreenPixel(384, 320 - 5));
    // Byte 4 of a row covers x 32 to 39, so 0x02 is pixel (38, 318). It lies below the glyph's 16
    // preview rows, and a redraw of the views wipes it.
    if (step == 2) Screen[318 * 80 + 4] |= 0x02;  // a mark in the preview area
  };
  Run();
  EXPECT_TRUE(saveBoxDrawn[2]);
  EXPECT_FALSE(saveBoxDrawn[4]) << "the bar is redrawn after the press";
  EXPECT_TRUE(marked[4]) << "a successful save asks for no redraw of the views";
}

TEST_F(SlimglyfSave, AFailedSaveKeepsTheButtonAndALaterOneSucceeds) {
  std::vector<int16_t> saveShown;
  std::vector<bool> marked;
  session.Steps = {At(104, 108, 1), At(104, 108, 0), At(SaveX, SaveY, 1), At(SaveX, SaveY, 0), At(0, 0),
                   At(SaveX, SaveY, 1), At(SaveX, SaveY, 0), At(0, 0)};
  session.OnRead = [&](size_t step) {
    saveShown.push_back(ButtonTable[SaveRow].Visible);
    marked.push_back(ScreenPixel(38, 318));
    if (step == 2) {
      // The font's folder goes away, with the font in it.
      unlink(font.c_str());
      // rmdir takes only an empty folder, so the font goes first; no save has made a backup yet.
      rmdir(folder.c_str());
      Screen[318 * 80 + 4] |= 0x02;
    }
    // Only the folder comes back, so the second save has to write the font from memory, with no
    // old file there.
    if (step == 5) mkdir(folder.c_str(), 0755);
  };
  Run();
  EXPECT_EQ(saveShown[4], 1) << "Save stays after the failure";
  EXPECT_FALSE(marked[4]) << "the views are redrawn after a failure";
  EXPECT_EQ(saveShown[7], 0);
  EXPECT_EQ(ReadBytes(font), WithSquare01Inverted(original));
}

TEST_F(SlimglyfSave, UndoAfterSaveShowsSaveAgainAndTheNextSaveWritesTheUndoneGlyph) {
  std::vector<int16_t> saveShown;
  std::vector<uint8_t> glyphByte;
  session.Steps = {At(104, 108, 1), At(104, 108, 0), At(SaveX, SaveY, 1), At(SaveX, SaveY, 0), Key(KeyCtrlZ), At(0, 0),
                   At(SaveX, SaveY, 1), At(SaveX, SaveY, 0), At(0, 0)};
  session.OnRead = [&](size_t) {
    saveShown.push_back(ButtonTable[SaveRow].Visible);
    // Read 5 is the first after Ctrl-Z, when the file still holds the painted glyph.
    glyphByte.push_back(FontImage[17 + 1]);
  };
  Run();
  EXPECT_EQ(glyphByte[5], original[17 + 1]) << "undone in memory";
  EXPECT_EQ(saveShown[5], 1) << "the undo is a change still to save";
  EXPECT_EQ(saveShown[8], 0);
  EXPECT_EQ(ReadBytes(font), original) << "the second save wrote the undone glyph";
}

TEST_F(SlimglyfSave, QuittingWithoutSavingLeavesTheFolderUntouched) {
  // The drag also reaches column 2 of row 5. No event presses Save, so the edits stay in memory
  // and not even a backup may appear.
  session.Steps = {At(104, 108, 1), At(120, 140, 1), At(120, 140, 0), Key(KeyCtrlC), Key(KeyCtrlV), Key(KeyAltRight)};
  Run();
  EXPECT_EQ(ReadBytes(font), original);
  EXPECT_EQ(ListDir(folder), std::vector<std::string>{"font.fnt"});
}

}  // namespace
