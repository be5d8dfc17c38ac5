// glyftool export-c: a font as C for firmware. --format cells is a header of
// glyph cells laid out the way the display takes them, with a lookup from
// code to glyph: plain C99 and C++ that compiles without a warning, all of it
// static so that it can be included where it is used. --format adafruit-gfx
// and lvgl hand the font to the display libraries' layouts (display_fonts.h).
#include <algorithm>
#include <cstdio>
#include <set>

#include "glyftool/commands/command_support.h"
#include "glyftool/commands/commands.h"
#include "glyftool/support/conversion.h"
#include "glyftool/support/display_fonts.h"
#include "glyftool/support/font_output.h"
#include "glyftool/support/tool_report.h"

namespace {

// Row layouts pack eight neighbouring pixels of a row into a byte, column layouts and pages eight
// stacked pixels of a column. Pages uses the same bits as ColLsb but stores its bytes across the
// cell first, where ColLsb goes down each column first. A value added here also needs its name in
// Layouts and a case in GlyphBytesOf, PackGlyph and LayoutDescription.
enum class ByteLayout { RowMsb, RowLsb, ColMsb, ColLsb, Pages };

struct LayoutName {
  const char* Name;
  ByteLayout Layout;
};
// The spellings --layout accepts. RunExportC's refusal repeats them as fixed text, so the two
// lists have to change together.
const LayoutName Layouts[] = {{"row-msb", ByteLayout::RowMsb},
                              {"row-lsb", ByteLayout::RowLsb},
                              {"col-msb", ByteLayout::ColMsb},
                              {"col-lsb", ByteLayout::ColLsb},
                              {"pages", ByteLayout::Pages}};

// Changes ASCII letters only, so the macro names do not depend on the locale, and digits and
// underscores pass through.
std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// One glyph to export, with the code firmware asks for it by.
struct Exported {
  uint32_t Code;
  // Borrowed from the loaded font's GlyphSet, which has to stay alive and unchanged until
  // HeaderText has packed the glyph.
  const Glyph* Source;
};

// A run of consecutive codes whose glyphs follow one another in the array.
struct Run {
  // First and Last are both inside the run. Index is the position of First's glyph, so the glyph
  // of a code in the run is at Index + (code - First).
  uint32_t First;
  uint32_t Last;
  uint32_t Index;
};

// Filled in steps: RunExportC sets the layout and symbol, ChooseGlyphs the glyphs, the cell size
// and most counts, then FindRuns the runs. HeaderText only reads it.
struct Export {
  ByteLayout Layout = ByteLayout::RowMsb;
  // The layout as it was typed, for the header's comment.
  std::string LayoutText;
  std::string Symbol;
  // The cell size is the largest width and the largest height among the chosen glyphs, which may
  // come from two different glyphs.
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<Exported> Glyphs;
  std::vector<Run> Runs;
  Account Counts;
};

// The size of one packed cell, the same for every glyph so that the header can declare a
// two-dimensional array. Column layouts and pages round the height up to whole bytes: a cell 6
// wide and 12 high has (12 + 7) / 8 = 2 bytes a column, 12 bytes in all.
int32_t GlyphBytesOf(const Export& job) {
  int32_t rows = (job.Height + 7) / 8;
  switch (job.Layout) {
    case ByteLayout::RowMsb:
    case ByteLayout::RowLsb: return job.Height * RowBytesOf(job.Width);
    case ByteLayout::ColMsb:
    case ByteLayout::ColLsb:
    case ByteLayout::Pages: return job.Width * rows;
  }
  return 0;
}

// The bounds are tested first, so PixelAt is not asked for a pixel right of or below the glyph.
// Cell positions outside a smaller glyph come out unlit.
bool LitIn(const Glyph& glyph, int32_t x, int32_t y) {
  return x < glyph.Width && y < glyph.Height && PixelAt(glyph, x, y);
}

// The glyph's bytes in the layout; a glyph smaller than the cell sits at its
// top left.
std::vector<uint8_t> PackGlyph(const Export& job, const Glyph& glyph) {
  // Starts all zero and only lit pixels set bits, so padding bits at the end of a row or column
  // stay 0.
  std::vector<uint8_t> bytes(static_cast<size_t>(GlyphBytesOf(job)), 0);
  int32_t rowBytes = RowBytesOf(job.Width);
  int32_t columnBytes = (job.Height + 7) / 8;
  for (int32_t y = 0; y < job.Height; y++)
    for (int32_t x = 0; x < job.Width; x++) {
      if (!LitIn(glyph, x, y)) continue;
      switch (job.Layout) {
        case ByteLayout::RowMsb:
          // With 2 bytes a row, pixel (10, 2) goes to byte 2 * 2 + 10 / 8 = 5, mask 0x80 >> 2 =
          // 0x20.
          bytes[static_cast<size_t>(y * rowBytes + x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
          break;
        case ByteLayout::RowLsb:
          bytes[static_cast<size_t>(y * rowBytes + x / 8)] |= static_cast<uint8_t>(1 << (x % 8));
          break;
        case ByteLayout::ColMsb:
          // In a cell 16 high, pixel (3, 10) goes to byte 3 * 2 + 10 / 8 = 7, mask 0x80 >> 2 =
          // 0x20.
          bytes[static_cast<size_t>(x * columnBytes + y / 8)] |= static_cast<uint8_t>(0x80 >> (y % 8));
          break;
        case ByteLayout::ColLsb:
          bytes[static_cast<size_t>(x * columnBytes + y / 8)] |= static_cast<uint8_t>(1 << (y % 8));
          break;
        case ByteLayout::Pages:
          // In a cell 8 wide, the same pixel (3, 10) is in the second page: byte 1 * 8 + 3 = 11,
          // mask 1 << 2 = 0x04.
          bytes[static_cast<size_t>((y / 8) * job.Width + x)] |= static_cast<uint8_t>(1 << (y % 8));
          break;
      }
    }
  return bytes;
}

// What the header's comment says of the layout: the bytes of a glyph and
// the byte and bit of pixel (x, y).
std::string LayoutDescription(const Export& job) {
  // The formulas printed here are the ones PackGlyph writes by, with this cell's sizes filled in.
  // A change to either has to be made in both, or the header would tell firmware to read the wrong
  // bits.
  std::string rowBytes = std::to_string(RowBytesOf(job.Width));
  std::string columnBytes = std::to_string((job.Height + 7) / 8);
  std::string width = std::to_string(job.Width);
  switch (job.Layout) {
    case ByteLayout::RowMsb:
      return " *   rows top to bottom, " + rowBytes +
             " byte(s) a row, bit 7 of a row's first byte its leftmost pixel\n"
             " *   pixel (x, y) is lit when glyph[y * " +
             rowBytes + " + x / 8] & (0x80 >> (x % 8))\n";
    case ByteLayout::RowLsb:
      return " *   rows top to bottom, " + rowBytes +
             " byte(s) a row, bit 0 of a row's first byte its leftmost pixel\n"
             " *   pixel (x, y) is lit when glyph[y * " +
             rowBytes + " + x / 8] & (0x01 << (x % 8))\n";
    case ByteLayout::ColMsb:
      return " *   columns left to right, " + columnBytes +
             " byte(s) a column of 8 rows each, bit 7 the top row of its 8\n"
             " *   pixel (x, y) is lit when glyph[x * " +
             columnBytes + " + y / 8] & (0x80 >> (y % 8))\n";
    case ByteLayout::ColLsb:
      return " *   columns left to right, " + columnBytes +
             " byte(s) a column of 8 rows each, bit 0 the top row of its 8\n"
             " *   pixel (x, y) is lit when glyph[x * " +
             columnBytes + " + y / 8] & (0x01 << (y % 8))\n";
    case ByteLayout::Pages:
      return " *   pages of 8 rows top to bottom, as SSD1306 and similar displays take them: " + width +
             " bytes\n *   a page, one a column left to right, bit 0 the page's top row\n"
             " *   pixel (x, y) is lit when glyph[(y / 8) * " +
             width + " + x] & (0x01 << (y % 8))\n";
  }
  return "";
}

std::string HexByte(uint8_t byte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", byte);
  return text;
}

// The glyphs in code order, the first glyph with a code winning, only the
// codes asked for when a list is given.
bool ChooseGlyphs(Export& job, const GlyphSet& set, const std::vector<int32_t>& codes) {
  // Repeated codes in the list collapse here, so a missing code is counted once. An empty set
  // means that every code is wanted.
  std::set<uint32_t> asked(codes.begin(), codes.end());
  std::set<uint32_t> taken;
  if (set.Codes == CodeSpace::UnicodeOnly)
    job.Counts.Notes.push_back("the font names its glyphs by Unicode: their codes are the code points");
  for (const Glyph& glyph : set.Glyphs) {
    // The font's own code comes first, then the glyph's first code point; -1 marks a glyph with
    // neither. The type is 64 bits wide so that it holds both -1 and any 32-bit code point.
    int64_t code = glyph.Code >= 0 ? glyph.Code : (glyph.Unicode.empty() ? -1 : glyph.Unicode.front());
    // Only exported codes enter taken, so a second glyph of a code outside the list is passed over
    // without being counted. A glyph with no code at all is counted even when a list is given.
    if (code < 0 || taken.count(static_cast<uint32_t>(code)) > 0) {
      job.Counts.NoPlace++;
      continue;
    }
    if (!asked.empty() && asked.count(static_cast<uint32_t>(code)) == 0) continue;
    taken.insert(static_cast<uint32_t>(code));
    job.Glyphs.push_back({static_cast<uint32_t>(code), &glyph});
    // Placed after the list's filter, so a large glyph that was not asked for does not widen the
    // cell.
    job.Width = std::max<int32_t>(job.Width, glyph.Width);
    job.Height = std::max<int32_t>(job.Height, glyph.Height);
  }
  // Codes asked for that no glyph supplied.
  for (uint32_t code : asked)
    if (taken.count(code) == 0) job.Counts.NoSource++;
  // The run search in FindRuns and the binary search in the generated lookup both need ascending
  // codes, and HeaderText takes the last glyph's code as the highest.
  std::stable_sort(job.Glyphs.begin(), job.Glyphs.end(),
                   [](const Exported& a, const Exported& b) { return a.Code < b.Code; });
  // Needs the final cell size, hence a second pass; one odd glyph is enough for the note.
  for (const Exported& glyph : job.Glyphs)
    if (glyph.Source->Width != job.Width || glyph.Source->Height != job.Height) {
      job.Counts.Notes.push_back("glyphs of several sizes put at the top left of cells of " +
                                 std::to_string(job.Width) + "x" + std::to_string(job.Height));
      break;
    }
  job.Counts.Written = static_cast<int32_t>(job.Glyphs.size());
  return !job.Glyphs.empty();
}

// Runs of consecutive codes, split where the font's own block table starts a
// block, so that the table of a whole 2-byte-code font is its own.
void FindRuns(Export& job, const GlyphSet& set) {
  // Stays empty for other fonts, whose runs then break only at gaps in the codes.
  std::set<uint32_t> blockStarts;
  if (set.HasHeader && set.Header.CodeType == 1)
    for (const CodeBlock& block : set.Blocks) blockStarts.insert(block.Start);
  for (size_t i = 0; i < job.Glyphs.size(); i++) {
    uint32_t code = job.Glyphs[i].Code;
    // Relies on sorted, unique codes. Codes 0x20, 0x21, 0x22, 0x30 give the runs {0x20, 0x22, 0}
    // and {0x30, 0x30, 3}. If a block starts at 0x22, that code opens a run of its own at index 2,
    // although it follows 0x21.
    if (!job.Runs.empty() && job.Runs.back().Last + 1 == code && blockStarts.count(code) == 0)
      job.Runs.back().Last = code;
    else
      job.Runs.push_back({code, code, static_cast<uint32_t>(i)});
  }
}

// Writes one of three lookups: a scan of the block table when it was asked for, plain subtraction
// when all codes form one run, and otherwise a binary search of the codes array. HeaderText must
// emit the table that the chosen form reads, so its conditions have to match the ones here.
std::string LookupFunction(const Export& job, bool withBlocks) {
  const std::string& s = job.Symbol;
  std::string up = Upper(s);
  std::string text = "static inline const uint8_t *" + s + "_glyph(uint32_t code) {\n";
  if (withBlocks) {
    // A block {0x30, 0x39, 3} answers code 0x35 with glyph 3 + (0x35 - 0x30) = 8. The casts bring
    // the table's fields, which may be 16 bits wide, to the type of code before comparing and
    // subtracting.
    text +=
        "  size_t b;\n"
        "  for (b = 0; b < " +
        up +
        "_BLOCK_COUNT; b++)\n"
        "    if (code >= (uint32_t)" +
        s + "_blocks[b].first && code <= (uint32_t)" + s +
        "_blocks[b].last)\n"
        "      return " +
        s + "_glyphs[(uint32_t)" + s + "_blocks[b].index + (code - (uint32_t)" + s +
        "_blocks[b].first)];\n"
        "  return NULL;\n";
  } else if (job.Runs.size() == 1) {
    const Run& run = job.Runs.front();
    // The code is unsigned, so a test for less than 0 could never be true and compilers may warn
    // of it. A run from 0 therefore gets the upper test alone, and the code is the index itself.
    if (run.First == 0) {
      text += "  if (code > " + HexCode(run.Last) +
              "u) return NULL;\n"
              "  return " +
              s + "_glyphs[code];\n";
    } else {
      text += "  if (code < " + HexCode(run.First) + "u || code > " + HexCode(run.Last) +
              "u) return NULL;\n"
              "  return " +
              s + "_glyphs[code - " + HexCode(run.First) + "u];\n";
    }
  } else {
    // The search keeps the half-open range from low up to high. With 5 glyphs it first tries index
    // 2, then goes on in 3 to 5 or 0 to 2. The range shrinks at each step, so the loop ends for a
    // code the font lacks.
    text += "  size_t low = 0, high = " + up +
            "_GLYPH_COUNT;\n"
            "  while (low < high) {\n"
            "    size_t middle = low + (high - low) / 2;\n"
            "    uint32_t found = (uint32_t)" +
            s +
            "_codes[middle];\n"
            "    if (found == code) return " +
            s +
            "_glyphs[middle];\n"
            "    if (found < code)\n"
            "      low = middle + 1;\n"
            "    else\n"
            "      high = middle;\n"
            "  }\n"
            "  return NULL;\n";
  }
  return text + "}\n";
}

std::string HeaderText(const Export& job, const std::string& fontPath, const std::string& outputPath, bool withBlocks) {
  const std::string& s = job.Symbol;
  std::string up = Upper(s);
  int32_t glyphBytes = GlyphBytesOf(job);
  // Needs at least one glyph, which RunExportC makes sure of by stopping when ChooseGlyphs returns
  // false.
  uint32_t lastCode = job.Glyphs.back().Code;
  // One type serves all the codes, so the highest decides: 0xFFFF still fits uint16_t, 0x10000
  // makes every entry uint32_t.
  const char* codeType = lastCode <= 0xFFFF ? "uint16_t" : "uint32_t";
  const char* indexType = job.Glyphs.size() <= 0xFFFF ? "uint16_t" : "uint32_t";
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is kept.
  std::string base = fontPath.substr(fontPath.rfind('/') + 1);
  // On standard output the header has no name of its own yet.
  std::string made =
      IsStandardStream(outputPath) ? std::string("Made") : outputPath.substr(outputPath.rfind('/') + 1) + ": made";
  std::string text = "/* " + made + " by glyftool export-c from " + base + ".\n *\n * " +
                     Counted(static_cast<int64_t>(job.Glyphs.size()), "glyph") + " of " + std::to_string(job.Width) +
                     "x" + std::to_string(job.Height) + " pixels, " + Counted(glyphBytes, "byte") +
                     " each, in code order; layout " + job.LayoutText + ":\n" + LayoutDescription(job) + " * " + s +
                     "_glyph(code) gives the " + up +
                     "_GLYPH_BYTES bytes of a code's glyph, or NULL\n"
                     " * when the font has none" +
                     (withBlocks ? "; " + s + "_blocks[] lists the runs of codes, each with the index in\n * " + s +
                                       "_glyphs[] of its first code.\n"
                                 : ".\n") +
                     " */\n";
  std::string guard = "GLYF_" + up + "_H";
  text += "#ifndef " + guard + "\n#define " + guard + "\n\n#include <stddef.h>\n#include <stdint.h>\n\n";
  text += "#define " + up + "_CELL_WIDTH " + std::to_string(job.Width) + "\n";
  text += "#define " + up + "_CELL_HEIGHT " + std::to_string(job.Height) + "\n";
  text += "#define " + up + "_GLYPH_BYTES " + std::to_string(glyphBytes) + "\n";
  text += "#define " + up + "_GLYPH_COUNT " + std::to_string(job.Glyphs.size()) + "\n";
  if (withBlocks) text += "#define " + up + "_BLOCK_COUNT " + std::to_string(job.Runs.size()) + "\n";
  text += "\nstatic const uint8_t " + s + "_glyphs[" + up + "_GLYPH_COUNT][" + up + "_GLYPH_BYTES] = {\n";
  for (const Exported& glyph : job.Glyphs) {
    std::vector<uint8_t> bytes = PackGlyph(job, *glyph.Source);
    text += "  /* " + HexCode(glyph.Code) + " */\n  {";
    for (size_t i = 0; i < bytes.size(); i++) {
      // No comma before the first byte, and a new line before bytes 16, 32 and so on.
      if (i > 0) text += i % 16 == 0 ? ",\n   " : ", ";
      text += HexByte(bytes[i]);
    }
    text += "},\n";
  }
  text += "};\n\n";
  // The block table is written even for a single run, since the scanning lookup reads it whatever
  // the number of runs.
  if (withBlocks) {
    text += "struct " + s + "_block {\n  " + codeType + " first;\n  " + codeType + " last;\n  " + indexType +
            " index;\n};\n\n";
    text += "static const struct " + s + "_block " + s + "_blocks[" + up + "_BLOCK_COUNT] = {\n";
    for (const Run& run : job.Runs)
      text += "  {" + HexCode(run.First) + ", " + HexCode(run.Last) + ", " + std::to_string(run.Index) + "},\n";
    text += "};\n\n";
  } else if (job.Runs.size() > 1) {
    // A single run needs no codes array, because its lookup works from the first and last code
    // alone. An unused static array would also draw a warning from some compilers.
    text += "static const " + std::string(codeType) + " " + s + "_codes[" + up + "_GLYPH_COUNT] = {\n";
    // Eight codes a line; the last code ends its line even when the line is short.
    for (size_t i = 0; i < job.Glyphs.size(); i++)
      text += std::string(i % 8 == 0 ? "  " : " ") + HexCode(job.Glyphs[i].Code) + "," +
              (i % 8 == 7 || i + 1 == job.Glyphs.size() ? "\n" : "");
    text += "};\n\n";
  }
  text += LookupFunction(job, withBlocks);
  text += "\n#endif /* " + guard + " */\n";
  return text;
}

}  // namespace

namespace {

// The display libraries' fonts: their layouts fix their own bit order and
// lookups, and they index by Unicode, which --encoding reads the codes into.
int ExportDisplayFont(const ExportCOptions& options, DisplayLibrary library) {
  const char* format = options.Format.c_str();
  // Options that apply only to cells are refused rather than ignored, before any file is read.
  if (options.LayoutGiven) {
    SayProblem("--layout " + options.Layout, 0,
               std::string("--format ") + format + " has its own bit order: --layout is for --format cells");
    return ExitUsage;
  }
  if (options.WithBlocks) {
    SayProblem("--with-blocks", 0,
               std::string("--format ") + format + " has its own lookup: --with-blocks is for --format cells");
    return ExitUsage;
  }
  DisplayFontJob job;
  job.Library = library;
  job.Symbol = options.SymbolGiven ? options.Symbol : SymbolFromPath(options.Font);
  std::string refusal = SymbolRefusal(job.Symbol);
  if (!refusal.empty()) {
    SayProblem("--symbol " + job.Symbol, 0, refusal + " (it names the font and its arrays)");
    return ExitUsage;
  }
  // GFX numbers its glyphs with 16 bits; LVGL's ranges start anywhere.
  int32_t highest = library == DisplayLibrary::Lvgl ? static_cast<int32_t>(MaxCodePoint) : 0xFFFF;
  // The limit depends on the library, so a code point above 0xFFFF is a usage error for Adafruit
  // GFX and can be asked for with LVGL.
  if (!ParseCodesOption(options.Codes, job.CodePoints, "--codes", highest)) return ExitUsage;
  job.Baseline = options.Baseline;
  job.Output = options.Output;
  job.MadeFrom = options.Font;
  job.Strict = options.Strict;
  Encoding encoding;
  bool haveEncoding = false;
  // Any status other than zero ends the command and becomes its exit status.
  if (int status = LoadEncodingOption(options.Encoding, encoding, haveEncoding)) return status;
  CodeNaming naming;
  // naming keeps a pointer to this local, so encoding has to live until WriteDisplayFont returns.
  if (haveEncoding) naming.Chosen = &encoding;
  InputFont font;
  if (!LoadInputFont(options.Font, options.Input, font)) return ExitBadInput;
  Encoding ownCharset;
  ReadOwnCharset(font.Set, naming, ownCharset);
  // The charmap is an input as well, so the output path is checked against it as it is against the
  // font.
  std::vector<std::string> inputs = {options.Font};
  if (!options.Encoding.Charmap.empty()) inputs.push_back(options.Encoding.Charmap);
  if (!MayWriteOver(options.Output, inputs, false)) return ExitNotWritten;
  Account counts;
  counts.PadBitsCleared = font.PadBitsSet;
  return WriteDisplayFont(job, font.Set, naming, counts);
}

}  // namespace

// Options are checked first, then the font is loaded, then the output path is checked. A usage
// error is thus reported without reading the font, and nothing is written until the whole header
// has been built in memory.
int RunExportC(const ExportCOptions& options) {
  DisplayLibrary library = DisplayLibrary::AdafruitGfx;
  if (DisplayLibraryNamed(options.Format, library)) return ExportDisplayFont(options, library);
  if (options.Format != "cells") {
    SayProblem("--format " + options.Format, 0, "no such format (cells, adafruit-gfx, lvgl)");
    return ExitUsage;
  }
  // A negative baseline means that none was given. When both a baseline and an encoding are given,
  // the message names the baseline.
  if (options.Baseline >= 0 || !options.Encoding.Name.empty() || !options.Encoding.Charmap.empty()) {
    bool baseline = options.Baseline >= 0;
    SayProblem(baseline ? "--baseline" : "--encoding", 0,
               std::string(baseline ? "cells hold no baseline" : "cells are named by the font's own codes") +
                   ": it is for --format adafruit-gfx or lvgl");
    return ExitUsage;
  }
  Export job;
  bool known = false;
  for (const LayoutName& layout : Layouts)
    if (options.Layout == layout.Name) {
      job.Layout = layout.Layout;
      known = true;
    }
  if (!known) {
    SayProblem("--layout " + options.Layout, 0, "no such layout (row-msb, row-lsb, col-msb, col-lsb, pages)");
    return ExitUsage;
  }
  job.LayoutText = options.Layout;
  job.Symbol = options.SymbolGiven ? options.Symbol : SymbolFromPath(options.Font);
  std::string refusal = SymbolRefusal(job.Symbol);
  if (!refusal.empty()) {
    SayProblem("--symbol " + job.Symbol, 0, refusal + " (it names the header's arrays and function)");
    return ExitUsage;
  }
  std::vector<int32_t> codes;
  // An empty list is not an error: ChooseGlyphs then exports every glyph that has a code.
  if (!ParseCodesOption(options.Codes, codes)) return ExitUsage;
  InputFont font;
  if (!LoadInputFont(options.Font, options.Input, font)) return ExitBadInput;
  if (!MayWriteOver(options.Output, {options.Font}, false)) return ExitNotWritten;
  job.Counts.PadBitsCleared = font.PadBitsSet;
  if (!ChooseGlyphs(job, font.Set, codes)) {
    SayProblem(options.Output, 0, "not written: no glyph of " + options.Font + " to export");
    return ExitNotWritten;
  }
  // Has to follow ChooseGlyphs, because the runs hold positions in the sorted glyph list.
  FindRuns(job, font.Set);
  std::string text = HeaderText(job, options.Font, options.Output, options.WithBlocks);
  if (!WriteOutputFile(options.Output, std::vector<uint8_t>(text.begin(), text.end()), false)) return ExitNotWritten;
  PrintAccount(options.Output, job.Counts);
  // The account decides the exit status together with --strict, so a header that was written can
  // still end in a status other than success.
  return FinishedStatus(job.Counts, options.Strict);
}
