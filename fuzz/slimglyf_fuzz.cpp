// slimglyf under fuzzed fonts and sessions: the whole-file store, the editor
// core and the button bar, through the headless backend in this process.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_harness.h"
#include "slimglyf/slimglyf_main.h"

namespace {

// A loaded half-width font: 256 glyphs after the 17-byte header, saved at no
// less than its full size.
SavedLayout HalfWidthLayout(const std::string& font) {
  SavedLayout layout;
  layout.XSize = SignedHeaderByte(font, 14);
  layout.YSize = SignedHeaderByte(font, 15);
  layout.RowBytes = (layout.XSize + 7) / 8;
  layout.Glyphs = 256;
  layout.Fixed = 17;
  layout.GlyphEnd = 17 + 256 * static_cast<size_t>(layout.YSize * layout.RowBytes);
  layout.SaveLength = std::max(font.size(), layout.GlyphEnd);
  layout.PadBitsCleared = true;
  return layout;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RunFuzzInput(data, size, SlimglyfMain, HalfWidthLayout);
  return 0;
}
