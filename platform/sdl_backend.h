// The SDL2 window backend: owns the window that shows the 640x480 one-bit
// screen, the system pointer over it, and the translation of key presses into
// the bytes a PC keyboard hands a DOS program. It knows nothing of what the
// program draws or what the keys mean.
#pragma once

#include <cstdint>

// Installs the window backend with the title "PROGRAM - FILE" ("PROGRAM"
// alone when fileName is null). Nothing opens until the device layer asks.
void UseSdlBackend(const char* programName, const char* fileName);

// The colours of ConvertScreen's pixels, in ARGB8888. The window itself shows
// the same two colours in whatever format its pixels come in.
constexpr uint32_t WhitePixel = 0xFFFFFFFFu;
constexpr uint32_t BlackPixel = 0xFF000000u;

// Turns the one-bit screen (480 lines of 80 bytes, bit 7 leftmost, set white)
// into 640x480 ARGB8888 pixels, row after row with no padding.
void ConvertScreen(const uint8_t* screen, uint32_t* pixels);

// Where the screen sits in a drawable area of width x height pixels: the
// largest whole scale that fits (at least 1), centred, black bars around it.
struct ScreenPlacement {
  int Scale;
  int Left;
  int Top;
};
ScreenPlacement PlaceScreen(int width, int height);

// The screen pixel under point (x, y) of an area placed as given, pulled onto
// the screen when the point lies outside it.
struct ScreenPoint {
  int16_t X;
  int16_t Y;
};
ScreenPoint ScreenPointAt(const ScreenPlacement& placement, int x, int y);
