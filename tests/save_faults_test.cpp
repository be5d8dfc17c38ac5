// Saves from the Save button under faults: a folder where nothing can be
// created, a full disk (a small tmpfs, when the test may mount one), a
// file-size limit, and the font's folder taken away during the session and
// brought back. Under each the save returns 1, Save stays shown, the reason
// is on the status line and nowhere on the console, the font is as it was and
// has no backup yet; once the fault is gone the next press saves, with the
// original in the backup.
//
// Built twice, once for each editor (SAVE_FAULTS_WIDEGLYF picks wideglyf),
// since both define the same store names. Each session runs in a child
// process: a file-size limit or a changed user cannot leak into other tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "button_bar.h"
#include "glyph_views.h"
#include "screen.h"
#include "session_backend.h"
#include "test_support.h"

#ifdef SAVE_FAULTS_WIDEGLYF
#include "paged_font_store.h"
#include "wideglyf_main.h"
#else
#include "slimglyf_main.h"
#include "whole_font_store.h"
#endif

namespace {

uint8_t Pattern(int g, int k) { return static_cast<uint8_t>(g * 3 + k * 7 + 5); }

#ifdef SAVE_FAULTS_WIDEGLYF
int (*const Entry)(int, char**) = WideglyfMain;
int16_t (*const SaveFont)() = SavePagedFont;

// 16x16 glyphs under two blocks of 94 codes (three pages), then trailing bytes.
Bytes MakeFont() {
  Bytes font = MakeHalfWidthFont(16, 16, Pattern);
  font.resize(17);
  font[16] = 1;
  for (uint8_t b : {2, 0x21, 0x21, 0x7E, 0x21, 0x21, 0x22, 0x7E, 0x22}) font.push_back(b);
  for (int g = 0; g < 188; g++)
    for (int k = 0; k < 32; k++) font.push_back(Pattern(g, k));
  font.insert(font.end(), {0xCA, 0xFE});
  return font;
}
// Pixel (0, 1) of glyph 0: its second row's first byte, top bit.
constexpr size_t EditedByte = 18 + 8 + 2;
#else
int (*const Entry)(int, char**) = SlimglyfMain;
int16_t (*const SaveFont)() = SaveWholeFont;

Bytes MakeFont() { return MakeHalfWidthFont(8, 16, Pattern, {0xCA, 0xFE}); }
constexpr size_t EditedByte = 17 + 1;
#endif

constexpr int16_t SaveX = 400, SaveY = 324;
// Where the Save box is drawn, shown or hidden.
constexpr int16_t SaveLeft = 384, SaveRight = 472, SaveTop = 315, SaveBottom = 338;

enum class Fault { None, ReadOnlyFolder, FullDisk, FileSizeLimit, FolderGone };

// The status line a save under the fault shows.
const char* ReasonOf(Fault fault) {
  switch (fault) {
    case Fault::ReadOnlyFolder: return "save failed: Permission denied";
    case Fault::FullDisk: return "save failed: No space left on device";
    case Fault::FileSizeLimit: return "save failed: File too large";
    case Fault::FolderGone: return "font gone from disk: Save again to write it anew";
    default: return "";
  }
}

// What the child saw, sent back whole over a pipe (well under its 64 KiB buffer).
struct Seen {
  int Status = -1;
  bool Skipped = false;
  char SkipReason[96] = {0};
  // At the first read after the press on Save under the fault.
  int16_t SaveShownAfterFault = -1;
  int16_t SaveAgainUnderFault = -1;
  bool FontIntactAfterFault = false;
  bool NoBackupAfterFault = false;
  bool NothingBesideFontAfterFault = false;
  uint8_t ScreenAfterFault[ScreenBytes];
  // At the first read after the press on Save with the fault gone.
  int16_t SaveShownAfterRetry = -1;
  bool FontSavedAfterRetry = false;
  bool BackupIsOriginal = false;
  bool NothingElseAfterRetry = false;
  // The console lines: standard output of the whole run.
  char Printed[128] = {0};
};

constexpr uid_t Nobody = 65534;

class SaveFaults : public ::testing::TestWithParam<Fault> {
 protected:
  void SetUp() override {
    // The font's folder lies on a disk of its own, which the full-disk case
    // fills from outside the folder.
    disk = dir / "disk";
    folder = disk + "/fonts";
    tmp = dir / "tmp";
    font = folder + "/font.fnt";
    ASSERT_EQ(mkdir(disk.c_str(), 0755), 0);
    if (GetParam() == Fault::FullDisk) {
      if (geteuid() != 0 || mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "a full disk needs a tmpfs, which only root may mount";
      mounted = true;
    }
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
    original = MakeFont();
    WriteBytes(font, original);
    edited = original;
    edited[EditedByte] ^= 0x80;
  }

  void TearDown() override {
    if (mounted) umount2(disk.c_str(), MNT_DETACH);
  }

  // Fills the font's disk from beside the font's folder until nothing more
  // goes in.
  void FillDisk() {
    int fd = open((disk + "/filler").c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    std::vector<char> block(4096, 'x');
    while (fd >= 0 && write(fd, block.data(), block.size()) > 0) {
    }
    while (fd >= 0 && write(fd, block.data(), 1) > 0) {
    }
    if (fd >= 0) close(fd);
  }
  // Runs the session in a child: paint a square, press Save under the fault,
  // take the fault away, press Save again, Esc.
  Seen Run(Fault fault) {
    int report[2], out[2];
    if (pipe(report) != 0 || pipe(out) != 0) ADD_FAILURE() << "pipe";
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
      close(report[0]);
      close(out[0]);
      dup2(out[1], 1);
      close(out[1]);
      static Seen seen;
      RunChild(fault, seen);
      ssize_t ignored = write(report[1], &seen, sizeof seen);
      (void)ignored;
      _exit(0);
    }
    close(report[1]);
    close(out[1]);
    Seen seen;
    size_t got = 0;
    auto* into = reinterpret_cast<char*>(&seen);
    for (ssize_t n; got < sizeof seen && (n = read(report[0], into + got, sizeof seen - got)) > 0;) got += n;
    std::string printed;
    char buffer[256];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) printed.append(buffer, n);
    close(report[0]);
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child died: " << status;
    EXPECT_EQ(got, sizeof seen) << "the child sent no report";
    std::snprintf(seen.Printed, sizeof seen.Printed, "%s", printed.c_str());
    return seen;
  }

  void RunChild(Fault fault, Seen& seen) {
    auto skip = [&seen](const char* why) {
      seen.Skipped = true;
      std::snprintf(seen.SkipReason, sizeof seen.SkipReason, "%s", why);
    };
    // Root writes into read-only folders: the child becomes an ordinary user.
    if (fault == Fault::ReadOnlyFolder && geteuid() == 0) {
      for (const std::string& path : {dir.Path, disk, folder, font, tmp})
        if (chown(path.c_str(), Nobody, Nobody) != 0) return skip("cannot hand the files to an ordinary user");
      if (setgid(Nobody) != 0 || setuid(Nobody) != 0) return skip("cannot drop to an ordinary user");
    }
    setenv("TMPDIR", tmp.c_str(), 1);
    std::string away = folder + ".away";
    std::optional<FileSizeCap> cap;

    auto apply = [&]() {
      switch (fault) {
        case Fault::ReadOnlyFolder: {
          chmod(folder.c_str(), 0555);
          std::string probe = folder + "/probe";
          int fd = open(probe.c_str(), O_CREAT | O_WRONLY, 0600);
          if (fd >= 0) {
            close(fd);
            unlink(probe.c_str());
            skip("a read-only folder still takes new files here");
          }
          break;
        }
        case Fault::FullDisk: FillDisk(); break;
        case Fault::FileSizeLimit: cap.emplace(static_cast<long long>(original.size()) - 1); break;
        case Fault::FolderGone: rename(folder.c_str(), away.c_str()); break;
        case Fault::None: break;
      }
    };
    auto remove = [&]() {
      switch (fault) {
        case Fault::ReadOnlyFolder: chmod(folder.c_str(), 0755); break;
        case Fault::FullDisk: unlink((disk + "/filler").c_str()); break;
        case Fault::FileSizeLimit: cap.reset(); break;
        case Fault::FolderGone: rename(away.c_str(), folder.c_str()); break;
        case Fault::None: break;
      }
    };
    // The font's folder holds the font, and the backup once there is one.
    auto onlyFontAnd = [&](std::vector<std::string> expected) {
      std::vector<std::string> names = ListDir(folder);
      std::sort(names.begin(), names.end());
      std::sort(expected.begin(), expected.end());
      return names == expected;
    };

    Session session;
    session.Steps = {At(104, 108, 1),   At(104, 108, 0),   At(SaveX, SaveY, 0), At(SaveX, SaveY, 1),
                     At(SaveX, SaveY, 0), At(0, 0),        At(SaveX, SaveY, 1), At(SaveX, SaveY, 0),
                     At(0, 0)};
    session.OnRead = [&](size_t step) {
      if (step == 2) apply();
      if (step == 5) {
        seen.SaveShownAfterFault = ButtonTable[SaveRow].Visible;
        std::memcpy(seen.ScreenAfterFault, Screen, ScreenBytes);
        seen.SaveAgainUnderFault = SaveFont();
        remove();
        seen.FontIntactAfterFault = ReadBytes(font) == original;
        seen.NoBackupAfterFault = !FileExists(folder + "/font.bak");
        seen.NothingBesideFontAfterFault = onlyFontAnd({"font.fnt"});
      }
      if (step == 8) {
        seen.SaveShownAfterRetry = ButtonTable[SaveRow].Visible;
        seen.FontSavedAfterRetry = ReadBytes(font) == edited;
        seen.BackupIsOriginal = ReadBytes(folder + "/font.bak") == original;
        seen.NothingElseAfterRetry = onlyFontAnd({"font.fnt", "font.bak"});
      }
    };
    seen.Status = RunSession(session, Entry, {font});
    std::fflush(stdout);
  }

  ScratchDir dir;
  std::string disk, folder, tmp, font;
  bool mounted = false;
  Bytes original, edited;
};

TEST_P(SaveFaults, TheFontIsKeptAndALaterSaveSucceeds) {
  Seen seen = Run(GetParam());
  if (seen.Skipped) GTEST_SKIP() << seen.SkipReason;
  EXPECT_EQ(seen.Status, 0);
  EXPECT_STREQ(seen.Printed, "");

  EXPECT_EQ(seen.SaveShownAfterFault, 1);
  EXPECT_EQ(seen.SaveAgainUnderFault, 1);
  EXPECT_TRUE(seen.FontIntactAfterFault);
  EXPECT_TRUE(seen.NoBackupAfterFault);
  EXPECT_TRUE(seen.NothingBesideFontAfterFault) << "a new file was left beside the font";

  EXPECT_EQ(seen.SaveShownAfterRetry, 0);
  EXPECT_TRUE(seen.FontSavedAfterRetry);
  EXPECT_TRUE(seen.BackupIsOriginal);
  EXPECT_TRUE(seen.NothingElseAfterRetry);
  EXPECT_TRUE(ListDir(tmp).empty()) << "a temporary file was left behind";

  // The reason is on the status line, and the rest is the screen of a save
  // that worked, but for the Save box, which stays.
  std::string reason = ReasonOf(GetParam());
  EXPECT_EQ(ScreenText(seen.ScreenAfterFault, StatusRow, 0, StatusColumns),
            reason + std::string(StatusColumns - reason.size(), ' '));
  WriteBytes(font, original);
  unlink((folder + "/font.bak").c_str());
  Seen reference = Run(Fault::None);
  for (int16_t y = 0; y < ScreenHeight; y++)
    for (int16_t x = 0; x < ScreenWidth; x++) {
      if (x >= SaveLeft && x <= SaveRight && y >= SaveTop && y <= SaveBottom) continue;
      if (y / 16 == StatusRow && x < StatusColumns * 8) continue;
      int byte = y * ScreenRowBytes + x / 8, bit = 0x80 >> (x % 8);
      ASSERT_EQ(seen.ScreenAfterFault[byte] & bit, reference.ScreenAfterFault[byte] & bit)
          << "the screen differs at " << x << ", " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, SaveFaults,
                         ::testing::Values(Fault::ReadOnlyFolder, Fault::FullDisk, Fault::FileSizeLimit,
                                           Fault::FolderGone),
                         [](const ::testing::TestParamInfo<Fault>& param) {
                           switch (param.param) {
                             case Fault::ReadOnlyFolder: return "ReadOnlyFolder";
                             case Fault::FullDisk: return "FullDisk";
                             case Fault::FileSizeLimit: return "FileSizeLimit";
                             case Fault::FolderGone: return "FolderGone";
                             default: return "None";
                           }
                         });

}  // namespace
