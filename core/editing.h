// Editing the glyph being edited: painting strokes in the enlarged grid, one
// level of undo and its redo, a one-glyph clipboard, clearing, and the quit request.
//
// Every operation returns 1 when the views are to be redrawn, else 0. The
// buffers are allocated at first use and kept for the run.
#pragma once

#include <cstdint>

#include "core/editor_view.h"

// Paints cell (x, y) of the glyph; index -1 ends the current stroke.
int16_t PaintCell(int16_t x, int16_t y, int16_t index, const EditorView& view);
int16_t TakeUndoSnapshot();
// Copy also puts the glyph on the desktop's clipboard as a text picture.
int16_t CopyGlyph();
// Pastes the desktop clipboard's picture when another program put it there
// (placed at the top left, the rest cleared, a larger one cut off with a line
// on the status row), else the run's own copy; with neither, nothing changes.
int16_t PasteGlyph();
int16_t ClearGlyph();
int16_t UndoGlyph();
// Puts back what the last Undo took, while the same glyph is still selected
// and nothing has changed it since; an edit with its own undo.
int16_t RedoGlyph();
// Another glyph is being edited: neither its Undo nor a Redo belongs to it.
void ForgetUndo();
// Ends the run; while there is something to save, the first request only
// asks, on the status line, and a second one in a row ends it.
int16_t RequestQuit();
// A key or a new press: a quit request now follows the question directly
// only if the question was the last thing that happened.
void NoteUserAction();

// Gets a glyph-sized buffer; null when memory is short. Tests replace it to
// see what the operations do without memory.
extern uint8_t* (*AllocateGlyphBuffer)(int16_t bytes);

// Releases the clipboard, undo and shift buffers, and puts the stroke state
// back as a run starts.
void ReleaseEditBuffers();
