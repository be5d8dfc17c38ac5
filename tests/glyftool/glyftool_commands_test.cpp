// glyftool end to end, as a user runs it: round trips through every format
// back to the same bytes, files the editors then open, the editors' limits,
// damaged inputs, losses under --strict, and writes that never leave a
// half-written or overwritten file behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "glyftool/encodings/encodings.h"
#include "glyftool/formats/font_formats.h"
#include "tests/glyftool/glyftool_test_support.h"
#include "tests/support/session_backend.h"

namespace {

// Pads to four digits, so 0x41 gives 0041, and lets larger values grow: a 32-bit value takes at
// most eight digits and the end mark, which fits in the 12 bytes.
std::string Hex4(uint32_t value) {
  char text[12];
  std::snprintf(text, sizeof text, "%04X", value);
  return text;
}

// 5x7 glyphs, odd width: glyph g's row y is a pattern of g and y, with the
// pad bits of a few glyphs set as a careless tool leaves them.
Bytes HalfFixture(const Bytes& extra = {}) {
  // At 5 pixels the mask 0xF8 keeps the drawn bits. Glyphs 3, 53, 103, 153, 203 and 253 then get
  // 0x05, which sets two of their three pad bits. These are the 6 glyphs that convert and info are
  // expected to count, so a change to the condition changes those tests too.
  return MakeHalfWidthFont(5, 7, [](int g, int k) {
    uint8_t row = static_cast<uint8_t>((g * 7 + k * 13) & 0xF8);
    if (g % 50 == 3) row |= 0x05;
    return row;
  }, extra, "HALF5x7");
}

// A 12x12 2-byte-code font of two blocks, glyph n drawn from its index.
Bytes WideFixture(const Bytes& extra = {}) {
  // The blocks hold 94 and 16 codes, 110 in all. A 12-pixel row takes two bytes, so a glyph takes
  // 24.
  std::vector<CodeBlock> blocks = {{0x2121, 0x217E}, {0x3021, 0x3030}};
  FontHeader header = MakeFontHeader("WID", "WIDE12", 12, 12, 1);
  int glyphs = 94 + 16;
  // The second byte of each row holds four pixels and four pad bits, and these are cleared. This
  // font therefore comes back unchanged from a conversion, without PadBitsCleared.
  Bytes bits = FilledGlyphs(glyphs, 24, [](int g, int k) {
    uint8_t byte = static_cast<uint8_t>(g * 31 + k * 7);
    return k % 2 == 1 ? static_cast<uint8_t>(byte & 0xF0) : byte;
  });
  // extra follows the last glyph, where it belongs to no glyph and counts as trailing bytes.
  bits.insert(bits.end(), extra.begin(), extra.end());
  return BuildFontFile(header, &blocks, bits);
}

// What the editors write back: pad bits clear.
Bytes PadBitsCleared(Bytes font) {
  FontHeader header = ReadFontHeader(font.data());
  GlyphGeometry geometry = ComputeGlyphGeometry(header);
  // Glyphs start at byte 17 in a 1-byte-code font. A 2-byte-code font has its block count there,
  // then 4 bytes for each block: with two blocks the glyphs start at 26.
  size_t start = header.CodeType == 0 ? 17 : 18 + 4 * font[17];
  // The wide count comes from the file's length, rounded down, so trailing bytes shorter than a
  // glyph are left alone: (2640 + 6) / 24 is 110. The half count is fixed at 256, so the font
  // passed in must be whole.
  int count = header.CodeType == 0 ? 256 : static_cast<int>((font.size() - start) / geometry.GlyphBytes);
  ApplyPadMask(header, geometry, font.data() + start, count);
  return font;
}

// The editor's screen after it opened the font and went to its last page.
Bytes OpenedInEditor(const char* program, const std::string& font, const ScratchDir& dir) {
  WriteBytes(dir / "script", Bytes{});
  // The keys go in as standard input. The snapshot is taken after CtrlEnd and before the two Esc
  // keys, so it shows the last page.
  std::string script = "key CtrlEnd\nsnap " + dir / "shown.pbm" + "\nkey Esc\nkey Esc\n";
  ProgramRun run = RunCommand({program, "-", font}, script);
  // An ASSERT cannot be used in a function that returns a value, so a failed run is noted here and
  // the caller must check the screen's size before reading from it.
  EXPECT_EQ(run.Status, 0) << run.Err;
  return ScreenOfSnapshot(dir / "shown.pbm");
}

// False when not root, without trying, and false when the mount fails, so the caller can skip its
// test. After true the caller has to unmount the folder.
bool Mounted(const std::string& folder, const char* size) {
  return geteuid() == 0 && mount("tmpfs", folder.c_str(), "tmpfs", 0, size) == 0;
}

// --- round trips ---------------------------------------------------------------

struct RoundTrip {
  const char* What;
  // Chooses WideFixture or HalfFixture as the font that makes the trip.
  bool Wide;
  const char* Middle;               // the file between, its name giving the format
  std::vector<std::string> There;   // options of the way there
  std::vector<std::string> Back;    // options of the way back, before --template
  // Adds --template with the original font on the way back, for the formats that do not bring back
  // by themselves all that the original font held.
  bool WithTemplate;
  // Puts six bytes after the last glyph. Only the two BDF trips ask for it, and they must bring
  // those bytes back without a template.
  bool Trailing;
};

TEST(GlyftoolRoundTrip, EveryFormatBringsTheFontBackByteForByte) {
  // The cells follow from the formats. .hex stores these widths of 5 and 12 in rows of 8 and 16,
  // so the way back asks for 8x7 and 16x12, while PSF1 has glyphs 8 pixels wide. Raw cells have no
  // header, so their size must be given, and for the wide font the first code too: 8481 is 0x2121.
  const RoundTrip trips[] = {
      {"half through BDF", false, "f.bdf", {}, {}, false, true},
      {"wide through BDF", true, "f.bdf", {}, {}, false, true},
      {"half through .hex", false, "f.hex", {}, {"--cell", "8x7"}, true, false},
      {"wide through .hex", true, "f.hex", {}, {"--cell", "16x12"}, true, false},
      {"half through PSF2", false, "f.psf", {}, {}, true, false},
      {"half through gzipped PSF2", false, "f.psf.gz", {}, {}, true, false},
      {"half through PSF1", false, "f.psf", {"--to", "psf1", "--cell", "8x7"}, {}, true, false},
      {"wide through PSF2", true, "f.psf", {}, {}, true, false},
      {"half through raw cells", false, "f.raw", {}, {"--cell", "5x7"}, true, false},
      {"wide through raw cells", true, "f.raw", {"--first", "8481"}, {"--cell", "12x12", "--first", "8481"}, true,
       false},
  };
  for (const RoundTrip& trip : trips) {
    SCOPED_TRACE(trip.What);
    ScratchDir dir;
    // The tail includes a zero and 0xFF, so a path that treated it as text would damage it.
    Bytes extra = trip.Trailing ? Bytes{'T', 'A', 'I', 'L', 0, 0xFF} : Bytes{};
    Bytes original = trip.Wide ? WideFixture(extra) : HalfFixture(extra);
    WriteBytes(dir / "in.fnt", original);
    std::vector<std::string> there = {"convert", dir / "in.fnt", "-o", dir / trip.Middle};
    there.insert(there.end(), trip.There.begin(), trip.There.end());
    ProgramRun first = Tool(there);
    ASSERT_EQ(first.Status, 0) << first.Err;
    // Only the half fixture has pad bits set, and the conversion must say how many glyphs it
    // changed.
    if (!trip.Wide) {
      EXPECT_NE(first.Out.find(" 6 glyphs with set pad bits cleared"), std::string::npos) << first.Out;
    }
    std::vector<std::string> back = {"convert", dir / trip.Middle, "-o", dir / "out.fnt"};
    back.insert(back.end(), trip.Back.begin(), trip.Back.end());
    // The template comes from in.fnt, which the way there has left untouched.
    if (trip.WithTemplate) back.insert(back.end(), {"--template", dir / "in.fnt"});
    ProgramRun second = Tool(back);
    ASSERT_EQ(second.Status, 0) << second.Err;
    // The pad bits are the one difference allowed between the original and the font that comes
    // back.
    EXPECT_EQ(ReadBytes(dir / "out.fnt"), PadBitsCleared(original));
    // The same input gives the same bytes.
    Bytes middle = ReadBytes(dir / trip.Middle);
    // The second run writes over the first one's file. For the gzipped trip equal bytes also mean
    // that the stream holds nothing that changes from run to run.
    ASSERT_EQ(Tool(there).Status, 0);
    EXPECT_EQ(ReadBytes(dir / trip.Middle), middle);
  }
}

// --- the editors open what it writes ------------------------------------------------

TEST(GlyftoolOutput, TheEditorsOpenWhatItWritesDownToTheLastPage) {
  ScratchDir dir;
  // A kanji, drawn in a .hex as Unifont draws its wide glyphs, and a letter.
  std::string kanji = "4E9C:";
  // Sixteen rows of four digits make a 16x16 glyph: the left and right columns lit, and row 8 lit
  // all the way across. The pixels checked later are read off this shape.
  for (int row = 0; row < 16; row++) kanji += row == 8 ? "FFFF" : "8001";
  WriteBytes(dir / "two.hex", Bytes(kanji.begin(), kanji.end()));
  // The kanji's line was written without its newline, so this text begins with one. Its 32 digits
  // make an 8x16 glyph, the narrow one of the pair.
  std::string letter = "\n0041:0000000018242442427E424242420000\n";
  Bytes hex = ReadBytes(dir / "two.hex");
  hex.insert(hex.end(), letter.begin(), letter.end());
  WriteBytes(dir / "two.hex", hex);

  // --pair sends the letter to the first file and the kanji to the second, and the encoding turns
  // U+4E9C into the code 0x889F.
  ProgramRun pair = Tool({"convert", dir / "two.hex", "--pair", dir / "half.fnt", dir / "wide.fnt", "--encoding", "sjis"});
  ASSERT_EQ(pair.Status, 0) << pair.Err;
  ProgramRun blank = Tool({"new", "--wide", "--size", "24x24", "--encoding", "sjis", "--name", "BLANK", "-o", dir / "new.fnt"});
  ASSERT_EQ(blank.Status, 0) << blank.Err;

  GlyphSet wide = ReadOwn(dir / "wide.fnt");
  // The source has a single kanji, so the wide font should hold one block starting at its code,
  // not all the codes of the encoding.
  ASSERT_EQ(wide.Blocks.size(), 1u);
  EXPECT_EQ(wide.Blocks[0].Start, 0x889F);
  const Glyph* drawn = WithCode(wide, 0x889F);
  ASSERT_NE(drawn, nullptr);
  // The two corners show the side columns at their places. (7, 8) and (7, 7) lie just on and just
  // above the full row, so a glyph shifted by a single row would fail.
  EXPECT_TRUE(PixelAt(*drawn, 0, 0) && PixelAt(*drawn, 15, 0) && PixelAt(*drawn, 7, 8) && !PixelAt(*drawn, 7, 7));
  GlyphSet half = ReadOwn(dir / "half.fnt");
  EXPECT_EQ(half.Width, 8);
  ASSERT_NE(WithCode(half, 0x41), nullptr);
  EXPECT_GT(LitPixels(*WithCode(half, 0x41)), 0);

  struct Opened {
    const char* Program;
    std::string Font;
    std::string Header;    // row 2
    std::string CodeLine;  // row 3
  };
  // The name [two] comes from the file two.hex, as no --name was given. The ID is left empty in
  // each font, and CodeType shows which of the two editors the font is for.
  const Opened cases[] = {
      {SLIMGLYF_HEADLESS, dir / "half.fnt", "ID =   Name = [two]  XSize = 8  YSize = 16  CodeType = 0", "  CHAR CODE = 0"},
      {WIDEGLYF_HEADLESS, dir / "wide.fnt", "ID =   Name = [two]  XSize = 16  YSize = 16  CodeType = 1",
       "  CHAR CODE = 889F    PAGE 1/1"},
      // sjis's last code, 0xEAA4, on the last of 108 pages.
      {WIDEGLYF_HEADLESS, dir / "new.fnt", "ID =   Name = [BLANK]  XSize = 24  YSize = 24  CodeType = 1",
       "  CHAR CODE = EA"},
  };
  for (const Opened& opened : cases) {
    SCOPED_TRACE(opened.Font);
    Bytes screen = OpenedInEditor(opened.Program, opened.Font, dir);
    // ScreenText reads from a bare pointer, so the size is asserted first. A snapshot that failed
    // would otherwise be read past its end.
    ASSERT_EQ(screen.size(), 38400u);
    // Each row is compared only over the length of the expected text, so what the editor shows
    // further right is not checked. That is how the last case can stop at EA.
    EXPECT_EQ(ScreenText(screen.data(), 2, 0, static_cast<int>(opened.Header.size())), opened.Header);
    EXPECT_EQ(ScreenText(screen.data(), 3, 0, static_cast<int>(opened.CodeLine.size())), opened.CodeLine);
  }
  Bytes screen = OpenedInEditor(WIDEGLYF_HEADLESS, dir / "new.fnt", dir);
  // The page number is looked for anywhere in the first 40 columns, because the full code before
  // it is not spelled out in this test.
  EXPECT_NE(ScreenText(screen.data(), 3, 0, 40).find("PAGE 108/108"), std::string::npos)
      << ScreenText(screen.data(), 3, 0, 40);
}

// --- real fonts nobody here wrote, into our format and back ------------------------------

TEST(GlyftoolRealFonts, ADebianConsoleFontAndUnifontComeBackFromOurFormat) {
  const std::string console = "/usr/share/consolefonts/Lat15-Fixed16.psf.gz";
  const std::string unifont = "/usr/share/unifont/unifont.hex";
  if (!FileExists(console) || !FileExists(unifont)) GTEST_SKIP() << "console-setup-linux or unifont is not installed";
  ScratchDir dir;
  // The console font by position, as the console shows it, and back.
  ASSERT_EQ(Tool({"convert", console, "-o", dir / "lat15.fnt"}).Status, 0);
  // No encoding is given on either way, so glyphs keep their positions and nothing is looked up by
  // character.
  ASSERT_EQ(Tool({"convert", dir / "lat15.fnt", "-o", dir / "lat15.psf"}).Status, 0);
  // diff ends with 0 only when it finds no difference, so its status is the whole check, and its
  // output is shown if that fails.
  ProgramRun same = Tool({"diff", console, dir / "lat15.psf"});
  EXPECT_EQ(same.Status, 0) << same.Out;
  // Unifont's ASCII and a row of kanji into a pair and back to .hex, read by
  // Unifont's own hex2bdf, and compared with Unifont.
  ProgramRun pair = Tool({"convert", unifont, "--pair", dir / "h.fnt", dir / "w.fnt", "--encoding", "ucs2", "--codes",
                          "0x21-0x7E,0x4E00-0x4EFF"});
  ASSERT_EQ(pair.Status, 0) << pair.Err;
  ASSERT_EQ(Tool({"convert", dir / "h.fnt", "-o", dir / "h.hex", "--encoding", "ucs2"}).Status, 0);
  ASSERT_EQ(Tool({"convert", dir / "w.fnt", "-o", dir / "w.hex", "--encoding", "ucs2"}).Status, 0);
  // The two halves are joined into one .hex, which works because each line of that format stands
  // by itself.
  Bytes hex = ReadBytes(dir / "h.hex"), wide = ReadBytes(dir / "w.hex");
  hex.insert(hex.end(), wide.begin(), wide.end());
  WriteBytes(dir / "both.hex", hex);
  // A shell is needed for the redirections. The paths are in single quotes, as the scratch
  // folder's name is put into the command as text.
  ProgramRun bdf = RunCommand({"/bin/sh", "-c", "hex2bdf < '" + dir / "both.hex" + "' > '" + dir / "both.bdf" + "'"});
  ASSERT_EQ(bdf.Status, 0) << bdf.Err;
  GlyphSet original, back;
  ReadProblem problem;
  // Unifont is read directly for comparison, with 16 as the glyph height. The other side has been
  // through the tool twice and through hex2bdf once.
  ASSERT_TRUE(ReadHex(ReadBytes(unifont), 16, original, problem));
  ASSERT_TRUE(ReadBdf(ReadBytes(dir / "both.bdf"), back, problem)) << problem.Line << ": " << problem.Text;
  // One index for each font, built once, spares a search through all the glyphs for each of the
  // characters below.
  GlyphLookup lookup = IndexGlyphs(original), backLookup = IndexGlyphs(back);
  int compared = 0;
  // After 0x7E the loop jumps to 0x4E00, so it visits just the two ranges that were given to
  // --codes.
  for (uint32_t cp = 0x21; cp <= 0x4EFF; cp = cp == 0x7E ? 0x4E00 : cp + 1) {
    const Glyph* a = GlyphWithUnicode(original, lookup, cp);
    const Glyph* b = GlyphWithUnicode(back, backLookup, cp);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr) << std::hex << cp;
    // The reference glyph's width bounds the columns, so letters are compared over 8 and kanji
    // over 16.
    for (int y = 0; y < 16; y++)
      for (int x = 0; x < a->Width; x++) ASSERT_EQ(PixelAt(*a, x, y), PixelAt(*b, x, y)) << std::hex << cp;
    compared++;
  }
  // The counts of the two ranges, 350 together: a loop that skipped characters would otherwise
  // pass unseen.
  EXPECT_EQ(compared, 94 + 256);
}

TEST(GlyftoolRealFonts, ABdfWrittenKeepsTheSourcesBaseline) {
  const std::string pcf = "/usr/share/fonts/X11/misc/10x20.pcf.gz";
  if (!FileExists(pcf)) GTEST_SKIP() << "xfonts-base is not installed";
  ScratchDir dir;
  ASSERT_EQ(Tool({"convert", pcf, "-o", dir / "ours.bdf"}).Status, 0);
  // pcf2bdf reads the same file independently, so the expected values come from another program
  // and not from numbers written here.
  ProgramRun theirs = RunCommand({"/bin/sh", "-c", "pcf2bdf " + pcf + " > '" + dir / "theirs.bdf" + "'"});
  ASSERT_EQ(theirs.Status, 0) << theirs.Err;
  // Gives the whole line of a property without its newline, or an empty string when there is none.
  // The newline before the name and the space after it keep FONT_ASCENT from matching inside
  // another word.
  auto property = [](const std::string& file, const std::string& name) {
    Bytes bytes = ReadBytes(file);
    std::string text(bytes.begin(), bytes.end());
    size_t at = text.find("\n" + name + " ");
    // at is the newline before the name. For "A", newline, "FONT_ASCENT 16", newline it is 1, the
    // next newline is 16, and 16 - 1 - 1 gives the 14 characters of the line.
    return at == std::string::npos ? std::string() : text.substr(at + 1, text.find('\n', at + 1) - at - 1);
  };
  for (const char* name : {"FONT_ASCENT", "FONT_DESCENT", "FONTBOUNDINGBOX"}) {
    SCOPED_TRACE(name);
    // Without this a property missing from both files would compare equal as two empty strings.
    EXPECT_FALSE(property(dir / "theirs.bdf", name).empty());
    EXPECT_EQ(property(dir / "ours.bdf", name), property(dir / "theirs.bdf", name));
  }
}

TEST(GlyftoolRealFonts, AnXFontInJisRowCellCodesTakesItsShiftJisCodes) {
  const std::string pcf = "/usr/share/fonts/X11/misc/jiskan16.pcf.gz";
  if (!FileExists(pcf)) GTEST_SKIP() << "xfonts-base is not installed";
  ScratchDir dir;
  ProgramRun run = Tool({"convert", pcf, "--encoding", "sjis", "-o", dir / "sjis.fnt"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_NE(run.Out.find("JISX0208"), std::string::npos) << run.Out;
  // With --strict a mere warning would give a status other than 0, so this asks for a font with
  // nothing to remark on under that encoding.
  ProgramRun lint = Tool({"check", "--strict", "--encoding", "sjis", dir / "sjis.fnt"});
  EXPECT_EQ(lint.Status, 0) << lint.Out;
  // Without --encoding the font keeps its own row and cell codes, which gives a second copy to
  // compare with.
  ASSERT_EQ(Tool({"convert", pcf, "-o", dir / "jis.fnt"}).Status, 0);
  GlyphSet sjis = ReadOwn(dir / "sjis.fnt"), jis = ReadOwn(dir / "jis.fnt");
  // U+4E9C: JIS row/cell 0x3021, Shift_JIS 0x889F.
  const Glyph* a = WithCode(sjis, 0x889F);
  // The same character under its other code. If the conversion moved glyphs to the wrong codes,
  // the two would differ.
  const Glyph* b = WithCode(jis, 0x3021);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Two blank glyphs would also be equal, so one is shown to have ink first.
  EXPECT_GT(LitPixels(*a), 0);
  EXPECT_EQ(a->Bits, b->Bits);
}

// --- one known glyph per encoding, from Unifont ------------------------------------

TEST(GlyftoolEncodings, EachPresetFindsUnifontsGlyphForAKnownCode) {
  const std::string unifont = "/usr/share/unifont/unifont.hex";
  if (!FileExists(unifont)) GTEST_SKIP() << "Debian's unifont package is not installed";
  GlyphSet reference;
  ReadProblem problem;
  ASSERT_TRUE(ReadHex(ReadBytes(unifont), 16, reference, problem)) << problem.Text;
  GlyphLookup lookup = IndexGlyphs(reference);
  struct Known {
    const char* Encoding;
    int32_t Code;
    uint32_t CodePoint;
  };
  // The same number means different characters in different encodings: 0xB0A1 is U+4E9C in euc-jp,
  // U+554A in gb2312 and U+AC00 in euc-kr. A preset that used its neighbour's table would
  // therefore draw the wrong glyph and fail.
  const Known known[] = {
      {"sjis", 0x889F, 0x4E9C},  {"cp932", 0x8160, 0xFF5E}, {"euc-jp", 0xB0A1, 0x4E9C}, {"jis", 0x3021, 0x4E9C},
      {"gb2312", 0xB0A1, 0x554A}, {"gbk", 0x8140, 0x4E02},  {"big5", 0xA440, 0x4E00},   {"euc-kr", 0xB0A1, 0xAC00},
      {"uhc", 0x8141, 0xAC02},   {"ucs2", 0x4E00, 0x4E00},  {"ascii", 0x41, 0x41},      {"cp437", 0xB0, 0x2591},
      {"cp850", 0x9B, 0xF8},     {"cp866", 0x80, 0x410},    {"iso8859-5", 0xB0, 0x410}, {"koi8-r", 0xC1, 0x430},
      {"jis-x0201", 0xB1, 0xFF71},
  };
  ScratchDir dir;
  for (const Known& k : known) {
    SCOPED_TRACE(k.Encoding);
    const Glyph* expected = GlyphWithUnicode(reference, lookup, k.CodePoint);
    ASSERT_NE(expected, nullptr);
    // Codes above 0xFF take two bytes and get a cell of 16x16, the others one of 8x16. jis-x0201's
    // 0xB1 is a 1-byte code and so takes the narrow cell.
    bool wide = k.Code > 0xFF;
    // --codes limits the font to the one code asked about. Hex4 writes 1-byte codes as 0x0041 and
    // the like, so leading zeros must be accepted.
    ProgramRun run = Tool({"convert", unifont, "-o", dir / "one.fnt", "--encoding", k.Encoding, "--codes",
                           "0x" + Hex4(static_cast<uint32_t>(k.Code)), "--cell", wide ? "16x16" : "8x16"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    GlyphSet font = ReadOwn(dir / "one.fnt");
    const Glyph* got = WithCode(font, k.Code);
    ASSERT_NE(got, nullptr);
    // The reference glyph may have another size than the cell, so it is copied from the top left
    // into a blank glyph of the cell's size. Only then do the two Bits have the same layout and
    // can be compared whole.
    Glyph fitted = BlankGlyph(k.Code, got->Width, got->Height);
    for (int y = 0; y < expected->Height && y < got->Height; y++)
      for (int x = 0; x < expected->Width && x < got->Width; x++) SetPixel(fitted, x, y, PixelAt(*expected, x, y));
    EXPECT_EQ(got->Bits, fitted.Bits);
  }
}

TEST(GlyftoolEncodings, APsfUnicodeTableDecidesWhichCodeEachGlyphGets) {
  ScratchDir dir;
  // Two glyphs: position 0 draws U+00E9, position 1 draws 'A'.
  GlyphSet psf;
  Glyph acute = BlankGlyph(0, 8, 8), letter = BlankGlyph(1, 8, 8);
  // The ink tells the glyphs apart: the first has its top row lit in part, the second its bottom
  // row in full. Each can be recognised wherever it ends up.
  acute.Unicode = {0xE9};
  acute.Bits[0] = 0x18;
  letter.Unicode = {0x41};
  letter.Bits[7] = 0xFF;
  psf.Glyphs = {acute, letter};
  psf.Width = psf.Height = 8;
  WriteBytes(dir / "two.psf", WritePsf(psf, 2));
  // An empty file would make the conversion fail for a reason that has nothing to do with the
  // Unicode table.
  ASSERT_FALSE(ReadBytes(dir / "two.psf").empty());
  ProgramRun run = Tool({"convert", dir / "two.psf", "-o", dir / "out.fnt", "--encoding", "cp850"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  GlyphSet font = ReadOwn(dir / "out.fnt");
  // A 1-byte-code font has a glyph for each of its 256 codes, so below this line the index is the
  // code.
  ASSERT_EQ(font.Glyphs.size(), 256u);
  EXPECT_EQ(font.Glyphs[0x82].Bits[0], 0x18) << "cp850 0x82 is U+00E9";
  EXPECT_EQ(font.Glyphs[0x41].Bits[7], 0xFF);
  // Positions 0 and 1 held the glyphs in the source. They must be blank now, or the glyphs were
  // placed by position as well as by character.
  EXPECT_EQ(LitPixels(font.Glyphs[0]) + LitPixels(font.Glyphs[1]), 0);
}

TEST(GlyftoolEncodings, ASampleFromAPsfDrawsTheGlyphsItsUnicodeTableNames) {
  ScratchDir dir;
  GlyphSet psf;
  // Each glyph sits at the position that is the other one's character code, so taking positions
  // for characters gives exactly the wrong glyph.
  Glyph acute = BlankGlyph(0x41, 8, 8), letter = BlankGlyph(0xE9, 8, 8);
  acute.Unicode = {0xE9};
  acute.Bits[0] = 0xFF;
  letter.Unicode = {0x41};
  letter.Bits[7] = 0xFF;
  psf.Glyphs = {acute, letter};
  psf.Width = psf.Height = 8;
  WriteBytes(dir / "swapped.psf", WritePsf(psf, 2));
  // Position 0x41 draws U+00E9: "A" must come from position 0xE9, its last row lit.
  ProgramRun run = Tool({"render", dir / "swapped.psf", "--text", "A", "-o", "-"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  // These bytes are U+2584, the lower half block, four times: a text line shows two pixel rows,
  // and the last row of eight is the lower half of its line.
  EXPECT_NE(run.Out.find("\xe2\x96\x84\xe2\x96\x84\xe2\x96\x84\xe2\x96\x84"), std::string::npos) << run.Out;
  // U+2580, the upper half block, is what the lit top row of the other glyph would give, so its
  // absence shows that this glyph was not drawn.
  EXPECT_EQ(run.Out.find("\xe2\x96\x80"), std::string::npos) << run.Out;
}

TEST(GlyftoolEncodings, ACodeWithoutItsGlyphTakesTheOtherReadingAndSaysSo) {
  ScratchDir dir;
  // U+301C, Shift_JIS's reading of 0x8160; CP932 reads it as U+FF5E.
  std::string line = "301C:" + std::string(64, 'F') + "\n";
  WriteBytes(dir / "wave.hex", Bytes(line.begin(), line.end()));
  // The source has no U+FF5E, the first reading of this code under cp932, so the code can be
  // filled only through its other reading.
  ProgramRun run = Tool({"convert", dir / "wave.hex", "-o", dir / "out.fnt", "--encoding", "cp932", "--codes", "0x8160"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_NE(run.Out.find("alias: code 0x8160 took the glyph of U+301C, the source having none for U+FF5E"),
            std::string::npos)
      << run.Out;
  // The total is checked apart from the line about the single code, since a script may read only
  // the summary.
  EXPECT_NE(run.Out.find(" 1 code mapped through an alias"), std::string::npos) << run.Out;
  GlyphSet font = ReadOwn(dir / "out.fnt");
  const Glyph* glyph = WithCode(font, 0x8160);
  ASSERT_NE(glyph, nullptr);
  // 64 digits F make a 16x16 glyph with each pixel lit, so 256 shows that the glyph arrived whole.
  EXPECT_EQ(LitPixels(*glyph), 256);
}

// --- refusals, losses, damaged input -------------------------------------------------

TEST(GlyftoolRefusals, WhatAnEditorWouldRefuseIsNotWrittenAndTheLineSaysByHowMuch) {
  struct Case {
    const char* What;
    std::vector<std::string> Args;
    const char* Says;
  };
  // The source lies in a folder of its own, so the output folder starts empty and can be required
  // to be empty after each run.
  ScratchDir source;
  WriteBytes(source / "half.fnt", HalfFixture());
  // The sums behind the messages: 16x64 takes 128 bytes a glyph, and 17 + 256 * 128 = 32785 is 785
  // past 32000. 72x120 takes 9 * 120 = 1080 bytes, 57 past 1023. 63232 codes are 30465 past 32767.
  const Case cases[] = {
      {"half font past 32000 bytes", {"new", "--half", "--size", "16x64"}, "takes 32785 bytes, 785 more than the 32000"},
      {"wide glyph past 1023 bytes", {"new", "--wide", "--size", "72x120", "--blocks", "0x8140-0x8150"},
       "takes 1080 bytes, 57 more than the 1023"},
      {"size past 127", {"convert", source / "half.fnt", "--cell", "128x16"}, "widths and heights of 1 to 127"},
      {"more codes than 32767", {"new", "--wide", "--size", "16x16", "--encoding", "ucs2"},
       "63232 codes, 30465 more than the 32767"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    ScratchDir dir;
    std::vector<std::string> args = c.Args;
    args.insert(args.end(), {"-o", dir / "out.fnt"});
    ProgramRun run = Tool(args);
    // Status 4 means that the request was understood and the output could not be written as asked,
    // unlike status 1 for a mistake in the options.
    EXPECT_EQ(run.Status, 4);
    EXPECT_NE(run.Err.find(c.Says), std::string::npos) << run.Err;
    EXPECT_TRUE(ListDir(dir.Path).empty());
  }
}

// A font cut short is read as the editors read it, its missing bytes as
// zeros, and every command that reads it says so.
TEST(GlyftoolRefusals, AFontCutShortIsReadAsZerosAndSaidSo) {
  ScratchDir dir;
  Bytes whole = HalfFixture();
  // The font has 17 + 256 * 7 = 1809 bytes. Cut to 16 it lacks even its code type and is 1793
  // short; cut to 904 it ends among the glyphs, 905 short.
  for (size_t length : {size_t{16}, whole.size() / 2}) {
    SCOPED_TRACE(length);
    WriteBytes(dir / "short.fnt", Bytes(whole.begin(), whole.begin() + static_cast<long>(length)));
    for (const char* out : {"out.bdf", "out.hex"}) {
      // Reading zeros is not a failure, so the status stays 0 and the remark on standard error is
      // the only sign that bytes were missing.
      ProgramRun run = Tool({"convert", dir / "short.fnt", "-o", dir / out});
      EXPECT_EQ(run.Status, 0) << run.Err;
      EXPECT_NE(run.Err.find("short.fnt: ends " + std::to_string(whole.size() - length) +
                             " bytes short: read as zeros, as the editors read it"),
                std::string::npos)
          << run.Err;
    }
  }
  WriteBytes(dir / "whole.fnt", whole);
  ProgramRun run = Tool({"convert", dir / "whole.fnt", "-o", dir / "whole.bdf"});
  // Standard error must stay empty for a whole font, so the remark cannot be one that is printed
  // for each file.
  EXPECT_EQ(run.Err, "");
}

// A 2-byte-code font has at least one block, and none holds code 0, where
// wideglyf ends its code table: such a request is refused, not shrunk.
TEST(GlyftoolRefusals, AWideFontOfNoCodeOrOfCode0IsNotMade) {
  struct Case {
    std::vector<std::string> Options;
    int Status;
    const char* Says;
  };
  // Code 0 is refused alone and also as the start of a range, where the codes after it would be
  // usable. cp437 has only 1-byte codes, which leaves a wide font without any block.
  const Case cases[] = {
      {{"--blocks", "0x0"}, 1, "--blocks 0x0: holds code 0, where wideglyf ends its code table"},
      {{"--blocks", "0x0-0x10"}, 1, "--blocks 0x0-0x10: holds code 0"},
      {{"--encoding", "cp437"}, 1, "--encoding cp437: has no 2-byte codes for a --wide font"},
  };
  for (const Case& c : cases) {
    // The last option is the value that differs between the cases, which makes it the useful
    // label.
    SCOPED_TRACE(c.Options.back());
    ScratchDir dir;
    std::vector<std::string> args = {"new", "--wide", "--size", "8x8", "-o", dir / "out.fnt"};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    ProgramRun run = Tool(args);
    EXPECT_EQ(run.Status, c.Status);
    EXPECT_NE(run.Err.find(c.Says), std::string::npos) << run.Err;
    EXPECT_TRUE(ListDir(dir.Path).empty());
  }
}

TEST(GlyftoolRefusals, OutputsThatWouldMisleadAreNotWritten) {
  ScratchDir dir;
  WriteBytes(dir / "half.fnt", HalfFixture());
  WriteBytes(dir / "wide.fnt", WideFixture());
  struct Case {
    const char* What;
    std::vector<std::string> Args;
    const char* Says;
  };
  // The name out.psf asks for PSF2 while resize writes the editors' format. Page 0x99 matches
  // neither block of the wide font, whose codes begin with 0x21 and 0x30.
  const Case cases[] = {
      {"an editors' font named as PSF", {"resize", dir / "half.fnt", "--scale", "2", "-o", dir / "out.psf"},
       "not psf2"},
      {"a sheet of a page with no glyph", {"sheet", dir / "wide.fnt", "--page", "0x99", "-o", dir / "out.png"},
       "no glyph to draw"},
      {"a cell past what the editors take", {"convert", dir / "half.fnt", "--cell", "200x16", "-o", dir / "out.fnt"},
       "glyph size 200x16"},
      {"a folder for the output", {"convert", dir / "half.fnt", "-o", dir.Path}, "not written: Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    ProgramRun run = Tool(c.Args);
    EXPECT_EQ(run.Status, 4) << run.Out;
    EXPECT_NE(run.Err.find(c.Says), std::string::npos) << run.Err;
    // The two sources alone remain: no output, and no temporary file from an attempt that was
    // given up.
    EXPECT_EQ(ListDir(dir.Path).size(), 2u);
  }
}

TEST(GlyftoolRefusals, DamagedInputEndsWithStatus2NamingFileAndLineAndWritesNothing) {
  struct Case {
    const char* What;
    const char* Name;
    std::string Content;
    std::vector<std::string> Options;
    std::string Says;
  };
  std::string row(32, '0');
  std::string psf2(32, '\0');
  psf2.replace(0, 4, "\x72\xb5\x4a\x86", 4);
  // Where the input is made of lines the expected text holds the number: 2 for the .hex, 3 for the
  // charmap, whose last line lacks its second code. The PSF is read with --from psf1, so that its
  // wrong second byte, 5 and not 4, is met by that reader.
  const Case cases[] = {
      {"truncated BDF", "t.bdf",
       "STARTFONT 2.1\nFONT t\nSIZE 8 75 75\nFONTBOUNDINGBOX 8 2 0 0\nCHARS 1\nSTARTCHAR a\nENCODING 65\n", {}, "t.bdf:"},
      {".hex line of the wrong length", "w.hex", "0041:" + row + "\n0042:" + row.substr(0, 30) + "\n", {}, "w.hex:2:"},
      {"PSF with a bad magic", "m.psf", std::string("\x36\x05\x00\x10", 4) + std::string(4096, 'x'), {"--from", "psf1"},
       "m.psf:"},
      {"charmap with an odd line", "a.hex", "0041:" + row + "\n", {"--charmap", "CHARMAP"}, "map.txt:3:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    ScratchDir dir;
    WriteBytes(dir / c.Name, Bytes(c.Content.begin(), c.Content.end()));
    // Written for each case, though only the last one uses it. The first two lines are good, so
    // the reader must get past them before it fails.
    std::string map = "0x41 0x41\n0x42 0x42\n0x43\n";
    WriteBytes(dir / "map.txt", Bytes(map.begin(), map.end()));
    std::vector<std::string> args = {"convert", dir / c.Name, "-o", dir / "out.fnt"};
    // The word CHARMAP stands for a path in the table, which is made before any of the scratch
    // folders. It is replaced here, once the folder is known.
    for (const std::string& option : c.Options) args.push_back(option == "CHARMAP" ? dir / "map.txt" : option);
    ProgramRun run = Tool(args);
    EXPECT_EQ(run.Status, 2) << run.Err;
    EXPECT_NE(run.Err.find(c.Says), std::string::npos) << run.Err;
    EXPECT_FALSE(FileExists(dir / "out.fnt"));
  }
}

TEST(GlyftoolLosses, ClippedPixelsAreCountedAndStrictMakesThemStatus3) {
  ScratchDir dir;
  // The pad bits are cleared first, so that pixels cut by a smaller cell are the only loss in what
  // follows.
  WriteBytes(dir / "in.fnt", PadBitsCleared(HalfFixture()));
  // Going from 5 to 4 columns cuts pixels, and without --strict that still ends with 0. The result
  // is the source of the next two runs.
  ProgramRun loose = Tool({"convert", dir / "in.fnt", "-o", dir / "small.bdf", "--cell", "4x7"});
  ASSERT_EQ(loose.Status, 0) << loose.Err;
  ProgramRun cut = Tool({"convert", dir / "small.bdf", "-o", dir / "small.fnt", "--cell", "3x5"});
  EXPECT_EQ(cut.Status, 0) << cut.Err;
  // The same conversion as before but for --strict, so the changed status comes from that option
  // alone.
  ProgramRun strict = Tool({"convert", dir / "small.bdf", "-o", dir / "strict.fnt", "--cell", "3x5", "--strict"});
  EXPECT_EQ(strict.Status, 3) << strict.Out;
  // The space before the 0 keeps a count such as 10 or 20 from matching.
  EXPECT_EQ(strict.Out.find(" 0 pixels clipped"), std::string::npos) << strict.Out;
  // Strict alone is no reason for status 3: with the size kept nothing is lost, and the run ends
  // with 0.
  ProgramRun whole = Tool({"convert", dir / "in.fnt", "-o", dir / "whole.bdf", "--strict"});
  EXPECT_EQ(whole.Status, 0) << whole.Out;
}

// --- writes ---------------------------------------------------------------------------

TEST(GlyftoolWrites, TheInputIsWrittenOverOnlyInPlaceAndThenKeepsItsBackup) {
  ScratchDir dir;
  Bytes font = HalfFixture();
  WriteBytes(dir / "font.fnt", font);
  // Input and output are the same path, and without --in-place that is refused before the file is
  // touched.
  ProgramRun refused = Tool({"convert", dir / "font.fnt", "-o", dir / "font.fnt"});
  EXPECT_EQ(refused.Status, 4);
  EXPECT_NE(refused.Err.find("--in-place"), std::string::npos) << refused.Err;
  EXPECT_EQ(ReadBytes(dir / "font.fnt"), font);
  ProgramRun inPlace = Tool({"convert", dir / "font.fnt", "-o", dir / "font.fnt", "--in-place", "--name", "NEW"});
  ASSERT_EQ(inPlace.Status, 0) << inPlace.Err;
  // The backup takes the font's name with .bak in place of .fnt and holds the bytes from before
  // the run.
  EXPECT_EQ(ReadBytes(dir / "font.bak"), font);
  // The old name was HALF5x7, so the first letter tells the new header from the old one.
  EXPECT_EQ(ReadOwn(dir / "font.fnt").Header.Name[0], 'N');
  EXPECT_EQ(ListDir(dir.Path).size(), 2u);
}

// glyftool run with a disk that fails the Nth write to a file with EIO.
ProgramRun ToolFailingWrite(int n, const std::string& marker, const std::vector<std::string>& args) {
  // AddressSanitizer stops a program when another library is loaded before its runtime, which
  // LD_PRELOAD does, so that check is switched off. Options already set in the environment are
  // kept, joined with a colon.
  const char* asan = std::getenv("ASAN_OPTIONS");
  std::string options = asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : "";
  // env sets the variables for this one run only, so the test program itself and its other runs
  // are not affected. The marker is a path, and a file found there afterwards tells that the fault
  // was used.
  std::vector<std::string> argv = {"/usr/bin/env", "LD_PRELOAD=" WRITE_FAULT_SHIM,
                                   "ASAN_OPTIONS=" + options + "verify_asan_link_order=0",
                                   "GLYF_FAIL_WRITE=" + std::to_string(n), "GLYF_FAIL_MARKER=" + marker, GlyftoolPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunCommand(argv);
}

TEST(GlyftoolWrites, AWriteThatFailsAnywhereLeavesTheOldFileWholeAndSaysWhy) {
  struct Case {
    const char* What;
    bool InPlace;
    const char* Output;  // a BDF goes out in pieces as it is made
  };
  for (const Case& c : {Case{"over another file", false, "out.fnt"}, Case{"over the input, in place", true, "out.fnt"},
                        Case{"a BDF over another file", false, "out.bdf"}}) {
    SCOPED_TRACE(c.What);
    bool bdf = std::string(c.Output) == "out.bdf";
    int faults = 0;
    // Fails the first write, then the second, and so on, until a run ends without reaching the
    // Nth. The number of writes need not be known, and a change in how the tool writes does not
    // break the test.
    for (int n = 1; n < 50; n++) {
      // A new folder for each n, so that a marker, a backup or a new font from the run before
      // cannot be mistaken for this run's.
      ScratchDir dir;
      Bytes old = HalfFixture();
      WriteBytes(dir / "in.fnt", WideFixture());
      WriteBytes(dir / c.Output, old);
      // In place the old font is also the input. In the other cases the input is a wide font, so
      // old and new contents cannot be confused.
      std::string input = c.InPlace ? dir / c.Output : dir / "in.fnt";
      std::vector<std::string> args = {"convert", input, "-o", dir / c.Output, "--name", "NEW"};
      if (c.InPlace) args.push_back("--in-place");
      std::string marker = dir / "fired";
      ProgramRun run = ToolFailingWrite(n, marker, args);
      if (!FileExists(marker)) {
        // Past the last write: the font is the new one, whole.
        EXPECT_EQ(run.Status, 0) << run.Err;
        if (bdf) {
          Bytes text = ReadBytes(dir / c.Output);
          // ENDFONT is the last line of a BDF, so finding it shows that the file was written to
          // its end.
          EXPECT_NE(std::string(text.begin(), text.end()).find("ENDFONT\n"), std::string::npos);
        } else {
          EXPECT_EQ(ReadOwn(dir / c.Output).Header.Name[0], 'N');
        }
        break;
      }
      // Counted only when the marker exists, that is, when a write was really made to fail.
      faults++;
      SCOPED_TRACE("write " + std::to_string(n));
      EXPECT_EQ(run.Status, 4) << run.Out;
      EXPECT_NE(run.Err.find("not written: "), std::string::npos) << run.Err;
      EXPECT_NE(run.Err.find("Input/output error"), std::string::npos) << run.Err;
      // The old bytes must be there whichever write failed, the last one included, so the new
      // contents cannot have been put in place before they were complete.
      EXPECT_EQ(ReadBytes(dir / c.Output), old);
      std::vector<std::string> left = ListDir(dir.Path);
      std::sort(left.begin(), left.end());
      // The marker lies in the same folder, so it belongs to the expected names. Both lists are
      // sorted, because the comparison goes by order.
      std::vector<std::string> expected = {"fired", "in.fnt", c.Output};
      // A backup made before the failing write stays beside the font.
      if (c.InPlace && FileExists(dir / "out.bak")) {
        EXPECT_EQ(ReadBytes(dir / "out.bak"), old);
        expected.push_back("out.bak");
      }
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(left, expected);
    }
    // If the fault library were not loaded, the first run would succeed and end the loop, and the
    // case would pass without having tested anything.
    EXPECT_GT(faults, 0) << "no write was failed";
  }
}

TEST(GlyftoolWrites, AFileOfAnotherUserOrBehindALinkKeepsWhatMakesItThatFile) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give files to other users and run as them";
  constexpr uid_t Owner = 65533;
  ScratchDir dir;
  // The writer is a different user and must be able to enter the scratch folder to reach the files
  // in it.
  ASSERT_EQ(chmod(dir.Path.c_str(), 0755), 0);
  std::string shared = dir / "shared";
  ASSERT_EQ(mkdir(shared.c_str(), 01777), 0);
  // The mode given to mkdir is reduced by the umask, so it is set once more to have exactly 01777,
  // the sticky bit included.
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  WriteBytes(dir / "in.fnt", WideFixture());
  // The writer reads this file as a stranger, so it needs read permission for others.
  ASSERT_EQ(chmod((dir / "in.fnt").c_str(), 0644), 0);
  Bytes old = HalfFixture();
  // Another user's font in a shared folder, which the writer may write but,
  // the folder being sticky, not replace: it is written in place.
  std::string theirs = shared + "/theirs.fnt";
  WriteBytes(theirs, old);
  ASSERT_EQ(chown(theirs.c_str(), Owner, Owner), 0);
  ASSERT_EQ(chmod(theirs.c_str(), 0666), 0);
  // setpriv drops to user and group 65534 with no other groups, so the writer is neither root nor
  // the owner, 65533. What it may do then depends only on the permissions for others.
  ProgramRun asWriter = RunCommand({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", GlyftoolPath(),
                                    "convert", dir / "in.fnt", "-o", theirs});
  ASSERT_EQ(asWriter.Status, 0) << asWriter.Out << asWriter.Err;
  struct stat info;
  ASSERT_EQ(stat(theirs.c_str(), &info), 0);
  // A file made anew by the writer would belong to 65534, so the kept owner shows that the old
  // file itself was written.
  EXPECT_EQ(info.st_uid, Owner);
  EXPECT_EQ(info.st_mode & 07777, 0666u);
  EXPECT_EQ(ReadBytes(theirs), ReadBytes(dir / "in.fnt"));
  // A BDF goes out in pieces, its length known only once written: written in
  // place over a longer file of theirs, it is the BDF and no byte more.
  ASSERT_EQ(Tool({"convert", dir / "in.fnt", "-o", dir / "mine.bdf"}).Status, 0);
  std::string theirsBdf = shared + "/theirs.bdf";
  // Three times the length of the result, so if the file were not shortened the end of it would
  // still be filled with x.
  WriteBytes(theirsBdf, Bytes(ReadBytes(dir / "mine.bdf").size() * 3, 'x'));
  ASSERT_EQ(chown(theirsBdf.c_str(), Owner, Owner), 0);
  ASSERT_EQ(chmod(theirsBdf.c_str(), 0666), 0);
  asWriter = RunCommand({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", GlyftoolPath(),
                         "convert", dir / "in.fnt", "-o", theirsBdf});
  ASSERT_EQ(asWriter.Status, 0) << asWriter.Out << asWriter.Err;
  ASSERT_EQ(stat(theirsBdf.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, Owner);
  // Compared inside EXPECT_TRUE, so a failure does not print both files in full.
  EXPECT_TRUE(ReadBytes(theirsBdf) == ReadBytes(dir / "mine.bdf"));
  // A font named through a symbolic link: the link stays, its target is written.
  ASSERT_EQ(mkdir((dir / "fonts").c_str(), 0755), 0);
  WriteBytes(dir / "fonts/real.fnt", old);
  // The link's target is relative, so it is found from the folder of the link and not from the one
  // the tool runs in.
  ASSERT_EQ(symlink("fonts/real.fnt", (dir / "link.fnt").c_str()), 0);
  ProgramRun linked = Tool({"convert", dir / "in.fnt", "-o", dir / "link.fnt"});
  ASSERT_EQ(linked.Status, 0) << linked.Err;
  struct stat link;
  // lstat looks at the link itself, where stat would follow it and report the font. A writer that
  // renamed over the link would leave a plain file here.
  ASSERT_EQ(lstat((dir / "link.fnt").c_str(), &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode));
  EXPECT_EQ(ReadBytes(dir / "fonts/real.fnt"), ReadBytes(dir / "in.fnt"));
}

TEST(GlyftoolWrites, AFullDiskEndsWithStatus4AndLeavesTheOldFileAndNoOther) {
  ScratchDir dir;
  std::string disk = dir / "disk";
  mkdir(disk.c_str(), 0755);
  // Without the mount there is no small disk to fill, and the test is skipped rather than passed.
  if (!Mounted(disk, "size=64k")) GTEST_SKIP() << "a full disk needs a tmpfs, which only root may mount";
  Bytes old = HalfFixture();
  WriteBytes(disk + "/out.fnt", old);
  WriteBytes(dir / "in.fnt", WideFixture());
  // The old font and the filler come to 60 KiB together. With pages of 4 KiB they take 1 and 15
  // pages, all of the 64 KiB, so there is no room for a new file.
  Bytes filler(60 * 1024 - old.size(), 0xAA);
  WriteBytes(disk + "/filler", filler);
  // --to bdf overrides the extension .fnt, and makes an output that is much larger than the font
  // it would replace.
  ProgramRun run = Tool({"convert", dir / "in.fnt", "-o", disk + "/out.fnt", "--to", "bdf"});
  EXPECT_EQ(run.Status, 4);
  EXPECT_NE(run.Err.find("No space left on device"), std::string::npos) << run.Err;
  EXPECT_EQ(ReadBytes(disk + "/out.fnt"), old);
  // The old font and the filler: a partial new file would be a third, and would hold on to space
  // on a disk that is already full.
  EXPECT_EQ(ListDir(disk).size(), 2u);
  // Detaching works even while something still uses the disk, and the scratch folder cannot be
  // removed while it is mounted. The checks after the mount are EXPECTs, so a failed one does not
  // skip this line.
  umount2(disk.c_str(), MNT_DETACH);
}

TEST(GlyftoolWrites, NoInputIsWrittenOverAndAPairIsWrittenWholeOrNotAtAll) {
  ScratchDir dir;
  Bytes wide = WideFixture();
  WriteBytes(dir / "wide.fnt", wide);
  WriteBytes(dir / "half.fnt", HalfFixture());
  WriteBytes(dir / "extra.fnt", HalfFixture());
  const std::string map = "0x41 0x41\n", text = "AB\n";
  WriteBytes(dir / "map.txt", Bytes(map.begin(), map.end()));
  WriteBytes(dir / "text.txt", Bytes(text.begin(), text.end()));
  struct Case {
    const char* What;
    std::vector<std::string> Args;
    std::string Kept;
    int Status;
  };
  // A file counts as an input however it is given: as the font, as --blocks-from, --charmap or
  // --text, or as the second font of a merge, which --in-place does not cover. The last two cases
  // are mistakes in the request itself, hence status 1 instead of 4.
  const Case cases[] = {
      {"new over its --blocks-from", {"new", "--wide", "--size", "12x12", "--blocks-from", dir / "wide.fnt", "-o", dir / "wide.fnt"},
       dir / "wide.fnt", 4},
      {"convert over its --charmap", {"convert", dir / "half.fnt", "--charmap", dir / "map.txt", "-o", dir / "map.txt"},
       dir / "map.txt", 4},
      {"subset over its --text", {"subset", dir / "half.fnt", "--text", dir / "text.txt", "--encoding", "ascii", "-o", dir / "text.txt"},
       dir / "text.txt", 4},
      {"merge --in-place over its extra",
       {"merge", dir / "half.fnt", dir / "extra.fnt", "-o", dir / "extra.fnt", "--in-place"},
       dir / "extra.fnt",
       4},
      {"a pair of one file", {"convert", dir / "wide.fnt", "--pair", dir / "p.fnt", dir / "p.fnt"}, dir / "wide.fnt", 1},
      {"an editors' font gzipped", {"convert", dir / "half.fnt", "-o", dir / "half.fnt.gz"}, dir / "half.fnt", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // Read again for each case, so a file damaged by one case does not make the later ones fail as
    // well.
    Bytes before = ReadBytes(c.Kept);
    ProgramRun run = Tool(c.Args);
    EXPECT_EQ(run.Status, c.Status) << run.Out << run.Err;
    EXPECT_EQ(ReadBytes(c.Kept), before);
  }
  EXPECT_FALSE(FileExists(dir / "p.fnt"));
  // The folder gone does not exist, so the second file of the pair cannot be written. The first
  // could be, and must not be left behind on its own.
  ProgramRun nowhere = Tool({"convert", dir / "wide.fnt", "--pair", dir / "h.fnt", dir / "gone/w.fnt"});
  EXPECT_EQ(nowhere.Status, 4);
  EXPECT_FALSE(FileExists(dir / "h.fnt")) << "half of a pair written";
  // Other formats may be gzipped, and are read back so.
  ASSERT_EQ(Tool({"convert", dir / "wide.fnt", "-o", dir / "wide.bdf.gz"}).Status, 0);
  // No --from is needed: the .gz file is unpacked and then read as a BDF.
  ASSERT_EQ(Tool({"convert", dir / "wide.bdf.gz", "-o", dir / "back.fnt"}).Status, 0);
  EXPECT_EQ(ReadBytes(dir / "back.fnt"), wide);
}

TEST(GlyftoolLosses, CodesLeaveGlyphsOutAlikeInEveryFormatAndUnnamedGlyphsAreLost) {
  ScratchDir dir;
  WriteBytes(dir / "half.fnt", PadBitsCleared(HalfFixture()));
  for (const char* output : {"c.fnt", "c.bdf", "c.hex", "c.psf", "c.raw"}) {
    SCOPED_TRACE(output);
    ProgramRun run = Tool({"convert", dir / "half.fnt", "-o", dir / output, "--codes", "0x41-0x42", "--strict"});
    // Leaving glyphs out by --codes is what was asked for, so it is not a loss and --strict
    // accepts it. 256 - 2 gives the 254 that are reported.
    EXPECT_EQ(run.Status, 0) << run.Out << run.Err;
    EXPECT_NE(run.Out.find(": 2 glyphs written, 0 had no place"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("254 glyphs of the source left out by --codes"), std::string::npos) << run.Out;
  }
  // The second glyph has ENCODING -1, which in BDF means that it has no code, so it cannot be
  // placed in a font that is ordered by code.
  const std::string bdf =
      "STARTFONT 2.1\nFONT t\nSIZE 8 75 75\nFONTBOUNDINGBOX 8 2 0 0\nCHARS 2\n"
      "STARTCHAR a\nENCODING 65\nBBX 8 2 0 0\nBITMAP\nFF\n81\nENDCHAR\n"
      "STARTCHAR b\nENCODING -1\nBBX 8 2 0 0\nBITMAP\n81\nFF\nENDCHAR\nENDFONT\n";
  WriteBytes(dir / "unnamed.bdf", Bytes(bdf.begin(), bdf.end()));
  ProgramRun unnamed = Tool({"convert", dir / "unnamed.bdf", "-o", dir / "u.fnt", "--strict"});
  // This glyph was dropped without being asked for, so --strict makes it status 3, unlike the ones
  // left out above.
  EXPECT_EQ(unnamed.Status, 3);
  EXPECT_NE(unnamed.Out.find(": 1 glyph written, 1 had no place"), std::string::npos) << unnamed.Out;
}

// --codes that leave no glyph write nothing, in any format; a code beyond
// Unicode has no place in a .hex and is named.
TEST(GlyftoolConvert, NoGlyphLeftWritesNothingAndACodeBeyondUnicodeHasNoPlace) {
  ScratchDir dir;
  const std::string hex = "0041:0000000018242442427E424242420000\n";
  WriteBytes(dir / "one.hex", Bytes(hex.begin(), hex.end()));
  // The source holds only 0x41, so --codes 0x42 leaves nothing. The input is good and the result
  // is empty, which is status 4 and not the 2 of a source without glyphs.
  for (const char* name : {"n.bdf", "n.hex", "n.fnt", "n.psf", "n.raw"}) {
    SCOPED_TRACE(name);
    ProgramRun run = Tool({"convert", dir / "one.hex", "-o", dir / name, "--codes", "0x42"});
    EXPECT_EQ(run.Status, 4) << run.Out << run.Err;
    EXPECT_NE(run.Err.find("no glyphs to write"), std::string::npos) << run.Err;
    EXPECT_FALSE(FileExists(dir / name));
  }
  // 1114112 is 0x110000, one past the last Unicode code point, U+10FFFF. The BDF can carry it as a
  // number, but a line of .hex stands for a character.
  const std::string bdf =
      "STARTFONT 2.1\nFONT t\nSIZE 8 75 75\nFONTBOUNDINGBOX 8 2 0 0\nCHARS 2\n"
      "STARTCHAR a\nENCODING 65\nBBX 8 2 0 0\nBITMAP\nFF\n81\nENDCHAR\n"
      "STARTCHAR b\nENCODING 1114112\nBBX 8 2 0 0\nBITMAP\n81\nFF\nENDCHAR\nENDFONT\n";
  WriteBytes(dir / "far.bdf", Bytes(bdf.begin(), bdf.end()));
  ProgramRun far = Tool({"convert", dir / "far.bdf", "--strict", "-o", dir / "far.hex"});
  EXPECT_EQ(far.Status, 3) << far.Out << far.Err;
  // The other glyph is still written, so a code without a place costs that glyph alone.
  EXPECT_NE(far.Out.find(": 1 glyph written, 1 had no place"), std::string::npos) << far.Out;
  EXPECT_NE(far.Out.find("0x110000"), std::string::npos) << far.Out;
}

// --- info, check, diff -----------------------------------------------------------------

TEST(GlyftoolInspect, InfoCheckAndDiffSayWhatTheFontsHold) {
  ScratchDir dir;
  // Two trailing bytes and the six glyphs with pad bits set give info and check something to
  // count.
  WriteBytes(dir / "half.fnt", HalfFixture({'x', 'y'}));
  Bytes wide = WideFixture();
  wide[16] = 3;  // a code type neither editor knows
  WriteBytes(dir / "odd.fnt", wide);

  ProgramRun info = Tool({"info", dir / "half.fnt", "--json", "--encoding", "cp437"});
  ASSERT_EQ(info.Status, 0) << info.Err;
  // null for an editor means that it has no objection; otherwise the field holds the reason it
  // refuses. A 1-byte-code font is thus null for slimglyf and has a reason for wideglyf.
  for (const char* field : {"\"name\": \"HALF5x7\"", "\"trailing_bytes\": 2", "\"pad_bits_set\": 6",
                            "\"slimglyf\": null", "\"wideglyf\": \"not 2byte code file\"", "\"in_font\": 256"})
    EXPECT_NE(info.Out.find(field), std::string::npos) << field << "\n" << info.Out;
  ProgramRun odd = Tool({"info", dir / "odd.fnt"});
  EXPECT_NE(odd.Out.find("slimglyf: refuses it: not 1byte code file"), std::string::npos) << odd.Out;

  ProgramRun lint = Tool({"check", dir / "half.fnt"});
  // Trailing bytes are a warning, which leaves the status at 0. The same font under --strict gives
  // 3 below.
  EXPECT_EQ(lint.Status, 0) << lint.Out;
  EXPECT_NE(lint.Out.find("2 trailing bytes"), std::string::npos) << lint.Out;
  EXPECT_EQ(Tool({"check", "--strict", dir / "half.fnt"}).Status, 3);
  // The worst font decides: an error in one gives 2, though the other has only warnings.
  ProgramRun refused = Tool({"check", dir / "half.fnt", dir / "odd.fnt"});
  EXPECT_EQ(refused.Status, 2);
  EXPECT_NE(refused.Out.find("odd.fnt: error: neither editor opens it"), std::string::npos) << refused.Out;

  ASSERT_EQ(Tool({"convert", dir / "half.fnt", "-o", dir / "half.bdf"}).Status, 0);
  // The BDF was written with clear pad bits while the font still has six glyphs with set ones, so
  // diff must compare only the pixels that show.
  EXPECT_EQ(Tool({"diff", dir / "half.fnt", dir / "half.bdf"}).Status, 0);
  Bytes changed = HalfFixture({'x', 'y'});
  // Glyph 65 starts at 17 + 65 * 7 = 472, and 0x80 is the leftmost pixel of its first row. The
  // exclusive or flips it whatever it was, so exactly one pixel differs.
  changed[17 + 65 * 7] ^= 0x80;
  WriteBytes(dir / "changed.fnt", changed);
  ProgramRun diff = Tool({"diff", dir / "changed.fnt", dir / "half.bdf"});
  EXPECT_EQ(diff.Status, 1);
  EXPECT_NE(diff.Out.find("0x0041: 1 pixel differs\n"), std::string::npos) << diff.Out;
  // 0xC0 flips the two leftmost pixels of glyph 66. The change to glyph 65 is still there, so diff
  // now has two glyphs to list.
  changed[17 + 66 * 7] ^= 0xC0;
  WriteBytes(dir / "changed.fnt", changed);
  diff = Tool({"diff", dir / "changed.fnt", dir / "half.bdf"});
  EXPECT_NE(diff.Out.find("0x0042: 2 pixels differ\n"), std::string::npos) << diff.Out;

  // One of a thing is said in the singular, wherever a line counts it.
  const std::string hex = "0041:0000000018242442427E424242420000\n";
  WriteBytes(dir / "one.hex", Bytes(hex.begin(), hex.end()));
  ProgramRun one = Tool({"diff", dir / "one.hex", dir / "one.hex"});
  EXPECT_NE(one.Out.find(": 1 glyph compared, 0 differ"), std::string::npos) << one.Out;
  // At 8 pixels a row takes one byte, which brings out the singular in "1 byte a row" beside the
  // 16 bytes of the glyph.
  ASSERT_EQ(Tool({"convert", dir / "one.hex", "--cell", "8x16", "-o", dir / "narrow.fnt"}).Status, 0);
  ProgramRun narrow = Tool({"info", dir / "narrow.fnt"});
  EXPECT_NE(narrow.Out.find("(1 byte a row, 16 a glyph)"), std::string::npos) << narrow.Out;
}

TEST(GlyftoolUsage, HelpAndBadOptionsAnswerWithStatus0And1) {
  ProgramRun help = Tool({"convert", "--help"});
  EXPECT_EQ(help.Status, 0);
  EXPECT_NE(help.Out.find("--template"), std::string::npos);
  // A command without its arguments and a word that is no command both count as mistakes of use,
  // with status 1.
  EXPECT_EQ(Tool({"convert"}).Status, 1);
  EXPECT_EQ(Tool({"frobnicate"}).Status, 1);
  // The output could not be written either, but the encoding is judged first, so the status is 1
  // and not 4. The message must offer known names, sjis among them.
  ProgramRun encoding = Tool({"new", "--half", "--size", "8x16", "--encoding", "klingon", "-o", "/nonexistent/x"});
  EXPECT_EQ(encoding.Status, 1);
  EXPECT_NE(encoding.Err.find("sjis"), std::string::npos) << encoding.Err;
}

}  // namespace
