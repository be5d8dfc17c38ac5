// What each editor accepts: the one place that says which fonts slimglyf and
// wideglyf open and the line each refuses the others with, so that the
// editors and glyftool (which checks a font before it writes it) agree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fontfile/font_format.h"

// slimglyf holds the whole file in memory and indexes it in 16 bits.
constexpr int32_t MaxHalfFontBytes = 32000;
// wideglyf's page of 64 glyphs must fit in 16 bits.
constexpr int16_t MaxWideGlyphBytes = 1023;
// wideglyf counts and indexes codes in signed 16 bits.
constexpr int32_t MaxWideCodes = 32767;
constexpr int8_t MaxCodeBlocks = 127;

// Bytes of a half-width font: the header and 256 glyphs.
int32_t HalfFontBytes(const FontHeader& header);

// The line slimglyf refuses a file with (its header and its length), or null
// when it opens it.
const char* HalfFontRefusal(const FontHeader& header, int64_t fileLength);

// The line wideglyf refuses a file with, or null when it opens it: header is
// the file's first 17 bytes, blockCount its stored 18th, blocks the stored
// entries (as many as a non-negative blockCount says; wideglyf reads them up
// to the first whose Start is 0).
const char* WideFontRefusal(const FontHeader& header, int8_t blockCount, const std::vector<CodeBlock>& blocks,
                            int64_t fileLength);

// The codes wideglyf sees in a block table: the blocks up to the first whose
// Start is 0, summed in 32 bits.
int32_t WideFontCodes(const std::vector<CodeBlock>& blocks);
