// The SDL2 window backend: owns the window that shows the 640x480 one-bit
// screen, the system pointer over it, and the translation of key presses into
// the bytes a PC keyboard hands a DOS program. It knows nothing of what the
// program draws or what the keys mean.
#pragma once

#include <cstdint>

// Installs the window backend with the title "PROGRAM - FILE" ("PROGRAM"
// alone when fileName is null). Nothing opens until the device layer asks.
void UseSdlBackend(const char* programName, const char* fileName);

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

// Paints the whole screen into the open window's pixels as a repaint does,
// without handing them to the display: the backend's own part of a repaint,
// which the benchmarks set against the conversion alone (what the display
// then does with the pixels is the display's). False without a window.
bool PaintScreenUnshown(const uint8_t* screen);
