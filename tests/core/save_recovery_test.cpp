// Ending a save in place from the marker it left, for markers and fonts in
// every state a save, a kill, a damaged disk or a later writer can leave:
// the marker is acted on only when it verifies and the font is the file it
// names, as part-written as the save could leave it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <ostream>
#include <string>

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
     "an interrupted save was completed", 'n', false},
    {"NotYetWritten", [](auto&, auto&, auto&, auto&) {}, "an interrupted save was completed", 'n', false},
    {"AlreadyWhole", [](auto& font, auto& renewed, auto&, auto&) {
       WriteBytes(font, New);
       unlink(renewed.c_str());
     },
     "an interrupted save was completed", 'n', false},
    {"NewCopyDamaged", [](auto& font, auto& renewed, auto&, auto&) {
       WriteBytes(font, Prefix(New, Old, 4));
       WriteBytes(renewed, Prefix(Old, New, 2));
     },
     "an interrupted save was undone: the font is as it was before it", 'o', false},
    {"MarkerCutShort", [](auto&, auto&, auto&, auto& marker) { truncate(marker.c_str(), 40); },
     "an interrupted save left the font as it was", 'x', false},
    {"MarkerAltered", [](auto&, auto&, auto&, auto& marker) {
       Bytes text = ReadBytes(marker);
       text[30] ^= 1;
       WriteBytes(marker, text);
     },
     "an interrupted save left the font as it was", 'x', false},
    {"FontWrittenSince", [](auto& font, auto&, auto&, auto&) { WriteBytes(font, Bytes(10, 0x77)); },
     "a stale save marker was removed: the font was written since", 'x', false},
    {"FontReplacedSince", [](auto& font, auto&, auto&, auto&) {
       // Another program's new file renamed over it, holding bytes that look
       // part-written.
       WriteBytes(font + ".tmp", Prefix(New, Old, 4));
       rename((font + ".tmp").c_str(), font.c_str());
     },
     "a stale save marker was removed: the font is not the file it names", 'x', false},
    {"BothCopiesDamaged", [](auto& font, auto& renewed, auto& old, auto&) {
       WriteBytes(font, Prefix(New, Old, 4));
       WriteBytes(renewed, {1});
       WriteBytes(old, {2});
     },
     nullptr, 'x', true},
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
  if (!c.MarkerStays && c.Font != 'x') {
    EXPECT_FALSE(FileExists(renewed) || FileExists(old)) << "the copies stayed";
  }
}

INSTANTIATE_TEST_SUITE_P(Markers, EndingASave, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<RecoveryCase>& info) { return info.param.Name; });

}  // namespace
