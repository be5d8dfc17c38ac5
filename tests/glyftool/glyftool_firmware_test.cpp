// glyftool's commands for firmware and for reshaping fonts, end to end:
// export-c headers compiled as C99 and as C++ and read back pixel by pixel in
// every byte layout, subsets the editors open, resized and merged fonts with
// every lost pixel and filled glyph accounted for.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>

#include "glyftool/commands/command_support.h"
#include "glyftool/formats/font_formats.h"
#include "tests/glyftool/glyftool_test_support.h"
#include "tests/support/session_backend.h"

namespace {

using Picture = std::vector<std::string>;

// An 'F' with a dot at the bottom right: no mirror, turn or transpose of it
// is itself, so a glyph read back through the wrong orientation shows.
Picture FShape(int width, int height) {
  // The loops below need a width and height of at least 1. For 5x7 they light all of column 0 and
  // row 0, the bar in row 3 at x 0 to 2, and the dot at (4,6), 14 pixels in all.
  Picture rows(static_cast<size_t>(height), std::string(static_cast<size_t>(width), '.'));
  for (int y = 0; y < height; y++) rows[static_cast<size_t>(y)][0] = '#';
  for (int x = 0; x < width; x++) rows[0][static_cast<size_t>(x)] = '#';
  for (int x = 0; x <= width / 2; x++) rows[static_cast<size_t>(height / 2)][static_cast<size_t>(x)] = '#';
  rows[static_cast<size_t>(height - 1)][static_cast<size_t>(width - 1)] = '#';
  return rows;
}

// Any other glyph: a slanting pattern of its code.
Picture PatternOf(int32_t code, int width, int height) {
  // A pixel is lit where 7x + 3y + code divides by 5. In a cell 5 wide that is exactly one pixel
  // in each row, so no pattern comes out blank: code 0x41 (65) lights x 0, 1, 2 in rows 0, 1, 2.
  // Neighbouring codes differ, but codes five apart share a picture.
  Picture rows(static_cast<size_t>(height), std::string(static_cast<size_t>(width), '.'));
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++)
      if ((x * 7 + y * 3 + code) % 5 == 0) rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = '#';
  return rows;
}

// The size is taken from the first row, so the picture needs at least one row and all rows of one
// length. Only '#' sets a pixel; the rest stay as BlankGlyph left them.
Glyph GlyphOf(int32_t code, const Picture& rows) {
  Glyph glyph = BlankGlyph(code, static_cast<int16_t>(rows[0].size()), static_cast<int16_t>(rows.size()));
  for (size_t y = 0; y < rows.size(); y++)
    for (size_t x = 0; x < rows[y].size(); x++)
      if (rows[y][x] == '#') SetPixel(glyph, static_cast<int32_t>(x), static_cast<int32_t>(y), true);
  return glyph;
}

// The reverse of GlyphOf. Tests compare these rows rather than raw glyph bytes, so a failure
// prints as a picture and does not depend on how the glyph packs its bits.
Picture PictureOf(const Glyph& glyph) {
  Picture rows(static_cast<size_t>(glyph.Height), std::string(static_cast<size_t>(glyph.Width), '.'));
  for (int y = 0; y < glyph.Height; y++)
    for (int x = 0; x < glyph.Width; x++)
      if (PixelAt(glyph, x, y)) rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = '#';
  return rows;
}

// The two codes that get the 'F'. WideF is the third code of the second block in WideBlocks,
// behind the 16 glyphs of the first, so its glyph index is 18; a lookup that forgets the earlier
// block finds a pattern instead.
const int32_t HalfF = 0x46;
const int32_t WideF = 0x3023;

// A half-width font of 5x7 glyphs, 'F' at its code and a pattern elsewhere;
// drawn(code) says which glyphs are drawn at all.
Bytes HalfFont(int width = 5, int height = 7, const std::function<bool(int32_t)>& drawn = nullptr) {
  // Glyphs are pushed for all 256 codes in order, blank ones included, so that index and code
  // agree. Tests rely on this when they read Glyphs[HalfF] or Glyphs[0x42] directly.
  GlyphSet set;
  set.HasHeader = true;
  set.Header = MakeFontHeader("FW", "HALF", width, height, 0);
  for (int32_t code = 0; code < 256; code++) {
    if (drawn != nullptr && !drawn(code))
      set.Glyphs.push_back(BlankGlyph(code, static_cast<int16_t>(width), static_cast<int16_t>(height)));
    else
      set.Glyphs.push_back(GlyphOf(code, code == HalfF ? FShape(width, height) : PatternOf(code, width, height)));
  }
  return WriteOwnFont(set);
}

// A 2-byte-code font of 12x10 glyphs in two blocks, 'F' in the second.
const std::vector<CodeBlock> WideBlocks = {{0x2121, 0x2130}, {0x3021, 0x3028}};
Bytes WideFont(const std::vector<CodeBlock>& blocks = WideBlocks, int width = 12, int height = 10) {
  // Glyphs follow the block table: block after block, both ends included. The default blocks hold
  // 16 + 8 = 24 glyphs. A table that does not cover 0x3023 gives a font of patterns alone, with no
  // 'F'.
  GlyphSet set;
  set.HasHeader = true;
  set.Header = MakeFontHeader("FW", "WIDE", width, height, 1);
  set.Blocks = blocks;
  for (const CodeBlock& block : blocks)
    for (int32_t code = block.Start; code <= block.End; code++)
      set.Glyphs.push_back(GlyphOf(code, code == WideF ? FShape(width, height) : PatternOf(code, width, height)));
  return WriteOwnFont(set);
}

// Every row ends in a newline, the last one too, to match byte for byte what the C program above
// prints for a glyph.
std::string Joined(const Picture& rows) {
  std::string text;
  for (const std::string& row : rows) text += row + "\n";
  return text;
}

// --- export-c ---------------------------------------------------------------------------

// Prints the glyph of each code given as rows of '#' and '.', or "none",
// reading the bytes as each layout's definition says: the reader the
// firmware would write, independent of the tool.
const char* const PrintGlyphs = R"(#include "font.h"
#include <stdio.h>
#include <stdlib.h>

static int Lit(const uint8_t *g, int x, int y) {
#if defined(ROW_MSB)
  return (g[y * ((TF_CELL_WIDTH + 7) / 8) + x / 8] >> (7 - x % 8)) & 1;
#elif defined(ROW_LSB)
  return (g[y * ((TF_CELL_WIDTH + 7) / 8) + x / 8] >> (x % 8)) & 1;
#elif defined(COL_MSB)
  return (g[x * ((TF_CELL_HEIGHT + 7) / 8) + y / 8] >> (7 - y % 8)) & 1;
#elif defined(COL_LSB)
  return (g[x * ((TF_CELL_HEIGHT + 7) / 8) + y / 8] >> (y % 8)) & 1;
#else
  return (g[(y / 8) * TF_CELL_WIDTH + x] >> (y % 8)) & 1;
#endif
}

int main(int argc, char **argv) {
  int i;
  for (i = 1; i < argc; i++) {
    const uint8_t *g = tf_glyph((uint32_t)strtoul(argv[i], NULL, 0));
    int x, y;
    if (g == NULL) {
      printf("none\n");
      continue;
    }
    for (y = 0; y < TF_CELL_HEIGHT; y++) {
      for (x = 0; x < TF_CELL_WIDTH; x++) putchar(Lit(g, x, y) ? '#' : '.');
      putchar('\n');
    }
  }
  return 0;
}
)";

// Command is only the start of the command line. The test appends the layout macro, the include
// path, the source and the output, so the -x language option stands before the source file, as gcc
// needs it to.
struct Compiler {
  const char* Name;
  std::vector<std::string> Command;
};
// With -Werror and -pedantic a mere warning in the exported header fails the build. Both compilers
// get the same print.c; -x c++ makes g++ take it as C++ whatever its suffix.
const Compiler Compilers[] = {
    {"C99", {"/usr/bin/gcc", "-std=c99", "-Wall", "-Wextra", "-Werror", "-pedantic", "-x", "c"}},
    {"C++", {"/usr/bin/g++", "-Wall", "-Wextra", "-Werror", "-pedantic", "-x", "c++"}},
};

// Turns a layout name into the macro that picks the reader in PrintGlyphs, such as "row-msb" into
// ROW_MSB. PAGES is not tested there, as that reader is the #else branch; a new layout therefore
// needs its own #elif, or its bytes would be read as pages.
std::string LayoutMacro(const std::string& layout) {
  std::string macro = layout == "pages" ? "PAGES" : layout;
  // The cast to unsigned char is there because toupper is undefined for negative values other than
  // EOF, and char may be signed.
  for (char& c : macro) c = c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return macro;
}

// Each case exports a header, builds print.c against it with both compilers and compares the
// printed pictures with those the font was made from. ASSERT ends the whole test at the first
// failure, so the later cases do not run then, while EXPECT carries on.
TEST(GlyftoolExportC, EveryLayoutCompilesAsC99AndCxxAndGivesTheGlyphsBack) {
  struct Case {
    const char* Layout;
    bool Wide;
    std::vector<std::string> Options;
    std::vector<int32_t> Absent;  // codes whose lookup must give NULL
    // Codes whose pictures must come back exactly.
    std::vector<int32_t> Present;
  };
  // Besides the 'F' these take in the first and last code of the font, where an index off by one
  // would show.
  const std::vector<int32_t> halfCodes = {HalfF, 0x00, 0x41, 0xFF};
  const std::vector<int32_t> wideCodes = {WideF, 0x2121, 0x2130, 0x3021, 0x3028};
  // One code on either side of each block, and one that does not fit 16 bits. The lookup must give
  // NULL for them rather than a neighbour's glyph.
  const std::vector<int32_t> wideAbsent = {0x2120, 0x2131, 0x3020, 0x3029, 0x10000};
  const Case cases[] = {
      {"row-msb", false, {}, {0x100}, halfCodes},
      {"row-lsb", false, {}, {0x100}, halfCodes},
      {"col-msb", false, {}, {0x100}, halfCodes},
      {"col-lsb", false, {}, {0x100}, halfCodes},
      {"pages", false, {}, {0x100}, halfCodes},
      {"row-msb", true, {"--with-blocks"}, wideAbsent, wideCodes},
      {"row-lsb", true, {"--with-blocks"}, wideAbsent, wideCodes},
      {"col-msb", true, {"--with-blocks"}, wideAbsent, wideCodes},
      {"col-lsb", true, {"--with-blocks"}, wideAbsent, wideCodes},
      {"pages", true, {"--with-blocks"}, wideAbsent, wideCodes},
      // Without a block table, codes of several runs are found in a sorted table.
      {"pages", true, {}, wideAbsent, wideCodes},
      {"col-lsb", false, {"--codes", "0x46,0x50-0x52"}, {0x41, 0x4F, 0x53}, {HalfF, 0x50, 0x52}},
  };
  ScratchDir dir;
  WriteBytes(dir / "half.fnt", HalfFont());
  WriteBytes(dir / "wide.fnt", WideFont());
  // The length comes from strlen, so the terminating zero of the literal stays out of the source
  // file.
  WriteBytes(dir / "print.c", Bytes(PrintGlyphs, PrintGlyphs + std::strlen(PrintGlyphs)));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Layout) + (c.Wide ? " wide" : " half") + (c.Options.empty() ? "" : " " + c.Options[0]));
    // These repeat the default sizes of HalfFont and WideFont and have to change along with them.
    int width = c.Wide ? 12 : 5, height = c.Wide ? 10 : 7;
    std::vector<std::string> args = {
        "export-c", dir / (c.Wide ? "wide.fnt" : "half.fnt"), "-o", dir / "font.h", "--layout", c.Layout, "--symbol",
        "tf"};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    ProgramRun exported = Tool(args);
    ASSERT_EQ(exported.Status, 0) << exported.Err;
    // The count is told from the number of options: two means the --codes case, where 0x46 and
    // 0x50 to 0x52 make 4 glyphs. Otherwise it is the 24 of the wide font or the 256 of the half
    // one. A new case with two options needs this changed.
    EXPECT_NE(exported.Out.find("font.h: " +
                                std::to_string(c.Options.size() == 2 ? 4
                                               : c.Wide              ? 24
                                                                     : 256) +
                                " glyphs written"),
              std::string::npos)
        << exported.Out;
    Bytes header = ReadBytes(dir / "font.h");
    std::string text(header.begin(), header.end());
    EXPECT_NE(text.find(std::string("layout ") + c.Layout), std::string::npos);
    EXPECT_NE(text.find(std::to_string(width) + "x" + std::to_string(height) + " pixels"), std::string::npos);
    // A second run over the same input must write the same bytes, so nothing that varies from run
    // to run, such as a time, may get into the header.
    ASSERT_EQ(Tool(args).Status, 0);
    EXPECT_EQ(ReadBytes(dir / "font.h"), header) << "the same font gives the same header";

    // The expected text and the code arguments are built side by side, present codes first,
    // because the program prints in the order of its arguments. Codes go over in decimal, which
    // strtoul with base 0 accepts.
    std::string expected;
    std::vector<std::string> codes;
    for (int32_t code : c.Present) {
      codes.push_back(std::to_string(code));
      bool isF = code == (c.Wide ? WideF : HalfF);
      expected += Joined(isF ? FShape(width, height) : PatternOf(code, width, height));
    }
    for (int32_t code : c.Absent) {
      codes.push_back(std::to_string(code));
      expected += "none\n";
    }
    for (const Compiler& compiler : Compilers) {
      SCOPED_TRACE(compiler.Name);
      std::vector<std::string> compile = compiler.Command;
      // Both compilers write to the same "print" file, the second over the first. The ASSERT on
      // the build keeps a failed compile from running the program left by the one before.
      compile.insert(compile.end(),
                     {"-D" + LayoutMacro(c.Layout), "-I", dir.Path, dir / "print.c", "-o", dir / "print"});
      ProgramRun built = RunCommand(compile);
      ASSERT_EQ(built.Status, 0) << built.Err;
      std::vector<std::string> run = {dir / "print"};
      run.insert(run.end(), codes.begin(), codes.end());
      ProgramRun printed = RunCommand(run);
      ASSERT_EQ(printed.Status, 0);
      EXPECT_EQ(printed.Out, expected);
    }
  }
}

TEST(GlyftoolExportC, ASymbolThatIsNoCIdentifierIsRefusedAndNothingIsWritten) {
  ScratchDir dir;
  WriteBytes(dir / "half.fnt", HalfFont());
  // The names fail for different reasons: a leading digit, a hyphen, a C keyword, a word reserved
  // only in C++, an underscore with a capital, which both languages reserve, a space, further code
  // after a semicolon, and nothing at all. "class" must fail although C allows it, since the
  // header has to compile as C++ too.
  for (const char* symbol : {"9lives", "my-font", "int", "class", "_Font", "a b", "x;system(0)", ""}) {
    SCOPED_TRACE(symbol);
    ProgramRun run = Tool({"export-c", dir / "half.fnt", "-o", dir / "font.h", "--symbol", symbol});
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Err.find("--symbol"), std::string::npos) << run.Err;
    EXPECT_FALSE(FileExists(dir / "font.h"));
  }
  // Without --symbol the file's name becomes one.
  WriteBytes(dir / "8x16-term.fnt", HalfFont());
  // The stem "8x16-term" starts with a digit and holds a hyphen, so it needs both repairs: a
  // "font_" in front and an underscore for the hyphen.
  ProgramRun named = Tool({"export-c", dir / "8x16-term.fnt", "-o", dir / "font.h"});
  ASSERT_EQ(named.Status, 0) << named.Err;
  Bytes header = ReadBytes(dir / "font.h");
  EXPECT_NE(std::string(header.begin(), header.end()).find("font_8x16_term_glyph(uint32_t code)"), std::string::npos);
}

// --- subset ----------------------------------------------------------------------------

// The editor's screen after it opened the font and went to its last page.
Bytes OpenedInEditor(const std::string& font, const ScratchDir& dir) {
  // The / of ScratchDir binds tighter than +, so the path is formed before the strings are joined.
  std::string script = "key CtrlEnd\nsnap " + dir / "shown.pbm" + "\nkey Esc\nkey Esc\n";
  ProgramRun run = RunCommand({WIDEGLYF_HEADLESS, "-", font}, script);
  // This has to be EXPECT: ASSERT returns without a value and does not compile in a function that
  // returns Bytes. The caller checks the size of the result instead.
  EXPECT_EQ(run.Status, 0) << run.Err;
  Bytes file = ReadBytes(dir / "shown.pbm");
  const std::string header = "P4\n640 480\n";
  Bytes screen;
  // 640 x 480 pixels at one bit each are 80 bytes a row and 38400 in all. A file of any other
  // length gives an empty screen, which fails the caller's size check.
  if (file.size() != header.size() + 38400) return screen;
  // A set bit in a P4 file means black, so the bits are inverted to have 1 stand for a lit pixel.
  for (size_t i = header.size(); i < file.size(); i++) screen.push_back(static_cast<uint8_t>(~file[i]));
  return screen;
}

// Runs one text through three ways of planning blocks, then through tables of other fonts that
// leave out some or all of the glyphs. The kept glyphs are compared with the original font, and
// the result is also opened in the editor.
TEST(GlyftoolSubset, TheCharactersOfATextKeepTheirGlyphsInBlocksPlannedAnew) {
  ScratchDir dir;
  // Shift_JIS: 0x889F, 0x88A1 in one lead byte's block, 0x8940 in the next.
  const std::vector<CodeBlock> blocks = {{0x889F, 0x88FC}, {0x8940, 0x897E}};
  WriteBytes(dir / "kanji.fnt", WideFont(blocks));
  GlyphSet original = ReadOwn(dir / "kanji.fnt");
  // In UTF-8: a byte order mark, the kanji for 0x889F and 0x88A1, a space, an A and a newline,
  // then the kanji for 0x8940, the first one again, a space and U+1F600. The repeat counts once,
  // and the mark and the newlines are not counted at all.
  std::string text = "\xEF\xBB\xBF\xE4\xBA\x9C\xE5\xA8\x83 A\n\xE9\x99\xA2\xE4\xBA\x9C \xF0\x9F\x98\x80\n";
  WriteBytes(dir / "menu.txt", Bytes(text.begin(), text.end()));
  WriteBytes(dir / "table.fnt", WideFont({{0x8890, 0x88A5}, {0x8940, 0x8941}}));
  struct Case {
    const char* Plan;
    std::vector<CodeBlock> Blocks;
    // Codes inside the planned blocks that the text did not ask for. "per-lead" spans 0x889F to
    // 0x88A1 and so takes in 0x88A0, 1 filler; the table holds 22 + 2 = 24 codes, of which 3 are
    // wanted, so 21.
    int Fillers;
  };
  const Case cases[] = {
      {"exact", {{0x889F, 0x889F}, {0x88A1, 0x88A1}, {0x8940, 0x8940}}, 0},
      {"per-lead", {{0x889F, 0x88A1}, {0x8940, 0x8940}}, 1},
      {"from=TABLE", {{0x8890, 0x88A5}, {0x8940, 0x8941}}, 21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Plan);
    // "from=TABLE" only stands for the real option, since the scratch path is not known until the
    // test runs. Making one side a std::string compares the text and not two pointers.
    std::string plan = c.Plan == std::string("from=TABLE") ? "from=" + dir / "table.fnt" : c.Plan;
    ProgramRun run = Tool({"subset", dir / "kanji.fnt", "-o", dir / "out.fnt", "--text", dir / "menu.txt", "--encoding",
                           "sjis", "--blocks", plan});
    ASSERT_EQ(run.Status, 0) << run.Err;
    // The font has 94 + 63 = 157 glyphs, all drawn, so keeping 3 drops 154. The space and the A
    // have codes but no glyph, and U+1F600 has no Shift_JIS code; together they are the "3 had no
    // source" expected further down.
    EXPECT_NE(run.Out.find("subset: 3 glyphs kept, 154 dropped (154 of them drawn), 2 text characters with no glyph, "
                           "1 with no code"),
              std::string::npos)
        << run.Out;
    EXPECT_NE(run.Out.find("text characters with no code: U+1F600"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("codes with no glyph in the font: 0x20 0x41\n"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("out.fnt: 3 glyphs written, 0 had no place, 3 had no source, 0 pixels clipped, " +
                           std::to_string(c.Fillers) + (c.Fillers == 1 ? " blank filler added" : " blank fillers added")),
              std::string::npos)
        << run.Out;
    GlyphSet subset = ReadOwn(dir / "out.fnt");
    ASSERT_EQ(subset.Blocks.size(), c.Blocks.size());
    for (size_t b = 0; b < c.Blocks.size(); b++) {
      EXPECT_EQ(subset.Blocks[b].Start, c.Blocks[b].Start);
      EXPECT_EQ(subset.Blocks[b].End, c.Blocks[b].End);
    }
    // Looked up by code and not by index, because the place of a glyph changes with the planned
    // blocks.
    for (int32_t code : {0x889F, 0x88A1, 0x8940}) {
      ASSERT_NE(WithCode(subset, code), nullptr) << code;
      EXPECT_EQ(PictureOf(*WithCode(subset, code)), PictureOf(*WithCode(original, code))) << code;
    }
    EXPECT_EQ(Tool({"subset", dir / "kanji.fnt", "-o", dir / "strict.fnt", "--text", dir / "menu.txt", "--encoding",
                    "sjis", "--blocks", plan, "--strict"})
                  .Status,
              3)
        << "a character the firmware would not print is a loss";
    Bytes screen = OpenedInEditor(dir / "out.fnt", dir);
    ASSERT_EQ(screen.size(), 38400u);
    EXPECT_EQ(ScreenText(screen.data(), 2, 0, 60), "ID = FW  Name = [WIDE]  XSize = 12  YSize = 10  CodeType = 1");
    // The last code, reached on the last page.
    EXPECT_EQ(ScreenText(screen.data(), 3, 0, 18), "  CHAR CODE = " + std::string(c.Fillers == 21 ? "8941" : "8940"));
  }
  // Another font's table that leaves glyphs out: each is counted and named
  // as having no place, and what is kept is what is written; one that
  // leaves them all out writes nothing.
  WriteBytes(dir / "narrow.fnt", WideFont({{0x889F, 0x889F}}));
  ProgramRun run = Tool({"subset", dir / "kanji.fnt", "-o", dir / "out.fnt", "--codes", "0x889F,0x88A1,0x8940",
                         "--blocks", "from=" + dir / "narrow.fnt"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_NE(run.Out.find("2 glyphs outside the block table had no place: 0x88A1 0x8940"), std::string::npos) << run.Out;
  // Glyphs without a place count as dropped although they were asked for: 157 less the one written
  // is 156.
  EXPECT_NE(run.Out.find("subset: 1 glyph kept, 156 dropped"), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find("out.fnt: 1 glyph written, 2 had no place"), std::string::npos) << run.Out;
  WriteBytes(dir / "elsewhere.fnt", WideFont({{0x8140, 0x8142}}));
  run = Tool({"subset", dir / "kanji.fnt", "-o", dir / "none.fnt", "--codes", "0x889F", "--blocks",
              "from=" + dir / "elsewhere.fnt"});
  // The table shares no code with the request, so the font would hold blanks alone. That is
  // refused with status 4 and leaves no file.
  EXPECT_EQ(run.Status, 4) << run.Out;
  EXPECT_NE(run.Err.find("not written: none of the glyphs asked for lies in the block table of"), std::string::npos)
      << run.Err;
  EXPECT_FALSE(FileExists(dir / "none.fnt"));
}

TEST(GlyftoolSubset, AHalfWidthFontKeepsItsPlacesAndBadTextWritesNothing) {
  ScratchDir dir;
  WriteBytes(dir / "half.fnt", HalfFont());
  ProgramRun run = Tool({"subset", dir / "half.fnt", "-o", dir / "out.fnt", "--codes", "0x41-0x42,0x46"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_NE(run.Out.find("subset: 3 glyphs kept, 253 dropped"), std::string::npos) << run.Out;
  GlyphSet subset = ReadOwn(dir / "out.fnt");
  // A half-width font has no block table, so a subset still holds all 256 glyphs, each at its own
  // code; dropping one only blanks it.
  ASSERT_EQ(subset.Glyphs.size(), 256u);
  EXPECT_EQ(PictureOf(subset.Glyphs[HalfF]), FShape(5, 7));
  EXPECT_EQ(PictureOf(subset.Glyphs[0x42]), PatternOf(0x42, 5, 7));
  // Pixel counts cannot be negative, so a sum of 0 proves both glyphs blank. Both were drawn in
  // the source font.
  EXPECT_EQ(LitPixels(subset.Glyphs[0x43]) + LitPixels(subset.Glyphs[0x20]), 0);

  struct Bad {
    const char* What;
    std::string Text;
    std::vector<std::string> Options;
    // Across these tests 1 goes with wrong options, 2 with input that cannot be used, 3 with a
    // loss under --strict and 4 with a result that must not be written.
    int Status;
    const char* Says;
  };
  const Bad bad[] = {
      {"empty text", "\n\n", {}, 2, "holds no character to print"},
      {"not UTF-8", "AB\nC\xFF\n", {}, 2, "t.txt: not UTF-8 at line 2, byte 2"},
      {"both lists", "A", {"--codes", "0x41"}, 1, "one of --codes"},
      {"blocks for a half font", "A", {"--blocks", "per-lead"}, 1, "--blocks"},
      // A font of blanks alone is no subset.
      {"no glyph of the text", "\xC4\x80", {}, 4, "not written: none of the codes asked for has a glyph"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.What);
    WriteBytes(dir / "t.txt", Bytes(b.Text.begin(), b.Text.end()));
    std::vector<std::string> args = {"subset", dir / "half.fnt", "-o", dir / "bad.fnt", "--text", dir / "t.txt"};
    args.insert(args.end(), b.Options.begin(), b.Options.end());
    ProgramRun refused = Tool(args);
    EXPECT_EQ(refused.Status, b.Status);
    EXPECT_NE(refused.Err.find(b.Says), std::string::npos) << refused.Err;
    EXPECT_FALSE(FileExists(dir / "bad.fnt"));
  }
}

// --- resize ----------------------------------------------------------------------------

// The picture moved by dx, dy into a cell of width x height; lost counts
// what fell outside.
Picture Moved(const Picture& rows, int width, int height, int dx, int dy, int& lost) {
  // Gives the picture the tool should produce, worked out apart from it. Cropping the 5x7 'F' to
  // 4x5 with no shift loses 4 pixels: the end of the top bar, two of the stem and the dot.
  Picture moved(static_cast<size_t>(height), std::string(static_cast<size_t>(width), '.'));
  // Set here rather than by the caller, so the count is for this picture alone.
  lost = 0;
  for (int y = 0; y < static_cast<int>(rows.size()); y++)
    for (int x = 0; x < static_cast<int>(rows[0].size()); x++) {
      if (rows[static_cast<size_t>(y)][static_cast<size_t>(x)] != '#') continue;
      int nx = x + dx, ny = y + dy;
      if (nx >= 0 && ny >= 0 && nx < width && ny < height)
        moved[static_cast<size_t>(ny)][static_cast<size_t>(nx)] = '#';
      else
        lost++;
    }
  return moved;
}

TEST(GlyftoolResize, CropsGrowsAndScalesNamingEveryGlyphThatLostPixels) {
  struct Case {
    const char* What;
    std::vector<std::string> Options;
    // The size of the new cell, and how far each source pixel is expected to move right and down.
    int Width, Height, DX, DY;
  };
  // The shifts come from the 5x7 source. Centring takes half the difference, rounded towards zero:
  // 5 to 3 gives -1, 7 to 4 gives -1 and not -2, 5 to 10 gives 2. The moved case centres across,
  // (8 - 5) / 2 = 1, less 2 is -1; its bottom anchor moves down 9 - 7 = 2, plus 1 is 3.
  const Case cases[] = {
      {"crop from the top left", {"--size", "4x5"}, 4, 5, 0, 0},
      {"crop about the centre", {"--size", "3x4", "--anchor", "centre"}, 3, 4, -1, -1},
      {"grow about the centre", {"--size", "9x11", "--anchor", "centre"}, 9, 11, 2, 2},
      {"grow to the bottom, moved", {"--size", "8x9", "--anchor", "bottom", "--offset", "-2,1"}, 8, 9, -1, 3},
      {"grow from the top", {"--size", "10x8", "--anchor", "top"}, 10, 8, 2, 0},
  };
  ScratchDir dir;
  WriteBytes(dir / "half.fnt", HalfFont());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    std::vector<std::string> args = {"resize", dir / "half.fnt", "-o", dir / "out.fnt"};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    ProgramRun run = Tool(args);
    ASSERT_EQ(run.Status, 0) << run.Err;
    GlyphSet resized = ReadOwn(dir / "out.fnt");
    ASSERT_EQ(resized.Glyphs.size(), 256u);
    EXPECT_EQ(resized.Width, c.Width);
    EXPECT_EQ(resized.Height, c.Height);
    int64_t total = 0;
    int losers = 0;
    for (int32_t code = 0; code < 256; code++) {
      int lost = 0;
      Picture source = code == HalfF ? FShape(5, 7) : PatternOf(code, 5, 7);
      EXPECT_EQ(PictureOf(resized.Glyphs[static_cast<size_t>(code)]),
                Moved(source, c.Width, c.Height, c.DX, c.DY, lost))
          << code;
      std::string note = "code " + HexCode(code) + ": " + std::to_string(lost) + " pixels lost\n";
      // Checks both ways: a glyph that lost pixels must be named with its exact count, and one
      // that lost none must not be listed with a count of 0.
      EXPECT_EQ(run.Out.find(note) != std::string::npos, lost > 0) << note << run.Out;
      total += lost;
      losers += lost > 0;
    }
    EXPECT_NE(run.Out.find(std::to_string(losers) + " glyphs lost pixels"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("256 glyphs written, 0 had no place, 0 had no source, " + std::to_string(total) +
                           " pixels clipped"),
              std::string::npos)
        << run.Out;
    // The same command again with --strict: clipping turns its status into 3, while the cases that
    // only grow and lose nothing still end with 0.
    args.push_back("--strict");
    EXPECT_EQ(Tool(args).Status, total > 0 ? 3 : 0);
  }

  WriteBytes(dir / "wide.fnt", WideFont());
  ProgramRun scaled = Tool({"resize", dir / "wide.fnt", "-o", dir / "big.fnt", "--scale", "3"});
  ASSERT_EQ(scaled.Status, 0) << scaled.Err;
  GlyphSet big = ReadOwn(dir / "big.fnt");
  EXPECT_EQ(big.Blocks.size(), 2u);
  const Glyph* f = WithCode(big, WideF);
  ASSERT_NE(f, nullptr);
  Picture wanted = FShape(12, 10), got = PictureOf(*f);
  // Checked before the loops, which index 30 rows.
  ASSERT_EQ(got.size(), 30u);
  // Scaling by 3 turns each source pixel into a 3x3 square, so target (x, y) must equal source (x
  // / 3, y / 3): targets 33 to 35 across all come from column 11.
  for (int y = 0; y < 30; y++)
    for (int x = 0; x < 36; x++)
      ASSERT_EQ(got[static_cast<size_t>(y)][static_cast<size_t>(x)],
                wanted[static_cast<size_t>(y / 3)][static_cast<size_t>(x / 3)])
          << x << "," << y;
  EXPECT_NE(scaled.Out.find("0 pixels clipped"), std::string::npos) << scaled.Out;
}

TEST(GlyftoolResize, ACellTheEditorsWouldRefuseIsNotWritten) {
  struct Case {
    const char* What;
    const char* Font;
    std::vector<std::string> Options;
    int Status;
    const char* Says;
  };
  // At 16x70 a glyph takes 140 bytes, and 256 of them 35840, over 32000. Scale 9 makes 108x90,
  // within 127 pixels each way but at least 1215 bytes a glyph, so only the byte limit stops it.
  // Scale 11 makes 132x110, too wide as well as too large, and the message looked for is the one
  // about pixels.
  const Case cases[] = {
      {"a half-width font past 32000 bytes", "half.fnt", {"--size", "16x70"}, 4, "more than the 32000 slimglyf opens"},
      {"a wide glyph past 1023 bytes", "wide.fnt", {"--scale", "9"}, 4, "more than the 1023 wideglyf takes"},
      {"past 127 pixels", "wide.fnt", {"--scale", "11"}, 4, "132x110: the editors take widths and heights of 1 to 127"},
      {"scale with an anchor", "half.fnt", {"--scale", "2", "--anchor", "top"}, 1, "--scale takes neither"},
      {"no size", "half.fnt", {}, 1, "one of --size"},
  };
  ScratchDir dir;
  WriteBytes(dir / "half.fnt", HalfFont());
  WriteBytes(dir / "wide.fnt", WideFont());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    std::vector<std::string> args = {"resize", dir / c.Font, "-o", dir / "out.fnt"};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    ProgramRun run = Tool(args);
    EXPECT_EQ(run.Status, c.Status);
    EXPECT_NE(run.Err.find(c.Says), std::string::npos) << run.Err;
    EXPECT_FALSE(FileExists(dir / "out.fnt"));
  }
}

// --- merge -----------------------------------------------------------------------------

TEST(GlyftoolMerge, BlankGlyphsAreFilledAndPreferExtraReplacesTheDrawnOnes) {
  ScratchDir dir;
  // The base draws 0x41..0x45; the first extra 0x43..0x4A as the same
  // patterns but for 'F', the second everything.
  WriteBytes(dir / "base.fnt", HalfFont(5, 7, [](int32_t code) { return code >= 0x41 && code <= 0x45; }));
  // Starts from the base to get its header and its 256 codes; the loop then replaces every glyph.
  GlyphSet first = ReadOwn(dir / "base.fnt");
  for (Glyph& glyph : first.Glyphs) {
    // Blanked first so that nothing of the base is left outside 0x43 to 0x4A. The drawn glyphs use
    // the pattern of the next code, so at 0x43 to 0x45, where both fonts draw, the test can tell
    // which one was taken.
    glyph = BlankGlyph(glyph.Code, 5, 7);
    if (glyph.Code >= 0x43 && glyph.Code <= 0x4A)
      glyph = GlyphOf(glyph.Code, glyph.Code == 0x44 ? FShape(5, 7) : PatternOf(glyph.Code + 1, 5, 7));
  }
  WriteBytes(dir / "first.fnt", WriteOwnFont(first));
  // The second extra is a BDF, as another tool might have drawn it.
  WriteBytes(dir / "all.fnt", HalfFont());
  ASSERT_EQ(Tool({"convert", dir / "all.fnt", "-o", dir / "second.bdf"}).Status, 0);
  struct Case {
    const char* Prefer;
    const char* Says;
    // The picture each code should end with: from the base, the first or the second extra.
    std::function<Picture(int32_t)> Expected;
  };
  // fromBase holds only for the five codes the base draws. fromFirst and fromSecond repeat how
  // those two fonts were made, so a change to either font needs one here.
  auto fromBase = [](int32_t code) { return PatternOf(code, 5, 7); };
  auto fromFirst = [](int32_t code) { return code == 0x44 ? FShape(5, 7) : PatternOf(code + 1, 5, 7); };
  auto fromSecond = [](int32_t code) { return code == HalfF ? FShape(5, 7) : PatternOf(code, 5, 7); };
  // The base draws 5 codes, so 251 are filled in both cases: 0x46 to 0x4A by the first extra, the
  // other 246 by the second, as the earlier extra goes first. With "extra" the first also replaces
  // 0x43 to 0x45. The second draws 0x41 and 0x42 just as the base does, and they are not among the
  // 3 replaced.
  const Case cases[] = {
      {"base", "merge: 251 blank glyphs filled, 0 replaced, 0 still blank",
       [&](int32_t code) {
         if (code >= 0x41 && code <= 0x45) return fromBase(code);
         if (code >= 0x43 && code <= 0x4A) return fromFirst(code);
         return fromSecond(code);
       }},
      {"extra", "merge: 251 blank glyphs filled, 3 replaced, 0 still blank",
       [&](int32_t code) {
         if (code >= 0x43 && code <= 0x4A) return fromFirst(code);
         return fromSecond(code);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Prefer);
    ProgramRun run = Tool({"merge", dir / "base.fnt", dir / "first.fnt", dir / "second.bdf", "-o", dir / "out.fnt",
                           "--prefer", c.Prefer});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_NE(run.Out.find(c.Says), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("out.fnt: 256 glyphs written, 0 had no place"), std::string::npos) << run.Out;
    GlyphSet merged = ReadOwn(dir / "out.fnt");
    ASSERT_EQ(merged.Glyphs.size(), 256u);
    EXPECT_EQ(merged.Header.Name[0], 'H');
    // At 0x46 the result is the first extra's pattern and not the second's 'F', which shows that
    // the order of the extras counts.
    for (int32_t code = 0; code < 256; code++)
      EXPECT_EQ(PictureOf(merged.Glyphs[static_cast<size_t>(code)]), c.Expected(code)) << code;
  }
}

TEST(GlyftoolMerge, FontsOfAnotherSizeOrCodeTypeAreRefusedWithStatus2) {
  ScratchDir dir;
  WriteBytes(dir / "base.fnt", HalfFont());
  WriteBytes(dir / "wider.fnt", HalfFont(6, 7));
  // Made at 5x7 like the base, so the code type is what sets it apart and the size check cannot be
  // what refuses it.
  WriteBytes(dir / "wide.fnt", WideFont(WideBlocks, 5, 7));
  struct Case {
    const char* Extra;
    // The first message stops after "of " because the path of the base font, which changes with
    // the scratch directory, is expected to follow.
    const char* Says;
  };
  const Case cases[] = {
      {"wider.fnt", "wider.fnt: glyphs of 6x7, not the 5x7 of "},
      {"wide.fnt", "wide.fnt: has 2-byte codes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Extra);
    ProgramRun run = Tool({"merge", dir / "base.fnt", dir / c.Extra, "-o", dir / "out.fnt"});
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Err.find(c.Says), std::string::npos) << run.Err;
    EXPECT_FALSE(FileExists(dir / "out.fnt"));
  }
}

}  // namespace
