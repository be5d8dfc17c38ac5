// Saves from the Save button under faults: a folder where nothing can be
// created, a full disk (a small tmpfs, when the test may mount one), a
// file-size limit, and the font's folder taken away during the session and
// brought back. Under each the save returns 1, Save stays shown, the reason
// is on the status line and nowhere on the console, the font is as it was and
// has no backup yet; once the fault is gone the next press saves, with the
// original in the backup.
//
// One table over both editors and the faults. Each session runs in a child
// process: a file-size limit or a changed user cannot leak into other tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <tuple>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/button_bar.h"
#include "core/glyph_views.h"
#include "core/screen.h"
#include "tests/support/session_backend.h"
#include "tests/support/test_support.h"

#include "slimglyf/slimglyf_main.h"
#include "slimglyf/whole_font_store.h"
#include "tests/support/wideglyf_fixtures.h"
#include "wideglyf/paged_font_store.h"
#include "wideglyf/wideglyf_main.h"

namespace {

uint8_t Pattern(int g, int k) { return static_cast<uint8_t>(g * 3 + k * 7 + 5); }

struct Program {
  const char* Name;
  int (*Entry)(int, char**);
  int16_t (*Save)();
  Bytes (*Font)();
  // The byte that the session's paint (pixel (0, 1) of glyph 0) changes.
  size_t EditedByte;
};

// 8x16 glyphs, then trailing bytes.
Bytes HalfFont() { return MakeHalfWidthFont(8, 16, Pattern, {0xCA, 0xFE}); }

// 16x16 glyphs under two blocks of 94 codes (three pages), then trailing bytes.
Bytes WideFontFile() {
  WideFont font;
  font.Blocks = JisRows(2);
  font.Extra = {0xCA, 0xFE};
  return MakeWideFont(font, Pattern);
}

const Program Programs[] = {
    {"slimglyf", SlimglyfMain, SaveWholeFont, HalfFont, 17 + 1},
    {"wideglyf", WideglyfMain, SavePagedFont, WideFontFile, 18 + 8 + 2},
};

// What differs between two files' bytes, for a failure to name; empty when
// nothing does.
std::string Difference(const Bytes& got, const Bytes& want) {
  if (got == want) return "";
  if (got.size() != want.size())
    return std::to_string(got.size()) + " bytes instead of " + std::to_string(want.size());
  size_t at = 0;
  while (got[at] == want[at]) at++;
  return "byte " + std::to_string(at) + " is " + std::to_string(got[at]) + ", not " + std::to_string(want[at]);
}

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

// A short text in a fixed buffer, to cross the pipe.
struct Note {
  char Text[120] = {0};
  void operator=(const std::string& text) { std::snprintf(Text, sizeof Text, "%s", text.c_str()); }
};

// What the child saw, sent back whole over a pipe (well under its 64 KiB
// buffer). The notes are empty when all is as it should be, else they say
// what differs.
struct Seen {
  int Status = -1;
  bool Skipped = false;
  char SkipReason[96] = {0};
  // At the first read after the press on Save under the fault.
  int16_t SaveShownAfterFault = -1;
  int16_t SaveAgainUnderFault = -1;
  Note FontAfterFault;
  Note FolderAfterFault;
  uint8_t ScreenAfterFault[ScreenBytes];
  // At the first read after the press on Save with the fault gone.
  int16_t SaveShownAfterRetry = -1;
  Note FontAfterRetry;
  Note BackupAfterRetry;
  Note FolderAfterRetry;
  // The console lines: standard output of the whole run.
  char Printed[128] = {0};
};

constexpr uid_t Nobody = 65534;

using Param = std::tuple<const Program*, Fault>;

class SaveFaults : public ::testing::TestWithParam<Param> {
 protected:
  const Program& Prog() const { return *std::get<0>(GetParam()); }
  Fault TheFault() const { return std::get<1>(GetParam()); }

  void SetUp() override {
    // The font's folder lies on a disk of its own, which the full-disk case
    // fills from outside the folder.
    disk = dir / "disk";
    folder = disk + "/fonts";
    tmp = dir / "tmp";
    font = folder + "/font.fnt";
    ASSERT_EQ(mkdir(disk.c_str(), 0755), 0);
    if (TheFault() == Fault::FullDisk) {
      if (geteuid() != 0 || mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "a full disk needs a tmpfs, which only root may mount";
      mounted = true;
    }
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
    original = Prog().Font();
    WriteBytes(font, original);
    edited = original;
    edited[Prog().EditedByte] ^= 0x80;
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
    // The font's folder holds the font, and the backup once there is one;
    // empty when so, else what it holds.
    auto onlyFontAnd = [&](std::vector<std::string> expected) {
      std::vector<std::string> names = ListDir(folder);
      std::sort(names.begin(), names.end());
      std::sort(expected.begin(), expected.end());
      if (names == expected) return std::string();
      std::string list = "the folder holds";
      for (const std::string& name : names) list += " " + name;
      return list;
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
        seen.SaveAgainUnderFault = Prog().Save();
        remove();
        seen.FontAfterFault = Difference(ReadBytes(font), original);
        seen.FolderAfterFault = onlyFontAnd({"font.fnt"});
      }
      if (step == 8) {
        seen.SaveShownAfterRetry = ButtonTable[SaveRow].Visible;
        seen.FontAfterRetry = Difference(ReadBytes(font), edited);
        seen.BackupAfterRetry = Difference(ReadBytes(folder + "/font.bak"), original);
        seen.FolderAfterRetry = onlyFontAnd({"font.fnt", "font.bak"});
      }
    };
    seen.Status = RunSession(session, Prog().Entry, {font});
    std::fflush(stdout);
  }

  ScratchDir dir;
  std::string disk, folder, tmp, font;
  bool mounted = false;
  Bytes original, edited;
};

TEST_P(SaveFaults, TheFontIsKeptAndALaterSaveSucceeds) {
  Seen seen = Run(TheFault());
  if (seen.Skipped) GTEST_SKIP() << seen.SkipReason;
  EXPECT_EQ(seen.Status, 0);
  EXPECT_STREQ(seen.Printed, "");

  EXPECT_EQ(seen.SaveShownAfterFault, 1);
  EXPECT_EQ(seen.SaveAgainUnderFault, 1);
  EXPECT_STREQ(seen.FontAfterFault.Text, "") << "the font changed under the fault";
  EXPECT_STREQ(seen.FolderAfterFault.Text, "") << "a backup or a new file beside the font";

  EXPECT_EQ(seen.SaveShownAfterRetry, 0);
  EXPECT_STREQ(seen.FontAfterRetry.Text, "") << "the font is not the edited one";
  EXPECT_STREQ(seen.BackupAfterRetry.Text, "") << "the backup is not the original";
  EXPECT_STREQ(seen.FolderAfterRetry.Text, "");
  EXPECT_TRUE(ListDir(tmp).empty()) << "a temporary file was left behind";

  // The reason is on the status line, and the rest is the screen of a save
  // that worked, but for the Save box, which stays.
  std::string reason = ReasonOf(TheFault());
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

const char* FaultName(Fault fault) {
  switch (fault) {
    case Fault::ReadOnlyFolder: return "ReadOnlyFolder";
    case Fault::FullDisk: return "FullDisk";
    case Fault::FileSizeLimit: return "FileSizeLimit";
    case Fault::FolderGone: return "FolderGone";
    default: return "None";
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, SaveFaults,
                         ::testing::Combine(::testing::Values(&Programs[0], &Programs[1]),
                                            ::testing::Values(Fault::ReadOnlyFolder, Fault::FullDisk,
                                                              Fault::FileSizeLimit, Fault::FolderGone)),
                         [](const ::testing::TestParamInfo<Param>& param) {
                           return std::string(std::get<0>(param.param)->Name) + "_" +
                                  FaultName(std::get<1>(param.param));
                         });

}  // namespace
