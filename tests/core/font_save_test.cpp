// Saving a font file through SaveFontFile: where the writer's bytes land,
// what a failed writer or a backup that cannot be made leaves, and a font
// named like its own backup.
#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "fontfile/file_io.h"
#include "fontfile/font_file.h"
#include "fontfile/font_format.h"
#include "fontfile/font_save.h"
#include "tests/support/test_support.h"

namespace {

// A font of three bytes, {1, 2, 3}, that no run has read yet.
class SaveFontFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ForgetFontOnDisk();
    FileName = dir / "font.fnt";
    WriteBytes(FileName, {1, 2, 3});
  }
  ScratchDir dir;
  int16_t backupDone = 0;
};

bool WriteThree(int fd) {
  const uint8_t bytes[] = {4, 5, 6};
  return WriteFully(fd, bytes, sizeof bytes);
}

// Several MiB, written once, then again from the start, as a copy that seeks
// first does: the new file holds the second writing only.
TEST_F(SaveFontFileTest, BytesLandWhereTheWriterPutsThemAcrossSeeksAndMiBs) {
  Bytes content(3 * (1 << 20) + 12345);
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<uint8_t>(i * 7 + i / 65000);

  bool saved = SaveFontFile(
      [&content](int fd) {
        Bytes junk(content.size() / 2, 0xEE);
        if (!WriteFully(fd, junk.data(), junk.size()) || lseek(fd, 0, SEEK_SET) != 0) return false;
        for (size_t at = 0; at < content.size(); at += 65000) {
          size_t n = std::min<size_t>(65000, content.size() - at);
          if (!WriteFully(fd, content.data() + at, n)) return false;
        }
        return lseek(fd, 0, SEEK_CUR) == static_cast<off_t>(content.size());
      },
      static_cast<int32_t>(content.size()), backupDone);

  EXPECT_TRUE(saved);
  EXPECT_EQ(backupDone, 1);
  EXPECT_EQ(ReadBytes(FileName), content);
  EXPECT_EQ(ReadBytes(dir / "font.bak"), (Bytes{1, 2, 3}));
  EXPECT_EQ(ListDir(dir.Path).size(), 2u) << "no new file is left beside the font";
}

TEST_F(SaveFontFileTest, AFailedWriterLeavesTheFontAndNoBackup) {
  bool saved = SaveFontFile(
      [](int fd) {
        Bytes part(2 << 20, 0x55);
        WriteFully(fd, part.data(), part.size());
        errno = EIO;
        return false;
      },
      2 << 20, backupDone);
  EXPECT_FALSE(saved);
  EXPECT_EQ(backupDone, 0);
  EXPECT_EQ(ReadBytes(FileName), (Bytes{1, 2, 3}));
  EXPECT_EQ(ListDir(dir.Path).size(), 1u);
}

// A backup that cannot be made is no reason to lose the original: with an old
// "backup" that is a folder nobody may remove, the save does not happen.
TEST_F(SaveFontFileTest, ABackupThatCannotBeMadeStopsTheSave) {
  ASSERT_EQ(mkdir((dir / "font.bak").c_str(), 0755), 0);
  WriteBytes(dir / "font.bak/kept", {9});
  EXPECT_FALSE(SaveFontFile(WriteThree, 3, backupDone));
  EXPECT_EQ(SaveProblem, "save failed: cannot replace font.bak: Is a directory");
  EXPECT_EQ(backupDone, 0);
  EXPECT_EQ(ReadBytes(FileName), (Bytes{1, 2, 3}));
  EXPECT_EQ(ListDir(dir.Path).size(), 2u) << "no new file is left beside the font";
}

// A font named like its own backup, with a second name, is saved in place
// without a backup, again and again, and leaves no copy behind.
TEST_F(SaveFontFileTest, AFontNamedLikeItsBackupSavesInPlace) {
  ASSERT_EQ(rename(FileName.c_str(), (dir / "font.bak").c_str()), 0);
  FileName = dir / "font.bak";
  ASSERT_EQ(link(FileName.c_str(), (dir / "other").c_str()), 0);
  for (int save = 0; save < 2; save++) {
    ASSERT_TRUE(SaveFontFile(WriteThree, 3, backupDone)) << SaveProblem;
    EXPECT_EQ(ReadBytes(dir / "other"), (Bytes{4, 5, 6}));
    EXPECT_EQ(ListDir(dir.Path).size(), 2u);
  }
}

}  // namespace
