// glyftool sheet: a font drawn as a glyph sheet, a PNG that any picture
// program shows and edits and that convert reads back (glyph_sheet.h has the
// layout). Cell i holds code First + i, so a 2-byte-code font's sheet is a
// code chart; --page N draws the 256 codes of lead byte N alone.
#include <algorithm>
#include <cstdlib>
#include <unordered_map>

#include "fontfile/font_file.h"
#include "glyftool/commands/command_support.h"
#include "glyftool/commands/commands.h"
#include "glyftool/formats/glyph_sheet.h"
#include "glyftool/support/conversion.h"
#include "glyftool/support/font_output.h"
#include "glyftool/support/tool_report.h"

namespace {

// libpng takes no picture wider or higher than this.
constexpr int64_t MaxSheetSide = 1000000;

// The code that places a glyph on the sheet: its own, else its code point
// (a font named only by Unicode); -1 when it has neither in 2 bytes.
int32_t PlaceOf(const Glyph& glyph) {
  // Only the first code point of a glyph counts, and a code of its own wins over it. A glyph with
  // no code whose first code point is U+0041 takes place 65; one at U+1F600 is past 0xFFFF and
  // gets -1. The 64-bit type lets the range test below see the code point's full value.
  int64_t code = glyph.Code >= 0 ? glyph.Code : glyph.Unicode.empty() ? -1 : int64_t{glyph.Unicode.front()};
  return code >= 0 && code <= 0xFFFF ? static_cast<int32_t>(code) : -1;
}

bool ParsePage(const std::string& text, int32_t& page) {
  char* end = nullptr;
  // Base 0 lets the prefix choose the base: 0x81 and 129 are the same page, and a leading zero
  // means octal, so 010 is page 8 while 08 is refused because reading stops at the 8.
  long value = std::strtol(text.c_str(), &end, 0);
  // A number too big for long comes back as the largest or smallest long, so the range test
  // refuses it too. The test of end refuses trailing text such as 12x.
  if (text.empty() || *end != 0 || value < 0 || value > 0xFF) {
    SayProblem("--page " + text, 0, "not a page: a lead byte, 0 to 255 (0x00 to 0xFF)");
    return false;
  }
  page = static_cast<int32_t>(value);
  return true;
}

}  // namespace

int RunSheet(const SheetOptions& options) {
  // The lower bound matters beyond the message: Columns is a divisor when the cells are counted
  // below.
  if (options.Columns < 1 || options.Columns > MaxSheetColumns) {
    SayProblem("--cols " + std::to_string(options.Columns), 0, "not 1 to " + std::to_string(MaxSheetColumns));
    return ExitUsage;
  }
  if (options.Scale < 1 || options.Scale > MaxSheetScale) {
    SayProblem("--scale " + std::to_string(options.Scale), 0, "not 1 to " + std::to_string(MaxSheetScale));
    return ExitUsage;
  }
  // -1 means no page was asked for; 0 cannot, as it is a lead byte itself.
  int32_t page = -1;
  if (!options.Page.empty() && !ParsePage(options.Page, page)) return ExitUsage;
  if (!MayWriteTo(options.Output, FontFormat::Png)) return ExitUsage;
  InputFont font;
  if (!LoadInputFont(options.Font, options.Input, font)) return ExitBadInput;
  if (!MayWriteOver(options.Output, {options.Font}, false)) return ExitNotWritten;

  Account account;
  // The pointers lead into font.Set.Glyphs, so that list must stay unchanged until the sheet is
  // drawn.
  std::unordered_map<int32_t, const Glyph*> byPlace;
  int16_t width = 0, height = 0;
  int32_t lowest = 0xFFFF, highest = -1;
  for (const Glyph& glyph : font.Set.Glyphs) {
    int32_t place = PlaceOf(glyph);
    // emplace keeps the first glyph of a place. A later one, say a glyph with no code but U+0041
    // after one with code 65, is counted as having no place and does not affect the cell size.
    if (place < 0 || !byPlace.emplace(place, &glyph).second) {
      account.NoPlace++;
      continue;
    }
    // Measured over all placed glyphs, even when one page is drawn, so the sheets of one font's
    // pages share a cell size.
    width = std::max(width, glyph.Width);
    height = std::max(height, glyph.Height);
    lowest = std::min(lowest, place);
    highest = std::max(highest, place);
  }
  if (highest < 0 || width <= 0 || height <= 0) {
    SayProblem(options.Font, 0, "holds no glyph with a code to draw");
    return ExitBadInput;
  }
  if (font.Set.Width == 0)
    account.Notes.push_back("glyphs of several sizes drawn in cells of " + std::to_string(width) + "x" +
                            std::to_string(height));

  SheetLayout layout;
  layout.CellWidth = width;
  layout.CellHeight = height;
  layout.Scale = options.Scale;
  layout.Columns = options.Columns;
  layout.Labels = options.Labels;
  // Without a page the sheet starts at the lead byte of the lowest code: 0x8140 gives 0x8100, as
  // --page 0x81 would.
  layout.First = page >= 0 ? page * 256 : lowest / 256 * 256;
  int32_t last = page >= 0 ? page * 256 + 255 : highest;
  // Rounded up to whole rows. From 0x2100 to 0x217E at 16 columns: (126 + 16) / 16 is 8 rows, so
  // 128 cells.
  layout.Cells = (last - layout.First + options.Columns) / options.Columns * options.Columns;
  int64_t sheetWidth = SheetWidth(layout), sheetHeight = SheetHeight(layout);
  // The sides are tested first, so the product is at most 10^12 when it is taken and cannot
  // overflow 64 bits.
  if (sheetWidth > MaxSheetSide || sheetHeight > MaxSheetSide || sheetWidth * sheetHeight > MaxImagePixels) {
    SayProblem(options.Output, 0, "not written: the sheet would be " + std::to_string(sheetWidth) + "x" +
                                      std::to_string(sheetHeight) +
                                      " pixels, more than a PNG of glyftool's may be: draw it a lead byte at a time "
                                      "with --page N, or with a smaller --scale");
    return ExitNotWritten;
  }

  // A null entry is a cell whose code has no glyph.
  std::vector<const Glyph*> cells(static_cast<size_t>(layout.Cells), nullptr);
  for (int32_t i = 0; i < layout.Cells; i++) {
    auto found = byPlace.find(layout.First + i);
    if (found == byPlace.end()) continue;
    cells[static_cast<size_t>(i)] = found->second;
    account.Written++;
  }
  // Reached only with --page: otherwise the cells run from at or below the lowest place to at
  // least the highest, so something is drawn.
  if (account.Written == 0) {
    SayProblem(options.Output, 0, "not written: the font has no glyph to draw there");
    return ExitNotWritten;
  }
  // Glyphs that have a place but lie outside the drawn cells; those counted in NoPlace never
  // entered byPlace. Without --page this is 0, so the note below never prints a page of -1.
  int32_t elsewhere = static_cast<int32_t>(byPlace.size()) - account.Written;
  if (elsewhere > 0)
    account.Notes.push_back(Counted(elsewhere, "glyph") + " of other pages not drawn (page " +
                            HexCode(page) + " holds " + HexCode(layout.First) + "-" + HexCode(last) + ")");
  account.Notes.push_back("cells of " + std::to_string(width) + "x" + std::to_string(height) + " from code " +
                          HexCode(layout.First) + ", " + std::to_string(layout.Columns) +
                          " a row: read back with glyftool convert " + AsShellWord(options.Output) + " --cell " +
                          std::to_string(width) + "x" + std::to_string(height) +
                          (layout.First != 0 ? " --first " + HexCode(layout.First) : std::string()) + " -o FONT");

  std::vector<uint8_t> png = WritePng(DrawSheet(cells, layout), false);
  if (png.empty()) {
    SayProblem(options.Output, 0, "not written: libpng could not encode the sheet");
    return ExitNotWritten;
  }
  if (!WriteOutputFile(options.Output, png, false)) return ExitNotWritten;
  PrintAccount(options.Output, account);
  return FinishedStatus(account, options.Strict);
}
