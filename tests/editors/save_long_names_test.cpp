// Fonts whose names leave no room for the hidden names a save makes beside
// them: a name of 250 bytes (".NAME.new-XXXXXX" would pass the 255 a name
// may have) and a path of 4094 bytes (the hidden file's path would pass the
// 4096 a path may have). Both programs save them, by rename and in place (a
// second hard link), with the backup beside the font and nothing left.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/support/wideglyf_fixtures.h"

namespace {


struct Naming {
  const char* Name;
  // The length of the font's name alone, or of its whole path.
  size_t NameBytes;
  size_t PathBytes;
};

const Naming Namings[] = {
    {"Name250", 250, 0},
    {"Path4094", 0, 4094},
};

void PrintTo(const TwinProgram& p, std::ostream* os) { *os << p.Name; }
void PrintTo(const Naming& n, std::ostream* os) { *os << n.Name; }

// A name of that many bytes ending in ".fnt".
std::string LongName(size_t bytes) { return std::string(bytes - 4, 'f') + ".fnt"; }

class LongNames : public ::testing::TestWithParam<std::tuple<TwinProgram, Naming, bool>> {};

TEST_P(LongNames, TheFontIsSavedWithItsBackupBesideIt) {
  const TwinProgram& program = std::get<0>(GetParam());
  const Naming& naming = std::get<1>(GetParam());
  const bool inPlace = std::get<2>(GetParam());
  ScratchDir dir;
  std::string folder = dir / "fonts", name;
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  if (naming.NameBytes > 0) {
    name = LongName(naming.NameBytes);
  } else {
    // Folders of 200 bytes, then a name that makes the path exactly as long.
    while (folder.size() + 1 + 200 + 1 + 100 <= naming.PathBytes) {
      folder += "/" + std::string(200, 'd');
      ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    }
    name = LongName(naming.PathBytes - folder.size() - 1);
  }
  const std::string font = folder + "/" + name, backup = folder + "/" + name.substr(0, name.size() - 4) + ".bak";
  if (naming.PathBytes > 0) ASSERT_EQ(font.size(), naming.PathBytes);
  const Bytes original = program.MakeFont();
  Bytes edited = original;
  edited[program.EditedByte] ^= 0x80;
  WriteBytes(font, original);
  if (inPlace) ASSERT_EQ(link(font.c_str(), (folder + "/other.fnt").c_str()), 0);
  const std::string script = dir / "script", tmp = dir / "tmp";
  ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
  const std::string text = "mouse 104 104 1\nmouse 104 104 0\nmouse 420 325 1\nmouse 420 325 0\nkey Esc\n";
  WriteBytes(script, Bytes(text.begin(), text.end()));

  ProgramRun run = RunCommandAs(-1, {program.Binary, script, font}, {"TMPDIR=" + tmp});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Err, "");
  EXPECT_TRUE(ReadBytes(font) == edited) << "the font was not saved";
  EXPECT_TRUE(ReadBytes(backup) == original) << "the backup is not the original";
  std::vector<std::string> names = ListDir(folder), expected = {name, backup.substr(folder.size() + 1)};
  if (inPlace) expected.push_back("other.fnt");
  std::sort(names.begin(), names.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected) << "a hidden file was left";
}

INSTANTIATE_TEST_SUITE_P(Saves, LongNames,
                         ::testing::Combine(::testing::ValuesIn(TwinPrograms), ::testing::ValuesIn(Namings),
                                            ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<TwinProgram, Naming, bool>>& info) {
                           return std::string(std::get<0>(info.param).Name) + "_" + std::get<1>(info.param).Name +
                                  (std::get<2>(info.param) ? "_InPlace" : "_ByRename");
                         });

}  // namespace
