// Both editors under writes that fail as a bad or capped disk fails them: an
// I/O error injected (by the preloaded write-fault shim) at each write of a
// session in turn, one at wideglyf's page write-back, and a real file-size
// limit. Whatever fails, the font is whole (old or as saved), the failure is
// on the status line with Save still there, and nothing is left behind.
//
// The programs run as separate processes, as a user starts them: the shim, a
// file-size limit and the signal dispositions then reach only the child.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/glyph_views.h"
#include "tests/support/session_backend.h"
#include "tests/support/test_support.h"
#include "tests/support/wideglyf_fixtures.h"

extern char** environ;

namespace {

// --- running a headless program ------------------------------------------------

struct ChildSetup {
  std::vector<std::pair<std::string, std::string>> Env;
  bool Preload = false;
  // RLIMIT_FSIZE for the child, or -1 for none.
  long long FileSizeLimit = -1;
};

struct HeadlessRun {
  bool Exited = false;
  int Status = -1;  // exit status, or the signal that ended it
  std::string Out;
  std::string Err;
  // Every snapshot of the run, in order: 480 lines of 80 bytes, a set bit white.
  std::vector<Bytes> Screens;
};

// The script's snapshots go to descriptor 3, a pipe: not a regular file, so
// the shim never counts them and a file-size limit never stops them.
constexpr const char* SnapTarget = "/dev/fd/3";
const std::string PbmHeader = "P4\n640 480\n";
constexpr size_t ScreenSize = 38400;

std::vector<Bytes> ScreensOf(const std::string& stream) {
  std::vector<Bytes> screens;
  for (size_t at = 0; at + PbmHeader.size() + ScreenSize <= stream.size(); at += PbmHeader.size() + ScreenSize) {
    if (stream.compare(at, PbmHeader.size(), PbmHeader) != 0) break;
    Bytes screen;
    for (size_t i = 0; i < ScreenSize; i++) screen.push_back(static_cast<uint8_t>(~stream[at + PbmHeader.size() + i]));
    screens.push_back(screen);
  }
  return screens;
}

// Runs binary with the script on standard input and font as its argument.
HeadlessRun RunHeadlessProgram(const char* binary, const std::string& script, const std::string& font,
                               const ChildSetup& setup) {
  std::vector<std::pair<std::string, std::string>> overrides = setup.Env;
  if (setup.Preload) {
    // The sanitizer runtime must otherwise come first of all libraries, or it
    // refuses to start.
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::string options = asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : "";
    overrides.push_back({"ASAN_OPTIONS", options + "verify_asan_link_order=0"});
    overrides.push_back({"LD_PRELOAD", WRITE_FAULT_SHIM});
  }
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; e++) {
    std::string entry = *e;
    bool replaced = false;
    for (const auto& o : overrides) replaced = replaced || entry.rfind(o.first + "=", 0) == 0;
    if (!replaced) env.push_back(entry);
  }
  for (const auto& o : overrides) env.push_back(o.first + "=" + o.second);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(&e[0]);
  envp.push_back(nullptr);
  std::vector<std::string> args = {binary, "-", font};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);

  int in[2], out[2], err[2], snap[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0 || pipe(snap) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return {};
  }
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    dup2(snap[1], 3);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1], snap[0], snap[1]})
      if (fd > 3) close(fd);
    if (setup.FileSizeLimit >= 0) {
      struct rlimit limit;
      getrlimit(RLIMIT_FSIZE, &limit);
      limit.rlim_cur = static_cast<rlim_t>(setup.FileSizeLimit);
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    // As a shell leaves it: the program must ignore SIGXFSZ on its own.
    signal(SIGXFSZ, SIG_DFL);
    sigset_t xfsz;
    sigemptyset(&xfsz);
    sigaddset(&xfsz, SIGXFSZ);
    sigprocmask(SIG_UNBLOCK, &xfsz, nullptr);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  close(snap[1]);
  // The script is far below a pipe's capacity: it goes in before the reading.
  ssize_t ignored = write(in[1], script.data(), script.size());
  (void)ignored;
  close(in[1]);

  // Snapshots outgrow a pipe's buffer: all three pipes are read as they fill.
  HeadlessRun run;
  std::string snapshots;
  std::vector<std::pair<int, std::string*>> open = {{out[0], &run.Out}, {err[0], &run.Err}, {snap[0], &snapshots}};
  while (!open.empty()) {
    std::vector<pollfd> fds;
    for (const auto& o : open) fds.push_back({o.first, POLLIN, 0});
    if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) break;
    for (size_t i = fds.size(); i-- > 0;) {
      if (fds[i].revents == 0) continue;
      char buffer[8192];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        open[i].second->append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  run.Exited = WIFEXITED(status);
  run.Status = run.Exited ? WEXITSTATUS(status) : WTERMSIG(status);
  run.Screens = ScreensOf(snapshots);
  return run;
}

std::string Describe(const HeadlessRun& run) {
  return (run.Exited ? "exit " : "killed by signal ") + std::to_string(run.Status) + ", stdout \"" + run.Out +
         "\", stderr \"" + run.Err + "\"";
}

// --- the two programs and their fixtures ----------------------------------------

struct Program {
  const char* Name;
  const char* Binary;
  Bytes Font;
  // The file offset of the selected glyph's first row: pixels (0, 0) and
  // (1, 0) are its bits 0x80 and 0x40.
  size_t FirstRow;
};

// slimglyf: 16x16 glyphs, 8,209 bytes, past 8 KiB. wideglyf: 16x16 glyphs
// under 70 rows of 94 codes, 210,858 bytes: one piece of its start-up copy
// and four of each save.
Program Slimglyf() {
  return {"slimglyf", SLIMGLYF_HEADLESS,
          MakeHalfWidthFont(16, 16, [](int g, int k) { return static_cast<uint8_t>(g * 5 + k * 11 + 3); }), 17};
}

WideFont WideShape() {
  WideFont shape;
  shape.Blocks = JisRows(70);
  return shape;
}

Program Wideglyf() {
  return {"wideglyf", WIDEGLYF_HEADLESS, MakeWideFont(WideShape()),
          static_cast<size_t>(WideGlyphOffset(WideShape(), 0))};
}

std::string ProgramName(const ::testing::TestParamInfo<Program>& info) { return info.param.Name; }
void PrintTo(const Program& program, std::ostream* out) { *out << program.Name; }

// --- the screen -------------------------------------------------------------------

// The Save box: drawn while Save is shown, cleared while it is hidden.
constexpr int SaveLeft = 384, SaveRight = 472, SaveTop = 315, SaveBottom = 338;

bool SaveDrawn(const Bytes& screen) {
  for (int x = SaveLeft; x < SaveRight; x++)
    if (!ScreenBit(screen, x, SaveTop) || !ScreenBit(screen, x, SaveBottom)) return false;
  return true;
}

bool SaveCleared(const Bytes& screen) {
  for (int y = SaveTop; y <= SaveBottom; y++)
    for (int x = SaveLeft; x <= SaveRight; x++)
      if (ScreenBit(screen, x, y)) return false;
  return true;
}

std::string StatusLine(const Bytes& screen) { return ScreenText(screen.data(), StatusRow, 0, StatusColumns); }

std::string AsStatusLine(const std::string& text) { return text + std::string(StatusColumns - text.size(), ' '); }

// --- a scratch font folder -----------------------------------------------------------

// The font alone in its folder, a private TMPDIR, and a folder for the
// shim's marker apart from both, since both must be found empty of leftovers.
struct Scene {
  explicit Scene(const Bytes& font) {
    mkdir(Folder.c_str(), 0755);
    mkdir(Tmp.c_str(), 0700);
    WriteBytes(Font, font);
  }
  std::vector<std::string> Left() const {
    std::vector<std::string> names = ListDir(Folder);
    std::sort(names.begin(), names.end());
    return names;
  }
  ScratchDir Dir;
  std::string Folder = Dir / "fonts";
  std::string Tmp = Dir / "tmp";
  std::string Font = Folder + "/font.fnt";
  std::string Backup = Folder + "/font.bak";
  std::string Marker = Dir / "fired";
};

// Press and release at (x, y): a square of the grid, or a button.
std::string Click(int x, int y) {
  std::string at = std::to_string(x) + " " + std::to_string(y);
  return "mouse " + at + " 1\nmouse " + at + " 0\n";
}
// The screen, with the pointer rested in the corner, off every button.
std::string Snap() { return std::string("mouse 0 0 0\nsnap ") + SnapTarget + "\nmouse 0 0 0\n"; }

const std::string FirstEdit = Click(104, 104), SecondEdit = Click(112, 104), SaveClick = Click(420, 325);

// --- an I/O error at each write in turn -------------------------------------------

class EachWriteFails : public ::testing::TestWithParam<Program> {};

// Edit, Save (the run's first save), edit again, Save (a later save), Esc
// twice (a failed later save leaves edits to discard, which the first Esc only
// asks about), failing write N = 1, 2, ... until the shim no longer fires. In
// wideglyf the writes are the start-up copy's pieces, each save's page
// write-back into the working copy, and each save's pieces into the new file;
// in slimglyf each save's one write.
TEST_P(EachWriteFails, TheFontIsWholeAndTheFailureShown) {
  const Program& program = GetParam();
  const Bytes& original = program.Font;
  Bytes first = original;
  first[program.FirstRow] ^= 0x80;
  Bytes both = first;
  both[program.FirstRow] ^= 0x40;
  const std::string script =
      FirstEdit + SaveClick + Snap() + SecondEdit + SaveClick + Snap() + "key Esc\nkey Esc\n";

  bool fired = true;
  for (int n = 1; fired; n++) {
    ASSERT_LT(n, 100) << program.Name << ": the shim fires at every write";
    Scene scene(original);
    ChildSetup setup;
    setup.Preload = true;
    setup.Env = {{"TMPDIR", scene.Tmp},
                 {"GLYF_FAIL_WRITE", std::to_string(n)},
                 {"GLYF_FAIL_ERRNO", std::to_string(EIO)},
                 {"GLYF_FAIL_MARKER", scene.Marker}};
    HeadlessRun run = RunHeadlessProgram(program.Binary, script, scene.Font, setup);
    fired = FileExists(scene.Marker);
    std::string where = std::string(program.Name) + ", write " + std::to_string(n) + " failing: ";

    Bytes now = ReadBytes(scene.Font);
    ASSERT_TRUE(now == original || now == first || now == both) << where << "the font is damaged";
    // Only a refused start-up, which leaves the font as it was, ends with 1.
    ASSERT_TRUE(run.Exited && run.Status == (now == original ? 1 : 0)) << where << Describe(run);
    if (!fired) {
      ASSERT_TRUE(now == both) << where << "no write failed, yet the edits were not saved";
    }
    EXPECT_TRUE(ListDir(scene.Tmp).empty()) << where << "a file was left in TMPDIR";
    std::vector<std::string> expectedNames = {"font.fnt"};
    if (now != original) {
      expectedNames.insert(expectedNames.begin(), "font.bak");
      EXPECT_TRUE(ReadBytes(scene.Backup) == original) << where << "the backup is not the original";
    }
    EXPECT_EQ(scene.Left(), expectedNames) << where << "the font's folder";

    if (now == original) {
      // One failed write leaves the font unsaved only when it stops the
      // start-up copy: a save that failed is followed by one that works.
      // The working copy is named, with the reason, before the refusal.
      std::string out = run.Out;
      size_t named = out.find("/wideglyf-");
      if (named != std::string::npos && out.size() >= named + 16) out.replace(named + 10, 6, "XXXXXX");
      EXPECT_EQ(out, scene.Tmp + "/wideglyf-XXXXXX: Input/output error\ntempfile open error!\nFile Open error\n")
          << where << "the edits were never saved";
      EXPECT_TRUE(run.Screens.empty()) << where << "the edits were never saved, yet the session ran";
      continue;
    }
    ASSERT_EQ(run.Screens.size(), 2u) << where << Describe(run);
    EXPECT_EQ(run.Out, "") << where;
    // The font tells which save the fault met: the later one when it holds
    // the first edit alone, the first when the shim fired and it holds both.
    bool failed[2] = {fired && now == both, now == first};
    std::string errors;
    for (int save = 0; save < 2; save++) {
      std::string which = where + (save == 0 ? "the first save: " : "the later save: ");
      const Bytes& screen = run.Screens[save];
      if (failed[save]) {
        EXPECT_EQ(StatusLine(screen), AsStatusLine("save failed: Input/output error")) << which;
        EXPECT_TRUE(SaveDrawn(screen)) << which << "Save is gone after a failure";
        errors += scene.Font + ": save failed: Input/output error\n";
      } else {
        EXPECT_EQ(StatusLine(screen), AsStatusLine("")) << which;
        EXPECT_TRUE(SaveCleared(screen)) << which << "Save is still shown after saving";
      }
    }
    EXPECT_EQ(run.Err, errors) << where;
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, EachWriteFails, ::testing::Values(Slimglyf(), Wideglyf()), ProgramName);

// --- wideglyf's page write-back -----------------------------------------------------

// The edit on page 0 must reach the working copy before page 1 replaces it in
// the page buffer. When that write fails the page stays, with its edit, and a
// later save writes it.
TEST(PageWriteBackFails, ThePageStaysAndALaterSaveHasTheEdit) {
  const Program program = Wideglyf();
  Scene scene(program.Font);
  Bytes edited = program.Font;
  edited[program.FirstRow] ^= 0x80;
  const std::string next = Click(520, 132);
  // A turn that fails asks no redraw; Left at glyph 0 moves nothing and
  // redraws the code line for the page that is really shown.
  const std::string script =
      FirstEdit + next + Snap() + "key Left\n" + Snap() + SaveClick + Snap() + next + Snap() + "key Esc\n";
  ChildSetup setup;
  setup.Preload = true;
  // The turn's write-back is the run's first pwrite; the start-up copy writes
  // by splice (or copy_file_range, or write).
  setup.Env = {{"TMPDIR", scene.Tmp},
               {"GLYF_FAIL_WRITE", "1"},
               {"GLYF_FAIL_CALLS", "pwrite"},
               {"GLYF_FAIL_ERRNO", std::to_string(EIO)},
               {"GLYF_FAIL_MARKER", scene.Marker}};
  HeadlessRun run = RunHeadlessProgram(program.Binary, script, scene.Font, setup);

  ASSERT_TRUE(run.Exited && run.Status == 0) << Describe(run);
  ASSERT_TRUE(FileExists(scene.Marker)) << "the page turn wrote nothing back";
  ASSERT_EQ(run.Screens.size(), 4u) << Describe(run);
  const Bytes &afterTurn = run.Screens[0], &redrawn = run.Screens[1], &afterSave = run.Screens[2],
              &afterNextTurn = run.Screens[3];
  EXPECT_EQ(StatusLine(afterTurn), AsStatusLine("page not written: Input/output error"));
  EXPECT_TRUE(SaveDrawn(afterTurn));
  EXPECT_EQ(ScreenText(redrawn.data(), 3, 0, 18), "  CHAR CODE = 2121") << "the page turned";
  EXPECT_EQ(run.Err, scene.Font + ": page not written: Input/output error\n");

  EXPECT_EQ(StatusLine(afterSave), AsStatusLine(""));
  EXPECT_TRUE(SaveCleared(afterSave)) << "the save failed";
  EXPECT_TRUE(ReadBytes(scene.Font) == edited) << "the save lost the page's edit";
  EXPECT_TRUE(ReadBytes(scene.Backup) == program.Font);
  EXPECT_EQ(scene.Left(), (std::vector<std::string>{"font.bak", "font.fnt"}));
  EXPECT_TRUE(ListDir(scene.Tmp).empty()) << "a file was left in TMPDIR";
  // With nothing left to write back the same press turns the page.
  EXPECT_EQ(ScreenText(afterNextTurn.data(), 3, 0, 18), "  CHAR CODE = 2161");
}

// --- a file-size limit -------------------------------------------------------------------

struct LimitCase {
  Program Editor;
  // The font as its folder holds it, and the child's RLIMIT_FSIZE.
  Bytes OnDisk;
  long long Limit;
};

// slimglyf's font is twice the limit. wideglyf must first copy the font whole
// into its working copy, so its font is cut ten glyphs short: the copy fits
// the limit, and the save, which writes every glyph that has a code, does not.
std::vector<LimitCase> LimitCases() {
  Program slim = Slimglyf(), wide = Wideglyf();
  Bytes shortWide(wide.Font.begin(), wide.Font.end() - 10 * WideGlyphBytes(WideShape()));
  long long wideLimit = static_cast<long long>(shortWide.size());
  return {{slim, slim.Font, static_cast<long long>(slim.Font.size()) / 2}, {wide, shortWide, wideLimit}};
}

void PrintTo(const LimitCase& c, std::ostream* out) { *out << c.Editor.Name << " under " << c.Limit << " bytes"; }

class FileSizeLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(FileSizeLimit, TheSaveFailsAndTheProgramLivesOn) {
  const LimitCase& c = GetParam();
  Scene scene(c.OnDisk);
  ChildSetup setup;
  setup.Env = {{"TMPDIR", scene.Tmp}};
  setup.FileSizeLimit = c.Limit;
  // The failed save leaves the edit unsaved: the first Esc asks, the second quits.
  const std::string script = FirstEdit + SaveClick + Snap() + "key Esc\nkey Esc\n";
  HeadlessRun run = RunHeadlessProgram(c.Editor.Binary, script, scene.Font, setup);

  ASSERT_TRUE(run.Exited && run.Status == 0) << c.Editor.Name << ": " << Describe(run);
  EXPECT_TRUE(ReadBytes(scene.Font) == c.OnDisk) << c.Editor.Name << ": the font changed";
  EXPECT_EQ(scene.Left(), std::vector<std::string>{"font.fnt"}) << c.Editor.Name;
  EXPECT_TRUE(ListDir(scene.Tmp).empty()) << c.Editor.Name << ": a file was left in TMPDIR";
  ASSERT_EQ(run.Screens.size(), 1u) << c.Editor.Name << ": " << Describe(run);
  EXPECT_EQ(StatusLine(run.Screens[0]), AsStatusLine("save failed: File too large")) << c.Editor.Name;
  EXPECT_TRUE(SaveDrawn(run.Screens[0])) << c.Editor.Name << ": Save is gone after a failure";
  EXPECT_EQ(run.Err, scene.Font + ": save failed: File too large\n") << c.Editor.Name;
}

INSTANTIATE_TEST_SUITE_P(Programs, FileSizeLimit, ::testing::ValuesIn(LimitCases()),
                         [](const ::testing::TestParamInfo<LimitCase>& param) { return param.param.Editor.Name; });

}  // namespace
