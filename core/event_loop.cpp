// One pass after another until the user quits.
#include "event_loop.h"

#include <string>

#include "button_bar.h"
#include "device.h"
#include "editing.h"
#include "font_file.h"
#include "font_lock.h"
#include "font_save.h"
#include "glyph_views.h"
#include "shifts.h"

int16_t SelectedIndex = 0;
int16_t QuitRequested = 0;

namespace {

// Keys move the selection only to a glyph of the view.
int16_t MoveSelection(int32_t to) {
  if (to >= 0 && to < View.GlyphCount) SelectedIndex = static_cast<int16_t>(to);
  return 1;
}

int16_t SelectAbove() { return MoveSelection(SelectedIndex - CellsPerRow()); }
int16_t SelectBelow() { return MoveSelection(SelectedIndex + CellsPerRow()); }
int16_t SelectLeft() { return MoveSelection(SelectedIndex - 1); }
int16_t SelectRight() { return MoveSelection(SelectedIndex + 1); }

int16_t CutGlyph() {
  CopyGlyph();
  return ClearGlyph();
}

// A page key is no key at all where the view has no pages.
int16_t TurnPageBack() {
  if (View.PreviousPage == nullptr) return 0;
  View.PreviousPage();
  return 1;
}

int16_t TurnPageOn() {
  if (View.NextPage == nullptr) return 0;
  View.NextPage();
  return 1;
}

struct Pass {
  int16_t ShownX = -1;
  int16_t ShownY = -1;
  int16_t Redraw = 1;
  int16_t RememberedIndex = 0;
  int16_t LeftBefore = 0;
  int16_t TitleMarked = -1;  // the Save flag the window title shows; -1 none yet
};

// The window's title: the program and the font, marked while there are
// unsaved changes.
void ShowTitle(Pass& pass, const EditorView& view) {
  int16_t unsaved = ButtonTable[SaveRow].Visible;
  if (unsaved == pass.TitleMarked || view.Program == nullptr) return;
  pass.TitleMarked = unsaved;
  std::string title = std::string(view.Program) + " - " + FileName + (unsaved ? " *" : "");
  ShowWindowTitle(title.c_str());
}

void HideUndoOnNewSelection(Pass& pass) {
  if (SelectedIndex != pass.RememberedIndex) {
    pass.RememberedIndex = SelectedIndex;
    ButtonTable[UndoRow].Visible = 0;
  }
}

// A press of the left button; false when the pass ends here, without the
// stroke end and the redraw.
bool Press(Pass& pass, const MouseState& mouse, const EditorView& view) {
  int16_t xSize = view.Header.XSize;
  int16_t ySize = view.Header.YSize;
  pass.Redraw = 1;
  if (mouse.Y > TableTop) {
    int16_t row = static_cast<int16_t>((mouse.Y - TableTop) / ySize);
    int16_t column = static_cast<int16_t>(mouse.X / xSize);
    int16_t perRow = CellsPerRow();
    // Right of a row's last cell no glyph is drawn, so a press there picks none.
    if (column >= perRow) return false;
    int32_t n = column + static_cast<int32_t>(row) * perRow;
    if (n > view.GlyphCount - 1) return false;
    SelectedIndex = static_cast<int16_t>(n);
    return true;
  }
  if (mouse.X > GridLeft && mouse.X < GridLeft + 8 * GridColumns() && mouse.Y > GridTop &&
      mouse.Y < GridTop + 8 * GridRows()) {
    pass.Redraw = PaintCell(static_cast<int16_t>((mouse.X - GridLeft) / 8),
                            static_cast<int16_t>((mouse.Y - GridTop) / 8), SelectedIndex, view);
    ButtonTable[SaveRow].Visible = 1;
    return true;
  }
  int16_t button = HitTestButton(mouse.X, mouse.Y);
  if (button == -1) return false;
  pass.Redraw = TrackButtonPress(button);
  DrawButtonBar();
  return true;
}

void RunPass(Pass& pass, const EditorView& view) {
  MouseState mouse = MouseRead();
  if (mouse.X != pass.ShownX || mouse.Y != pass.ShownY) {
    ShowMousePosition(mouse.X, mouse.Y);
    pass.ShownX = mouse.X;
    pass.ShownY = mouse.Y;
  }
  KeyCode key = ReadKey();
  // A line about the last failure stays until the user does something else.
  bool newPress = mouse.Left == 1 && pass.LeftBefore == 0;
  pass.LeftBefore = mouse.Left;
  if (key != NoKey || newPress) ClearStatusLine();
  if (key != NoKey) {
    pass.Redraw = DispatchKey(key);
    if (pass.Redraw == 1) HideUndoOnNewSelection(pass);
  }
  if (mouse.Left == 1 && !Press(pass, mouse, view)) return;
  if (mouse.Left == 0 && pass.Redraw == 0) pass.Redraw = PaintCell(0, 0, -1, view);
  HideUndoOnNewSelection(pass);
  if (pass.Redraw == 1) {
    MouseHide();
    DrawButtonBar();
    RefreshGlyphViews(SelectedIndex, view.CodeOf(SelectedIndex));
    MouseShow();
    pass.Redraw = 0;
  }
}

}  // namespace

// In this order the fuzzer's bound-key operation picks them.
const KeyBinding KeyTable[] = {
    {KeyCtrlC, CopyGlyph, true},      {KeyCtrlV, PasteGlyph, true},     {KeyCtrlX, CutGlyph, true},
    {KeyCtrlZ, UndoGlyph, true},      {KeyEsc, RequestQuit, true},      {KeyAltX, RequestQuit, true},
    {KeyUp, SelectAbove, true},       {KeyPgUp, TurnPageBack, false},   {KeyLeft, SelectLeft, true},
    {KeyRight, SelectRight, true},    {KeyDown, SelectBelow, true},     {KeyPgDn, TurnPageOn, false},
    {KeyAltUp, ShiftUp, true},        {KeyAltLeft, ShiftLeft, true},    {KeyAltRight, ShiftRight, true},
    {KeyAltDown, ShiftDown, true},
};
const int16_t KeyTableSize = sizeof KeyTable / sizeof KeyTable[0];

int16_t DispatchKey(KeyCode key) {
  for (const KeyBinding& binding : KeyTable) {
    if (binding.Key != key) continue;
    int16_t result = binding.Operation();
    return binding.Redraws ? 1 : result;
  }
  return 0;
}

void RunEventLoop(const EditorView& view) {
  EndStartUp();
  Pass pass;
  while (QuitRequested == 0) {
    ShowTitle(pass, view);
    RunPass(pass, view);
  }
}

void ResetEventLoop() {
  SelectedIndex = 0;
  QuitRequested = 0;
}

void ResetEditor() {
  ResetButtonFlags();
  ResetEventLoop();
  ReleaseEditBuffers();
  HighlightIndex = -1;
  StatusLineShown = 0;
  ForgetFontOnDisk();
  UnlockFontFile();
}
