// Raw cells, as ROM dumps and firmware blobs hold them: glyph after glyph of
// one size, rows of whole bytes with bit 7 the leftmost pixel, numbered from
// the layout's first code.
#include "glyftool/formats/font_formats.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>

namespace {

// Returns false so that a reader can refuse in one statement, return Fail(...). The line is 0, as
// raw bytes have no lines to point at.
bool Fail(ReadProblem& problem, std::string text) {
  problem.Line = 0;
  problem.Text = std::move(text);
  return false;
}

// Runs before CellBytes is used: a side of at least 1 keeps the cell size above 0, which ReadRaw
// divides by, and a First of 0 or more keeps the code arithmetic below from overflowing. An empty
// string means the layout will do.
std::string LayoutRefusal(const RawLayout& layout) {
  if (layout.Width < 1 || layout.Width > 255 || layout.Height < 1 || layout.Height > 255)
    return "raw cell " + std::to_string(layout.Width) + "x" + std::to_string(layout.Height) +
           " is outside 1x1 to 255x255";
  if (layout.First < 0) return "raw first code " + std::to_string(layout.First) + " is below 0";
  return "";
}

// Needs a layout that LayoutRefusal has passed. Rows are whole bytes, so a 12x16 cell takes 2 * 16
// = 32 bytes, not 24.
size_t CellBytes(const RawLayout& layout) {
  return static_cast<size_t>(RowBytesOf(layout.Width)) * static_cast<size_t>(layout.Height);
}

// Clears the pad bits of a glyph's rows; true when any was set.
bool ClearPadBits(uint8_t* bits, size_t glyphBytes, int16_t width) {
  // The mask has the pixel bits of a row's last byte set; 0xFF means that the width fills its
  // bytes and there is nothing to clear.
  uint8_t padMask = PadMask(static_cast<int8_t>(width % 8));
  if (padMask == 0xFF) return false;
  size_t rowBytes = static_cast<size_t>(RowBytesOf(width));
  bool padSet = false;
  // Starts at the last byte of the first row and steps by whole rows: at 2 bytes a row it visits
  // bytes 1, 3, 5 and so on.
  for (size_t row = rowBytes - 1; row < glyphBytes; row += rowBytes) {
    // Tested before the next line clears the bits. Once padSet is true the test is skipped, but
    // the clearing still runs for the remaining rows.
    padSet = padSet || (bits[row] & ~padMask) != 0;
    bits[row] &= padMask;
  }
  return padSet;
}

// The glyphs in the order they are written, their codes checked: each from
// First on and none twice; "" when they are, else why not.
std::string OrderGlyphs(const GlyphSet& set, const RawLayout& layout, std::vector<size_t>& order) {
  size_t glyphBytes = CellBytes(layout);
  for (const Glyph& glyph : set.Glyphs) {
    auto which = [&glyph] { return "glyph " + std::to_string(glyph.Code); };
    // First is at least 0 here, so a glyph without a code (below 0) lands in this branch too and
    // gets its own message.
    if (glyph.Code < layout.First)
      return glyph.Code < 0 ? "a glyph has no code (raw cells are placed by code)"
                            : which() + " lies below the first code " + std::to_string(layout.First);
    if (glyph.Width != layout.Width || glyph.Height != layout.Height)
      return which() + " is " + std::to_string(glyph.Width) + "x" + std::to_string(glyph.Height) +
             ", the raw cell is " + std::to_string(layout.Width) + "x" + std::to_string(layout.Height);
    // WriteRaw copies glyphBytes from every glyph without looking at the vector's size, so a
    // mismatch has to stop here.
    if (glyph.Bits.size() != glyphBytes) return which() + " has bits that do not match its size";
  }
  order.resize(set.Glyphs.size());
  // Indices are sorted, not glyphs, so the set stays as it was: codes 40, 33, 36 give the order 1,
  // 2, 0. Equal codes end up side by side, where the loop below finds them.
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&set](size_t a, size_t b) { return set.Glyphs[a].Code < set.Glyphs[b].Code; });
  for (size_t i = 1; i < order.size(); i++)
    if (set.Glyphs[order[i]].Code == set.Glyphs[order[i - 1]].Code)
      return "two glyphs have code " + std::to_string(set.Glyphs[order[i]].Code);
  if (order.empty()) return "no glyphs to write";
  // Cells run from First to the highest code, gaps included, so two glyphs can make a huge file:
  // codes 0 and 2000000 at 16 bytes a cell need 32000016 bytes. 64-bit arithmetic keeps the
  // product from wrapping before it is compared.
  uint64_t count = static_cast<uint64_t>(set.Glyphs[order.back()].Code) - static_cast<uint64_t>(layout.First) + 1;
  // A font written here must still read back, gzipped too.
  if (count * glyphBytes > MaxFontBytes)
    return "the file would be " + std::to_string(count * glyphBytes) + " bytes, more than " +
           std::to_string(MaxFontBytes >> 20) + " MiB";
  return "";
}

}  // namespace

bool ReadRaw(const std::vector<uint8_t>& bytes, const RawLayout& layout, GlyphSet& set, ReadProblem& problem) {
  int32_t padBitsSet = 0;
  return ReadRaw(bytes, layout, set, padBitsSet, problem);
}

bool ReadRaw(const std::vector<uint8_t>& bytes, const RawLayout& layout, GlyphSet& set, int32_t& padBitsSet,
             ReadProblem& problem) {
  // Cleared before any check, so a refused read leaves an empty set and not the caller's old
  // glyphs.
  set = GlyphSet{};
  padBitsSet = 0;
  std::string refusal = LayoutRefusal(layout);
  if (!refusal.empty()) return Fail(problem, refusal);
  size_t glyphBytes = CellBytes(layout);
  if (bytes.empty()) return Fail(problem, "the file is empty: no raw cells in it");
  if (bytes.size() % glyphBytes != 0)
    return Fail(problem, "raw file of " + std::to_string(bytes.size()) + " bytes is no whole number of " +
                             std::to_string(layout.Width) + "x" + std::to_string(layout.Height) + " cells (" +
                             std::to_string(glyphBytes) + " bytes each): " +
                             std::to_string(bytes.size() % glyphBytes) + " bytes are left over");
  size_t count = bytes.size() / glyphBytes;
  // The last code is First + count - 1 and must fit an int32_t. The count is at least 1 here, as
  // an empty file and a part of a cell were refused above.
  if (count - 1 > static_cast<size_t>(std::numeric_limits<int32_t>::max() - layout.First))
    return Fail(problem, "raw file holds " + std::to_string(count) + " cells, too many to number from " +
                             std::to_string(layout.First));
  set.Glyphs.resize(count);
  for (size_t i = 0; i < count; i++) {
    Glyph& glyph = set.Glyphs[i];
    glyph.Code = layout.First + static_cast<int32_t>(i);
    glyph.Width = layout.Width;
    glyph.Height = layout.Height;
    glyph.Bits.assign(bytes.begin() + static_cast<std::ptrdiff_t>(i * glyphBytes),
                      bytes.begin() + static_cast<std::ptrdiff_t>((i + 1) * glyphBytes));
    // Pad bits are no pixels: a glyph's bits keep them clear.
    if (ClearPadBits(glyph.Bits.data(), glyphBytes, layout.Width)) padBitsSet++;
  }
  // The last code decides: 256 cells from 0 end at 255 and are byte codes, the same file numbered
  // from 1 ends at 256 and becomes two-byte codes.
  set.Codes = set.Glyphs.back().Code <= 255 ? CodeSpace::ByteCodes : CodeSpace::TwoByteCodes;
  set.Width = layout.Width;
  set.Height = layout.Height;
  return true;
}

// Makes the same checks as WriteRaw, which reports a refusal by an empty result alone; this gives
// the reason to show. The order worked out on the way is dropped.
std::string RawWriteRefusal(const GlyphSet& set, const RawLayout& layout) {
  std::string refusal = LayoutRefusal(layout);
  if (!refusal.empty()) return refusal;
  std::vector<size_t> order;
  return OrderGlyphs(set, layout, order);
}

std::vector<uint8_t> WriteRaw(const GlyphSet& set, const RawLayout& layout) {
  std::vector<size_t> order;
  if (!LayoutRefusal(layout).empty() || !OrderGlyphs(set, layout, order).empty()) return {};
  size_t glyphBytes = CellBytes(layout);
  size_t count = static_cast<size_t>(set.Glyphs[order.back()].Code - layout.First) + 1;
  // Zero-filled, so codes without a glyph come out as blank cells: codes 32 and 35 from First 32
  // make four cells, the middle two blank. Reading the file back gives glyphs for those two as
  // well.
  std::vector<uint8_t> out(count * glyphBytes, 0);
  for (size_t index : order) {
    const Glyph& glyph = set.Glyphs[index];
    uint8_t* to = out.data() + static_cast<size_t>(glyph.Code - layout.First) * glyphBytes;
    std::memcpy(to, glyph.Bits.data(), glyphBytes);
    // Done on the copy, as the set is const; the caller's glyph keeps its pad bits.
    ClearPadBits(to, glyphBytes, layout.Width);
  }
  return out;
}
