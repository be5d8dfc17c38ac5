// The event loop and the key bindings: polls the pointer and the keyboard
// without waiting, sends presses to the character table, the enlarged grid or
// the button bar, and redraws the views after every change.
#pragma once

#include <cstdint>

#include "core/device.h"
#include "core/editor_view.h"

// The glyph of the view being edited, 0 to GlyphCount - 1.
extern int16_t SelectedIndex;
// Ends the loop at the top of the next pass.
extern int16_t QuitRequested;

// One key binding: the key and the operation it runs. The key asks for the
// views to be redrawn (its dispatch returns 1) whatever the operation
// returns, unless Redraws is false: then the operation's result says.
struct KeyBinding {
  KeyCode Key;
  int16_t (*Operation)();
  bool Redraws;
};
// Every binding of both editors, in one table; the page turns do nothing
// where the view has no pages.
extern const KeyBinding KeyTable[];
extern const int16_t KeyTableSize;

void RunEventLoop(const EditorView& view);
// Runs the binding of one key: 1 when the key is bound, else 0.
int16_t DispatchKey(KeyCode key);

// Selection and quit flag as a run starts.
void ResetEventLoop();
// All the editor's own state as a run starts: the buttons' flags, the
// selection and quit flag, no clipboard or undo glyph, no highlighted cell.
void ResetEditor();
