// Drawing the views at their fixed places on the screen.
#include "core/glyph_views.h"

#include <cstdio>
#include <cstring>

#include "core/device.h"
#include "core/drawing.h"
#include "core/editor_view.h"
#include "core/typed_code.h"

int16_t HighlightIndex = -1;
int16_t GuidesShown = 0;
int16_t StatusLineShown = 0;
int16_t StatusLineLasting = 0;

namespace {

int16_t XSize() { return View.Header.XSize; }
int16_t YSize() { return View.Header.YSize; }

// The frame's right edge stays left of the buttons at column 384; its bottom
// reaches at most 6 rows into the table band, as a 32x32 glyph's does.
constexpr int16_t MaxGridColumns = 35;
constexpr int16_t MaxGridRows = 32;

// The pointer line's width: its longest text, blanks after a shorter one.
constexpr int16_t PointerLineColumns = 40;

}  // namespace

int16_t GridColumns() { return XSize() < MaxGridColumns ? XSize() : MaxGridColumns; }
int16_t GridRows() { return YSize() < MaxGridRows ? YSize() : MaxGridRows; }

bool GridSquareAt(int16_t x, int16_t y, int16_t& column, int16_t& row) {
  // The bounds are exclusive: the frame's inner edge paints nothing.
  if (x <= GridLeft || x >= GridLeft + 8 * GridColumns() || y <= GridTop || y >= GridTop + 8 * GridRows())
    return false;
  column = static_cast<int16_t>((x - GridLeft) / 8);
  row = static_cast<int16_t>((y - GridTop) / 8);
  return true;
}

int16_t CellsPerRow() { return static_cast<int16_t>(640 / XSize()); }

CellPoint CellOrigin(int16_t index) {
  int16_t perRow = CellsPerRow();
  return {static_cast<int16_t>(XSize() * (index % perRow)),
          static_cast<int16_t>(TableTop + YSize() * (index / perRow))};
}

void PrintInfoPanel(const FontHeader& header, const std::string& fileName) {
  int16_t bannerLength = static_cast<int16_t>(std::strlen(View.Banner));
  SetTextCursor(1, static_cast<int16_t>(TextColumns - bannerLength));
  PrintText("%s", View.Banner);
  SetTextCursor(1, 1);
  // The name and its bracket end in the row's last column at the most: a
  // longer name loses its start, not its file name, and never wraps into the
  // header below.
  constexpr size_t Room = TextColumns - 1 - 12 - 1;
  std::string shown = fileName.size() <= Room ? fileName : "..." + fileName.substr(fileName.size() - (Room - 3));
  PrintText("FILENAME = [%s]", shown.c_str());
  // Not a line feed: a line that fills its row has moved the cursor on already.
  SetTextCursor(2, 0);
  char id[7] = {0};
  std::memcpy(id, header.ID, 6);
  PrintText("ID = %s  ", id);
  char name[9] = {0};
  std::memcpy(name, header.Name, 8);
  PrintText("Name = [%s]  ", name);
  PrintText("XSize = %d  ", header.XSize);
  PrintText("YSize = %d  ", header.YSize);
  PrintText("CodeType = %d\n", header.CodeType);
}

void DrawCharTable(int16_t first, int16_t last) {
  int16_t x = 0;
  int16_t y = TableTop;
  for (int16_t i = first; i <= last; i++) {
    if (x > 640 - XSize()) {
      x = 0;
      y = static_cast<int16_t>(y + YSize());
    }
    if (y > 480 - YSize()) break;
    BlitBitmap(x, y, XSize(), YSize(), GlyphAt(i));
    x = static_cast<int16_t>(x + XSize());
  }
}

namespace {

// The frame starts 2 pixels above and left of the grid's first square.
constexpr int16_t GridFrameTop = GridTop - 2;
int16_t GridFrameHeight() { return static_cast<int16_t>(8 * GridRows() + 3); }

}  // namespace

void DrawGridFrame() {
  OutlineBox(GridLeft - 2, GridFrameTop, static_cast<int16_t>(8 * GridColumns() + 2), GridFrameHeight());
}

int16_t GlyphViewsBottom() {
  int16_t grid = static_cast<int16_t>(GridFrameTop + GridFrameHeight());
  int16_t preview = static_cast<int16_t>(PreviewTop + YSize());
  return grid > preview ? grid : preview;
}

void HighlightCell(int16_t index) {
  if (index == HighlightIndex) return;
  if (HighlightIndex != -1) {
    CellPoint old = CellOrigin(HighlightIndex);
    FillBox(old.X, old.Y, XSize(), YSize(), FillClear);
    BlitBitmap(old.X, old.Y, XSize(), YSize(), GlyphAt(HighlightIndex));
  }
  CellPoint cell = CellOrigin(index);
  FillBox(cell.X, cell.Y, XSize(), YSize(), FillInvert);
  HighlightIndex = index;
}

namespace {

// A dot in the middle of every clear square, so the squares can be counted
// on a clear grid.
void DrawGuides(const uint8_t* glyph) {
  int16_t rowBytes = View.Geometry.RowBytes;
  for (int16_t y = 0; y < GridRows(); y++)
    for (int16_t x = 0; x < GridColumns(); x++)
      if ((glyph[y * rowBytes + x / 8] & (0x80 >> (x % 8))) == 0)
        FillBox(static_cast<int16_t>(GridLeft + 8 * x + 3), static_cast<int16_t>(GridTop + 8 * y + 3), 1, 1, FillSet);
}

}  // namespace

void RedrawTableCell(int16_t index) {
  CellPoint cell = CellOrigin(index);
  MouseHide();
  FillBox(cell.X, cell.Y, XSize(), YSize(), FillClear);
  BlitBitmap(cell.X, cell.Y, XSize(), YSize(), GlyphAt(index));
  if (index == HighlightIndex) FillBox(cell.X, cell.Y, XSize(), YSize(), FillInvert);
  MouseShow();
}

void DrawGlyphGrid(int16_t index) {
  const uint8_t* glyph = GlyphAt(index);
  if (GridColumns() == XSize() && GridRows() == YSize()) {
    DrawZoomGrid(GridLeft, GridTop, XSize(), YSize(), glyph);
  } else {
    // The shown part of a large glyph, packed as a bitmap of its own width.
    uint8_t part[MaxGridRows * 5];
    int16_t rowBytes = View.Geometry.RowBytes;
    int16_t partRowBytes = static_cast<int16_t>((GridColumns() + 7) / 8);
    for (int16_t y = 0; y < GridRows(); y++)
      for (int16_t b = 0; b < partRowBytes; b++) part[y * partRowBytes + b] = glyph[y * rowBytes + b];
    DrawZoomGrid(GridLeft, GridTop, GridColumns(), GridRows(), part);
  }
  if (GuidesShown != 0) DrawGuides(glyph);
}

int16_t ToggleGuides() {
  GuidesShown = GuidesShown == 0 ? 1 : 0;
  return 1;
}

void RefreshGlyphViews(int16_t index, uint16_t code) {
  FillBox(PreviewLeft, PreviewTop, static_cast<int16_t>(XSize() + 8), static_cast<int16_t>(YSize() + 8),
          FillClear);
  HighlightCell(index);
  BlitBitmap(PreviewLeft, PreviewTop, XSize(), YSize(), GlyphAt(index));
  DrawGlyphGrid(index);
  ShowCharCode(code);
}

void ShowCharCode(uint16_t code) {
  SetTextCursor(3, 0);
  if (View.PrintCodeLine != nullptr)
    View.PrintCodeLine(code);
  else if (!TypedCodeLine().empty())
    PrintText("%s \r", TypedCodeLine().c_str());
  else
    PrintText(View.CodeLine, code);
  SetTextCursor(4, 0);
}

// On its own row whatever was drawn last, so it never overwrites the code line.
void ShowMousePosition(int16_t x, int16_t y) {
  char line[64];
  int16_t column = 0, row = 0;
  if (GridSquareAt(x, y, column, row))
    std::snprintf(line, sizeof line, "x = %d, y = %d   pixel %d,%d", x, y, column, row);
  else
    std::snprintf(line, sizeof line, "x = %d, y = %d", x, y);
  SetTextCursor(4, 0);
  PrintText("%-*s\r", static_cast<int>(PointerLineColumns), line);
}

void ShowStatusLine(const char* text) {
  ClearStatusLine();
  // The pointer line is printed wherever the cursor stands: it must stay there.
  int16_t row = TextCursorRow(), column = TextCursorColumn();
  MouseHide();
  SetTextCursor(StatusRow, 0);
  PrintText("%.*s", static_cast<int>(StatusColumns), text);
  MouseShow();
  SetTextCursor(row, column);
  StatusLineShown = 1;
  StatusLineLasting = 0;
}

void ShowLastingStatusLine(const char* text) {
  ShowStatusLine(text);
  StatusLineLasting = 1;
}

void ClearStatusLine() {
  if (StatusLineShown == 0) return;
  MouseHide();
  FillBox(0, StatusRow * 16, StatusColumns * 8, 16, FillClear);
  MouseShow();
  StatusLineShown = 0;
  StatusLineLasting = 0;
}
