// The 640x480 one-bit screen that every drawing lands in: 480 scan lines of
// 80 bytes, bit 7 of a byte its leftmost pixel, a set bit white. The device
// layer hands it to the backend to show.
#pragma once

#include <cstdint>

constexpr int16_t ScreenWidth = 640;
constexpr int16_t ScreenHeight = 480;
constexpr int16_t ScreenRowBytes = 80;
constexpr int32_t ScreenBytes = 38400;

extern uint8_t Screen[ScreenBytes];

// True when pixel (x, y) is set; false for any point off the screen.
bool ScreenPixel(int16_t x, int16_t y);
