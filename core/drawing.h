// The drawing primitives: spans, lines, outlines, filled boxes, bitmap blits
// and the enlarged 8x8-cell grid, all in black and white on the screen.
//
// Every primitive clips to the screen (columns 0..639, rows 0..479): what lies
// outside is dropped, and nothing wraps into the next scan line.
#pragma once

#include <cstdint>

// FillBox modes; any other value draws nothing.
enum FillMode : int16_t { FillClear = 0, FillSet = 1, FillInvert = 2 };

void VerticalLine(int16_t x, int16_t y, int16_t length);
void SetSpan(int16_t x, int16_t y, int16_t width);
void ClearSpan(int16_t x, int16_t y, int16_t width);
void InvertSpan(int16_t x, int16_t y, int16_t width);
// Outline covering columns x..x+width and rows y..y+height-1.
void OutlineBox(int16_t x, int16_t y, int16_t width, int16_t height);
void FillBox(int16_t x, int16_t y, int16_t width, int16_t height, int16_t mode);
// ORs a packed 1-bit bitmap (rows of (width+7)/8 bytes) into the screen.
void BlitBitmap(int16_t x, int16_t y, int16_t width, int16_t height, const uint8_t* bitmap);
// Draws each bitmap pixel as a 7x7 square, set or cleared, 8 pixels apart.
void DrawZoomGrid(int16_t x, int16_t y, int16_t width, int16_t height, const uint8_t* bitmap);
