// Header readings, glyph geometry, pad bits and backup names.
#include <gtest/gtest.h>

#include <cerrno>

#include "fontfile/font_file.h"
#include "fontfile/font_format.h"
#include "tests/support/test_support.h"

namespace {

// Builds a header through the reader itself, so sizes go through the same one-byte storage as in a
// file; everything but bytes 14 and 15 is zero.
FontHeader HeaderOf(int xSize, int ySize) {
  uint8_t bytes[17] = {0};
  bytes[14] = static_cast<uint8_t>(xSize);
  bytes[15] = static_cast<uint8_t>(ySize);
  return ReadFontHeader(bytes);
}

TEST(BackupName, ReplacesTheExtensionOfTheLastPathPart) {
  // Only the last dot after the last separator counts, so A.B.C keeps its first one. A name
  // without an extension gets one added, a trailing dot is not doubled, and a name that is all
  // extension becomes just ".bak".
  const std::pair<const char*, const char*> cases[] = {
      {"FONT.FNT", "FONT.bak"},
      {"C:\\FONTS\\K16.FNT", "C:\\FONTS\\K16.bak"},
      {"FONT", "FONT.bak"},
      {"C:\\DIR.X\\FONT", "C:\\DIR.X\\FONT.bak"},
      {"A.B.C", "A.B.bak"},
      {"FONT.", "FONT.bak"},
      {".FNT", ".bak"},
      // "/" separates folders too: the dot of a folder is not an extension.
      {"fonts.d/font", "fonts.d/font.bak"},
      {"/home/u/fonts.d/k16.fnt", "/home/u/fonts.d/k16.bak"},
  };
  for (const auto& [name, backup] : cases) EXPECT_EQ(BackupNameFor(name), backup) << name;
}

TEST(Geometry, FollowsTheSignedHeaderSizes) {
  struct Case {
    int XSize, YSize;
    int16_t RowBytes, GlyphBytes;
    uint8_t Mask;
  };
  // Width 12 needs 2 bytes a row, so 24 rows take 48, and 4 pixels lie in the last byte, hence the
  // mask 0xF0. Width 9 leaves one pixel there (0x80) and 127 leaves seven (0xFE). Widths that fill
  // their bytes give 0xFF, not 0.
  const Case cases[] = {
      {8, 16, 1, 16, 0xFF},  {12, 24, 2, 48, 0xF0}, {16, 16, 2, 32, 0xFF}, {1, 1, 1, 1, 0x80},
      {5, 7, 1, 7, 0xF8},    {127, 127, 16, 2032, 0xFE}, {9, 2, 2, 4, 0x80}, {15, 1, 2, 2, 0xFE},
  };
  for (const Case& c : cases) {
    GlyphGeometry g = ComputeGlyphGeometry(HeaderOf(c.XSize, c.YSize));
    EXPECT_EQ(g.RowBytes, c.RowBytes) << c.XSize;
    EXPECT_EQ(g.GlyphBytes, c.GlyphBytes) << c.XSize << "x" << c.YSize;
    EXPECT_EQ(PadMask(static_cast<int8_t>(c.XSize)), c.Mask) << c.XSize;
  }
}

TEST(Geometry, StoredSizesOf128AndMoreReadNegative) {
  FontHeader header = HeaderOf(200, 16);
  // The size byte is read as signed: 200 - 256 = -56. Sizes of zero or less are refused, which
  // leaves 127 as the largest.
  EXPECT_EQ(header.XSize, -56);
  EXPECT_FALSE(GlyphSizeSupported(header));
  EXPECT_FALSE(GlyphSizeSupported(HeaderOf(0, 16)));
  EXPECT_FALSE(GlyphSizeSupported(HeaderOf(8, 0)));
  EXPECT_TRUE(GlyphSizeSupported(HeaderOf(127, 127)));
}

TEST(FontWriter, BuildsTheExactFileBytesAndReadsThemBack) {
  // The two texts have fixed fields: IDENTITY is cut to its first 6 bytes, and NAME is filled up
  // to 8 with zeros.
  FontHeader header = MakeFontHeader("IDENTITY", "NAME", 16, 2, 1);
  std::vector<CodeBlock> blocks = {{0x2121, 0x2122}, {0xA1B2, 0xA1B2}};
  // The blocks hold two codes and one code, three glyphs in all, and a glyph of 16 x 2 takes 2 x 2
  // = 4 bytes.
  Bytes glyphs(3 * 4, 0x5A);
  glyphs.push_back(0xEE);  // bytes after the glyphs are kept as given
  Bytes file = BuildFontFile(header, &blocks, glyphs);
  // After the 17 header bytes comes the number of blocks, 2, then the start and end of each with
  // the low byte first: 0xA1B2 is stored as 0xB2, 0xA1.
  Bytes expected = {'I', 'D', 'E', 'N', 'T', 'I', 'N', 'A', 'M', 'E', 0, 0, 0, 0, 16, 2, 1,
                    2, 0x21, 0x21, 0x22, 0x21, 0xB2, 0xA1, 0xB2, 0xA1};
  expected.insert(expected.end(), glyphs.begin(), glyphs.end());
  EXPECT_EQ(file, expected);

  FontHeader read = ReadFontHeader(file.data());
  EXPECT_EQ(Bytes(read.ID, read.ID + 6), Bytes(header.ID, header.ID + 6));
  EXPECT_EQ(Bytes(read.Name, read.Name + 8), Bytes(header.Name, header.Name + 8));
  EXPECT_EQ(read.CodeType, 1);
  // Steps over the header, the count byte and the first block of four bytes to reach the second.
  CodeBlock second = ReadCodeBlock(file.data() + HeaderBytes + 1 + 4);
  EXPECT_EQ(second.Start, 0xA1B2);
  EXPECT_EQ(second.End, 0xA1B2);

  // Without a table, a half-width file: the glyphs follow the 17 header bytes.
  Bytes half = BuildFontFile(MakeFontHeader("A", "B", 200, 8, 0), nullptr, {1, 2});
  // 17 + 2: with no table there is not even a count byte.
  EXPECT_EQ(half.size(), 19u);
  // The file holds the width as the plain byte 200; only reading it back as signed gives -56.
  EXPECT_EQ(half[14], 200);
  EXPECT_EQ(ReadFontHeader(half.data()).XSize, -56);
  EXPECT_EQ(half[17], 1);
}

TEST(PadMaskTest, ClearsOnlyBitsRightOfTheWidth) {
  FontHeader header = HeaderOf(12, 3);
  GlyphGeometry g = ComputeGlyphGeometry(header);
  Bytes glyphs(2 * g.GlyphBytes, 0xFF);
  ApplyPadMask(header, g, glyphs.data(), 2);
  // Each of the six rows keeps its first byte whole and loses the low four bits of its second, in
  // the second glyph as well as the first.
  EXPECT_EQ(glyphs, (Bytes{0xFF, 0xF0, 0xFF, 0xF0, 0xFF, 0xF0, 0xFF, 0xF0, 0xFF, 0xF0, 0xFF, 0xF0}));
}

TEST(PadMaskTest, WidthsOfWholeBytesHaveNoPadBits) {
  for (int xSize : {8, 16}) {
    FontHeader header = HeaderOf(xSize, 4);
    GlyphGeometry g = ComputeGlyphGeometry(header);
    // 0xA5 has its lowest bit set, so even the narrowest mask applied by mistake would change the
    // bytes.
    Bytes glyphs(3 * g.GlyphBytes, 0xA5);
    Bytes before = glyphs;
    ApplyPadMask(header, g, glyphs.data(), 3);
    EXPECT_EQ(glyphs, before) << xSize;
  }
}

TEST(MakeBackupTest, MovesTheFontAsideAndReplacesAnOldBackup) {
  ScratchDir dir;
  std::string font = dir / "font.fnt";
  WriteBytes(font, {1, 2, 3});
  // An older backup already in place, which must give way and not make the call fail.
  WriteBytes(dir / "font.bak", {9});
  FileResult made = MakeBackupOf(font);
  EXPECT_TRUE(made) << made.Reason;
  EXPECT_EQ(ReadBytes(dir / "font.bak"), (Bytes{1, 2, 3}));
  // The font must still be readable under its own name once the backup exists.
  EXPECT_EQ(ReadBytes(font), (Bytes{1, 2, 3}));
}

TEST(MakeBackupTest, AFontNamedLikeItsBackupIsNotRemoved) {
  ScratchDir dir;
  std::string font = dir / "font.bak";
  WriteBytes(font, {1, 2, 3});
  // The backup name of font.bak is font.bak itself, so clearing away the old backup would delete
  // the font. The call has to refuse with EINVAL before it removes anything.
  EXPECT_EQ(MakeBackupOf(font).Error, EINVAL);
  EXPECT_EQ(ReadBytes(font), (Bytes{1, 2, 3}));
}

// A font removed by someone else leaves nothing to back up: the old backup,
// the only copy left of some earlier font, stays.
TEST(MakeBackupTest, AMissingFontKeepsTheOldBackup) {
  ScratchDir dir;
  WriteBytes(dir / "font.bak", {7, 7});
  // The reason is the system's text for a missing file, so the failure concerns the font and comes
  // before the old backup is touched.
  EXPECT_EQ(MakeBackupOf(dir / "font.fnt").Reason, "No such file or directory");
  EXPECT_EQ(ReadBytes(dir / "font.bak"), (Bytes{7, 7}));
}

}  // namespace
