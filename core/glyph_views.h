// The views of the editor screen: the information panel, the code and
// pointer lines, the enlarged grid with its frame, the actual-size preview and
// the character table with its highlighted cell. They only read glyph bytes.
#pragma once

#include <cstdint>
#include <string>

#include "fontfile/font_format.h"

// The table cell drawn inverted, or -1 when none is.
extern int16_t HighlightIndex;
// 1 while the enlarged grid shows guides: the centre pixel of each clear square.
extern int16_t GuidesShown;

struct CellPoint {
  int16_t X;
  int16_t Y;
};

constexpr int16_t TableTop = 350;
constexpr int16_t GridLeft = 100;
constexpr int16_t GridTop = 100;
constexpr int16_t PreviewLeft = 32;
constexpr int16_t PreviewTop = 300;

// The columns and rows of the glyph that the enlarged grid shows: all of
// them up to 35 columns and 32 rows. A wider grid would cover the main column
// of buttons, Save among them, and a taller one the character table; larger
// glyphs show their top-left part, and the shifts bring the rest into view.
int16_t GridColumns();
int16_t GridRows();

// The grid square under screen point (x, y), as a press there paints it:
// false where the point is on no square the grid shows.
bool GridSquareAt(int16_t x, int16_t y, int16_t& column, int16_t& row);

int16_t CellsPerRow();
CellPoint CellOrigin(int16_t index);

void PrintInfoPanel(const FontHeader& header, const std::string& fileName);
void DrawCharTable(int16_t first, int16_t last);
void DrawGridFrame();
// The first pixel row below both the grid's frame and the preview: a panel
// over them reaches it. A tall glyph's frame reaches into the table band,
// and its preview further still (to row 427 for 127 rows).
int16_t GlyphViewsBottom();
void HighlightCell(int16_t index);
void DrawGlyphGrid(int16_t index);
// G: guides on, or off again; 1, the grid to be redrawn.
int16_t ToggleGuides();
void RefreshGlyphViews(int16_t index, uint16_t code);
// Draws glyph index's table cell again from its bytes, inverted while it is
// the highlighted one; hides the pointer round it.
void RedrawTableCell(int16_t index);
void ShowCharCode(uint16_t code);
// The pointer line on row 4: the position, and over the grid the glyph
// pixel under the pointer, blanked to a fixed width so no remains show.
void ShowMousePosition(int16_t x, int16_t y);

// The free text row above the grid, for a line about what just went wrong:
// shown until the next press or key clears it. It stops short of the top
// edges of the buttons of the first row, which reach up into it.
constexpr int16_t StatusRow = 5;
constexpr int16_t StatusColumns = 48;
extern int16_t StatusLineShown;
// 1 while the line shown is a failure's reason (ShowLastingStatusLine): a
// key leaves it until something changes, only a press or a change clears it.
extern int16_t StatusLineLasting;
void ShowStatusLine(const char* text);
void ShowLastingStatusLine(const char* text);
void ClearStatusLine();
