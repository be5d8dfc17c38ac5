// Writes the seed corpus of both fuzz targets: valid fonts of several glyph
// sizes, each malformed font the editors must refuse or read as zeros, each
// with a session that presses every button and key, and one without a
// pointer.
//
//   make_fuzz_seeds CORPUS_FOLDER   (writes CORPUS_FOLDER/slimglyf/seed-*
//                                    and CORPUS_FOLDER/wideglyf/seed-*)
#include <cstdio>
#include <string>
#include <vector>

#include "fontfile/font_format.h"
#include "fuzz/fuzz_input.h"

namespace {

using Bytes = std::vector<uint8_t>;
using fuzzinput::Writer;

// Wraps at 256: glyph 1, byte 2 is 7 + 26 + 1 = 34. As 7 is odd, 256 glyphs in a row all differ in
// their first byte.
uint8_t Pattern(int g, int k) { return static_cast<uint8_t>(g * 7 + k * 13 + 1); }

FontHeader Header(int xSize, int ySize, int codeType) {
  return MakeFontHeader("FUZZID", "SEEDFONT", xSize, ySize, codeType);
}

// count glyphs of the header's size; none where the size makes no glyph.
Bytes Glyphs(const FontHeader& header, long count) {
  int glyphBytes = ComputeGlyphGeometry(header).GlyphBytes;
  Bytes bytes;
  for (long g = 0; g < count; g++)
    for (int k = 0; k < glyphBytes; k++) bytes.push_back(Pattern(static_cast<int>(g), k));
  return bytes;
}

// The file is the header and 256 glyphs with no block table: 8x16 gives 17 + 256 * 16 = 4113
// bytes.
Bytes HalfWidth(int xSize, int ySize, int codeType = 0) {
  FontHeader header = Header(xSize, ySize, codeType);
  return BuildFontFile(header, nullptr, Glyphs(header, 256));
}

// Glyphs for the codes of the blocks before the first with Start 0, at most
// glyphLimit of them; the BlockCount byte says blockCount when given.
Bytes FullWidth(int xSize, int ySize, const std::vector<CodeBlock>& blocks, int codeType = 1, int glyphLimit = 400,
                int blockCount = -1) {
  // A block whose End is below its Start adds no codes, though it still goes into the table. For
  // 0x2121-0x217E and 0x3021-0x3060 the sum is 94 + 64 = 158.
  long codes = 0;
  for (const CodeBlock& b : blocks) {
    if (b.Start == 0) break;
    if (b.End >= b.Start) codes += b.End - b.Start + 1;
  }
  FontHeader header = Header(xSize, ySize, codeType);
  Bytes bytes = BuildFontFile(header, &blocks, Glyphs(header, codes < glyphLimit ? codes : glyphLimit));
  // The count byte comes right after the header. Overwriting it once the file is built lets it
  // disagree with the blocks that follow.
  if (blockCount >= 0) bytes[HeaderBytes] = static_cast<uint8_t>(blockCount);
  return bytes;
}

Bytes Truncated(Bytes bytes, size_t length) {
  bytes.resize(length);
  return bytes;
}

// Every button, every bound key, strokes, the table, page turns and saves.
Bytes Tour(const Bytes& font) {
  // The session comes to 54 operations. Decode stops after MaxOperations, so steps added beyond
  // 256 would not be played.
  Writer w(font);
  w.Stroke(0, 0, 4, 2).Press(fuzzinput::Undo).Stroke(1, 0, 1, 6).Press(fuzzinput::Copy);
  w.Bound(9).Press(fuzzinput::Paste);
  w.Press(fuzzinput::Up).Press(fuzzinput::Down).Press(fuzzinput::Left).Press(fuzzinput::Right);
  // Bound takes a row number of KeyTable, so a row inserted there shifts what the later numbers
  // press.
  for (uint8_t k = 12; k < 16; k++) w.Bound(k);
  for (uint8_t k : {0, 2, 1, 3, 6, 8, 7, 10}) w.Bound(k);
  w.Table(40, 20).Press(fuzzinput::Clear).SaveNow();
  // PgDn and NEXT, an edit of a single square, then PgUp and PREV.
  w.Turn(1).Turn(3).Stroke(2, 2, 2, 2).Turn(0).Turn(2);
  // The first Save is dragged off and does nothing; Next is dragged off and back, so it acts.
  w.Press(fuzzinput::Save, 1).Stroke(5, 5, 0, 0).Press(fuzzinput::Next, 2).SaveNow();
  // The later bindings: Ctrl-S, Home, End, Ctrl-Home, Ctrl-End, then a code
  // typed in hexadecimal and Enter, and one typed and dropped with Esc.
  for (uint8_t k = 16; k < 21; k++) w.Bound(k);
  // 2122 lies in the first block, 0x2121 to 0x217E, of the 16x16 wide font.
  w.Key('2').Key('1').Key('2').Key('2').Bound(21).Key('f').Key(27);
  w.Stroke(1, 1, 2, 2).Press(fuzzinput::Quit).Press(fuzzinput::Quit);
  w.Key(200).Key(500).Step(600, 470, 1, 3).Step(-10, 900, 2, 2).Press(fuzzinput::Quit);
  return w.Bytes();
}

bool Write(const std::string& name, const Bytes& bytes) {
  std::FILE* file = std::fopen(name.c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // The file is closed even after a short write, and a failure to flush buffered bytes shows up
  // here. Testing ok first would skip the close.
  return std::fclose(file) == 0 && ok;
}

// The name becomes part of the seed's file name, so it must be unique within its list, or one seed
// overwrites another.
struct Font {
  std::string Name;
  Bytes Bytes_;
};

bool WriteSeeds(const std::string& folder, const std::vector<Font>& fonts) {
  for (const Font& font : fonts) {
    // Writer stores the length in 16 bits. On any failure the seeds already written stay in place.
    if (font.Bytes_.size() > 0xFFFF) return false;
    // With no operations, Decode adds only the button release and the Esc keys, so this seed loads
    // the font and leaves.
    if (!Write(folder + "/seed-" + font.Name + "-quit", Writer(font.Bytes_).Bytes())) return false;
    if (!Write(folder + "/seed-" + font.Name + "-tour", Tour(font.Bytes_))) return false;
  }
  // Takes the first font of the list, which therefore must not be empty.
  return Write(folder + "/seed-nomouse", Writer(fonts.front().Bytes_).WithoutPointer().Bytes());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
    return 2;
  }
  // The slimglyf and wideglyf folders must already exist under the root, as fopen creates files
  // but no folders.
  std::string root = argv[1];

  Bytes half8x16 = HalfWidth(8, 16);
  // A copy, so that half8x16 keeps its exact length for the truncated seeds.
  Bytes halfTrailing = half8x16;
  halfTrailing.insert(halfTrailing.end(), {0xDE, 0xAD, 0xBE, 0xEF});
  Bytes halfLarge = HalfWidth(8, 125);  // 32017 bytes
  // The cuts fall on the edges of the layout: 16 bytes end inside the header, 17 are the header
  // alone, 18 add one glyph byte. The truncated-glyphs font holds 100 whole glyphs and 5 bytes of
  // the next.
  std::vector<Font> half = {
      {"8x16", half8x16},
      {"1x1", HalfWidth(1, 1)},
      {"5x7", HalfWidth(5, 7)},
      {"12x24", HalfWidth(12, 24)},
      {"16x16", HalfWidth(16, 16)},
      {"8x16-trailing", halfTrailing},
      {"127x127-too-large", Truncated(HalfWidth(127, 127), 17)},
      {"empty", {}},
      {"5-bytes", Bytes(5, 0x41)},
      {"16-bytes", Truncated(half8x16, 16)},
      {"17-bytes", Truncated(half8x16, 17)},
      {"18-bytes", Truncated(half8x16, 18)},
      {"truncated-glyphs", Truncated(half8x16, 17 + 100 * 16 + 5)},
      {"xsize-0", HalfWidth(0, 16)},
      {"ysize-0", HalfWidth(8, 0)},
      {"xsize-200", Truncated(HalfWidth(200, 16), 17)},
      {"codetype-1", HalfWidth(8, 16, 1)},
      {"over-32000", Truncated(halfLarge, 32001)},
  };

  std::vector<CodeBlock> two = {{0x2121, 0x217E}, {0x3021, 0x3060}};
  Bytes wide16 = FullWidth(16, 16, two);
  std::vector<CodeBlock> tooMany;
  // Five blocks of 7000 codes make 35000, past 32767, where four would make only 28000. The starts
  // are 0x2000 = 8192 apart, so the blocks do not overlap, and the last End, 0xAB57, fits 16 bits.
  for (int r = 0; r < 5; r++) tooMany.push_back({static_cast<uint16_t>(0x1000 + r * 0x2000), static_cast<uint16_t>(0x1000 + r * 0x2000 + 6999)});
  // A glyphLimit of 0 leaves out the glyph bytes and keeps the seed small. Rows of 127 pixels take
  // 16 bytes, so 127x63 makes 1008 bytes a glyph and 127x65 makes 1040. In truncated-glyphs, 18 +
  // 8 is the header, the count byte and two blocks of 4 bytes.
  std::vector<Font> wide = {
      {"16x16", wide16},
      {"1x1", FullWidth(1, 1, {{0x2121, 0x2121 + 299}})},
      {"5x7", FullWidth(5, 7, {{0x2121, 0x2121 + 149}})},
      {"8x16", FullWidth(8, 16, {{0x2121, 0x2121 + 63}, {0x2221, 0x2221 + 65}})},
      {"12x24", FullWidth(12, 24, {{0x2121, 0x2121 + 69}})},
      {"127x63-largest", FullWidth(127, 63, {{0x2121, 0x2123}})},
      {"127x127-too-large", FullWidth(127, 127, {{0x2121, 0x2123}}, 1, 0)},
      {"trailing", [&] {
         Bytes b = wide16;
         b.insert(b.end(), 40, 0xFF);
         return b;
       }()},
      {"start-0-ends-the-table", FullWidth(16, 16, {{0x2121, 0x2130}, {0, 0x5555}, {0x3021, 0x3040}})},
      {"empty", {}},
      {"5-bytes", Bytes(5, 0x41)},
      {"16-bytes", Truncated(wide16, 16)},
      {"17-bytes", Truncated(wide16, 17)},
      {"18-bytes", Truncated(wide16, 18)},
      {"truncated-glyphs", Truncated(wide16, 18 + 8 + 100 * 32 + 5)},
      {"xsize-0", FullWidth(0, 16, two)},
      {"ysize-0", FullWidth(16, 0, two)},
      {"xsize-200", FullWidth(200, 16, two, 1, 0)},
      {"blockcount-200", FullWidth(16, 16, two, 1, 0, 200)},
      {"end-below-start", FullWidth(16, 16, {{0x2121, 0x217E}, {0x3060, 0x3021}}, 1, 0)},
      {"over-32767-codes", FullWidth(16, 16, tooMany, 1, 0)},
      {"glyphbytes-1040", FullWidth(127, 65, {{0x2121, 0x2121}}, 1, 0)},
      {"codetype-0", FullWidth(16, 16, two, 0, 10)},
  };

  bool ok = WriteSeeds(root + "/slimglyf", half) && WriteSeeds(root + "/wideglyf", wide);
  if (!ok) {
    std::fprintf(stderr, "cannot write the seeds under %s\n", root.c_str());
    return 1;
  }
  return 0;
}
