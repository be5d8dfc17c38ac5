// Wrap-around shifts of the glyph being edited by one pixel: what leaves at
// one edge comes back at the other, and the pad bits stay clear.
#pragma once

#include <cstdint>

int16_t ShiftUp();
int16_t ShiftDown();
int16_t ShiftLeft();
int16_t ShiftRight();

// Frees the copy of the glyph that the first shift allocated.
void ReleaseShiftScratch();
