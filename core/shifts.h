// Wrap-around shifts of the glyph being edited by one pixel: what leaves at
// one edge comes back at the other, and the pad bits stay clear.
#pragma once

#include <cstdint>

// The glyph as it was before the shift, allocated by the first shift.
extern uint8_t* ShiftScratch;

int16_t ShiftUp();
int16_t ShiftDown();
int16_t ShiftLeft();
int16_t ShiftRight();
