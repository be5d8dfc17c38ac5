// glyftool's pictures end to end: glyph sheets and text samples as
// ImageMagick (an independent PNG reader) sees them, sheets read back into
// the same font and drawn again into the same picture, a mixed half-width and
// 2-byte-code sample against its golden PNG and terminal text, a display
// frame that clips and counts, and bad input that writes nothing.
//
// GLYF_UPDATE_GOLDEN=1 writes the golden files afresh from this build.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "fontfile/console_font.h"
#include "glyftool/formats/font_formats.h"
#include "tests/glyftool/glyftool_test_support.h"
#include "tests/support/session_backend.h"

namespace {

// A picture as ImageMagick decodes it: one grey byte a pixel.
struct Seen {
  // Both stay 0 when identify's output does not parse, so a test that checks the size fails there
  // rather than on stray pixel values.
  int Width = 0;
  int Height = 0;
  // Rows from the top with no padding between them, so the length should be Width * Height;
  // SeenByImageMagick checks that.
  std::string Grey;
  // The cast matters where char is signed: grey 255 would come back as -1 and match no expected
  // value. There is no range check, so x and y must lie inside the picture.
  int At(int x, int y) const { return static_cast<uint8_t>(Grey[static_cast<size_t>(y) * Width + x]); }
};

// Runs ImageMagick twice, once for the size and once for the pixels. The checks are EXPECT, not
// ASSERT, because gtest's ASSERT cannot be used in a function that returns a value; after a
// failure the caller still gets whatever was read.
Seen SeenByImageMagick(const std::string& png) {
  Seen seen;
  ProgramRun size = RunCommand({"/usr/bin/identify", "-format", "%w %h", png});
  EXPECT_EQ(size.Status, 0) << size.Err;
  EXPECT_EQ(std::sscanf(size.Out.c_str(), "%d %d", &seen.Width, &seen.Height), 2) << size.Out;
  // "gray:-" sends bare samples to standard output with no header, and depth 8 makes each one a
  // byte, so Out can be indexed directly.
  ProgramRun grey = RunCommand({"/usr/bin/convert", png, "-depth", "8", "gray:-"});
  EXPECT_EQ(grey.Status, 0) << grey.Err;
  seen.Grey = grey.Out;
  EXPECT_EQ(seen.Grey.size(), static_cast<size_t>(seen.Width) * seen.Height);
  return seen;
}

// 5x7 glyphs, a pattern of code and row, pad bits clear.
Bytes HalfFixture() {
  // The mask 0xF8 keeps the five leftmost bits, the glyph's width. Code 1, row 2 gives 7 + 26 + 1
  // = 34 = 0x22, masked to 0x20: only column 2 is set. A sheet carries pixels and not pad bits, so
  // a set pad bit would spoil the byte-exact round trip.
  return MakeHalfWidthFont(5, 7, [](int g, int k) { return static_cast<uint8_t>((g * 7 + k * 13 + 1) & 0xF8); }, {},
                           "HALF5x7");
}

// A 12x12 2-byte-code font of two blocks, glyph n drawn from its index.
Bytes WideFixture() {
  // The blocks hold 94 and 16 codes, and FilledGlyphs below must make exactly that many. Glyph
  // indexes run on across the gap: index 93 is 0x217E and index 94 is 0x3021.
  std::vector<CodeBlock> blocks = {{0x2121, 0x217E}, {0x3021, 0x3030}};
  FontHeader header = MakeFontHeader("WID", "WIDE12", 12, 12, 1);
  Bytes bits = FilledGlyphs(94 + 16, 24, [](int g, int k) {
    uint8_t byte = static_cast<uint8_t>(g * 31 + k * 7);
    // A row is two bytes, so 12 rows take 24. The odd byte holds columns 8 to 11 in its high four
    // bits; the low four are padding and are cleared.
    return k % 2 == 1 ? static_cast<uint8_t>(byte & 0xF0) : byte;
  });
  return BuildFontFile(header, &blocks, bits);
}

// --- sheets ----------------------------------------------------------------------

struct SheetCase {
  const char* What;
  bool Wide;
  // Passed to the tool as they stand. Columns, Scale and Labels repeat their meaning for the
  // expected geometry, so a changed option needs its field changed too.
  std::vector<std::string> Options;
  int Columns;
  int Scale;
  bool Labels;
  int First;
  // Cells of the whole grid, including those with no glyph, and a multiple of Columns. At 10 a
  // row, 256 codes need 26 rows, hence 260.
  int Cells;
};

TEST(GlyftoolSheet, EveryCellHoldsTheFontsPixelsAsImageMagickReadsThem) {
  const SheetCase cases[] = {
      {"half, plain", false, {}, 16, 1, false, 0, 256},
      {"half, 10 a row, scale 3, labels", false, {"--cols", "10", "--scale", "3", "--labels"}, 10, 3, true, 0, 260},
      {"wide, whole font, scale 2", true, {"--scale", "2"}, 16, 2, false, 0x2100, 0x3040 - 0x2100},
      {"wide, page 0x30, labels", true, {"--page", "0x30", "--labels"}, 16, 1, true, 0x3000, 256},
  };
  for (const SheetCase& sheet : cases) {
    SCOPED_TRACE(sheet.What);
    ScratchDir dir;
    WriteBytes(dir / "font.fnt", sheet.Wide ? WideFixture() : HalfFixture());
    std::vector<std::string> args = {"sheet", dir / "font.fnt", "-o", dir / "sheet.png"};
    args.insert(args.end(), sheet.Options.begin(), sheet.Options.end());
    ProgramRun run = Tool(args);
    ASSERT_EQ(run.Status, 0) << run.Err;
    GlyphSet font = ReadOwn(dir / "font.fnt");
    int drawn = 0;
    // Counts the cells whose code has a glyph. For the wide font that is 110 on the whole sheet
    // and 16 on page 0x30.
    for (int i = 0; i < sheet.Cells; i++) drawn += WithCode(font, sheet.First + i) != nullptr;
    EXPECT_NE(run.Out.find(": " + std::to_string(drawn) + " glyphs written, 0 had no place"), std::string::npos)
        << run.Out;

    Seen seen = SeenByImageMagick(dir / "sheet.png");
    int left = sheet.Labels ? 36 : 0, top = sheet.Labels ? 18 : 0;
    // A cell's pitch is the scaled glyph plus one pixel of grid line. A last line closes the grid
    // on the right and at the bottom, hence the + 1 in the size checks: the plain half sheet is 16
    // * 6 + 1 = 97 wide and 16 * 8 + 1 = 129 high.
    int pitchX = font.Width * sheet.Scale + 1, pitchY = font.Height * sheet.Scale + 1;
    int rows = sheet.Cells / sheet.Columns;
    // These must stop the test: the pixel loop takes its bounds from the picture, and a larger one
    // would index past the end of cells.
    ASSERT_EQ(seen.Width, left + sheet.Columns * pitchX + 1);
    ASSERT_EQ(seen.Height, top + rows * pitchY + 1);
    std::vector<const Glyph*> cells;
    for (int i = 0; i < sheet.Cells; i++) cells.push_back(WithCode(font, sheet.First + i));
    int wrong = 0;
    for (int y = top; y < seen.Height; y++)
      for (int x = left; x < seen.Width; x++) {
        int cx = (x - left) % pitchX, cy = (y - top) % pitchY;
        // Grey 170 stands for grid lines and also for cells whose code has no glyph.
        int expected = 170;
        const Glyph* glyph = nullptr;
        // The closing lines fall on cx or cy 0, so they never reach this lookup, where their
        // column or row would be one too many.
        if (cx != 0 && cy != 0) glyph = cells[static_cast<size_t>((y - top) / pitchY * sheet.Columns + (x - left) / pitchX)];
        // Subtracting 1 skips the grid line, and the division maps a scaled block back to one font
        // pixel: at scale 3, cx 1 to 3 is column 0 and cx 4 to 6 is column 1.
        if (glyph != nullptr) expected = PixelAt(*glyph, (cx - 1) / sheet.Scale, (cy - 1) / sheet.Scale) ? 0 : 255;
        wrong += seen.At(x, y) != expected;
      }
    EXPECT_EQ(wrong, 0);
    if (sheet.Labels) {
      // A row's first code, right-aligned in the margin in the console font:
      // the second row's, or the third's where rows are too low for the font
      // and only every other one has its label.
      int digits = sheet.Wide ? 4 : 2;
      // The half sheet's pitch is 7 * 3 + 1 = 22, so row 1 is checked and its label is 0A. The
      // wide page's pitch is 13, so row 2 is checked, with label 3020.
      int row = pitchY >= 16 ? 1 : 2;
      char label[8];
      std::snprintf(label, sizeof label, "%0*X", digits, sheet.First + row * sheet.Columns);
      // The label is centred in a row with space to spare: pitch 22 adds (22 - 17) / 2 = 2, giving
      // 18 + 22 + 1 + 2 = 43. Pitch 13 adds nothing, giving 18 + 26 + 1 = 45.
      int labelTop = top + row * pitchY + 1 + (pitchY > 17 ? (pitchY - 17) / 2 : 0);
      int mismatched = 0;
      for (int d = 0; d < digits; d++)
        for (int k = 0; k < 16; k++)
          for (int bit = 0; bit < 8; bit++) {
            bool ink = (ConsoleGlyph(static_cast<uint8_t>(label[d]))[k] & (0x80 >> bit)) != 0;
            // The text ends two pixels short of the grid at x = 36, so two digits start at x = 18
            // and four at x = 2. Both missing ink and stray ink count as mismatches.
            mismatched += (seen.At(36 - 2 - 8 * digits + 8 * d + bit, labelTop + k) == 0) != ink;
          }
      EXPECT_EQ(mismatched, 0) << label;
    }
  }
}

// Convert is given only the cell size and first code, never the scale, columns or labels, so it
// has to get those from the sheet itself.
TEST(GlyftoolSheet, FontToSheetToFontIsByteExactAndSheetToFontToSheetPixelExact) {
  struct Trip {
    const char* What;
    bool Wide;
    std::vector<std::string> Options;
    std::string Cell;
    std::string First;
  };
  const Trip trips[] = {
      {"half", false, {}, "5x7", "0"},
      {"half, labels, scale 3, 10 a row", false, {"--labels", "--scale", "3", "--cols", "10"}, "5x7", "0"},
      {"wide, labels, scale 2", true, {"--labels", "--scale", "2"}, "12x12", "0x2100"},
      {"wide, 7 a row", true, {"--cols", "7"}, "12x12", "0x2100"},
  };
  for (const Trip& trip : trips) {
    SCOPED_TRACE(trip.What);
    ScratchDir dir;
    Bytes original = trip.Wide ? WideFixture() : HalfFixture();
    WriteBytes(dir / "in.fnt", original);
    std::vector<std::string> sheet = {"sheet", dir / "in.fnt", "-o", dir / "one.png"};
    sheet.insert(sheet.end(), trip.Options.begin(), trip.Options.end());
    ProgramRun drawn = Tool(sheet);
    ASSERT_EQ(drawn.Status, 0) << drawn.Err;
    EXPECT_NE(drawn.Out.find("--cell " + trip.Cell + (trip.Wide ? " --first " + trip.First : "")), std::string::npos)
        << drawn.Out;

    ProgramRun back = Tool({"convert", dir / "one.png", "-o", dir / "out.fnt", "--cell", trip.Cell, "--first",
                            trip.First, "--template", dir / "in.fnt"});
    ASSERT_EQ(back.Status, 0) << back.Err;
    // Compared with the bytes in memory, not with in.fnt read again, so a tool that altered its
    // input could not hide it.
    EXPECT_EQ(ReadBytes(dir / "out.fnt"), original);

    // Without a template the font is planned from the sheet's cells alone,
    // and draws the same sheet again.
    ProgramRun plain = Tool({"convert", dir / "one.png", "-o", dir / "plain.fnt", "--cell", trip.Cell, "--first", trip.First});
    ASSERT_EQ(plain.Status, 0) << plain.Err;
    // Indexes 1 and 3 are the input font and the output picture in the argument list above. The
    // options follow them and stay the same, so both sheets are drawn alike.
    sheet[1] = dir / "plain.fnt";
    sheet[3] = dir / "two.png";
    ASSERT_EQ(Tool(sheet).Status, 0);
    Seen one = SeenByImageMagick(dir / "one.png"), two = SeenByImageMagick(dir / "two.png");
    EXPECT_EQ(two.Width, one.Width);
    EXPECT_EQ(two.Height, one.Height);
    // EXPECT_TRUE on a comparison keeps a failure from printing both pixel buffers.
    EXPECT_TRUE(two.Grey == one.Grey);
    // The encoder is deterministic: the same picture, the same bytes.
    EXPECT_EQ(ReadBytes(dir / "two.png"), ReadBytes(dir / "one.png"));
  }
}

// The command a sheet says it reads back with works pasted into a shell,
// whatever the sheet is called.
TEST(GlyftoolSheet, TheReadBackCommandWorksPastedIntoAShell) {
  // The names cover a space, a leading dash, and a single quote with a dollar sign, each of which
  // a shell or an option parser would misread if unquoted or bare. The sheet is drawn under "./"
  // so that the dash is not taken for an option there.
  for (const char* name : {"plain.png", "my sheet.png", "-dash.png", "it's $HOME.png"}) {
    SCOPED_TRACE(name);
    ScratchDir dir;
    WriteBytes(dir / "in.fnt", HalfFixture());
    // From the sheet's folder, as a user names a sheet there.
    ProgramRun drawn = RunCommand({"/bin/sh", "-c", "cd \"$1\" && exec \"$2\" sheet in.fnt -o \"$3\"", "sh",
                                   dir.Path, GlyftoolPath(), std::string("./") + name});
    ASSERT_EQ(drawn.Status, 0) << drawn.Err;
    std::string said = drawn.Out + drawn.Err;
    size_t at = said.find("read back with ");
    ASSERT_NE(at, std::string::npos) << said;
    // 15 is the length of "read back with "; the command runs from there to the end of its line.
    std::string command = said.substr(at + 15, said.find('\n', at) - at - 15);
    // Only the 8 letters of the program name are replaced, so the space after them stays. The
    // shell fills in "$2" with the tool's path, passed as an argument below, so the path needs no
    // quoting of its own.
    command.replace(command.find("glyftool "), 8, "\"$2\"");
    // The last FONT is the placeholder for the output file.
    command.replace(command.rfind("FONT"), 4, "back.fnt");
    ProgramRun back = RunCommand({"/bin/sh", "-c", "cd \"$1\" && " + command, "sh", dir.Path, GlyftoolPath()});
    EXPECT_EQ(back.Status, 0) << command << "\n" << back.Err;
    EXPECT_TRUE(FileExists(dir / "back.fnt")) << command;
  }
}

TEST(GlyftoolSheet, AFontReadFromASheetOpensInTheEditorAtItsLastCode) {
  ScratchDir dir;
  WriteBytes(dir / "in.fnt", WideFixture());
  ASSERT_EQ(Tool({"sheet", dir / "in.fnt", "-o", dir / "s.png"}).Status, 0);
  ProgramRun back = Tool({"convert", dir / "s.png", "-o", dir / "out.fnt", "--cell", "12x12", "--first", "0x2100"});
  ASSERT_EQ(back.Status, 0) << back.Err;
  // The / of ScratchDir binds tighter than +, so the path is joined before the pieces of script
  // are. The script goes to the editor on standard input, which the "-" argument stands for.
  std::string script = "key CtrlEnd\nsnap " + dir / "shown.pbm" + "\nkey Esc\nkey Esc\n";
  ProgramRun run = RunCommand({WIDEGLYF_HEADLESS, "-", dir / "out.fnt"}, script);
  ASSERT_EQ(run.Status, 0) << run.Err;
  Bytes file = ReadBytes(dir / "shown.pbm");
  const std::string header = "P4\n640 480\n";
  // 640 * 480 pixels at 8 to a byte make 38400 bytes after the header.
  ASSERT_EQ(file.size(), header.size() + 38400);
  Bytes screen;
  // In a PBM a 1 bit is black, so the bits are inverted to make lit pixels 1 for ScreenText.
  for (size_t i = header.size(); i < file.size(); i++) screen.push_back(static_cast<uint8_t>(~file[i]));
  // 303 is the start of 0x3030, the last code of WideFixture.
  EXPECT_EQ(ScreenText(screen.data(), 3, 0, 17), "  CHAR CODE = 303");
}

// --- text samples ---------------------------------------------------------------------

// An 8x16 half-width font and a 16x16 Shift_JIS font with 0x889F (U+4E9C),
// each glyph telling its code: the half glyph's rows carry the code's bits
// inside a bar on each side, the wide glyph is a box with a cross.
void WriteSampleFonts(const ScratchDir& dir) {
  WriteBytes(dir / "half.fnt", MakeHalfWidthFont(8, 16, [](int g, int k) {
               if (k == 0 || k == 15) return static_cast<uint8_t>(0);
               uint8_t bits = static_cast<uint8_t>(k < 8 ? g : g >> (k - 8));
               // 0x81 draws the two bars and 0x7E keeps the code's bits between them. For 'A',
               // 0x41, rows 1 to 8 are 0xC1, and row 9, shifted by one, is 0xA1.
               return static_cast<uint8_t>(0x81 | (bits & 0x7E));
             }, {}, "HALF"));
  std::vector<CodeBlock> blocks = {{0x889F, 0x88A0}};
  FontHeader header = MakeFontHeader("", "WIDE", 16, 16, 1);
  Bytes bits = FilledGlyphs(2, 32, [](int g, int k) {
    int row = k / 2, half = k % 2;
    if (row == 0 || row == 15) return static_cast<uint8_t>(0xFF);
    // Sides plus both diagonals: row 3 is 0x8001 | 0x1000 | 0x0008 = 0x9009. The second glyph,
    // 0x88A0, keeps only the sides, so the two codes cannot be mistaken for each other.
    uint16_t line = static_cast<uint16_t>(0x8001 | (0x8000 >> row) | (1 << row));
    if (g == 1) line = 0x8001;
    return static_cast<uint8_t>(half == 0 ? line >> 8 : line & 0xFF);
  });
  WriteBytes(dir / "wide.fnt", BuildFontFile(header, &blocks, bits));
}

std::string GoldenPath(const char* name) { return std::string(GOLDEN_DIR) + "/" + name; }

// An unset or empty variable means no; any other value, even "0", means yes.
bool UpdatingGolden() {
  const char* update = std::getenv("GLYF_UPDATE_GOLDEN");
  return update != nullptr && *update != '\0';
}

// "AB亜", a new line, then "ｱ" (half-width katakana, a 1-byte code in Shift_JIS).
const char* const MixedText = "AB\xE4\xBA\x9C\n\xEF\xBD\xB1";

TEST(GlyftoolRender, AMixedSampleMatchesItsGoldenPictureAndTerminalText) {
  ScratchDir dir;
  WriteSampleFonts(dir);
  std::vector<std::string> args = {"render", dir / "half.fnt", dir / "wide.fnt", "--text", MixedText, "--encoding",
                                   "sjis", "--scale", "2", "-o", dir / "mixed.png"};
  ProgramRun run = Tool(args);
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_NE(run.Out.find("mixed.png: 4 glyphs written, 0 had no place, 0 had no source, 0 pixels clipped"),
            std::string::npos)
      << run.Out;
  // Read before the second run, which writes to the same path; the two must agree byte for byte.
  Bytes first = ReadBytes(dir / "mixed.png");
  ASSERT_EQ(Tool(args).Status, 0);
  EXPECT_EQ(ReadBytes(dir / "mixed.png"), first);

  ProgramRun terminal = Tool({"render", dir / "half.fnt", dir / "wide.fnt", "--text", MixedText, "--encoding", "sjis",
                              "-o", "-"});
  ASSERT_EQ(terminal.Status, 0) << terminal.Err;
  // The picture alone on standard output, the account on standard error.
  EXPECT_NE(terminal.Err.find("standard output: 4 glyphs written"), std::string::npos) << terminal.Err;
  // The golden files are written before they are read below, so an updating run compares this
  // build with itself. Look over the new files before keeping them.
  if (UpdatingGolden()) {
    WriteBytes(GoldenPath("render_mixed.png"), first);
    WriteBytes(GoldenPath("render_mixed.txt"), Bytes(terminal.Out.begin(), terminal.Out.end()));
  }
  Seen made = SeenByImageMagick(dir / "mixed.png"), golden = SeenByImageMagick(GoldenPath("render_mixed.png"));
  // 8 + 8 + 16 pixels wide, two lines of 16, at scale 2.
  EXPECT_EQ(made.Width, 64);
  EXPECT_EQ(made.Height, 64);
  EXPECT_EQ(made.Width, golden.Width);
  EXPECT_EQ(made.Height, golden.Height);
  EXPECT_TRUE(made.Grey == golden.Grey) << "the sample differs from tests/glyftool/golden/render_mixed.png";
  Bytes text = ReadBytes(GoldenPath("render_mixed.txt"));
  // The terminal text must match byte for byte, while the picture is compared by decoded pixels,
  // so a change in PNG compression alone does not fail against the golden file.
  EXPECT_EQ(terminal.Out, std::string(text.begin(), text.end()));
}

TEST(GlyftoolRender, AFrameClipsWhatFallsOutsideAndTheAccountCountsIt) {
  ScratchDir dir;
  WriteSampleFonts(dir);
  GlyphSet half = ReadOwn(dir / "half.fnt");
  const Glyph& a = *WithCode(half, 'A');
  // Set pixels in columns 4 to 7 of one 'A', the part of the third glyph beyond the frame. Column
  // 7 is set in rows 1 to 14, and rows 11, 12 and 13 add one each, which makes 17. The glyph
  // wholly outside counts as having no place and adds nothing here.
  int64_t clipped = 0;
  for (int y = 0; y < 16; y++)
    for (int x = 4; x < 8; x++) clipped += PixelAt(a, x, y);
  // Three A's in a 20-pixel display: the third shows its left 4 columns; the
  // second line lies wholly below the 16 rows.
  ProgramRun run = Tool({"render", dir / "half.fnt", "--text", "AAA\nA", "--frame", "20x16", "-o", dir / "f.png"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_NE(run.Out.find("outside the 20x16 frame: 1 glyph wholly, 1 in part, from line 1, character 3 on"),
            std::string::npos)
      << run.Out;
  EXPECT_NE(run.Out.find(": 3 glyphs written, 1 had no place, 0 had no source, " + std::to_string(clipped) +
                         " pixels clipped"),
            std::string::npos)
      << run.Out;
  Seen seen = SeenByImageMagick(dir / "f.png");
  // The 20x16 frame has a one-pixel border on each side, hence 22 by 18.
  ASSERT_EQ(seen.Width, 22);
  ASSERT_EQ(seen.Height, 18);
  int wrong = 0;
  for (int y = 0; y < 18; y++)
    for (int x = 0; x < 22; x++) {
      // All three glyphs are the same, so the column modulo 8 finds the font pixel: x = 17 to 20
      // are columns 0 to 3 of the third 'A'.
      int expected = x == 0 || y == 0 || x == 21 || y == 17 ? 170 : PixelAt(a, (x - 1) % 8, y - 1) ? 0 : 255;
      wrong += seen.At(x, y) != expected;
    }
  EXPECT_EQ(wrong, 0);
  // One glyph clipped in part is enough to make a strict run end with status 3.
  ProgramRun strict = Tool({"render", dir / "half.fnt", "--text", "AAA", "--frame", "20x16", "--strict", "-o", "-"});
  EXPECT_EQ(strict.Status, 3) << strict.Err;
}

// --- bad input ------------------------------------------------------------------------------

TEST(GlyftoolPictures, BadInputEndsWithAClearLineAndWritesNothing) {
  ScratchDir dir;
  WriteSampleFonts(dir);
  ASSERT_EQ(RunCommand({"/usr/bin/convert", "-size", "50x30", "xc:white", dir / "odd.png"}).Status, 0);
  ASSERT_EQ(Tool({"sheet", dir / "half.fnt", "-o", dir / "good.png"}).Status, 0);
  Bytes good = ReadBytes(dir / "good.png");
  // The first half of a good sheet, so the file starts as a proper PNG and then breaks off.
  WriteBytes(dir / "cut.png", Bytes(good.begin(), good.begin() + static_cast<long>(good.size() / 2)));
  struct Bad {
    const char* What;
    std::vector<std::string> Args;
    // Here 2 goes with a sheet that cannot be read as given or lacks its cell size, and 1 with a
    // refused option or text.
    int Status;
    std::string Says;
  };
  const Bad cases[] = {
      {"a sheet whose size is no multiple of the cell",
       {"convert", dir / "odd.png", "--cell", "8x16", "-o", dir / "out.fnt"},
       2,
       "odd.png: not a valid png font: a picture of 50x30 pixels is no sheet of 8x16 cells"},
      {"a cut-off PNG", {"convert", dir / "cut.png", "--cell", "8x16", "-o", dir / "out.fnt"}, 2, "not a readable PNG"},
      {"a sheet without its cell", {"convert", dir / "good.png", "-o", dir / "out.fnt"}, 2, "needs --cell WxH"},
      {"a sheet from a code below 0",
       {"convert", dir / "good.png", "--cell", "8x16", "--first", "-1", "-o", dir / "out.fnt"},
       1,
       "--first: Value -1 not in range 0 to 2147483647"},
      {"an export of a sheet from a code below 0",
       {"export-c", dir / "good.png", "--cell", "8x16", "--first", "-1", "-o", dir / "out.h"},
       1,
       "--first: Value -1 not in range"},
      {"a frame larger than 4096",
       {"render", dir / "half.fnt", "--text", "A", "--frame", "4097x64", "-o", dir / "out.png"},
       1,
       "--frame: 4097x64: not a size WxH with each of 1 to 4096"},
      {"an empty text", {"render", dir / "half.fnt", "--text", "", "-o", dir / "out.png"}, 1, "--text: empty"},
      {"a text that is no UTF-8", {"render", dir / "half.fnt", "--text", "A\xFF", "-o", dir / "out.png"}, 1,
       "not UTF-8 at line 1, byte 2"},
      {"a pixel grid at scale 1", {"render", dir / "half.fnt", "--text", "A", "--grid", "-o", dir / "out.png"}, 1,
       "--scale 2 or more"},
      {"a page that is no lead byte", {"sheet", dir / "wide.fnt", "--page", "0x100", "-o", dir / "out.png"}, 1,
       "not a page"},
  };
  // Taken after the input files are made, so only something a case leaves behind can change the
  // listing. The output names in the cases must not exist beforehand, or a written file would not
  // show.
  std::vector<std::string> before = ListDir(dir.Path);
  for (const Bad& bad : cases) {
    SCOPED_TRACE(bad.What);
    ProgramRun run = Tool(bad.Args);
    EXPECT_EQ(run.Status, bad.Status) << run.Err;
    EXPECT_NE(run.Err.find(bad.Says), std::string::npos) << run.Err;
    EXPECT_EQ(ListDir(dir.Path), before);
  }
}

}  // namespace
