// Strokes, undo snapshot and redo, clipboard, clear and quit.
#include "core/editing.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <new>

#include "core/button_bar.h"
#include "core/device.h"
#include "core/event_loop.h"
#include "core/glyph_text.h"
#include "core/glyph_views.h"
#include "core/shifts.h"
#include "core/transforms.h"

namespace {

int16_t StrokeStart = 1;   // 1 when the next painted cell begins a stroke
int16_t StrokeValue = 0;   // the pixel value the stroke writes
int16_t LastPaintedX = -1;  // the cell painted last
int16_t LastPaintedY = -1;

uint8_t* ClipboardBuffer = nullptr;
// The picture this run last put on the desktop's clipboard: found there
// again, it is the run's own copy, and the ClipboardBuffer serves.
std::string ClipboardTextPut;
uint8_t* UndoBuffer = nullptr;
// The glyph as the last Undo found it, which Redo puts back; RedoHeld is 1
// while that glyph is still selected and unchanged since.
uint8_t* RedoBuffer = nullptr;
int16_t RedoHeld = 0;

uint8_t* AllocateFromHeap(int16_t bytes) { return new (std::nothrow) uint8_t[bytes > 0 ? bytes : 1]; }

// Set when quitting was asked while there was something to save; the next
// key or press turns it into QuitConfirmed for the operation it runs.
int16_t QuitWarned = 0;
int16_t QuitConfirmed = 0;

uint8_t* CurrentGlyph() { return GlyphAt(SelectedIndex); }
size_t GlyphSize() { return static_cast<size_t>(View.Geometry.GlyphBytes); }

}  // namespace

uint8_t* (*AllocateGlyphBuffer)(int16_t bytes) = AllocateFromHeap;

int16_t PaintCell(int16_t x, int16_t y, int16_t index, const EditorView& view) {
  if (index == -1) {
    StrokeStart = 1;
    return 0;
  }
  // A cell past the last code is in no font: nothing painted there is saved.
  if (!GlyphHasCode(index)) return 0;
  if (x == LastPaintedX && y == LastPaintedY && StrokeStart != 1) return 0;
  TakeUndoSnapshot();
  int32_t rowBytes = (view.Header.XSize + 7) / 8;
  int32_t offset = (static_cast<int32_t>(view.Header.YSize) * index + y) * rowBytes + x / 8;
  uint8_t& byte = view.GlyphBase[offset];
  uint8_t mask = static_cast<uint8_t>(0x80 >> (x % 8));
  if (StrokeStart == 1) {
    StrokeValue = (byte & mask) == 0 ? 1 : 0;
    StrokeStart = 0;
  }
  if (StrokeValue == 1)
    byte |= mask;
  else
    byte &= static_cast<uint8_t>(~mask);
  LastPaintedX = x;
  LastPaintedY = y;
  return 1;
}

int16_t TakeUndoSnapshot() {
  if (View.PageDirty != nullptr) *View.PageDirty = 1;
  // A change after an Undo makes what it took no longer the glyph's next state.
  RedoHeld = 0;
  if (ButtonTable[UndoRow].Visible != 0) return 0;
  if (UndoBuffer == nullptr) UndoBuffer = AllocateGlyphBuffer(View.Geometry.GlyphBytes);
  if (UndoBuffer == nullptr) return 0;
  std::memcpy(UndoBuffer, CurrentGlyph(), GlyphSize());
  ButtonTable[UndoRow].Visible = 1;
  return 0;
}

int16_t CopyGlyph() {
  if (ClipboardBuffer == nullptr) ClipboardBuffer = AllocateGlyphBuffer(View.Geometry.GlyphBytes);
  if (ClipboardBuffer == nullptr) return 0;
  std::memcpy(ClipboardBuffer, CurrentGlyph(), GlyphSize());
  ClipboardTextPut = GlyphAsText(CurrentGlyph(), View.Header, View.Geometry);
  PutClipboardText(ClipboardTextPut);
  ButtonTable[PasteRow].Visible = 1;
  DrawButtonBar();
  return 0;
}

int16_t PasteGlyph() {
  if (!GlyphHasCode(SelectedIndex)) return 0;
  // A picture another program put on the desktop's clipboard comes first.
  std::string text;
  std::vector<std::string> picture;
  bool fromDesktop = ReadClipboardText(text) && text != ClipboardTextPut && ReadTextPicture(text, picture);
  // With nothing copied anywhere there is nothing to paste, and no change.
  if (!fromDesktop && ClipboardBuffer == nullptr) return 1;
  TakeUndoSnapshot();
  if (fromDesktop) {
    PictureFit fit = PlacePicture(picture, CurrentGlyph(), View.Header, View.Geometry);
    if (fit.Cut) {
      char line[StatusColumns + 1];
      std::snprintf(line, sizeof line, "picture %dx%d cut to %dx%d", static_cast<int>(fit.Width),
                    static_cast<int>(fit.Height), View.Header.XSize, View.Header.YSize);
      ShowStatusLine(line);
    }
  } else {
    std::memcpy(CurrentGlyph(), ClipboardBuffer, GlyphSize());
  }
  ButtonTable[SaveRow].Visible = 1;
  return 1;
}

int16_t ClearGlyph() {
  if (!GlyphHasCode(SelectedIndex)) return 0;
  TakeUndoSnapshot();
  std::memset(CurrentGlyph(), 0, GlyphSize());
  ButtonTable[SaveRow].Visible = 1;
  return 1;
}

int16_t UndoGlyph() {
  if (ButtonTable[UndoRow].Visible != 0 && UndoBuffer != nullptr && GlyphHasCode(SelectedIndex)) {
    if (RedoBuffer == nullptr) RedoBuffer = AllocateGlyphBuffer(View.Geometry.GlyphBytes);
    if (RedoBuffer != nullptr) {
      std::memcpy(RedoBuffer, CurrentGlyph(), GlyphSize());
      RedoHeld = 1;
    }
    std::memcpy(CurrentGlyph(), UndoBuffer, GlyphSize());
    // The glyph brought back is a change of the font like any other: saved,
    // and on a page, written back when the page turns.
    if (View.PageDirty != nullptr) *View.PageDirty = 1;
    ButtonTable[SaveRow].Visible = 1;
  }
  ButtonTable[UndoRow].Visible = 0;
  return 1;
}

int16_t RedoGlyph() {
  if (RedoHeld == 0 || !GlyphHasCode(SelectedIndex)) return 0;
  // An edit like the others: the undone glyph becomes what Undo brings back.
  TakeUndoSnapshot();
  std::memcpy(CurrentGlyph(), RedoBuffer, GlyphSize());
  ButtonTable[SaveRow].Visible = 1;
  RedrawTableCell(SelectedIndex);
  return 1;
}

void ForgetUndo() {
  ButtonTable[UndoRow].Visible = 0;
  RedoHeld = 0;
}

int16_t RequestQuit() {
  if (ButtonTable[SaveRow].Visible != 0 && QuitConfirmed == 0) {
    ShowStatusLine("unsaved changes: quit again to discard them");
    QuitWarned = 1;
    return 0;
  }
  QuitRequested = 1;
  return 0;
}

void NoteUserAction() {
  QuitConfirmed = QuitWarned;
  QuitWarned = 0;
}

void ReleaseEditBuffers() {
  delete[] ClipboardBuffer;
  ClipboardBuffer = nullptr;
  ClipboardTextPut.clear();
  delete[] UndoBuffer;
  UndoBuffer = nullptr;
  delete[] RedoBuffer;
  RedoBuffer = nullptr;
  RedoHeld = 0;
  ReleaseShiftScratch();
  ReleaseTransformScratch();
  StrokeStart = 1;
  StrokeValue = 0;
  LastPaintedX = -1;
  LastPaintedY = -1;
  QuitWarned = 0;
  QuitConfirmed = 0;
}
