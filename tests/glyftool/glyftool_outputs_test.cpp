// What glyftool writes, checked as a user relies on it: every writer's
// output read back by glyftool itself (codes at the edges of what each
// format holds), output that never arrived (a full disk behind standard
// output, a picture too large) ending with status 4 and the reason, and an
// editor's save in place that a kill interrupted ended before a font is read.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "glyftool/formats/font_formats.h"
#include "tests/glyftool/glyftool_test_support.h"

namespace {

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A proportional BDF of three glyphs in Unicode: a mark of no width left of
// its origin, a narrow letter, a wide one.
std::string ProportionalBdf() {
  return "STARTFONT 2.1\nFONT -Test-Pro-Medium-R-Normal--8-80-75-75-P-50-ISO10646-1\nSIZE 8 75 75\n"
         "FONTBOUNDINGBOX 8 8 -2 -1\nSTARTPROPERTIES 2\nCHARSET_REGISTRY \"ISO10646\"\nCHARSET_ENCODING \"1\"\n"
         "ENDPROPERTIES\nCHARS 3\n"
         "STARTCHAR grave\nENCODING 768\nDWIDTH 0 0\nBBX 2 1 -2 6\nBITMAP\nC0\nENDCHAR\n"
         "STARTCHAR i\nENCODING 105\nDWIDTH 2 0\nBBX 1 5 0 0\nBITMAP\n80\n00\n80\n80\n80\nENDCHAR\n"
         "STARTCHAR m\nENCODING 109\nDWIDTH 6 0\nBBX 5 4 0 0\nBITMAP\nD8\nA8\nA8\nA8\nENDCHAR\n"
         "ENDFONT\n";
}

// The glyphs glyftool reads back from a font it wrote, as converting it
// again counts them.
int GlyphsReadBack(const std::string& font, const std::vector<std::string>& extra, const std::string& back) {
  std::vector<std::string> args = {"convert", font};
  args.insert(args.end(), extra.begin(), extra.end());
  args.insert(args.end(), {"-o", back});
  ProgramRun run = Tool(args);
  EXPECT_EQ(run.Status, 0) << font << ": " << run.Err;
  size_t at = run.Out.find(back + ": ");
  return at == std::string::npos ? -1 : std::stoi(run.Out.substr(at + back.size() + 2));
}

}  // namespace

// Each writer's file is one its own reader takes, holding the glyphs the
// account says were written: codes past 16 bits in a BDF, code points past
// the BMP in a .hex, a proportional font in every fixed-cell format.
TEST(GlyftoolOutputs, EveryWriterWritesWhatItsReaderReadsBack) {
  ScratchDir dir;
  WriteText(dir / "high.raw", std::string(3 * 16, '\x18'));
  WriteText(dir / "pro.bdf", ProportionalBdf());
  struct Case {
    std::vector<std::string> Convert;
    std::string Output;
    std::vector<std::string> ReadWith;
    int Glyphs;
  };
  const Case cases[] = {
      {{dir / "high.raw", "--cell", "8x16", "--first", "0x10000"}, "high.bdf", {}, 3},
      {{dir / "high.raw", "--cell", "8x16", "--first", "0x7FFFFFF0"}, "top.bdf", {}, 3},
      {{dir / "high.raw", "--cell", "8x16", "--first", "0x1F600"}, "high.hex", {}, 3},
      {{dir / "pro.bdf"}, "pro2.bdf", {}, 3},
      {{dir / "pro.bdf"}, "pro.hex", {"--cell", "8x8"}, 3},
      // Read back, a console font's blank slots that its table names no
      // character for are no glyphs.
      {{dir / "pro.bdf"}, "pro.psf", {}, 3},
      {{dir / "pro.bdf", "--to", "psf1", "--cell", "8x8"}, "pro1.psf", {}, 3},
      {{dir / "pro.bdf", "--encoding", "iso8859-1", "--name", "PRO"}, "pro.fnt", {}, 256},
      {{dir / "pro.bdf", "--cell", "8x8"}, "pro.raw", {"--cell", "8x8"}, 769},  // cells from code 0 to U+0300
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Output);
    std::vector<std::string> args = {"convert"};
    args.insert(args.end(), c.Convert.begin(), c.Convert.end());
    args.insert(args.end(), {"-o", dir / c.Output});
    ProgramRun run = Tool(args);
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out.find(" 0 glyphs written"), std::string::npos) << run.Out;
    EXPECT_EQ(GlyphsReadBack(dir / c.Output, c.ReadWith, dir / "back.bdf"), c.Glyphs);
  }
}

// Whatever a command prints, its help too, it ends with status 4 and the
// reason, said once, when standard output could not take it (a full disk, a
// closed descriptor), and never says it wrote what it did not.
TEST(GlyftoolOutputs, AFullDiskBehindStandardOutputIsNotWritten) {
  ScratchDir dir;
  WriteText(dir / "pro.bdf", ProportionalBdf());
  ASSERT_EQ(Tool({"convert", dir / "pro.bdf", "--encoding", "iso8859-1", "-o", dir / "pro.fnt"}).Status, 0);
  ASSERT_EQ(Tool({"convert", dir / "pro.bdf", "--encoding", "iso8859-1", "-o", dir / "extra.fnt"}).Status, 0);
  const std::string font = dir / "pro.fnt";
  const std::vector<std::vector<std::string>> commands = {
      {"info", font},
      {"info", "--json", font},
      {"check", font},
      {"diff", font, dir / "pro.bdf", "--encoding", "iso8859-1"},
      {"convert", font, "--to", "bdf", "-o", "-"},
      {"convert", font, "--to", "psf2", "-o", "-"},
      {"export-c", font, "-o", "-"},
      {"sheet", font, "-o", "-"},
      {"render", font, "--text", "mim", "-o", "-"},
      {"new", "--half", "--size", "8x8", "-o", "-"},
      {"resize", font, "--size", "10x12", "-o", "-"},
      {"merge", font, dir / "extra.fnt", "-o", "-"},
      {"subset", font, "--codes", "0x41-0x5A", "-o", "-"},
      {"--help"},
      {"convert", "--help"},
  };
  struct Behind {
    const char* Redirection;
    const char* Reason;
  };
  const Behind behinds[] = {{" > /dev/full", "No space left on device"}, {" >&-", "Bad file descriptor"}};
  for (const std::vector<std::string>& command : commands)
    for (const Behind& behind : behinds) {
      std::string line = std::string("exec '") + GlyftoolPath() + "'";
      for (const std::string& arg : command) line += " '" + arg + "'";
      SCOPED_TRACE(line + behind.Redirection);
      ProgramRun run = RunCommand({"/bin/sh", "-c", line + behind.Redirection});
      EXPECT_EQ(run.Status, 4) << run.Err;
      EXPECT_NE(run.Err.find(behind.Reason), std::string::npos) << run.Err;
      EXPECT_EQ(run.Err.find("not written", run.Err.find("not written") + 1), std::string::npos) << run.Err;
      EXPECT_EQ(run.Err.find("glyphs written"), std::string::npos) << run.Err;
    }
}

// A sheet larger than a PNG may be is output that was not written: status 4.
TEST(GlyftoolOutputs, ASheetTooLargeIsNotWritten) {
  ScratchDir dir;
  std::string bdf = "STARTFONT 2.1\nFONTBOUNDINGBOX 127 127 0 0\nCHARS 2\n";
  for (int code : {0, 255}) {
    bdf += "STARTCHAR c\nENCODING " + std::to_string(code) + "\nDWIDTH 127 0\nBBX 1 1 0 0\nBITMAP\n80\nENDCHAR\n";
  }
  WriteText(dir / "big.bdf", bdf + "ENDFONT\n");
  ProgramRun run = Tool({"sheet", dir / "big.bdf", "--scale", "16", "-o", dir / "big.png"});
  EXPECT_EQ(run.Status, 4) << run.Err;
  EXPECT_NE(run.Err.find("not written: the sheet would be"), std::string::npos) << run.Err;
  EXPECT_FALSE(std::ifstream(dir / "big.png").good());
}

// An editor killed while it overwrote a font in place leaves the new content
// beside it and a marker naming it: glyftool ends that save before it reads
// the font, says so, and reads the whole new font; where neither copy is
// whole it reads nothing.
TEST(GlyftoolOutputs, AnInterruptedSaveIsEndedBeforeTheFontIsRead) {
  struct Case {
    const char* Name;
    bool CopiesWhole;
    int Status;
    const char* Says;
  };
  const Case cases[] = {{"new copy whole", true, 0, "font.fnt: an interrupted save was completed"},
                        {"no whole copy", false, 2, "an interrupted save could not be ended"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ScratchDir dir;
    const std::string font = dir / "font.fnt", renewed = dir / ".font.fnt.new-abcdef", old = dir / ".font.fnt.old-abcdef";
    ASSERT_EQ(Tool({"new", "--half", "--size", "8x8", "--name", "OLD", "-o", font}).Status, 0);
    ASSERT_EQ(Tool({"new", "--half", "--size", "8x8", "--name", "NEW", "-o", renewed}).Status, 0);
    // The new content differs at both ends: its Name, and its last glyph drawn.
    Bytes before = ReadBytes(font), after = ReadBytes(renewed);
    std::fill(after.end() - 8, after.end(), 0xFF);
    WriteBytes(renewed, after);
    WriteBytes(old, before);
    LeaveSaveMarker(font, ".font.fnt.new-abcdef", ".font.fnt.old-abcdef");
    // Killed half way through the font.
    Bytes torn(after.begin(), after.begin() + static_cast<long>(after.size() / 2));
    torn.insert(torn.end(), before.begin() + static_cast<long>(after.size() / 2), before.end());
    WriteBytes(font, torn);
    if (!c.CopiesWhole) {
      WriteBytes(renewed, {1});
      WriteBytes(old, {2});
    }
    ProgramRun run = Tool({"info", font});
    EXPECT_EQ(run.Status, c.Status) << run.Err;
    EXPECT_NE(run.Err.find(c.Says), std::string::npos) << run.Err;
    if (c.CopiesWhole) {
      EXPECT_EQ(ReadBytes(font), after);
      EXPECT_NE(run.Out.find("NEW"), std::string::npos) << run.Out;
    } else {
      EXPECT_EQ(ReadBytes(font), torn);
    }
  }
}

// A font read in pieces (a plain PCF, a .hex, an outline font) whose disk
// fails at a read after the first: the command ends with the reason and
// status 2, and writes nothing, whichever read fails.
TEST(GlyftoolInputs, AReadThatFailsPartWayEndsTheCommandWithTheReason) {
  if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  auto shell = [](const std::string& command) { return RunCommand({"/bin/sh", "-c", command}); };
  if (shell("command -v bdftopcf >/dev/null").Status != 0) GTEST_SKIP() << "bdftopcf is not installed (xfonts-utils)";
  const std::string outline = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
  ScratchDir dir;
  // X's compiler takes the BDF as glyftool writes it.
  WriteText(dir / "source.bdf", ProportionalBdf());
  ASSERT_EQ(Tool({"convert", dir / "source.bdf", "-o", dir / "font.bdf"}).Status, 0);
  ASSERT_EQ(shell("bdftopcf -o '" + dir / "font.pcf" + "' '" + dir / "font.bdf" + "' 2>/dev/null").Status, 0);
  // A .hex long enough to be read in many pieces.
  std::string hex;
  for (int code = 0x4E00; code < 0x4E00 + 20000; code++) {
    char line[48];
    std::snprintf(line, sizeof line, "%04X:%032X\n", code, code);
    hex += line;
  }
  WriteText(dir / "font.hex", hex);
  struct Case {
    std::string Name, Font;
    std::vector<std::string> Command;  // the font goes first, the output last
  };
  std::vector<Case> cases = {{"PCF", dir / "font.pcf", {"convert"}},
                             {"hex", dir / "font.hex", {"convert"}}};
  if (FileExists(outline)) cases.push_back({"outline font", outline, {"rasterize"}});
  for (const Case& c : cases) {
    for (int failing : {2, 3}) {
      SCOPED_TRACE(c.Name + ", read " + std::to_string(failing));
      std::string out = dir / (c.Name == "outline font" ? "drawn.fnt" : "out.bdf");
      // The leak check cannot run under a tracer.
      std::vector<std::string> argv = {"/usr/bin/env", "ASAN_OPTIONS=detect_leaks=0", "/usr/bin/strace", "-f",
                                       "-o", "/dev/null", "-P", c.Font, "-e",
                                       "trace=pread64,read", "-e",
                                       "inject=pread64,read:error=EIO:when=" + std::to_string(failing), GlyftoolPath()};
      argv.insert(argv.end(), c.Command.begin(), c.Command.end());
      argv.push_back(c.Font);
      if (c.Name == "outline font") argv.insert(argv.end(), {"--px", "16", "--codes", "0x20-0x7E"});
      argv.insert(argv.end(), {"-o", out});
      ProgramRun run = RunCommand(argv);
      EXPECT_EQ(run.Status, 2) << run.Err;
      EXPECT_NE(run.Err.find("Input/output error"), std::string::npos) << run.Err;
      EXPECT_FALSE(FileExists(out)) << "a file was written from a font not wholly read";
    }
  }
}

// Outline fonts are told by their first bytes: an sfnt version with a table
// directory of named tables, or a collection's tag and version. An editors'
// font whose ID starts as one does is still the editors'.
TEST(GlyftoolFormats, AnOutlineFontIsToldByItsFirstBytes) {
  // An sfnt version, one table, its record named "head".
  auto sfnt = [](const std::string& version) {
    std::string bytes = version + std::string("\0\1\0\x10\0\0\0\0", 8) + "head" + std::string(12, '\0');
    return Bytes(bytes.begin(), bytes.end());
  };
  auto text = [](const std::string& bytes) { return Bytes(bytes.begin(), bytes.end()); };
  auto editorsFont = [] {
    Bytes font = MakeHalfWidthFont(8, 16, [](int, int) { return 0; });
    std::copy_n("true16", 6, font.begin());
    return font;
  };
  struct Case {
    const char* Name;
    Bytes Start;
    FontFormat Format;
  };
  const Case cases[] = {
      {"TrueType", sfnt(std::string("\0\1\0\0", 4)), FontFormat::Outline},
      {"OpenType", sfnt("OTTO"), FontFormat::Outline},
      {"Apple TrueType", sfnt("true"), FontFormat::Outline},
      {"PostScript in sfnt", sfnt("typ1"), FontFormat::Outline},
      {"collection", text(std::string("ttcf\0\1\0\0\0\0\0\1\0\0\0\x10", 16)), FontFormat::Outline},
      {"collection version 2", text(std::string("ttcf\0\2\0\0\0\0\0\1\0\0\0\x10", 16)), FontFormat::Outline},
      {"no table", text(std::string("OTTO\0\0\0\0\0\0\0\0", 12)), FontFormat::Unknown},
      {"a directory longer than the file", text(std::string("OTTO\0\2\0\0\0\0\0\0head", 16)), FontFormat::Unknown},
      {"an editors' font with the ID true16", editorsFont(), FontFormat::Unknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(FormatOfBytes(c.Start), c.Format);
  }
}

// The table of formats is the one place a format is known: each name and
// extension leads back to its row, convert's help names every format, and
// what convert writes in each format its row's reader reads, its bytes
// telling the format where the format has a magic.
TEST(GlyftoolFormats, EachRowOfTheTableReadsWhatConvertWritesAndHelpNamesIt) {
  ScratchDir dir;
  WriteText(dir / "pro.bdf", ProportionalBdf());
  ProgramRun help = Tool({"convert", "--help"});
  ASSERT_EQ(help.Status, 0) << help.Err;
  for (const FormatInfo& row : AllFormats()) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(FormatNamed(row.Name), row.Format);
    EXPECT_STREQ(FormatName(row.Format), row.Name);
    EXPECT_NE(help.Out.find(std::string("  ") + row.Name + " "), std::string::npos) << help.Out;
    EXPECT_NE(help.Out.find(row.Help), std::string::npos) << help.Out;
    std::string extensions = std::string(row.Extensions) + " ";
    for (size_t start = 0, end; (end = extensions.find(' ', start)) != std::string::npos; start = end + 1) {
      if (end == start) continue;
      std::string name = "font." + extensions.substr(start, end - start);
      EXPECT_EQ(FormatOfName(name), row.Format) << name;
      EXPECT_EQ(FormatOfName("FONT" + name.substr(4) + ".gz"), row.Format) << name;
    }
    if (row.NotWritten != nullptr) continue;
    const std::string out = dir / (std::string("out.") + row.Name);
    ProgramRun run = Tool({"convert", dir / "pro.bdf", "--to", row.Name, "--cell", "8x8", "--encoding", "iso8859-1",
                           "--name", "PRO", "-o", out});
    ASSERT_EQ(run.Status, 0) << run.Err;
    Bytes bytes = ReadBytes(out);
    if (row.Looks != nullptr) {
      EXPECT_TRUE(row.Looks(bytes));
      EXPECT_EQ(FormatOfBytes(bytes), row.Format);
    }
    ReadOptions cell;
    cell.CellWidth = 8;
    cell.CellHeight = 8;
    GlyphSet set;
    int32_t padBits = 0;
    ReadProblem problem;
    EXPECT_TRUE(row.Read(bytes, cell, set, padBits, problem)) << problem.Text;
    EXPECT_FALSE(set.Glyphs.empty());
  }
}
