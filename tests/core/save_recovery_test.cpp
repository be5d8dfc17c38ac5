// Ending a save in place from the marker it left, for markers and fonts in
// every state a save, a kill, a damaged disk or a later writer can leave:
// the marker is acted on only when it verifies and the font is the file it
// names, as part-written as the save could leave it; one cut short is
// dropped, and one damaged since it was whole is kept and not acted on.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "fontfile/file_io.h"
#include "fontfile/font_folder.h"
#include "fontfile/save_recovery.h"
#include "tests/support/test_support.h"

namespace {

struct RecoveryCase {
  const char* Name;
  // Done to the folder once the marker is there: the font, new.fnt's copy
  // (new), the old copy (old) and the marker can be changed.
  std::function<void(const std::string& font, const std::string& renewed, const std::string& old,
                     const std::string& marker)>
      Change;
  const char* Line;
  // The font afterwards: 'n' the new content, 'o' the old, 'x' as Change left it.
  char Font;
  bool MarkerStays;
  // The two copies stay: the marker cannot be ended, or cannot be read to
  // name them.
  bool CopiesStay;
};

const Bytes Old = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
const Bytes New = {11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22};

Bytes Prefix(const Bytes& head, const Bytes& tail, size_t cut) {
  Bytes mixed(head.begin(), head.begin() + cut);
  mixed.insert(mixed.end(), tail.begin() + cut, tail.end());
  return mixed;
}

const RecoveryCase Cases[] = {
    {"PartWritten", [](auto& font, auto&, auto&, auto&) { WriteBytes(font, Prefix(New, Old, 4)); },
     "an interrupted save was completed", 'n', false, false},
    {"NotYetWritten", [](auto&, auto&, auto&, auto&) {}, "an interrupted save was completed", 'n', false, false},
    {"AlreadyWhole",
     [](auto& font, auto& renewed, auto&, auto&) {
       WriteBytes(font, New);
       unlink(renewed.c_str());
     },
     "an interrupted save was completed", 'n', false, false},
    {"NewCopyDamaged",
     [](auto& font, auto& renewed, auto&, auto&) {
       WriteBytes(font, Prefix(New, Old, 4));
       WriteBytes(renewed, Prefix(Old, New, 2));
     },
     "an interrupted save was undone: the font is as it was before it", 'o', false, false},
    {"MarkerCutShort", [](auto&, auto&, auto&, auto& marker) { truncate(marker.c_str(), 40); },
     "an interrupted save left the font as it was", 'x', false, true},
    // Killed before its one write, or a crash before its sync let the
    // disk keep its length but not its bytes.
    {"MarkerEmpty", [](auto&, auto&, auto&, auto& marker) { truncate(marker.c_str(), 0); },
     "an interrupted save left the font as it was", 'x', false, true},
    {"MarkerOfZeros", [](auto&, auto&, auto&, auto& marker) { WriteBytes(marker, Bytes(ReadBytes(marker).size(), 0)); },
     "an interrupted save left the font as it was", 'x', false, true},
    // Whole, then damaged on the disk: the font may be part-written, so
    // the marker and the copies stay and nothing is done.
    {"MarkerAltered",
     [](auto& font, auto&, auto&, auto& marker) {
       WriteBytes(font, Prefix(New, Old, 4));
       Bytes text = ReadBytes(marker);
       text[30] ^= 1;
       WriteBytes(marker, text);
     },
     nullptr, 'x', true, true},
    {"MarkerSumAltered",
     [](auto&, auto&, auto&, auto& marker) {
       Bytes text = ReadBytes(marker);
       // Another hex digit, so that the line still reads as a checksum, a
       // wrong one.
       uint8_t& digit = text[text.size() - 2];
       digit = digit == '0' ? '1' : '0';
       WriteBytes(marker, text);
     },
     nullptr, 'x', true, true},
    {"FontWrittenSince", [](auto& font, auto&, auto&, auto&) { WriteBytes(font, Bytes(10, 0x77)); },
     "a stale save marker was removed: the font was written since", 'x', false, false},
    {"FontReplacedSince",
     [](auto& font, auto&, auto&, auto&) {
       // Another program's new file renamed over it, holding bytes that look
       // part-written.
       WriteBytes(font + ".tmp", Prefix(New, Old, 4));
       rename((font + ".tmp").c_str(), font.c_str());
     },
     "a stale save marker was removed: the font is not the file it names", 'x', false, false},
    {"BothCopiesDamaged",
     [](auto& font, auto& renewed, auto& old, auto&) {
       WriteBytes(font, Prefix(New, Old, 4));
       WriteBytes(renewed, {1});
       WriteBytes(old, {2});
     },
     nullptr, 'x', true, true},
};

void PrintTo(const RecoveryCase& c, std::ostream* os) { *os << c.Name; }

class EndingASave : public ::testing::TestWithParam<RecoveryCase> {};

TEST_P(EndingASave, TheMarkerIsTrustedOnlyWhereItFits) {
  const RecoveryCase& c = GetParam();
  ScratchDir dir;
  const std::string font = dir / "font.fnt", renewed = dir / ".font.fnt.new-abcdef",
                    old = dir / ".font.fnt.old-abcdef", marker = dir / ".font.fnt.saving";
  WriteBytes(font, Old);
  WriteBytes(renewed, New);
  WriteBytes(old, Old);
  LeaveSaveMarker(font, ".font.fnt.new-abcdef", ".font.fnt.old-abcdef");
  c.Change(font, renewed, old, marker);
  Bytes before = ReadBytes(font);

  Recovery recovery = RecoverInterruptedSave(font);
  if (c.Line != nullptr) {
    EXPECT_EQ(recovery.Line, c.Line);
  } else {
    EXPECT_NE(recovery.Line.find("an interrupted save could not be ended"), std::string::npos) << recovery.Line;
  }
  EXPECT_EQ(recovery.Unfinished, c.MarkerStays);
  EXPECT_EQ(FileExists(marker), c.MarkerStays);
  Bytes now = ReadBytes(font);
  EXPECT_EQ(now, c.Font == 'n' ? New : c.Font == 'o' ? Old : before);
  EXPECT_EQ(FileExists(renewed), c.CopiesStay) << "the new copy";
  EXPECT_EQ(FileExists(old), c.CopiesStay) << "the old copy";
}

INSTANTIATE_TEST_SUITE_P(Markers, EndingASave, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<RecoveryCase>& test) { return test.param.Name; });

// What a marker names as its copies is removed with it only where it is a
// hidden copy that a save of this very font makes, and never the backup:
// the names come from a file in the folder, and no marker may take another
// file of the folder with it. Each naming is ended twice: as a stale marker
// (the font written since) and as a save completed.
struct CopyNaming {
  const char* Name;
  const char* NewCopy;
  const char* OldCopy;
  bool OldIsBackup;
  bool NewGoes, OldGoes;
};

const CopyNaming Namings[] = {
    {"HiddenCopies", ".font.fnt.new-abcdef", ".font.fnt.old-abcdef", false, true, true},
    {"OldCopyIsTheBackup", ".font.fnt.new-abcdef", "font.bak", true, true, false},
    {"OtherFilesOfTheFolder", "other.fnt", "font.bak", false, false, false},
    {"AnotherFontsCopies", ".other.fnt.new-abcdef", ".other.fnt.old-abcdef", false, false, false},
    {"NotUniqueNames", ".font.fnt.new-abc", ".font.fnt.old-abcdefg", false, false, false},
};

void PrintTo(const CopyNaming& c, std::ostream* os) { *os << c.Name; }

// The marker a saver gone at once would leave, naming those copies.
void PutMarker(const std::string& folderPath, const CopyNaming& c) {
  FontFolder folder;
  ASSERT_TRUE(OpenFontFolder(folderPath + "/font.fnt", folder));
  struct stat info;
  ASSERT_EQ(fstatat(folder.Fd.Get(), "font.fnt", &info, 0), 0);
  SaveMarker marker;
  marker.Font = "font.fnt";
  marker.Device = info.st_dev;
  marker.Inode = info.st_ino;
  marker.NewCopy = c.NewCopy;
  marker.OldCopy = c.OldCopy;
  marker.OldIsBackup = c.OldIsBackup;
  for (bool isNew : {true, false}) {
    std::string path = folderPath + "/" + (isNew ? c.NewCopy : c.OldCopy);
    int64_t& length = isNew ? marker.NewLength : marker.OldLength;
    length = static_cast<int64_t>(ReadBytes(path).size());
    OwnedFd fd(open(path.c_str(), O_RDONLY));
    ASSERT_TRUE(ChecksumOf(fd.Get(), length, isNew ? marker.NewSum : marker.OldSum));
  }
  OwnedFd held;
  FileResult put = PutSaveMarker(folder, marker, info, held);
  ASSERT_TRUE(put) << put.Reason;
}

class MarkerCopies : public ::testing::TestWithParam<CopyNaming> {};

TEST_P(MarkerCopies, OnlyThisFontsHiddenCopiesGoWithTheMarker) {
  const CopyNaming& c = GetParam();
  for (bool stale : {true, false}) {
    ScratchDir dir;
    const std::string font = dir / "font.fnt", renewed = dir / c.NewCopy, old = dir / c.OldCopy;
    WriteBytes(font, Old);
    WriteBytes(renewed, New);
    WriteBytes(old, Old);
    PutMarker(dir.Path, c);
    if (HasFatalFailure()) return;
    if (stale) WriteBytes(font, Bytes(10, 0x77));

    Recovery recovery = RecoverInterruptedSave(font);
    EXPECT_EQ(recovery.Line, stale ? "a stale save marker was removed: the font was written since"
                                   : "an interrupted save was completed");
    EXPECT_FALSE(FileExists(dir / ".font.fnt.saving"));
    EXPECT_EQ(ReadBytes(font), stale ? Bytes(10, 0x77) : New);
    EXPECT_EQ(FileExists(renewed), !c.NewGoes) << (stale ? "stale: " : "ended: ") << c.NewCopy;
    EXPECT_EQ(FileExists(old), !c.OldGoes) << (stale ? "stale: " : "ended: ") << c.OldCopy;
  }
}

INSTANTIATE_TEST_SUITE_P(Names, MarkerCopies, ::testing::ValuesIn(Namings),
                         [](const ::testing::TestParamInfo<CopyNaming>& test) { return test.param.Name; });

}  // namespace
