// What the wideglyf tests share: full-width font files made to order, a
// fixture that opens one the way the start-up does, and reading the screen.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "fontfile/font_format.h"
#include "tests/support/test_support.h"

struct WideFont {
  int XSize = 16;
  int YSize = 16;
  std::vector<CodeBlock> Blocks;
  // Glyphs stored; -1 for one a code, as the editor counts them.
  int Glyphs = -1;
  // Bytes after the last glyph.
  Bytes Extra;
};

// Rows of 94 codes as in JIS X 0208: 0x2121-0x217E, 0x2221-0x227E, ...
std::vector<CodeBlock> JisRows(int rows);

// Byte k of glyph g, different from glyph to glyph.
uint8_t WidePattern(int g, int k);

int WideGlyphBytes(const WideFont& font);
int WideGlyphOffset(const WideFont& font, int fileIndex);
Bytes MakeWideFont(const WideFont& font, const std::function<uint8_t(int, int)>& fill = WidePattern);

// Small fonts of each kind for tests that run both editors: 8x16 half-width
// glyphs, and one row of 94 codes of 16x16 glyphs.
Bytes SmallHalfWidthFont();
Bytes SmallWideFont();

// A font opened as the start-up opens it, with page 0 loaded and the working
// copy made in a scratch folder of its own.
class WideStoreTest : public ::testing::Test {
 protected:
  WideStoreTest();
  ~WideStoreTest() override;
  // Opens font as the file font.fnt, after closing what a previous Open left.
  void Open(const Bytes& font);
  // Paints square (x, y) of glyph index of the page as a click in the grid does,
  // Save shown.
  void Paint(int16_t index, int16_t x, int16_t y);
  uint8_t* PageGlyph(int index);
  Bytes WorkingCopyBytes();

  ScratchDir dir;
  std::string tmp;
  TempFolderGuard tmpGuard;
  Bytes original;
};

// Both editors' headless twins, each with a small font of its kind and the
// byte whose top bit is pixel (0, 0) of glyph 0, the pixel a script paints
// (the twins' paths come with each test's compile definitions).
#ifdef SLIMGLYF_HEADLESS
struct TwinProgram {
  const char* Name;
  const char* Binary;
  Bytes (*MakeFont)();
  size_t EditedByte;
};
inline const TwinProgram TwinPrograms[] = {
    {"slimglyf", SLIMGLYF_HEADLESS, SmallHalfWidthFont, 17},
    {"wideglyf", WIDEGLYF_HEADLESS, SmallWideFont, 18 + 4 * 1},
};
inline void PrintTo(const TwinProgram& program, std::ostream* os) { *os << program.Name; }
#endif
