// What convert writes as a console font (PSF) and as raw cells, and what its
// account says of it: a font named only by Unicode packed into the slots a
// console loads, one slot a bitmap, its Unicode table read back by kbd's
// psfgettable; padding counted as blank fillers; blank glyphs that find no
// place not counted as lost; codes that nothing fills counted as having no
// source; on small fonts made here and on Debian's Terminus, GB 2312 and
// console fonts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>

#include "glyftool/formats/font_formats.h"
#include "tests/glyftool/glyftool_test_support.h"

namespace {

// The account line's counts, by the words after each number.
struct Counts {
  int Written = -1, NoPlace = -1, NoSource = -1, Fillers = -1;
};

Counts CountsOf(const ProgramRun& run, const std::string& path) {
  std::istringstream lines(run.Out);
  std::string line, found;
  while (std::getline(lines, line))
    if (line.rfind(path + ": ", 0) == 0) found = line.substr(path.size() + 2);
  Counts counts;
  std::istringstream clauses(found);
  std::string clause;
  while (std::getline(clauses, clause, ',')) {
    int number = std::atoi(clause.c_str());
    if (clause.find("written") != std::string::npos) counts.Written = number;
    if (clause.find("had no place") != std::string::npos) counts.NoPlace = number;
    if (clause.find("had no source") != std::string::npos) counts.NoSource = number;
    if (clause.find("blank filler") != std::string::npos) counts.Fillers = number;
  }
  return counts;
}

bool Says(const ProgramRun& run, const std::string& text) { return run.Out.find(text) != std::string::npos; }

// A BDF of 8x4 glyphs, each given by its ENCODING and its four rows.
struct BdfGlyph {
  int Code;
  int Rows[4];
};

std::string MakeBdf(const std::vector<BdfGlyph>& glyphs, const std::string& registry = "ISO10646") {
  std::ostringstream bdf;
  bdf << "STARTFONT 2.1\nFONT t\nSIZE 4 75 75\nFONTBOUNDINGBOX 8 4 0 0\nSTARTPROPERTIES 4\n"
      << "CHARSET_REGISTRY \"" << registry << "\"\nCHARSET_ENCODING \"1\"\nFONT_ASCENT 4\nFONT_DESCENT 0\n"
      << "ENDPROPERTIES\nCHARS " << glyphs.size() << "\n";
  for (const BdfGlyph& glyph : glyphs) {
    bdf << "STARTCHAR g" << glyph.Code << "\nENCODING " << glyph.Code << "\nSWIDTH 500 0\nDWIDTH 8 0\nBBX 8 4 0 0\n"
        << "BITMAP\n";
    for (int row : glyph.Rows) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02X", row);
      bdf << hex << "\n";
    }
    bdf << "ENDCHAR\n";
  }
  bdf << "ENDFONT\n";
  return bdf.str();
}

void WriteText(const std::string& path, const std::string& text) { WriteBytes(path, Bytes(text.begin(), text.end())); }

// The glyph count a PSF file's own header gives.
int SlotsOf(const Bytes& file) {
  if (file[0] == 0x36) return file[2] & 1 ? 512 : 256;
  return file[16] | file[17] << 8 | file[18] << 16 | file[19] << 24;
}

#define NEED_PSFGETTABLE() \
  if (ToolPath("psfgettable").empty()) GTEST_SKIP() << "psfgettable (kbd) is not installed"

// A (U+0041) and Cyrillic A (U+0410) drawn alike, the degree sign also drawn
// as control code U+0007, two blanks (space, no-break space), and U+0100.
const std::vector<BdfGlyph> SharingFont = {
    {0x41, {0x18, 0x24, 0x3C, 0x24}}, {0x410, {0x18, 0x24, 0x3C, 0x24}}, {0x07, {0x30, 0x48, 0x30, 0x00}},
    {0xB0, {0x30, 0x48, 0x30, 0x00}}, {0x20, {0, 0, 0, 0}},              {0xA0, {0, 0, 0, 0}},
    {0x100, {0x3C, 0x00, 0x3C, 0x24}}};

TEST(PsfOutput, AUnicodeFontIsPackedOneSlotABitmapInTheSlotsAConsoleLoads) {
  NEED_PSFGETTABLE();
  ScratchDir dir;
  WriteText(dir / "s.bdf", MakeBdf(SharingFont));
  WriteText(dir / "a.txt", "A\xC2\xB0 \xF0\x9F\x98\x80\n");  // A, degree, space, an emoji the font lacks
  struct Case {
    std::vector<std::string> Args;
    std::string Note;
    Counts Expected;
    std::map<int, std::vector<uint32_t>> Table;  // the slots that name code points
  } cases[] = {
      {{}, "written as PSF2 (256 glyphs of 8x4)", {4, 0, 0, 252},
       {{0x00, {0x100}}, {0x20, {0x20, 0xA0}}, {0x41, {0x41, 0x410}}, {0xB0, {0x07, 0xB0}}}},
      {{"--to", "psf1"}, "written as PSF1 (256 glyphs of 8x4)", {4, 0, 0, 252},
       {{0x00, {0x100}}, {0x20, {0x20, 0xA0}}, {0x41, {0x41, 0x410}}, {0xB0, {0x07, 0xB0}}}},
      {{"--codes", "0x41,0x100,0x42"}, "written as PSF2", {2, 0, 1, 254}, {{0x00, {0x100}}, {0x41, {0x41}}}},
      {{"--text", dir / "a.txt"}, "written as PSF2", {3, 0, 1, 253}, {{0x20, {0x20}}, {0x41, {0x41}}, {0xB0, {0xB0}}}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"convert", dir / "s.bdf", "-o", dir / "s.psf"};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    std::string what = c.Args.empty() ? "no options" : c.Args[0];
    ProgramRun run = Tool(args);
    ASSERT_EQ(run.Status, 0) << what << ": " << run.Err;
    EXPECT_TRUE(Says(run, c.Note)) << what << ": " << run.Out;
    Counts counts = CountsOf(run, dir / "s.psf");
    EXPECT_EQ(counts.Written, c.Expected.Written) << what << ": " << run.Out;
    EXPECT_EQ(counts.NoPlace, c.Expected.NoPlace) << what;
    EXPECT_EQ(counts.NoSource, c.Expected.NoSource) << what;
    EXPECT_EQ(counts.Fillers, c.Expected.Fillers) << what;
    EXPECT_EQ(SlotsOf(ReadBytes(dir / "s.psf")), 256) << what;
    std::map<int, std::vector<uint32_t>> named;
    for (const auto& [slot, points] : PsfgettableTable(dir / "s.psf"))
      if (!points.empty()) named[slot] = points;
    EXPECT_EQ(named, c.Table) << what;
  }
}

TEST(PsfOutput, MoreGlyphsThanAConsoleLoadsTakeOneSlotEach) {
  NEED_PSFGETTABLE();
  ScratchDir dir;
  struct Case {
    int Glyphs;
    int Slots;
    bool Over512;
  } cases[] = {{256, 256, false}, {300, 512, false}, {600, 600, true}};
  for (const Case& c : cases) {
    std::vector<BdfGlyph> glyphs;
    // Distinct bitmaps at code points from U+0400 on, none below 256.
    for (int i = 0; i < c.Glyphs; i++) glyphs.push_back({0x400 + i, {i & 0xFF, i >> 8, 0x81, 0}});
    WriteText(dir / "m.bdf", MakeBdf(glyphs));
    ProgramRun run = Tool({"convert", dir / "m.bdf", "-o", dir / "m.psf"});
    ASSERT_EQ(run.Status, 0) << c.Glyphs << ": " << run.Err;
    EXPECT_EQ(Says(run, "a console loads at most 512"), c.Over512) << run.Out;
    Counts counts = CountsOf(run, dir / "m.psf");
    EXPECT_EQ(counts.Written, c.Glyphs) << run.Out;
    EXPECT_EQ(counts.Fillers, c.Slots - c.Glyphs) << run.Out;
    EXPECT_EQ(SlotsOf(ReadBytes(dir / "m.psf")), c.Slots);
    // In code point order from slot 0.
    std::map<int, std::vector<uint32_t>> table = PsfgettableTable(dir / "m.psf");
    EXPECT_EQ(table[0], std::vector<uint32_t>{0x400});
    EXPECT_EQ(table[c.Glyphs - 1], std::vector<uint32_t>{static_cast<uint32_t>(0x400 + c.Glyphs - 1)});
  }
  // PSF1 has no place for more than 512.
  ProgramRun psf1 = Tool({"convert", dir / "m.bdf", "-o", dir / "m1.psf", "--to", "psf1"});
  EXPECT_EQ(psf1.Status, 4) << psf1.Out;
  EXPECT_NE(psf1.Err.find("PSF1 holds 512 glyphs at most"), std::string::npos) << psf1.Err;
}

// Positions that are codes: gaps are padding, a glyph below --first or with
// no code has no place and is named, unless it is blank.
TEST(PsfOutput, PaddingIsCountedAndLostGlyphsNamedButBlanksAreNoLoss) {
  ScratchDir dir;
  WriteText(dir / "c.bdf", MakeBdf({{0x41, {1, 2, 3, 4}}, {0x43, {5, 6, 7, 8}}, {0x40, {0, 0, 0, 0}}}, "ISO8859"));
  WriteText(dir / "u.bdf", MakeBdf({{0x4E00, {0, 0, 0, 0}}, {0x4E01, {1, 2, 3, 4}}, {0x41, {5, 6, 7, 8}}}));
  struct Case {
    std::vector<std::string> Args;
    std::string Out;
    Counts Expected;
    std::string Note;  // "" when none is looked for
  } cases[] = {
      // Cells from code 0: 0x00-0x3F and 0x42 are padding.
      {{dir / "c.bdf", "--to", "raw"}, "c.raw", {3, 0, 0, 65}, ""},
      {{dir / "c.bdf", "--to", "raw", "--first", "0x42"}, "c.raw", {1, 1, 0, 1}, "1 glyph had no place: 0x41"},
      {{dir / "c.bdf", "--to", "raw", "--first", "0x42", "--codes", "0x42-0x44"}, "c.raw", {1, 0, 2, 0},
       "2 codes chosen that the source has no glyph for: 0x42 0x44"},
      {{dir / "c.bdf"}, "c.psf", {3, 0, 0, 253}, "written as PSF2 (256 glyphs of 8x4)"},
      // U+4E00 and U+4E01 have no code in code page 437; only the drawn one is lost.
      {{dir / "u.bdf", "--encoding", "cp437", "--to", "psf2"}, "u.psf", {1, 1, 0, 255},
       "1 glyph had no place: U+4E01"},
      {{dir / "u.bdf", "--encoding", "cp437"}, "u.fnt", {1, 1, 255, 0}, "1 glyph had no place: U+4E01"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"convert"};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    args.insert(args.end(), {"-o", dir / c.Out});
    std::string what = c.Out + " " + std::to_string(c.Args.size());
    ProgramRun run = Tool(args);
    ASSERT_EQ(run.Status, 0) << what << ": " << run.Err;
    Counts counts = CountsOf(run, dir / c.Out);
    EXPECT_EQ(counts.Written, c.Expected.Written) << what << ": " << run.Out;
    EXPECT_EQ(counts.NoPlace, c.Expected.NoPlace) << what;
    EXPECT_EQ(counts.NoSource, c.Expected.NoSource) << what;
    EXPECT_EQ(counts.Fillers, c.Expected.Fillers) << what;
    if (!c.Note.empty()) {
      EXPECT_TRUE(Says(run, c.Note)) << what << ": " << run.Out;
    }
  }
}

TEST(PsfOutput, TerminusAsAConsoleFontHoldsEachCodePointOnceInAFewKilobytes) {
  NEED_PSFGETTABLE();
  const std::string pcf = "/usr/share/fonts/X11/misc/ter-u16n_unicode.pcf.gz";
  if (!FileExists(pcf) || ToolPath("pcf2bdf").empty()) GTEST_SKIP() << "needs xfonts-terminus and pcf2bdf";
  ScratchDir dir;
  ProgramRun bdf = RunCommand({"/bin/sh", "-c", "gzip -dc " + pcf + " | pcf2bdf -o " + dir / "t.bdf"});
  ASSERT_EQ(bdf.Status, 0) << bdf.Err;
  GlyphSet source;
  ReadProblem problem;
  ASSERT_TRUE(ReadBdf(ReadBytes(dir / "t.bdf"), source, problem)) << problem.Text;
  ProgramRun run = Tool({"convert", dir / "t.bdf", "-o", dir / "t.psf"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  Bytes psf = ReadBytes(dir / "t.psf");
  Counts counts = CountsOf(run, dir / "t.psf");
  std::map<int, std::vector<uint32_t>> table = PsfgettableTable(dir / "t.psf");
  EXPECT_EQ(SlotsOf(psf), counts.Written);
  EXPECT_EQ(static_cast<int>(table.size()), counts.Written);
  EXPECT_EQ(counts.NoPlace, 0);
  EXPECT_EQ(counts.Fillers, 0);
  EXPECT_LT(counts.Written, static_cast<int>(source.Glyphs.size()));  // glyphs drawn alike share
  EXPECT_TRUE(Says(run, "a console loads at most 512")) << run.Out;
  // Every code point once, in a slot of its own bits.
  std::map<uint32_t, int> slotOf;
  for (const auto& [slot, points] : table) {
    for (uint32_t point : points) {
      EXPECT_TRUE(slotOf.emplace(point, slot).second) << "U+" << std::hex << point;
    }
  }
  ASSERT_EQ(slotOf.size(), source.Glyphs.size());
  for (const Glyph& glyph : source.Glyphs) {
    ASSERT_EQ(glyph.Bits.size(), 16u);
    int slot = slotOf[glyph.Unicode.front()];
    Bytes bits(psf.begin() + 32 + slot * 16, psf.begin() + 32 + (slot + 1) * 16);
    EXPECT_EQ(bits, Bytes(glyph.Bits.begin(), glyph.Bits.end())) << "U+" << std::hex << glyph.Unicode.front();
  }
  EXPECT_EQ(table[0x41], (std::vector<uint32_t>{0x41, 0x391, 0x410}));
  // The printable Latin-1 characters at their own positions.
  for (uint32_t c = 0x20; c < 0x7F; c++) EXPECT_EQ(slotOf[c], static_cast<int>(c)) << "U+" << std::hex << c;
}

// GB 2312's font holds blank glyphs at row/cell codes GB 2312 lacks: no loss.
TEST(PsfOutput, BlankGlyphsOfCodesAnEncodingLacksAreNoLossInAStrictConversion) {
  const std::string pcf = "/usr/share/fonts/X11/misc/gb16st.pcf.gz";
  if (!FileExists(pcf)) GTEST_SKIP() << "needs xfonts-intl-chinese";
  ScratchDir dir;
  ProgramRun run = Tool({"convert", pcf, "-o", dir / "a.fnt", "--encoding", "gb2312", "--strict"});
  EXPECT_EQ(run.Status, 0) << run.Out << run.Err;
  Counts counts = CountsOf(run, dir / "a.fnt");
  EXPECT_EQ(counts.Written, 7445) << run.Out;
  EXPECT_EQ(counts.NoPlace, 0);
}

// A console font of 512 glyphs through an 8-bit code page: every code of the
// code page the font has in a cell is written or had no source.
TEST(PsfOutput, CodesOfACodePageThatAConsoleFontLacksHadNoSource) {
  const std::string font = "/usr/share/consolefonts/Uni2-Fixed16.psf.gz";
  if (!FileExists(font)) GTEST_SKIP() << "needs console-setup-linux";
  ScratchDir dir;
  ProgramRun run = Tool({"convert", font, "-o", dir / "x.fnt", "--encoding", "cp437"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  Counts counts = CountsOf(run, dir / "x.fnt");
  EXPECT_EQ(counts.Written, 218) << run.Out;
  // A half-width font holds codes 0..255; a 2-byte-code font none at 0.
  GlyphSet written = ReadOwn(dir / "x.fnt");
  int codes = written.Header.CodeType == 0 ? 256 : 255;
  EXPECT_EQ(counts.Written + counts.NoSource, codes) << run.Out;
  EXPECT_TRUE(Says(run, "had no place: U+00A9")) << run.Out;
}

}  // namespace
