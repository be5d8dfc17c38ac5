// A font that another program changes between a run's read and its save, and
// two editors on one font. A save over a font changed on disk writes nothing
// and says why on the status line and on standard error; a second press over
// the font as it then is overwrites it, and the backup keeps what was there.
// A run that finds another one holding the font says so on its console at
// start-up, for as long as that run lives, across its saves. The window title
// marks unsaved changes.
//
// wideglyf runs in this process. slimglyf, whose store cannot share a binary
// with wideglyf's, and every second editor run as processes of their own,
// through their headless programs: their scripts take snapshots into FIFOs,
// where the program waits until the test opens the FIFO too, so that the test
// acts at known points between the program's reads.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "core/glyph_views.h"
#include "core/screen.h"
#include "tests/support/session_backend.h"
#include "tests/support/test_support.h"
#include "tests/support/wideglyf_fixtures.h"
#include "wideglyf/wideglyf_main.h"

namespace {

const std::string Notice = "another editor has this font open\n";
const std::string ChangedLine = "font changed on disk: Save again to overwrite";
const std::string GoneLine = "font gone from disk: Save again to write it anew";

// Script lines: paint pixel (0, 0) of glyph 0, or pixel (1, 0); press Save.
const std::string PaintPixel0 = "mouse 104 104 1\nmouse 104 104 0\n";
const std::string PaintPixel1 = "mouse 112 104 1\nmouse 112 104 0\n";
const std::string PressSave = "mouse 420 325 1\nmouse 420 325 0\n";
constexpr int16_t SaveX = 420, SaveY = 325;

// Where the button bar prints Save's label while the button is shown.
constexpr int SaveLabelRow = 20, SaveLabelColumn = 49;
const std::string SaveLabel = " S a v e ";

const std::string SnapshotHeader = "P4\n640 480\n";

// A time long past, for fonts whose every later change must show in their
// modification time, however coarse the file system's clock.
constexpr time_t Past = 1600000000;

void SetTimes(const std::string& path, time_t seconds) {
  timespec times[2] = {{seconds, 0}, {seconds, 0}};
  if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) ADD_FAILURE() << "cannot set the times of " << path;
}

void WriteText(const std::string& name, const std::string& text) {
  WriteBytes(name, Bytes(text.begin(), text.end()));
}

std::string StatusLine(const std::string& text) { return text + std::string(StatusColumns - text.size(), ' '); }

// --- the programs ------------------------------------------------------------


// Called after the edit and after each press of Save, with the screen then.
using Hook = std::function<void(size_t press, const uint8_t* screen)>;

struct EditorRun {
  int Status = -1;
  std::string Out;
  std::string Err;
  std::vector<std::string> Titles;
};

// Sends one of this process's descriptors to a file while it lives.
struct Redirect {
  Redirect(int fd, const std::string& file) : Fd(fd) {
    std::fflush(nullptr);
    Saved = dup(fd);
    int to = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    dup2(to, fd);
    close(to);
  }
  ~Redirect() {
    std::fflush(nullptr);
    dup2(Saved, Fd);
    close(Saved);
  }
  int Fd;
  int Saved;
};

std::string TextOf(const std::string& file) {
  Bytes bytes = ReadBytes(file);
  return std::string(bytes.begin(), bytes.end());
}

// A headless editor as a process of its own. Its script takes snapshots into
// FIFOs, the gates, made by Gate(n): at each the program waits in its open
// until the test opens the gate too, then writes the screen into it.
class GatedEditor {
 public:
  GatedEditor() = default;
  GatedEditor(const GatedEditor&) = delete;
  GatedEditor& operator=(const GatedEditor&) = delete;
  ~GatedEditor() {
    if (Pid > 0) {
      kill(Pid, SIGKILL);
      waitpid(Pid, nullptr, 0);
    }
  }

  std::string Gate(int n) {
    std::string path = Files / ("gate-" + std::to_string(n));
    if (!FileExists(path) && mkfifo(path.c_str(), 0600) != 0) ADD_FAILURE() << "mkfifo " << path;
    return path;
  }

  void Start(const char* binary, const std::string& script, const std::string& font) {
    WriteText(Files / "script", script);
    std::string scriptName = Files / "script", out = Files / "out", err = Files / "err";
    std::fflush(nullptr);
    Pid = fork();
    if (Pid == 0) {
      int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(outFd, 1);
      dup2(errFd, 2);
      execl(binary, binary, scriptName.c_str(), font.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }

  // Lets the program through gate n once it has got there; the screen it
  // showed there, or empty when it ended first.
  Bytes Pass(int n) {
    int fd = open(Gate(n).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    Bytes pbm;
    uint8_t buffer[4096];
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (pbm.size() < SnapshotHeader.size() + ScreenBytes && std::chrono::steady_clock::now() < giveUp) {
      pollfd ready = {fd, POLLIN, 0};
      if (poll(&ready, 1, 50) > 0) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got > 0) pbm.insert(pbm.end(), buffer, buffer + got);
        if (got == 0) break;  // the program went away in the middle
        continue;
      }
      siginfo_t info{};
      if (waitid(P_PID, Pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == Pid) break;
    }
    close(fd);
    if (pbm.size() != SnapshotHeader.size() + ScreenBytes) {
      ADD_FAILURE() << "the editor never passed gate " << n << "; its errors: " << Err();
      return {};
    }
    // A PBM's set bit is a clear screen pixel.
    Bytes screen;
    for (size_t i = SnapshotHeader.size(); i < pbm.size(); i++) screen.push_back(static_cast<uint8_t>(~pbm[i]));
    return screen;
  }

  void Kill(int signal) { kill(Pid, signal); }

  // The exit status, or 128 and the signal that ended the program.
  int Wait() {
    int status = 0;
    if (Pid <= 0 || waitpid(Pid, &status, 0) != Pid) return -1;
    Pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  std::string Out() { return TextOf(Files / "out"); }
  std::string Err() { return TextOf(Files / "err"); }

 private:
  ScratchDir Files;
  pid_t Pid = -1;
};

// wideglyf in this process: paint, then before each press of Save and once
// after the last the hook, then quit.
EditorRun RunHere(const std::string& font, size_t presses, const Hook& hook) {
  Session session;
  session.Steps = {At(104, 104, 1), At(104, 104, 0)};
  for (size_t i = 0; i < presses; i++)
    session.Steps.insert(session.Steps.end(), {At(0, 0), At(SaveX, SaveY, 1), At(SaveX, SaveY, 0)});
  session.Steps.push_back(At(0, 0));
  // Steps 2, 5, 8, ...: the pointer away from the buttons, after the edit
  // and after each press.
  session.OnRead = [&](size_t step) {
    if (step >= 2 && (step - 2) % 3 == 0 && (step - 2) / 3 <= presses) hook((step - 2) / 3, Screen);
  };
  ScratchDir console;
  EditorRun run;
  {
    Redirect out(1, console / "out"), err(2, console / "err");
    run.Status = RunSession(session, WideglyfMain, {font});
  }
  run.Out = TextOf(console / "out");
  run.Err = TextOf(console / "err");
  run.Titles = session.Titles;
  return run;
}

// The same run of a headless program as a process of its own, held at a gate
// at each hook while the hook runs.
EditorRun RunApart(const char* binary, const std::string& font, size_t presses, const Hook& hook) {
  GatedEditor editor;
  // Gate 2i: the program has got there; gate 2i + 1: it may go on to press i.
  std::string script = PaintPixel0;
  for (size_t i = 0; i < presses; i++)
    script += "snap " + editor.Gate(2 * i) + "\nmouse 0 0 0\n" + "snap " + editor.Gate(2 * i + 1) +
              "\nmouse 0 0 0\n" + PressSave;
  script += "snap " + editor.Gate(2 * presses) + "\nmouse 0 0 0\nkey Esc\n";
  editor.Start(binary, script, font);
  for (size_t i = 0; i <= presses; i++) {
    Bytes screen = editor.Pass(2 * i);
    // Stuck short of its gate, it would never end by itself.
    if (screen.empty()) editor.Kill(SIGKILL);
    if (screen.empty()) break;
    hook(i, screen.data());
    if (i < presses && editor.Pass(2 * i + 1).empty()) editor.Kill(SIGKILL);
  }
  EditorRun run;
  run.Status = editor.Wait();
  run.Out = editor.Out();
  run.Err = editor.Err();
  return run;
}

EditorRun RunSlimglyf(const std::string& font, size_t presses, const Hook& hook) {
  return RunApart(SLIMGLYF_HEADLESS, font, presses, hook);
}

struct Editor {
  const char* Name;
  const char* Headless;
  Bytes (*MakeFont)();
  // The byte whose top bit is pixel (0, 0) of glyph 0 and next bit pixel (1, 0).
  size_t EditedByte;
  EditorRun (*Run)(const std::string& font, size_t presses, const Hook& hook);
  // Its runs report the window titles; the headless programs set none.
  bool Titled;
};

// Parameters print by name in gtest's lines.
void PrintTo(const Editor& editor, std::ostream* out) { *out << editor.Name; }

const Editor Editors[] = {
    {"wideglyf", WIDEGLYF_HEADLESS, SmallWideFont, 18 + 4 * 1, RunHere, true},
    {"slimglyf", SLIMGLYF_HEADLESS, SmallHalfWidthFont, 17, RunSlimglyf, false},
};

// --- a font changed on disk ----------------------------------------------------

enum class Change { Rewritten, Replaced, Touched, Removed, SavedBySecondEditor, ChangedAgain };

struct ChangeCase {
  const char* Name;
  Change How;
};

void PrintTo(const ChangeCase& change, std::ostream* out) { *out << change.Name; }

const ChangeCase Changes[] = {
    {"Rewritten", Change::Rewritten},
    {"ReplacedKeepingItsTimes", Change::Replaced},
    {"Touched", Change::Touched},
    {"Removed", Change::Removed},
    {"SavedBySecondEditor", Change::SavedBySecondEditor},
};

// Each file of a folder, named by what its bytes are.
using Folder = std::map<std::string, std::string>;

// What a run showed after a press, and what the font's folder held then.
struct Look {
  bool Seen = false;
  std::string Status;
  bool SaveShown = false;
  Folder Files;
};

class FontChangedOnDisk : public ::testing::TestWithParam<std::tuple<Editor, ChangeCase, bool>> {
 protected:
  void SetUp() override {
    original = editor().MakeFont();
    WriteBytes(font, original);
    SetTimes(font, Past);
    mine = Flipped(0x80);
    theirs = Flipped(0x40);
    Known = {{"original", original}, {"this run's font", mine}, {"the second editor's font", theirs},
             {"rewritten", Variant(0)}, {"replacement", Variant(1)}, {"changed again", Variant(2)}};
  }

  const Editor& editor() const { return std::get<0>(GetParam()); }

  Bytes Flipped(uint8_t bit) const {
    Bytes bytes = original;
    bytes[editor().EditedByte] ^= bit;
    return bytes;
  }
  // The font with its n-th byte from the end changed.
  Bytes Variant(size_t n) const {
    Bytes bytes = original;
    bytes[bytes.size() - 1 - n] ^= 0xFF;
    return bytes;
  }

  Folder FolderNow() const {
    Folder folder;
    for (const std::string& name : ListDir(dir.Path)) {
      Bytes bytes = ReadBytes(dir / name);
      std::string what = "other bytes (" + std::to_string(bytes.size()) + ")";
      for (const auto& known : Known)
        if (known.second == bytes) what = known.first;
      folder[name] = what;
    }
    return folder;
  }

  // Changes the font as another program would.
  void Apply(Change how) {
    switch (how) {
      case Change::Rewritten: WriteBytes(font, Variant(0)); break;
      case Change::Replaced: {
        // Only the file is new: same size, same times.
        std::string other = dir / "other.tmp";
        WriteBytes(other, Variant(1));
        SetTimes(other, Past);
        if (rename(other.c_str(), font.c_str()) != 0) ADD_FAILURE() << "rename";
        break;
      }
      case Change::Touched: SetTimes(font, Past + 500); break;
      case Change::Removed: unlink(font.c_str()); break;
      case Change::SavedBySecondEditor:
        WriteText(scripts / "second", PaintPixel1 + PressSave + "mouse 0 0 0\nkey Esc\n");
        second = RunCommand({editor().Headless, scripts / "second", font});
        break;
      case Change::ChangedAgain:
        WriteBytes(font, Variant(2));
        SetTimes(font, Past + 1000);
        break;
    }
  }

  ScratchDir dir, temp, scripts;
  TempFolderGuard tmpGuard{temp.Path};
  const std::string font = dir / "font.fnt";
  Bytes original, mine, theirs;
  std::vector<std::pair<std::string, Bytes>> Known;
  ProgramRun second{"", "", -1};
};

TEST_P(FontChangedOnDisk, IsOverwrittenOnlyByASecondPressOverItAsItIs) {
  const Change how = std::get<1>(GetParam()).How;
  std::vector<Change> changes = {how};
  if (std::get<2>(GetParam())) changes.push_back(Change::ChangedAgain);
  // Each change is followed by one press, refused; then one that saves.
  const size_t presses = changes.size() + 1;
  std::vector<Look> after(presses + 1);
  std::vector<Folder> before(presses);

  EditorRun run = editor().Run(font, presses, [&](size_t press, const uint8_t* screen) {
    bool saveShown = ScreenText(screen, SaveLabelRow, SaveLabelColumn, SaveLabel.size()) == SaveLabel;
    after[press] = {true, ScreenText(screen, StatusRow, 0, StatusColumns), saveShown, FolderNow()};
    if (press < changes.size()) Apply(changes[press]);
    if (press < presses) before[press] = FolderNow();
  });
  for (const Look& look : after) ASSERT_TRUE(look.Seen) << "the run ended early, status " << run.Status;
  EXPECT_TRUE(after[0].SaveShown) << "no Save after the edit";
  if (how == Change::SavedBySecondEditor) {
    EXPECT_EQ(second.Out, Notice);
    EXPECT_EQ(second.Status, 0) << second.Err;
    EXPECT_EQ(before[0].at("font.fnt"), "the second editor's font");
  }

  std::string refusals;
  for (size_t i = 0; i < changes.size(); i++) {
    SCOPED_TRACE("press " + std::to_string(i + 1));
    const std::string& line = changes[i] == Change::Removed ? GoneLine : ChangedLine;
    EXPECT_EQ(after[i + 1].Status, StatusLine(line));
    EXPECT_TRUE(after[i + 1].SaveShown);
    EXPECT_EQ(after[i + 1].Files, before[i]) << "a refused save touched the font's folder";
    refusals += font + ": " + line + "\n";
  }
  // The last press saves over what is there, and keeps it as the backup.
  Folder saved = {{"font.fnt", "this run's font"}};
  auto there = before.back().find("font.fnt");
  if (there != before.back().end()) saved["font.bak"] = there->second;
  EXPECT_EQ(after.back().Files, saved);
  EXPECT_EQ(after.back().Status, StatusLine(""));
  EXPECT_FALSE(after.back().SaveShown);

  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Err, refusals);
  EXPECT_EQ(run.Out, "") << "a lone first editor told of another";
  if (editor().Titled) {
    // A refused save leaves the changes unsaved, and the title says so.
    const std::string title = std::string("wideglyf - ") + font, hint = " (F1: keys)";
    EXPECT_EQ(run.Titles, (std::vector<std::string>{title + hint, title + " *" + hint, title + hint}));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, FontChangedOnDisk,
    ::testing::Combine(::testing::ValuesIn(Editors), ::testing::ValuesIn(Changes), ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<Editor, ChangeCase, bool>>& param) {
      return std::string(std::get<0>(param.param).Name) + "_" + std::get<1>(param.param).Name +
             (std::get<2>(param.param) ? "_ThenChangedAgain" : "");
    });

// --- the notice of another editor ------------------------------------------------

enum class FirstEditor { None, Open, SavedOnce, Killed, Ended };

struct NoticeCase {
  const char* Name;
  FirstEditor First;
  // The second editor prints the notice.
  bool Told;
};

void PrintTo(const NoticeCase& notice, std::ostream* out) { *out << notice.Name; }

const NoticeCase NoticeCases[] = {
    {"LoneEditor", FirstEditor::None, false},
    {"FirstStillOpen", FirstEditor::Open, true},
    {"FirstHasSavedItsFont", FirstEditor::SavedOnce, true},
    {"FirstKilled", FirstEditor::Killed, false},
    {"FirstEnded", FirstEditor::Ended, false},
};

class AnotherEditorNotice : public ::testing::TestWithParam<std::tuple<Editor, NoticeCase>> {};

// A first editor, a process of its own, holds the font at a gate while a
// second one starts.
TEST_P(AnotherEditorNotice, IsPrintedWhileAnotherRunHasTheFont) {
  const Editor& editor = std::get<0>(GetParam());
  const NoticeCase& notice = std::get<1>(GetParam());
  ScratchDir dir, temp;
  TempFolderGuard tmpGuard(temp.Path);
  const std::string font = dir / "font.fnt", quit = dir / "quit";
  const Bytes original = editor.MakeFont();
  WriteBytes(font, original);
  WriteText(quit, "mouse 0 0 0\nkey Esc\n");

  std::unique_ptr<GatedEditor> first;
  if (notice.First != FirstEditor::None) {
    first = std::make_unique<GatedEditor>();
    std::string script = notice.First == FirstEditor::SavedOnce ? PaintPixel0 + PressSave : "";
    script += "snap " + first->Gate(0) + "\nmouse 0 0 0\nsnap " + first->Gate(1) + "\nmouse 0 0 0\nkey Esc\n";
    first->Start(editor.Headless, script, font);
    ASSERT_FALSE(first->Pass(0).empty());
    // Its save put a new file in the font's place; the lock had to follow.
    if (notice.First == FirstEditor::SavedOnce) {
      ASSERT_NE(ReadBytes(font), original) << "the first editor did not save";
    }
    if (notice.First == FirstEditor::Killed) {
      first->Kill(SIGKILL);
      EXPECT_EQ(first->Wait(), 128 + SIGKILL);
    }
    if (notice.First == FirstEditor::Ended) {
      ASSERT_FALSE(first->Pass(1).empty());
      EXPECT_EQ(first->Wait(), 0);
    }
  }

  ProgramRun second = RunCommand({editor.Headless, quit, font});
  EXPECT_EQ(second.Status, 0) << second.Err;
  EXPECT_EQ(second.Out, notice.Told ? Notice : "");

  if (notice.First == FirstEditor::Open || notice.First == FirstEditor::SavedOnce) {
    ASSERT_FALSE(first->Pass(1).empty());
    EXPECT_EQ(first->Wait(), 0);
  }
  if (first) {
    EXPECT_EQ(first->Out(), "") << "the first editor told of another";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Notices, AnotherEditorNotice,
    ::testing::Combine(::testing::ValuesIn(Editors), ::testing::ValuesIn(NoticeCases)),
    [](const ::testing::TestParamInfo<std::tuple<Editor, NoticeCase>>& param) {
      return std::string(std::get<0>(param.param).Name) + "_" + std::get<1>(param.param).Name;
    });

// --- the window title --------------------------------------------------------------

TEST(WindowTitle, IsMarkedWhileThereAreUnsavedChanges) {
  ScratchDir dir, temp;
  TempFolderGuard tmpGuard(temp.Path);
  const std::string font = dir / "font.fnt";
  WriteBytes(font, SmallWideFont());
  const std::string plain = "wideglyf - " + font + " (F1: keys)", marked = "wideglyf - " + font + " * (F1: keys)";

  // Edit, save, edit again, quit; the title as each chosen read finds it.
  Session session;
  session.Steps = {At(0, 0),
                   At(104, 104, 1), At(104, 104, 0), At(0, 0),
                   At(SaveX, SaveY, 1), At(SaveX, SaveY, 0), At(0, 0),
                   At(112, 104, 1), At(112, 104, 0), At(0, 0)};
  std::vector<std::string> seen;
  session.OnRead = [&](size_t step) {
    if (step == 1 || step == 3 || step == 6 || step == 9)
      seen.push_back(session.Titles.empty() ? "" : session.Titles.back());
  };
  EXPECT_EQ(RunSession(session, WideglyfMain, {font}), 0);
  EXPECT_EQ(seen, (std::vector<std::string>{plain, marked, plain, marked}));
  EXPECT_EQ(session.Titles, (std::vector<std::string>{plain, marked, plain, marked}));
}

}  // namespace
