// The working-copy store: the copy made at start-up, page loads and
// write-backs, and saves, on fonts of realistic sizes made here.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/button_bar.h"
#include "core/editing.h"
#include "tests/support/wideglyf_fixtures.h"
#include "wideglyf/code_table.h"
#include "wideglyf/paged_font_store.h"

// How the kernel takes the start-up copy: this program's own splice and
// copy_file_range stand before the C library's, and refuse as a system or a
// file system without them would.
struct KernelRefusal {
  int SpliceAfter = -1;  // pieces written to a file before splice refuses; -1 never
  int SpliceErrno = ENOSYS;
  bool CopyRangeRefuses = false;
  int SplicedPieces = 0, CopyRangeCalls = 0;
};
KernelRefusal Refusal;

extern "C" ssize_t splice(int in, loff_t* inAt, int out, loff_t* outAt, size_t count, unsigned flags) {
  static auto real =
      reinterpret_cast<ssize_t (*)(int, loff_t*, int, loff_t*, size_t, unsigned)>(dlsym(RTLD_NEXT, "splice"));
  struct stat info;
  bool intoFile = fstat(out, &info) == 0 && S_ISREG(info.st_mode);
  if (intoFile && Refusal.SpliceAfter >= 0 && Refusal.SplicedPieces >= Refusal.SpliceAfter) {
    errno = Refusal.SpliceErrno;
    return -1;
  }
  ssize_t n = real(in, inAt, out, outAt, count, flags);
  if (intoFile && n > 0) Refusal.SplicedPieces++;
  return n;
}

extern "C" ssize_t copy_file_range(int in, loff_t* inAt, int out, loff_t* outAt, size_t count, unsigned flags) {
  static auto real =
      reinterpret_cast<ssize_t (*)(int, loff_t*, int, loff_t*, size_t, unsigned)>(dlsym(RTLD_NEXT, "copy_file_range"));
  Refusal.CopyRangeCalls++;
  if (Refusal.CopyRangeRefuses) {
    errno = EXDEV;
    return -1;
  }
  return real(in, inAt, out, outAt, count, flags);
}

namespace {

// Fonts of exactly the given length: 16x16 glyphs under two blocks, then up
// to 31 bytes that are no glyph.
class WideCopyLengths : public WideStoreTest, public ::testing::WithParamInterface<int> {};

TEST_P(WideCopyLengths, TheCopyAndTheSaveHoldExactlyTheFile) {
  int length = GetParam();
  int glyphs = (length - 26) / 32;
  uint16_t half = static_cast<uint16_t>(glyphs / 2);
  WideFont font;
  font.Blocks = {{0x2121, static_cast<uint16_t>(0x2121 + half - 1)},
                 {0x3021, static_cast<uint16_t>(0x3021 + (glyphs - half) - 1)}};
  font.Extra = Bytes((length - 26) % 32, 0x5A);
  Bytes bytes = MakeWideFont(font);
  ASSERT_EQ(static_cast<int>(bytes.size()), length);
  Open(bytes);
  EXPECT_EQ(PagedStore.FileLength, length);
  EXPECT_EQ(WorkingCopyBytes(), original);
  ASSERT_EQ(SavePagedFont(), 0);
  EXPECT_EQ(ReadBytes(FileName), original);
  EXPECT_EQ(ReadBytes(dir / "font.bak"), original);
}

INSTANTIATE_TEST_SUITE_P(AroundTheCopyBuffer, WideCopyLengths,
                         ::testing::Values(64999, 65000, 65001, 130000, 262143, 262144, 262145));

// Whichever way the kernel can take it, the working copy holds every byte of
// the font, and the store goes on from where a refusal stopped the copy.
TEST_F(WideStoreTest, TheCopyIsExactWhateverTheKernelRefuses) {
  struct Case {
    const char* What;
    KernelRefusal Refuse;
    bool Spliced, ByCopyRange;
  } cases[] = {
      {"spliced whole", {}, true, false},
      {"no splice on this system", {0, ENOSYS, false}, false, true},
      {"the file system stops splicing after a piece", {1, EINVAL, false}, true, true},
      {"neither splice nor copy_file_range", {0, EINVAL, true}, false, true},
      {"a piece spliced, then read and write", {1, EINVAL, true}, true, true},
  };
  WideFont font;
  // Three pipes' worth and a tail: 18750 glyphs of 32 bytes.
  font.Blocks = {{0x2121, 0x2121 + 9374}, {0x5021, 0x5021 + 9374}};
  font.Extra = Bytes(7, 0xA5);
  const Bytes bytes = MakeWideFont(font);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Refusal = c.Refuse;
    Open(bytes);
    KernelRefusal seen = Refusal;
    Refusal = KernelRefusal();
    EXPECT_EQ(WorkingCopyBytes(), original);
    EXPECT_EQ(lseek(LoadedFont->WorkingCopy, 0, SEEK_CUR), static_cast<off_t>(bytes.size()));
    EXPECT_EQ(seen.SplicedPieces > 0, c.Spliced);
    EXPECT_EQ(seen.CopyRangeCalls > 0, c.ByCopyRange);
  }
}

TEST_F(WideStoreTest, EditsOnTheLastPartialPageSaveToTheFileLengthAndSpareTheTrailingBytes) {
  // 20 pixels wide: each row's third byte has 4 pad bits. The bytes after the
  // glyphs are all set, so a write-back of the cells over them would show.
  WideFont font;
  font.XSize = 20;
  font.YSize = 24;
  font.Blocks = {{0x2121, 0x2121 + 1999}, {0x5000, 0x5000 + 999}};
  font.Extra = Bytes(100, 0xFF);
  Open(MakeWideFont(font, [](int g, int k) {
    uint8_t b = WidePattern(g, k);
    return static_cast<uint8_t>(k % 3 == 2 ? b & 0xF0 : b);
  }));
  for (int turns = 0; turns < 100 && NextPage() == 1; turns++) {
  }
  ASSERT_EQ(PageIndex, 46);
  EXPECT_EQ(CharCodeAt(55), 0x5000 + 999);
  Paint(55, 0, 0);   // the last glyph with a code
  Paint(56, 19, 0);  // a cell over the trailing bytes
  Paint(63, 0, 0);

  ASSERT_EQ(SavePagedFont(), 0);
  Bytes expected = original;
  expected[WideGlyphOffset(font, 2999)] ^= 0x80;
  EXPECT_EQ(ReadBytes(FileName), expected);
  EXPECT_EQ(ButtonTable[SaveRow].Visible, 0);
}

TEST_F(WideStoreTest, UndoAfterSaveMarksThePageAndTheNextSaveWritesTheUndoneGlyph) {
  WideFont font;
  font.Blocks = {{0x2121, 0x2121 + 2999}};
  Open(MakeWideFont(font));
  int glyph3 = WideGlyphOffset(font, 3);
  int glyph10 = WideGlyphOffset(font, 10);

  Paint(3, 1, 1);
  ASSERT_EQ(SavePagedFont(), 0);
  Bytes edited = original;
  edited[glyph3 + 2] ^= 0x40;
  EXPECT_EQ(ReadBytes(FileName), edited);
  EXPECT_EQ(PageDirty, 0);

  UndoGlyph();
  EXPECT_EQ(PageGlyph(3)[2], original[glyph3 + 2]);
  EXPECT_EQ(PageDirty, 1) << "the glyph brought back is a change to save";
  EXPECT_EQ(ButtonTable[SaveRow].Visible, 1);
  ASSERT_EQ(SavePagedFont(), 0);
  EXPECT_EQ(ReadBytes(FileName), original) << "the save wrote the undone glyph";
  EXPECT_EQ(PageDirty, 0);

  Paint(10, 2, 2);
  ASSERT_EQ(SavePagedFont(), 0);
  Bytes expected = original;
  expected[glyph10 + 4] ^= 0x20;
  EXPECT_EQ(ReadBytes(FileName), expected);
  EXPECT_EQ(ReadBytes(dir / "font.bak"), original) << "only the first save makes the backup";
}

TEST_F(WideStoreTest, PadBitsAreClearedOnLoadAndWrittenBackOnlyWithAChangedPage) {
  WideFont font;
  font.XSize = 12;  // 2 bytes a row, the second with 4 pad bits
  font.Blocks = {{0x2121, 0x2121 + 199}};
  Open(MakeWideFont(font, [](int, int) { return 0xFF; }));
  for (int g = 0; g < 64; g++)
    for (int k = 0; k < 32; k++) ASSERT_EQ(PageGlyph(g)[k], k % 2 ? 0xF0 : 0xFF) << g << " " << k;
  EXPECT_EQ(PageDirty, 0);

  ASSERT_EQ(SavePagedFont(), 0);
  EXPECT_EQ(ReadBytes(FileName), original) << "an unchanged page is not written";

  Paint(0, 0, 0);
  ASSERT_EQ(SavePagedFont(), 0);
  Bytes expected = original;
  for (int g = 0; g < 64; g++)
    for (int k = 1; k < 32; k += 2) expected[WideGlyphOffset(font, g) + k] = 0xF0;
  expected[WideGlyphOffset(font, 0)] = 0x7F;
  EXPECT_EQ(ReadBytes(FileName), expected);
}

TEST_F(WideStoreTest, AShortFileReadsAsZerosAndIsSavedWithEveryGlyphThatHasACode) {
  WideFont font;
  font.Blocks = {{0x2121, 0x2121 + 199}};
  Bytes full = MakeWideFont(font);
  Bytes truncated(full.begin(), full.begin() + WideGlyphOffset(font, 100) + 5);
  Open(truncated);
  ASSERT_EQ(NextPage(), 1);
  for (int k = 0; k < 32; k++) EXPECT_EQ(PageGlyph(36)[k], k < 5 ? full[WideGlyphOffset(font, 100) + k] : 0);
  for (int k = 0; k < 32; k++) EXPECT_EQ(PageGlyph(37)[k], 0);

  ASSERT_EQ(NextPage(), 1);
  Paint(50, 0, 0);  // glyph 178, which the file does not hold
  ASSERT_EQ(SavePagedFont(), 0);
  Bytes expected = truncated;
  expected.resize(WideGlyphOffset(font, 200), 0);
  expected[WideGlyphOffset(font, 178)] = 0x80;
  EXPECT_EQ(ReadBytes(FileName), expected);
}

TEST_F(WideStoreTest, AHeaderAloneIsAFontWithoutCodes) {
  Bytes header = MakeWideFont(WideFont());
  header.resize(17);  // no BlockCount byte: it reads as 0
  Open(header);
  EXPECT_EQ(TotalCodes, 0);
  EXPECT_EQ(LastPage, 0);
  EXPECT_EQ(CharCodeAt(0), 0);
  EXPECT_EQ(NextPage(), 0);
  ASSERT_EQ(SavePagedFont(), 0);
  Bytes expected = header;
  expected.push_back(0);
  EXPECT_EQ(ReadBytes(FileName), expected);
}

TEST_F(WideStoreTest, TheWorkingCopyIsPrivateAndHasNoNameInTheTempFolder) {
  WideFont font;
  font.Blocks = {{0x2121, 0x2121 + 999}};
  Open(MakeWideFont(font));
  EXPECT_TRUE(ListDir(tmp).empty());
  int fd = LoadedFont->WorkingCopy;
  struct stat info;
  ASSERT_EQ(fstat(fd, &info), 0);
  EXPECT_EQ(info.st_nlink, 0u);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  char target[4096] = {0};
  ASSERT_GT(readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1), 0);
  EXPECT_EQ(std::string(target).rfind(tmp + "/", 0), 0u) << target;
  EXPECT_EQ(WorkingCopyBytes(), original);
}

TEST_F(WideStoreTest, AFailedWriteBackKeepsThePageAndItsEditsAndTouchesNoFile) {
  // The file holds page 0 and 10 glyphs of page 1, so writing page 1 back
  // makes the working copy longer, which a full disk refuses.
  WideFont font;
  font.Blocks = {{0x2121, 0x2121 + 299}};
  font.Glyphs = 74;
  Open(MakeWideFont(font));
  ASSERT_EQ(NextPage(), 1);
  Paint(20, 0, 0);
  {
    FileSizeCap diskFull(PagedStore.FileLength);
    EXPECT_EQ(NextPage(), 0);
    EXPECT_EQ(PreviousPage(), 0);
    EXPECT_EQ(PageIndex, 1);
    EXPECT_EQ(LoadedPage, 1);
    EXPECT_EQ(PageDirty, 1);
    EXPECT_EQ(PageGlyph(20)[0], 0x80);
    EXPECT_EQ(ButtonTable[SaveRow].Visible, 1);
    EXPECT_EQ(ButtonTable[UndoRow].Visible, 1);
    EXPECT_EQ(SavePagedFont(), 1);
    EXPECT_EQ(ReadBytes(FileName), original);
    EXPECT_EQ(ListDir(dir.Path).size(), 2u) << "no backup and no new file beside the font";
  }
  ASSERT_EQ(NextPage(), 1);
  ASSERT_EQ(SavePagedFont(), 0);
  Bytes saved = ReadBytes(FileName);
  ASSERT_EQ(saved.size(), static_cast<size_t>(WideGlyphOffset(font, 300)));
  EXPECT_EQ(saved[WideGlyphOffset(font, 84)], 0x80);
}

TEST_F(WideStoreTest, ASaveThatCannotWriteTheWholeFontLeavesItAsItWas) {
  WideFont font;
  font.Blocks = JisRows(32);
  Open(MakeWideFont(font));
  Paint(0, 0, 0);
  {
    FileSizeCap diskFull(PagedStore.FileLength - 1);
    EXPECT_EQ(SavePagedFont(), 1);
    EXPECT_EQ(ButtonTable[SaveRow].Visible, 1);
  }
  EXPECT_EQ(ReadBytes(FileName), original);
  EXPECT_EQ(ListDir(dir.Path).size(), 2u) << "no backup and no new file beside the font";
  ASSERT_EQ(SavePagedFont(), 0);
  EXPECT_EQ(ReadBytes(FileName)[WideGlyphOffset(font, 0)], original[WideGlyphOffset(font, 0)] ^ 0x80);
}

}  // namespace
