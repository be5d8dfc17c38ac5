// The real window builds of both editors under an X display, driven with
// xdotool through a whole editing session, against the headless twin running
// the same session: after every step the window, scaled back to 640x480,
// must show exactly the headless snapshot, and the saved font and its
// backup must come out byte for byte the same. Skips when DISPLAY is unset.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "core/keys.h"
#include "tests/support/test_support.h"
#include "tests/window/x11_support.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto AwaitTime = std::chrono::seconds(15);

// One thing the user does, in the window and in the script.
struct Action {
  enum Kind { Move, Down, Up, Press, Clip, ClipOut, Burst } What;
  int16_t X = 0, Y = 0;       // Move: the screen pixel to go to
  std::string XKey;           // Press: the key as xdotool names it
  int16_t Code = 0;           // Press: the KeyCode the program gets
  // Clip: another program puts this file's text on the clipboard (in the
  // window xclip does, unless the text is there already); ClipOut: the
  // clipboard's text, which must be the twin's, is written to this file.
  std::string File;
  bool ViaXclip = false;
  // Burst: pointer samples {x, y, buttons} sent in one go, quicker than the
  // program reads them; the twin reads them one a read.
  std::vector<std::array<int16_t, 3>> Samples;
};

Action MoveTo(int16_t x, int16_t y) { return {Action::Move, x, y, "", 0, "", false, {}}; }
Action Down() { return {Action::Down, 0, 0, "", 0, "", false, {}}; }
Action Up() { return {Action::Up, 0, 0, "", 0, "", false, {}}; }
Action Press(const std::string& xKey, int16_t code) { return {Action::Press, 0, 0, xKey, code, "", false, {}}; }
Action Clip(const std::string& file, bool viaXclip) { return {Action::Clip, 0, 0, "", 0, file, viaXclip, {}}; }
Action ClipOut(const std::string& file) { return {Action::ClipOut, 0, 0, "", 0, file, false, {}}; }
Action Burst(std::vector<std::array<int16_t, 3>> samples) {
  return {Action::Burst, 0, 0, "", 0, "", false, std::move(samples)};
}

// Click: move there, press, release.
void Click(std::vector<Action>& actions, int16_t x, int16_t y) {
  actions.push_back(MoveTo(x, y));
  actions.push_back(Down());
  actions.push_back(Up());
}

// The script of the headless twin: each pointer state held for a few reads,
// as the window program reads it many times, and a snapshot after each step.
std::string ScriptOf(const std::vector<Action>& actions, const std::string& snaps) {
  std::string script;
  int16_t x = 320, y = 240, buttons = 0;
  for (size_t i = 0; i < actions.size(); i++) {
    const Action& a = actions[i];
    if (a.What == Action::Move) x = a.X, y = a.Y;
    if (a.What == Action::Down) buttons = 1;
    if (a.What == Action::Up) buttons = 0;
    if (a.What == Action::Press)
      script += "key " + std::to_string(a.Code) + "\n";
    else if (a.What == Action::Clip)
      script += "clipboard " + a.File + "\n";
    else if (a.What == Action::ClipOut)
      script += "clipboard-out " + a.File + "\n";
    else if (a.What == Action::Burst) {
      for (const auto& [sx, sy, sb] : a.Samples)
        script += "mouse " + std::to_string(sx) + " " + std::to_string(sy) + " " + std::to_string(sb) + " 1\n";
      x = a.Samples.back()[0], y = a.Samples.back()[1], buttons = a.Samples.back()[2];
    } else
      script += "mouse " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(buttons) + " 3\n";
    script += "snap " + snaps + "/step" + std::to_string(i) + ".pbm\n";
  }
  return script + "key Esc\n";
}

// The pixel bytes of a 640x480 binary PBM, past its header and comments.
std::string PbmPixels(const std::string& pbm) {
  size_t at = 0;
  std::vector<std::string> fields;
  while (fields.size() < 3 && at < pbm.size()) {
    if (pbm[at] == '#') {
      at = pbm.find('\n', at);
      if (at == std::string::npos) return "";
    } else if (!isspace(static_cast<unsigned char>(pbm[at]))) {
      size_t end = at;
      while (end < pbm.size() && !isspace(static_cast<unsigned char>(pbm[end]))) end++;
      fields.push_back(pbm.substr(at, end - at));
      at = end;
      continue;
    }
    at++;
  }
  if (fields != std::vector<std::string>{"P4", "640", "480"} || at >= pbm.size()) return "";
  return pbm.substr(at + 1);
}

// The window's picture, scaled back to the screen, as PBM pixel bytes.
std::string WindowPixels(const std::string& window) {
  std::string pbm = Shell("xwd -silent -id " + window +
                          " | convert xwd:- -sample 640x480! -threshold 50% pbm:- 2>/dev/null")
                        .Out;
  return PbmPixels(pbm);
}

std::string SnapPixels(const std::string& name) {
  Bytes bytes = ReadBytes(name);
  return bytes.size() > 11 ? std::string(bytes.begin() + 11, bytes.end()) : "";
}

size_t DifferingPixels(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return 640 * 480;
  size_t n = 0;
  for (size_t i = 0; i < a.size(); i++) n += static_cast<size_t>(__builtin_popcount(static_cast<uint8_t>(a[i] ^ b[i])));
  return n;
}

// True when the Save box is drawn in the picture (80 bytes a line): the
// box's top edge, left part, is lit.
bool SaveShown(const std::string& pixels) {
  const int x = 390, y = 315;
  bool edge = (static_cast<uint8_t>(pixels[y * 80 + x / 8]) & (0x80 >> (x % 8))) != 0;
  bool background = (static_cast<uint8_t>(pixels[0]) & 0x80) != 0;
  return edge != background;
}

class WindowProgram {
 public:
  ~WindowProgram() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  void Start(const std::string& binary, const std::string& font) {
    binary_ = binary;
    font_ = font;
    pid_ = fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      setenv("SDL_VIDEODRIVER", "x11", 1);
      // Mesa's GL leaks from a driver it unloads, out of reach of the leak
      // checker's suppressions; the software renderer shows the same pixels.
      setenv("SDL_RENDER_DRIVER", "software", 1);
      setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
      execl(binary.c_str(), binary.c_str(), font.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  // The window whose title names the program, and ends with the key to the
  // help, once it is mapped.
  // A program that ends before its window shows is started once more: the
  // X server the tests share can turn a connection away in a busy moment,
  // which the program rightly reports as no display (its words are in the
  // test's output either way).
  std::string AwaitWindow(const std::string& title) {
    for (int start = 0; start < 2; start++) {
      if (start > 0) Start(binary_, font_);
      for (Clock::time_point end = Clock::now() + AwaitTime; Clock::now() < end; usleep(20000)) {
        CommandResult r = Shell("xdotool search --onlyvisible --name '^" + title + " \\(F1: keys\\)$'");
        if (r.Status == 0 && !r.Out.empty()) return r.Out.substr(0, r.Out.find('\n'));
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
          pid_ = -1;
          break;
        }
      }
      if (pid_ > 0) break;
    }
    return "";
  }
  int AwaitExit() {
    int status = 0;
    for (Clock::time_point end = Clock::now() + AwaitTime; Clock::now() < end; usleep(10000))
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
    return -1;
  }

 private:
  pid_t pid_ = -1;
  std::string binary_, font_;
};

void Play(const std::string& program, const std::string& id, int scale, const std::string& title,
          const std::vector<Action>& actions, const std::string& snapsDir);

// Runs the session in the window and headless on two copies of the font and
// compares every step's picture and the files they leave.
void RunBothWays(const std::string& program, const std::string& windowBinary, const std::string& headlessBinary,
                 const Bytes& font, const std::vector<Action>& actions) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
  // Both run on the same file name, which the screen shows: the twin first,
  // its results moved aside, then the window on a fresh copy.
  ScratchDir window, headless, snaps;
  WriteBytes(window / "font.fnt", font);
  ProgramRun twin = RunCommand({headlessBinary, "-", window / "font.fnt"}, ScriptOf(actions, snaps.Path));
  ASSERT_EQ(twin.Status, 0) << twin.Err;
  ASSERT_EQ(rename((window / "font.fnt").c_str(), (headless / "font.fnt").c_str()), 0);
  ASSERT_EQ(rename((window / "font.bak").c_str(), (headless / "font.bak").c_str()), 0);
  WriteBytes(window / "font.fnt", font);

  WindowProgram app;
  app.Start(windowBinary, window / "font.fnt");
  const std::string title = program + " - " + window / "font.fnt";
  std::string id = app.AwaitWindow(title);
  ASSERT_FALSE(id.empty()) << "the window did not open";
  Geometry g = WindowGeometry(id);
  int scale = g.Width / 640;
  ASSERT_GE(scale, 1);
  ASSERT_EQ(g.Width, 640 * scale);
  ASSERT_EQ(g.Height, 480 * scale);

  Play(program, id, scale, title, actions, snaps.Path);
  Xdo("keydown --window " + id + " Escape");
  EXPECT_EQ(app.AwaitExit(), 0);

  EXPECT_EQ(ReadBytes(window / "font.fnt"), ReadBytes(headless / "font.fnt"));
  EXPECT_EQ(ReadBytes(window / "font.bak"), ReadBytes(headless / "font.bak"));
  EXPECT_EQ(ReadBytes(window / "font.bak"), font) << "the backup holds the font as it was";
  EXPECT_NE(ReadBytes(window / "font.fnt"), font) << "the session saved its edits";
}

// The desktop's clipboard as xclip reads it.
std::string ClipboardText() { return Shell("xclip -o -selection clipboard").Out; }

// Plays the actions in the window, each step awaited until the window shows
// the twin's snapshot of it, with the title's mark.
void Play(const std::string& program, const std::string& id, int scale, const std::string& title,
          const std::vector<Action>& actions, const std::string& snapsDir) {
  // Another editor's window may stand over this one.
  Xdo("windowraise " + id);
  std::vector<std::string> xclips;
  for (size_t i = 0; i < actions.size(); i++) {
    const Action& a = actions[i];
    switch (a.What) {
      case Action::Move:
        Xdo("mousemove --window " + id + " " + std::to_string(a.X * scale + scale / 2) + " " +
            std::to_string(a.Y * scale + scale / 2));
        break;
      case Action::Down: Xdo("mousedown --window " + id + " 1"); break;
      case Action::Up: Xdo("mouseup --window " + id + " 1"); break;
      case Action::Press: Xdo("key --window " + id + " " + a.XKey); break;
      case Action::Burst: {
        std::vector<std::array<int, 3>> burst;
        for (const auto& [sx, sy, sb] : a.Samples) burst.push_back({sx * scale + scale / 2, sy * scale + scale / 2, sb});
        SendPointerBurst(id, burst);
        break;
      }
      case Action::Clip:
        if (a.ViaXclip) {
          // xclip serves the text until another program takes the clipboard.
          xclips.push_back(Shell("xclip -quiet -selection clipboard -i " + a.File + " >/dev/null 2>&1 & echo $!").Out);
          Bytes text = ReadBytes(a.File);
          std::string want(text.begin(), text.end());
          for (Clock::time_point end = Clock::now() + AwaitTime; Clock::now() < end && ClipboardText() != want;)
            usleep(20000);
        }
        break;
      case Action::ClipOut: {
        Bytes want = ReadBytes(a.File);
        EXPECT_EQ(ClipboardText(), std::string(want.begin(), want.end())) << "step " << i << ": the clipboard";
        break;
      }
    }
    // The step is done once the window shows what the twin showed.
    std::string want = SnapPixels(snapsDir + "/step" + std::to_string(i) + ".pbm");
    ASSERT_EQ(want.size(), 38400u) << "headless snapshot of step " << i;
    std::string got;
    for (Clock::time_point end = Clock::now() + AwaitTime; Clock::now() < end; usleep(20000)) {
      got = WindowPixels(id);
      if (got == want) break;
    }
    if (got != want) {
      // Left in the test's working folder, to look at.
      std::ofstream(program + "-window.pbm", std::ios::binary) << "P4\n640 480\n" << got;
      std::ofstream(program + "-headless.pbm", std::ios::binary) << "P4\n640 480\n" << want;
      FAIL() << "step " << i << ": the window differs from the headless snapshot in "
             << DifferingPixels(got, want) << " pixels";
    }
    // The title is marked exactly while there is something to save, and
    // ends with the key to the help.
    std::string wantTitle = title + (SaveShown(want) ? " *" : "") + " (F1: keys)";
    std::string gotTitle;
    for (Clock::time_point end = Clock::now() + AwaitTime; Clock::now() < end; usleep(20000)) {
      CommandResult r = Shell("xdotool getwindowname " + id);
      gotTitle = r.Out.substr(0, r.Out.find('\n'));
      if (gotTitle == wantTitle) break;
    }
    ASSERT_EQ(gotTitle, wantTitle) << "step " << i;
  }
  for (const std::string& pid : xclips) kill(std::atoi(pid.c_str()), SIGTERM);
}

Bytes ConsoleSample() { return ReadBytes(SAMPLE_FONTS "/half8x16.fnt"); }

// Copy in one editor and paste in another, both running, through the
// desktop's clipboard, then a picture xclip puts there, each step against
// the twin that is given the same text by its script.
TEST(WindowSession, TheClipboardCarriesAGlyphBetweenTwoRunningEditorsAsTheirHeadlessTwins) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
  ScratchDir a, b, snapsA, snapsB, twinA, twinB, clips;
  const Bytes font = ConsoleSample();
  // Wider and taller than 8x16: cut off, and row 5 says how much.
  std::string large;
  for (int i = 0; i < 18; i++) large += std::string(i % 2 ? "#.#.#.#.#.#" : ".#.#.#.#.#.") + "\n";
  WriteBytes(clips / "large.txt", Bytes(large.begin(), large.end()));
  std::vector<Action> inA, inB;
  Click(inA, 45, 370);                              // glyph 85
  inA.push_back(Press("ctrl+c", KeyCtrlC));
  inA.push_back(ClipOut(clips / "copied.txt"));
  inB.push_back(MoveTo(300, 20));                   // the first pass has drawn
  inB.push_back(Clip(clips / "copied.txt", false)); // editor A's copy is there already
  inB.push_back(Press("Right", KeyRight));
  inB.push_back(Press("ctrl+v", KeyCtrlV));
  inB.push_back(Press("Right", KeyRight));
  inB.push_back(Clip(clips / "large.txt", true));
  inB.push_back(Press("ctrl+v", KeyCtrlV));
  Click(inB, 400, 324);                             // Save
  inB.push_back(MoveTo(300, 20));

  // The twins first, each on its font's name, their results moved aside.
  for (const auto& [dir, twin, actions, snaps] :
       {std::tuple{&a, &twinA, &inA, &snapsA}, std::tuple{&b, &twinB, &inB, &snapsB}}) {
    WriteBytes(*dir / "font.fnt", font);
    ProgramRun run = RunCommand({SLIMGLYF_HEADLESS, "-", *dir / "font.fnt"}, ScriptOf(*actions, snaps->Path));
    ASSERT_EQ(run.Status, 0) << run.Err;
    ASSERT_EQ(rename((*dir / "font.fnt").c_str(), (*twin / "font.fnt").c_str()), 0);
    rename((*dir / "font.bak").c_str(), (*twin / "font.bak").c_str());
    WriteBytes(*dir / "font.fnt", font);
  }
  ASSERT_FALSE(ReadBytes(clips / "copied.txt").empty()) << "the twin's copy";

  WindowProgram appA, appB;
  appA.Start(SLIMGLYF_WINDOW, a / "font.fnt");
  appB.Start(SLIMGLYF_WINDOW, b / "font.fnt");
  const std::string titleA = "slimglyf - " + a / "font.fnt", titleB = "slimglyf - " + b / "font.fnt";
  std::string idA = appA.AwaitWindow(titleA), idB = appB.AwaitWindow(titleB);
  ASSERT_FALSE(idA.empty() || idB.empty()) << "the windows did not open";
  int scale = WindowGeometry(idA).Width / 640;
  ASSERT_EQ(WindowGeometry(idB).Width / 640, scale);
  Play("slimglyf", idA, scale, titleA, inA, snapsA.Path);
  Play("slimglyf", idB, scale, titleB, inB, snapsB.Path);
  Xdo("keydown --window " + idB + " Escape");
  EXPECT_EQ(appB.AwaitExit(), 0);
  Xdo("keydown --window " + idA + " Escape");
  EXPECT_EQ(appA.AwaitExit(), 0);
  EXPECT_EQ(ReadBytes(b / "font.fnt"), ReadBytes(twinB / "font.fnt"));
  EXPECT_NE(ReadBytes(b / "font.fnt"), font) << "the pastes were saved";
  EXPECT_EQ(ReadBytes(a / "font.fnt"), font);
}

TEST(WindowSession, SlimglyfEditsAndSavesAsItsHeadlessTwin) {
  std::vector<Action> a;
  Click(a, 45, 370);                                // select glyph 85 in the table
  a.push_back(MoveTo(104, 108));                    // a stroke across the grid
  a.push_back(Down());
  a.push_back(MoveTo(128, 108));
  a.push_back(MoveTo(128, 140));
  a.push_back(Up());
  a.push_back(Press("ctrl+c", KeyCtrlC));                  // copy shows Paste
  a.push_back(Press("Right", KeyRight));
  a.push_back(Press("ctrl+v", KeyCtrlV));                 // paste onto 86
  a.push_back(Press("alt+Up", KeyAltUp));
  a.push_back(Press("alt+Left", KeyAltLeft));
  a.push_back(Press("ctrl+z", KeyCtrlZ));                 // undo the paste and shifts
  a.push_back(Press("alt+Right", KeyAltRight));
  a.push_back(Press("alt+Down", KeyAltDown));
  Click(a, 400, 96);                                // Clear
  Click(a, 400, 324);                               // Save, the first time
  Click(a, 120, 132);                               // paint again
  Click(a, 400, 256);                               // LEFT
  Click(a, 400, 324);                               // Save again
  a.push_back(MoveTo(300, 20));
  RunBothWays("slimglyf", SLIMGLYF_WINDOW, SLIMGLYF_HEADLESS, ConsoleSample(), a);
}

TEST(WindowSession, SlimglyfStrokeOntoQuitAndEscAskAsItsHeadlessTwin) {
  std::vector<Action> a;
  a.push_back(MoveTo(104, 108));                    // a stroke from the grid
  a.push_back(Down());
  a.push_back(MoveTo(120, 108));
  a.push_back(MoveTo(528, 324));                    // onto Quit, which it must not press
  a.push_back(Up());
  a.push_back(Press("Escape", KeyEsc));             // unsaved: it asks, and keeps running
  Click(a, 400, 324);                               // Save, so that the closing Esc ends the run
  a.push_back(MoveTo(300, 20));
  RunBothWays("slimglyf", SLIMGLYF_WINDOW, SLIMGLYF_HEADLESS, ConsoleSample(), a);
}

// XTest moves the pointer in jumps, one motion event each: every square
// between two of them is painted, as the twin paints between two samples.
TEST(WindowSession, AFastDragPaintsTheSquaresBetweenItsSamplesAsItsHeadlessTwin) {
  std::vector<Action> a;
  a.push_back(MoveTo(104, 108));
  a.push_back(Down());
  a.push_back(MoveTo(160, 108));                    // seven squares along row 1
  a.push_back(MoveTo(120, 212));                    // a steep line back
  a.push_back(MoveTo(300, 20));                     // out of the grid: the line breaks
  a.push_back(MoveTo(104, 180));
  a.push_back(MoveTo(160, 228));
  a.push_back(Up());
  a.push_back(Press("g", KeyLowerG));               // guides on
  a.push_back(Press("Right", KeyRight));            // and for the next glyph
  a.push_back(Press("G", KeyUpperG));               // off again
  a.push_back(Press("Left", KeyLeft));
  Click(a, 400, 324);                               // Save
  a.push_back(MoveTo(300, 20));
  RunBothWays("slimglyf", SLIMGLYF_WINDOW, SLIMGLYF_HEADLESS, ConsoleSample(), a);
}

// Two clicks that come between two of the program's reads are two clicks,
// each where it was, not one stroke from the first to the second; so is a
// click on Save that follows a press elsewhere.
TEST(WindowSession, ClicksQuickerThanTheReadsAreEachSeenWhereTheyWereAsTheHeadlessTwin) {
  std::vector<Action> a;
  a.push_back(MoveTo(300, 20));
  a.push_back(Burst({{104, 108, 1}, {104, 108, 0}, {160, 228, 1}, {160, 228, 0}}));
  a.push_back(Burst({{120, 140, 1}, {120, 140, 0}, {400, 324, 1}, {400, 324, 0}, {300, 20, 0}}));
  RunBothWays("slimglyf", SLIMGLYF_WINDOW, SLIMGLYF_HEADLESS, ConsoleSample(), a);
}

TEST(WindowSession, MirrorFlipRotateAndInvertAsTheHeadlessTwin) {
  std::vector<Action> a;
  Click(a, 20, 360);                                // glyph 1 of page 0
  a.push_back(Press("alt+h", KeyAltH));
  a.push_back(Press("alt+v", KeyAltV));
  a.push_back(Press("alt+r", KeyAltR));             // 16x16: turned
  a.push_back(Press("alt+i", KeyAltI));
  a.push_back(Press("ctrl+z", KeyCtrlZ));
  a.push_back(Press("alt+i", KeyAltI));
  Click(a, 400, 324);                               // Save
  a.push_back(MoveTo(300, 20));
  RunBothWays("wideglyf", WIDEGLYF_WINDOW, WIDEGLYF_HEADLESS, ReadBytes(SAMPLE_FONTS "/wide16.fnt"), a);
}

TEST(WindowSession, RedoAsTheHeadlessTwin) {
  std::vector<Action> a;
  Click(a, 20, 360);                                // glyph 1 of page 0
  a.push_back(Press("alt+i", KeyAltI));
  a.push_back(Press("ctrl+z", KeyCtrlZ));
  a.push_back(Press("Next", KeyPgDn));              // another glyph in the cell: no redo
  a.push_back(Press("Prior", KeyPgUp));
  a.push_back(Press("ctrl+y", KeyCtrlY));
  a.push_back(Press("alt+i", KeyAltI));
  a.push_back(Press("ctrl+z", KeyCtrlZ));
  a.push_back(Press("ctrl+y", KeyCtrlY));           // inverted again
  Click(a, 400, 324);                               // Save
  a.push_back(MoveTo(300, 20));
  RunBothWays("wideglyf", WIDEGLYF_WINDOW, WIDEGLYF_HEADLESS, ReadBytes(SAMPLE_FONTS "/wide16.fnt"), a);
}

TEST(WindowSession, SlimglyfGoesToATypedCodeAsItsHeadlessTwin) {
  std::vector<Action> a;
  a.push_back(Press("6", '6'));                     // GO TO CODE = 6_
  a.push_back(Press("5", '5'));
  a.push_back(Press("Return", KeyEnter));           // glyph 65
  Click(a, 120, 132);                               // paint it
  a.push_back(Press("3", '3'));
  a.push_back(Press("Escape", KeyEsc));             // dropped, no question
  a.push_back(Press("3", '3'));
  a.push_back(Press("0", '0'));
  a.push_back(Press("0", '0'));
  a.push_back(Press("Return", KeyEnter));           // no such code
  a.push_back(Press("1", '1'));
  Click(a, 45, 370);                                // the press drops it and selects 85
  Click(a, 400, 324);                               // Save
  a.push_back(MoveTo(300, 20));
  RunBothWays("slimglyf", SLIMGLYF_WINDOW, SLIMGLYF_HEADLESS, ConsoleSample(), a);
}

TEST(WindowSession, HelpAsTheHeadlessTwin) {
  std::vector<Action> a;
  Click(a, 120, 132);                               // paint
  a.push_back(Press("F1", KeyF1));                  // the keys over the grid
  a.push_back(Press("Escape", KeyEsc));             // closes it, nothing else
  a.push_back(Press("F1", KeyF1));
  Click(a, 400, 100);                               // closes it, clears nothing
  Click(a, 400, 324);                               // Save
  a.push_back(MoveTo(300, 20));
  RunBothWays("wideglyf", WIDEGLYF_WINDOW, WIDEGLYF_HEADLESS, ReadBytes(SAMPLE_FONTS "/wide16.fnt"), a);
}

// The panel over a glyph 124 rows tall covers its grid and its preview, and
// closing it gives the screen back, in the window as in the twin.
TEST(WindowSession, HelpOverATallGlyphAsTheHeadlessTwin) {
  Bytes font = MakeHalfWidthFont(8, 124, [](int g, int k) { return static_cast<uint8_t>(k % 3 == 0 ? 0xF0 : g); });
  std::vector<Action> a;
  a.push_back(MoveTo(300, 20));  // the pointer where both know it
  a.push_back(Press("F1", KeyF1));
  a.push_back(Press("Escape", KeyEsc));
  a.push_back(Press("alt+Right", KeyAltRight));  // an edit, so that a save follows
  a.push_back(Press("F1", KeyF1));
  Click(a, 400, 324);  // closes the panel, and does nothing else
  Click(a, 400, 324);  // Save
  a.push_back(MoveTo(300, 20));
  RunBothWays("slimglyf", SLIMGLYF_WINDOW, SLIMGLYF_HEADLESS, font, a);
}

TEST(WindowSession, WideglyfTurnsPagesEditsAndSavesAsItsHeadlessTwin) {
  std::vector<Action> a;
  a.push_back(Press("Next", KeyPgDn));                  // PgDn
  Click(a, 520, 132);                               // NEXT
  Click(a, 520, 100);                               // PREV
  Click(a, 20, 360);                                // select glyph 1 of page 1
  a.push_back(MoveTo(104, 104));                    // paint
  a.push_back(Down());
  a.push_back(MoveTo(150, 104));
  a.push_back(Up());
  a.push_back(Press("alt+Right", KeyAltRight));
  a.push_back(Press("Prior", KeyPgUp));                 // PgUp writes the page back
  a.push_back(Press("Next", KeyPgDn));
  Click(a, 400, 324);                               // Save
  a.push_back(Press("ctrl+x", KeyCtrlX));                 // cut, then save again
  Click(a, 400, 324);
  a.push_back(MoveTo(300, 20));
  RunBothWays("wideglyf", WIDEGLYF_WINDOW, WIDEGLYF_HEADLESS, ReadBytes(SAMPLE_FONTS "/wide16.fnt"), a);
}

}  // namespace

namespace {

// Without any desktop SDL would fall back to a driver that shows nothing,
// and the editor would run unseen: it must say there is no mouse instead.
TEST(WindowWithoutDesktop, SaysMouseNotInstalled) {
  ScratchDir dir;
  WriteBytes(dir / "font.fnt", ReadBytes(SAMPLE_FONTS "/half8x16.fnt"));
  std::vector<std::pair<std::string, std::string>> saved;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
    if (const char* value = std::getenv(name)) saved.emplace_back(name, value);
    unsetenv(name);
  }
  ProgramRun run = RunCommand({SLIMGLYF_WINDOW, dir / "font.fnt"});
  for (const auto& [name, value] : saved) setenv(name.c_str(), value.c_str(), 1);
  EXPECT_EQ(run.Out, "mouse not installed\n");
  EXPECT_EQ(run.Status, 1);
  EXPECT_NE(run.Err.find("no display"), std::string::npos) << run.Err;
}

}  // namespace
