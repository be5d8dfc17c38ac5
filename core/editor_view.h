// What the editor core sees of a font store: the header and geometry, the
// glyph bytes of the current view, and the few things only one program has.
// The store fills View at start-up; the core edits the glyph bytes in place
// and reports changes through flags, never through calls.
#pragma once

#include <cstdint>

#include "font_format.h"

struct EditorView {
  FontHeader Header;
  GlyphGeometry Geometry;
  // Glyph i of the view occupies GlyphBytes bytes from GlyphBase + i x GlyphBytes.
  uint8_t* GlyphBase;
  int16_t GlyphCount;
  // The program's name, for the window title.
  const char* Program;
  // The banner of the information panel.
  const char* Banner;
  // The code line, printed with the code of the selected glyph.
  const char* CodeLine;
  // The character code shown for glyph index i of the view.
  uint16_t (*CodeOf)(int16_t index);
  // Page turns for PgUp and PgDn, or null where the view has no pages.
  int16_t (*PreviousPage)();
  int16_t (*NextPage)();
  // Set to 1 by every edit of a glyph, or null where the store keeps no record.
  int16_t* PageDirty;
};

extern EditorView View;

inline uint8_t* GlyphAt(int16_t index) {
  return View.GlyphBase + static_cast<int32_t>(index) * View.Geometry.GlyphBytes;
}
