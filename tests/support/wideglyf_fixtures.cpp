// Full-width font fixtures, the opened-store fixture and screen reading.
#include "tests/support/wideglyf_fixtures.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "core/button_bar.h"
#include "core/editing.h"
#include "core/event_loop.h"
#include "wideglyf/code_table.h"
#include "wideglyf/paged_font_store.h"

std::vector<CodeBlock> JisRows(int rows) {
  std::vector<CodeBlock> blocks;
  for (int r = 0; r < rows; r++)
    blocks.push_back({static_cast<uint16_t>(0x2121 + 0x100 * r), static_cast<uint16_t>(0x217E + 0x100 * r)});
  return blocks;
}

// The g >> 5 term separates glyphs 256 apart, which would otherwise repeat in a byte: (0, 0) gives
// 1 and (256, 0) gives 9.
uint8_t WidePattern(int g, int k) { return static_cast<uint8_t>(g * 7 + k * 13 + 1 + (g >> 5)); }

// Sizes are read as signed bytes and rows round up to whole bytes: 16x16 gives 16 * 2 = 32, while
// a YSize of 200 counts as -56 and yields no glyph bytes.
int WideGlyphBytes(const WideFont& font) {
  return static_cast<int8_t>(font.YSize) * ((static_cast<int8_t>(font.XSize) + 7) / 8);
}

// With one block, glyph 3 of a 16x16 font starts at 18 + 4 + 3 * 32 = 118.
int WideGlyphOffset(const WideFont& font, int fileIndex) {
  return 18 + 4 * static_cast<int>(font.Blocks.size()) + fileIndex * WideGlyphBytes(font);
}

Bytes MakeWideFont(const WideFont& font, const std::function<uint8_t(int, int)>& fill) {
  int codes = 0;
  for (const CodeBlock& b : font.Blocks) {
    // A block starting at 0 ends the count, yet it and those after it are still passed on to the
    // file.
    if (b.Start == 0) break;
    codes += b.End - b.Start + 1;
  }
  Bytes glyphs = FilledGlyphs(font.Glyphs >= 0 ? font.Glyphs : codes, WideGlyphBytes(font), fill);
  glyphs.insert(glyphs.end(), font.Extra.begin(), font.Extra.end());
  return BuildFontFile(MakeFontHeader("WIDETS", "TESTWIDE", font.XSize, font.YSize, 1), &font.Blocks, glyphs);
}

namespace {

uint8_t SmallPattern(int g, int k) { return static_cast<uint8_t>(g * 5 + k * 3 + 1); }

}  // namespace

Bytes SmallHalfWidthFont() { return MakeHalfWidthFont(8, 16, SmallPattern); }

Bytes SmallWideFont() {
  WideFont font;
  font.Blocks = JisRows(1);
  return MakeWideFont(font);
}

namespace {

std::string MakeFolder(const std::string& path) {
  mkdir(path.c_str(), 0700);
  return path;
}

void ResetWideglyfState() {
  ReleaseCodeTable();
  ReleasePagedFont();
  ResetEditor();
}

}  // namespace

// Members initialise in declaration order, so the folder exists before TMPDIR points to it. On
// destruction the state is released first, while the folder is still there.
WideStoreTest::WideStoreTest() : tmp(MakeFolder(dir / "tmp")), tmpGuard(tmp) {
  ResetWideglyfState();
  FileName = dir / "font.fnt";
}

WideStoreTest::~WideStoreTest() { ResetWideglyfState(); }

// A failed ASSERT only returns from Open, leaving the later steps undone while the calling test
// runs on.
void WideStoreTest::Open(const Bytes& font) {
  ResetWideglyfState();
  original = font;
  WriteBytes(FileName, font);
  ASSERT_NE(OpenPagedFont(FileName), nullptr);
  ASSERT_TRUE(AttachPagedFontView());
  BuildCodeTable();
  ASSERT_TRUE(LoadPage(0));
}

void WideStoreTest::Paint(int16_t index, int16_t x, int16_t y) {
  SelectedIndex = index;
  PaintCell(x, y, index, View);
  ButtonTable[SaveRow].Visible = 1;
  PaintCell(0, 0, -1, View);
}

uint8_t* WideStoreTest::PageGlyph(int index) { return GlyphAt(static_cast<int16_t>(index)); }

Bytes WideStoreTest::WorkingCopyBytes() {
  int copy = LoadedFont->WorkingCopy;
  // Seeking to the end gives the size; pread then reads from offset 0 regardless of the file
  // position. A font must be open, and a failed read gives an empty result.
  Bytes bytes(static_cast<size_t>(lseek(copy, 0, SEEK_END)));
  ssize_t read = pread(copy, bytes.data(), bytes.size(), 0);
  bytes.resize(read > 0 ? static_cast<size_t>(read) : 0);
  return bytes;
}

