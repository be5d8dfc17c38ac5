// Saving a font file through SaveFontFile: where the writer's bytes land,
// what a failed writer or a backup that cannot be made leaves, a font named
// like its own backup, and a save that fails giving its reason to its caller
// and printing nothing itself, as glyftool then says it.
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>

#include "fontfile/file_io.h"
#include "fontfile/font_format.h"
#include "fontfile/font_lock.h"
#include "fontfile/font_save.h"
#include "tests/support/test_support.h"

namespace {

// A font of three bytes, {1, 2, 3}, that no run has read yet.
class SaveFontFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ForgetFontOnDisk();
    WriteBytes(font, {1, 2, 3});
  }
  ScratchDir dir;
  std::string font = dir / "font.fnt";
  int16_t backupDone = 0;
};

FileResult WriteThree(int fd) {
  const uint8_t bytes[] = {4, 5, 6};
  return WriteFully(fd, bytes, sizeof bytes);
}

// Several MiB, written once, then again from the start, as a copy that seeks
// first does: the new file holds the second writing only.
TEST_F(SaveFontFileTest, BytesLandWhereTheWriterPutsThemAcrossSeeksAndMiBs) {
  Bytes content(3 * (1 << 20) + 12345);
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<uint8_t>(i * 7 + i / 65000);

  SaveResult save = SaveFontFile(
      font,
      [&content](int fd) {
        Bytes junk(content.size() / 2, 0xEE);
        if (!WriteFully(fd, junk.data(), junk.size()) || lseek(fd, 0, SEEK_SET) != 0) return SystemFailure(EIO);
        for (size_t at = 0; at < content.size(); at += 65000) {
          size_t n = std::min<size_t>(65000, content.size() - at);
          if (FileResult written = WriteFully(fd, content.data() + at, n); !written) return written;
        }
        return SystemResult(lseek(fd, 0, SEEK_CUR) == static_cast<off_t>(content.size()));
      },
      static_cast<int32_t>(content.size()), backupDone);

  EXPECT_TRUE(save.Saved);
  EXPECT_EQ(save.Problem.Reason, "");
  EXPECT_EQ(backupDone, 1);
  EXPECT_EQ(ReadBytes(font), content);
  EXPECT_EQ(ReadBytes(dir / "font.bak"), (Bytes{1, 2, 3}));
  EXPECT_EQ(ListDir(dir.Path).size(), 2u) << "no new file is left beside the font";
}

// The writer's own reason is the save's.
TEST_F(SaveFontFileTest, AFailedWriterLeavesTheFontAndNoBackup) {
  SaveResult save = SaveFontFile(
      font,
      [](int fd) {
        Bytes part(2 << 20, 0x55);
        WriteFully(fd, part.data(), part.size());
        return SystemFailure(EIO);
      },
      2 << 20, backupDone);
  EXPECT_FALSE(save.Saved);
  EXPECT_EQ(save.Problem.Reason, "save failed: Input/output error");
  EXPECT_EQ(save.Problem.Error, EIO);
  EXPECT_EQ(backupDone, 0);
  EXPECT_EQ(ReadBytes(font), (Bytes{1, 2, 3}));
  EXPECT_EQ(ListDir(dir.Path).size(), 1u);
}

// A backup that cannot be made is no reason to lose the original: with an old
// "backup" that is a folder nobody may remove, the save does not happen.
TEST_F(SaveFontFileTest, ABackupThatCannotBeMadeStopsTheSave) {
  ASSERT_EQ(mkdir((dir / "font.bak").c_str(), 0755), 0);
  WriteBytes(dir / "font.bak/kept", {9});
  SaveResult save = SaveFontFile(font, WriteThree, 3, backupDone);
  EXPECT_FALSE(save.Saved);
  EXPECT_EQ(save.Problem.Reason, "save failed: cannot replace font.bak: Is a directory");
  EXPECT_EQ(backupDone, 0);
  EXPECT_EQ(ReadBytes(font), (Bytes{1, 2, 3}));
  EXPECT_EQ(ListDir(dir.Path).size(), 2u) << "no new file is left beside the font";
}

// A font named like its own backup, with a second name, is saved in place
// without a backup, again and again, and leaves no copy behind.
TEST_F(SaveFontFileTest, AFontNamedLikeItsBackupSavesInPlace) {
  std::string named = dir / "font.bak";
  ASSERT_EQ(rename(font.c_str(), named.c_str()), 0);
  ASSERT_EQ(link(named.c_str(), (dir / "other").c_str()), 0);
  for (int save = 0; save < 2; save++) {
    SaveResult result = SaveFontFile(named, WriteThree, 3, backupDone);
    ASSERT_TRUE(result.Saved) << result.Problem.Reason;
    EXPECT_EQ(ReadBytes(dir / "other"), (Bytes{4, 5, 6}));
    EXPECT_EQ(ListDir(dir.Path).size(), 2u);
  }
}

// Every file and folder below path, sorted, with its bytes for a file.
std::vector<std::string> TreeOf(const std::string& path) {
  std::vector<std::string> tree;
  std::function<void(const std::string&, const std::string&)> walk = [&](const std::string& at,
                                                                         const std::string& shown) {
    for (const std::string& name : ListDir(at)) {
      std::string full = at + "/" + name;
      struct stat info;
      if (lstat(full.c_str(), &info) != 0) continue;
      if (S_ISDIR(info.st_mode)) {
        tree.push_back(shown + name + "/");
        walk(full, shown + name + "/");
      } else {
        Bytes bytes = ReadBytes(full);
        tree.push_back(shown + name + " " + std::string(bytes.begin(), bytes.end()));
      }
    }
  };
  walk(path, "");
  std::sort(tree.begin(), tree.end());
  return tree;
}

// A save that fails gives its caller the reason, the words its callers say
// and the errno behind them, and says nothing itself: nothing on standard
// output or error, and nothing left in the folder. Run as a user who is
// held to the folders' modes (nobody, where the tests run as root).
TEST(SaveFailureReasons, AFailedSaveSaysNothingItselfAndGivesItsReason) {
  struct Case {
    const char* What;
    // Makes the font's surroundings in the scratch folder; the font's name there.
    std::function<std::string(const ScratchDir&)> Make;
    const char* Reason;
    int Error;
  };
  const Case cases[] = {
      {"a new font in a folder nobody may write in",
       [](const ScratchDir& dir) {
         mkdir((dir / "shut").c_str(), 0555);
         return std::string("shut/font.fnt");
       },
       "save failed: Permission denied", EACCES},
      {"a font anyone may write, in a folder nobody may write in",
       [](const ScratchDir& dir) {
         mkdir((dir / "shut").c_str(), 0755);
         WriteBytes(dir / "shut/font.fnt", {1, 2, 3});
         chmod((dir / "shut/font.fnt").c_str(), 0666);
         chmod((dir / "shut").c_str(), 0555);
         return std::string("shut/font.fnt");
       },
       "save failed: Permission denied", EACCES},
      {"a font in a folder that is not there", [](const ScratchDir&) { return std::string("gone/font.fnt"); },
       "save failed: No such file or directory", ENOENT},
      {"a font whose old backup is a folder with a file in it",
       [](const ScratchDir& dir) {
         mkdir((dir / "open").c_str(), 0777);
         chmod((dir / "open").c_str(), 0777);
         WriteBytes(dir / "open/font.fnt", {1, 2, 3});
         chmod((dir / "open/font.fnt").c_str(), 0666);
         mkdir((dir / "open/font.bak").c_str(), 0755);
         WriteBytes(dir / "open/font.bak/kept", {9});
         return std::string("open/font.fnt");
       },
       "save failed: cannot replace font.bak: Is a directory", EISDIR},
  };
  int saver = geteuid() == 0 ? 65534 : -1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    ScratchDir dir;
    chmod(dir.Path.c_str(), 0755);
    std::string font = dir / c.Make(dir);
    std::vector<std::string> before = TreeOf(dir.Path);
    int said[2];
    ASSERT_EQ(pipe(said), 0);
    ProgramRun run = RunInChildAs(saver, [&]() {
      ForgetFontOnDisk();
      int16_t backupDone = 0;
      SaveResult save = SaveFontFile(font, WriteThree, 3, backupDone);
      std::string result = std::to_string(save.Saved) + " " + std::to_string(save.Problem.Error) + " " +
                           save.Problem.Reason + "|" + save.Notice;
      return write(said[1], result.data(), result.size()) == static_cast<ssize_t>(result.size()) ? 0 : 1;
    });
    close(said[1]);
    char text[512];
    ssize_t got = read(said[0], text, sizeof text);
    close(said[0]);
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(std::string(text, got > 0 ? static_cast<size_t>(got) : 0),
              "0 " + std::to_string(c.Error) + " " + c.Reason + "|");
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, "");
    // The folders made unwritable are opened again for the scratch folder's removal.
    chmod((dir / "shut").c_str(), 0755);
    EXPECT_EQ(TreeOf(dir.Path), before);
  }
}

// Another run's lock is told to the caller, not printed: the editors say it
// on their console.
TEST(FontLock, AnotherRunsLockIsToldNotPrinted) {
  ScratchDir dir;
  std::string font = dir / "font.fnt";
  WriteBytes(font, {1, 2, 3});
  ProgramRun alone = RunInChildAs(-1, [&]() { return LockFontFile(font) ? 1 : 0; });
  EXPECT_EQ(alone.Status, 0) << "a lock of no other run was seen";
  int other = open(font.c_str(), O_RDONLY);
  ASSERT_EQ(flock(other, LOCK_SH), 0);
  ProgramRun shared = RunInChildAs(-1, [&]() { return LockFontFile(font) ? 1 : 0; });
  close(other);
  EXPECT_EQ(shared.Status, 1) << "another run's lock was not seen";
  for (const ProgramRun& run : {alone, shared}) EXPECT_EQ(run.Out + run.Err, "");
}

// glyftool says a save's reason after the output's name, "not written: "
// before a save that did not happen.
TEST(GlyftoolSaveReasons, ASaveThatDidNotHappenIsSaidAfterTheOutputsName) {
  ScratchDir dir;
  std::string font = dir / "font.fnt";
  WriteBytes(font, MakeHalfWidthFont(8, 16, [](int g, int k) { return static_cast<uint8_t>(g + k); }));
  Bytes before = ReadBytes(font);
  ASSERT_EQ(mkdir((dir / "font.bak").c_str(), 0755), 0);
  WriteBytes(dir / "font.bak/kept", {9});
  ProgramRun run = RunCommand({GLYFTOOL, "convert", font, "-o", font, "--name", "NEW", "--in-place"});
  EXPECT_EQ(run.Status, 4);
  EXPECT_EQ(run.Err, "glyftool: " + font + ": not written: save failed: cannot replace font.bak: Is a directory\n");
  EXPECT_EQ(ReadBytes(font), before);
}

}  // namespace
