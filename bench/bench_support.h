// Shared by the benchmark programs: an always-open device backend with no
// input, so that text lands in the screen as in the running editors, and
// synthetic glyph views of any size.
#pragma once

#include <cstdint>
#include <vector>

// Installs the backend and switches to the cleared graphics screen.
void EnterBenchGraphics();

// Fills View with count glyphs of xSize x ySize, their bits a fixed
// pseudo-random pattern about half set, pad bits clear. The bytes live in
// the returned vector, which must outlive the use of View.
std::vector<uint8_t> MakeBenchView(int8_t xSize, int8_t ySize, int16_t count);

// Bytes of count glyphs laid out as in a font file, with the same pattern.
std::vector<uint8_t> PatternGlyphs(int8_t xSize, int8_t ySize, int32_t count);

// Writes a font file of the editors' format: a 2-byte-code font of codes
// glyphs of xSize x ySize spread over blocks code blocks (codeType 1), or,
// with blocks below 0, a 256-glyph half-width font (codeType 0). The glyph
// bits follow the pattern above. False when the file cannot be written.
bool WriteBenchFont(const char* path, int8_t xSize, int8_t ySize, int32_t blocks, int32_t codes);
