// The button bar: the table of buttons with their operations, drawing it,
// hitting a button with the pointer and following a press until release.
//
// Each program defines its own ButtonTable, ended by a row whose Action is
// null; rows 0 to 9 are the same in both, with the program's own save.
#pragma once

#include <cstdint>

struct Button {
  int16_t X;
  int16_t Y;  // the box spans rows Y - 5 to Y + 18
  int16_t (*Action)();
  int16_t Visible;
  const char* Label;
};

extern Button ButtonTable[];

// Rows whose Visible flag changes while the editor runs.
constexpr int16_t SaveRow = 0;
constexpr int16_t PasteRow = 3;
constexpr int16_t UndoRow = 4;

void DrawButtonBar();
// The visible button whose hit area holds the point, or -1.
int16_t HitTestButton(int16_t px, int16_t py);
// Follows a press on the row until the left button is released; the
// Action's result when released on the button, else 0.
int16_t TrackButtonPress(int16_t row);
void ToggleButtonHighlight(int16_t row);

// Save, Paste and Undo hidden, as at the start of a run.
void ResetButtonFlags();
