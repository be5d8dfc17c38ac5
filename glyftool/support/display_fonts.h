// The fonts of the display libraries that small devices draw text with, each
// in its library's own C layout, made from any font the tool reads:
//
//   - Adafruit GFX: a header of S_Bitmaps, S_Glyphs and the GFXfont S, as
//     the library's fontconvert writes it. Each glyph is cropped to its ink,
//     its bits packed row after row with no padding between rows, placed by
//     xOffset and yOffset from the cursor on the baseline (negative upwards),
//     for every code from first to last (the codes without a glyph as empty
//     entries).
//   - LVGL 9: a C file of the lv_font_t S in the lv_font_fmt_txt layout, 1 bit
//     a pixel, as lv_font_conv --format lvgl --bpp 1 writes it: each glyph
//     cropped to its ink, its box placed by ofs_x and ofs_y from the origin on
//     the baseline (upwards), its advance in 1/16 px, the code points in
//     character maps of ranges or sparse lists.
//
// Both index their glyphs by Unicode code point, so a font's codes are read
// through the encoding given (as convert reads them). Glyphs keep their own
// advance and place against the origin where the source gives them (BDF,
// PCF, rasterize --proportional); a fixed-cell font's glyphs advance by the
// cell, on a baseline under the row given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "glyftool/model/glyph_set.h"
#include "glyftool/support/conversion.h"
#include "glyftool/support/tool_report.h"

enum class DisplayLibrary { AdafruitGfx, Lvgl };

// "adafruit-gfx", "lvgl": the names --format and --to take.
bool DisplayLibraryNamed(const std::string& name, DisplayLibrary& library);

struct DisplayFontJob {
  DisplayLibrary Library = DisplayLibrary::AdafruitGfx;
  // The C identifier of the font (and the prefix of its arrays).
  std::string Symbol;
  // The row (0 at the top) the baseline runs under, or -1: the source's own
  // baseline where it has one, else AscentOf's.
  int32_t Baseline = -1;
  // The code points to write (empty: every glyph's).
  std::vector<int32_t> CodePoints;
  // The file to write, and what its comment says it was made from.
  std::string Output;
  std::string MadeFrom;
  bool Strict = false;
};

// Writes the set in the library's layout, its codes read through naming,
// and ends with the account (counts carrying what was already counted);
// returns the exit status. Nothing is written when the layout cannot hold the
// selection (more entries or bitmap bytes than its fields address) or it
// holds no glyph, after saying why.
int WriteDisplayFont(const DisplayFontJob& job, GlyphSet& set, CodeNaming& naming, Account counts);

// Why the symbol cannot name the C code written, or "" when it can: it must be
// a C identifier, no keyword of C or C++, not starting with _ (the
// compilers' own names).
std::string SymbolRefusal(const std::string& symbol);
// A symbol from a file's name: its name up to the first dot, other
// characters made _, prefixed font_ where it would not be one.
std::string SymbolFromPath(const std::string& path);
