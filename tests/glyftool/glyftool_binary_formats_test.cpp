// PSF1, PSF2 and raw cells read from bytes made here by hand, written and
// read back, and refused with a reason; gzip streams packed and unpacked.
#include <gtest/gtest.h>

#include "glyftool/formats/font_formats.h"
#include "glyftool/formats/gzip_stream.h"
#include "tests/support/test_support.h"

namespace {

// The casts drop everything above bit 15, so a larger value is cut without notice. PutLe32 builds
// on this, low half first: 0x12345678 comes out as 78 56 34 12.
void PutLe16(Bytes& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void PutLe32(Bytes& out, uint32_t value) {
  PutLe16(out, value & 0xFFFF);
  PutLe16(out, value >> 16);
}

void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

// Glyph bytes in which every byte differs from its neighbours, pad bits clear.
Bytes PatternBits(int code, int width, int height) {
  // Rows start on a byte boundary, so a 12x3 glyph takes 2 * 3 = 6 bytes.
  Bytes bits(static_cast<size_t>(RowBytesOf(width)) * height);
  // The sum wraps at 256: an 8 wide glyph of code 2 starts 75, 86, 97. Mixing in the code makes a
  // glyph read from its neighbour's place show up, though codes 256 apart share a pattern.
  for (size_t k = 0; k < bits.size(); k++) bits[k] = static_cast<uint8_t>(code * 37 + k * 11 + 1);
  uint8_t mask = PadMask(static_cast<int8_t>(width % 8));
  // Masks the last byte of each row, for 12 wide bytes 1, 3, 5 and so on. The readers clear pad
  // bits, so a pattern that kept them would never compare equal to what is read back.
  for (size_t k = RowBytesOf(width) - 1; k < bits.size(); k += RowBytesOf(width)) bits[k] &= mask;
  return bits;
}

// Sets just the fields that ExpectSameGlyphs compares; the rest keep the defaults of Glyph. The
// code also picks the pattern, so two glyphs of one size but different codes normally differ in
// their bits.
Glyph MakeGlyph(int code, int width, int height, std::vector<uint32_t> unicode = {}) {
  Glyph glyph;
  glyph.Code = code;
  glyph.Width = static_cast<int16_t>(width);
  glyph.Height = static_cast<int16_t>(height);
  glyph.Bits = PatternBits(code, width, height);
  glyph.Unicode = std::move(unicode);
  return glyph;
}

// A PSF1 file: header, the glyph bytes given (count * height), then the table.
Bytes Psf1File(uint8_t mode, uint8_t height, const Bytes& glyphs, const Bytes& table = {}) {
  // The header has no glyph count or width: the mode tells 256 glyphs from 512 (bit 0x01) and
  // whether a table follows (bit 0x02). Nothing here checks that glyphs and table agree with the
  // mode, which lets the refusal cases build files that do not.
  Bytes file = {0x36, 0x04, mode, height};
  Append(file, glyphs);
  Append(file, table);
  return file;
}

// Takes height before width, the order of the fields in the file, while Psf2File takes width
// first. Swapping them at a call compiles without complaint.
Bytes Psf2Header(uint32_t headerSize, uint32_t flags, uint32_t count, uint32_t charSize, uint32_t height,
                 uint32_t width) {
  Bytes file = {0x72, 0xB5, 0x4A, 0x86};
  // The leading 0 is the version, at byte 4; the header size follows at byte 8. The refusal cases
  // below patch those two bytes, so this order has to stay.
  for (uint32_t field : {0u, headerSize, flags, count, charSize, height, width}) PutLe32(file, field);
  // A header longer than 32 bytes is filled with 0xEE, so a reader that took the glyphs from byte
  // 32 instead of from the header size would get wrong bits. A size below 32 would cut off fields
  // already written.
  file.resize(headerSize, 0xEE);
  return file;
}

// Works out the charsize from width and height, so it is consistent by construction; a case that
// needs a wrong charsize calls Psf2Header itself.
Bytes Psf2File(uint32_t flags, uint32_t count, uint32_t width, uint32_t height, const Bytes& glyphs,
               const Bytes& table = {}, uint32_t headerSize = 32) {
  Bytes file = Psf2Header(headerSize, flags, count, RowBytesOf(width) * height, height, width);
  Append(file, glyphs);
  Append(file, table);
  return file;
}

// count glyphs of the pattern, one after another.
Bytes PatternGlyphs(int count, int width, int height) {
  Bytes bytes;
  for (int code = 0; code < count; code++) Append(bytes, PatternBits(code, width, height));
  return bytes;
}

// A PSF1 table: each glyph's entries (16-bit values), each entry closed by 0xFFFF.
Bytes Psf1Table(int count, const std::vector<std::vector<uint16_t>>& first) {
  // Glyphs past the end of first get a bare terminator, since a table needs an entry for every
  // glyph: with no entries given, 256 glyphs make 512 bytes. Values go in unchecked, so an entry
  // can hold the sequence marker 0xFFFE or a surrogate.
  Bytes table;
  for (int i = 0; i < count; i++) {
    if (i < static_cast<int>(first.size()))
      for (uint16_t value : first[i]) PutLe16(table, value);
    PutLe16(table, 0xFFFF);
  }
  return table;
}

// A PSF2 table: each glyph's entry of raw bytes, each closed by 0xFF.
Bytes Psf2Table(int count, const std::vector<Bytes>& first) {
  // Entries are raw bytes so that a case can put in broken UTF-8. The markers 0xFE and 0xFF cannot
  // be mistaken for text, because neither byte occurs in valid UTF-8.
  Bytes table;
  for (int i = 0; i < count; i++) {
    if (i < static_cast<int>(first.size())) Append(table, first[i]);
    table.push_back(0xFF);
  }
  return table;
}

void ExpectSameGlyphs(const GlyphSet& got, const std::vector<Glyph>& expected, const std::string& what) {
  // Has to come before the loop, which indexes got.Glyphs by the length of expected. A failed
  // ASSERT leaves this function alone; the calling test goes on.
  ASSERT_EQ(got.Glyphs.size(), expected.size()) << what;
  for (size_t i = 0; i < expected.size(); i++) {
    const Glyph& a = got.Glyphs[i];
    const Glyph& b = expected[i];
    EXPECT_EQ(a.Code, b.Code) << what << " glyph " << i;
    EXPECT_EQ(a.Unicode, b.Unicode) << what << " glyph " << i;
    EXPECT_EQ(a.Width, b.Width) << what << " glyph " << i;
    EXPECT_EQ(a.Height, b.Height) << what << " glyph " << i;
    EXPECT_EQ(a.Bits, b.Bits) << what << " glyph " << i;
  }
}

// The glyphs a PSF file of count positions holds: the given ones at their
// codes, blank glyphs without code points between them.
std::vector<Glyph> Filled(const std::vector<Glyph>& glyphs, int count, int width, int height) {
  std::vector<Glyph> all;
  for (int code = 0; code < count; code++) all.push_back(BlankGlyph(code, width, height));
  // The code serves as the index, so every given code must lie from 0 to count - 1.
  for (const Glyph& glyph : glyphs) all[glyph.Code] = glyph;
  return all;
}

TEST(PsfReader, ReadsGlyphsAndTheSingleCodePointsOfEachTableEntry) {
  // Glyph 1 draws three characters; glyph 2 one, then a sequence (A with a
  // combining acute) that a glyph set has no place for; glyph 3 only a sequence.
  Bytes psf1Table = Psf1Table(256, {{0x263A},
                                    {0x0041, 0x00C1, 0x0391},
                                    {0x0042, 0xFFFE, 0x0041, 0x0301},
                                    {0xFFFE, 0x0045, 0x0301, 0xFFFE, 0x0045, 0x0300}});
  // The same characters as UTF-8, except that glyph 1 ends in U+1F600, which takes four bytes here
  // and would not fit a 16-bit PSF1 value. E2 98 BA is U+263A: 2 << 12, plus 0x18 << 6, plus 0x3A.
  Bytes psf2Table = Psf2Table(4, {{0xE2, 0x98, 0xBA},
                                  {'A', 0xC3, 0x81, 0xF0, 0x9F, 0x98, 0x80},
                                  {'B', 0xFE, 'A', 0xCC, 0x81},
                                  {0xFE, 'E', 0xCC, 0x81, 0xFE, 'E', 0xCC, 0x80}});
  // What is left once the sequences are dropped: glyph 2 keeps 0x42 alone, and glyph 3 has
  // nothing. Glyphs beyond these four are expected without code points.
  const std::vector<std::vector<uint32_t>> psf1Unicode = {{0x263A}, {0x41, 0xC1, 0x391}, {0x42}, {}};
  const std::vector<std::vector<uint32_t>> psf2Unicode = {{0x263A}, {0x41, 0xC1, 0x1F600}, {0x42}, {}};
  struct Case {
    const char* What;
    Bytes File;
    int Count, Width, Height;
    CodeSpace Codes;
    std::vector<std::vector<uint32_t>> Unicode;
  };
  // The PSF1 table holds sequences under mode 0x02 as well as 0x06, and both must read alike. Sets
  // of 300 and 512 glyphs have codes past 255 and so count as two-byte codes. The widths 5, 12 and
  // 17 give rows of one, two and three bytes with pad bits in the last.
  const Case cases[] = {
      {"PSF1 with a table", Psf1File(0x02, 16, PatternGlyphs(256, 8, 16), psf1Table), 256, 8, 16,
       CodeSpace::ByteCodes, psf1Unicode},
      {"PSF1 with sequences", Psf1File(0x06, 16, PatternGlyphs(256, 8, 16), psf1Table), 256, 8, 16,
       CodeSpace::ByteCodes, psf1Unicode},
      {"PSF1 of 512 without a table", Psf1File(0x01, 9, PatternGlyphs(512, 8, 9)), 512, 8, 9,
       CodeSpace::TwoByteCodes, {}},
      {"PSF2 5 wide", Psf2File(1, 4, 5, 7, PatternGlyphs(4, 5, 7), psf2Table), 4, 5, 7, CodeSpace::ByteCodes,
       psf2Unicode},
      {"PSF2 12 wide, longer header", Psf2File(0, 300, 12, 3, PatternGlyphs(300, 12, 3), {}, 40), 300, 12, 3,
       CodeSpace::TwoByteCodes, {}},
      {"PSF2 gzipped", Gzip(Psf2File(1, 4, 17, 2, PatternGlyphs(4, 17, 2), psf2Table)), 4, 17, 2,
       CodeSpace::ByteCodes, psf2Unicode},
      {"PSF1 gzipped", Gzip(Psf1File(0x02, 16, PatternGlyphs(256, 8, 16), psf1Table)), 256, 8, 16,
       CodeSpace::ByteCodes, psf1Unicode},
  };
  for (const Case& c : cases) {
    GlyphSet set;
    ReadProblem problem;
    ASSERT_TRUE(ReadPsf(c.File, set, problem)) << c.What << ": " << problem.Text;
    std::vector<Glyph> expected;
    for (int code = 0; code < c.Count; code++)
      expected.push_back(MakeGlyph(code, c.Width, c.Height,
                                   code < static_cast<int>(c.Unicode.size()) ? c.Unicode[code]
                                                                             : std::vector<uint32_t>{}));
    ExpectSameGlyphs(set, expected, c.What);
    EXPECT_EQ(set.Codes, c.Codes) << c.What;
    EXPECT_EQ(set.Width, c.Width) << c.What;
    EXPECT_EQ(set.Height, c.Height) << c.What;
  }
}

TEST(PsfReader, ClearsPadBitsThatTheFileSets) {
  Bytes glyphs(3 * 2 * 3, 0xFF);  // three 12x3 glyphs, every bit set but in the last's pad bits
  // Each glyph takes 6 bytes, so the last one is bytes 12 to 17, and its rows end at 13, 15 and
  // 17.
  glyphs[13] = glyphs[15] = glyphs[17] = 0xF0;
  GlyphSet set;
  ReadProblem problem;
  int32_t padBitsSet = -1;
  ASSERT_TRUE(ReadPsf(Psf2File(0, 3, 12, 3, glyphs), set, padBitsSet, problem)) << problem.Text;
  // Counts glyphs, not rows or bits: the first two glyphs have stray bits in six rows between
  // them, yet the count is 2. Starting from -1 shows that the reader did set it.
  EXPECT_EQ(padBitsSet, 2);
  for (const Glyph& glyph : set.Glyphs) EXPECT_EQ(glyph.Bits, Bytes({0xFF, 0xF0, 0xFF, 0xF0, 0xFF, 0xF0}));
}

TEST(PsfReader, RefusesWhatItCannotReadWithTheReason) {
  // 32 bytes of header, 8 of glyphs and 4 of table, 44 in all. The cut cases below count on these
  // sizes: 32 + 7 bytes is one short of the glyphs, and dropping the last byte takes away the
  // terminator of glyph 1.
  Bytes goodPsf2 = Psf2File(1, 2, 8, 4, PatternGlyphs(2, 8, 4), Psf2Table(2, {{'a'}, {'b'}}));
  Bytes packed = Gzip(goodPsf2);
  Bytes damagedGzip = packed;
  // A gzip stream ends in four bytes of CRC and four of length, so the sixth byte from the end
  // lies in the CRC.
  damagedGzip[damagedGzip.size() - 6] ^= 0x55;  // the CRC no longer matches
  // Nine bytes are the whole trailer of eight and one byte of the packed data.
  Bytes truncatedGzip(packed.begin(), packed.end() - 9);
  Bytes gzipThenJunk = packed;
  gzipThenJunk.push_back('x');
  // An 8x4 glyph needs 4 bytes and the header says 5. Five glyph bytes follow, so the file is long
  // enough and the charsize is what gets refused.
  Bytes badCharSize = Psf2Header(32, 0, 1, 5, 4, 8);
  Append(badCharSize, Bytes(5, 0));
  struct Case {
    const char* What;
    Bytes File;
    const char* Says;
  };
  // The expected texts pin the positions too. The stray continuation byte is reported at byte 33,
  // counted from the start of the file: 32 bytes of header and one glyph byte come before it.
  const Case cases[] = {
      {"empty", {}, "bad magic"},
      {"bad magic", {0x36, 0x05, 0x00, 0x08}, "bad magic"},
      {"another format", Bytes{'S', 'T', 'A', 'R', 'T', 'F', 'O', 'N', 'T'}, "bad magic"},
      {"PSF1 header cut", {0x36, 0x04, 0x00}, "PSF1 header is 3 bytes"},
      {"PSF2 header cut", Bytes(goodPsf2.begin(), goodPsf2.begin() + 20), "PSF2 header is 20 bytes"},
      {"PSF1 glyphs cut", Psf1File(0, 16, Bytes(256 * 16 - 1, 0)), "runs past the end"},
      {"PSF1 of 512 glyphs cut", Psf1File(1, 8, Bytes(256 * 8, 0)), "512 glyphs of 8 bytes"},
      {"PSF2 glyphs cut", Bytes(goodPsf2.begin(), goodPsf2.begin() + 32 + 7), "runs past the end"},
      {"PSF2 header past the file", [] {
         // The size is patched in afterwards because Psf2Header would pad the file out to 255
         // bytes, and the header would then no longer run past the end.
         Bytes file = Psf2Header(32, 0, 1, 1, 1, 1);
         file[8] = 0xFF;  // header size 255, file of 32 bytes
         return file;
       }(),
       "from byte 255"},
      {"PSF1 charsize 0", Psf1File(0, 0, {}), "charsize is 0"},
      {"PSF1 mode bits", Psf1File(0x08, 1, Bytes(256, 0)), "mode 8"},
      {"PSF2 charsize", badCharSize, "charsize 5 is not height 4"},
      {"PSF2 width 0", Psf2File(0, 1, 0, 4, {}), "glyph size 0x4"},
      {"PSF2 no glyphs", Psf2File(0, 0, 8, 8, {}), "no glyphs"},
      {"PSF2 header size", [] {
         Bytes file = Psf2Header(32, 0, 1, 1, 1, 1);
         // Patched for the opposite reason: asking Psf2Header for 31 would cut the file as well,
         // and the case is about the size field.
         file[8] = 31;
         return file;
       }(),
       "header size 31"},
      {"PSF2 version", [&goodPsf2] {
         Bytes file = goodPsf2;
         file[4] = 1;
         return file;
       }(),
       "version 1"},
      {"PSF1 table cut in an entry", [] {
         Bytes file = Psf1File(2, 1, Bytes(256, 0), Psf1Table(256, {}));
         // Empty entries are two bytes each, so losing three bytes takes all of entry 255 and half
         // of entry 254, the one the message must name.
         file.resize(file.size() - 3);
         return file;
       }(),
       "Unicode table runs off the end of the file in the entry of glyph 254 of 256"},
      {"PSF1 table missing", Psf1File(2, 1, Bytes(256, 0)), "entry of glyph 0"},
      {"PSF1 surrogate", Psf1File(2, 1, Bytes(256, 0), Psf1Table(256, {{0xD800}})), "surrogate"},
      {"PSF2 table cut", Bytes(goodPsf2.begin(), goodPsf2.end() - 1), "entry of glyph 1 of 2"},
      {"PSF2 table cut in a character",
       Psf2File(1, 1, 8, 1, Bytes(1, 0), Bytes{0xE2, 0x98}), "inside a character of glyph 0"},
      {"PSF2 stray continuation byte", Psf2File(1, 1, 8, 1, Bytes(1, 0), Bytes{0x98, 0xFF}),
       "invalid UTF-8 at byte 33 (glyph 0)"},
      {"PSF2 overlong", Psf2File(1, 1, 8, 1, Bytes(1, 0), Bytes{0xC0, 0x80, 0xFF}), "invalid UTF-8"},
      {"PSF2 UTF-8 surrogate", Psf2File(1, 1, 8, 1, Bytes(1, 0), Bytes{0xED, 0xA0, 0x80, 0xFF}),
       "invalid UTF-8"},
      {"PSF2 past U+10FFFF", Psf2File(1, 1, 8, 1, Bytes(1, 0), Bytes{0xF4, 0x90, 0x80, 0x80, 0xFF}),
       "invalid UTF-8"},
      {"PSF2 bad UTF-8 in a sequence", Psf2File(1, 1, 8, 1, Bytes(1, 0), Bytes{0xFE, 'a', 0xC3, 0x41, 0xFF}),
       "invalid UTF-8"},
      {"damaged gzip", damagedGzip, "gzip stream is damaged or truncated"},
      {"truncated gzip", truncatedGzip, "gzip stream is damaged or truncated"},
      {"gzip and junk", gzipThenJunk, "gzip stream is damaged or truncated"},
      {"gzip of something else", Gzip(Bytes{'h', 'e', 'l', 'l', 'o'}), "bad magic"},
  };
  for (const Case& c : cases) {
    GlyphSet set;
    ReadProblem problem;
    EXPECT_FALSE(ReadPsf(c.File, set, problem)) << c.What;
    EXPECT_NE(problem.Text.find(c.Says), std::string::npos) << c.What << ": " << problem.Text;
    // These formats have no lines, so the reason must come without a line number.
    EXPECT_EQ(problem.Line, 0) << c.What;
  }
}

TEST(PsfWriter, WritesWhatItsReaderReadsBackTheSame) {
  struct Case {
    const char* What;
    int Version;
    std::vector<Glyph> Glyphs;
    int Count;
  };
  // Glyphs are listed by rising code and share one size, as the check below takes the size from
  // the first. Count is what the file must hold: 256 or 512 for PSF1, whose header knows no other
  // count, and the highest code plus one for PSF2, so code 9 gives 10 and code 1000 gives 1001.
  const Case cases[] = {
      {"PSF1 8x16 with code points", 1,
       {MakeGlyph(0, 8, 16, {0x263A}), MakeGlyph(65, 8, 16, {0x41, 0xC1, 0x391}), MakeGlyph(255, 8, 16, {0xFFFD})},
       256},
      {"PSF1 of 512, no table", 1, {MakeGlyph(3, 8, 8), MakeGlyph(300, 8, 8)}, 512},
      {"PSF1 from a few glyphs", 1, {MakeGlyph(200, 8, 1, {0x20AC})}, 256},
      {"PSF2 5x7", 2, {MakeGlyph(0, 5, 7, {0x1F600}), MakeGlyph(9, 5, 7, {0x41, 0x10FFFF})}, 10},
      {"PSF2 12x24, codes past 256", 2, {MakeGlyph(2, 12, 24), MakeGlyph(1000, 12, 24, {0x3042})}, 1001},
      {"PSF2 33x2", 2, {MakeGlyph(1, 33, 2, {0x7F})}, 2},
  };
  for (const Case& c : cases) {
    GlyphSet set;
    set.Glyphs = c.Glyphs;
    // The writer sorts by code: hand it the glyphs in reverse.
    std::reverse(set.Glyphs.begin(), set.Glyphs.end());
    EXPECT_EQ(PsfWriteRefusal(set, c.Version), "") << c.What;
    Bytes file = WritePsf(set, c.Version);
    // A second write must give the same bytes, so that output depends on the set alone.
    EXPECT_EQ(WritePsf(set, c.Version), file) << c.What;
    Glyph first = c.Glyphs.front();
    // The reader unpacks gzip by itself, so both forms go through the same call and must give the
    // same glyphs.
    for (const Bytes& bytes : {file, Gzip(file)}) {
      GlyphSet back;
      ReadProblem problem;
      ASSERT_TRUE(ReadPsf(bytes, back, problem)) << c.What << ": " << problem.Text;
      ExpectSameGlyphs(back, Filled(c.Glyphs, c.Count, first.Width, first.Height), c.What);
    }
    EXPECT_EQ(file[0], c.Version == 1 ? 0x36 : 0x72) << c.What;
  }
}

TEST(PsfWriter, ClearsPadBitsAndWritesNoTableWithoutCodePoints) {
  Glyph glyph = MakeGlyph(0, 5, 2);
  // Five wide leaves three pad bits, so each 0xFF row must come out as 0xF8. Comparing whole files
  // also checks that the flags are 0 and that nothing follows the glyphs.
  glyph.Bits = {0xFF, 0xFF};
  GlyphSet set;
  set.Glyphs = {glyph};
  Bytes expected = Psf2File(0, 1, 5, 2, Bytes{0xF8, 0xF8});
  EXPECT_EQ(WritePsf(set, 2), expected);
}

TEST(PsfWriter, RefusesWhatTheVersionCannotHoldWithTheReason) {
  Glyph odd = MakeGlyph(1, 8, 16);
  // Leaves 15 bytes in a glyph that still claims 8x16, so its size matches the first glyph's and
  // the bits are what is refused.
  odd.Bits.pop_back();
  struct Case {
    const char* What;
    int Version;
    std::vector<Glyph> Glyphs;
    const char* Says;
  };
  // Several cases sit just past a limit: 9 wide, 256 rows, code 512 and U+110000. U+FFFF fits in
  // 16 bits but is the PSF1 table's terminator. The last case would need 2^31 positions of 16
  // bytes, 32 GiB, for a single glyph.
  const Case cases[] = {
      {"no glyphs", 2, {}, "no glyphs"},
      {"version 3", 3, {MakeGlyph(0, 8, 8)}, "version 3"},
      {"PSF1 9 wide", 1, {MakeGlyph(0, 9, 8)}, "8 wide, these are 9"},
      {"PSF1 256 rows", 1, {MakeGlyph(0, 8, 256)}, "at most 255 rows"},
      {"PSF1 past 512", 1, {MakeGlyph(512, 8, 8)}, "code 512"},
      {"PSF1 past 16 bits", 1, {MakeGlyph(0, 8, 8, {0x1F600})}, "U+1F600 has no place in a PSF1"},
      {"PSF1 marker value", 1, {MakeGlyph(0, 8, 8, {0xFFFF})}, "U+FFFF"},
      {"PSF2 surrogate", 2, {MakeGlyph(0, 8, 8, {0xDC00})}, "U+DC00"},
      {"PSF2 past Unicode", 2, {MakeGlyph(0, 8, 8, {0x110000})}, "U+110000"},
      {"two sizes", 2, {MakeGlyph(0, 8, 8), MakeGlyph(1, 8, 9)}, "glyph 1 is 8x9, the first is 8x8"},
      {"bits of another size", 2, {MakeGlyph(0, 8, 16), odd}, "glyph 1 has bits that do not match"},
      {"no code", 2, {MakeGlyph(-1, 8, 8)}, "no code"},
      {"code twice", 2, {MakeGlyph(7, 8, 8), MakeGlyph(7, 8, 8)}, "two glyphs have code 7"},
      {"too big", 2, {MakeGlyph(0x7FFFFFFF, 8, 16)}, "more than 256 MiB"},
  };
  for (const Case& c : cases) {
    GlyphSet set;
    set.Glyphs = c.Glyphs;
    std::string refusal = PsfWriteRefusal(set, c.Version);
    EXPECT_NE(refusal.find(c.Says), std::string::npos) << c.What << ": " << refusal;
    // A refused set gives an empty file rather than a partial one, so callers can tell by the
    // size.
    EXPECT_TRUE(WritePsf(set, c.Version).empty()) << c.What;
  }
}

TEST(RawCells, ReadWhatTheWriterWritesFromTheFirstCode) {
  struct Case {
    RawLayout Layout;
    std::vector<int> Codes;
  };
  // A layout is width, height and first code. Codes must rise, because the last one is used as the
  // highest. The final case starts at 7 and has just glyph 9, so two blank cells come before it.
  const Case cases[] = {
      {{8, 16, 0}, {0, 1, 255}},
      {{5, 7, 32}, {32, 40, 126}},
      {{12, 3, 0x8140}, {0x8140, 0x8141, 0x81FC}},
      {{255, 1, 1}, {1}},
      {{1, 255, 7}, {9}},
  };
  for (const Case& c : cases) {
    std::string what = std::to_string(c.Layout.Width) + "x" + std::to_string(c.Layout.Height);
    GlyphSet set;
    for (int code : c.Codes) set.Glyphs.push_back(MakeGlyph(code, c.Layout.Width, c.Layout.Height));
    EXPECT_EQ(RawWriteRefusal(set, c.Layout), "") << what;
    Bytes file = WriteRaw(set, c.Layout);
    size_t cell = static_cast<size_t>(RowBytesOf(c.Layout.Width)) * c.Layout.Height;
    // Gaps between codes take up cells too: codes 32 to 126 make 95 cells, and at 7 bytes for a
    // 5x7 cell the file is 665 bytes.
    int count = c.Codes.back() - c.Layout.First + 1;
    // Stops the test on a wrong size, since the iterators below would otherwise run past the end
    // of the file.
    ASSERT_EQ(file.size(), count * cell) << what;
    // Each cell at its code's place, counted from First: read without the reader.
    for (int code : c.Codes)
      EXPECT_EQ(Bytes(file.begin() + (code - c.Layout.First) * cell, file.begin() + (code - c.Layout.First + 1) * cell),
                PatternBits(code, c.Layout.Width, c.Layout.Height))
          << what << " code " << code;
    GlyphSet back;
    ReadProblem problem;
    ASSERT_TRUE(ReadRaw(file, c.Layout, back, problem)) << what << ": " << problem.Text;
    std::vector<Glyph> expected;
    for (int i = 0; i < count; i++) expected.push_back(BlankGlyph(c.Layout.First + i, c.Layout.Width, c.Layout.Height));
    for (const Glyph& glyph : set.Glyphs) expected[glyph.Code - c.Layout.First] = glyph;
    ExpectSameGlyphs(back, expected, what);
    // The highest code decides, not the number of cells: the 0x8140 layout has 189 cells and still
    // reads as two-byte codes.
    EXPECT_EQ(back.Codes, c.Codes.back() <= 255 ? CodeSpace::ByteCodes : CodeSpace::TwoByteCodes) << what;
  }
}

TEST(RawCells, PadBitsAreClearedWhenRead) {
  GlyphSet set;
  ReadProblem problem;
  int32_t padBitsSet = -1;
  // Two glyphs of two one-byte rows. The first has its pad bits clear; the second has stray bits
  // in both rows and is counted once.
  ASSERT_TRUE(ReadRaw(Bytes{0xE0, 0xE0, 0xFF, 0xE1}, RawLayout{3, 2, 0}, set, padBitsSet, problem)) << problem.Text;
  ASSERT_EQ(set.Glyphs.size(), 2u);
  EXPECT_EQ(set.Glyphs[1].Bits, Bytes({0xE0, 0xE0}));
  EXPECT_EQ(padBitsSet, 1);
}

TEST(RawCells, RefuseFilesAndSetsThatDoNotFitTheLayout) {
  struct ReadCase {
    Bytes File;
    RawLayout Layout;
    const char* Says;
  };
  // 33 bytes are two cells and one byte over. In the last case the second cell would need a code
  // above 0x7FFFFFFF, the largest a 32-bit signed code can hold.
  const ReadCase reads[] = {
      {Bytes(33, 0), {8, 16, 0}, "33 bytes is no whole number of 8x16 cells (16 bytes each): 1 bytes are left over"},
      {Bytes(), {8, 16, 0}, "empty"},
      {Bytes(16, 0), {0, 16, 0}, "outside 1x1 to 255x255"},
      {Bytes(16, 0), {8, 256, 0}, "outside"},
      {Bytes(16, 0), {8, 16, -1}, "below 0"},
      {Bytes(32, 0), {8, 16, 0x7FFFFFFF}, "too many to number"},
  };
  for (const ReadCase& c : reads) {
    GlyphSet set;
    ReadProblem problem;
    EXPECT_FALSE(ReadRaw(c.File, c.Layout, set, problem)) << c.Says;
    EXPECT_NE(problem.Text.find(c.Says), std::string::npos) << problem.Text;
  }
  GlyphSet one;
  ReadProblem problem;
  // The other side of that limit: a single cell at the highest code is still accepted.
  ASSERT_TRUE(ReadRaw(Bytes(16, 0), RawLayout{8, 16, 0x7FFFFFFF}, one, problem)) << problem.Text;
  EXPECT_EQ(one.Glyphs.at(0).Code, 0x7FFFFFFF);

  struct WriteCase {
    std::vector<Glyph> Glyphs;
    RawLayout Layout;
    const char* Says;
  };
  // The set and the layout can each be at fault: the last case has a good glyph and a cell 300
  // wide. The one before it asks for 2^31 cells of 16 bytes, because cells are counted from the
  // first code.
  const WriteCase writes[] = {
      {{}, {8, 16, 0}, "no glyphs"},
      {{MakeGlyph(3, 8, 16)}, {8, 16, 4}, "glyph 3 lies below the first code 4"},
      {{MakeGlyph(-1, 8, 16)}, {8, 16, 0}, "no code"},
      {{MakeGlyph(5, 8, 15)}, {8, 16, 0}, "glyph 5 is 8x15, the raw cell is 8x16"},
      {{MakeGlyph(5, 8, 16), MakeGlyph(5, 8, 16)}, {8, 16, 0}, "two glyphs have code 5"},
      {{MakeGlyph(0x7FFFFFFF, 8, 16)}, {8, 16, 0}, "more than 256 MiB"},
      {{MakeGlyph(0, 8, 16)}, {300, 16, 0}, "outside"},
  };
  for (const WriteCase& c : writes) {
    GlyphSet set;
    set.Glyphs = c.Glyphs;
    std::string refusal = RawWriteRefusal(set, c.Layout);
    EXPECT_NE(refusal.find(c.Says), std::string::npos) << c.Says << ": " << refusal;
    EXPECT_TRUE(WriteRaw(set, c.Layout).empty()) << c.Says;
  }
}

TEST(GzipStreams, PackTheSameBytesEveryTimeAndUnpackWithGzip) {
  ScratchDir dir;
  // 3000 glyphs of 48 bytes are 144000 bytes, several times gzip's window of 32 KiB.
  Bytes bytes = PatternGlyphs(3000, 12, 24);
  Bytes packed = Gzip(bytes);
  EXPECT_EQ(Gzip(bytes), packed);
  // Checked first, because the lines below index into the header.
  ASSERT_TRUE(IsGzip(packed));
  // No name flag, no time, Unix as the system.
  EXPECT_EQ(packed[3], 0);
  // Bytes 4 to 7 hold the modification time; a real time there would make two packings of the same
  // bytes differ.
  EXPECT_EQ(Bytes(packed.begin() + 4, packed.begin() + 8), Bytes(4, 0));
  EXPECT_EQ(packed[9], 3);
  WriteBytes(dir / "font.gz", packed);
  // The gzip program unpacks the file as well, so an error shared by Gzip and Gunzip cannot hide.
  ProgramRun run = RunCommand({"/bin/sh", "-c", "gzip -dc '" + dir / "font.gz" + "' > '" + dir / "font" + "'"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(ReadBytes(dir / "font"), bytes);
  Bytes back;
  ASSERT_TRUE(Gunzip(packed, back));
  EXPECT_EQ(back, bytes);
  // back still holds the 144000 bytes from before, so this also shows that Gunzip replaces its
  // output instead of adding to it.
  ASSERT_TRUE(Gunzip(Gzip({}), back));
  EXPECT_TRUE(back.empty());
}

TEST(GzipStreams, UnpackMembersOneAfterAnotherAndRefuseABomb) {
  Bytes twoMembers = Gzip(Bytes{'a', 'b'});
  Append(twoMembers, Gzip(Bytes{'c'}));
  Bytes back;
  ASSERT_TRUE(Gunzip(twoMembers, back));
  EXPECT_EQ(back, Bytes({'a', 'b', 'c'}));
  EXPECT_FALSE(Gunzip(Bytes{'a', 'b', 'c'}, back));
  // The two magic bytes by themselves are not enough to count as gzip.
  EXPECT_FALSE(IsGzip(Bytes{0x1F, 0x8B}));

  // 257 members of 1 MiB of zeros each: a few hundred kilobytes that would
  // unpack to more than any font.
  Bytes member = Gzip(Bytes(size_t{1} << 20, 0));
  Bytes bomb;
  for (int i = 0; i < 257; i++) Append(bomb, member);
  EXPECT_FALSE(Gunzip(bomb, back));
  // A failed unpacking must not leave the part already unpacked behind.
  EXPECT_TRUE(back.empty());
  // All members are the same bytes, so cutting at 255 times their length leaves whole members. 255
  // MiB must still unpack, which keeps the limit from being set too low.
  bomb.resize(member.size() * 255);
  EXPECT_TRUE(Gunzip(bomb, back));
  EXPECT_EQ(back.size(), size_t{255} << 20);
}

}  // namespace
