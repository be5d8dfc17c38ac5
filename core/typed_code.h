// A code typed digit by digit to go to: decimal in slimglyf, hexadecimal in
// wideglyf. It shows on the code line while it is typed; Enter goes to it,
// Esc or a new press drops it.
#pragma once

#include <cstdint>
#include <string>

#include "core/keys.h"

// The digit's value in the view's code radix, or -1 when the key is none.
int16_t CodeDigitOf(KeyCode key);
// Adds a digit, as many as the view's codes have at the most; always 1.
int16_t TypeCodeDigit(int16_t digit);
// Enter: to the glyph of the code typed, or "no such code"; 0 when no code
// was being typed.
int16_t GoToTypedCode();
// Drops the code being typed; 0 when none was.
int16_t CancelCodeTyping();
// The code line's start while a code is typed, "  GO TO CODE = 65_" padded
// to the widest code; empty when none is.
std::string TypedCodeLine();
