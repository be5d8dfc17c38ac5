// Mirroring, flipping, turning and inverting the glyph being edited. Each is
// an edit like Clear: the undo snapshot on the glyph's first change, Save
// shown, and the glyph's table cell drawn anew at once, as the grid and the
// preview are at the next redraw.
#pragma once

#include <cstdint>

// Alt-H: left to right.
int16_t MirrorGlyph();
// Alt-V: top to bottom.
int16_t FlipGlyph();
// Alt-R: a quarter turn clockwise, for a square glyph only; any other is left
// as it is, with a line on the status row.
int16_t RotateGlyph();
// Alt-I: every pixel.
int16_t InvertGlyph();

// Frees the copy of the glyph that the first of them allocated.
void ReleaseTransformScratch();
