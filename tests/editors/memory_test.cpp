// Both programs started with less and less address space: whatever runs out
// first, a run either starts as usual or ends with "not enough memory" and
// status 1, never with a signal, and leaves the font and the temporary folder
// as they were.
//
// The sanitizers reserve far more address space than any limit here allows,
// so the test runs the programs as users get them: the optimised build named
// by GLYF_PLAIN_BIN (scripts/test sets it).
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/support/test_support.h"
#include "tests/support/wideglyf_fixtures.h"

namespace {

struct Outcome {
  bool Loaded;  // false: the loader could not map the program's libraries
  int Status;   // exit status, or 128 + signal
  std::string Out;
};

// Runs program under an address-space limit of kib KiB, quitting at once.
Outcome RunUnder(const std::string& program, const std::string& script, const std::string& font, long kib) {
  ScratchDir io;
  std::string out = io / "out", err = io / "err";
  pid_t pid = fork();
  if (pid == 0) {
    struct rlimit limit = {static_cast<rlim_t>(kib) * 1024, static_cast<rlim_t>(kib) * 1024};
    setrlimit(RLIMIT_AS, &limit);
    if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) _exit(126);
    execl(program.c_str(), program.c_str(), script.c_str(), font.c_str(), static_cast<char*>(nullptr));
    _exit(126);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  Bytes errBytes = ReadBytes(err), outBytes = ReadBytes(out);
  std::string errText(errBytes.begin(), errBytes.end());
  Outcome outcome;
  outcome.Loaded = errText.find("error while loading shared libraries") == std::string::npos &&
                   errText.find("cannot allocate TLS") == std::string::npos;
  outcome.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  outcome.Out.assign(outBytes.begin(), outBytes.end());
  return outcome;
}

struct ProgramCase {
  const char* Name;
  Bytes Font;
};

TEST(ShortOfMemory, AStartEndsWithNotEnoughMemoryOrRunsAndTouchesNoFile) {
  const char* plain = std::getenv("GLYF_PLAIN_BIN");
  if (plain == nullptr || *plain == '\0') GTEST_SKIP() << "GLYF_PLAIN_BIN names no build without sanitizers";

  // The largest fonts of each kind, so that their own buffers are what runs out.
  WideFont wide;
  wide.XSize = 88;
  wide.YSize = 93;
  wide.Blocks = {{0x1000, 0x1000 + 2999}};
  const ProgramCase programs[] = {
      {"slimglyf", MakeHalfWidthFont(8, 124, [](int g, int k) { return static_cast<uint8_t>(g * 5 + k); })},
      {"wideglyf", MakeWideFont(wide)},
  };
  for (const ProgramCase& program : programs) {
    SCOPED_TRACE(program.Name);
    ScratchDir dir, tmp;
    TempFolderGuard tmpdir(tmp.Path);
    std::string binary = std::string(plain) + "/" + program.Name + "-headless";
    ASSERT_EQ(access(binary.c_str(), X_OK), 0) << binary;
    std::string font = dir / "font.fnt", script = dir / "quit.txt";
    WriteBytes(font, program.Font);
    WriteBytes(script, Bytes{'k', 'e', 'y', ' ', '2', '7', '\n'});

    // Coarse steps up to the first limit at which the libraries load, then
    // fine ones until the program runs as usual a few times in a row.
    long kib = 1024;
    while (kib < (1 << 20) && !RunUnder(binary, script, font, kib).Loaded) kib += 256;
    ASSERT_LT(kib, 1 << 20) << "the program never loaded";
    kib -= 256;
    int shortRuns = 0;
    for (int usual = 0, steps = 0; usual < 3 && steps < 2000; kib += 8, steps++) {
      Outcome outcome = RunUnder(binary, script, font, kib);
      if (!outcome.Loaded) continue;
      SCOPED_TRACE("limit " + std::to_string(kib) + " KiB");
      if (outcome.Status == 0) {
        EXPECT_EQ(outcome.Out, "");
        usual++;
      } else {
        EXPECT_EQ(outcome.Status, 1);
        EXPECT_EQ(outcome.Out, "not enough memory\n");
        shortRuns++;
        usual = 0;
      }
      ASSERT_EQ(ReadBytes(font), program.Font);
      ASSERT_EQ(ListDir(dir.Path).size(), 2u) << "a file was left beside the font";
      ASSERT_TRUE(ListDir(tmp.Path).empty()) << "a temporary file was left behind";
    }
    // The sweep means something only if it met the shortage.
    EXPECT_GT(shortRuns, 0);
  }
}

}  // namespace
