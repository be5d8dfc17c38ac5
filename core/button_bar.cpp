// Drawing, hit-testing and tracking the buttons of the table.
#include "core/button_bar.h"

#include <cstring>

#include "core/device.h"
#include "core/drawing.h"
#include "core/editing.h"
#include "core/shifts.h"

namespace {

// Save's Action until the program gives it its store's: nothing is saved.
int16_t NoStoreToSave() { return 1; }

}  // namespace

// Row order matters: SaveRow, PasteRow and UndoRow index this table, and a program's own rows
// start at SharedButtonRows. Loops stop at the first null Action, so the extra element keeps room
// for that end row.
Button ButtonTable[MaxButtonRows + 1] = {
    {384, 320, NoStoreToSave, 0, " S a v e "},
    {384, 96, ClearGlyph, 1, " C l e a r "},
    {384, 128, CopyGlyph, 1, " C o p y "},
    {384, 160, PasteGlyph, 0, " P a s t e "},
    {384, 192, UndoGlyph, 0, " U n d o "},
    {512, 320, RequestQuit, 1, " Q u i t "},
    {384, 224, ShiftUp, 1, " U P "},
    {384, 288, ShiftDown, 1, " D O W N "},
    {336, 256, ShiftLeft, 1, " L E F T "},
    {432, 256, ShiftRight, 1, " R I G H T "},
    {-1, -1, nullptr, 0, ""},
};

void InstallProgramButtons(int16_t (*save)(), const Button* own, int16_t count) {
  ButtonTable[SaveRow].Action = save;
  // Cutting to 6 own rows keeps the end row at index 16 at most, the table's last element.
  if (count > MaxButtonRows - SharedButtonRows) count = MaxButtonRows - SharedButtonRows;
  for (int16_t i = 0; i < count; i++) ButtonTable[SharedButtonRows + i] = own[i];
  ButtonTable[SharedButtonRows + count] = {-1, -1, nullptr, 0, ""};
}

namespace {

// All bounds are exclusive: Save at (384, 320) takes x 385 to 471 and y 317 to 339.
bool InHitArea(const Button& b, int16_t px, int16_t py) {
  return b.X < px && px < b.X + 88 && b.Y - 4 < py && py < b.Y + 20;
}

}  // namespace

void DrawButtonBar() {
  MouseHide();
  for (const Button* b = ButtonTable; b->Action != nullptr; b++) {
    if (b->Visible != 0) {
      uint16_t length = static_cast<uint16_t>(std::strlen(b->Label));
      // Centres the label in 11 cells of 8 pixels: nine characters at X 384 give (384 + 8) / 8,
      // column 49.
      SetTextCursor(static_cast<int16_t>(b->Y / 16), static_cast<int16_t>((b->X + 4 * (11 - length)) / 8));
      PrintText("%s", b->Label);
      // Drawn after the text, because an 11-character label's cells cover the box's side columns
      // too.
      OutlineBox(b->X, static_cast<int16_t>(b->Y - 5), 88, 24);
    } else {
      FillBox(b->X, static_cast<int16_t>(b->Y - 5), 89, 24, FillClear);
    }
  }
  SetTextCursor(3, 0);
  MouseShow();
}

int16_t HitTestButton(int16_t px, int16_t py) {
  for (int16_t row = 0; ButtonTable[row].Action != nullptr; row++)
    if (ButtonTable[row].Visible != 0 && InHitArea(ButtonTable[row], px, py)) return row;
  return -1;
}

void ToggleButtonHighlight(int16_t row) {
  const Button& b = ButtonTable[row];
  // Inverting twice restores the pixels, so calls must come in pairs.
  FillBox(static_cast<int16_t>(b.X + 1), static_cast<int16_t>(b.Y - 4), 87, 22, FillInvert);
}

int16_t TrackButtonPress(int16_t row) {
  const Button& b = ButtonTable[row];
  bool inside = true;
  MouseHide();
  ToggleButtonHighlight(row);
  MouseShow();
  MouseState mouse = MouseRead();
  while (mouse.Left != 0) {
    bool over = InHitArea(b, mouse.X, mouse.Y);
    // inside also records whether the highlight is on, so it is inverted only when the pointer
    // crosses the edge.
    if (inside != over) {
      MouseHide();
      ToggleButtonHighlight(row);
      MouseShow();
      inside = over;
    }
    mouse = MouseRead();
  }
  // The highlight is already off here. The last position read with the button down decides, not
  // the releasing read's.
  if (!inside) return 0;
  int16_t result = b.Action();
  MouseHide();
  ToggleButtonHighlight(row);
  MouseShow();
  return result;
}

void ResetButtonFlags() {
  // Only the flags change; the screen follows at the next DrawButtonBar.
  ButtonTable[SaveRow].Visible = 0;
  ButtonTable[PasteRow].Visible = 0;
  ButtonTable[UndoRow].Visible = 0;
}
