// wideglyf from its command line to its shutdown, headless: the start-up
// lines, the first screen, page turns by key and button with Save, and the
// sample font.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fontfile/console_font.h"
#include "platform/headless_backend.h"
#include "tests/support/session_backend.h"
#include "tests/support/wideglyf_fixtures.h"
#include "wideglyf/code_table.h"
#include "wideglyf/paged_font_store.h"
#include "wideglyf/wideglyf_main.h"

namespace {

struct StartupCase {
  StartupCase(std::string what, std::vector<std::string> args, std::string out,
              std::string script = "key Esc\n", long long fileCap = 0, std::string tempFolder = "")
      : What(what), Args(args), Out(out), Script(script), FileCap(fileCap), TempFolder(tempFolder) {}
  std::string What;
  std::vector<std::string> Args;
  std::string Out;
  std::string Script;
  long long FileCap;
  // TMPDIR for the run; empty for the scratch temporary folder.
  std::string TempFolder;
};

// The six characters that make a working copy's name unique, as XXXXXX.
std::string WithCopyNamesMasked(std::string text) {
  for (size_t at = 0; (at = text.find("/wideglyf-", at)) != std::string::npos; at += 10)
    if (text.size() >= at + 16) text.replace(at + 10, 6, "XXXXXX");
  return text;
}

TEST(WideStartup, EachEarlyEndPrintsItsLinesEndsWithStatus1AndLeavesNoTemporaryFile) {
  ScratchDir dir;
  std::string tmp = dir / "tmp";
  mkdir(tmp.c_str(), 0700);
  WideFont large;
  large.Blocks = JisRows(32);
  Bytes good = MakeWideFont(large);
  WriteBytes(dir / "good.fnt", good);
  int huge = open((dir / "huge.fnt").c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(huge, 0);
  ASSERT_EQ(ftruncate(huge, 1LL << 31), 0) << "a sparse file of 2 GiB";
  close(huge);

  const std::string openError = "File Open error\n", tempError = "tempfile open error!\n";
  // The working copy that could not be made is named, with the reason.
  const std::string tooLarge = tmp + "/wideglyf-XXXXXX: File too large\n";
  // The malformed fonts have their own table (malformed_fonts_test); these
  // are the start-up's own ends, the working copy's among them.
  const long long goodBytes = static_cast<long long>(good.size());
  const StartupCase cases[] = {
      {"no argument", {}, "usage: wideglyf <filename>\n"},
      {"missing file", {dir / "missing.fnt"}, dir / "missing.fnt: No such file or directory\n" + openError},
      {"version", {"--version", dir / "missing.fnt"}, "WIDEGLYF  Ver 0.1\n"},
      {"2 GiB", {dir / "huge.fnt"}, "file size to large\n" + openError},
      {"no mouse", {dir / "good.fnt"}, "mouse not installed\n", "nomouse\n"},
      {"second argument", {dir / "good.fnt", "other.fnt"}, ""},
      {"no temporary folder", {dir / "good.fnt"},
       dir / "gone/wideglyf-XXXXXX: No such file or directory\n" + tempError + openError, "key Esc\n", 0,
       dir / "gone"},
      {"copy cut short", {dir / "good.fnt"}, tooLarge + tempError + openError, "key Esc\n", 4096},
      {"last piece cut short", {dir / "good.fnt"}, tooLarge + tempError + openError, "key Esc\n", 70000},
      {"one byte short", {dir / "good.fnt"}, tooLarge + tempError + openError, "key Esc\n", goodBytes - 1},
      {"a copy that just fits", {dir / "good.fnt"}, "", "key Esc\n", goodBytes},
  };
  for (const StartupCase& c : cases) {
    SCOPED_TRACE(c.What);
    TempFolderGuard tmpGuard(c.TempFolder.empty() ? tmp : c.TempFolder);
    std::vector<std::string> argv = {WIDEGLYF_HEADLESS, "-"};
    argv.insert(argv.end(), c.Args.begin(), c.Args.end());
    std::optional<FileSizeCap> diskFull;
    if (c.FileCap > 0) diskFull.emplace(c.FileCap);
    ProgramRun run = RunCommand(argv, c.Script);
    EXPECT_EQ(WithCopyNamesMasked(run.Out), c.Out);
    // Every early end prints its lines; the runs that print none quit normally,
    // as does the one that answers --version.
    EXPECT_EQ(run.Status, c.Out.empty() || c.What == "version" ? 0 : 1) << run.Err;
    EXPECT_TRUE(ListDir(tmp).empty());
  }
  EXPECT_EQ(ListDir(dir.Path).size(), 3u) << "no backup, no new file";
  EXPECT_EQ(ReadBytes(dir / "good.fnt"), good);
}

// A temporary folder on a full disk: a tmpfs smaller than the font.
TEST(WideStartup, AFullTemporaryFolderIsNamedWithTheReason) {
  ScratchDir dir;
  std::string tmp = dir / "tmp";
  ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
  if (geteuid() != 0 || mount("tmpfs", tmp.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "a full disk needs a tmpfs, which only root may mount";
  WideFont large;
  large.Blocks = JisRows(32);
  WriteBytes(dir / "good.fnt", MakeWideFont(large));
  ProgramRun run;
  {
    TempFolderGuard tmpGuard(tmp);
    run = RunCommand({WIDEGLYF_HEADLESS, "-", dir / "good.fnt"}, "key Esc\n");
  }
  bool empty = ListDir(tmp).empty();
  umount2(tmp.c_str(), MNT_DETACH);
  EXPECT_EQ(WithCopyNamesMasked(run.Out),
            tmp + "/wideglyf-XXXXXX: No space left on device\ntempfile open error!\nFile Open error\n");
  EXPECT_EQ(run.Status, 1);
  EXPECT_TRUE(empty) << "the working copy was left behind";
}

// True when the 16x16 glyph at offset of the font file is drawn at (x, y).
bool ShowsGlyph(const Bytes& screen, int x, int y, const Bytes& font, int offset, bool inverted) {
  for (int row = 0; row < 16; row++)
    for (int col = 0; col < 16; col++) {
      bool bit = (font[offset + row * 2 + col / 8] & (0x80 >> (col % 8))) != 0;
      if (ScreenBit(screen, x + col, y + row) != (bit != inverted)) return false;
    }
  return true;
}

class WideSession : public ::testing::Test {
 protected:
  WideSession() : tmp(dir / "tmp") { mkdir(tmp.c_str(), 0700); }
  int Run(const std::string& script) {
    TempFolderGuard tmpGuard(tmp);
    return RunHeadlessSession(script, WideglyfMain, {dir / "font.fnt"});
  }
  ScratchDir dir;
  std::string tmp;
};

TEST_F(WideSession, TheFirstScreenShowsPage0WithGlyph0SelectedAndTheFirstCode) {
  WideFont font;
  font.Blocks = {{0x30A5, 0x30FF}, {0x2121, 0x217E}};
  Bytes bytes = MakeWideFont(font);
  WriteBytes(dir / "font.fnt", bytes);
  ASSERT_EQ(Run("mouse 320 240 0\nsnap " + dir / "first.pbm" + "\nkey Esc\n"), 0);
  Bytes screen = ScreenOfSnapshot(dir / "first.pbm");
  ASSERT_EQ(screen.size(), 38400u);
  EXPECT_EQ(ScreenText(screen.data(), 1, 63, 17), "WIDEGLYF  Ver 0.1");
  // 185 codes: three pages.
  EXPECT_EQ(ScreenText(screen.data(), 3, 0, 33), "  CHAR CODE = 30A5    PAGE 1/3   ");
  EXPECT_TRUE(ShowsGlyph(screen, 0, 350, bytes, WideGlyphOffset(font, 0), true)) << "glyph 0 highlighted";
  EXPECT_TRUE(ShowsGlyph(screen, 16, 350, bytes, WideGlyphOffset(font, 1), false));
  EXPECT_TRUE(ShowsGlyph(screen, 368, 366, bytes, WideGlyphOffset(font, 63), false)) << "the page's last cell";
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 16; x++) {
      bool bit = (bytes[WideGlyphOffset(font, 0) + y * 2 + x / 8] & (0x80 >> (x % 8))) != 0;
      ASSERT_EQ(ScreenBit(screen, 100 + 8 * x + 3, 100 + 8 * y + 3), bit) << "grid square " << x << "," << y;
    }
}

TEST_F(WideSession, PagesTurnByKeyAndButtonAndSaveKeepsTheEditsOfEveryPage) {
  WideFont font;
  font.Blocks = JisRows(32);
  Bytes original = MakeWideFont(font);
  WriteBytes(dir / "font.fnt", original);
  std::string script =
      "mouse 104 104 1\n"  // paint square (0, 0) of glyph 0 on page 0
      "mouse 104 104 0\n"
      "key PgDn\n"  // PgDn
      "snap " + dir / "page1.pbm" + "\n"
      "key CtrlZ\n"   // Ctrl-Z: the turn hid Undo, so glyph 64 stays as it is
      "key Right\n"  // Right: glyph 1 of page 1, file index 65
      "mouse 104 104 1\n"
      "mouse 104 104 0\n"
      "key PgUp\n"          // PgUp
      "mouse 550 136 1\n"  // NEXT
      "mouse 550 136 0\n"
      "mouse 550 104 1\n"  // PREV
      "mouse 550 104 0\n"
      "mouse 420 328 1\n"  // Save
      "mouse 420 328 0\n"
      "key Esc\n";
  ASSERT_EQ(Run(script), 0);

  Bytes screen = ScreenOfSnapshot(dir / "page1.pbm");
  ASSERT_EQ(screen.size(), 38400u);
  // 3008 codes fill 47 pages exactly; the last page index, 3008 / 64, is one
  // page further, so 48 are counted.
  EXPECT_EQ(ScreenText(screen.data(), 3, 0, 34), "  CHAR CODE = 2161    PAGE 2/48   ");
  EXPECT_TRUE(ShowsGlyph(screen, 0, 350, original, WideGlyphOffset(font, 64), true));
  EXPECT_TRUE(ShowsGlyph(screen, 16, 350, original, WideGlyphOffset(font, 65), false));

  Bytes expected = original;
  expected[WideGlyphOffset(font, 0)] ^= 0x80;
  expected[WideGlyphOffset(font, 65)] ^= 0x80;
  EXPECT_EQ(ReadBytes(dir / "font.fnt"), expected);
  EXPECT_EQ(ReadBytes(dir / "font.bak"), original);
  EXPECT_TRUE(ListDir(tmp).empty());
}

TEST_F(WideSession, QuittingAfterEditsWithoutSaveChangesNothing) {
  WideFont font;
  font.Blocks = JisRows(4);
  Bytes original = MakeWideFont(font);
  WriteBytes(dir / "font.fnt", original);
  // The first Esc only asks about the unsaved edits; the second discards them.
  ASSERT_EQ(Run("mouse 104 104 1\nmouse 104 104 0\nkey PgDn\nmouse 112 112 1\nmouse 112 112 0\n"
                "key Esc\nkey Esc\n"),
            0);
  EXPECT_EQ(ReadBytes(dir / "font.fnt"), original);
  EXPECT_EQ(ListDir(dir.Path).size(), 2u) << "no backup";
  EXPECT_TRUE(ListDir(tmp).empty());
}

// Descriptors of this process open on files in folder.
int OpenFilesIn(const std::string& folder) {
  int count = 0;
  for (const std::string& fd : ListDir("/proc/self/fd")) {
    char target[4096] = {0};
    if (readlink(("/proc/self/fd/" + fd).c_str(), target, sizeof target - 1) > 0 &&
        std::string(target).rfind(folder + "/", 0) == 0)
      count++;
  }
  return count;
}

TEST_F(WideSession, EndingWithoutAMouseClosesTheWorkingCopy) {
  WideFont font;
  font.Blocks = JisRows(4);
  WriteBytes(dir / "font.fnt", MakeWideFont(font));
  ASSERT_EQ(Run("nomouse\n"), 1);
  EXPECT_EQ(OpenFilesIn(tmp), 0);
  EXPECT_EQ(LoadedFont, nullptr);
}

class WideSample : public WideStoreTest {};

TEST_F(WideSample, TheExampleFontHasFivePagesOfConsoleGlyphsDoubledInWidth) {
  Open(ReadBytes(WIDE_SAMPLE));
  FontHeader header = PagedFontHeader();
  EXPECT_EQ(std::string(header.ID, header.ID + 6), "WIDEGL");
  EXPECT_EQ(std::string(header.Name, header.Name + 8), "SAMPLE16");
  EXPECT_EQ(TotalCodes, 282);
  EXPECT_EQ(LastPage, 4);
  ASSERT_EQ(CharCodeAt(32), 0x2141);
  const uint8_t* a = ConsoleGlyph('A');
  const uint8_t* glyph = PageGlyph(32);
  bool anyPixel = false;
  for (int row = 0; row < 16; row++)
    for (int x = 0; x < 16; x++) {
      bool wide = (glyph[row * 2 + x / 8] & (0x80 >> (x % 8))) != 0;
      bool narrow = (a[row] & (0x80 >> (x / 2))) != 0;
      ASSERT_EQ(wide, narrow) << row << "," << x;
      anyPixel = anyPixel || wide;
    }
  EXPECT_TRUE(anyPixel);
}

}  // namespace
