// glyftool's outline and PCF input against tools nobody here wrote: rasterize
// draws DejaVu Sans Mono (fonts-dejavu-core) pixel for pixel as otf2bdf does,
// its fonts open in the editors, and what it cannot draw or fit is counted;
// the PCF reader reads xfonts-base's fonts as pcf2bdf's BDF of them reads,
// and reads what bdftopcf makes of our BDF in every layout bdftopcf writes
// as the font it came from. A test whose font or tool is missing is skipped.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <utility>

#include "fontfile/font_format.h"
#include "glyftool/formats/font_formats.h"
#include "tests/glyftool/glyftool_test_support.h"
#include "tests/support/session_backend.h"

namespace {

const char DejaVuMono[] = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
const char ZenHei[] = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";
const char MiscFonts[] = "/usr/share/fonts/X11/misc/";

ProgramRun Shell(const std::string& command) { return RunCommand({"/bin/sh", "-c", command}); }

bool HaveTool(const std::string& name) { return FileExists("/usr/bin/" + name); }

// A glyph's lit pixels as (x, y) from its origin on the baseline, y up: the
// picture two tools must agree on whatever boxes or cells they put it in.
using Pixels = std::set<std::pair<int, int>>;

// otf2bdf's glyphs by ENCODING, placed by their BBX, and their DWIDTH.
std::map<int, Pixels> BdfPixels(const std::string& path, std::map<int, int>& advances) {
  std::map<int, Pixels> glyphs;
  Bytes bytes = ReadBytes(path);
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  std::string line;
  int code = -1, w = 0, h = 0, x = 0, y = 0;
  while (std::getline(in, line)) {
    std::sscanf(line.c_str(), "ENCODING %d", &code);
    std::sscanf(line.c_str(), "DWIDTH %d", &advances[code]);
    std::sscanf(line.c_str(), "BBX %d %d %d %d", &w, &h, &x, &y);
    if (line != "BITMAP") continue;
    Pixels& pixels = glyphs[code];
    for (int row = 0; row < h && std::getline(in, line); row++)
      for (int col = 0; col < w; col++) {
        int digit = std::stoi(line.substr(static_cast<size_t>(col / 4), 1), nullptr, 16);
        if (digit & (8 >> (col % 4))) pixels.insert({x + col, y + h - 1 - row});
      }
  }
  return glyphs;
}

// An own-format font's glyph, its baseline under row baseline.
Pixels CellPixels(const Glyph& glyph, int baseline) {
  Pixels pixels;
  for (int row = 0; row < glyph.Height; row++)
    for (int col = 0; col < glyph.Width; col++)
      if (PixelAt(glyph, col, row)) pixels.insert({col, baseline - row});
  return pixels;
}

GlyphSet ReadWith(bool (*reader)(const std::vector<uint8_t>&, GlyphSet&, ReadProblem&), const std::string& path) {
  GlyphSet set;
  ReadProblem problem;
  EXPECT_TRUE(reader(ReadBytes(path), set, problem)) << path << ":" << problem.Line << ": " << problem.Text;
  return set;
}

void ExpectSameGlyphs(const GlyphSet& a, const GlyphSet& b) {
  EXPECT_EQ(a.Codes, b.Codes);
  EXPECT_EQ(a.Family, b.Family);
  ASSERT_EQ(a.Glyphs.size(), b.Glyphs.size());
  for (size_t i = 0; i < a.Glyphs.size(); i++) {
    const Glyph& x = a.Glyphs[i];
    const Glyph& y = b.Glyphs[i];
    ASSERT_TRUE(x.Code == y.Code && x.Unicode == y.Unicode && x.Width == y.Width && x.Height == y.Height &&
                x.Bits == y.Bits)
        << "glyph " << i << " code " << x.Code;
  }
}

// The editor's screen after it opened the font and went to its last page.
std::string EditorCodeLine(const char* program, const std::string& font, const ScratchDir& dir) {
  std::string script = "key CtrlEnd\nsnap " + dir / "shown.pbm" + "\nkey Esc\nkey Esc\n";
  ProgramRun run = RunCommand({program, "-", font}, script);
  EXPECT_EQ(run.Status, 0) << run.Err;
  Bytes file = ReadBytes(dir / "shown.pbm");
  const std::string header = "P4\n640 480\n";
  if (file.size() != header.size() + 38400) return "";
  Bytes screen;
  for (size_t i = header.size(); i < file.size(); i++) screen.push_back(static_cast<uint8_t>(~file[i]));
  return ScreenText(screen.data(), 3, 0, 40);
}

// --- rasterize ------------------------------------------------------------------

// At each size, every printable ASCII glyph has otf2bdf's pixels against
// the baseline, and the default cell is as wide as otf2bdf's advance.
TEST(Rasterize, MonochromeGlyphsAreOtf2bdfsPixelForPixel) {
  if (!FileExists(DejaVuMono)) GTEST_SKIP() << "DejaVu Sans Mono is not installed (package fonts-dejavu-core)";
  if (!HaveTool("otf2bdf")) GTEST_SKIP() << "otf2bdf is not installed (package otf2bdf)";
  ScratchDir dir;
  for (int px : {9, 16, 23}) {
    SCOPED_TRACE("px " + std::to_string(px));
    // otf2bdf's status is not 0 when it succeeds: its output is what counts.
    Shell("otf2bdf -r 72 -p " + std::to_string(px) + " -o '" + dir / "ref.bdf" + "' '" + DejaVuMono + "'");
    std::map<int, int> advances;
    std::map<int, Pixels> reference = BdfPixels(dir / "ref.bdf", advances);
    ASSERT_GT(reference.size(), 95u);

    ProgramRun run = Tool({"rasterize", DejaVuMono, "--px", std::to_string(px), "--encoding", "ascii", "--codes",
                           "0x21-0x7E", "--cell", "16x40", "--baseline", "29", "-o", dir / "big.fnt", "--strict"});
    ASSERT_EQ(run.Status, 0) << run.Err << run.Out;
    EXPECT_NE(run.Out.find("94 glyphs written, 0 had no place, 0 had no source, 0 pixels clipped"), std::string::npos)
        << run.Out;
    GlyphSet font = ReadOwn(dir / "big.fnt");
    ASSERT_EQ(font.Glyphs.size(), 256u);
    for (int code = 0x21; code <= 0x7E; code++) {
      Pixels ours = CellPixels(font.Glyphs[static_cast<size_t>(code)], 29);
      EXPECT_FALSE(ours.empty()) << code;
      EXPECT_TRUE(ours == reference[code]) << "code " << code;
    }

    run = Tool({"rasterize", DejaVuMono, "--px", std::to_string(px), "--codes", "0x41-0x5A", "-o", dir / "cell.fnt"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(ReadOwn(dir / "cell.fnt").Width, advances['M']);
  }
}

// Grey drawing lights more pixels the fainter the threshold, and none that
// a darker threshold leaves dark come back lit.
TEST(Rasterize, GreyThresholdsNest) {
  if (!FileExists(DejaVuMono)) GTEST_SKIP() << "DejaVu Sans Mono is not installed (package fonts-dejavu-core)";
  ScratchDir dir;
  std::vector<Pixels> drawn;
  for (const char* threshold : {"250", "128", "1"}) {
    std::string out = dir / (std::string(threshold) + ".fnt");
    ProgramRun run = Tool({"rasterize", DejaVuMono, "--px", "20", "--encoding", "ascii", "--codes", "0x40",
                           "--threshold", threshold, "-o", out});
    ASSERT_EQ(run.Status, 0) << run.Err;
    drawn.push_back(CellPixels(ReadOwn(out).Glyphs[0x40], 0));
  }
  for (size_t i = 0; i + 1 < drawn.size(); i++) {
    EXPECT_LT(drawn[i].size(), drawn[i + 1].size());
    for (const auto& pixel : drawn[i]) EXPECT_TRUE(drawn[i + 1].count(pixel));
  }
}

// What the font lacks, what the cell cuts off and characters the encoding
// has no code for are counted; a cut-off glyph is a loss under --strict.
TEST(Rasterize, LossesAreAccounted) {
  if (!FileExists(DejaVuMono)) GTEST_SKIP() << "DejaVu Sans Mono is not installed (package fonts-dejavu-core)";
  ScratchDir dir;
  // U+4E9C is no glyph of DejaVu: a 2-byte-code font (codes as code points).
  ProgramRun run = Tool({"rasterize", DejaVuMono, "--px", "16", "--codes", "0x41,0x4E9C", "-o", dir / "w.fnt"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_NE(run.Out.find("1 code the font has no glyph for: 0x4E9C"), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find("1 glyph written, 0 had no place, 1 had no source"), std::string::npos) << run.Out;

  run = Tool({"rasterize", DejaVuMono, "--px", "16", "--cell", "5x8", "--encoding", "ascii", "--codes", "0x41-0x5A",
              "-o", dir / "small.fnt", "--strict"});
  EXPECT_EQ(run.Status, 3) << run.Err;
  EXPECT_NE(run.Out.find("26 glyphs clipped by the 5x8 cell"), std::string::npos) << run.Out;
  EXPECT_EQ(run.Out.find(" 0 pixels clipped"), std::string::npos) << run.Out;

  WriteBytes(dir / "text.txt", {'A', 'b', 0xC3, 0xA9, '\n', 0xE2, 0x82, 0xAC, '\n'});  // "Abé\n€\n"
  run = Tool({"rasterize", DejaVuMono, "--px", "16", "--encoding", "iso8859-1", "--text", dir / "text.txt", "-o",
              dir / "t.bdf"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_NE(run.Out.find("1 character of the text has no code in iso8859-1: U+20AC"), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find("3 glyphs written, 1 had no place"), std::string::npos) << run.Out;
  GlyphSet bdf = ReadWith(ReadBdf, dir / "t.bdf");
  ASSERT_EQ(bdf.Glyphs.size(), 3u);
  // The BDF holds the codes of the encoding, and says so.
  EXPECT_EQ(bdf.Glyphs[2].Code, 0xE9);
  EXPECT_EQ(bdf.Registry + "-" + bdf.CharsetEncoding, "ISO8859-1");
}

// What FreeType cannot open as an outline font, and a --text with nothing
// to draw, end with status 2 and a line naming the file; nothing is written.
TEST(Rasterize, UnusableInputWritesNothing) {
  ScratchDir dir;
  WriteBytes(dir / "words.ttf", {'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't', '\n'});
  WriteBytes(dir / "empty.txt", {'\n'});
  struct Case {
    std::string Font;
    std::vector<std::string> More;
    std::string Says;
  };
  std::vector<Case> cases = {{dir / "words.ttf", {}, "FreeType cannot open it as an outline font"}};
  if (FileExists(DejaVuMono)) {
    Bytes cut = ReadBytes(DejaVuMono);
    cut.resize(2000);
    WriteBytes(dir / "cut.ttf", cut);
    cases.push_back({dir / "cut.ttf", {}, "FreeType cannot open it as an outline font"});
    cases.push_back({DejaVuMono, {"--text", dir / "empty.txt"}, "holds no character to print"});
  }
  std::string bitmapFont = std::string(MiscFonts) + "6x13.pcf.gz";
  if (FileExists(bitmapFont)) cases.push_back({bitmapFont, {}, "a bitmap font"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Font);
    std::vector<std::string> args = {"rasterize", c.Font, "--px", "16", "-o", dir / "out.fnt"};
    args.insert(args.end(), c.More.begin(), c.More.end());
    ProgramRun run = Tool(args);
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Err.find(c.Says), std::string::npos) << run.Err;
    EXPECT_FALSE(FileExists(dir / "out.fnt"));
  }
}

// A Shift_JIS font from a CJK font: its blocks planned over the codes asked,
// the kanji drawn, and wideglyf opens it on its last code.
TEST(Rasterize, ShiftJisFontFromACjkFontOpensInWideglyf) {
  if (!FileExists(ZenHei)) GTEST_SKIP() << "WenQuanYi Zen Hei is not installed (package fonts-wqy-zenhei)";
  ScratchDir dir;
  ProgramRun run = Tool({"rasterize", ZenHei, "--px", "16", "--encoding", "sjis", "--codes", "0x8140-0x817E,0x889F-0x88FC",
                         "-o", dir / "sjis.fnt"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  GlyphSet font = ReadOwn(dir / "sjis.fnt");
  EXPECT_EQ(font.Header.CodeType, 1);
  EXPECT_EQ(font.Width, 16);
  ASSERT_EQ(font.Blocks.size(), 2u);
  EXPECT_EQ(font.Blocks[1].Start, 0x889F);
  const Glyph& kanji = font.Glyphs[0x817E - 0x8140 + 1];  // 0x889F, U+4E9C
  EXPECT_GT(LitPixels(kanji), 20);
  EXPECT_NE(EditorCodeLine(WIDEGLYF_HEADLESS, dir / "sjis.fnt", dir).find("CHAR CODE = 88"), std::string::npos);
}

// --- PCF ---------------------------------------------------------------------

// xfonts-base's fonts in Unicode, in a 1-byte and in a 2-byte encoding read
// as their pcf2bdf BDF reads.
TEST(PcfInput, XfontsBaseReadAsPcf2bdfWritesThem) {
  if (!HaveTool("pcf2bdf")) GTEST_SKIP() << "pcf2bdf is not installed (package pcf2bdf)";
  ScratchDir dir;
  struct Case {
    const char* Font;
    CodeSpace Codes;
  };
  const Case cases[] = {{"6x13.pcf.gz", CodeSpace::UnicodeOnly},
                        {"9x15B-ISO8859-1.pcf.gz", CodeSpace::ByteCodes},
                        {"jiskan16.pcf.gz", CodeSpace::TwoByteCodes}};
  for (const Case& c : cases) {
    std::string pcf = std::string(MiscFonts) + c.Font;
    if (!FileExists(pcf)) GTEST_SKIP() << pcf << " is not installed (package xfonts-base)";
    SCOPED_TRACE(pcf);
    ASSERT_EQ(Shell("pcf2bdf -o '" + dir / "ref.bdf" + "' '" + pcf + "'").Status, 0);
    GlyphSet ours = ReadWith(ReadPcf, pcf);
    EXPECT_EQ(ours.Codes, c.Codes);
    EXPECT_GT(ours.Glyphs.size(), 150u);
    ExpectSameGlyphs(ours, ReadWith(ReadBdf, dir / "ref.bdf"));
    // convert finds PCF by its bytes and by its name.
    ProgramRun run = Tool({"diff", pcf, dir / "ref.bdf"});
    EXPECT_EQ(run.Status, 0) << run.Out << run.Err;
  }
}

// Our BDF through bdftopcf, in each byte order, bit order, row padding and
// scan unit it writes, reads back as the font it came from, an editor's
// header and odd widths included; damaged PCF is refused by name.
TEST(PcfInput, BdftopcfLayoutsReadBackAsTheOriginal) {
  if (!HaveTool("bdftopcf")) GTEST_SKIP() << "bdftopcf is not installed (package xfonts-utils)";
  ScratchDir dir;
  FontHeader header = MakeFontHeader("PCF", "Odd 11", 11, 13, 1);
  std::vector<CodeBlock> blocks = {{0x2121, 0x2160}, {0x3021, 0x3024}};
  GlyphGeometry geometry = ComputeGlyphGeometry(header);
  Bytes glyphs(68 * geometry.GlyphBytes);
  for (size_t i = 0; i < glyphs.size(); i++) glyphs[i] = static_cast<uint8_t>(i * 29 + i / 5);
  ApplyPadMask(header, geometry, glyphs.data(), 68);
  Bytes own = BuildFontFile(header, &blocks, glyphs);
  GlyphSet original;
  int32_t pad = 0;
  ReadProblem problem;
  ASSERT_TRUE(ReadOwnFont(own, original, pad, problem)) << problem.Text;
  WriteBytes(dir / "ours.bdf", WriteBdf(original));
  GlyphSet viaBdf = ReadWith(ReadBdf, dir / "ours.bdf");
  // Glyph padding 8 is left out: bdftopcf writes such fonts wrongly (as
  // pcf2bdf shows too).
  for (const char* layout : {"-p1 -u1 -m -M", "-p2 -u2 -l -L", "-p4 -u4 -l -L", "-p4 -u4 -m -L", "-p4 -u2 -l -M",
                             "-p2 -u1 -m -L", "-p4 -u4 -t"}) {
    SCOPED_TRACE(layout);
    ASSERT_EQ(Shell(std::string("bdftopcf ") + layout + " -o '" + dir / "ours.pcf" + "' '" + dir / "ours.bdf" + "'").Status,
              0);
    GlyphSet back = ReadWith(ReadPcf, dir / "ours.pcf");
    ExpectSameGlyphs(viaBdf, back);
    EXPECT_TRUE(WriteOwnFont(back) == own);
  }
  ASSERT_EQ(Shell("gzip -9n < '" + dir / "ours.pcf" + "' > '" + dir / "ours.pcf.gz" + "'").Status, 0);
  ProgramRun run = Tool({"convert", dir / "ours.pcf.gz", "-o", dir / "back.fnt"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_TRUE(ReadBytes(dir / "back.fnt") == own);

  // Cut anywhere, the file is refused (never read past its end) and convert
  // names it and writes nothing.
  Bytes pcf = ReadBytes(dir / "ours.pcf");
  for (size_t cut : {size_t{0}, size_t{3}, size_t{20}, pcf.size() / 3, pcf.size() / 2, pcf.size() * 3 / 4}) {
    Bytes shortened(pcf.begin(), pcf.begin() + static_cast<ptrdiff_t>(cut));
    GlyphSet set;
    problem = ReadProblem();
    EXPECT_FALSE(ReadPcf(shortened, set, problem)) << cut;
    EXPECT_NE(problem.Text, "") << "refused without a reason, cut at " << cut;
  }
  Bytes damaged(pcf.begin(), pcf.begin() + static_cast<ptrdiff_t>(pcf.size() / 2));
  WriteBytes(dir / "cut.pcf", damaged);
  run = Tool({"convert", dir / "cut.pcf", "-o", dir / "cut.fnt"});
  EXPECT_EQ(run.Status, 2);
  EXPECT_NE(run.Err.find("cut.pcf: not a valid pcf font"), std::string::npos) << run.Err;
  EXPECT_FALSE(FileExists(dir / "cut.fnt"));
}

// A PCF whose rows have bits set past a glyph's width (one its reader's fuzz
// target found) reads as pixels only within the width, and as the same
// glyphs from its own BDF.
TEST(PcfInput, BitsPastAGlyphsWidthAreNoPixels) {
  GlyphSet set = ReadWith(ReadPcf, PAD_BITS_PCF);
  bool narrow = false;
  for (const Glyph& glyph : set.Glyphs) {
    if (glyph.Width % 8 == 0) continue;
    narrow = true;
    size_t rowBytes = static_cast<size_t>(RowBytesOf(glyph.Width));
    for (int row = 0; row < glyph.Height; row++)
      EXPECT_EQ(glyph.Bits[row * rowBytes + rowBytes - 1] & ~PadMask(static_cast<int8_t>(glyph.Width % 8)), 0)
          << "code " << glyph.Code << " row " << row;
  }
  EXPECT_TRUE(narrow);
  GlyphSet back;
  ReadProblem problem;
  ASSERT_TRUE(ReadBdf(WriteBdf(set), back, problem)) << problem.Text;
  ExpectSameGlyphs(set, back);
}

}  // namespace
