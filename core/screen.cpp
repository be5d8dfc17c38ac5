// The screen memory.
#include "core/screen.h"

// Holds the screen's bits and reads one back, checking bounds before indexing.
uint8_t Screen[ScreenBytes];

bool ScreenPixel(int16_t x, int16_t y) {
  if (x < 0 || x >= ScreenWidth || y < 0 || y >= ScreenHeight) return false;
  return (Screen[y * ScreenRowBytes + x / 8] & (0x80 >> (x % 8))) != 0;
}
