// A save of a large full-width font interrupted by a signal at random moments.
// Whatever the signal, the font is whole, old or new, and the backup holds the
// original. SIGKILL may leave the unfinished new file beside them; SIGINT,
// SIGTERM and SIGHUP wait for the save's end, so they leave nothing, a save
// they meet is finished, and the program still dies of them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ostream>
#include <random>
#include <string>

#include "tests/support/test_support.h"
#include "tests/support/wideglyf_fixtures.h"

namespace {

// Paint a square of glyph 0, press Save, then wait at a snapshot taken into a
// FIFO, which nobody reads until the signal has been sent: the program is
// alive whenever the signal comes and cannot end on its own first, so every
// run has to end by the signal.
std::string SaveScript(const std::string& hold) {
  return "mouse 104 104 1\nmouse 104 104 0\nmouse 420 325 1\nmouse 420 325 0\nsnap " + hold +
         "\nmouse 0 0 0\nkey Esc\n";
}

pid_t StartSave(const std::string& scriptName, const std::string& font) {
  // The program takes the signals as from a terminal, though a shell that
  // starts the tests in the background hands them SIGINT ignored. Blocked
  // until then, a signal sent at once waits for the child to be ready.
  const int ending[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  sigset_t held, before;
  sigemptyset(&held);
  for (int s : ending) sigaddset(&held, s);
  sigprocmask(SIG_BLOCK, &held, &before);
  pid_t pid = fork();
  if (pid == 0) {
    for (int s : ending) signal(s, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execl(WIDEGLYF_HEADLESS, WIDEGLYF_HEADLESS, scriptName.c_str(), font.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return pid;
}

// Waits for the program, letting it through its hold if it gets there: the
// snapshot it writes into the FIFO is read and dropped.
int WaitPastHold(pid_t pid, const std::string& hold) {
  int fd = open(hold.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  int status = 0;
  char buffer[65536];
  while (waitpid(pid, &status, WNOHANG) == 0) {
    pollfd ready = {fd, POLLIN, 0};
    if (poll(&ready, 1, 5) > 0)
      while (read(fd, buffer, sizeof buffer) > 0) {
      }
  }
  close(fd);
  return status;
}

bool HiddenNewFileIn(const std::string& folder) {
  for (const std::string& name : ListDir(folder))
    if (name.rfind(".big.fnt.new-", 0) == 0) return true;
  return false;
}

// 24,000 glyphs of 1023 bytes: about 24.5 MB. The glyphs are filled here in
// one plain loop, which is many times quicker than a fill function per byte.
Bytes BigFont() {
  WideFont shape;
  shape.XSize = 88;
  shape.YSize = 93;
  shape.Blocks = {{0x1000, 0x1000 + 23999}};
  shape.Glyphs = 0;
  Bytes font = MakeWideFont(shape);
  const size_t header = font.size();
  const int glyphBytes = WideGlyphBytes(shape);
  font.resize(header + 24000 * static_cast<size_t>(glyphBytes));
  uint8_t* glyph = font.data() + header;
  for (int g = 0; g < 24000; g++)
    for (int k = 0; k < glyphBytes; k++) *glyph++ = WidePattern(g, k);
  return font;
}

struct SignalCase {
  const char* Name;
  int Signal;
  // The program holds it while a save runs.
  bool Held;
  // Rounds at least; more follow until every outcome has been seen.
  int Rounds;
};

void PrintTo(const SignalCase& signal, std::ostream* out) { *out << signal.Name; }

const SignalCase Signals[] = {
    {"SIGKILL", SIGKILL, false, 16},
    {"SIGINT", SIGINT, true, 8},
    {"SIGTERM", SIGTERM, true, 8},
    {"SIGHUP", SIGHUP, true, 8},
};

class KillDuringSave : public ::testing::TestWithParam<SignalCase> {};

TEST_P(KillDuringSave, TheFontIsAlwaysWholeOldOrNew) {
  const SignalCase& sent = GetParam();
  ScratchDir dir, temp, scripts;
  TempFolderGuard tmpdir(temp.Path);
  const Bytes original = BigFont();
  const std::string font = dir / "big.fnt", backup = dir / "big.bak", script = scripts / "kill-save.txt",
                    hold = scripts / "hold";
  ASSERT_EQ(mkfifo(hold.c_str(), 0600), 0);
  const std::string text = SaveScript(hold);
  WriteBytes(script, Bytes(text.begin(), text.end()));

  // One run to the end gives the new content and how long a whole run takes.
  WriteBytes(font, original);
  auto start = std::chrono::steady_clock::now();
  int status = WaitPastHold(StartSave(script, font), hold);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  auto whole = std::chrono::steady_clock::now() - start;
  const Bytes saved = ReadBytes(font);
  ASSERT_EQ(saved.size(), original.size());
  ASSERT_NE(saved, original);

  std::mt19937 random(20261220 + sent.Signal);
  // A little past the whole run, so that the program's wait after the save is
  // met too; and on past the first rounds until both outcomes have been seen,
  // and for a held signal a kill while the new file was there.
  long wholeUs = std::chrono::duration_cast<std::chrono::microseconds>(whole).count();
  std::uniform_int_distribution<long> moment(0, wholeUs * 11 / 10);
  int old = 0, renewed = 0, duringSave = 0;
  auto seenEnough = [&]() { return old > 0 && renewed > 0 && (!sent.Held || duringSave > 0); };
  for (int round = 0; round < 200 && (round < sent.Rounds || !seenEnough()); round++) {
    for (const std::string& name : ListDir(dir.Path)) unlink((dir / name).c_str());
    WriteBytes(font, original);
    pid_t pid = StartSave(script, font);
    usleep(static_cast<useconds_t>(moment(random)));
    // Between the new file's creation and its rename the save is under way.
    bool midSave = HiddenNewFileIn(dir.Path);
    kill(pid, sent.Signal);
    status = WaitPastHold(pid, hold);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sent.Signal)
        << "round " << round << ": the program did not die of " << sent.Name << " (status " << status << ")";

    Bytes now = ReadBytes(font);
    ASSERT_TRUE(now == original || now == saved) << "round " << round << ": a damaged font";
    (now == original ? old : renewed)++;
    if (midSave) duringSave++;
    if (sent.Held && midSave) {
      EXPECT_TRUE(now == saved) << "round " << round << ": the save it met was not finished";
    }
    if (now == saved) {
      EXPECT_TRUE(FileExists(backup)) << "round " << round << ": a new font without its backup";
    }
    if (FileExists(backup)) {
      EXPECT_TRUE(ReadBytes(backup) == original) << "round " << round << ": the backup is not the original";
    }
    for (const std::string& name : ListDir(dir.Path))
      EXPECT_TRUE(name == "big.fnt" || name == "big.bak" || (!sent.Held && name.rfind(".big.fnt.new-", 0) == 0))
          << "round " << round << " left " << name;
    EXPECT_TRUE(ListDir(temp.Path).empty()) << "round " << round << ": a working copy was left behind";
  }
  // The signals land before, during and after the save alike; every outcome
  // must have been seen for the test to mean anything.
  EXPECT_GT(old, 0);
  EXPECT_GT(renewed, 0);
  if (sent.Held) {
    EXPECT_GT(duringSave, 0) << "no signal came while the new file was there";
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, KillDuringSave, ::testing::ValuesIn(Signals),
                         [](const ::testing::TestParamInfo<SignalCase>& param) { return param.param.Name; });

}  // namespace
