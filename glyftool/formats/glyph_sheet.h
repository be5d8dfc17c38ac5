// A glyph sheet: a font's glyphs drawn as a picture, cell after cell on a
// grid, and read back from one. The layout follows from a few numbers, so
// that a sheet and the font it came from turn into each other exactly:
//
//   - cells of CellWidth x CellHeight font pixels, each pixel Scale x Scale
//     picture pixels, Columns cells a row; cell i holds code First + i;
//   - a 1-pixel grid line (LineTone) around every cell, the outer border
//     included: a sheet is Columns * (CellWidth * Scale + 1) + 1 pixels wide
//     and rows * (CellHeight * Scale + 1) + 1 high;
//   - lit pixels InkTone, unlit ones PaperTone; a cell whose code has no glyph
//     is filled with LineTone;
//   - with labels, a margin of SheetLabelWidth pixels on the left, holding the
//     first code of each row in hex, and one of SheetLabelHeight on top,
//     holding each column's offset, both in the console font at its own size
//     (labels too close together for the font are drawn every few rows or
//     columns). The grid starts after the margins.
//
// Reading takes the cell size and the first code; it finds the scale and the
// margins from the picture's size and the grid lines.
#pragma once

#include <cstdint>
#include <vector>

#include "glyftool/formats/png_image.h"
#include "glyftool/model/glyph_set.h"

constexpr int32_t SheetLabelWidth = 36;
constexpr int32_t SheetLabelHeight = 18;
constexpr int32_t MaxSheetScale = 16;
constexpr int32_t MaxSheetColumns = 256;

struct SheetLayout {
  int16_t CellWidth = 8;
  int16_t CellHeight = 16;
  int32_t Scale = 1;
  int32_t Columns = 16;
  bool Labels = false;
  int32_t First = 0;
  // Cells on the sheet, whole rows of them.
  int32_t Cells = 0;
};

// The picture's size for the layout (64-bit: the caller refuses what is too big).
int64_t SheetWidth(const SheetLayout& layout);
int64_t SheetHeight(const SheetLayout& layout);

// The sheet of the glyphs given, one a cell (null: a cell whose code has no
// glyph). Glyphs are drawn from their top-left corner, as much of them as
// the cell holds.
GreyImage DrawSheet(const std::vector<const Glyph*>& cells, const SheetLayout& layout);

// The glyphs of a sheet of width x height cells whose first cell is code
// first: one glyph a cell that is not filled with the line tone, a font
// pixel lit when most of its picture pixels are ink. False with problem set
// when the picture is no such sheet.
bool ReadSheet(const GreyImage& image, int16_t width, int16_t height, int32_t first, GlyphSet& set,
               ReadProblem& problem);
