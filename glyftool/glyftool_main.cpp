// glyftool's command line: one subcommand a run, its options parsed with
// CLI11 and handed to the command's function. Exit statuses: 0 done, 1 usage,
// 2 input unreadable or invalid, 3 a loss under --strict, 4 output not written.
#include <malloc.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstring>
#include <string>

#include "fontfile/font_format.h"
#include "glyftool/commands/command_support.h"
#include "glyftool/commands/commands.h"
#include "glyftool/encodings/encodings.h"
#include "glyftool/support/tool_report.h"

namespace {

// CLI11 keeps references to the two strings and fills them during parse, so encoding has to live
// until then. The same holds for the variables bound in main.
void AddEncodingOptions(CLI::App* command, EncodingOptions& encoding) {
  command->add_option("--encoding", encoding.Name,
                      std::string("the encoding that maps the font's codes to Unicode: ") + EncodingPresets);
  command->add_option("--charmap", encoding.Charmap,
                      "a mapping file of two columns, code and Unicode, in place of --encoding");
}

// A WxH option's check, in CLI11's terms: the reading and its message are
// SizeProblem's.
CLI::Validator SizeOf(int32_t most) {
  // The limit is captured by value because CLI11 calls the lambda during parse, long after SizeOf
  // has returned.
  return CLI::Validator(
      [most](std::string& text) {
        // The numbers read here are dropped. The check leaves the text as typed, and it is read
        // again where the size is needed.
        int32_t width = 0, height = 0;
        std::string problem = SizeProblem(text, most, width, height);
        // An empty string tells CLI11 that the value passed; anything else becomes the usage
        // error, led by the text that was typed.
        return problem.empty() ? problem : text + ": " + problem;
      },
      "WxH");
}

// The format and the cell stay text after parsing, for ReadInputOptions or the command itself to
// read; the first code is stored as a number at once.
void AddInputOptions(CLI::App* command, std::string& from, std::string& cell, int32_t& first) {
  command->add_option("--from", from,
                      "the input's format: " + FormatNames(FormatList::All) + " (else from its bytes or name)");
  command
      ->add_option("--cell", cell,
                   "WxH: the cell of raw input and of a glyph sheet (and of the output); the glyph "
                   "height of .hex input")
      ->check(SizeOf(MaxCellSide));
  // The lower bound agrees with the raw format, which refuses a first code below 0. Whether the
  // last cell's code still fits depends on the file's size and is checked when it is read.
  command->add_option("--first", first, "the code of the first glyph of raw input or output")
      ->check(CLI::Range(0, INT32_MAX));
}

// AddInputOptions' words read into what the reading takes; false after
// saying why.
bool ReadInputOptions(const std::string& from, const std::string& cell, InputOptions& input) {
  // Stops at the first bad word, so a wrong format is not followed by a complaint about the cell.
  // input.First is not touched here: the caller binds or copies it.
  if (!ParseFormatOption(from, input.From)) return false;
  // Without --cell the width and height keep the values they came with, and that counts as
  // success.
  return cell.empty() || ParseCell(cell, input.CellWidth, input.CellHeight);
}

// What every command's help ends with: how - and devices are read and written.
constexpr const char* StreamsNote =
    "A file named - is standard input, read whole; an output named - is standard output, the account then going to "
    "standard error (a binary format only when standard output is no terminal). A device such as /dev/null is "
    "written as it is, with no new file beside it.";

// convert's list of the formats, a line each, from the table of formats.
std::string FormatsNote() {
  std::string note = "Formats:";
  // Two passes: the first finds the longest name, so that the help texts line up in the second.
  size_t widest = 0;
  for (const FormatInfo& format : AllFormats()) widest = std::max(widest, std::strlen(format.Name));
  for (const FormatInfo& format : AllFormats()) {
    std::string name = format.Name;
    // Pads to two columns past the longest name: with a longest of 4, a name of 3 letters gets 4 +
    // 2 - 3 = 3 spaces. The subtraction cannot wrap, as widest is at least the size of each name.
    note += "\n  " + name + std::string(widest + 2 - name.size(), ' ') + format.Help;
  }
  return note;
}

}  // namespace

// Declares an options struct for each subcommand, binds its fields to options, parses, then runs
// the one command chosen. The structs are locals of main because CLI11 writes into them during
// parse and the commands read them after. The threshold set first is 256 * 1024 = 262144 bytes;
// setting it also stops glibc from raising it by itself as large blocks are freed, which would put
// later buffers back on the heap.
int main(int argc, char** argv) {
  // A font's file, its text and its glyphs are each a buffer of megabytes,
  // freed as the next is made: mapped on their own, each goes back to the
  // system when freed, rather than staying in the heap beside the next.
  mallopt(M_MMAP_THRESHOLD, 256 << 10);
  CLI::App app{
      "glyftool: creates, inspects and converts bitmap fonts for slimglyf and wideglyf.\n"
      "Exit status: 0 done, 1 usage, 2 input unreadable or invalid, 3 a loss under --strict, "
      "4 output not written."};
  // Exactly one subcommand: a run without any fails in parse and ends as a usage error, so the
  // dispatch below can count on one having been chosen.
  app.require_subcommand(1);
  app.footer(StreamsNote);

  InfoOptions info;
  std::string infoFrom, infoCell;
  CLI::App* infoCommand = app.add_subcommand("info", "what a font holds and whether each editor opens it");
  infoCommand->add_option("FONT", info.Font, "the font file")->required();
  infoCommand->add_flag("--json", info.Json, "print it as JSON");
  AddEncodingOptions(infoCommand, info.Encoding);
  // Bound by itself and not through AddInputOptions, so info knows no --cell or --first and CLI11
  // refuses them as unknown.
  infoCommand->add_option("--from", infoFrom, "the font's format, when neither its name nor its bytes say");

  CheckOptions check;
  CLI::App* checkCommand = app.add_subcommand(
      "check",
      "lints fonts for CI: editor refusals are errors (status 2); blocks at code 0, overlapping or unsorted "
      "blocks, codes the encoding does not define, trailing bytes, short files and set pad bits are warnings");
  checkCommand->add_option("FONT", check.Fonts, "the font files")->required();
  checkCommand->add_flag("--strict", check.Strict, "end with status 3 on any warning");
  AddEncodingOptions(checkCommand, check.Encoding);

  // The struct is called made because new is a C++ keyword; exportC below has its name for the
  // same reason.
  NewOptions made;
  CLI::App* newCommand = app.add_subcommand("new", "a blank font that the editors open");
  // The parser does not tie --half and --wide together: both or neither get through, and RunNew
  // receives the two flags as given.
  newCommand->add_flag("--half", made.Half, "a half-width font of 256 glyphs (slimglyf)");
  newCommand->add_flag("--wide", made.Wide, "a 2-byte-code font (wideglyf)");
  newCommand->add_option("--size", made.Size, "WxH, the glyph size, 1 to " + std::to_string(MaxGlyphSide) + " each")
      ->required()
      ->check(SizeOf(MaxGlyphSide));
  AddEncodingOptions(newCommand, made.Encoding);
  // A range includes both ends: 0x8140-0x817E is 63 codes, and 0x889F makes 64. No check is
  // attached, so the list reaches RunNew as it was typed.
  newCommand->add_option("--blocks", made.Blocks, "the codes of a --wide font, as a list: 0x8140-0x817E,0x889F");
  newCommand->add_option("--blocks-from", made.BlocksFrom, "a --wide font whose block table to copy, byte for byte");
  // The check looks at a value that was given; without --plan, made.Plan keeps its initial value
  // and nothing is refused.
  newCommand->add_option("--plan", made.Plan, "how codes become blocks: exact (runs, small gaps merged) or per-lead")
      ->check(CLI::IsMember({"exact", "per-lead"}));
  newCommand->add_option("--id", made.Id, "the ID field, up to 6 bytes");
  newCommand->add_option("--name", made.Name, "the Name field, up to 8 bytes");
  newCommand->add_option("-o,--output", made.Output, "the font file to write")->required();

  // The lists of formats in the help are built from the table of formats, reading and writing
  // apart, so a change to that table shows here without an edit.
  ConvertOptions convert;
  CLI::App* convertCommand =
      app.add_subcommand("convert", "any format to any other: reads " + FormatNames(FormatList::Read) +
                                        ", any of them gzipped; writes " + FormatNames(FormatList::Written));
  convertCommand->add_option("IN", convert.Input, "the font to read")->required();
  // Not marked as required, unlike the output of the other commands that write a font: a convert
  // without it still parses and reaches RunConvert.
  convertCommand->add_option("-o,--output", convert.Output, "the file to write; its name gives the format unless --to");
  // The name is not checked during parsing, so an unknown format is for RunConvert to refuse.
  convertCommand->add_option("--to", convert.To, "the output's format: " + FormatNames(FormatList::Written));
  // Bound to convert's own fields: RunConvert gets the format and the cell as text, where
  // export-c, sheet and diff have them read by ReadInputOptions before they run.
  AddInputOptions(convertCommand, convert.From, convert.Cell, convert.First);
  AddEncodingOptions(convertCommand, convert.Encoding);
  // Numbers may be hexadecimal or decimal, and ranges include both ends. In the example 65 is
  // 0x41, which 0x20-0x7E already holds, so it names 95 + 1 = 96 different codes.
  convertCommand->add_option("--codes", convert.Codes, "only these codes: 0x20-0x7E,0x889F,65");
  convertCommand->add_option("--text", convert.Text,
                             "only the characters of this UTF-8 text file (PSF and raw output)");
  convertCommand->add_option("--template", convert.Template,
                             "an own-format font whose ID, Name, size and blocks to take");
  // Takes exactly two words, and their order matters: the half-width font comes first. A single
  // word after --pair fails the parse.
  convertCommand
      ->add_option("--pair", convert.Pair,
                   "HALF WIDE: a half-width font of the 1-byte codes and a "
                   "2-byte-code font of the rest")
      ->expected(2);
  convertCommand
      ->add_option("--plan", convert.Plan, "how a new 2-byte-code font's codes become blocks: exact or per-lead")
      ->check(CLI::IsMember({"exact", "per-lead"}));
  convertCommand->add_option("--id", convert.Id, "the ID field of an own-format output");
  convertCommand->add_option("--name", convert.Name, "the Name field of an own-format output");
  convertCommand->add_flag("--strict", convert.Strict, "end with status 3 when anything was lost");
  convertCommand->add_flag("--in-place", convert.InPlace, "allow writing over the input, keeping NAME.bak");

  // The format and the cell are caught in locals and read into diff.Input after parsing. There is
  // one set of them for the two fonts, so --from, --cell and --first cannot differ between A and
  // B.
  DiffOptions diff;
  std::string diffFrom, diffCell;
  int32_t diffFirst = 0;
  // For this command status 1 has a second meaning beside usage: the fonts were read and differ.
  CLI::App* diffCommand =
      app.add_subcommand("diff", "two fonts compared glyph by glyph, across formats; status 1 when they differ");
  diffCommand->add_option("A", diff.A, "the first font")->required();
  diffCommand->add_option("B", diff.B, "the second font")->required();
  AddEncodingOptions(diffCommand, diff.Encoding);
  AddInputOptions(diffCommand, diffFrom, diffCell, diffFirst);

  ExportCOptions exportC;
  std::string exportFrom, exportCell;
  CLI::App* exportCommand = app.add_subcommand(
      "export-c",
      "a font as C for firmware: an Adafruit GFX or LVGL 9 font, each glyph cropped to its ink with its own "
      "advance, or glyph cells in the byte layout a display takes, with a lookup from code to glyph");
  exportCommand->add_option("FONT", exportC.Font, "the font to export")->required();
  exportCommand->add_option("-o,--output", exportC.Output, "the header (or LVGL's C file) to write")->required();
  // An absent --format passes the check, which runs on given values, so the default named in the
  // help comes from the struct or from RunExportC.
  exportCommand
      ->add_option("--format", exportC.Format,
                   "cells (glyph cells in a --layout, with a lookup; the default), adafruit-gfx (a GFXfont "
                   "header, as fontconvert writes it) or lvgl (an LVGL 9 lv_font_t, as lv_font_conv "
                   "--bpp 1 writes it): the libraries' glyphs are cropped to their ink and keep their "
                   "advances, named by Unicode")
      ->check(CLI::IsMember({"cells", "adafruit-gfx", "lvgl"}));
  // Left out, the field keeps its initial value and the baseline is worked out later from the
  // source or the height; the range binds a typed value alone.
  exportCommand
      ->add_option("--baseline", exportC.Baseline,
                   "adafruit-gfx and lvgl: the row (0 at the top) the baseline runs under, for a font that "
                   "says none (default: the source's, else an eighth of the height above the bottom)")
      ->check(CLI::Range(0, 1023));
  AddEncodingOptions(exportCommand, exportC.Encoding);
  // The names tell how bits are packed: a row with just its leftmost pixel set is 0x80 in row-msb
  // and 0x01 in row-lsb. Raw cells are stored as in row-msb.
  exportCommand
      ->add_option("--layout", exportC.Layout,
                   "row-msb (rows, bit 7 leftmost; the editors' own), row-lsb (bit 0 leftmost), col-msb "
                   "and col-lsb (columns of 8-row bytes, bit 7 or bit 0 on top), pages (8-row pages of "
                   "column bytes, bit 0 on top, as SSD1306 displays take them)")
      ->check(CLI::IsMember({"row-msb", "row-lsb", "col-msb", "col-lsb", "pages"}));
  exportCommand->add_option("--symbol", exportC.Symbol,
                            "the C identifier that names the arrays and the lookup (else from the font's file name)");
  exportCommand->add_flag("--with-blocks", exportC.WithBlocks,
                          "a table of the runs of codes, and a lookup that walks it");
  exportCommand->add_option("--codes", exportC.Codes,
                            "only these codes: 0x20-0x7E,0x889F,65 (code points for adafruit-gfx, up to "
                            "0x10FFFF for lvgl)");
  // The first code goes straight into exportC.Input during parse; ReadInputOptions later fills the
  // other fields of the same struct and leaves this one alone. The sheet command does the same.
  AddInputOptions(exportCommand, exportFrom, exportCell, exportC.Input.First);
  exportCommand->add_flag("--strict", exportC.Strict, "end with status 3 when anything was lost");

  SubsetOptions subset;
  CLI::App* subsetCommand = app.add_subcommand(
      "subset",
      "only the glyphs the firmware prints; a 2-byte-code font's blocks planned anew, a half-width font's "
      "other glyphs blanked");
  subsetCommand->add_option("IN", subset.Input, "the font to read")->required();
  subsetCommand->add_option("-o,--output", subset.Output, "the font to write")->required();
  // Neither --codes nor --text is required by the parser, so RunSubset can be called with both,
  // one or none.
  subsetCommand->add_option("--codes", subset.Codes, "the codes to keep: 0x20-0x7E,0x889F,65");
  subsetCommand->add_option("--text", subset.Text,
                            "a UTF-8 text file: keep the codes of its characters (through --encoding)");
  AddEncodingOptions(subsetCommand, subset.Encoding);
  // Has no fixed list of members, unlike --plan elsewhere, because from=FONT carries a file name;
  // the word is taken apart after parsing.
  subsetCommand->add_option("--blocks", subset.Blocks,
                            "a 2-byte-code font's new blocks: exact (runs, small gaps merged), per-lead, or "
                            "from=FONT (that font's table, byte for byte)");
  subsetCommand->add_flag("--strict", subset.Strict,
                          "end with status 3 when anything was lost or a character or code found no glyph");
  subsetCommand->add_flag("--in-place", subset.InPlace, "allow writing over the input, keeping NAME.bak");

  ResizeOptions resize;
  CLI::App* resizeCommand = app.add_subcommand(
      "resize", "grows or crops the cell, or scales the glyphs by a whole factor, naming each glyph that lost pixels");
  resizeCommand->add_option("IN", resize.Input, "the font to read")->required();
  resizeCommand->add_option("-o,--output", resize.Output, "the font to write")->required();
  // Checked against MaxCellSide, where new checks against MaxGlyphSide. It is optional, as --scale
  // can ask for a resize without it.
  resizeCommand->add_option("--size", resize.Size, "WxH, the new cell")->check(SizeOf(MaxCellSide));
  // Both spellings, centre and center, are accepted, though the help names one; code that reads
  // resize.Anchor has to know the two.
  resizeCommand
      ->add_option("--anchor", resize.Anchor,
                   "where the glyphs sit in the new cell: top-left (the default), top, centre, bottom")
      ->check(CLI::IsMember({"top-left", "top", "centre", "center", "bottom"}));
  resizeCommand->add_option("--offset", resize.Offset, "DX,DY: moves the glyphs further, right and down positive");
  // The factor applies to both directions: with K = 3 one pixel becomes 9, and an 8x16 glyph is
  // drawn over 24x48.
  resizeCommand->add_option("--scale", resize.Scale, "K: every pixel becomes K by K")->check(CLI::Range(1, 127));
  resizeCommand->add_flag("--strict", resize.Strict, "end with status 3 when any pixel was lost");
  resizeCommand->add_flag("--in-place", resize.InPlace, "allow writing over the input, keeping NAME.bak");

  MergeOptions merge;
  std::vector<std::string> mergeFonts;
  CLI::App* mergeCommand = app.add_subcommand(
      "merge", "fills the blank glyphs of a base font, code by code, from others of its size and code type");
  // One positional list takes the base and the extras together, at least two names and no upper
  // limit. That minimum is what lets the dispatch below take the front and the rest without
  // looking at the size.
  mergeCommand->add_option("FONTS", mergeFonts, "BASE EXTRA...: the base font, then the fonts to take glyphs from")
      ->required()
      ->expected(2, -1);
  mergeCommand->add_option("-o,--output", merge.Output, "the font to write")->required();
  mergeCommand
      ->add_option("--prefer", merge.Prefer,
                   "base keeps the base's drawn glyphs (the default); extra lets drawn glyphs of the others "
                   "replace them")
      ->check(CLI::IsMember({"base", "extra"}));
  mergeCommand->add_flag("--strict", merge.Strict, "end with status 3 when anything was lost");
  mergeCommand->add_flag("--in-place", merge.InPlace, "allow writing over the base, keeping NAME.bak");
  // Cells are counted along the rows: with 16 columns and a first code of 32, code 65 is cell 33,
  // in row 2 and column 1, both counted from 0.
  SheetOptions sheet;
  std::string sheetFrom, sheetCell;
  CLI::App* sheetCommand = app.add_subcommand(
      "sheet",
      "a font drawn as a glyph sheet (PNG): cells on a grid, cell i holding code FIRST + i; convert reads "
      "it back with --cell WxH --first FIRST");
  sheetCommand->add_option("FONT", sheet.Font, "the font to draw")->required();
  sheetCommand->add_option("-o,--output", sheet.Output, "the PNG to write")->required();
  // The range in the help is not checked by the parser, nor are those of --scale and --page;
  // RunSheet gets the numbers as typed.
  sheetCommand->add_option("--cols", sheet.Columns, "cells a row, 1 to 256 (16)");
  sheetCommand->add_flag("--labels", sheet.Labels,
                         "each row's first code and each column's offset, in the console font");
  sheetCommand->add_option("--scale", sheet.Scale, "picture pixels a font pixel, 1 to 16 (1)");
  sheetCommand->add_option("--page", sheet.Page, "only the 256 codes of lead byte N (page 0x88: 0x8800-0x88FF)");
  AddInputOptions(sheetCommand, sheetFrom, sheetCell, sheet.Input.First);
  sheetCommand->add_flag("--strict", sheet.Strict, "end with status 3 when a glyph had no place on the sheet");

  RenderOptions render;
  CLI::App* renderCommand = app.add_subcommand(
      "render",
      "a text sample as a device draws it: 1-byte codes from the half-width font, 2-byte codes from the "
      "2-byte-code font");
  // The parser asks for at least one font and sets no check on how many or of which kind; pairing
  // them is left to RunRender.
  renderCommand->add_option("FONT", render.Fonts, "one font, or a half-width and a 2-byte-code font")->required();
  // Here --text is the sample itself, while in convert, subset and rasterize it names a file that
  // holds the characters.
  renderCommand->add_option("--text", render.Text, "the text, in UTF-8; a newline starts a new line")->required();
  // An output of - does not send the PNG to standard output, as it would elsewhere, but draws the
  // sample in block characters.
  renderCommand->add_option("-o,--output", render.Output, "the PNG to write, or - for block characters on the terminal")
      ->required();
  AddEncodingOptions(renderCommand, render.Encoding);
  renderCommand->add_option("--scale", render.Scale, "picture pixels a device pixel, 1 to 16 (1)");
  renderCommand->add_option("--frame", render.Frame, "WxH: the display, up to 4096 a side: drawn around, clipped to")
      ->check(SizeOf(MaxFrameSide));
  // The need for a scale of 2 or more is not expressed to the parser, so --grid alone still
  // reaches RunRender.
  renderCommand->add_flag("--grid", render.Grid, "a line between the device's pixels (needs --scale 2 or more)");
  renderCommand->add_flag("--proportional", render.Proportional,
                          "one font laid out as Adafruit GFX and LVGL draw it: each glyph at its origin on the "
                          "baseline, the pen moved on by its advance");
  renderCommand->add_flag("--strict", render.Strict, "end with status 3 when anything fell outside the frame");
  // The input is an outline font, so AddInputOptions is not used: --cell here is the cell to draw
  // into, not the one to read by.
  RasterizeOptions rasterize;
  CLI::App* rasterizeCommand = app.add_subcommand(
      "rasterize",
      "an outline font (TrueType, OpenType) drawn by FreeType, one bit a pixel, at a pixel size or the largest "
      "that fits a cell: into fixed cells, or proportionally (each glyph its own advance and box), written as an "
      "editor's font, any format convert writes, or an Adafruit GFX or LVGL font");
  rasterizeCommand->add_option("FONT", rasterize.Font, "the .ttf, .otf or .ttc (its first face)")->required();
  // Not required, as --fit finds the size by itself; which of --px, --cell and --fit go together
  // is not settled during parsing.
  rasterizeCommand->add_option("--px", rasterize.Pixels, "the pixel size (the em in pixels), 1 to 255");
  rasterizeCommand
      ->add_option("-o,--output", rasterize.Output, "the file to write; its name gives the format unless --to")
      ->required();
  // Takes two names beyond those of convert, adafruit-gfx and lvgl, which are not in the table of
  // formats and so are spelled out here.
  rasterizeCommand->add_option("--to", rasterize.To,
                               "the output's format: " + FormatNames(FormatList::Written) +
                                   ", or a display library's font: adafruit-gfx (a header), lvgl (a C file)");
  rasterizeCommand
      ->add_option("--cell", rasterize.Cell,
                   "WxH: the cell (default: the widest advance drawn by the font's ascent and descent)")
      ->check(SizeOf(MaxCellSide));
  rasterizeCommand
      ->add_option("--fit", rasterize.Fit,
                   "WxH: the cell, drawn at the largest pixel size (in place of --px) at which no glyph "
                   "drawn is clipped, with its baseline; both are said")
      ->check(SizeOf(MaxCellSide));
  rasterizeCommand->add_flag("--proportional", rasterize.Proportional,
                             "each glyph with its own advance and ink box, no cell: into BDF or a display "
                             "library's font");
  rasterizeCommand->add_option("--symbol", rasterize.Symbol,
                               "the C identifier of an adafruit-gfx or lvgl font (else from the output's name)");
  rasterizeCommand->add_option("--baseline", rasterize.Baseline,
                               "the row (from 0 at the top) the baseline runs under; default: the ascent less one");
  // The bound is inclusive: at 128 a pixel of darkness 128 is lit and one of 127 is not. Without
  // the option no grey is drawn.
  rasterizeCommand->add_option("--threshold", rasterize.Threshold,
                               "draw in grey and light pixels at least this dark, 1 to 255 (default: monochrome, "
                               "as otf2bdf draws)");
  AddEncodingOptions(rasterizeCommand, rasterize.Encoding);
  rasterizeCommand->add_option("--codes", rasterize.Codes, "only these codes: 0x20-0x7E,0x889F,65");
  rasterizeCommand->add_option("--text", rasterize.Text, "only the characters of this UTF-8 text file");
  rasterizeCommand
      ->add_option("--plan", rasterize.Plan, "how a 2-byte-code font's codes become blocks: exact or per-lead")
      ->check(CLI::IsMember({"exact", "per-lead"}));
  rasterizeCommand->add_option("--id", rasterize.Id, "the ID field of an own-format output");
  rasterizeCommand->add_option("--name", rasterize.Name, "the Name field of an own-format output");
  rasterizeCommand->add_flag("--strict", rasterize.Strict, "end with status 3 when anything was lost");

  // The empty filter makes CLI11 return every subcommand; the call without an argument would give
  // those that were parsed, and none have been yet. So this has to stay below the last
  // add_subcommand.
  for (CLI::App* command : app.get_subcommands({})) command->footer(StreamsNote);
  // Comes after the loop, which would otherwise replace convert's longer footer with the plain
  // one.
  convertCommand->footer(FormatsNote() + "\n" + StreamsNote);

  try {
    // Fills the bound variables and runs the checks. CLI11 throws for --help as well as for
    // errors, so both arrive in the handler below.
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // A help (or version) goes to standard output: when it did not arrive
    // there, the run wrote nothing it was asked for.
    int status = app.exit(error);
    // CLI11 returns 0 for help and a different number for each kind of error; those are folded
    // into the one usage status that the tool documents.
    return FinishStandardOutput(status == 0 ? ExitDone : ExitUsage);
  }

  // Whatever the command, what it wrote to standard output must have reached it.
  auto RunChosenCommand = [&]() -> int {
    // A subcommand converts to true when the command line named it. Each branch returns the status
    // of its command, so the order of the branches does not matter.
    if (*infoCommand) {
      if (!ParseFormatOption(infoFrom, info.Input.From)) return ExitUsage;
      return RunInfo(info);
    }
    if (*checkCommand) return RunCheck(check);
    if (*newCommand) return RunNew(made);
    if (*convertCommand) return RunConvert(convert);
    if (*exportCommand) {
      // Whether an option was typed cannot be told from its value: --layout row-msb may equal the
      // default, yet it counts 1 where silence counts 0. The counts are known after parsing, so
      // they are taken here.
      exportC.SymbolGiven = exportCommand->count("--symbol") > 0;
      exportC.LayoutGiven = exportCommand->count("--layout") > 0;
      if (!ReadInputOptions(exportFrom, exportCell, exportC.Input)) return ExitUsage;
      return RunExportC(exportC);
    }
    if (*subsetCommand) return RunSubset(subset);
    if (*resizeCommand) return RunResize(resize);
    if (*mergeCommand) {
      // For BASE A B the base is BASE and the extras are A and B, in the order typed. There is at
      // least one extra, since the option takes two names or more.
      merge.Base = mergeFonts.front();
      merge.Extras.assign(mergeFonts.begin() + 1, mergeFonts.end());
      return RunMerge(merge);
    }
    if (*sheetCommand) {
      if (!ReadInputOptions(sheetFrom, sheetCell, sheet.Input)) return ExitUsage;
      return RunSheet(sheet);
    }
    if (*renderCommand) return RunRender(render);
    if (*rasterizeCommand) return RunRasterize(rasterize);
    if (*diffCommand) {
      // Copied by hand because --first was bound to a local, and ReadInputOptions sets just the
      // format and the cell.
      diff.Input.First = diffFirst;
      if (!ReadInputOptions(diffFrom, diffCell, diff.Input)) return ExitUsage;
      return RunDiff(diff);
    }
    // Not reached while every subcommand has a branch above, as parsing demands exactly one. A
    // newly added subcommand without a branch would end here as a usage error.
    return ExitUsage;
  };
  // The command runs first and its status is then passed through, so that output which failed to
  // arrive can still change how the run ends.
  return FinishStandardOutput(RunChosenCommand());
}
