// Glyph sheets drawn and read back; the layout is glyph_sheet.h's comment.
#include "glyftool/formats/glyph_sheet.h"

#include <cstdio>
#include <string>

#include "fontfile/console_font.h"

namespace {

// DrawSheet, FindLayout and ReadSheet place everything through these five measures, so a change to
// one moves the drawn sheet and the expected one together. A pitch is one scaled cell plus the
// single grid line before it: 8 pixels at scale 2 give 17. A cell's own pixels therefore start 1
// past its multiple of the pitch, and one more line closes the grid after the last cell.
int32_t PitchX(const SheetLayout& layout) { return layout.CellWidth * layout.Scale + 1; }
int32_t PitchY(const SheetLayout& layout) { return layout.CellHeight * layout.Scale + 1; }
int32_t MarginX(const SheetLayout& layout) { return layout.Labels ? SheetLabelWidth : 0; }
int32_t MarginY(const SheetLayout& layout) { return layout.Labels ? SheetLabelHeight : 0; }
// Rounds up, so a part-filled last row still counts: 17 cells in 16 columns are (17 + 15) / 16 = 2
// rows. Columns must not be 0.
int32_t Rows(const SheetLayout& layout) { return (layout.Cells + layout.Columns - 1) / layout.Columns; }

// Text in the console font, ink on the picture, clipped to it.
void DrawText(GreyImage& image, int32_t left, int32_t top, const std::string& text) {
  for (size_t i = 0; i < text.size(); i++) {
    const uint8_t* glyph = ConsoleGlyph(static_cast<uint8_t>(text[i]));
    for (int32_t row = 0; row < 16; row++)
      for (int32_t bit = 0; bit < 8; bit++) {
        int32_t x = left + static_cast<int32_t>(i) * 8 + bit, y = top + row;
        // The clipping is needed for row labels on low cells: a single row of 8x8 cells at scale 1
        // makes a labelled picture 28 pixels high, while its label starts at 19 and is 16 high.
        if ((glyph[row] & (0x80 >> bit)) != 0 && x >= 0 && y >= 0 && x < image.Width && y < image.Height)
          ToneAt(image, x, y) = InkTone;
      }
  }
}

// digits is a minimum, padded with zeros; a larger value takes more, up to the 8 digits of 32
// bits, which the buffer holds with its NUL.
std::string HexDigits(int32_t value, int digits) {
  char text[12];
  std::snprintf(text, sizeof text, "%0*X", digits, static_cast<unsigned>(value));
  return text;
}

// Labels closer than the text they carry are drawn every few rows or columns.
int32_t LabelStep(int32_t textSize, int32_t pitch) { return (textSize + pitch - 1) / pitch; }

void DrawLabels(GreyImage& image, const SheetLayout& layout) {
  // The last code decides the digits for every row, so that all row labels are equally wide.
  int rowDigits = layout.First + layout.Cells - 1 > 0xFF ? 4 : 2;
  int columnDigits = layout.Columns > 16 ? 2 : 1;
  // With 8x8 cells at scale 1 the pitch is 9 and the step (16 + 8) / 9 = 2: every second row gets
  // a label.
  int32_t rowStep = LabelStep(16, PitchY(layout));
  for (int32_t row = 0; row < Rows(layout); row += rowStep) {
    std::string text = HexDigits(layout.First + row * layout.Columns, rowDigits);
    // Centres the 16-pixel text in a taller cell: a pitch of 33 adds (33 - 17) / 2 = 8. In lower
    // cells the text starts at the cell's top and runs on below it.
    int32_t top = SheetLabelHeight + row * PitchY(layout) + 1 + (PitchY(layout) > 17 ? (PitchY(layout) - 17) / 2 : 0);
    // Right-aligned, ending 2 pixels before the grid: two digits start at 36 - 2 - 16 = 18, four
    // at 2.
    DrawText(image, SheetLabelWidth - 2 - 8 * rowDigits, top, text);
  }
  // The 2 extra pixels keep neighbouring labels apart: one digit needs 10, so columns of pitch 9
  // are labelled every second one.
  int32_t columnStep = LabelStep(8 * columnDigits + 2, PitchX(layout));
  for (int32_t column = 0; column < layout.Columns; column += columnStep) {
    int32_t left = SheetLabelWidth + column * PitchX(layout) + (PitchX(layout) - 8 * columnDigits) / 2;
    DrawText(image, left, 0, HexDigits(column, columnDigits));
  }
}

// Sets only the lit pixels of a glyph and relies on DrawSheet's paper background for the rest. A
// null glyph fills the cell with the line tone, which ReadSheet takes as no glyph.
void DrawCell(GreyImage& image, const SheetLayout& layout, int32_t left, int32_t top, const Glyph* glyph) {
  int32_t width = layout.CellWidth * layout.Scale, height = layout.CellHeight * layout.Scale;
  if (glyph == nullptr) {
    for (int32_t y = 0; y < height; y++)
      for (int32_t x = 0; x < width; x++) ToneAt(image, left + x, top + y) = LineTone;
    return;
  }
  int32_t across = glyph->Width < layout.CellWidth ? glyph->Width : layout.CellWidth;
  int32_t down = glyph->Height < layout.CellHeight ? glyph->Height : layout.CellHeight;
  for (int32_t y = 0; y < down; y++)
    for (int32_t x = 0; x < across; x++) {
      if (!PixelAt(*glyph, x, y)) continue;
      for (int32_t dy = 0; dy < layout.Scale; dy++)
        for (int32_t dx = 0; dx < layout.Scale; dx++)
          ToneAt(image, left + x * layout.Scale + dx, top + y * layout.Scale + dy) = InkTone;
    }
}

// True when every pixel of the grid lines of that layout is of the line tone.
bool GridLinesAt(const GreyImage& image, const SheetLayout& layout) {
  // Both loops include the closing line, which lies on the picture's last column or row only if
  // the size matches the layout; FindLayout checks that first, or the pixels asked for could lie
  // outside the picture.
  int32_t left = MarginX(layout), top = MarginY(layout);
  for (int32_t column = 0; column <= layout.Columns; column++) {
    int32_t x = left + column * PitchX(layout);
    for (int32_t y = top; y < image.Height; y++)
      if (KindOfTone(ToneAt(image, x, y)) != ToneKind::Line) return false;
  }
  for (int32_t row = 0; row <= Rows(layout); row++) {
    int32_t y = top + row * PitchY(layout);
    for (int32_t x = left; x < image.Width; x++)
      if (KindOfTone(ToneAt(image, x, y)) != ToneKind::Line) return false;
  }
  return true;
}

// The scale and margins under which the picture is a sheet of those cells:
// the first that fits its size and has its grid lines where they belong.
// sizeFits says whether any fitted the size alone.
bool FindLayout(const GreyImage& image, SheetLayout& layout, bool& sizeFits) {
  sizeFits = false;
  for (int labels = 0; labels < 2; labels++)
    for (int32_t scale = 1; scale <= MaxSheetScale; scale++) {
      // Tried on a copy, so the caller's layout stays as it was when nothing fits.
      SheetLayout tried = layout;
      tried.Labels = labels == 1;
      tried.Scale = scale;
      // Without margin and closing line, a whole number of pitches must remain. For 8x16 cells a
      // 145x273 picture leaves 144x272: at scale 1 that is 16 columns of 9 and 16 rows of 17,
      // while at scale 2 144 is no multiple of 17.
      int64_t across = image.Width - MarginX(tried) - 1, down = image.Height - MarginY(tried) - 1;
      if (across < PitchX(tried) || down < PitchY(tried) || across % PitchX(tried) != 0 || down % PitchY(tried) != 0)
        continue;
      tried.Columns = static_cast<int32_t>(across / PitchX(tried));
      tried.Cells = static_cast<int32_t>(down / PitchY(tried)) * tried.Columns;
      sizeFits = true;
      if (!GridLinesAt(image, tried)) continue;
      layout = tried;
      return true;
    }
  return false;
}

}  // namespace

int64_t SheetWidth(const SheetLayout& layout) {
  return MarginX(layout) + int64_t{layout.Columns} * PitchX(layout) + 1;
}

int64_t SheetHeight(const SheetLayout& layout) {
  return MarginY(layout) + int64_t{Rows(layout)} * PitchY(layout) + 1;
}

GreyImage DrawSheet(const std::vector<const Glyph*>& cells, const SheetLayout& layout) {
  GreyImage image = BlankImage(static_cast<int32_t>(SheetWidth(layout)), static_cast<int32_t>(SheetHeight(layout)),
                               PaperTone);
  int32_t left = MarginX(layout), top = MarginY(layout);
  for (int32_t column = 0; column <= layout.Columns; column++)
    for (int32_t y = top; y < image.Height; y++) ToneAt(image, left + column * PitchX(layout), y) = LineTone;
  for (int32_t row = 0; row <= Rows(layout); row++)
    for (int32_t x = left; x < image.Width; x++) ToneAt(image, x, top + row * PitchY(layout)) = LineTone;
  // Cells sets the count: missing entries of cells are drawn as null, surplus ones ignored. It
  // must make whole rows, since places left over in the last row would stay paper and read back as
  // blank glyphs.
  for (int32_t i = 0; i < layout.Cells; i++) {
    const Glyph* glyph = static_cast<size_t>(i) < cells.size() ? cells[static_cast<size_t>(i)] : nullptr;
    DrawCell(image, layout, left + (i % layout.Columns) * PitchX(layout) + 1, top + (i / layout.Columns) * PitchY(layout) + 1,
             glyph);
  }
  if (layout.Labels) DrawLabels(image, layout);
  return image;
}

bool ReadSheet(const GreyImage& image, int16_t width, int16_t height, int32_t first, GlyphSet& set,
               ReadProblem& problem) {
  set = GlyphSet();
  SheetLayout layout;
  layout.CellWidth = width;
  layout.CellHeight = height;
  layout.First = first;
  bool sizeFits = false;
  std::string size = std::to_string(image.Width) + "x" + std::to_string(image.Height);
  std::string cell = std::to_string(width) + "x" + std::to_string(height);
  if (!FindLayout(image, layout, sizeFits)) {
    if (!sizeFits)
      problem.Text = "a picture of " + size + " pixels is no sheet of " + cell +
                     " cells: a sheet is 1 + a whole number of cells of " + std::to_string(width + 1) + "x" +
                     std::to_string(height + 1) + " pixels (each cell W*S+1 by H*S+1 at scale S, and " +
                     std::to_string(SheetLabelWidth) + "x" + std::to_string(SheetLabelHeight) + " more with labels)";
    else
      problem.Text = "no grid of " + cell + " cells found in the " + size +
                     " pixels: the separator lines are not where a sheet of that cell has them";
    return false;
  }
  int32_t left = MarginX(layout), top = MarginY(layout), scale = layout.Scale;
  // Wide enough for the largest cell at the largest scale, as the doubled count is compared with
  // it below.
  int64_t cellPixels = int64_t{width} * height * scale * scale;
  for (int32_t i = 0; i < layout.Cells; i++) {
    int32_t x0 = left + (i % layout.Columns) * PitchX(layout) + 1, y0 = top + (i / layout.Columns) * PitchY(layout) + 1;
    int64_t lines = 0;
    for (int32_t y = 0; y < height * scale; y++)
      for (int32_t x = 0; x < width * scale; x++) lines += KindOfTone(ToneAt(image, x0 + x, y0 + y)) == ToneKind::Line;
    // A cell more than half line tone has no glyph: of 128 pixels, 65 skip it and 64 do not. This
    // comes before the code check, so grey cells that fill up the last row may lie past 0xFFFF.
    if (2 * lines > cellPixels) continue;
    int64_t code = int64_t{first} + i;
    if (code > 0xFFFF) {
      problem.Text = "cell " + std::to_string(i) + " (row " + std::to_string(i / layout.Columns + 1) + ", column " +
                     std::to_string(i % layout.Columns + 1) + ") would be code " + std::to_string(code) +
                     ", past the 2-byte codes: give a smaller --first";
      // The glyphs of earlier cells are still in set here, so a caller must not use it after
      // false.
      return false;
    }
    Glyph glyph = BlankGlyph(static_cast<int32_t>(code), width, height);
    for (int32_t y = 0; y < height; y++)
      for (int32_t x = 0; x < width; x++) {
        int32_t ink = 0;
        for (int32_t dy = 0; dy < scale; dy++)
          for (int32_t dx = 0; dx < scale; dx++)
            ink += KindOfTone(ToneAt(image, x0 + x * scale + dx, y0 + y * scale + dy)) == ToneKind::Ink;
        // A strict majority, with paper and line tone both counting as unlit: scale 2 needs 3 of 4
        // pixels, scale 3 needs 5 of 9.
        if (2 * ink > scale * scale) SetPixel(glyph, x, y, true);
      }
    set.Glyphs.push_back(std::move(glyph));
  }
  if (set.Glyphs.empty()) {
    problem.Text = "every cell of the sheet is filled with the grid's grey: it holds no glyph";
    return false;
  }
  // Cells are read in rising code order, so the last glyph has the highest code and alone decides;
  // the check above makes sure there is one.
  set.Codes = set.Glyphs.back().Code <= 0xFF ? CodeSpace::ByteCodes : CodeSpace::TwoByteCodes;
  FindCellSize(set);
  return true;
}
