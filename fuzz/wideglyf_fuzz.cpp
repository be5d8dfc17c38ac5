// wideglyf under fuzzed fonts and sessions: the working-copy store, the code
// table and paging, the editor core and the button bar, through the headless
// backend in this process.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_harness.h"
#include "wideglyf/wideglyf_main.h"

namespace {

// A loaded full-width font: header, BlockCount, the block table, then one
// glyph for each code of the blocks before the first with Start 0. A save
// writes no less than all of them.
SavedLayout FullWidthLayout(const std::string& font) {
  SavedLayout layout;
  int blockCount = std::max(SignedHeaderByte(font, 17), 0);
  layout.Fixed = 18 + 4 * static_cast<size_t>(blockCount);
  auto stored = [&font](size_t i) -> unsigned { return i < font.size() ? static_cast<uint8_t>(font[i]) : 0u; };
  size_t codes = 0;
  for (int b = 0; b < blockCount; b++) {
    size_t at = 18 + 4 * static_cast<size_t>(b);
    unsigned start = stored(at) | stored(at + 1) << 8;
    unsigned end = stored(at + 2) | stored(at + 3) << 8;
    if (start == 0) break;
    codes += end - start + 1;
  }
  int xSize = SignedHeaderByte(font, 14);
  int ySize = SignedHeaderByte(font, 15);
  size_t glyphBytes = static_cast<size_t>(ySize * ((xSize + 7) / 8));
  layout.GlyphEnd = layout.Fixed + codes * glyphBytes;
  layout.SaveLength = std::max(font.size(), layout.GlyphEnd);
  return layout;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RunFuzzInput(data, size, WideglyfMain, FullWidthLayout);
  return 0;
}
