// Loading and saving the whole half-width font, and slimglyf's start-up lines.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

#include "fontfile/font_format.h"
#include "slimglyf/whole_font_store.h"
#include "tests/support/test_support.h"

namespace {

// The arguments go after the program and its "-", so an empty list still starts slimglyf and tests
// the run without a file name. The script is a lone Esc, which ends a run that does open its font.
ProgramRun RunSlimglyf(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {SLIMGLYF_HEADLESS, "-"};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunCommand(argv, "key Esc\n");
}

// The cast keeps the sum modulo 256: g = 65, k = 2 gives 455 + 26 + 1 = 482, stored as 226.
// Because 7 is odd, the 256 values of g give 256 different bytes for the same k, so a glyph read
// from the wrong place shows up in a comparison.
uint8_t Pattern(int g, int k) { return static_cast<uint8_t>(g * 7 + k * 13 + 1); }

// The malformed fonts have their own table (malformed_fonts_test); these are
// the start-up's own lines, and the glyph size one byte past what fits.
TEST(SlimglyfStartup, PrintsItsLinesAndEndsWithStatus1) {
  ScratchDir dir;
  // Short enough to load, but 256 glyphs of 125 bytes would not fit in 32000.
  Bytes header125 = MakeHalfWidthFont(8, 125, Pattern);
  // Only the 17 header bytes are written, so the file's own length is far below the limit and the
  // refusal has to come from the glyph size in the header.
  WriteBytes(dir / "toobig.fnt", Bytes(header125.begin(), header125.begin() + 17));
  // 2-byte-code fonts too large to load: the hint follows the size's line.
  Bytes wide = MakeHalfWidthFont(8, 124, Pattern, Bytes(240, 0));
  // Byte 16 is the last of the header. The file is 17 + 256 * 124 + 240 = 32001 bytes, one too
  // many, and the value 1 here is what adds the wideglyf hint; the copy with 2 gets the size line
  // alone.
  wide[16] = 1;
  WriteBytes(dir / "wide.fnt", wide);
  Bytes other = wide;
  other[16] = 2;
  WriteBytes(dir / "other.fnt", other);
  const std::string tooLarge = "file size to large\n", openError = "File Open error\n";
  const std::tuple<std::vector<std::string>, std::string, int> cases[] = {
      {{}, "usage: slimglyf <filename>\n", 1},
      {{dir / "missing.fnt"}, dir / "missing.fnt: No such file or directory\n" + openError, 1},
      {{dir / "toobig.fnt", dir / "missing.fnt"}, "unsupported glyph size\n" + openError, 1},
      {{dir / "wide.fnt"}, tooLarge + dir / "wide.fnt is a 2-byte-code font: open it with wideglyf\n" + openError, 1},
      {{dir / "other.fnt"}, tooLarge + openError, 1},
      {{"--version"}, "SLIMGLYF  Ver 0.51\n", 0},
      {{"--version", dir / "missing.fnt"}, "SLIMGLYF  Ver 0.51\n", 0},
      // No other option is read: the name is a font's.
      {{"--versions"}, "--versions: No such file or directory\n" + openError, 1},
      {{"-h"}, "-h: No such file or directory\n" + openError, 1},
  };
  for (const auto& [args, lines, status] : cases) {
    ProgramRun run = RunSlimglyf(args);
    EXPECT_EQ(run.Out, lines) << (args.empty() ? "no argument" : args[0]);
    EXPECT_EQ(run.Status, status);
  }
  // The three are toobig.fnt, wide.fnt and other.fnt; missing.fnt must not have been created by
  // the attempts to open it.
  EXPECT_EQ(ListDir(dir.Path).size(), 3u) << "a refused font leaves nothing behind";
}

// --help and --version answer on standard output with status 0, for both
// programs, and a font named like an option is reached through its folder.
TEST(EditorsStartup, HelpSaysTheUsageTheKeysAndTheButtonsOfEachProgram) {
  ScratchDir dir;
  // A real font with the option's name, so the runs below can tell an option from a file: bare
  // --help must give the help, ./--help must reach this font.
  WriteBytes(dir / "--help", MakeHalfWidthFont(8, 16, Pattern));
  struct ProgramHelp {
    const char* Program;
    std::string Usage;
    bool Pages;
    std::string LastButtons;
  };
  const ProgramHelp programs[] = {{SLIMGLYF_HEADLESS, "usage: slimglyf <filename>\n", false, "  LEFT, RIGHT\n"},
                                  {WIDEGLYF_HEADLESS, "usage: wideglyf <filename>\n", true, "  LEFT, RIGHT, PREV, NEXT\n"}};
  for (const ProgramHelp& p : programs) {
    SCOPED_TRACE(p.Program);
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"}, {"--help", dir / "--help"}}) {
      ProgramRun run = RunCommand({p.Program, "-", args[0]}, "key Esc\n");
      // With two arguments this second run replaces the result of the first, and only its output
      // is checked: a font after --help must not change the answer.
      if (args.size() > 1) run = RunCommand({p.Program, "-", args[0], args[1]}, "key Esc\n");
      EXPECT_EQ(run.Status, 0);
      // substr stops at the end of a shorter output, so missing text fails the comparison here.
      EXPECT_EQ(run.Out.substr(0, p.Usage.size()), p.Usage);
      EXPECT_NE(run.Out.find("\nKEYS\n  arrows          select a glyph\n"), std::string::npos) << run.Out;
      EXPECT_NE(run.Out.find("  F1              these keys\nBUTTONS\n"), std::string::npos) << run.Out;
      EXPECT_EQ(run.Out.find("PgUp, PgDn") != std::string::npos, p.Pages);
      EXPECT_EQ(run.Out.substr(run.Out.size() - p.LastButtons.size()), p.LastButtons);
      EXPECT_EQ(run.Err, "");
    }
  }
  // slimglyf opens the font named --help; wideglyf refuses it, as a font.
  std::string command = "cd '" + dir.Path + "' && exec '" + SLIMGLYF_HEADLESS + "' - ./--help";
  ProgramRun run = RunCommand({"/bin/sh", "-c", command}, "key Esc\n");
  EXPECT_EQ(run.Out, "");
  EXPECT_EQ(run.Status, 0);
  command = "cd '" + dir.Path + "' && exec '" + WIDEGLYF_HEADLESS + "' - ./--help";
  run = RunCommand({"/bin/sh", "-c", command}, "key Esc\n");
  EXPECT_EQ(run.Out, "not 2byte code file\nFile Open error\n");
  EXPECT_EQ(run.Status, 1);
}

TEST(WholeFontStore, LoadsAFileOfExactly32000Bytes) {
  ScratchDir dir;
  // 17 header bytes + 256 * 124 glyph bytes + 239 trailing bytes = 32000, the largest length that
  // loads; the wide.fnt of the start-up test has one trailing byte more and is refused.
  Bytes font = MakeHalfWidthFont(8, 124, Pattern, Bytes(239, 0x5A));
  ASSERT_EQ(font.size(), 32000u);
  WriteBytes(dir / "f.fnt", font);
  ResetWholeFontStore();
  ASSERT_TRUE(LoadWholeFont(dir / "f.fnt"));
  EXPECT_EQ(WholeFont.FileLength, 32000);
  EXPECT_EQ(FontImage, font);
}

// The store and FileName are globals that outlive a test, so SetUp resets them, while each test
// gets a scratch folder of its own. A test may point FileName elsewhere, but must do so before
// Load; SaveWholeFont takes no name.
class WholeFontSave : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetWholeFontStore();
    FileName = dir / "font.fnt";
  }
  // Loads as the start-up does: the store, then the pad bits cleared.
  void Load() {
    ASSERT_TRUE(LoadWholeFont(FileName));
    FontHeader header = ReadFontHeader(FontImage.data());
    // Starts behind the header and covers 256 glyphs, so trailing bytes are not masked. Only the
    // image in memory changes; the file gets the cleared bits at the next save.
    ApplyPadMask(header, ComputeGlyphGeometry(header), FontImage.data() + HeaderBytes, 256);
  }
  ScratchDir dir;
};

TEST_F(WholeFontSave, TwoSavesMakeOneBackupAndKeepTheTrailingBytes) {
  // 12 pixels wide: every row's second byte carries 4 pad bits, all set here.
  Bytes trailing = {0xDE, 0xAD, 0xBE, 0xEF};
  // 12 pixels take 2 bytes a row, so 3 rows make the 6 bytes per glyph used in the offsets below.
  Bytes original = MakeHalfWidthFont(12, 3, [](int, int) { return 0xFF; }, trailing);
  WriteBytes(FileName, original);
  // A stale backup from before the session: the first save has to replace it.
  WriteBytes(dir / "font.bak", {1});
  Load();

  // The first byte of glyph 65, at 17 + 65 * 6 = 407. It holds 8 real pixels and no pad bits, so
  // the masking loop below does not touch it.
  FontImage[HeaderBytes + 65 * 6] = 0x00;
  ASSERT_EQ(SaveWholeFont(), 0);
  EXPECT_EQ(WholeFont.BackupDone, 1);
  EXPECT_EQ(ReadBytes(dir / "font.bak"), original);

  Bytes expected = original;
  for (int g = 0; g < 256; g++)
    for (int row = 0; row < 3; row++) expected[HeaderBytes + g * 6 + row * 2 + 1] = 0xF0;
  expected[HeaderBytes + 65 * 6] = 0x00;
  EXPECT_EQ(ReadBytes(FileName), expected);

  FontImage[HeaderBytes + 66 * 6] = 0x00;
  expected[HeaderBytes + 66 * 6] = 0x00;
  ASSERT_EQ(SaveWholeFont(), 0);
  EXPECT_EQ(ReadBytes(FileName), expected);
  EXPECT_EQ(ReadBytes(dir / "font.bak"), original) << "the second save leaves the backup alone";
  EXPECT_EQ(ListDir(dir.Path).size(), 2u) << "no new file is left beside the font";
}

TEST_F(WholeFontSave, KeepsThePermissionBitsOfTheFont) {
  WriteBytes(FileName, MakeHalfWidthFont(8, 8, Pattern));
  chmod(FileName.c_str(), 0640);
  Load();
  ASSERT_EQ(SaveWholeFont(), 0);
  struct stat info;
  ASSERT_EQ(stat(FileName.c_str(), &info), 0);
  // st_mode also holds the file type, which the mask removes before the comparison.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(WholeFontSave, AShortFileIsFilledOutWithZeroGlyphsAndSavedWhole) {
  Bytes full = MakeHalfWidthFont(8, 16, Pattern);
  // 1000 bytes hold the header, 61 whole glyphs (976 bytes) and the first 7 bytes of glyph 61.
  Bytes truncated(full.begin(), full.begin() + 1000);
  WriteBytes(FileName, truncated);
  Load();
  // FileLength keeps the length that was read, while FontImage has the full 17 + 256 * 16 = 4113
  // bytes.
  EXPECT_EQ(WholeFont.FileLength, 1000);
  ASSERT_EQ(FontImage.size(), full.size());
  EXPECT_TRUE(std::equal(truncated.begin(), truncated.end(), FontImage.begin()));
  EXPECT_EQ(FontImage.back(), 0);

  FontImage[HeaderBytes + 255 * 16] = 0x81;  // a glyph the file did not hold
  ASSERT_EQ(SaveWholeFont(), 0);
  Bytes saved = ReadBytes(FileName);
  ASSERT_EQ(saved.size(), full.size());
  EXPECT_EQ(saved[HeaderBytes + 255 * 16], 0x81);
}

TEST_F(WholeFontSave, AFolderWhereNothingCanBeCreatedFailsAndLeavesTheFont) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  Bytes original = MakeHalfWidthFont(8, 16, Pattern);
  WriteBytes(FileName, original);
  Load();
  chmod(dir.Path.c_str(), 0555);
  // EXPECT and not ASSERT up to the second chmod: an early return would leave the folder
  // read-only.
  EXPECT_EQ(SaveWholeFont(), 1);
  EXPECT_EQ(WholeFont.BackupDone, 0) << "no backup was made, so a later save still makes one";
  chmod(dir.Path.c_str(), 0755);
  EXPECT_EQ(ReadBytes(FileName), original);
  EXPECT_EQ(ListDir(dir.Path).size(), 1u);
  // The image loaded before the failure is still there, so the same save succeeds without a new
  // Load.
  EXPECT_EQ(SaveWholeFont(), 0);
  EXPECT_EQ(ReadBytes(dir / "font.bak"), original);
}

TEST_F(WholeFontSave, AFolderThatIsGoneFailsUntilItIsBack) {
  Bytes original = MakeHalfWidthFont(8, 16, Pattern);
  std::string folder = dir / "sub";
  mkdir(folder.c_str(), 0755);
  FileName = folder + "/font.fnt";
  WriteBytes(FileName, original);
  Load();
  // rmdir removes only an empty folder, so the font goes first. From here on its bytes exist only
  // in memory.
  unlink(FileName.c_str());
  rmdir(folder.c_str());
  EXPECT_EQ(SaveWholeFont(), 1);
  EXPECT_EQ(WholeFont.BackupDone, 0);
  mkdir(folder.c_str(), 0755);
  // There is no old font to back up this time, and the save must still succeed. At 8 pixels wide
  // there are no pad bits, so the result equals the original exactly.
  EXPECT_EQ(SaveWholeFont(), 0);
  EXPECT_EQ(ReadBytes(FileName), original);
}

TEST_F(WholeFontSave, LongFileNamesWork) {
  // 204 characters in all; the backup name must keep all 200 of the stem and swap only the
  // extension.
  std::string longName = std::string(200, 'n') + ".fnt";
  FileName = dir / longName;
  WriteBytes(FileName, MakeHalfWidthFont(8, 16, Pattern));
  Load();
  ASSERT_EQ(SaveWholeFont(), 0);
  EXPECT_TRUE(FileExists(dir / (std::string(200, 'n') + ".bak")));
}

}  // namespace
