// The button bar: the table of buttons with their operations, drawing it,
// hitting a button with the pointer and following a press until release.
//
// The table is the core's: row 0 is Save, rows 1 to 9 the editing buttons
// both programs share. Each program gives Save its store's save and appends
// its own rows (InstallProgramButtons); a row whose Action is null ends it.
#pragma once

#include <cstdint>

struct Button {
  int16_t X;
  int16_t Y;  // the box spans rows Y - 5 to Y + 18
  int16_t (*Action)();
  int16_t Visible;
  const char* Label;
};

constexpr int16_t SharedButtonRows = 10;
constexpr int16_t MaxButtonRows = 16;
extern Button ButtonTable[MaxButtonRows + 1];

// Makes save the Save button's Action and puts the program's own rows after
// the shared ones, count of them (at most MaxButtonRows - SharedButtonRows).
void InstallProgramButtons(int16_t (*save)(), const Button* own, int16_t count);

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
