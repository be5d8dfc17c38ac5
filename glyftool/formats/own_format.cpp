// The editors' own font files, read into a GlyphSet and written back.
//
// A 2-byte-code font's glyphs are those of the blocks wideglyf sees, up to
// the first block whose Start is 0; the glyphs of any blocks after it, and
// whatever follows the glyphs, are kept as trailing bytes, so that writing
// the set back gives the file byte for byte (pad bits apart; a file cut short
// is written whole, as the editors save it).
#include <algorithm>
#include <string>

#include "fontfile/font_limits.h"
#include "glyftool/formats/font_formats.h"

namespace {

// Copies glyph bytes out of the file, zeros where it ends early (the editors
// read a short file the same way), and counts the glyphs with set pad bits.
void ReadGlyphs(const std::vector<uint8_t>& bytes, size_t start, const FontHeader& header, int32_t count,
                int32_t firstCode, const std::vector<CodeBlock>* blocks, GlyphSet& set, int32_t& padBitsSet) {
  GlyphGeometry geometry = ComputeGlyphGeometry(header);
  uint8_t mask = PadMask(header.XSize);
  size_t block = 0;
  int32_t code = firstCode;
  if (blocks != nullptr && !blocks->empty()) code = (*blocks)[0].Start;
  set.Glyphs.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; i++) {
    Glyph glyph = BlankGlyph(code, header.XSize, header.YSize);
    size_t at = start + static_cast<size_t>(i) * geometry.GlyphBytes;
    if (at < bytes.size()) {
      size_t have = std::min<size_t>(geometry.GlyphBytes, bytes.size() - at);
      std::copy(bytes.begin() + at, bytes.begin() + at + have, glyph.Bits.begin());
    }
    bool padSet = false;
    for (int32_t y = 0; y < header.YSize; y++) {
      uint8_t& last = glyph.Bits[static_cast<size_t>(y + 1) * geometry.RowBytes - 1];
      if ((last & ~mask & 0xFF) != 0) padSet = true;
      last &= mask;
    }
    if (padSet) padBitsSet++;
    set.Glyphs.push_back(std::move(glyph));
    if (blocks == nullptr) {
      code++;
    } else if (code == (*blocks)[block].End) {
      block++;
      if (block < blocks->size()) code = (*blocks)[block].Start;
    } else {
      code++;
    }
  }
}

}  // namespace

std::vector<uint8_t> BytesOrZeros(const std::vector<uint8_t>& bytes, size_t at, size_t count) {
  std::vector<uint8_t> part(count, 0);
  if (at < bytes.size()) std::copy_n(bytes.begin() + at, std::min(count, bytes.size() - at), part.begin());
  return part;
}

unsigned HeaderByte(int8_t value) { return static_cast<uint8_t>(value); }

std::string HeaderSizeText(const FontHeader& header) {
  return std::to_string(HeaderByte(header.XSize)) + "x" + std::to_string(HeaderByte(header.YSize));
}

bool ReadOwnFont(const std::vector<uint8_t>& bytes, GlyphSet& set, int32_t& padBitsSet, ReadProblem& problem) {
  set = GlyphSet();
  padBitsSet = 0;
  std::vector<uint8_t> start = BytesOrZeros(bytes, 0, HeaderBytes + 1);
  FontHeader header = ReadFontHeader(start.data());
  if (!GlyphSizeSupported(header)) {
    problem.Text = "glyph size " + HeaderSizeText(header) + " is outside 1..127";
    return false;
  }
  if (header.CodeType != 0 && header.CodeType != 1) {
    problem.Text = "code type " + std::to_string(HeaderByte(header.CodeType)) +
                   " is neither 0 (1-byte codes) nor 1 (2-byte codes)";
    return false;
  }
  set.HasHeader = true;
  set.Header = header;
  set.Width = header.XSize;
  set.Height = header.YSize;
  GlyphGeometry geometry = ComputeGlyphGeometry(header);

  size_t glyphStart = HeaderBytes;
  int32_t count = 256;
  std::vector<CodeBlock> seen;
  if (header.CodeType == 0) {
    set.Codes = CodeSpace::ByteCodes;
  } else {
    set.Codes = CodeSpace::TwoByteCodes;
    int8_t blockCount = static_cast<int8_t>(start[HeaderBytes]);
    if (blockCount < 0) {
      problem.Text = "block count " + std::to_string(static_cast<uint8_t>(blockCount)) + " is more than 127";
      return false;
    }
    glyphStart = HeaderBytes + 1 + 4 * static_cast<size_t>(blockCount);
    std::vector<uint8_t> table = BytesOrZeros(bytes, HeaderBytes + 1, 4 * static_cast<size_t>(blockCount));
    for (int32_t b = 0; b < blockCount; b++) set.Blocks.push_back(ReadCodeBlock(table.data() + 4 * b));
    for (const CodeBlock& block : set.Blocks) {
      if (block.Start == 0) break;
      if (block.End < block.Start) {
        problem.Text = "block " + std::to_string(&block - set.Blocks.data()) + " ends before it starts";
        return false;
      }
      seen.push_back(block);
    }
    count = WideFontCodes(seen);
    // Past this wideglyf refuses the font, and the zero glyphs of a short
    // file could run to gigabytes.
    if (count > MaxWideCodes) {
      problem.Text = "the blocks hold " + std::to_string(count) + " codes, more than 32767";
      return false;
    }
  }
  ReadGlyphs(bytes, glyphStart, header, count, 0, header.CodeType == 1 ? &seen : nullptr, set, padBitsSet);
  size_t glyphEnd = glyphStart + static_cast<size_t>(count) * geometry.GlyphBytes;
  if (bytes.size() > glyphEnd) set.Trailing.assign(bytes.begin() + glyphEnd, bytes.end());
  if (bytes.size() < glyphEnd) set.MissingBytes = static_cast<int64_t>(glyphEnd - bytes.size());
  return true;
}

std::vector<uint8_t> WriteOwnFont(const GlyphSet& set) {
  std::vector<uint8_t> bytes = FontFileStart(set.Header, set.Header.CodeType == 1 ? &set.Blocks : nullptr);
  GlyphGeometry geometry = ComputeGlyphGeometry(set.Header);
  bytes.reserve(bytes.size() + set.Glyphs.size() * geometry.GlyphBytes + set.Trailing.size());
  for (const Glyph& glyph : set.Glyphs) bytes.insert(bytes.end(), glyph.Bits.begin(), glyph.Bits.end());
  bytes.insert(bytes.end(), set.Trailing.begin(), set.Trailing.end());
  return bytes;
}
