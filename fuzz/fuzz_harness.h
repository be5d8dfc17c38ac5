// Runs one fuzz input through a program's real code and headless backend in
// this process, then checks that nothing was lost: the run quit as the
// session asked, no file was left behind, the font is either untouched or
// saved whole with its backup holding the original, and the bytes that no
// edit can reach came through unchanged. Any breach aborts, so the fuzzer
// records the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Where a saved font's bytes come from, worked out from the original file the
// way the program reads it.
struct SavedLayout {
  // Bytes from 0 that no edit reaches: header, and block table in wideglyf.
  size_t Fixed = 0;
  // End of the glyphs that the editor can change.
  size_t GlyphEnd = 0;
  // The exact length that a save writes.
  size_t SaveLength = 0;
  // slimglyf clears the pad bits of all its glyphs on load, so a saved font
  // has none set; then the glyphs start at Fixed, GlyphBytes apart.
  bool PadBitsCleared = false;
  int XSize = 0;
  int YSize = 0;
  int RowBytes = 0;
  int Glyphs = 0;
};

// Reads the layout from a font that the program has loaded and saved.
using LayoutReader = SavedLayout (*)(const std::string& font);

void RunFuzzInput(const uint8_t* data, size_t size, int (*entry)(int argc, char** argv),
                  LayoutReader layout);

// The font's header byte at index, as stored, read as a signed 8-bit value;
// 0 past the end of the file.
int SignedHeaderByte(const std::string& font, size_t index);
