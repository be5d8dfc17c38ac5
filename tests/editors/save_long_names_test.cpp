// Fonts whose names leave no room for the hidden names a save makes beside
// them: a name of 250 bytes (".NAME.new-XXXXXX" would pass the 255 a name
// may have) and a path of 4094 bytes (the hidden file's path would pass the
// 4096 a path may have); and fonts whose backup name would pass the 255 (no
// extension, or one shorter than ".bak"), whose backup takes the name cut
// short, in whole letters. Both programs save them, by rename and in place
// (a second hard link), with the backup beside the font and nothing left.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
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
  // The name: this letter repeated, then the extension.
  const char* Letter;
  const char* Extension;
  // The length of the stem the backup keeps; 0: all of it.
  size_t BackupStemBytes;
};

const Naming Namings[] = {
    {"Name250", 250, 0, "f", ".fnt", 0},
    {"Path4094", 0, 4094, "f", ".fnt", 0},
    {"Name252WithoutExtension", 252, 0, "b", "", 251},
    {"Name255ShortExtension", 255, 0, "b", ".f", 251},
    // 126 two-byte letters: 251 bytes would end half-way through one.
    {"Name252OfTwoByteLetters", 252, 0, "\xc3\xa9", "", 250},
};

void PrintTo(const Naming& n, std::ostream* os) { *os << n.Name; }

// The stem of a name of that many bytes with the naming's extension.
std::string LongStem(const Naming& naming, size_t bytes) {
  std::string stem;
  while (stem.size() + std::strlen(naming.Extension) < bytes) stem += naming.Letter;
  return stem;
}

class LongNames : public ::testing::TestWithParam<std::tuple<TwinProgram, Naming, bool>> {};

TEST_P(LongNames, TheFontIsSavedWithItsBackupBesideIt) {
  const TwinProgram& program = std::get<0>(GetParam());
  const Naming& naming = std::get<1>(GetParam());
  const bool inPlace = std::get<2>(GetParam());
  ScratchDir dir;
  std::string folder = dir / "fonts", stem;
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  if (naming.NameBytes > 0) {
    stem = LongStem(naming, naming.NameBytes);
  } else {
    // Folders of 200 bytes, then a name that makes the path exactly as long.
    while (folder.size() + 1 + 200 + 1 + 100 <= naming.PathBytes) {
      folder += "/" + std::string(200, 'd');
      ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    }
    stem = LongStem(naming, naming.PathBytes - folder.size() - 1);
  }
  const std::string name = stem + naming.Extension, font = folder + "/" + name,
                    backup = folder + "/" +
                             (naming.BackupStemBytes > 0 ? stem.substr(0, naming.BackupStemBytes) : stem) + ".bak";
  ASSERT_EQ(naming.PathBytes > 0 ? font.size() : name.size(),
            naming.PathBytes > 0 ? naming.PathBytes : naming.NameBytes);
  const Bytes original = program.MakeFont();
  Bytes edited = original;
  edited[program.EditedByte] ^= 0x80;
  WriteBytes(font, original);
  if (inPlace) {
    ASSERT_EQ(link(font.c_str(), (folder + "/other.fnt").c_str()), 0);
  }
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
                         [](const ::testing::TestParamInfo<std::tuple<TwinProgram, Naming, bool>>& test) {
                           return std::string(std::get<0>(test.param).Name) + "_" + std::get<1>(test.param).Name +
                                  (std::get<2>(test.param) ? "_InPlace" : "_ByRename");
                         });

}  // namespace
