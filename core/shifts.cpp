// Row rotations for up and down, pixel rotations within each row for left
// and right, each rebuilt from an unchanged copy of the glyph.
#include "shifts.h"

#include <cstring>

#include "button_bar.h"
#include "editing.h"
#include "editor_view.h"
#include "event_loop.h"

uint8_t* ShiftScratch = nullptr;

namespace {

enum class Direction { Up, Down, Left, Right };

void RotateRows(uint8_t* glyph, const uint8_t* old, int16_t rowBytes, int16_t ySize, Direction d) {
  for (int16_t i = 0; i < ySize; i++) {
    int16_t s = d == Direction::Up ? (i + 1) % ySize : (i + ySize - 1) % ySize;
    std::memcpy(glyph + i * rowBytes, old + s * rowBytes, rowBytes);
  }
}

void RotateRowLeft(uint8_t* n, const uint8_t* s, int16_t r, int w) {
  for (int16_t j = 0; j < r - 1; j++) n[j] = static_cast<uint8_t>((s[j] << 1) | (s[j + 1] >> 7));
  n[r - 1] = static_cast<uint8_t>((s[r - 1] << 1) | ((s[0] & 0x80) >> w));
}

void RotateRowRight(uint8_t* n, const uint8_t* s, int16_t r, int w, int8_t xSize) {
  n[0] = static_cast<uint8_t>(((s[r - 1] << w) & 0x80) | (s[0] >> 1));
  for (int16_t j = 1; j < r; j++) n[j] = static_cast<uint8_t>(((s[j - 1] & 0x01) << 7) | (s[j] >> 1));
  // The last visible pixel was pushed into the first pad bit; it has already
  // wrapped to pixel 0.
  if (xSize % 8 != 0) n[r - 1] &= PadMask(xSize);
}

int16_t Shift(Direction d) {
  TakeUndoSnapshot();
  const GlyphGeometry& g = View.Geometry;
  if (ShiftScratch == nullptr) ShiftScratch = AllocateGlyphBuffer(g.GlyphBytes);
  if (ShiftScratch == nullptr) return 0;
  uint8_t* glyph = GlyphAt(SelectedIndex);
  std::memcpy(ShiftScratch, glyph, g.GlyphBytes);
  int8_t xSize = View.Header.XSize;
  int8_t ySize = View.Header.YSize;
  int w = (xSize - 1) % 8;
  switch (d) {
    case Direction::Up:
    case Direction::Down: RotateRows(glyph, ShiftScratch, g.RowBytes, ySize, d); break;
    case Direction::Left:
      for (int16_t y = 0; y < ySize; y++)
        RotateRowLeft(glyph + y * g.RowBytes, ShiftScratch + y * g.RowBytes, g.RowBytes, w);
      break;
    case Direction::Right:
      for (int16_t y = 0; y < ySize; y++)
        RotateRowRight(glyph + y * g.RowBytes, ShiftScratch + y * g.RowBytes, g.RowBytes, w, xSize);
      break;
  }
  ButtonTable[SaveRow].Visible = 1;
  return 1;
}

}  // namespace

int16_t ShiftUp() { return Shift(Direction::Up); }
int16_t ShiftDown() { return Shift(Direction::Down); }
int16_t ShiftLeft() { return Shift(Direction::Left); }
int16_t ShiftRight() { return Shift(Direction::Right); }
