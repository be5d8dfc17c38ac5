// The 8x16 glyphs in which text is printed into the graphics screen: a
// 256-glyph half-width font in the editors' own file format, built into the
// programs from fontfile/console8x16.fnt.
#pragma once

#include <cstdint>

constexpr int32_t ConsoleFontBytes = 17 + 256 * 16;
extern const uint8_t ConsoleFont[ConsoleFontBytes];

// The 16 rows of the glyph printed for byte code c.
inline const uint8_t* ConsoleGlyph(uint8_t c) { return ConsoleFont + 17 + c * 16; }
