// Fonts of other formats, told by their first bytes, so that a start-up can
// say what a file it refuses is and how to make a font of it that the
// editors open. Nothing here reads a file or prints.
#pragma once

#include <cstddef>
#include <cstdint>

// Bytes enough to tell every format below.
constexpr size_t OtherFormatProbeBytes = 16;

struct OtherFontFormat {
  const char* Kind;     // "a BDF font"
  const char* Command;  // glyftool's command line that makes a font of it, before "-o"
};

// The format the bytes a file starts with belong to (count of them, fewer
// when the file is short), or null when they are none of those known.
const OtherFontFormat* RecogniseOtherFontFormat(const uint8_t* bytes, size_t count);
