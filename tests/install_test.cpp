// `cmake --install` into a scratch prefix, then the installed programs run
// from there: each edits and saves a copy of its installed sample font, the
// window build starts (and, without a display, says there is no mouse),
// glyftool reads the installed samples, and the README and the manual pages
// are there to read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "test_support.h"

namespace {

TEST(Install, TheInstalledProgramsRunOnTheInstalledSamples) {
  ScratchDir prefix, work;
  ProgramRun install = RunCommand({CMAKE_COMMAND, "--install", BUILD_DIR, "--prefix", prefix.Path});
  ASSERT_EQ(install.Status, 0) << install.Out << install.Err;
  EXPECT_TRUE(FileExists(prefix / "share/doc/glyf/README.md"));
  for (const char* page : {"slimglyf.1", "wideglyf.1", "glyftool.1"})
    EXPECT_TRUE(FileExists(prefix / ("share/man/man1/" + std::string(page)))) << page;

  const std::pair<const char*, const char*> programs[] = {{"slimglyf", "half8x16.fnt"},
                                                          {"wideglyf", "wide16.fnt"}};
  for (const auto& [program, sample] : programs) {
    SCOPED_TRACE(program);
    Bytes original = ReadBytes(prefix / ("share/glyf/examples/" + std::string(sample)));
    ASSERT_FALSE(original.empty());
    std::string font = work / sample;
    WriteBytes(font, original);
    // Paint a square, press Save, quit.
    ProgramRun run = RunCommand({prefix / ("bin/" + std::string(program) + "-headless"), "-", font},
                                "mouse 104 104 1\nmouse 104 104 0\nmouse 420 325 1\nmouse 420 325 0\nkey Esc\n");
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_NE(ReadBytes(font), original);
    EXPECT_EQ(ReadBytes(work / (std::string(sample).substr(0, std::string(sample).find('.')) + ".bak")), original);

    std::string display = std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "";
    unsetenv("DISPLAY");
    ProgramRun window = RunCommand({prefix / ("bin/" + std::string(program)), font});
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    EXPECT_EQ(window.Out, "mouse not installed\n");

    ProgramRun check = RunCommand({prefix / "bin/glyftool", "check", "--strict", font});
    EXPECT_EQ(check.Status, 0) << check.Out << check.Err;
  }
}

}  // namespace
