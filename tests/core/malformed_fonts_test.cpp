// Malformed fonts, for both programs: what each prints on its console and its
// exit status, with the font and its folder untouched and no temporary file
// left behind. A font the editor can handle in part (a short file reads as
// zeros) opens its screen and prints nothing.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

#include "fontfile/font_format.h"
#include "tests/support/test_support.h"

namespace {

struct Row {
  std::string Name;
  Bytes Font;
  std::string Lines;
};

constexpr const char* Unsupported = "unsupported glyph size\nFile Open error\n";
constexpr const char* BadTable = "bad code block table\nFile Open error\n";
constexpr const char* Not1Byte = "not 1byte code file\nFile Open error\n";
constexpr const char* Not2Byte = "not 2byte code file\nFile Open error\n";

uint8_t Pattern(int g, int k) { return static_cast<uint8_t>(g * 5 + k * 11 + 3); }

Bytes Cut(Bytes bytes, size_t length) {
  bytes.resize(length);
  return bytes;
}

Bytes WithByte(Bytes bytes, size_t index, uint8_t value) {
  bytes[index] = value;
  return bytes;
}

// A full-width font: header, BlockCount (the number of blocks unless given),
// the blocks, then glyphs stored for the first `glyphs` codes.
Bytes Wide(int xSize, int ySize, const std::vector<CodeBlock>& blocks, int glyphs, int blockCount = -1) {
  FontHeader header = MakeFontHeader("TESTID", "TESTFONT", xSize, ySize, 1);
  Bytes font = BuildFontFile(header, &blocks, FilledGlyphs(glyphs, ComputeGlyphGeometry(header).GlyphBytes, Pattern));
  if (blockCount >= 0) font[HeaderBytes] = static_cast<uint8_t>(blockCount);
  return font;
}

// Runs the headless program on each row's font, with TMPDIR at a folder of
// its own, and checks the lines, the status and what is left on disk.
void CheckRows(const char* program, const std::vector<Row>& rows) {
  ScratchDir dir;
  std::string fonts = dir / "fonts";
  std::string tmp = dir / "tmp";
  ASSERT_EQ(mkdir(fonts.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(tmp.c_str(), 0755), 0);
  // The child inherits it; the test's own scratch folder is made already.
  TempFolderGuard tmpGuard(tmp);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    std::string font = fonts + "/font.fnt";
    WriteBytes(font, row.Font);
    ProgramRun run = RunCommand({program, "-", font}, "key Esc\n");
    // A line that names the font says FONT for it in the row.
    std::string lines = row.Lines;
    for (size_t at = 0; (at = lines.find("FONT ", at)) != std::string::npos; at += font.size()) lines.replace(at, 4, font);
    EXPECT_EQ(run.Out, lines);
    EXPECT_EQ(run.Err, "");
    // A refused font is a failed start; a font that opened quits normally.
    EXPECT_EQ(run.Status, row.Lines.empty() ? 0 : 1);
    EXPECT_TRUE(ListDir(tmp).empty()) << "a temporary file was left behind";
    EXPECT_EQ(ListDir(fonts), std::vector<std::string>{"font.fnt"});
    EXPECT_EQ(ReadBytes(font), row.Font);
  }
}

TEST(MalformedFonts, Slimglyf) {
  Bytes font = MakeHalfWidthFont(8, 16, Pattern);
  std::vector<Row> rows = {
      // Bytes the file does not hold read as zero: an XSize of 0.
      {"0 bytes", {}, Unsupported},
      {"5 bytes", Bytes(5, 0x41), Unsupported},
      // The CodeType missing reads as 0, the glyphs as zeros: the font opens.
      {"16 bytes", Cut(font, 16), ""},
      {"17 bytes", Cut(font, 17), ""},
      {"18 bytes", Cut(font, 18), ""},
      {"truncated glyph data", Cut(font, 17 + 100 * 16 + 7), ""},
      {"XSize 0", MakeHalfWidthFont(0, 16, Pattern), Unsupported},
      {"YSize 0", MakeHalfWidthFont(8, 0, Pattern), Unsupported},
      {"XSize 200 (-56)", MakeHalfWidthFont(200, 16, Pattern), Unsupported},
      {"YSize 128 (-128)", WithByte(Cut(font, 17), 15, 128), Unsupported},
      // 127x65 glyphs of 1040 bytes: 256 of them do not fit in 32000 bytes.
      {"GlyphBytes 1040, 127x65", WithByte(WithByte(Cut(font, 17), 14, 127), 15, 65), Unsupported},
      {"127x127", WithByte(WithByte(Cut(font, 17), 14, 127), 15, 127), Unsupported},
      // In a 1-byte-code font byte 17 is glyph 0's first byte, not a BlockCount.
      {"BlockCount 200", WithByte(font, 17, 200), ""},
      {"CodeType 1", WithByte(font, 16, 1), Not1Byte},
      {"CodeType -1", WithByte(font, 16, 0xFF), Not1Byte},
      // The size is checked before anything is read.
      {"32001 bytes", MakeHalfWidthFont(8, 124, Pattern, Bytes(240, 0)), "file size to large\nFile Open error\n"},
      // Then it is named as wideglyf's, after the line the size is refused with.
      {"32001 bytes, CodeType 1", WithByte(MakeHalfWidthFont(8, 124, Pattern, Bytes(240, 0)), 16, 1),
       "file size to large\nFONT is a 2-byte-code font: open it with wideglyf\nFile Open error\n"},
  };
  CheckRows(SLIMGLYF_HEADLESS, rows);
}

TEST(MalformedFonts, Wideglyf) {
  std::vector<CodeBlock> jis = {{0x2121, 0x217E}, {0x2221, 0x227E}};
  Bytes font = Wide(16, 16, jis, 188);
  std::vector<Row> rows = {
      // Bytes the file does not hold read as zero: a CodeType of 0.
      {"0 bytes", {}, Not2Byte},
      {"5 bytes", Bytes(5, 0x41), Not2Byte},
      {"16 bytes", Cut(font, 16), Not2Byte},
      // A BlockCount of 0: a font without codes.
      {"17 bytes", Cut(font, 17), ""},
      {"18 bytes", Cut(font, 18), ""},
      // The End missing its high byte reads as 0x007E, below its Start.
      {"block table cut inside a block", Cut(font, 21), BadTable},
      {"block table cut after a block", Cut(font, 22), ""},
      {"truncated glyph data", Cut(font, 26 + 100 * 32 + 7), ""},
      {"XSize 0", Wide(0, 16, jis, 0), Unsupported},
      {"YSize 0", Wide(16, 0, jis, 0), Unsupported},
      {"XSize 200 (-56)", Wide(200, 16, jis, 0), Unsupported},
      {"BlockCount 200 (-56)", Wide(16, 16, jis, 10, 200), BadTable},
      // Entries past the end of the file read as zero: a Start of 0 ends the table.
      {"BlockCount 127, the file ending after two", Wide(16, 16, jis, 0, 127), ""},
      {"End below Start", Wide(16, 16, {{0x2121, 0x217E}, {0x3060, 0x3021}}, 0), BadTable},
      // Blocks after the first with Start 0 are not read.
      {"End below Start after Start 0", Wide(16, 16, {{0x2121, 0x217E}, {0, 5}, {0x3060, 0x3021}}, 94), ""},
      {"32767 codes", Wide(1, 1, {{0x0100, 0x40FF}, {0x8000, 0xBFFE}}, 32767), ""},
      {"32768 codes", Wide(1, 1, {{0x0100, 0x40FF}, {0x8000, 0xBFFF}}, 0), BadTable},
      // 65546 codes: a 16-bit sum would wrap round to 10.
      {"codes wrapping 16 bits", Wide(1, 1, {{0x0001, 0xFFFF}, {0x0001, 0x000B}}, 0), BadTable},
      {"GlyphBytes 1008, 127x63", Wide(127, 63, {{0x2121, 0x2122}}, 2), ""},
      {"GlyphBytes 1040, 127x65", Wide(127, 65, {{0x2121, 0x2122}}, 2), Unsupported},
      {"127x127", Wide(127, 127, {{0x2121, 0x2122}}, 0), Unsupported},
      {"CodeType 0", WithByte(font, 16, 0), Not2Byte},
      {"CodeType 2", WithByte(font, 16, 2), Not2Byte},
      // No size limit: 1100 glyphs of 32 bytes.
      {"35226 bytes", Wide(16, 16, {{0x3021, 0x3021 + 1099}}, 1100), ""},
  };
  CheckRows(WIDEGLYF_HEADLESS, rows);
}

// A FIFO, a folder: names that open but hold no font. Opening a FIFO for
// reading would wait for a writer forever; timeout turns such a hang into a
// failed run.
TEST(MalformedFonts, NamesThatAreNoRegularFileAreRefusedAtOnce) {
  ScratchDir dir;
  std::string fifo = dir / "fifo.fnt";
  std::string folder = dir / "folder.fnt";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  const std::pair<std::string, std::string> names[] = {{fifo, "not a regular file"}, {folder, "Is a directory"}};
  for (const char* program : {SLIMGLYF_HEADLESS, WIDEGLYF_HEADLESS})
    for (const auto& [name, reason] : names) {
      SCOPED_TRACE(std::string(program) + " " + name);
      ProgramRun run = RunCommand({"/usr/bin/timeout", "20", program, "-", name}, "key Esc\n");
      EXPECT_EQ(run.Out, name + ": " + reason + "\nFile Open error\n");
      EXPECT_EQ(run.Status, 1);
    }
}

// Files of the formats glyftool turns into the editors' fonts: each program
// names the format and the command on the line before its own refusal, and
// the font it would write takes the file's name with .fnt for its extension.
TEST(MalformedFonts, OtherFontFormatsAreNamedWithTheCommandThatMakesAFont) {
  ScratchDir dir;
  auto text = [](const std::string& t) { return Bytes(t.begin(), t.end()); };
  Bytes padding(40, 0);
  auto padded = [&padding](Bytes start) {
    start.insert(start.end(), padding.begin(), padding.end());
    return start;
  };
  const std::string convert = "glyftool convert ", rasterize = "glyftool rasterize --fit 8x16 ";
  struct FormatRow {
    std::string File;
    Bytes Start;
    std::string Kind;
    std::string Command;
    std::string Font;
  };
  const FormatRow rows[] = {
      {"a.bdf", text("STARTFONT 2.1\nFONT -misc-fixed\nSIZE 16 75 75\n"), "a BDF font", convert, "a.fnt"},
      {"b.pcf", padded({1, 'f', 'c', 'p', 8, 0, 0, 0}), "a PCF font", convert, "b.fnt"},
      {"c.psf", padded({0x36, 0x04, 0x00, 0x10}), "a PSF font", convert, "c.fnt"},
      {"d.psfu", padded({0x72, 0xB5, 0x4A, 0x86, 0, 0, 0, 0}), "a PSF font", convert, "d.fnt"},
      {"e.psf.gz", padded({0x1F, 0x8B, 0x08, 0x00}), "a gzipped font", convert, "e.psf.fnt"},
      {"f.hex", text("0020:00000000000000000000000000000000\n"), "a .hex font", convert, "f.fnt"},
      {"g.hex", text("01F600:0000000000000000000000000000000000000000000000000000000000000000\n"), "a .hex font",
       convert, "g.fnt"},
      {"h.ttf", padded({0, 1, 0, 0, 0, 9}), "a TrueType font", rasterize, "h.fnt"},
      {"i.ttf", padded(text("true")), "a TrueType font", rasterize, "i.fnt"},
      {"j.ttc", padded(text("ttcf")), "a TrueType font", rasterize, "j.fnt"},
      {"k.otf", padded(text("OTTO")), "an OpenType font", rasterize, "k.fnt"},
      // No extension to replace; and one that is already .fnt is not given as its own output.
      {"bdf", text("STARTFONT 2.1\n"), "a BDF font", convert, "bdf.fnt"},
      {"l.fnt", text("STARTFONT 2.1\n"), "a BDF font", convert, "l-converted.fnt"},
  };
  for (const char* program : {SLIMGLYF_HEADLESS, WIDEGLYF_HEADLESS})
    for (const FormatRow& row : rows) {
      SCOPED_TRACE(std::string(program) + " " + row.File);
      std::string name = dir / row.File;
      WriteBytes(name, row.Start);
      ProgramRun run = RunCommand({program, "-", name}, "key Esc\n");
      std::string hint = name + " is " + row.Kind + ": " + row.Command + name + " -o " + (dir / row.Font) +
                         " makes one the editors open\n";
      ASSERT_EQ(run.Out.substr(0, hint.size()), hint);
      // Then the program's own refusal, unchanged, and the last line.
      std::string refusal = run.Out.substr(hint.size());
      EXPECT_TRUE(refusal == "unsupported glyph size\nFile Open error\n" ||
                  refusal == (program == std::string(SLIMGLYF_HEADLESS) ? Not1Byte : Not2Byte))
          << refusal;
      EXPECT_EQ(run.Status, 1);
    }
  // Lines like these in an editors' font, past its header, say nothing.
  Bytes font = MakeHalfWidthFont(8, 16, Pattern);
  std::string tail = "STARTFONT 2.1\n";
  std::copy(tail.begin(), tail.end(), font.begin() + 17);
  WriteBytes(dir / "own.fnt", font);
  ProgramRun run = RunCommand({SLIMGLYF_HEADLESS, "-", dir / "own.fnt"}, "key Esc\n");
  EXPECT_EQ(run.Out, "");
  EXPECT_EQ(run.Status, 0);
}

}  // namespace
