// glyftool's command line as a user meets it around the fonts themselves:
// what check and info say of fonts of other formats and of odd headers,
// sources with no glyph, gzip streams too large or cut short, WxH options,
// text that is no UTF-8, JSON a JSON reader takes, and standard input,
// standard output, devices and terminals as the files read and written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "glyftool/formats/font_formats.h"
#include "glyftool/formats/gzip_stream.h"
#include "tests/glyftool/glyftool_test_support.h"

namespace {

// An empty part is found in any text, so a case with an empty expected string would pass whatever
// the tool printed.
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Counts newline characters, so a last line without its newline is not counted. A count of 1
// together with a match that ends in a newline shows the message is a single line and nothing
// follows it.
size_t LinesOf(const std::string& text) {
  size_t lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

// 6x9 glyphs, each drawn from its code, so that two conversions that differ
// in any glyph differ in their bytes.
Bytes HalfFont() {
  // At 6 pixels a row takes one byte, and the mask 0xFC keeps its top six bits: glyph 65, row 0 is
  // 325, cut to 0x45 and masked to 0x44. The two pad bits stay clear, so a font converted there
  // and back can be compared with HalfFont() directly.
  return MakeHalfWidthFont(6, 9, [](int g, int k) { return static_cast<uint8_t>((g * 5 + k * 11) & 0xFC); }, {},
                           "CLI6x9");
}

// Keeps zero bytes, the length coming from the iterators, so a binary font can go through it to
// standard input or be compared with captured output.
std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// glyftool with standard input from input.
ProgramRun ToolWithInput(std::vector<std::string> args, const std::string& input) {
  // args is taken by value, so putting the program's path in front leaves the caller's list as it
  // was.
  args.insert(args.begin(), GlyftoolPath());
  return RunCommand(args, input);
}

// glyftool with a terminal for its standard output (and error), through script(1).
ProgramRun ToolOnTerminal(const std::vector<std::string>& args) {
  // script takes the command as one string and hands it to a shell, so each word is put in single
  // quotes. That keeps spaces and option signs intact, but an argument that itself holds a single
  // quote would break the command.
  std::string command = std::string("'") + GlyftoolPath() + "'";
  for (const std::string& arg : args) command += " '" + arg + "'";
  // With -e script ends with the command's own exit status, and /dev/null takes the typescript. A
  // terminal merges standard output and standard error, so callers look for error messages in Out;
  // it also turns line ends into CR LF, so they match text within one line.
  return RunCommand({"/usr/bin/script", "-qec", command, "/dev/null"});
}

// What python's JSON reader makes of text: the value of field as JSON with
// every non-ASCII character escaped, or "invalid: ..." when it is no JSON.
std::string JsonField(const std::string& json, const std::string& field) {
  // The field's name goes as an argument and the JSON as standard input, so neither needs quoting
  // inside the program. A field that is absent raises an exception too and comes back as "invalid:
  // ..." rather than as an empty string.
  ProgramRun run = RunCommand({"/usr/bin/env", "python3", "-c",
                               "import json,sys\n"
                               "try: print(json.dumps(json.load(sys.stdin)[sys.argv[1]]))\n"
                               "except Exception as e: print('invalid:', e)\n",
                               field},
                              json);
  // Drops the newline print adds. Numbers come back bare, as 200, and strings with their quotes,
  // as "outline" in quotes, so expected values must be written the same way. An empty result means
  // python3 printed nothing at all.
  return run.Out.empty() ? "" : run.Out.substr(0, run.Out.size() - 1);
}

// --- fonts of other formats, odd headers -------------------------------------------

TEST(GlyftoolCheck, AFontOfAnotherFormatIsNamedAsWhatItIs) {
  // The BDF, PSF2 and .hex files are made by the tool itself. These steps are ASSERTs because the
  // cases below would otherwise check files that do not exist.
  ScratchDir dir;
  WriteBytes(dir / "half.fnt", HalfFont());
  ASSERT_EQ(Tool({"convert", dir / "half.fnt", "-o", dir / "half.bdf"}).Status, 0);
  ASSERT_EQ(Tool({"convert", dir / "half.fnt", "-o", dir / "half.psf"}).Status, 0);
  ASSERT_EQ(Tool({"convert", dir / "half.fnt", "-o", dir / "half.hex"}).Status, 0);
  WriteBytes(dir / "packed.psf.gz", Gzip(ReadBytes(dir / "half.psf")));
  // check tells a PCF font by its magic alone.
  std::string pcf = std::string("\1fcp", 4) + std::string(60, '\0');
  // These 64 bytes hold no glyph tables, so a check that tried to read the font before naming it
  // would report something else.
  WriteBytes(dir / "x.pcf", Bytes(pcf.begin(), pcf.end()));
  struct Case {
    const char* File;
    const char* Kind;
  };
  const Case cases[] = {
      {"half.bdf", "a BDF font"},           {"half.psf", "a PSF2 console font"},
      {"packed.psf.gz", "a PSF2 console font"}, {"half.hex", "a Unifont .hex font"},
      {"x.pcf", "a PCF font"},
  };
  // Division binds tighter than addition, so each expected line starts with the joined path. The
  // whole output is compared, which also shows that no second complaint follows the first.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    ProgramRun run = Tool({"check", dir / c.File});
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Out, dir / c.File + ": error: " + c.Kind +
                           ", which neither editor opens: glyftool convert makes an editors' font of it\n"
                           "1 font checked: 1 error, 0 warnings\n");
  }
  // The sound font adds no error but is counted, and one bad file among several is enough for exit
  // status 2.
  ProgramRun both = Tool({"check", dir / "half.fnt", dir / "half.bdf"});
  EXPECT_EQ(both.Status, 2);
  EXPECT_TRUE(Has(both.Out, "2 fonts checked: 1 error, 0 warnings\n")) << both.Out;
  // info only describes the file, so it ends with 0 for a readable font that neither editor opens,
  // where check ends with 2.
  ProgramRun info = Tool({"info", dir / "half.bdf"});
  EXPECT_EQ(info.Status, 0) << info.Err;
  EXPECT_TRUE(Has(info.Out, "slimglyf, wideglyf: a BDF font, which neither editor opens")) << info.Out;
}

// An outline font is named by info and check and refused by the commands
// that read bitmap fonts, each pointing to rasterize, which draws it.
TEST(GlyftoolCheck, AnOutlineFontIsSentToRasterize) {
  ScratchDir dir;
  // The length 12 is given because the literal holds zero bytes, at which a plain C string would
  // end. The header announces one table, and the 16-byte record after it has the tag CFF and zeros
  // for the rest: 28 bytes in all, with no outline to draw, so the header alone must decide.
  std::string otf = std::string("OTTO\0\1\0\x10\0\0\0\0", 12) + "CFF " + std::string(12, '\0');
  // Its name says nothing: the bytes tell it.
  WriteBytes(dir / "font.bin", Bytes(otf.begin(), otf.end()));
  const std::string font = dir / "font.bin";
  // The text stops at the command's name, so the checks do not depend on the arguments suggested
  // after it.
  const std::string sent = "an outline font (TrueType, OpenType), which neither editor opens: glyftool rasterize";
  ProgramRun info = Tool({"info", font});
  EXPECT_EQ(info.Status, 0) << info.Err;
  EXPECT_TRUE(Has(info.Out, "format: outline\n")) << info.Out;
  EXPECT_TRUE(Has(info.Out, "slimglyf, wideglyf: " + sent)) << info.Out;
  EXPECT_EQ(JsonField(Tool({"info", "--json", font}).Out, "format"), "\"outline\"");
  ProgramRun check = Tool({"check", font});
  EXPECT_EQ(check.Status, 2);
  EXPECT_TRUE(Has(check.Out, font + ": error: " + sent)) << check.Out;
  // Each command gets arguments that are otherwise complete, so that the kind of font is what
  // stops it and not a missing option. diff takes the same font on both sides and has no output
  // file.
  const std::vector<std::vector<std::string>> commands = {
      {"convert", font, "-o", dir / "out.bdf"},
      {"diff", font, font},
      {"sheet", font, "-o", dir / "out.png"},
      {"subset", font, "--codes", "0x41", "-o", dir / "out.fnt"},
  };
  // Here the message goes to standard error and says that rasterize draws the font; the editors
  // are not mentioned, unlike in the lines of info and check.
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command[0]);
    ProgramRun run = Tool(command);
    EXPECT_EQ(run.Status, 2);
    EXPECT_TRUE(Has(run.Err, font + ": an outline font (TrueType, OpenType): glyftool rasterize draws it")) << run.Err;
  }
  EXPECT_FALSE(FileExists(dir / "out.bdf"));
}

TEST(GlyftoolInfo, HeaderBytesShowAsTheUnsignedBytesTheFileHolds) {
  ScratchDir dir;
  Bytes font = HalfFont();
  // All three bytes are above 127, where a signed char would show them as negative: 200 as -56,
  // 0x80 as -128 and 0xA3 as -93. The expected texts are 200, 128 and 163.
  font[14] = 200;   // width
  font[15] = 0x80;  // height
  font[16] = 0xA3;  // code type
  WriteBytes(dir / "odd.fnt", font);
  ProgramRun info = Tool({"info", dir / "odd.fnt"});
  EXPECT_TRUE(Has(info.Out, "glyph size: 200x128 (the editors take 1 to 127 each)\n")) << info.Out;
  EXPECT_TRUE(Has(info.Out, "code type: 163, neither")) << info.Out;
  // The JSON is built apart from the text, so the same three bytes are checked again there, as
  // bare numbers.
  ProgramRun json = Tool({"info", "--json", dir / "odd.fnt"});
  EXPECT_EQ(JsonField(json.Out, "width"), "200");
  EXPECT_EQ(JsonField(json.Out, "height"), "128");
  EXPECT_EQ(JsonField(json.Out, "code_type"), "163");
  ProgramRun check = Tool({"check", dir / "odd.fnt"});
  EXPECT_EQ(check.Status, 2);
  // The size is out of range as well, yet the exact output holds one error, the code type's. A
  // font with several bad header bytes is thus reported by its code type.
  EXPECT_EQ(check.Out, dir / "odd.fnt" + ": error: neither editor opens it: code type 163\n"
                                          "1 font checked: 1 error, 0 warnings\n");

  // Why the reader gives up names the same bytes, wherever it is said.
  struct Case {
    size_t At;
    uint8_t Byte;
    const char* Problem;
  };
  // Each case spoils one byte and leaves the other two valid, so the message must show the bad
  // value beside the good one: 200x9, then 6x128.
  const Case cases[] = {
      {14, 200, "glyph size 200x9 is outside 1..127"},
      {15, 0x80, "glyph size 6x128 is outside 1..127"},
      {16, 0xA0, "code type 160 is neither"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Problem);
    // The font is made anew on each pass, so the byte spoiled by the case before does not carry
    // over.
    Bytes one = HalfFont();
    one[c.At] = c.Byte;
    WriteBytes(dir / "one.fnt", one);
    // The same reason must reach three places: info's text, the problem field of its JSON and
    // convert's standard error.
    EXPECT_TRUE(Has(Tool({"info", dir / "one.fnt"}).Out, std::string("glyphs: unreadable: ") + c.Problem));
    EXPECT_TRUE(Has(JsonField(Tool({"info", "--json", dir / "one.fnt"}).Out, "problem"), c.Problem));
    EXPECT_TRUE(Has(Tool({"convert", dir / "one.fnt", "-o", dir / "one.bdf"}).Err, c.Problem));
  }
}

// What info says each editor does with a font is what check lints it by: a
// file cut short reads as the editors read it (zeros), and opens; a font the
// reader gives up on is refused, check's error and info's exit status 2.
TEST(GlyftoolInfo, InfoAndCheckJudgeAFontAsItsEditorDoes) {
  ScratchDir dir;
  // The block 0x2121 to 0x217E holds 94 codes, and a 16x16 glyph takes 32 bytes, hence the 94 * 32
  // zero bytes. The glyphs are blank because only the header and the block table matter here.
  std::vector<CodeBlock> jis = {{0x2121, 0x217E}};
  Bytes wide = BuildFontFile(MakeFontHeader("WIDEID", "WIDE16", 16, 16, 1), &jis, Bytes(94 * 32, 0));
  // with and cut take the font by value and return the changed copy, so wide can be reused by
  // several cases and the two can be nested.
  auto with = [](Bytes bytes, size_t at, uint8_t value) {
    bytes[at] = value;
    return bytes;
  };
  auto cut = [](Bytes bytes, size_t length) {
    bytes.resize(length);
    return bytes;
  };
  struct Case {
    const char* Name;
    Bytes Font;
    const char* Verdict;  // info's line for the font's editor
    const char* Lint;     // the line check gives it
  };
  // The full length of the half font is 17 + 256 * 9 = 2321. Cut to 16 bytes it loses its code
  // type, which reads as 0, the 1-byte kind. The wide font cut to 18 bytes with a block count of 2
  // is measured as 18 + 2 * 4 = 26: its zero blocks add no glyphs. Byte 20 lies in the block's end
  // code, and 0x20 there puts the end below 0x2121.
  const Case cases[] = {
      {"16 bytes", cut(HalfFont(), 16), "slimglyf: opens it",
       "warning: short file: 16 of 2321 bytes; the editors read the missing bytes as zeros"},
      // A block count of 2 and no table: zeros, which end wideglyf's table at once.
      {"18 bytes of a block count 2", with(cut(wide, 18), 17, 2), "wideglyf: opens it",
       "warning: short file: 18 of 26 bytes; the editors read the missing bytes as zeros"},
      {"0 bytes",
       {},
       "slimglyf: refuses it: unsupported glyph size",
       "error: slimglyf refuses it: unsupported glyph size"},
      {"glyph size 0x9", with(HalfFont(), 14, 0), "slimglyf: refuses it: unsupported glyph size",
       "error: slimglyf refuses it: unsupported glyph size"},
      {"code type 2", with(HalfFont(), 16, 2), "slimglyf: refuses it: not 1byte code file",
       "error: neither editor opens it: code type 2"},
      {"block count 200", with(wide, 17, 200), "wideglyf: refuses it: bad code block table",
       "error: wideglyf refuses it: bad code block table"},
      {"a block ending before it starts", with(wide, 20, 0x20), "wideglyf: refuses it: bad code block table",
       "error: wideglyf refuses it: bad code block table"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteBytes(dir / "font.fnt", c.Font);
    ProgramRun info = Tool({"info", dir / "font.fnt"});
    ProgramRun check = Tool({"check", dir / "font.fnt"});
    // The verdict's wording decides both the exit status and the counts expected below, so a new
    // case that is refused must have the word refuses in it.
    bool refused = Has(c.Verdict, "refuses");
    // The newline after the verdict shows that the reason ends there; "opens it" followed by a
    // remark would not match.
    EXPECT_TRUE(Has(info.Out, std::string(c.Verdict) + "\n")) << info.Out;
    EXPECT_EQ(info.Status, refused ? 2 : 0) << info.Out;
    // Builds one of two endings: "1 error, 0 warnings" for a refused font, or "0 errors, 1
    // warning" for a short one. The singular and plural forms are part of what is checked.
    EXPECT_EQ(check.Out, dir / "font.fnt" + ": " + c.Lint + "\n1 font checked: " +
                             (refused ? "1 error, 0" : "0 errors, 1") + (refused ? " warnings\n" : " warning\n"));
    // Only blocks the file holds are listed.
    EXPECT_FALSE(Has(info.Out, "0x0000-0x0000")) << info.Out;
    // Looks for the JSON form of the same phantom block. In the 18-byte case the header announces
    // two blocks, and listing them as read would give two that start at 0.
    EXPECT_FALSE(Has(Tool({"info", "--json", dir / "font.fnt"}).Out, "\"start\": 0,"));
  }
}

// --- sources with no glyph, gzip streams -----------------------------------------------

TEST(GlyftoolInput, ASourceWithNoGlyphIsBadInputForEveryCommandAndNothingIsWritten) {
  ScratchDir dir;
  std::string noChars =
      "STARTFONT 2.1\nFONT empty\nSIZE 8 75 75\nFONTBOUNDINGBOX 8 16 0 -2\nCHARS 0\nENDFONT\n";
  WriteBytes(dir / "empty.hex", Bytes{});
  WriteBytes(dir / "empty.bdf", Bytes(noChars.begin(), noChars.end()));
  // A PSF2 header of 0 glyphs of 8x16.
  Bytes psf = {0x72, 0xB5, 0x4A, 0x86, 0, 0, 0, 0, 32, 0, 0, 0, 0, 0, 0, 0,
               0,    0,    0,    0,    16, 0, 0, 0, 16, 0, 0, 0, 8, 0, 0, 0};
  // The glyph size in this header is a usable one, so the count of 0 is all that makes the file
  // empty.
  WriteBytes(dir / "empty.psf", psf);
  WriteBytes(dir / "empty.bdf.gz", Gzip(Bytes(noChars.begin(), noChars.end())));
  WriteBytes(dir / "half.fnt", HalfFont());
  struct Case {
    const char* What;
    std::vector<std::string> Args;
  };
  // The outputs differ in format and the commands in purpose, so the answer cannot depend on one
  // writer. In merge and diff a good font comes first and must not make up for the empty one.
  const Case cases[] = {
      {"an empty .hex to BDF", {"convert", dir / "empty.hex", "-o", dir / "out.bdf"}},
      {"CHARS 0 to the editors' format", {"convert", dir / "empty.bdf", "-o", dir / "out.fnt"}},
      {"a gzipped CHARS 0 to .hex", {"convert", dir / "empty.bdf.gz", "-o", dir / "out.hex"}},
      {"a PSF2 of no glyph", {"convert", dir / "empty.psf", "-o", dir / "out.bdf"}},
      {"a pair of CHARS 0", {"convert", dir / "empty.bdf", "--pair", dir / "h.fnt", dir / "w.fnt"}},
      {"info", {"info", dir / "empty.hex"}},
      {"a sheet", {"sheet", dir / "empty.bdf", "-o", dir / "out.png"}},
      {"a sample", {"render", dir / "empty.bdf", "--text", "A", "-o", dir / "out.png"}},
      {"a C header", {"export-c", dir / "empty.bdf", "-o", dir / "out.h"}},
      {"merge with an empty extra", {"merge", dir / "half.fnt", dir / "empty.hex", "-o", dir / "out.fnt"}},
      {"diff", {"diff", dir / "half.fnt", dir / "empty.bdf"}},
  };
  // Taken once all the inputs are in place, so a finished output, a half-written one or a leftover
  // temporary file would show as a difference after a run.
  std::vector<std::string> before = ListDir(dir.Path);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    ProgramRun run = Tool(c.Args);
    EXPECT_EQ(run.Status, 2) << run.Out << run.Err;
    // The text ends with its newline and the line count is 1, so the message stands alone without
    // a second error from a later stage.
    EXPECT_TRUE(Has(run.Err, "holds no glyphs\n")) << run.Err;
    EXPECT_EQ(LinesOf(run.Err), 1u) << run.Err;
    EXPECT_EQ(ListDir(dir.Path), before);
  }
}

TEST(GlyftoolInput, AGzipStreamPastTheLimitIsToldFromOneCutShort) {
  ScratchDir dir;
  // 257 members of 1 MiB of zeros: a few hundred kilobytes that would
  // unpack to more than 256 MiB.
  Bytes member = Gzip(Bytes(size_t{1} << 20, 0));
  Bytes bomb;
  for (int i = 0; i < 257; i++) bomb.insert(bomb.end(), member.begin(), member.end());
  WriteBytes(dir / "bomb.psf.gz", bomb);
  // Half of the packed bytes leaves out at least the 8-byte trailer with the checksum and length,
  // so the stream cannot be taken as complete.
  Bytes packed = Gzip(Bytes(4096, 1));
  WriteBytes(dir / "cut.psf.gz", Bytes(packed.begin(), packed.begin() + static_cast<long>(packed.size() / 2)));
  struct Case {
    const char* File;
    const char* Says;
  };
  const Case cases[] = {
      {"bomb.psf.gz", "bomb.psf.gz: the gzip stream unpacks to more than 256 MiB: not a font\n"},
      {"cut.psf.gz", "cut.psf.gz: the gzip stream is damaged or cut short\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    ProgramRun run = Tool({"convert", dir / c.File, "-o", dir / "out.bdf"});
    // Both files give the same status and write nothing; the message is what tells a stream that
    // is too large from one that is broken.
    EXPECT_EQ(run.Status, 2);
    EXPECT_TRUE(Has(run.Err, c.Says)) << run.Err;
    EXPECT_FALSE(FileExists(dir / "out.bdf"));
  }
}

// --- WxH options, UTF-8 ------------------------------------------------------------------

TEST(GlyftoolOptions, EveryWxHOptionReadsSizesAlikeAndRefusesTheRest) {
  ScratchDir dir;
  WriteBytes(dir / "half.fnt", HalfFont());
  std::string font = dir / "half.fnt";
  std::string out = dir / "out";
  struct Option {
    const char* What;
    std::vector<std::string> Before;  // the command up to the option
    const char* Name;
    int32_t Most;
  };
  // The limit belongs to the option of that command: 127 for new's --size, 4096 for render's
  // --frame and 255 for the others. It is also the number the error message must name.
  const Option options[] = {
      {"convert", {"convert", font, "-o", out + ".bdf"}, "--cell", 255},
      {"diff", {"diff", font, font}, "--cell", 255},
      {"sheet", {"sheet", font, "-o", out + ".png"}, "--cell", 255},
      {"new", {"new", "--half", "-o", out + ".fnt"}, "--size", 127},
      {"resize", {"resize", font, "-o", out + ".fnt"}, "--size", 255},
      {"render", {"render", font, "--text", "A", "-o", out + ".png"}, "--frame", 4096},
      {"rasterize", {"rasterize", font, "--px", "8", "-o", out + ".fnt"}, "--cell", 255},
  };
  for (const Option& option : options) {
    // One past the limit, so 256x8, 128x8 or 4097x8 depending on the option. The height is valid,
    // which leaves the width as the fault.
    std::string tooBig = std::to_string(option.Most + 1) + "x8";
    // The bad values cover trailing text, a missing height, a zero, a sign, a capital X, a leading
    // space and a number past the limit. A lenient number parser would let several of these
    // through.
    for (const std::string& bad : {std::string("8x16junk"), std::string("8x"), std::string("0x16"),
                                   std::string("+8x16"), std::string("8X16"), std::string(" 8x16"), tooBig}) {
      SCOPED_TRACE(std::string(option.What) + " " + option.Name + " " + bad);
      // Before is copied for each value, so the seven runs of an option do not pile up arguments.
      std::vector<std::string> args = option.Before;
      args.insert(args.end(), {option.Name, bad});
      ProgramRun run = Tool(args);
      // Status 1 marks a mistake on the command line, and the message quotes the value as typed
      // together with the option's own limit.
      EXPECT_EQ(run.Status, 1);
      EXPECT_TRUE(Has(run.Err, std::string(option.Name) + ": " + bad + ": not a size WxH with each of 1 to " +
                                   std::to_string(option.Most) + "\n"))
          << run.Err;
    }
  }
  // Checked once after all the runs, since a file written by any of them would still be there.
  // diff writes none.
  EXPECT_FALSE(FileExists(out + ".fnt") || FileExists(out + ".png") || FileExists(out + ".bdf"));
  // 255x3 is a well-formed value for resize, so it passes the option's parser and is stopped later
  // by the editors' limit of 127. That is why the status is 4 and not 1.
  ProgramRun good = Tool({"resize", font, "-o", out + ".fnt", "--size", "255x3"});
  EXPECT_EQ(good.Status, 4) << good.Err;
  EXPECT_TRUE(Has(good.Err, "glyph size 255x3: the editors take widths and heights of 1 to 127")) << good.Err;
}

TEST(GlyftoolOptions, TextThatIsNoUtf8IsPlacedByLineAndByteInEveryCommand) {
  ScratchDir dir;
  WriteBytes(dir / "half.fnt", HalfFont());
  struct Case {
    const char* What;
    std::string Text;
    const char* Where;
  };
  // Lines and bytes count from 1, and the byte count starts again after a newline. The place is
  // where the bad sequence begins: in C, C3, 28 it is byte 2, the C3, though 28 is what breaks it.
  // ED A0 80 would be U+D800, and F4 90 80 80 would be U+110000.
  const Case cases[] = {
      {"a byte that starts nothing", "A\xFF", "line 1, byte 2"},
      {"on a later line", "AB\nC\xC3\x28\n", "line 2, byte 2"},
      {"a sequence cut short by the end", "ok\nab\xE6\x97", "line 2, byte 3"},
      {"an overlong slash", "\xC0\xAF", "line 1, byte 1"},
      {"a surrogate", "x\n\n\xED\xA0\x80", "line 3, byte 1"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "line 1, byte 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // For render --text is the text itself, so bad bytes are a mistake on the command line: status
    // 1, with the option named.
    ProgramRun render = Tool({"render", dir / "half.fnt", "--text", c.Text, "-o", dir / "out.png"});
    EXPECT_EQ(render.Status, 1);
    EXPECT_EQ(render.Err, std::string("glyftool: --text: not UTF-8 at ") + c.Where + "\n");
    WriteBytes(dir / "menu.txt", Bytes(c.Text.begin(), c.Text.end()));
    // For subset --text names a file, so the same bytes are bad input instead: status 2, with the
    // file named. The place must be the same as in render's message.
    ProgramRun subset = Tool({"subset", dir / "half.fnt", "--text", dir / "menu.txt", "-o", dir / "out.fnt"});
    EXPECT_EQ(subset.Status, 2);
    EXPECT_EQ(subset.Err, "glyftool: " + dir / "menu.txt" + ": not UTF-8 at " + c.Where + "\n");
    EXPECT_FALSE(FileExists(dir / "out.png") || FileExists(dir / "out.fnt"));
  }
}

// --- JSON ---------------------------------------------------------------------------------

TEST(GlyftoolInfo, JsonIsUtf8ThatAJsonReaderTakesWhateverTheFileIsNamed) {
  ScratchDir dir;
  struct Case {
    const char* What;
    std::string Name;
    const char* Reads;  // the file field as JSON of ASCII
  };
  // Name holds the raw bytes of the file name, and Reads holds what comes back once python has
  // parsed the JSON and escaped it to ASCII. The Latin-1 byte F6 must turn into U+FFFD, since
  // passed on as it is it would make the output invalid UTF-8.
  const Case cases[] = {
      {"UTF-8 passes as it is", "f\xC3\xB6nt", "f\\u00f6nt"},
      {"a CJK name", "\xE6\x97\xA5\xE6\x9C\xAC", "\\u65e5\\u672c"},
      {"a Latin-1 byte is no UTF-8", "f\xF6nt", "f\\ufffdnt"},
      {"quotes, backslashes and control characters", "a\"b\\c\td", "a\\\"b\\\\c\\td"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // The order matters: the .bdf is converted from the .fnt which the pass before wrote under the
    // same name.
    for (const char* ext : {".fnt", ".bdf"}) {
      std::string path = dir / (c.Name + ext);
      if (std::string(ext) == ".fnt")
        WriteBytes(path, HalfFont());
      else
        ASSERT_EQ(Tool({"convert", dir / (c.Name + ".fnt"), "-o", path}).Status, 0);
      ProgramRun run = Tool({"info", "--json", path});
      ASSERT_EQ(run.Status, 0) << run.Err;
      ASSERT_FALSE(run.Out.empty());
      // JsonField does not need the final newline, so its presence is checked here.
      EXPECT_EQ(run.Out.back(), '\n');
      // The scratch folder's name is plain ASCII.
      EXPECT_EQ(JsonField(run.Out, "file"), "\"" + dir.Path + "/" + c.Reads + ext + "\"") << run.Out;
    }
  }
}

// --- standard input and output, devices, terminals ------------------------------------

TEST(GlyftoolStreams, StandardOutputGivesTheBytesAFileGetsAndTheAccountGoesToStandardError) {
  ScratchDir dir;
  WriteBytes(dir / "half.fnt", HalfFont());
  std::string font = dir / "half.fnt";
  struct Case {
    const char* What;
    std::vector<std::string> Args;  // the command, -o OUT appended
    std::string File;               // OUT when written to a file
  };
  // The name - has no extension to tell the format by, so BDF, .hex and PSF2 are asked for with
  // --to. The file run gets the same options and so differs from the piped one in its output name
  // alone.
  const Case cases[] = {
      {"convert to BDF", {"convert", font, "--to", "bdf"}, "o.bdf"},
      {"convert to .hex", {"convert", font, "--to", "hex"}, "o.hex"},
      {"convert to PSF2", {"convert", font, "--to", "psf2"}, "o.psf"},
      {"convert to the editors' format", {"convert", font}, "o.fnt"},
      {"subset", {"subset", font, "--codes", "0x41-0x43"}, "o.fnt"},
      {"resize", {"resize", font, "--scale", "2"}, "o.fnt"},
      {"merge", {"merge", font, font}, "o.fnt"},
      {"new", {"new", "--half", "--size", "8x8"}, "o.fnt"},
      {"export-c", {"export-c", font, "--symbol", "cli"}, "o.h"},
      {"sheet", {"sheet", font}, "o.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    std::vector<std::string> toFile = c.Args, toPipe = c.Args;
    toFile.insert(toFile.end(), {"-o", dir / c.File});
    toPipe.insert(toPipe.end(), {"-o", "-"});
    ProgramRun file = Tool(toFile);
    ASSERT_EQ(file.Status, 0) << file.Err;
    ProgramRun pipe = Tool(toPipe);
    ASSERT_EQ(pipe.Status, 0) << pipe.Err;
    std::string bytes = Text(ReadBytes(dir / c.File));
    // export-c's comment names the header it was written as.
    if (std::string(c.What) == "export-c") bytes.replace(0, bytes.find(": made") + 6, "/* Made");
    EXPECT_EQ(pipe.Out, bytes);
    // The notes and the account, said of -, on standard error.
    std::string said = file.Out;
    // Every mention of the file is replaced by -. The loop ends because - does not contain the
    // path, so each pass leaves one mention fewer.
    for (size_t at; (at = said.find(dir / c.File)) != std::string::npos;) said.replace(at, (dir / c.File).size(), "-");
    // With a file the account is on standard output. Here that stream carries the font, so the
    // account must arrive on standard error, word for word and with nothing added.
    EXPECT_EQ(pipe.Err, said);
    // Standard output by another name is standard output still.
    std::vector<std::string> byName = c.Args;
    byName.insert(byName.end(), {"-o", "/dev/stdout"});
    ProgramRun named = Tool(byName);
    ASSERT_EQ(named.Status, 0) << named.Err;
    // Written to /dev/stdout the header does get a name in its comment, so its opening is brought
    // to the same form before the comparison.
    if (std::string(c.What) == "export-c") named.Out.replace(0, named.Out.find(": made") + 6, "/* Made");
    EXPECT_EQ(named.Out, bytes);
    said = file.Out;
    for (size_t at; (at = said.find(dir / c.File)) != std::string::npos;)
      said.replace(at, (dir / c.File).size(), "/dev/stdout");
    EXPECT_EQ(named.Err, said);
    // The source and the one file output: the two runs to standard output left nothing in the
    // scratch folder.
    EXPECT_EQ(ListDir(dir.Path).size(), 2u);
    // Several cases share the name o.fnt, and the count of 2 above holds only if each case starts
    // with the source alone.
    std::remove((dir / c.File).c_str());
  }
}

TEST(GlyftoolStreams, DashInputIsStandardInputReadWhole) {
  ScratchDir dir;
  WriteBytes(dir / "half.fnt", HalfFont());
  ASSERT_EQ(Tool({"convert", dir / "half.fnt", "-o", dir / "half.bdf"}).Status, 0);
  ASSERT_EQ(Tool({"convert", dir / "half.fnt", "-o", dir / "half.hex"}).Status, 0);
  // .hex carries no font name, so that its bytes are the same whatever the
  // source's file was called.
  struct Source {
    const char* File;
    std::vector<std::string> Options;
  };
  const Source sources[] = {
      {"half.bdf", {}},
      // A .hex font's glyphs are 16 rows unless --cell gives their height.
      {"half.hex", {"--cell", "6x9"}},
      {"half.fnt", {}},
  };
  for (const Source& source : sources) {
    SCOPED_TRACE(source.File);
    // The named run takes both formats from the file names. The piped run must say --to hex, but
    // gets no --from, so the format of its input has to be found from the bytes.
    std::vector<std::string> named = {"convert", dir / source.File, "-o", dir / "named.hex"};
    std::vector<std::string> piped = {"convert", "-", "-o", "-", "--to", "hex"};
    named.insert(named.end(), source.Options.begin(), source.Options.end());
    piped.insert(piped.end(), source.Options.begin(), source.Options.end());
    ASSERT_EQ(Tool(named).Status, 0);
    ProgramRun run = ToolWithInput(piped, Text(ReadBytes(dir / source.File)));
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, Text(ReadBytes(dir / "named.hex")));
  }
  // The result is compared with the whole original, header included. half.hex is left out because
  // it has no font name to bring back.
  for (const char* source : {"half.bdf", "half.fnt"}) {
    SCOPED_TRACE(source);
    ProgramRun back = ToolWithInput({"convert", "-", "-o", dir / "back.fnt"}, Text(ReadBytes(dir / source)));
    ASSERT_EQ(back.Status, 0) << back.Err;
    EXPECT_EQ(ReadBytes(dir / "back.fnt"), HalfFont());
    EXPECT_TRUE(Has(back.Out, dir / "back.fnt: 256 glyphs written, 0 had no place")) << back.Out;
  }
  // A font without fault gives the summary line alone, so the output can be compared in full.
  ProgramRun check = ToolWithInput({"check", "-"}, Text(HalfFont()));
  EXPECT_EQ(check.Status, 0) << check.Out;
  EXPECT_EQ(check.Out, "1 font checked: 0 errors, 0 warnings\n");
  ProgramRun info = ToolWithInput({"info", "-"}, Text(ReadBytes(dir / "half.bdf")));
  EXPECT_EQ(info.Status, 0) << info.Err;
  EXPECT_TRUE(Has(info.Out, "format: bdf\nglyphs: 256\n")) << info.Out;
  // Empty input has no bytes to tell a format by, so --from names one. The message calls the
  // source -, as it was given on the command line.
  ProgramRun nothing = ToolWithInput({"convert", "-", "--from", "hex", "-o", dir / "none.bdf"}, "");
  EXPECT_EQ(nothing.Status, 2);
  EXPECT_EQ(nothing.Err, "glyftool: -: holds no glyphs\n");
  EXPECT_FALSE(FileExists(dir / "none.bdf"));
}

TEST(GlyftoolStreams, ADeviceIsWrittenAsItIsAndABinaryFontNeverToATerminal) {
  ScratchDir dir;
  WriteBytes(dir / "half.fnt", HalfFont());
  std::string font = dir / "half.fnt";
  // A writer that made a temporary file and renamed it over the target would replace the device
  // instead of writing to it, so devices need a path of their own.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"convert", font, "-o", "/dev/null"},
        std::vector<std::string>{"convert", font, "--to", "bdf", "-o", "/dev/null"},
        std::vector<std::string>{"subset", font, "--codes", "0x41", "-o", "/dev/null"},
        std::vector<std::string>{"sheet", font, "-o", "/dev/null"}}) {
    SCOPED_TRACE(args[0] + " " + args.back());
    ProgramRun run = Tool(args);
    EXPECT_EQ(run.Status, 0) << run.Err;
    // The font goes to the device and not to standard output, so the account stays on standard
    // output and names the device.
    EXPECT_TRUE(Has(run.Out, "/dev/null: ")) << run.Out;
  }
  EXPECT_EQ(ListDir(dir.Path).size(), 1u);

  struct Case {
    const char* What;
    std::vector<std::string> Args;
    int Status;
    const char* Says;
  };
  // Binary formats are refused with status 1 before anything reaches the terminal, while BDF and C
  // headers are text and go through. The editors' own format is called own in the message, the
  // name --to has for it.
  const Case cases[] = {
      {"PSF2", {"convert", font, "--to", "psf2", "-o", "-"}, 1, "standard output is a terminal, and psf2 is a binary"},
      {"the editors' format", {"convert", font, "-o", "-"}, 1, "standard output is a terminal, and own is a binary"},
      {"a subset", {"subset", font, "--codes", "0x41", "-o", "-"}, 1, "standard output is a terminal"},
      {"a sheet", {"sheet", font, "-o", "-"}, 1, "and png is a binary format"},
      {"BDF, which is text", {"convert", font, "--to", "bdf", "-o", "-"}, 0, "STARTFONT 2.1"},
      {"a C header", {"export-c", font, "-o", "-"}, 0, "static const"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    ProgramRun run = ToolOnTerminal(c.Args);
    EXPECT_EQ(run.Status, c.Status) << run.Out;
    EXPECT_TRUE(Has(run.Out, c.Says)) << run.Out;
  }
  // Neither the devices nor the terminal runs left a file beside the source.
  EXPECT_EQ(ListDir(dir.Path).size(), 1u);
}

// --- help ----------------------------------------------------------------------------------

TEST(GlyftoolUsage, ConvertsHelpNamesEveryFormatItReads) {
  ProgramRun help = Tool({"convert", "--help"});
  ASSERT_EQ(help.Status, 0);
  for (const char* format : {"BDF", "PCF", ".hex", "PSF1", "PSF2", "raw cells", "glyph sheets (PNG)", "gzipped"})
    EXPECT_TRUE(Has(help.Out, format)) << format << "\n" << help.Out;
  // Pins the format names in this order as well, so a format added to the list in the help must be
  // added here.
  EXPECT_TRUE(Has(help.Out, "own, bdf, hex, psf1, psf2, raw, pcf, png")) << help.Out;
  EXPECT_TRUE(Has(help.Out, "A file named - is standard input")) << help.Out;
}

}  // namespace
