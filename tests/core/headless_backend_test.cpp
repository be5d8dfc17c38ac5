// The headless backend: the script's grammar, what each pointer read sees,
// when snapshots are taken, and how a session ends.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core/device.h"
#include "core/screen.h"
#include "platform/headless_backend.h"
#include "tests/support/test_support.h"

namespace {

// One pass of a test program's loop: the pointer read and the key after it.
struct Seen {
  // Left and Right hold the script's button number split in two: 1 gives Left 1, 2 gives Right 1,
  // 3 gives both.
  int16_t X, Y, Left, Right;
  KeyCode Key;
  bool operator==(const Seen& o) const {
    return X == o.X && Y == o.Y && Left == o.Left && Right == o.Right && Key == o.Key;
  }
};
// googletest finds this operator when a comparison fails, so the message shows readable passes
// instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Seen& s) {
  return out << "(" << s.X << "," << s.Y << " L" << s.Left << " R" << s.Right << " key " << s.Key << ")";
}

// An entry is a plain function pointer and cannot carry state of its own, so entries and tests
// share these globals.
std::vector<Seen> Passes;
bool EntryCalled;
int ReadsToMake;  // how many pointer reads an entry makes

// The pointer is read before the key, and the expected passes depend on that order: a key line
// shows up in the same pass as the pointer read that reached it.
Seen ReadOnce() {
  MouseState m = MouseRead();
  KeyCode k = ReadKey();
  Seen s = {m.X, m.Y, m.Left, m.Right, k};
  Passes.push_back(s);
  return s;
}

// An editor's loop in miniature: records each pass, quits on Escape.
int RecordingEntry(int, char**) {
  // Set before EnterGraphics, because a nomouse script ends the program inside that call and the
  // test still expects to see that the entry ran.
  EntryCalled = true;
  uint8_t mode = EnterGraphics();
  for (;;) {
    // ReadOnce records before the key is compared, so the Escape pass is the last element of
    // Passes.
    if (ReadOnce().Key == 27) {
      LeaveGraphics(mode);
      return 0;
    }
  }
}

// Makes a set number of passes, then returns 0 on its own.
int CountingEntry(int, char**) {
  EntryCalled = true;
  uint8_t mode = EnterGraphics();
  // Keys are recorded but not acted on, so an Escape in the script would not end this loop early.
  for (int i = 0; i < ReadsToMake; i++) ReadOnce();
  LeaveGraphics(mode);
  return 0;
}

// After pass n, screen bytes 1..n are set: a snapshot tells how many passes
// had finished when it was taken.
int MarkingEntry(int, char**) {
  EntryCalled = true;
  uint8_t mode = EnterGraphics();
  for (int pass = 1;; pass++) {
    if (ReadOnce().Key == 27) {
      LeaveGraphics(mode);
      return 0;
    }
    // The mark follows the read, so a snapshot taken during read n + 1 shows n marks. Byte 0 stays
    // clear, and the Escape pass leaves no mark because it returns first.
    Screen[pass] = 0xFF;
  }
}

// Builds the whole expected file, header included, so tests can compare it byte for byte. With
// passes = 2, bytes 1 and 2 are 0x00 and the others 0xFF.
Bytes SnapAfterPasses(int passes) {
  const std::string header = "P4\n640 480\n";
  Bytes pbm(header.begin(), header.end());
  for (int32_t i = 0; i < ScreenBytes; i++)
    pbm.push_back(i >= 1 && i <= passes ? 0x00 : 0xFF);  // a set pixel is white, a PBM 0 bit
  return pbm;
}

class Headless : public ::testing::Test {
 protected:
  // The globals outlive a single test, so each one starts from a clean set. A test that runs two
  // sessions clears Passes itself, since RunScript does not.
  void SetUp() override {
    Passes.clear();
    EntryCalled = false;
    ReadsToMake = 0;
  }
};

// Standard error is captured even when err is null, which keeps a session's messages out of the
// test output.
int RunScript(const std::string& script, int (*entry)(int, char**), std::string* err = nullptr) {
  ::testing::internal::CaptureStderr();
  int status = RunHeadlessSession(script, entry, {});
  std::string text = ::testing::internal::GetCapturedStderr();
  if (err != nullptr) *err = text;
  return status;
}

// --- checking scripts ---------------------------------------------------------

TEST_F(Headless, GoodScriptsPassTheCheck) {
  // Coordinates off the screen are accepted here, since they are clamped when read. Plain key
  // numbers run from 1 to 511.
  const char* scripts[] = {
      "",
      "\n\n# only a comment\n",
      "nomouse\n",
      "# first a comment\n\nnomouse\nmouse 1 2 0\n",
      "mouse 1 2 3 4\nmouse -50 9999 0\nkey 1\nkey 255\nkey 256\nkey 511\nsnap out.pbm\n",
      "  mouse   5 6 1  \n\tkey 27\n",
      "mouse 1 2 0 1000000\n",
      "key Esc\nkey PgDn\nkey AltUp\nkey CtrlZ\n",
  };
  for (const char* s : scripts) EXPECT_EQ(CheckHeadlessScript(s), "") << s;
}

TEST_F(Headless, BadScriptsNameTheLineAndAReason) {
  struct Case { const char* Script; int Line; };
  const Case cases[] = {
      {"jump 1 2\n", 1},
      {"mouse 1 2 0\n# note\n\nbogus\n", 4},
      {"mouse 1 2\n", 1},
      {"mouse 1 2 0 1 5\n", 1},
      {"mouse 1 2 0 0\n", 1},
      {"mouse 1 2 0 -3\n", 1},
      {"mouse 1 2 4\n", 1},
      {"mouse 1 2 -1\n", 1},
      {"mouse x 2 0\n", 1},
      {"mouse 1 2 0 2x\n", 1},
      {"key\n", 1},
      {"key 1 2\n", 1},
      {"key 0\n", 1},
      {"key 512\n", 1},
      {"key -5\n", 1},
      {"key a\n", 1},
      {"key Escape\n", 1},
      {"snap\n", 1},
      {"snap a b\n", 1},
      {"nomouse now\n", 1},
      {"mouse 1 1 0\nnomouse\n", 2},
      {"snap a.pbm\nnomouse\n", 2},
      {"nomouse\nnomouse\n", 2},
      {"key 65\nkey 66\nkey 999\n", 3},
  };
  for (const Case& c : cases) {
    std::string result = CheckHeadlessScript(c.Script);
    std::string prefix = "line " + std::to_string(c.Line) + ": ";
    EXPECT_EQ(result.substr(0, prefix.size()), prefix) << c.Script << " gave " << result;
    EXPECT_GT(result.size(), prefix.size()) << "no reason given for " << c.Script;
  }
}

TEST_F(Headless, ABadScriptExitsTwoWithoutRunningTheProgram) {
  std::string err;
  EXPECT_EQ(RunScript("mouse 1 1 0\nkey 27\nmouse 1\n", RecordingEntry, &err), 2);
  EXPECT_FALSE(EntryCalled);
  EXPECT_NE(err.find("line 3"), std::string::npos) << err;
}

TEST_F(Headless, TheProgramRejectsABadScriptOnItsCommandLine) {
  ProgramRun run = RunCommand({SLIMGLYF_HEADLESS, "-"}, "mouse 10 10 0\n# fine so far\nfrobnicate\n");
  EXPECT_EQ(run.Status, 2);
  EXPECT_NE(run.Err.find("line 3"), std::string::npos) << run.Err;
}

// --- what the program sees ------------------------------------------------------

TEST_F(Headless, EachReadUsesOneMouseReadOrOneKeyLine) {
  const char* script =
      "# a session\n"
      "mouse 10 20 1\n"
      "\n"
      "mouse 30 40 2 2\n"
      "key 97\n"
      "key 328\n"
      "key 256\n"
      "key 255\n"
      "key PgDn\n"
      "mouse 700 -5 3\n"
      "key Esc\n";
  EXPECT_EQ(RunScript(script, RecordingEntry), 0);
  // Ten passes: "mouse 30 40 2 2" gives two, each other mouse or key line one. A key line leaves
  // the pointer and buttons as they were, and 700,-5 is clamped to 639,0.
  const std::vector<Seen> want = {
      {10, 20, 1, 0, NoKey}, {30, 40, 0, 1, NoKey}, {30, 40, 0, 1, NoKey}, {30, 40, 0, 1, 97},
      {30, 40, 0, 1, 328},   {30, 40, 0, 1, 256},   {30, 40, 0, 1, 255},   {30, 40, 0, 1, 337},
      {639, 0, 1, 1, NoKey}, {639, 0, 1, 1, KeyEsc},
  };
  EXPECT_EQ(Passes, want);
}

TEST_F(Headless, ThePointerStartsCentredAndStaysPutAfterTheScript) {
  ReadsToMake = 2;
  EXPECT_EQ(RunScript("key 65\n", CountingEntry), 0);
  // The centre of the 640 by 480 screen is 320,240. The second read is past the script's end and
  // gets no key.
  EXPECT_EQ(Passes, (std::vector<Seen>{{320, 240, 0, 0, 65}, {320, 240, 0, 0, NoKey}}));

  Passes.clear();
  ReadsToMake = 4;
  EXPECT_EQ(RunScript("mouse 5 6 1\nkey 66\n", CountingEntry), 0);
  const std::vector<Seen> want = {
      {5, 6, 1, 0, NoKey}, {5, 6, 1, 0, 66}, {5, 6, 1, 0, NoKey}, {5, 6, 1, 0, NoKey}};
  EXPECT_EQ(Passes, want);
}

TEST_F(Headless, NoMouseEndsTheProgramAtEnterGraphics) {
  ::testing::internal::CaptureStdout();
  int status = RunScript("# none here\n\nnomouse\n", RecordingEntry);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "mouse not installed\n");
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(EntryCalled);
  EXPECT_TRUE(Passes.empty());
}

// --- the end of a session --------------------------------------------------------

// Two scripted reads, then the program may make 10,000 more before it is
// stopped; the one after those ends the session with status 3.
TEST_F(Headless, AProgramThatOutlivesTheScriptIsStoppedAfterTenThousandReads) {
  std::string err;
  // Two scripted reads and 10,000 free ones are still allowed, so the entry returns by itself with
  // 0.
  ReadsToMake = 2 + 10000;
  EXPECT_EQ(RunScript("mouse 1 1 0 2\n", CountingEntry, &err), 0);
  EXPECT_EQ(err.find("script ended"), std::string::npos) << err;

  Passes.clear();
  ReadsToMake = 2 + 10001;
  EXPECT_EQ(RunScript("mouse 1 1 0 2\n", CountingEntry, &err), 3);
  EXPECT_NE(err.find("script ended before the program quit"), std::string::npos) << err;
  // The read that ends the session never returns to ReadOnce, so it is not recorded.
  EXPECT_EQ(Passes.size(), 2u + 10000u);

  Passes.clear();
  // With an empty script no Escape ever arrives, so only the read limit can end RecordingEntry's
  // loop.
  EXPECT_EQ(RunScript("", RecordingEntry, &err), 3);
  EXPECT_NE(err.find("script ended before the program quit"), std::string::npos) << err;
}

// --- snapshots -------------------------------------------------------------------

TEST_F(Headless, ASnapShowsTheScreenAsThePassesBeforeItsReadLeftIt) {
  ScratchDir dir;
  const std::string script =
      "snap " + (dir / "a.pbm") + "\n"   // before read 1: no pass done
      "mouse 0 0 0 2\n"
      "snap " + (dir / "b.pbm") + "\n"   // before read 3, not between the two mouse reads
      "key 65\n"
      "mouse 1 1 0\n"
      "snap " + (dir / "c.pbm") + "\n"
      "snap " + (dir / "d.pbm") + "\n"   // both before read 5
      "key 27\n"
      "snap " + (dir / "e.pbm") + "\n";  // the program quits before another read
  EXPECT_EQ(RunScript(script, MarkingEntry), 0);
  // Reads 1 and 2 come from the repeated mouse line, 3 from key 65, 4 from the second mouse line
  // and 5 from key 27, hence 0, 2, 4 and 4 finished passes.
  EXPECT_EQ(ReadBytes(dir / "a.pbm"), SnapAfterPasses(0));
  EXPECT_EQ(ReadBytes(dir / "b.pbm"), SnapAfterPasses(2));
  EXPECT_EQ(ReadBytes(dir / "c.pbm"), SnapAfterPasses(4));
  EXPECT_EQ(ReadBytes(dir / "d.pbm"), SnapAfterPasses(4));
  EXPECT_FALSE(FileExists(dir / "e.pbm"));
}

TEST_F(Headless, ASnapAtTheEndIsTakenAtTheNextRead) {
  ScratchDir dir;
  const std::string script = "mouse 0 0 0\nsnap " + (dir / "end.pbm") + "\n";
  ReadsToMake = 3;
  // MarkingEntry would need an Escape to stop, so this entry marks the screen for a fixed number
  // of passes instead.
  EXPECT_EQ(RunScript(script, [](int, char**) {
              uint8_t mode = EnterGraphics();
              for (int pass = 1; pass <= ReadsToMake; pass++) {
                ReadOnce();
                Screen[pass] = 0xFF;
              }
              LeaveGraphics(mode);
              return 0;
            }),
            0);
  // The snapshot belongs to read 2, when only pass 1 has left its mark; passes 2 and 3 come too
  // late to show.
  EXPECT_EQ(ReadBytes(dir / "end.pbm"), SnapAfterPasses(1));

  // The single read is used by the mouse line, so no later read comes to take the snapshot.
  ReadsToMake = 1;
  EXPECT_EQ(RunScript("mouse 0 0 0\nsnap " + (dir / "never.pbm") + "\n", CountingEntry), 0);
  EXPECT_FALSE(FileExists(dir / "never.pbm"));
}

TEST_F(Headless, ASnapThatCannotBeWrittenExitsTwo) {
  ScratchDir dir;
  std::string err;
  // The folder "missing" does not exist, so the write fails. The snap stands before the first
  // read, which is why no pass is recorded.
  const std::string script = "snap " + (dir / "missing/x.pbm") + "\nmouse 0 0 0\nkey 27\n";
  EXPECT_EQ(RunScript(script, RecordingEntry, &err), 2);
  EXPECT_TRUE(Passes.empty());
  EXPECT_FALSE(err.empty());
}

}  // namespace
