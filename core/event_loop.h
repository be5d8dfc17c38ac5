// The event loop and the key bindings: polls the pointer and the keyboard
// without waiting, sends presses to the character table, the enlarged grid or
// the button bar, and redraws the views after every change.
#pragma once

#include <cstdint>

#include "device.h"
#include "editor_view.h"

// The glyph of the view being edited, 0 to GlyphCount - 1.
extern int16_t SelectedIndex;
// Ends the loop at the top of the next pass.
extern int16_t QuitRequested;

void RunEventLoop(const EditorView& view);
// Runs the binding of one key: 1 when the key is bound, else 0.
int16_t DispatchKey(KeyCode key);

// Selection and quit flag as a run starts.
void ResetEventLoop();
// All the editor's own state as a run starts: the buttons' flags, the
// selection and quit flag, no clipboard or undo glyph, no highlighted cell.
void ResetEditor();
