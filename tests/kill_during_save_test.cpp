// A save of a large full-width font killed at random moments: whenever the
// program dies, the font is whole, old or new, and the backup holds the
// original; at most the unfinished new file is left beside them.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <random>

#include "test_support.h"
#include "wideglyf_fixtures.h"

namespace {

// Paint a square of glyph 0, press Save, hold still a while, quit.
const char* SaveScript =
    "mouse 104 104 1\nmouse 104 104 0\nmouse 420 325 1\nmouse 420 325 0\nmouse 0 0 0 2000\nkey 27\n";

pid_t StartSave(const std::string& scriptName, const std::string& font) {
  pid_t pid = fork();
  if (pid == 0) {
    execl(WIDEGLYF_HEADLESS, WIDEGLYF_HEADLESS, scriptName.c_str(), font.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

TEST(KillDuringSave, TheFontIsAlwaysWholeOldOrNew) {
  ScratchDir dir, temp, scripts;
  TempFolderGuard tmpdir(temp.Path);
  // 24,000 glyphs of 1023 bytes: about 24.5 MB.
  WideFont shape;
  shape.XSize = 88;
  shape.YSize = 93;
  shape.Blocks = {{0x1000, 0x1000 + 23999}};
  const Bytes original = MakeWideFont(shape);
  const std::string font = dir / "big.fnt", backup = dir / "big.bak", script = scripts / "kill-save.txt";
  WriteBytes(script, Bytes(SaveScript, SaveScript + std::strlen(SaveScript)));

  // One run to the end gives the new content and how long a whole run takes.
  WriteBytes(font, original);
  auto start = std::chrono::steady_clock::now();
  pid_t pid = StartSave(script, font);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  auto whole = std::chrono::steady_clock::now() - start;
  const Bytes saved = ReadBytes(font);
  ASSERT_EQ(saved.size(), original.size());
  ASSERT_NE(saved, original);

  std::mt19937 random(20261220);
  // A little past the whole run, so that the short stretch after the rename
  // is met too; and on past 40 rounds until both outcomes have been seen.
  long wholeUs = std::chrono::duration_cast<std::chrono::microseconds>(whole).count();
  std::uniform_int_distribution<long> moment(0, wholeUs * 11 / 10);
  int old = 0, renewed = 0;
  for (int round = 0; round < 400 && (round < 40 || old == 0 || renewed == 0); round++) {
    for (const std::string& name : ListDir(dir.Path)) unlink((dir / name).c_str());
    WriteBytes(font, original);
    pid = StartSave(script, font);
    usleep(static_cast<useconds_t>(moment(random)));
    kill(pid, SIGKILL);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);

    Bytes now = ReadBytes(font);
    ASSERT_TRUE(now == original || now == saved) << "round " << round << ": a damaged font";
    (now == original ? old : renewed)++;
    if (FileExists(backup)) {
      EXPECT_EQ(ReadBytes(backup), original) << "round " << round;
    }
    for (const std::string& name : ListDir(dir.Path))
      EXPECT_TRUE(name == "big.fnt" || name == "big.bak" || name.rfind(".big.fnt.new-", 0) == 0)
          << "round " << round << " left " << name;
    EXPECT_TRUE(ListDir(temp.Path).empty()) << "round " << round << ": a working copy was left behind";
  }
  // The kills land before, during and after the save alike; both outcomes
  // must have been seen for the test to mean anything.
  EXPECT_GT(old, 0);
  EXPECT_GT(renewed, 0);
}

}  // namespace
