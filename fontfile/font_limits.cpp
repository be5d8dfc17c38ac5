// The editors' limits and refusal lines.
#include "fontfile/font_limits.h"

#include <limits>

// Holds a font's header, length and block table against the editors' limits. Each refusal function
// returns the line of the first test that fails, so the order of tests decides what the user
// reads. Sizes and code counts are computed in 32 bits before they are compared with limits.
int32_t HalfFontBytes(const FontHeader& header) {
  return HeaderBytes + 256 * static_cast<int32_t>(ComputeGlyphGeometry(header).GlyphBytes);
}

const char* HalfFontRefusal(const FontHeader& header, int64_t fileLength) {
  if (fileLength > MaxHalfFontBytes) return "file size to large\n";
  if (header.CodeType != 0) return "not 1byte code file\n";
  // The sign test goes first, because a negative height would make the byte count small enough to
  // pass. A glyph of 8 by 124 needs 31761 bytes and fits; 8 by 125 needs 32017 and is refused.
  if (!GlyphSizeSupported(header) || HalfFontBytes(header) > MaxHalfFontBytes) return "unsupported glyph size\n";
  return nullptr;
}

int32_t WideFontCodes(const std::vector<CodeBlock>& blocks) {
  int32_t codes = 0;
  for (const CodeBlock& block : blocks) {
    if (block.Start == 0) break;
    // End is inclusive: 0x3021 to 0x307E is 94 codes. A reversed block adds nothing here.
    if (block.End >= block.Start) codes += block.End - block.Start + 1;
  }
  return codes;
}

const char* WideFontRefusal(const FontHeader& header, int8_t blockCount, const std::vector<CodeBlock>& blocks,
                            int64_t fileLength) {
  if (fileLength > std::numeric_limits<int32_t>::max()) return "file size to large\n";
  if (header.CodeType != 1) return "not 2byte code file\n";
  if (!GlyphSizeSupported(header) || ComputeGlyphGeometry(header).GlyphBytes > MaxWideGlyphBytes)
    return "unsupported glyph size\n";
  if (blockCount < 0) return "bad code block table\n";
  // The true sum: a 16-bit one could wrap round to a small, harmless-looking count.
  int32_t codes = 0;
  for (const CodeBlock& block : blocks) {
    if (block.Start == 0) break;
    if (block.End < block.Start) return "bad code block table\n";
    codes += block.End - block.Start + 1;
    if (codes > MaxWideCodes) return "bad code block table\n";
  }
  return nullptr;
}
