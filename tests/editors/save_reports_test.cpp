// What a save says when a step of it fails, and the order of its steps, for
// both programs run as separate processes: an old backup the saver may not
// replace (another user's, in a sticky folder) is named; a folder sync that
// fails once the new font is in place says the font is saved, and the
// session treats it so; a save in place syncs the folder before its first
// write into the font; a close of the font that fails after a save in place
// synced it says the font is saved; and a save in place whose overwrite and
// undoing both fail leaves the font for the next save to end, which then
// saves. Other users are real uids; the failing sync, close and writes are
// a real EIO that strace injects into fsync(2) of the font's folder, or
// close(2) or write(2) of the font, alone.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "core/glyph_views.h"
#include "tests/support/session_backend.h"
#include "tests/support/test_support.h"
#include "tests/support/wideglyf_fixtures.h"

namespace {

constexpr int Nobody = 65534;
constexpr int OtherUser = 65533;


// Where the button bar prints Save's label while the button is shown.
constexpr int SaveLabelRow = 20, SaveLabelColumn = 49;
const std::string SaveLabel = " S a v e ";

// A scratch folder searchable by everyone: fonts/ for the font, run/ for the
// scripts, the snapshot and TMPDIR.
struct Scene {
  explicit Scene(const TwinProgram& program) : Original(program.MakeFont()), Edited(Original) {
    chmod(Dir.Path.c_str(), 0755);
    mkdir(Fonts.c_str(), 0755);
    mkdir(Run.c_str(), 0777);
    chmod(Run.c_str(), 0777);
    Edited[program.EditedByte] ^= 0x80;
    WriteBytes(Font, Original);
  }
  // Paint, Save, look, quit (twice, for a save that failed).
  std::string Script(int saves) const {
    std::string text = "mouse 104 104 1\nmouse 104 104 0\n";
    for (int i = 0; i < saves; i++) text += "mouse 112 104 1\nmouse 112 104 0\nmouse 420 325 1\nmouse 420 325 0\n";
    text += "snap " + Snapshot + "\nmouse 0 0 0\nkey Esc\nkey Esc\n";
    WriteBytes(Run + "/script", Bytes(text.begin(), text.end()));
    return Run + "/script";
  }
  std::vector<std::string> Env() const { return {"TMPDIR=" + Run, "ASAN_OPTIONS=detect_leaks=0"}; }
  ScratchDir Dir;
  std::string Fonts = Dir / "fonts", Run = Dir / "run", Font = Fonts + "/font.fnt", Backup = Fonts + "/font.bak",
              Snapshot = Run + "/screen.pbm";
  Bytes Original, Edited;
};

bool SaveShown(const std::string& snapshot) {
  Bytes screen = ScreenOfSnapshot(snapshot);
  return screen.size() == 38400u &&
         ScreenText(screen.data(), SaveLabelRow, SaveLabelColumn, static_cast<int>(SaveLabel.size())) == SaveLabel;
}

std::string StatusOf(const std::string& snapshot) {
  Bytes screen = ScreenOfSnapshot(snapshot);
  if (screen.size() != 38400u) return "(no snapshot)";
  std::string line = ScreenText(screen.data(), StatusRow, 0, StatusColumns);
  return line.substr(0, line.find_last_not_of(' ') + 1);
}

// The start of the line that the status row has room for.
std::string AsShown(const std::string& line) {
  std::string shown = line.substr(0, StatusColumns);
  return shown.substr(0, shown.find_last_not_of(' ') + 1);
}

// A save that put the font in place and then failed a last step: the run
// ends well and says the step, on row 5 too, Save is gone, the font holds
// the edit and the backup the original.
void ExpectSavedBut(const Scene& scene, const TwinProgram& program, const ProgramRun& run, const std::string& line) {
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Err, scene.Font + ": " + line + "\n");
  EXPECT_EQ(StatusOf(scene.Snapshot), AsShown(line));
  EXPECT_FALSE(SaveShown(scene.Snapshot)) << "Save is still shown after the font was saved";
  Bytes edited = scene.Edited;
  edited[program.EditedByte] ^= 0x40;
  EXPECT_TRUE(ReadBytes(scene.Font) == edited) << "the font lacks the edit";
  EXPECT_TRUE(ReadBytes(scene.Backup) == scene.Original);
}

// --- an old backup that may not be replaced ---------------------------------------

// The saver's own font, saved by rename, and the same with a second hard
// link, saved in place: either way the backup stands in the way.
class UnreplaceableBackup : public ::testing::TestWithParam<std::tuple<TwinProgram, bool>> {};

TEST_P(UnreplaceableBackup, TheSaveFailsNamingTheBackup) {
  const TwinProgram& program = std::get<0>(GetParam());
  const bool secondLink = std::get<1>(GetParam());
  if (geteuid() != 0) GTEST_SKIP() << "only root can give files to other users";
  Scene scene(program);
  // The folder is another user's, sticky, and holds that user's old backup.
  WriteBytes(scene.Backup, {9, 9});
  ASSERT_EQ(chown(scene.Backup.c_str(), OtherUser, OtherUser), 0);
  ASSERT_EQ(chown(scene.Font.c_str(), Nobody, Nobody), 0);
  if (secondLink) {
    ASSERT_EQ(link(scene.Font.c_str(), (scene.Fonts + "/other.fnt").c_str()), 0);
  }
  ASSERT_EQ(chown(scene.Fonts.c_str(), OtherUser, OtherUser), 0);
  ASSERT_EQ(chmod(scene.Fonts.c_str(), 01777), 0);

  ProgramRun run = RunCommandAs(Nobody, {program.Binary, scene.Script(1), scene.Font}, scene.Env());
  const std::string line = "save failed: cannot replace font.bak: Operation not permitted";
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Err, scene.Font + ": " + line + "\n");
  EXPECT_EQ(StatusOf(scene.Snapshot), AsShown(line));
  EXPECT_TRUE(SaveShown(scene.Snapshot)) << "Save is gone though nothing was saved";
  EXPECT_TRUE(ReadBytes(scene.Font) == scene.Original) << "the font changed";
  EXPECT_EQ(ReadBytes(scene.Backup), (Bytes{9, 9})) << "the old backup changed";
  std::vector<std::string> left = ListDir(scene.Fonts);
  EXPECT_EQ(left.size(), secondLink ? 3u : 2u) << "a hidden file was left";
}

INSTANTIATE_TEST_SUITE_P(Saves, UnreplaceableBackup,
                         ::testing::Combine(::testing::ValuesIn(TwinPrograms), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<TwinProgram, bool>>& test) {
                           return std::string(std::get<0>(test.param).Name) +
                                  (std::get<1>(test.param) ? "_InPlace" : "_ByRename");
                         });

// --- syncs --------------------------------------------------------------------------

class FolderSync : public ::testing::TestWithParam<TwinProgram> {
 protected:
  void SetUp() override {
    if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  }
};

// The rename has put the new font in place when the folder's sync fails:
// the font is saved, Save goes, and the failure is said.
TEST_P(FolderSync, AFailedSyncAfterTheRenameSaysTheFontIsSaved) {
  const TwinProgram& program = GetParam();
  Scene scene(program);
  ProgramRun run = RunCommandAs(-1,
                                {"/usr/bin/strace", "-o", "/dev/null", "-P", scene.Fonts, "-e", "trace=fsync", "-e",
                                 "inject=fsync:error=EIO:when=1", program.Binary, scene.Script(1), scene.Font},
                                scene.Env());
  ExpectSavedBut(scene, program, run, "saved, but syncing the folder failed: Input/output error");
}

// Every name a save in place makes in the folder (its copies, the backup's
// rename, the marker) is synced before the font's first byte changes, on
// the run's first save and on a later one.
TEST_P(FolderSync, ASaveInPlaceSyncsTheFolderBeforeItWritesTheFont) {
  const TwinProgram& program = GetParam();
  Scene scene(program);
  ASSERT_EQ(link(scene.Font.c_str(), (scene.Fonts + "/other.fnt").c_str()), 0);
  const std::string trace = scene.Run + "/trace";
  ProgramRun run = RunCommandAs(
      -1,
      {"/usr/bin/strace", "-y", "-o", trace, "-e", "trace=openat,renameat,renameat2,linkat,unlinkat,fsync,write",
       program.Binary, scene.Script(2), scene.Font},
      scene.Env());
  ASSERT_EQ(run.Status, 0) << run.Err;
  Bytes text = ReadBytes(trace);
  std::string calls(text.begin(), text.end());
  const std::string folder = "<" + scene.Fonts + ">", font = "<" + scene.Font + ">";
  bool unsynced = false;
  int fontWrites = 0;
  for (size_t at = 0, end; at < calls.size(); at = end + 1) {
    end = calls.find('\n', at);
    if (end == std::string::npos) end = calls.size();
    std::string call = calls.substr(at, end - at);
    bool inFolder = call.find("(" + std::string(folder.begin(), folder.end())) != std::string::npos ||
                    call.find(", " + folder) != std::string::npos;
    if (call.rfind("fsync(", 0) == 0 && inFolder && call.find("= 0") != std::string::npos) unsynced = false;
    bool changesNames = call.rfind("renameat", 0) == 0 || call.rfind("linkat", 0) == 0 ||
                        call.rfind("unlinkat", 0) == 0 || (call.rfind("openat", 0) == 0 && call.find("O_CREAT") != std::string::npos);
    if (changesNames && inFolder) unsynced = true;
    if (call.rfind("write(", 0) == 0 && call.find(font) != std::string::npos) {
      fontWrites++;
      EXPECT_FALSE(unsynced) << "the font is written before the folder's new names are synced: " << call;
    }
  }
  EXPECT_GE(fontWrites, 2) << "both saves write the font in place";
}

// --- a font whose close fails after its sync -----------------------------------------

// The number, among the closes of descriptors of the font, of the close of
// the one a save in place opened to write it (O_RDWR), in a trace of
// openat and close with paths (-y); 0 when there is none.
int SavesCloseOf(const std::string& calls, const std::string& font) {
  const std::string named = "<" + font + ">";
  std::string fd;
  int closes = 0;
  for (size_t at = 0, end; at < calls.size(); at = end + 1) {
    end = calls.find('\n', at);
    if (end == std::string::npos) end = calls.size();
    std::string call = calls.substr(at, end - at);
    size_t returned = call.rfind(" = ");
    if (call.rfind("openat(", 0) == 0 && call.find("O_RDWR") != std::string::npos && returned != std::string::npos &&
        call.compare(call.size() - named.size(), named.size(), named) == 0)
      fd = call.substr(returned + 3, call.size() - named.size() - returned - 3);
    if (call.rfind("close(", 0) != 0 || call.find(named + ")") == std::string::npos) continue;
    closes++;
    if (!fd.empty() && call.rfind("close(" + fd + "<", 0) == 0) return closes;
  }
  return 0;
}

// Saves that need strace, as FolderSync's do.
class FontClose : public FolderSync {};

// The font's bytes are synced in place when its close fails: the font is
// saved, Save goes, and the failure is said.
TEST_P(FontClose, AFailedCloseAfterTheSyncInPlaceSaysTheFontIsSaved) {
  const TwinProgram& program = GetParam();
  Scene scene(program);
  ASSERT_EQ(link(scene.Font.c_str(), (scene.Fonts + "/other.fnt").c_str()), 0);
  const std::string trace = scene.Run + "/trace";
  ProgramRun traced = RunCommandAs(
      -1,
      {"/usr/bin/strace", "-y", "-o", trace, "-e", "trace=openat,close", program.Binary, scene.Script(1), scene.Font},
      scene.Env());
  ASSERT_EQ(traced.Status, 0) << traced.Err;
  Bytes text = ReadBytes(trace);
  int nth = SavesCloseOf(std::string(text.begin(), text.end()), scene.Font);
  ASSERT_GT(nth, 0) << "no save in place closed the font";
  // Again from the original, the failure injected at that close alone.
  WriteBytes(scene.Font, scene.Original);
  unlink(scene.Backup.c_str());
  ProgramRun run =
      RunCommandAs(-1,
                   {"/usr/bin/strace", "-o", "/dev/null", "-P", scene.Font, "-e", "trace=close", "-e",
                    "inject=close:error=EIO:when=" + std::to_string(nth), program.Binary, scene.Script(1), scene.Font},
                   scene.Env());
  ExpectSavedBut(scene, program, run, "saved, but closing the font failed: Input/output error");
  EXPECT_EQ(ListDir(scene.Fonts).size(), 3u) << "a hidden file was left";
}

INSTANTIATE_TEST_SUITE_P(TwinPrograms, FontClose, ::testing::ValuesIn(TwinPrograms),
                         [](const ::testing::TestParamInfo<TwinProgram>& test) { return test.param.Name; });

// --- a save in place left part-written ----------------------------------------------

// wideglyf's font of 70 rows (210,858 bytes) is overwritten in four writes:
// the second and third fail, so the overwrite stops with the font's first
// piece new and the undoing cannot put it back. The next save ends that
// save and, the font being as this run's own ending left it, saves.
TEST(PartWrittenSave, TheNextSaveEndsItAndSaves) {
  if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  ScratchDir dir;
  WideFont shape;
  shape.Blocks = JisRows(70);
  const Bytes original = MakeWideFont(shape);
  const size_t firstRow = static_cast<size_t>(WideGlyphOffset(shape, 0)),
               lastRow = static_cast<size_t>(WideGlyphOffset(shape, 70 * 94 - 1));
  Bytes saved = original;
  saved[firstRow] ^= 0x80;
  saved[lastRow] ^= 0x80 | 0x40;
  const std::string fonts = dir / "fonts", font = fonts + "/font.fnt", script = dir / "script";
  ASSERT_EQ(mkdir(fonts.c_str(), 0755), 0);
  WriteBytes(font, original);
  ASSERT_EQ(link(font.c_str(), (fonts + "/other.fnt").c_str()), 0);
  // Paint glyph 0 and the last glyph, Save, paint, Save, and Save once more
  // (nothing left to save, unless the second press only warned).
  const std::string text =
      "mouse 104 104 1\nmouse 104 104 0\nkey CtrlEnd\nmouse 104 104 1\nmouse 104 104 0\n"
      "mouse 420 325 1\nmouse 420 325 0\nmouse 112 104 1\nmouse 112 104 0\nmouse 420 325 1\nmouse 420 325 0\n"
      "mouse 420 325 1\nmouse 420 325 0\nkey Esc\nkey Esc\n";
  WriteBytes(script, Bytes(text.begin(), text.end()));
  ProgramRun run = RunCommandAs(-1,
                                {"/usr/bin/strace", "-o", "/dev/null", "-P", font, "-e", "trace=write", "-e",
                                 "inject=write:error=EIO:when=2..3", WIDEGLYF_HEADLESS, script, font},
                                {"TMPDIR=" + dir.Path, "ASAN_OPTIONS=detect_leaks=0"});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Err, font +
                         ": save failed: Input/output error (the font is part-written: the next start or save "
                         "completes it)\n" +
                         font + ": an interrupted save was completed\n");
  EXPECT_TRUE(ReadBytes(font) == saved) << "the second save did not save";
  EXPECT_TRUE(ReadBytes(fonts + "/font.bak") == original) << "the backup is not the original";
  EXPECT_EQ(ListDir(fonts).size(), 3u) << "a hidden file was left";
}

INSTANTIATE_TEST_SUITE_P(TwinPrograms, FolderSync, ::testing::ValuesIn(TwinPrograms),
                         [](const ::testing::TestParamInfo<TwinProgram>& test) { return test.param.Name; });

}  // namespace
