// The view of the running store, and how a store fills it.
#include "core/editor_view.h"

EditorView View;

void AttachView(const EditorView& program, const FontHeader& header, uint8_t* glyphBase, int16_t glyphCount) {
  View = program;
  View.Header = header;
  View.Geometry = ComputeGlyphGeometry(header);
  View.GlyphBase = glyphBase;
  View.GlyphCount = glyphCount;
}
