// Drawing primitives over the screen memory, clipped to the screen.
#include "core/drawing.h"

#include "core/screen.h"

namespace {

// The byte operations of the three spans. Each span is compiled for its own
// operation, so the whole-byte run between the ends is a plain loop.
struct SetBits {
  static void Apply(uint8_t& byte, uint8_t mask) { byte |= mask; }
};
// The mask names the pixels to clear, so it is inverted before the AND; the three operations can
// then share the same masks in Span.
struct ClearBits {
  static void Apply(uint8_t& byte, uint8_t mask) { byte &= static_cast<uint8_t>(~mask); }
};
struct InvertBits {
  static void Apply(uint8_t& byte, uint8_t mask) { byte ^= mask; }
};

// One masked read-modify-write at each end of the span and whole bytes between.
template <typename Op>
void Span(int16_t x, int16_t y, int16_t width) {
  if (y < 0 || y >= ScreenHeight) return;
  int32_t left = x < 0 ? 0 : x;
  // Summed in 32 bits, so a large x plus width cannot wrap before the clip below.
  int32_t right = static_cast<int32_t>(x) + width;  // one past the last pixel
  if (right > ScreenWidth) right = ScreenWidth;
  // Catches zero and negative widths as well as spans wholly off either side.
  if (right <= left) return;
  int32_t w = right - left;

  int32_t d = left % 8;
  int32_t e = right % 8;
  uint8_t* first = Screen + y * ScreenRowBytes + left / 8;
  // Index of the last byte touched, counted from first. For x 5 and width 6, d is 5, e is 3 and n
  // is 1: head 0x07 covers pixels 5 to 7, tail 0xE0 covers 8 to 10.
  int32_t n = (d + w - 1) / 8;
  uint8_t head = static_cast<uint8_t>(0xFF >> d);
  // A span ending on a byte boundary has e 0 and fills its last byte; the shift by 8 would leave
  // an empty mask instead.
  uint8_t tail = e != 0 ? static_cast<uint8_t>(0xFF << (8 - e)) : 0xFF;
  // Both ends share one byte, so the masks are combined and applied once. Pixels 2 to 4 give 0x3F
  // & 0xF8 = 0x38; applying the two in turn would touch pixels outside the span.
  if (n == 0) {
    Op::Apply(first[0], head & tail);
    return;
  }
  Op::Apply(first[0], head);
  for (int32_t k = 1; k < n; k++) Op::Apply(first[k], 0xFF);
  Op::Apply(first[n], tail);
}

// Rows are clipped here, which keeps the loop within the screen and the cast to int16_t lossless;
// columns are left to Span.
template <typename Op>
void FillRows(int16_t x, int16_t y, int16_t width, int16_t height) {
  int32_t end = static_cast<int32_t>(y) + height;
  int32_t row = y < 0 ? 0 : y;
  if (end > ScreenHeight) end = ScreenHeight;
  for (; row < end; row++) Span<Op>(x, static_cast<int16_t>(row), width);
}

// Floor division and remainder, so that a bitmap left of the screen still
// lands its visible pixels in the right columns.
inline int32_t FloorDiv8(int32_t v) { return v >= 0 ? v / 8 : -((7 - v) / 8); }

// The column check keeps bits from landing in a neighbouring row. The row is not checked, so the
// caller must have clipped it.
inline void OrScreenByte(int32_t row, int32_t column, uint8_t bits) {
  if (column < 0 || column >= ScreenRowBytes || bits == 0) return;
  Screen[row * ScreenRowBytes + column] |= bits;
}

}  // namespace

void SetSpan(int16_t x, int16_t y, int16_t width) { Span<SetBits>(x, y, width); }
void ClearSpan(int16_t x, int16_t y, int16_t width) { Span<ClearBits>(x, y, width); }
void InvertSpan(int16_t x, int16_t y, int16_t width) { Span<InvertBits>(x, y, width); }

void VerticalLine(int16_t x, int16_t y, int16_t length) {
  if (x < 0 || x >= ScreenWidth) return;
  // The leftmost pixel of a byte is its high bit: x 10 gives mask 0x20 in byte 1.
  uint8_t mask = static_cast<uint8_t>(0x80 >> (x % 8));
  for (int32_t i = 0; i < length; i++) {
    int32_t row = y + i;
    if (row < 0) continue;
    if (row >= ScreenHeight) break;
    Screen[row * ScreenRowBytes + x / 8] |= mask;
  }
}

void OutlineBox(int16_t x, int16_t y, int16_t width, int16_t height) {
  SetSpan(x, y, width);
  SetSpan(x, static_cast<int16_t>(y + height - 1), width);
  // One row short, because the bottom span already sets the lower left corner. The right line runs
  // the full height, since column x + width lies just past both spans.
  VerticalLine(x, y, static_cast<int16_t>(height - 1));
  VerticalLine(static_cast<int16_t>(x + width), y, height);
}

void FillBox(int16_t x, int16_t y, int16_t width, int16_t height, int16_t mode) {
  switch (mode) {
    case FillClear: FillRows<ClearBits>(x, y, width, height); break;
    case FillSet: FillRows<SetBits>(x, y, width, height); break;
    case FillInvert: FillRows<InvertBits>(x, y, width, height); break;
    default: break;
  }
}

void BlitBitmap(int16_t x, int16_t y, int16_t width, int16_t height, const uint8_t* bitmap) {
  int32_t r = (width + 7) / 8;
  int32_t column0 = FloorDiv8(x);
  // Always 0 to 7, thanks to the floor division: x -3 gives column0 -1 and s 5, so the first three
  // bits of a row fall off screen and the fourth lands in column 0.
  int32_t s = x - column0 * 8;
  for (int32_t i = 0; i < height; i++) {
    int32_t row = y + i;
    if (row < 0) continue;
    if (row >= ScreenHeight) break;
    const uint8_t* line = bitmap + i * r;
    for (int32_t j = 0; j < r; j++) {
      // Whole bytes are ORed in, so padding bits beyond width must be 0 or they show as pixels.
      uint8_t b = line[j];
      if (s == 0) {
        OrScreenByte(row, column0 + j, b);
      } else {
        OrScreenByte(row, column0 + j, static_cast<uint8_t>(b >> s));
        OrScreenByte(row, column0 + j + 1, static_cast<uint8_t>(b << (8 - s)));
      }
    }
  }
}

void DrawZoomGrid(int16_t x, int16_t y, int16_t width, int16_t height, const uint8_t* bitmap) {
  int32_t r = (width + 7) / 8;
  for (int32_t i = 0; i < height; i++) {
    for (int32_t j = 0; j < width; j++) {
      int16_t value = (bitmap[i * r + j / 8] >> (7 - j % 8)) & 1;
      // The bit, 0 or 1, serves directly as FillClear or FillSet. The eighth row and column of
      // each cell are left untouched, which preserves grid lines drawn there.
      FillBox(static_cast<int16_t>(x + 8 * j), static_cast<int16_t>(y + 8 * i), 7, 7, value);
    }
  }
}
