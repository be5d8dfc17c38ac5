// One pass after another until the user quits.
#include "core/event_loop.h"

#include <string>
#include <vector>

#include "core/button_bar.h"
#include "core/device.h"
#include "core/editing.h"
#include "core/editor_font.h"
#include "core/glyph_views.h"
#include "core/help_screen.h"
#include "core/shifts.h"
#include "core/transforms.h"
#include "core/typed_code.h"
#include "fontfile/font_lock.h"
#include "fontfile/font_save.h"

int16_t SelectedIndex = 0;
int16_t QuitRequested = 0;

namespace {

// Keys move the selection only to a glyph of the view that has a code.
int16_t MoveSelection(int32_t to) {
  if (to >= 0 && to < View.GlyphCount && GlyphHasCode(static_cast<int16_t>(to)))
    SelectedIndex = static_cast<int16_t>(to);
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

// Ctrl-S is the Save button, while there is something to save.
int16_t SaveFromKey() {
  if (ButtonTable[SaveRow].Visible != 0) ButtonTable[SaveRow].Action();
  return 1;
}

// Esc first drops a code being typed; else it asks to quit.
int16_t CancelOrQuit() {
  if (CancelCodeTyping() != 0) return 1;
  return RequestQuit();
}

// A page key is no key at all where the view has no pages.
int16_t PageKey(int16_t (*PageKeys::*which)()) {
  if (View.Pages == nullptr) return 0;
  (View.Pages->*which)();
  return 1;
}
int16_t TurnPageBack() { return PageKey(&PageKeys::Previous); }
int16_t TurnPageOn() { return PageKey(&PageKeys::Next); }
int16_t GoFirstPage() { return PageKey(&PageKeys::First); }
int16_t GoLastPage() { return PageKey(&PageKeys::Last); }
int16_t GoFirstGlyph() { return PageKey(&PageKeys::FirstGlyph); }
int16_t GoLastGlyph() { return PageKey(&PageKeys::LastGlyph); }

// Where a press of the left button began, which alone it acts on until the
// button is let go.
enum class PressTarget { None, Grid, Table, Elsewhere };

struct Pass {
  int16_t ShownX = -1;
  int16_t ShownY = -1;
  int16_t Redraw = 1;
  int16_t RememberedIndex = 0;
  int16_t LeftBefore = 0;
  int16_t TitleMarked = -1;  // the Save flag the window title shows; -1 none yet
  PressTarget Target = PressTarget::None;
  // The glyph a press in the grid paints, and the view's page loads when it
  // began: a page turned while the press lasts puts another glyph in that
  // cell, which it must not paint, whatever that glyph's code.
  int16_t PressGlyph = 0;
  uint32_t PressLoads = 0;
  // The square of this press's last sample inside the grid, where the line
  // to the next sample starts; -1 when the press has none (it began, or has
  // just come back, outside the grid).
  int16_t LineX = -1;
  int16_t LineY = -1;
  // The press that closed the help, which does nothing else until released.
  bool PressClosedHelp = false;
};

// The window's title: the program and the font, marked while there are
// unsaved changes.
void ShowTitle(Pass& pass, const EditorView& view) {
  int16_t unsaved = ButtonTable[SaveRow].Visible;
  if (unsaved == pass.TitleMarked || view.Program == nullptr) return;
  pass.TitleMarked = unsaved;
  std::string title = std::string(view.Program) + " - " + FileName + (unsaved ? " *" : "") + " (F1: keys)";
  ShowWindowTitle(title.c_str());
}

void HideUndoOnNewSelection(Pass& pass) {
  if (SelectedIndex != pass.RememberedIndex) {
    pass.RememberedIndex = SelectedIndex;
    ForgetUndo();
  }
}

uint32_t PageLoadsOf(const EditorView& view) { return view.PageLoads != nullptr ? *view.PageLoads : 0; }

bool InGrid(const MouseState& mouse) {
  int16_t column = 0, row = 0;
  return GridSquareAt(mouse.X, mouse.Y, column, row);
}

// The glyph of the table cell under the pointer, or -1 where no glyph with a
// code is drawn (right of a row's last cell, past the last glyph or code).
int32_t TableGlyphAt(const MouseState& mouse, const EditorView& view) {
  int16_t row = static_cast<int16_t>((mouse.Y - TableTop) / view.Header.YSize);
  int16_t column = static_cast<int16_t>(mouse.X / view.Header.XSize);
  int16_t perRow = CellsPerRow();
  if (column >= perRow) return -1;
  int32_t n = column + static_cast<int32_t>(row) * perRow;
  if (n > view.GlyphCount - 1 || !GlyphHasCode(static_cast<int16_t>(n))) return -1;
  return n;
}

// Paints every square on the straight line from the press's last square in
// the grid to (x, y): the pointer is read once a pass, and a fast hand
// crosses squares between two reads. 1 when any square was written.
int16_t PaintLine(Pass& pass, int16_t x, int16_t y, const EditorView& view) {
  int16_t fromX = pass.LineX < 0 ? x : pass.LineX, fromY = pass.LineX < 0 ? y : pass.LineY;
  pass.LineX = x;
  pass.LineY = y;
  int16_t dx = static_cast<int16_t>(x > fromX ? x - fromX : fromX - x);
  int16_t dy = static_cast<int16_t>(y > fromY ? fromY - y : y - fromY);
  int16_t stepX = fromX < x ? 1 : -1, stepY = fromY < y ? 1 : -1;
  int16_t error = static_cast<int16_t>(dx + dy);
  int16_t written = 0;
  for (;;) {
    written = static_cast<int16_t>(written | PaintCell(fromX, fromY, pass.PressGlyph, view));
    if (fromX == x && fromY == y) return written;
    int16_t twice = static_cast<int16_t>(2 * error);
    if (twice >= dy) {
      error = static_cast<int16_t>(error + dy);
      fromX = static_cast<int16_t>(fromX + stepX);
    }
    if (twice <= dx) {
      error = static_cast<int16_t>(error + dx);
      fromY = static_cast<int16_t>(fromY + stepY);
    }
  }
}

// The left button has gone down: the press belongs to what is under it. A
// button follows its press to the release itself.
void BeginPress(Pass& pass, const MouseState& mouse, int16_t redrawDue, const EditorView& view) {
  pass.Target = PressTarget::Elsewhere;
  if (mouse.Y > TableTop) {
    pass.Target = PressTarget::Table;
  } else if (InGrid(mouse)) {
    pass.Target = PressTarget::Grid;
    pass.LineX = pass.LineY = -1;
    pass.PressGlyph = SelectedIndex;
    pass.PressLoads = PageLoadsOf(view);
  } else {
    int16_t button = HitTestButton(mouse.X, mouse.Y);
    if (button == -1) return;
    pass.Target = PressTarget::None;
    // What was to be redrawn before the press still is.
    pass.Redraw = static_cast<int16_t>(TrackButtonPress(button) | redrawDue);
    DrawButtonBar();
    // The press has been followed to its release: the next press is new.
    pass.LeftBefore = 0;
  }
}

// A pass with the left button held; false when the pass ends here, without
// the stroke end and the redraw.
bool Press(Pass& pass, const MouseState& mouse, bool newPress, const EditorView& view) {
  int16_t redrawDue = pass.Redraw;
  pass.Redraw = 1;
  if (newPress) {
    BeginPress(pass, mouse, redrawDue, view);
    if (pass.Target == PressTarget::None) return true;
  }
  switch (pass.Target) {
    case PressTarget::Table: {
      if (mouse.Y <= TableTop) return false;
      int32_t glyph = TableGlyphAt(mouse, view);
      if (glyph < 0) return false;
      SelectedIndex = static_cast<int16_t>(glyph);
      return true;
    }
    case PressTarget::Grid: {
      // Another glyph selected meanwhile, by a key or a page turn, ends what
      // this press may paint: the grid shows that other glyph now.
      // A sample outside the grid breaks the line: the next one inside
      // starts anew from its own square.
      if (!InGrid(mouse) || SelectedIndex != pass.PressGlyph || PageLoadsOf(view) != pass.PressLoads) {
        pass.LineX = pass.LineY = -1;
        return false;
      }
      int16_t column = 0, row = 0;
      GridSquareAt(mouse.X, mouse.Y, column, row);
      pass.Redraw = PaintLine(pass, column, row, view);
      if (pass.Redraw == 1) ButtonTable[SaveRow].Visible = 1;
      return true;
    }
    default: return false;
  }
}

// The glyphs a view shows, where, and which load of the view's cells put
// them there.
struct ViewBytes {
  const uint8_t* Base = nullptr;
  uint32_t Loads = 0;
  std::vector<uint8_t> Glyphs;
};

// A change the user made: other bytes, or the bytes elsewhere, under the same
// load. A page turn puts other glyphs in the cells and changes none of them.
bool UserChanged(const ViewBytes& before, const ViewBytes& after) {
  return before.Loads == after.Loads && (before.Base != after.Base || before.Glyphs != after.Glyphs);
}

ViewBytes ViewBytesOf(const EditorView& view) {
  ViewBytes bytes;
  bytes.Base = view.GlyphBase;
  bytes.Loads = PageLoadsOf(view);
  if (view.GlyphBase != nullptr)
    bytes.Glyphs.assign(view.GlyphBase, view.GlyphBase + static_cast<size_t>(view.GlyphCount) * view.Geometry.GlyphBytes);
  return bytes;
}

void RunPass(Pass& pass, const EditorView& view) {
  MouseState mouse = MouseRead();
  KeyCode key = ReadKey();
  bool newPress = mouse.Left == 1 && pass.LeftBefore == 0;
  pass.LeftBefore = mouse.Left;
  bool helpClosed = false;
  if (HelpShown != 0) {
    // The pointer line would write over the help; the next key or press
    // closes it and does nothing else.
    if (key == NoKey && !newPress) return;
    CloseHelp();
    pass.PressClosedHelp = newPress;
    helpClosed = true;
  }
  if (mouse.X != pass.ShownX || mouse.Y != pass.ShownY) {
    ShowMousePosition(mouse.X, mouse.Y);
    pass.ShownX = mouse.X;
    pass.ShownY = mouse.Y;
  }
  if (helpClosed) return;
  if (pass.PressClosedHelp) {
    if (mouse.Left == 1) return;
    pass.PressClosedHelp = false;
  }
  if (key != NoKey || newPress) {
    // The question before quitting, or a line about a refused key, stays
    // until the user does something else; a failure's reason, which keys
    // that change nothing would hide before it is read, until a press.
    NoteUserAction();
    if (newPress || StatusLineLasting == 0) ClearStatusLine();
  }
  if (newPress && CancelCodeTyping() != 0) pass.Redraw = 1;
  if (key != NoKey) {
    // A failure's reason shown before the key is old news once it changes
    // a glyph; a page turn changes none.
    bool lasting = StatusLineLasting != 0;
    ViewBytes before = lasting ? ViewBytesOf(view) : ViewBytes();
    pass.Redraw = DispatchKey(key);
    if (lasting && StatusLineLasting != 0 && UserChanged(before, ViewBytesOf(view))) ClearStatusLine();
    if (pass.Redraw == 1) HideUndoOnNewSelection(pass);
  }
  if (mouse.Left == 1 && !Press(pass, mouse, newPress, view)) return;
  if (mouse.Left == 0) {
    // The press, and a stroke with it, end with the release, wherever the pointer is.
    pass.Target = PressTarget::None;
    PaintCell(0, 0, -1, view);
  }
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
    {KeyCtrlZ, UndoGlyph, true},      {KeyEsc, CancelOrQuit, true},     {KeyAltX, RequestQuit, true},
    {KeyUp, SelectAbove, true},       {KeyPgUp, TurnPageBack, false},   {KeyLeft, SelectLeft, true},
    {KeyRight, SelectRight, true},    {KeyDown, SelectBelow, true},     {KeyPgDn, TurnPageOn, false},
    {KeyAltUp, ShiftUp, true},        {KeyAltLeft, ShiftLeft, true},    {KeyAltRight, ShiftRight, true},
    {KeyAltDown, ShiftDown, true},    {KeyCtrlS, SaveFromKey, true},    {KeyHome, GoFirstPage, false},
    {KeyEnd, GoLastPage, false},      {KeyCtrlHome, GoFirstGlyph, false}, {KeyCtrlEnd, GoLastGlyph, false},
    {KeyEnter, GoToTypedCode, false},
    {KeyUpperG, ToggleGuides, true},  {KeyLowerG, ToggleGuides, true},
    {KeyAltH, MirrorGlyph, true},     {KeyAltV, FlipGlyph, true},       {KeyAltR, RotateGlyph, true},
    {KeyAltI, InvertGlyph, true},     {KeyCtrlY, RedoGlyph, true},      {KeyF1, ShowHelp, false},
};
const int16_t KeyTableSize = sizeof KeyTable / sizeof KeyTable[0];

int16_t DispatchKey(KeyCode key) {
  for (const KeyBinding& binding : KeyTable) {
    if (binding.Key != key) continue;
    int16_t result = binding.Operation();
    return binding.Redraws ? 1 : result;
  }
  // Digits spell a code to go to.
  int16_t digit = CodeDigitOf(key);
  if (digit >= 0) return TypeCodeDigit(digit);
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
  CancelCodeTyping();
  HighlightIndex = -1;
  GuidesShown = 0;
  HelpShown = 0;
  StatusLineShown = 0;
  StatusLineLasting = 0;
  ForgetFontOnDisk();
  UnlockFontFile();
}
