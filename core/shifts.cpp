// Row rotations for up and down, pixel rotations within each row for left
// and right, each rebuilt from an unchanged copy of the glyph.
#include "core/shifts.h"

#include <cstring>

#include "core/button_bar.h"
#include "core/editing.h"
#include "core/editor_view.h"
#include "core/event_loop.h"

namespace {

// The glyph as it was before the shift, allocated by the first shift.
uint8_t* ShiftScratch = nullptr;

enum class Direction { Up, Down, Left, Right };

void RotateRows(uint8_t* glyph, const uint8_t* old, int16_t rowBytes, int16_t ySize, Direction d) {
  for (int16_t row = 0; row < ySize; row++) {
    int16_t from = d == Direction::Up ? (row + 1) % ySize : (row + ySize - 1) % ySize;
    std::memcpy(glyph + row * rowBytes, old + from * rowBytes, rowBytes);
  }
}

// lastBit is the bit position, within the row's last byte, of the row's last
// pixel (0 for the byte's leftmost bit): where pixel 0 goes in a left shift
// and where a right shift finds the pixel that wraps to 0.
void RotateRowLeft(uint8_t* row, const uint8_t* old, int16_t rowBytes, int lastBit) {
  for (int16_t b = 0; b < rowBytes - 1; b++) row[b] = static_cast<uint8_t>((old[b] << 1) | (old[b + 1] >> 7));
  row[rowBytes - 1] = static_cast<uint8_t>((old[rowBytes - 1] << 1) | ((old[0] & 0x80) >> lastBit));
}

void RotateRowRight(uint8_t* row, const uint8_t* old, int16_t rowBytes, int lastBit, int8_t xSize) {
  row[0] = static_cast<uint8_t>(((old[rowBytes - 1] << lastBit) & 0x80) | (old[0] >> 1));
  for (int16_t b = 1; b < rowBytes; b++)
    row[b] = static_cast<uint8_t>(((old[b - 1] & 0x01) << 7) | (old[b] >> 1));
  // The last visible pixel was pushed into the first pad bit; it has already
  // wrapped to pixel 0.
  if (xSize % 8 != 0) row[rowBytes - 1] &= PadMask(xSize);
}

int16_t Shift(Direction d) {
  if (!GlyphHasCode(SelectedIndex)) return 0;
  TakeUndoSnapshot();
  const GlyphGeometry& g = View.Geometry;
  if (ShiftScratch == nullptr) ShiftScratch = AllocateGlyphBuffer(g.GlyphBytes);
  if (ShiftScratch == nullptr) return 0;
  uint8_t* glyph = GlyphAt(SelectedIndex);
  std::memcpy(ShiftScratch, glyph, g.GlyphBytes);
  int8_t xSize = View.Header.XSize;
  int8_t ySize = View.Header.YSize;
  int lastBit = (xSize - 1) % 8;
  switch (d) {
    case Direction::Up:
    case Direction::Down: RotateRows(glyph, ShiftScratch, g.RowBytes, ySize, d); break;
    case Direction::Left:
      for (int16_t y = 0; y < ySize; y++)
        RotateRowLeft(glyph + y * g.RowBytes, ShiftScratch + y * g.RowBytes, g.RowBytes, lastBit);
      break;
    case Direction::Right:
      for (int16_t y = 0; y < ySize; y++)
        RotateRowRight(glyph + y * g.RowBytes, ShiftScratch + y * g.RowBytes, g.RowBytes, lastBit, xSize);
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

void ReleaseShiftScratch() {
  delete[] ShiftScratch;
  ShiftScratch = nullptr;
}
