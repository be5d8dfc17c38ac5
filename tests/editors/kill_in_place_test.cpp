// Saves in place killed at each write in turn, then the editor started
// again: whatever the kill met, the next start leaves the font whole (old,
// or as either save made it), says when it ended an interrupted save, keeps
// the backup the original, and leaves no marker. Both editors; a font with a
// second hard link, and another user's font that a second user saves in the
// owner's sticky folder, started again by its owner. A run saves twice, so
// the kills meet the run's first save (which makes the backup) and a later
// one (which makes a hidden copy).
//
// The kill is a real SIGKILL of the real program at the entry of its Nth
// write(2), sent by strace (-e inject=write:signal=KILL:when=N); the second
// user and the owner are real uids, set in the child that starts strace.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/support/wideglyf_fixtures.h"

namespace {

constexpr uid_t Nobody = 65534;
constexpr uid_t OtherUser = 65533;
constexpr int TestUser = -1;

struct Program {
  const char* Name;
  const char* Binary;
  Bytes (*Font)();
  // The byte whose bit 0x80 is pixel (0, 0) of glyph 0.
  size_t FirstRow;
  // Keys that select the font's last glyph, whose pixel (0, 0) is then
  // painted too, and the byte of its first row; none when empty. The first
  // save's edits then lie at both ends of the font, so a kill between its
  // first and last write leaves it part-written.
  const char* ToLastGlyph;
  size_t LastRow;
};

// slimglyf's font is written in one write; wideglyf's 210,858 bytes in four
// pieces, so that a kill can stop its overwrite half-way.
Bytes HalfFont() { return MakeHalfWidthFont(16, 16, [](int g, int k) { return static_cast<uint8_t>(g * 5 + k * 11 + 3); }); }
WideFont WideShape() {
  WideFont shape;
  shape.Blocks = JisRows(70);
  return shape;
}
Bytes WideFontFile() { return MakeWideFont(WideShape()); }

const Program Programs[] = {
    {"slimglyf", SLIMGLYF_HEADLESS, HalfFont, 17, "", 0},
    {"wideglyf", WIDEGLYF_HEADLESS, WideFontFile, static_cast<size_t>(WideGlyphOffset(WideShape(), 0)),
     "key CtrlEnd\n", static_cast<size_t>(WideGlyphOffset(WideShape(), 70 * 94 - 1))},
};

struct Layout {
  const char* Name;
  bool NeedsRoot;
  // The font's owner, and the folder's, with the folder's mode.
  int Owner;
  mode_t FolderMode;
  mode_t FontMode;
  bool SecondLink;
  // Who saves, and who starts the editor again.
  int Saver;
  int Restarter;
};

const Layout Layouts[] = {
    {"SecondHardLink", false, TestUser, 0755, 0644, true, TestUser, TestUser},
    {"OtherUsersFontInStickyFolder", true, static_cast<int>(OtherUser), 01777, 0666, false,
     static_cast<int>(Nobody), static_cast<int>(OtherUser)},
};

void PrintTo(const Program& p, std::ostream* os) { *os << p.Name; }
void PrintTo(const Layout& l, std::ostream* os) { *os << l.Name; }

std::string Click(int x, int y) {
  std::string at = std::to_string(x) + " " + std::to_string(y);
  return "mouse " + at + " 1\nmouse " + at + " 0\n";
}

struct EditorRun {
  bool Killed = false;
  int Status = -1;
  std::string Err;
};

// Runs the headless program on the script and the font as uid (or as this
// process's user), under strace killing it at write killAt when killAt > 0.
EditorRun RunAs(int uid, const Program& program, const std::string& script, const std::string& font,
          const std::string& tmp, const std::string& errFile, int killAt) {
  pid_t pid = fork();
  if (pid == 0) {
    int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    int null = open("/dev/null", O_WRONLY);
    if (err < 0 || null < 0 || dup2(null, 1) < 0 || dup2(err, 2) < 0) _exit(126);
    if (uid != TestUser &&
        (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(uid)) != 0 || setuid(static_cast<uid_t>(uid)) != 0))
      _exit(125);
    setenv("TMPDIR", tmp.c_str(), 1);
    // LeakSanitizer cannot run under a tracer.
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::string options = (asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : "") + "detect_leaks=0";
    setenv("ASAN_OPTIONS", options.c_str(), 1);
    std::string inject = "inject=write:signal=KILL:when=" + std::to_string(killAt);
    if (killAt > 0)
      execl("/usr/bin/strace", "strace", "-o", "/dev/null", "-e", "trace=write", "-e", inject.c_str(), program.Binary,
            script.c_str(), font.c_str(), static_cast<char*>(nullptr));
    else
      execl(program.Binary, program.Binary, script.c_str(), font.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EditorRun run;
  run.Killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  Bytes err = ReadBytes(errFile);
  run.Err.assign(err.begin(), err.end());
  return run;
}

std::vector<std::string> SortedDir(const std::string& folder) {
  std::vector<std::string> names = ListDir(folder);
  std::sort(names.begin(), names.end());
  return names;
}

class KillInPlace : public ::testing::TestWithParam<std::tuple<Program, Layout>> {};

TEST_P(KillInPlace, TheNextStartLeavesTheFontWholeAndSaysWhatItDid) {
  const Program& program = std::get<0>(GetParam());
  const Layout& layout = std::get<1>(GetParam());
  if (layout.NeedsRoot && geteuid() != 0) GTEST_SKIP() << "only root can give files to other users";
  if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is not installed";

  ScratchDir dir;
  ASSERT_EQ(chmod(dir.Path.c_str(), 0755), 0);
  const std::string fonts = dir / "fonts", run = dir / "run", font = fonts + "/font.fnt",
                    backup = fonts + "/font.bak", other = fonts + "/other.fnt", marker = fonts + "/.font.fnt.saving";
  ASSERT_EQ(mkdir(run.c_str(), 0777), 0);
  ASSERT_EQ(chmod(run.c_str(), 0777), 0);
  const std::string script = run + "/save.txt", quit = run + "/quit.txt", err = run + "/stderr";
  const bool toLast = *program.ToLastGlyph != '\0';
  const std::string saveText = Click(104, 104) + program.ToLastGlyph + (toLast ? Click(104, 104) : "") +
                               Click(420, 325) + Click(112, 104) + Click(420, 325) + "key Esc\n";
  WriteBytes(script, Bytes(saveText.begin(), saveText.end()));
  WriteBytes(quit, {'k', 'e', 'y', ' ', 'E', 's', 'c', '\n'});

  const Bytes original = program.Font();
  Bytes first = original;
  first[program.FirstRow] ^= 0x80;
  if (toLast) first[program.LastRow] ^= 0x80;
  Bytes both = first;
  both[toLast ? program.LastRow : program.FirstRow] ^= 0x40;

  auto fresh = [&]() {
    for (const std::string& name : ListDir(fonts)) unlink((fonts + "/" + name).c_str());
    rmdir(fonts.c_str());
    ASSERT_EQ(mkdir(fonts.c_str(), 0700), 0);
    WriteBytes(font, original);
    ASSERT_EQ(chmod(font.c_str(), layout.FontMode), 0);
    if (layout.SecondLink) {
      ASSERT_EQ(link(font.c_str(), other.c_str()), 0);
    }
    if (layout.Owner != TestUser) {
      ASSERT_EQ(chown(font.c_str(), layout.Owner, layout.Owner), 0);
      ASSERT_EQ(chown(fonts.c_str(), layout.Owner, layout.Owner), 0);
    }
    ASSERT_EQ(chmod(fonts.c_str(), layout.FolderMode), 0);
  };

  int torn = 0, ended = 0;
  bool killed = true;
  for (int n = 1; killed; n++) {
    ASSERT_LT(n, 200) << "the program is killed at every write";
    fresh();
    if (HasFatalFailure()) return;
    std::string where = std::string(program.Name) + ", killed at write " + std::to_string(n) + ": ";
    EditorRun save = RunAs(layout.Saver, program, script, font, run, err, n);
    killed = save.Killed;
    if (!killed) {
      ASSERT_EQ(save.Status, 0) << where << save.Err;
      EXPECT_TRUE(ReadBytes(font) == both) << where << "the run that was not killed did not save";
    }
    Bytes left = ReadBytes(font);
    bool wasTorn = left != original && left != first && left != both;
    bool markerLeft = FileExists(marker);
    // Killed at the marker's own write, the save had not touched the font,
    // and the copies the marker would have named stay.
    bool markerEmpty = markerLeft && ReadBytes(marker).empty();
    torn += wasTorn ? 1 : 0;
    ended += markerLeft ? 1 : 0;
    EXPECT_TRUE(!wasTorn || markerLeft) << where << "a part-written font with no marker to end its save";

    EditorRun restart = RunAs(layout.Restarter, program, quit, font, run, err, 0);
    EXPECT_EQ(restart.Status, 0) << where << restart.Err;
    const std::string said = font + ": ";
    if (wasTorn) {
      EXPECT_EQ(restart.Err, said + "an interrupted save was completed\n") << where;
    } else if (markerLeft) {
      EXPECT_TRUE(restart.Err == said + "an interrupted save was completed\n" ||
                  restart.Err == said + "an interrupted save left the font as it was\n")
          << where << restart.Err;
    } else {
      EXPECT_EQ(restart.Err, "") << where;
    }

    Bytes now = ReadBytes(font);
    ASSERT_TRUE(now == original || now == first || now == both) << where << "the font is damaged";
    if (now != original) {
      EXPECT_TRUE(FileExists(backup)) << where << "a changed font without its backup";
    }
    if (FileExists(backup)) {
      EXPECT_TRUE(ReadBytes(backup) == original) << where << "the backup is not the original";
    }
    if (layout.SecondLink) {
      struct stat a, b;
      ASSERT_EQ(stat(font.c_str(), &a), 0);
      ASSERT_EQ(stat(other.c_str(), &b), 0);
      EXPECT_EQ(a.st_ino, b.st_ino) << where << "other.fnt is no longer a name of the font";
    }
    struct stat info;
    ASSERT_EQ(stat(font.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, layout.Owner == TestUser ? geteuid() : static_cast<uid_t>(layout.Owner)) << where;
    EXPECT_EQ(info.st_mode & 07777, layout.FontMode) << where;
    // Hidden files stay only from a kill before the marker was written, the
    // font then untouched.
    for (const std::string& name : SortedDir(fonts)) {
      if (name == "font.fnt" || name == "font.bak" || (layout.SecondLink && name == "other.fnt")) continue;
      bool copy = name.rfind(".font.fnt.new-", 0) == 0 || name.rfind(".font.fnt.old-", 0) == 0 ||
                  name.rfind(".font.bak.new-", 0) == 0;
      EXPECT_TRUE(copy && (!markerLeft || markerEmpty)) << where << "left " << name;
    }
  }
  EXPECT_GT(ended, 0) << "no kill met a save after its marker";
  // One write puts slimglyf's font in place, so only wideglyf's can be torn.
  if (std::string(program.Name) == "wideglyf") {
    EXPECT_GT(torn, 0) << "no kill left a part-written font";
  }
}

INSTANTIATE_TEST_SUITE_P(Saves, KillInPlace,
                         ::testing::Combine(::testing::ValuesIn(Programs), ::testing::ValuesIn(Layouts)),
                         [](const ::testing::TestParamInfo<std::tuple<Program, Layout>>& test) {
                           return std::string(std::get<0>(test.param).Name) + "_" + std::get<1>(test.param).Name;
                         });

}  // namespace
