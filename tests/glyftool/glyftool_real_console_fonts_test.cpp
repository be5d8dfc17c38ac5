// Debian's console fonts (console-setup's gzipped PSF1 and PSF2 files),
// which nobody here made: read by the PSF reader and checked against the
// glyph bytes at their headers' offsets, read here with a few lines of their
// own, and against kbd's psfgettable for the Unicode table; what the writer
// makes of them is read by psfgettable again, and their glyphs written as BDF
// come back from console-setup's bdf2psf as they were.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "glyftool/formats/font_formats.h"
#include "tests/support/test_support.h"

namespace {

const char* const FontFolder = "/usr/share/consolefonts/";

// PSF1 of 256 and 512 glyphs, PSF2 of 6, 11 and 16 columns.
const char* const Fonts[] = {"Lat15-Fixed16", "Uni2-VGA16",         "Lat2-Terminus14",
                             "Lat15-Terminus12x6", "FullGreek-Terminus22x11", "Uni3-Terminus32x16"};

Bytes Unpacked(const std::string& path) {
  ProgramRun run = RunCommand({ToolPath("gzip"), "-dc", path});
  EXPECT_EQ(run.Status, 0) << path << ": " << run.Err;
  return Bytes(run.Out.begin(), run.Out.end());
}

uint32_t Le32(const Bytes& bytes, size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// Where a PSF file keeps its glyphs, read straight from its header.
struct PsfHeader {
  int Version, Count, Width, Height, CharSize, Offset;
};

PsfHeader HeaderOf(const Bytes& file) {
  if (file[0] == 0x36) return {1, file[2] & 1 ? 512 : 256, 8, file[3], file[3], 4};
  return {2, static_cast<int>(Le32(file, 16)), static_cast<int>(Le32(file, 28)), static_cast<int>(Le32(file, 24)),
          static_cast<int>(Le32(file, 20)), static_cast<int>(Le32(file, 8))};
}

std::map<int, std::vector<uint32_t>> OurTable(const GlyphSet& set) {
  std::map<int, std::vector<uint32_t>> table;
  for (const Glyph& glyph : set.Glyphs) table[glyph.Code] = glyph.Unicode.ToVector();
  return table;
}

struct RealFont {
  std::string Name;
  Bytes Packed;
  Bytes Plain;
};

std::vector<RealFont> AvailableFonts() {
  std::vector<RealFont> fonts;
  for (const char* name : Fonts) {
    std::string path = std::string(FontFolder) + name + ".psf.gz";
    if (!FileExists(path)) continue;
    fonts.push_back({name, ReadBytes(path), Unpacked(path)});
  }
  return fonts;
}

#define NEED_FONTS(fonts)                                                            \
  if ((fonts).empty()) GTEST_SKIP() << "no console fonts in " << FontFolder << " (console-setup-linux)"

TEST(RealConsoleFonts, GlyphsAreTheBytesAtTheHeadersOffsets) {
  std::vector<RealFont> fonts = AvailableFonts();
  NEED_FONTS(fonts);
  for (const RealFont& font : fonts) {
    GlyphSet set;
    ReadProblem problem;
    ASSERT_TRUE(ReadPsf(font.Packed, set, problem)) << font.Name << ": " << problem.Text;
    PsfHeader header = HeaderOf(font.Plain);
    ASSERT_EQ(static_cast<int>(set.Glyphs.size()), header.Count) << font.Name;
    EXPECT_EQ(set.Width, header.Width) << font.Name;
    EXPECT_EQ(set.Height, header.Height) << font.Name;
    EXPECT_EQ(set.Codes, header.Count <= 256 ? CodeSpace::ByteCodes : CodeSpace::TwoByteCodes) << font.Name;
    int rowBytes = (header.Width + 7) / 8;
    uint8_t lastByteMask = static_cast<uint8_t>(0xFF << ((8 - header.Width % 8) % 8));
    for (int i = 0; i < header.Count; i++) {
      Bytes expected(font.Plain.begin() + header.Offset + i * header.CharSize,
                     font.Plain.begin() + header.Offset + (i + 1) * header.CharSize);
      for (int row = 0; row < header.Height; row++) expected[row * rowBytes + rowBytes - 1] &= lastByteMask;
      EXPECT_EQ(set.Glyphs[i].Code, i) << font.Name;
      ASSERT_EQ(set.Glyphs[i].Bits, expected) << font.Name << " glyph " << i;
    }
  }
}

TEST(RealConsoleFonts, CodePointsAreThoseKbdReads) {
  std::string psfgettable = ToolPath("psfgettable");
  if (psfgettable.empty()) GTEST_SKIP() << "psfgettable (kbd) is not installed";
  std::vector<RealFont> fonts = AvailableFonts();
  NEED_FONTS(fonts);
  ScratchDir dir;
  for (const RealFont& font : fonts) {
    WriteBytes(dir / font.Name, font.Plain);
    GlyphSet set;
    ReadProblem problem;
    ASSERT_TRUE(ReadPsf(font.Packed, set, problem)) << font.Name << ": " << problem.Text;
    std::map<int, std::vector<uint32_t>> kbd = PsfgettableTable(dir / font.Name);
    EXPECT_EQ(kbd.size(), set.Glyphs.size()) << font.Name;
    EXPECT_EQ(OurTable(set), kbd) << font.Name;
    size_t points = 0;
    for (const Glyph& glyph : set.Glyphs) points += glyph.Unicode.size();
    EXPECT_GT(points, set.Glyphs.size() / 2) << font.Name << ": the table was read";
  }
  // No Debian font has sequences: one made here, in which psfgettable sees
  // the same single code points and the sequences the reader leaves out.
  Bytes withSequences = {0x72, 0xB5, 0x4A, 0x86, 0, 0, 0, 0, 32, 0, 0, 0, 1, 0, 0, 0,
                         3,    0,    0,    0,    1, 0, 0, 0, 1,  0, 0, 0, 8, 0, 0, 0, 1, 2, 3};
  for (int byte : {0x41, 0xC3, 0x81, 0xFE, 0x41, 0xCC, 0x81, 0xFF, 0xFF, 0xFE, 0x45, 0xCC, 0x81, 0xFF})
    withSequences.push_back(static_cast<uint8_t>(byte));
  WriteBytes(dir / "sequences.psf", withSequences);
  GlyphSet set;
  ReadProblem problem;
  ASSERT_TRUE(ReadPsf(withSequences, set, problem)) << problem.Text;
  std::map<int, std::vector<uint32_t>> expected = {{0, {0x41, 0xC1}}, {1, {}}, {2, {}}};
  EXPECT_EQ(OurTable(set), expected);
  EXPECT_EQ(PsfgettableTable(dir / "sequences.psf"), expected);
}

// The glyph bytes of a PSF file with the pad bits of every row cleared, and
// how many glyphs had any set.
int ClearPadBits(Bytes& file) {
  PsfHeader header = HeaderOf(file);
  int rowBytes = (header.Width + 7) / 8;
  uint8_t mask = static_cast<uint8_t>(0xFF << ((8 - header.Width % 8) % 8));
  int glyphs = 0;
  for (int i = 0; i < header.Count; i++) {
    bool set = false;
    for (int row = 0; row < header.Height; row++) {
      uint8_t& last = file[header.Offset + i * header.CharSize + row * rowBytes + rowBytes - 1];
      set = set || (last & ~mask) != 0;
      last &= mask;
    }
    glyphs += set;
  }
  return glyphs;
}

TEST(RealConsoleFonts, WrittenInTheirOwnVersionTheyAreTheSameBytesButSetPadBits) {
  std::vector<RealFont> fonts = AvailableFonts();
  NEED_FONTS(fonts);
  for (const RealFont& font : fonts) {
    GlyphSet set;
    ReadProblem problem;
    int32_t padBitsSet = -1;
    ASSERT_TRUE(ReadPsf(font.Packed, set, padBitsSet, problem)) << font.Name << ": " << problem.Text;
    // FullGreek-Terminus22x11 sets pad bits in a few hundred glyphs.
    Bytes expected = font.Plain;
    EXPECT_EQ(padBitsSet, ClearPadBits(expected)) << font.Name;
    Bytes written = WritePsf(set, HeaderOf(font.Plain).Version);
    EXPECT_TRUE(written == expected) << font.Name << ": " << written.size() << " bytes written, "
                                     << font.Plain.size() << " read";
  }
}

TEST(RealConsoleFonts, KbdReadsWhatTheWriterWritesInEitherVersion) {
  std::string psfgettable = ToolPath("psfgettable");
  if (psfgettable.empty()) GTEST_SKIP() << "psfgettable (kbd) is not installed";
  std::vector<RealFont> fonts = AvailableFonts();
  NEED_FONTS(fonts);
  ScratchDir dir;
  for (const RealFont& font : fonts) {
    WriteBytes(dir / font.Name, font.Plain);
    std::map<int, std::vector<uint32_t>> original = PsfgettableTable(dir / font.Name);
    Bytes plain = font.Plain;
    ClearPadBits(plain);
    GlyphSet set;
    ReadProblem problem;
    ASSERT_TRUE(ReadPsf(font.Packed, set, problem)) << font.Name << ": " << problem.Text;
    for (int version : {1, 2}) {
      std::string what = font.Name + " as PSF" + std::to_string(version);
      Bytes written = WritePsf(set, version);
      if (version == 1 && set.Width != 8) {
        EXPECT_NE(PsfWriteRefusal(set, 1).find("8 wide"), std::string::npos) << what;
        EXPECT_TRUE(written.empty()) << what;
        continue;
      }
      ASSERT_FALSE(written.empty()) << what << ": " << PsfWriteRefusal(set, version);
      PsfHeader header = HeaderOf(written);
      EXPECT_EQ(header.Version, version) << what;
      WriteBytes(dir / "written", written);
      EXPECT_EQ(PsfgettableTable(dir / "written"), original) << what;
      // The glyphs at the written header's offsets are the original's.
      PsfHeader from = HeaderOf(font.Plain);
      ASSERT_EQ(header.Count, from.Count) << what;
      ASSERT_EQ(header.CharSize, from.CharSize) << what;
      EXPECT_TRUE(std::equal(written.begin() + header.Offset,
                             written.begin() + header.Offset + header.Count * header.CharSize,
                             plain.begin() + from.Offset))
          << what;
    }
  }
}

// bdf2psf places glyphs by their code points: each glyph of the font it
// makes from our BDF of a console font draws what the console font draws
// for one of the same code points. (bdf2psf gives characters it holds
// equivalent, such as U+2191 and U+25B2, one glyph: that of one of them.)
TEST(RealConsoleFonts, Bdf2psfMakesTheSameGlyphsOfOurBdf) {
  std::string bdf2psf = ToolPath("bdf2psf");
  const std::string data = "/usr/share/bdf2psf/";
  if (bdf2psf.empty() || !FileExists(data + "standard.equivalents"))
    GTEST_SKIP() << "bdf2psf (console-setup) is not installed";
  std::vector<RealFont> fonts = AvailableFonts();
  NEED_FONTS(fonts);
  ScratchDir dir;
  for (const RealFont& font : fonts) {
    GlyphSet set;
    ReadProblem problem;
    ASSERT_TRUE(ReadPsf(font.Packed, set, problem)) << font.Name << ": " << problem.Text;
    GlyphSet byUnicode;
    byUnicode.Codes = CodeSpace::UnicodeOnly;
    for (const Glyph& glyph : set.Glyphs)
      for (uint32_t codePoint : glyph.Unicode) {
        Glyph named = glyph;
        named.Code = -1;
        named.Unicode = {codePoint};
        byUnicode.Glyphs.push_back(named);
      }
    FindCellSize(byUnicode);
    WriteBytes(dir / "font.bdf", WriteBdf(byUnicode));
    int size = set.Glyphs.size() > 256 ? 512 : 256;
    ProgramRun run = RunCommand({bdf2psf, "--fb", dir / "font.bdf", data + "standard.equivalents",
                                 ":" + data + "ascii.set+:" + data + "linux.set+:" + data + "useful.set",
                                 std::to_string(size), dir / "made.psf"});
    ASSERT_EQ(run.Status, 0) << font.Name << ": " << run.Err;
    GlyphSet made;
    ASSERT_TRUE(ReadPsf(ReadBytes(dir / "made.psf"), made, problem)) << font.Name << ": " << problem.Text;
    EXPECT_EQ(made.Width, set.Width) << font.Name;
    EXPECT_EQ(made.Height, set.Height) << font.Name;
    GlyphLookup lookup = IndexGlyphs(set);
    int compared = 0;
    for (const Glyph& glyph : made.Glyphs) {
      bool known = false;
      bool drawn = false;
      for (uint32_t codePoint : glyph.Unicode) {
        const Glyph* original = GlyphWithUnicode(set, lookup, codePoint);
        known = known || original != nullptr;
        drawn = drawn || (original != nullptr && original->Bits == glyph.Bits);
      }
      if (!known) continue;
      EXPECT_TRUE(drawn) << font.Name << " glyph " << glyph.Code << " U+" << std::hex << glyph.Unicode.front();
      compared++;
    }
    EXPECT_GT(compared, 150) << font.Name;
  }
}

}  // namespace
