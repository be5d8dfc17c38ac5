// What the editor core sees of a font store: the header and geometry, the
// glyph bytes of the current view, and the few things only one program has.
// The store fills View at start-up; the core edits the glyph bytes in place
// and reports changes through flags, never through calls.
#pragma once

#include <cstdint>

#include "fontfile/font_format.h"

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
  // How many glyphs of the view, from the first, have a code and may be
  // selected and edited; null where all GlyphCount do.
  int16_t (*CodedGlyphs)();
  // Prints the code line for a code (the cursor on its row); null to print
  // CodeLine with the code.
  void (*PrintCodeLine)(uint16_t code);
  // Selects the glyph of a code typed on the keys; 0 when the font has no
  // such code. The codes are typed in CodeRadix (10 or 16), CodeDigits
  // digits at the most.
  int16_t (*GoToCode)(uint16_t code);
  int16_t CodeRadix;
  int16_t CodeDigits;
  // Moving about the pages, or null where the view has no pages.
  const struct PageKeys* Pages;
  // Set to 1 by every edit of a glyph, or null where the store keeps no record.
  int16_t* PageDirty;
  // Counts the times the store put other glyphs in the view's cells (each
  // page loaded), or null where the view's glyphs stay the same for the run:
  // a cell holds the same glyph only while the count stays the same, even
  // when the glyph that comes in has the same code.
  const uint32_t* PageLoads;
};

// What the keys that move about the pages do, for a view with pages. Each
// returns 1 when the views are to be redrawn.
struct PageKeys {
  int16_t (*Previous)();    // PgUp
  int16_t (*Next)();        // PgDn
  int16_t (*First)();       // Home
  int16_t (*Last)();        // End
  int16_t (*FirstGlyph)();  // Ctrl-Home
  int16_t (*LastGlyph)();   // Ctrl-End
};

extern EditorView View;

// Makes View the program's view of a font: the program's own fields from
// PROGRAM (those it leaves out null), and the font's header, its geometry
// and its glyph bytes. Every store fills View through here, so no field is
// left over from before.
void AttachView(const EditorView& program, const FontHeader& header, uint8_t* glyphBase, int16_t glyphCount);

// True when glyph index of the view has a code: it may be selected and edited.
inline bool GlyphHasCode(int16_t index) {
  return index >= 0 && index < (View.CodedGlyphs != nullptr ? View.CodedGlyphs() : View.GlyphCount);
}

inline uint8_t* GlyphAt(int16_t index) {
  return View.GlyphBase + static_cast<int32_t>(index) * View.Geometry.GlyphBytes;
}
