// The glyph rebuilt pixel by pixel from an unchanged copy of it: each pixel
// takes the old pixel the transform names, so the pad bits stay clear.
#include "core/transforms.h"

#include <cstring>

#include "core/button_bar.h"
#include "core/editing.h"
#include "core/editor_view.h"
#include "core/event_loop.h"
#include "core/glyph_views.h"

namespace {

// The glyph as it was before the transform, allocated by the first one.
uint8_t* TransformScratch = nullptr;

int16_t XSize() { return View.Header.XSize; }
int16_t YSize() { return View.Header.YSize; }

bool PixelOf(const uint8_t* glyph, int16_t x, int16_t y) {
  return (glyph[y * View.Geometry.RowBytes + x / 8] & (0x80 >> (x % 8))) != 0;
}

// Rebuilds the current glyph: pixel (x, y) becomes old(x, y), the old glyph
// read through PixelOf.
template <typename Old>
int16_t Transform(Old old) {
  if (!GlyphHasCode(SelectedIndex)) return 0;
  TakeUndoSnapshot();
  size_t bytes = static_cast<size_t>(View.Geometry.GlyphBytes);
  if (TransformScratch == nullptr) TransformScratch = AllocateGlyphBuffer(View.Geometry.GlyphBytes);
  if (TransformScratch == nullptr) return 0;
  uint8_t* glyph = GlyphAt(SelectedIndex);
  std::memcpy(TransformScratch, glyph, bytes);
  std::memset(glyph, 0, bytes);
  for (int16_t y = 0; y < YSize(); y++)
    for (int16_t x = 0; x < XSize(); x++)
      if (old(TransformScratch, x, y))
        glyph[y * View.Geometry.RowBytes + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  ButtonTable[SaveRow].Visible = 1;
  RedrawTableCell(SelectedIndex);
  return 1;
}

}  // namespace

int16_t MirrorGlyph() {
  return Transform([](const uint8_t* g, int16_t x, int16_t y) { return PixelOf(g, XSize() - 1 - x, y); });
}

int16_t FlipGlyph() {
  return Transform([](const uint8_t* g, int16_t x, int16_t y) { return PixelOf(g, x, YSize() - 1 - y); });
}

int16_t RotateGlyph() {
  if (XSize() != YSize()) {
    ShowStatusLine("rotate needs a square glyph");
    return 1;
  }
  // Turned clockwise, the old left column is the new top row.
  return Transform([](const uint8_t* g, int16_t x, int16_t y) { return PixelOf(g, y, XSize() - 1 - x); });
}

int16_t InvertGlyph() {
  return Transform([](const uint8_t* g, int16_t x, int16_t y) { return !PixelOf(g, x, y); });
}

void ReleaseTransformScratch() {
  delete[] TransformScratch;
  TransformScratch = nullptr;
}
