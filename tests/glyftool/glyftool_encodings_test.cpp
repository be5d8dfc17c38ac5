// The encodings glyftool matches codes to Unicode with (glibc's iconv
// presets and charmap files), the block plans of new 2-byte-code fonts and
// the --codes lists.
#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "glyftool/encodings/encodings.h"

namespace {

// A failed load is recorded with EXPECT_TRUE because gtest's ASSERT macros cannot be used in a
// function that returns a value. The caller therefore goes on with whatever LoadEncoding left in
// the encoding, and later failures in the same test may just follow from this one.
Encoding Loaded(const char* name) {
  Encoding encoding;
  std::string problem;
  EXPECT_TRUE(LoadEncoding(name, encoding, problem)) << name << ": " << problem;
  return encoding;
}

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Both ends are included, so Range(0, 0xFFFF) gives 65536 codes. The result is empty when last is
// below first.
std::vector<int32_t> Range(int32_t first, int32_t last) {
  std::vector<int32_t> codes;
  for (int32_t code = first; code <= last; code++) codes.push_back(code);
  return codes;
}

// The Shift_JIS code of a JIS X 0208 row/cell code.
int32_t ShiftJisOf(int32_t jis) {
  // Shift_JIS packs two JIS rows into one lead byte. For 0x3021, lead 0x30 gives 0x31 / 2 + 0x70 =
  // 0x88, and the even row takes the upper trail half, 0x21 + 0x7E = 0x9F, so the result is
  // 0x889F. Row 0x21 is odd: 0x2141 becomes 0x8160.
  int32_t lead = jis >> 8, trail = jis & 0xFF;
  // The base changes after row 0x5E to jump over the lead bytes 0xA0 to 0xDF, which hold the
  // half-width katakana: row 0x5E gives 0x9F and row 0x5F gives 0xE0.
  int32_t sjisLead = (lead + 1) / 2 + (lead <= 0x5E ? 0x70 : 0xB0);
  // Odd rows skip trail byte 0x7F: cell 0x5F maps to 0x7E and cell 0x60 to 0x80.
  int32_t sjisTrail = lead % 2 == 1 ? trail + (trail <= 0x5F ? 0x1F : 0x20) : trail + 0x7E;
  return sjisLead << 8 | sjisTrail;
}

// The block plan test walks this list, so a preset missing here does not get its plan checked. The
// iso8859 entries are samples of a numbered family.
const char* const AllPresets[] = {"sjis",   "cp932",     "euc-jp",    "jis",       "gb2312",     "gbk",       "big5",
                                  "euc-kr", "uhc",       "ucs2",      "ascii",     "cp437",      "cp850",     "cp866",
                                  "koi8-r", "jis-x0201", "iso8859-1", "iso8859-5", "iso8859-11", "iso8859-16"};

// Each case is looked up from code to Unicode and back, so a new case needs a code point whose
// reverse lookup gives that same code. A character with several codes can fail the second check
// even when the first one passes. The upper-case SJIS case pins that preset names are matched
// without regard to case.
TEST(Encodings, EachPresetReadsAKnownCodeBothWays) {
  struct Case {
    const char* Name;
    bool TwoByte;
    int32_t Code;
    int32_t CodePoint;
  };
  const Case cases[] = {
      {"sjis", true, 0x889F, 0x4E9C},     {"sjis", true, 0x8160, 0x301C},     {"cp932", true, 0x8160, 0xFF5E},
      {"cp932", true, 0x8740, 0x2460},    {"euc-jp", true, 0xB0A1, 0x4E9C},   {"jis", true, 0x3021, 0x4E9C},
      {"gb2312", true, 0xB0A1, 0x554A},   {"gbk", true, 0x8140, 0x4E02},      {"big5", true, 0xA440, 0x4E00},
      {"euc-kr", true, 0xB0A1, 0xAC00},   {"uhc", true, 0x8141, 0xAC02},      {"ucs2", true, 0x4E00, 0x4E00},
      {"ucs2", true, 0x0041, 0x0041},     {"ascii", false, 0x41, 'A'},        {"cp437", false, 0xB0, 0x2591},
      {"cp850", false, 0x9B, 0x00F8},     {"cp866", false, 0x80, 0x0410},     {"koi8-r", false, 0xC1, 0x0430},
      {"iso8859-1", false, 0xE9, 0x00E9}, {"iso8859-5", false, 0xB0, 0x0410}, {"iso8859-16", false, 0xA4, 0x20AC},
      {"jis-x0201", false, 0xB1, 0xFF71}, {"jis-x0201", false, 0x5C, 0x00A5}, {"SJIS", true, 0x889F, 0x4E9C},
      // The single bytes of a multibyte preset, for the half-width font of a pair.
      {"sjis", true, 0x41, 'A'},          {"sjis", true, 0xB1, 0xFF71},       {"jis", true, 0xB1, 0xFF71},
      {"big5", true, 0x41, 'A'},
  };
  for (const Case& c : cases) {
    Encoding encoding = Loaded(c.Name);
    EXPECT_EQ(encoding.TwoByte, c.TwoByte) << c.Name;
    // The table is indexed by the code itself. A 2-byte preset keeps its single-byte characters in
    // the same table, below 0x100, which is why sjis can answer for both 0x41 and 0x889F.
    EXPECT_EQ(encoding.UnicodeOf.size(), c.TwoByte ? 65536u : 256u) << c.Name;
    EXPECT_EQ(UnicodeOfCode(encoding, c.Code), c.CodePoint) << c.Name << " " << std::hex << c.Code;
    EXPECT_EQ(CodeOfUnicode(encoding, static_cast<uint32_t>(c.CodePoint)), c.Code)
        << c.Name << " " << std::hex << c.CodePoint;
  }
}

TEST(Encodings, CodesAPresetDoesNotDefineReadAsNone) {
  struct Case {
    const char* Name;
    int32_t Code;
  };
  const Case cases[] = {
      {"ascii", 0x80},     // beyond ASCII
      {"sjis", 0x4142},    // two single-byte characters, not one
      {"sjis", 0x8740},    // a CP932 extension that SHIFT_JIS lacks
      {"jis", 0x2120},     // outside the rows and cells
      {"jis", 0xB0A1},     // an EUC-JP code, not a row/cell one
      {"euc-jp", 0x8FB0},  // the start of a 3-byte code
      {"ucs2", 0xD800},    // a surrogate
      {"ucs2", 0},         // code 0 is never a wide font's code
      {"cp437", -1},      {"sjis", 65536},
  };
  // The last two cases lie outside the table on either side, -1 below it and 65536 one past its
  // end. They must give the same -1 as an undefined code, not an out-of-range read.
  for (const Case& c : cases)
    EXPECT_EQ(UnicodeOfCode(Loaded(c.Name), c.Code), -1) << c.Name << " " << std::hex << c.Code;
  // The reverse lookup also reports a miss as -1, here for a letter that ASCII lacks.
  EXPECT_EQ(CodeOfUnicode(Loaded("ascii"), 0x00E9), -1);
}

TEST(Encodings, DefinedCodesArePlausibleAndJisMatchesShiftJis) {
  struct Case {
    const char* Name;
    size_t Fewest, Most;
  };
  // JIS X 0208 has 6879 characters; GBK, Big5 and UHC about 21,000, 13,000 and 17,000.
  const Case cases[] = {{"sjis", 6879, 6879},   {"jis", 6879, 6879},   {"gbk", 21000, 22000},
                        {"big5", 13000, 14000}, {"uhc", 17000, 17100}, {"ascii", 128, 128}};
  // The exact 6879 for sjis and jis also pins that DefinedCodes leaves out the single bytes of a
  // 2-byte preset: sjis reads 0x41 as a letter, yet that code must not add to the count.
  for (const Case& c : cases) {
    std::vector<int32_t> codes = DefinedCodes(Loaded(c.Name));
    EXPECT_GE(codes.size(), c.Fewest) << c.Name;
    EXPECT_LE(codes.size(), c.Most) << c.Name;
    EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end())) << c.Name;
  }
  Encoding jis = Loaded("jis"), sjis = Loaded("sjis");
  // Both presets hold the same character set under different codes, so converting the code by
  // arithmetic must lead to the same character. ASSERT stops at the first mismatch, since one
  // wrong rule would otherwise print thousands of them. ShiftJisOf is valid just for row/cell
  // codes, which is what DefinedCodes gives for jis.
  for (int32_t code : DefinedCodes(jis))
    ASSERT_EQ(UnicodeOfCode(sjis, ShiftJisOf(code)), UnicodeOfCode(jis, code)) << std::hex << code;
}

// What glibc's converter reads from one code's two bytes on their own:
// its code point when they are exactly one character, else -1.
int32_t AloneReading(iconv_t cd, const uint8_t* bytes, size_t count) {
  char* in = reinterpret_cast<char*>(const_cast<uint8_t*>(bytes));
  // There is room for two characters on purpose: a pair that is really two single-byte characters
  // fills both slots and is then told apart from one character by the space left.
  uint32_t out[2];
  char* at = reinterpret_cast<char*>(out);
  size_t inLeft = count, outLeft = sizeof out;
  // Success needs three things: no conversion error, all input consumed, and a flush that works.
  // The flush call with null input writes out any character the converter was still holding back,
  // so it has to come before the output is measured.
  bool read = iconv(cd, &in, &inLeft, &at, &outLeft) != static_cast<size_t>(-1) && inLeft == 0 &&
              iconv(cd, nullptr, nullptr, &at, &outLeft) != static_cast<size_t>(-1);
  // The descriptor is reused for the next code, so it is put back into its initial state even
  // after a failure. Without this, a state left by one code could change the reading of the next.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  // Exactly one character means 4 of the 8 output bytes were used. The value is taken straight
  // from out[0], which relies on a little-endian host because the descriptor writes UCS-4LE.
  return read && outLeft == sizeof out - 4 ? static_cast<int32_t>(out[0]) : -1;
}

// The table is read from the converter many codes at a time: every code
// must still read as its two bytes read on their own.
TEST(Encodings, EveryTwoByteCodeReadsAsItsBytesReadAlone) {
  struct Case {
    const char* Name;
    const char* Iconv;
    bool RowCell;  // the code's bytes with their high bits set, as EUC-JP
  };
  const Case cases[] = {{"sjis", "SHIFT_JIS", false}, {"cp932", "CP932", false}, {"euc-jp", "EUC-JP", false},
                        {"jis", "EUC-JP", true},      {"gb2312", "EUC-CN", false}, {"gbk", "GBK", false},
                        {"big5", "BIG5", false},      {"euc-kr", "EUC-KR", false}, {"uhc", "CP949", false}};
  for (const Case& c : cases) {
    Encoding encoding = Loaded(c.Name);
    iconv_t cd = iconv_open("UCS-4LE", c.Iconv);
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1)) << c.Iconv;
    size_t differing = 0;
    // Starts at 0x100 because the codes below it are the single bytes, which have no lead byte.
    for (int32_t code = 0x100; code < 0x10000; code++) {
      int32_t lead = code >> 8, trail = code & 0xFF;
      uint8_t leadByte = static_cast<uint8_t>(lead);
      int32_t expected = -1;
      if (c.RowCell) {
        // Both bytes must lie in 0x21 to 0x7E, otherwise -1 stays expected. Setting the high bits
        // turns the row/cell code into its EUC-JP form, for example 0x3021 into 0xB0A1. Without
        // the range check, 0xB0A1 itself would pass as a jis code, since its high bits are already
        // set.
        if (lead >= 0x21 && lead <= 0x7E && trail >= 0x21 && trail <= 0x7E) {
          uint8_t bytes[2] = {static_cast<uint8_t>(lead | 0x80), static_cast<uint8_t>(trail | 0x80)};
          expected = AloneReading(cd, bytes, 2);
        }
      } else if (AloneReading(cd, &leadByte, 1) < 0) {
        // A byte that is a character by itself leads no 2-byte code.
        uint8_t bytes[2] = {leadByte, static_cast<uint8_t>(trail)};
        expected = AloneReading(cd, bytes, 2);
      }
      // The counter goes up just on a mismatch, as the && skips it otherwise. The first five
      // mismatches are printed in full and the rest are merely counted, so a broken table does not
      // flood the log.
      if (encoding.UnicodeOf[static_cast<size_t>(code)] != expected && differing++ < 5)
        ADD_FAILURE() << c.Name << std::hex << " code 0x" << code << " reads U+" << encoding.UnicodeOf[code]
                      << ", its bytes alone U+" << expected;
    }
    EXPECT_EQ(differing, 0u) << c.Name;
    iconv_close(cd);
  }
}

TEST(Encodings, ShiftJisAndCp932AliasEachOther) {
  Encoding sjis = Loaded("sjis"), cp932 = Loaded("cp932");
  // The count is asserted first because at() throws on a missing key, which would end the test
  // with a less helpful message.
  ASSERT_EQ(sjis.AliasOf.count(0x8160), 1u);
  EXPECT_EQ(sjis.AliasOf.at(0x8160), 0xFF5Eu);
  ASSERT_EQ(cp932.AliasOf.count(0x8160), 1u);
  EXPECT_EQ(cp932.AliasOf.at(0x8160), 0x301Cu);
  // Each alias is the other table's reading and differs from the own one.
  EXPECT_EQ(sjis.AliasOf.size(), cp932.AliasOf.size());
  // The keys are copied out and sorted so that the printed list comes in code order, whatever
  // order AliasOf iterates in.
  std::vector<int32_t> codes;
  for (const auto& alias : sjis.AliasOf) codes.push_back(alias.first);
  std::sort(codes.begin(), codes.end());
  for (int32_t code : codes) {
    // An alias has to be what cp932 reads for that code and has to differ from what sjis itself
    // reads; an alias equal to the own reading would carry no information. Together with the equal
    // sizes above, this ties the two alias tables to each other.
    EXPECT_EQ(static_cast<int32_t>(sjis.AliasOf.at(code)), UnicodeOfCode(cp932, code));
    EXPECT_NE(static_cast<int32_t>(sjis.AliasOf.at(code)), UnicodeOfCode(sjis, code));
    std::printf("alias sjis 0x%04X: U+%04X in SHIFT_JIS, U+%04X in CP932\n", code, UnicodeOfCode(sjis, code),
                UnicodeOfCode(cp932, code));
  }
  // EUC-JP against Microsoft's EUC-JP-MS: the same wave dash.
  Encoding eucJp = Loaded("euc-jp");
  ASSERT_EQ(eucJp.AliasOf.count(0xA1C1), 1u);
  EXPECT_EQ(eucJp.AliasOf.at(0xA1C1), 0xFF5Eu);
  // The jis preset must carry the same alias under its own code: 0x2141 is 0xA1C1 with the high
  // bits cleared.
  EXPECT_EQ(Loaded("jis").AliasOf.at(0x2141), 0xFF5Eu);
  // GB2312 against GBK: the middle dot and the dash each reads differently.
  Encoding gb2312 = Loaded("gb2312"), gbk = Loaded("gbk");
  EXPECT_EQ(gb2312.AliasOf.at(0xA1A4), 0x00B7u);
  EXPECT_EQ(gbk.AliasOf.at(0xA1A4), 0x30FBu);
  // The expected value is taken from the gb2312 preset instead of being written out, so the check
  // is that the gbk alias equals the GB2312 reading, while the next line makes sure that GBK's own
  // reading is another one.
  EXPECT_EQ(gbk.AliasOf.at(0xA1AA), static_cast<uint32_t>(UnicodeOfCode(gb2312, 0xA1AA)));
  EXPECT_NE(gbk.AliasOf.at(0xA1AA), static_cast<uint32_t>(UnicodeOfCode(gbk, 0xA1AA)));
  EXPECT_TRUE(Loaded("big5").AliasOf.empty());
}

TEST(Encodings, UnknownAndMissingPresetsNameThePresets) {
  // The iso8859 names probe the number parsing: 12 was never published as a part, 0 and 17 are
  // outside the range, one has no number, and 05 has a leading zero that must not be taken for 5.
  for (const char* name : {"klingon", "iso8859-12", "iso8859-0", "iso8859-17", "iso8859-", "iso8859-05", ""}) {
    Encoding encoding;
    // A marker value, to show that a failed load leaves the caller's encoding as it was.
    encoding.Name = "kept";
    std::string problem;
    EXPECT_FALSE(LoadEncoding(name, encoding, problem)) << name;
    EXPECT_NE(problem.find("sjis, cp932"), std::string::npos) << problem;
    EXPECT_EQ(encoding.Name, "kept");
  }
}

// What a plan must be whatever the codes: sorted, disjoint blocks, none at
// code 0, covering every code given, with fillers the rest.
void ExpectSoundPlan(const std::vector<CodeBlock>& blocks, const std::vector<int32_t>& codes, int32_t fillers,
                     const char* what) {
  // Adds up the sizes of the blocks, ends included. The fillers must be this sum less the codes
  // given: blocks 10-20 and 30-30 cover 12 codes, and for the codes 10, 20 and 30 that leaves 9.
  int64_t covered = 0;
  for (size_t b = 0; b < blocks.size(); b++) {
    EXPECT_NE(blocks[b].Start, 0) << what;
    EXPECT_LE(blocks[b].Start, blocks[b].End) << what;
    if (b > 0) {
      EXPECT_GT(blocks[b].Start, blocks[b - 1].End) << what;
    }
    covered += blocks[b].End - blocks[b].Start + 1;
  }
  size_t given = 0;
  // The block index moves forward alongside the codes, so the codes must be passed in ascending
  // order and without repeats. An earlier code coming later would be reported as missed, and a
  // repeat would be counted twice in given.
  size_t b = 0;
  for (int32_t code : codes) {
    if (code == 0) continue;
    given++;
    while (b < blocks.size() && blocks[b].End < code) b++;
    // ASSERT leaves just this helper, not the calling test, and skips the filler count, which
    // would mean little once a code is missed.
    ASSERT_TRUE(b < blocks.size() && blocks[b].Start <= code) << what << " misses " << std::hex << code;
  }
  EXPECT_EQ(fillers, covered - static_cast<int64_t>(given)) << what;
}

TEST(BlockPlans, EveryPresetFitsInTheBlockTable) {
  for (const char* name : AllPresets) {
    std::vector<int32_t> codes = DefinedCodes(Loaded(name));
    // Starts at -1, an impossible count, so a plan that fails to set it is caught.
    int32_t fillers = -1;
    std::vector<CodeBlock> blocks = PlanBlocks(codes, BlockPlanKind::Exact, 127, fillers);
    EXPECT_LE(blocks.size(), 127u) << name;
    ExpectSoundPlan(blocks, codes, fillers, name);
    // Copied into a std::string so that == compares the text and not the pointers.
    std::string preset = name;
    // The three large sets have more runs than blocks; the others fit as they are.
    if (preset == "gbk" || preset == "big5" || preset == "uhc") {
      // The bounds are loose: they show that merging took place and that it stayed cheap, without
      // fixing an exact count.
      EXPECT_GE(fillers, 100) << name;
      EXPECT_LE(fillers, 1800) << name;
    } else {
      EXPECT_EQ(fillers, 0) << name;
    }
    std::printf("exact plan %-10s %5zu codes, %3zu blocks, %4d blank fillers\n", name, codes.size(), blocks.size(),
                fillers);
  }
}

TEST(BlockPlans, ExactMergesTheSmallestGapsLowestFirst) {
  struct Case {
    const char* What;
    std::vector<int32_t> Codes;
    int32_t MaxBlocks;
    std::vector<std::pair<int, int>> Blocks;
    int32_t Fillers;
  };
  // In the second case the runs are 1-3, 10-11 and 20, with gaps of 6 and 8 codes. Two blocks
  // allow one merge, so the 6-code gap is closed and gives 6 fillers. In the one-block case, 10 to
  // 0x100 spans 247 codes, 4 of them given, which leaves 243.
  const Case cases[] = {
      {"runs fit", {1, 2, 3, 10, 11, 20}, 127, {{1, 3}, {10, 11}, {20, 20}}, 0},
      {"smallest gap closed", {1, 2, 3, 10, 11, 20}, 2, {{1, 11}, {20, 20}}, 6},
      {"equal gaps: the lower closed", {10, 20, 30}, 2, {{10, 20}, {30, 30}}, 9},
      {"one block", {10, 20, 30, 0x100}, 1, {{10, 0x100}}, 243},
      {"code 0 dropped", {0, 1, 2}, 127, {{1, 2}}, 0},
      {"unsorted and repeated", {30, 10, 20, 10, 11}, 127, {{10, 11}, {20, 20}, {30, 30}}, 0},
      {"nothing", {}, 127, {}, 0},
      {"only code 0", {0}, 127, {}, 0},
  };
  for (const Case& c : cases) {
    int32_t fillers = -1;
    std::vector<CodeBlock> blocks = PlanBlocks(c.Codes, BlockPlanKind::Exact, c.MaxBlocks, fillers);
    std::vector<std::pair<int, int>> got;
    for (const CodeBlock& block : blocks) got.emplace_back(block.Start, block.End);
    EXPECT_EQ(got, c.Blocks) << c.What;
    EXPECT_EQ(fillers, c.Fillers) << c.What;
  }
  // Many runs, many equal gaps: the same plan each time, and a sound one.
  std::vector<int32_t> codes;
  // Every second code makes 30592 runs of one code each, with equal gaps of one code, so the
  // choice of gaps rests entirely on the tie rule.
  for (int32_t code = 0x100; code < 0xF000; code += 2) codes.push_back(code);
  int32_t fillers = 0;
  std::vector<CodeBlock> first = PlanBlocks(codes, BlockPlanKind::Exact, 127, fillers);
  ASSERT_EQ(first.size(), 127u);
  ExpectSoundPlan(first, codes, fillers, "every second code");
  // The lowest gaps closed first: one long block, then the last 126 codes alone.
  EXPECT_EQ(first[0].Start, 0x100);
  // With 127 blocks, the last 126 codes stand alone and everything before them is in the first
  // block. That block thus ends at index size - 127, and the next one starts at size - 126.
  EXPECT_EQ(first[0].End, codes[codes.size() - 127]);
  EXPECT_EQ(first[1].Start, codes[codes.size() - 126]);
  int32_t again = 0;
  std::vector<CodeBlock> second = PlanBlocks(codes, BlockPlanKind::Exact, 127, again);
  EXPECT_EQ(again, fillers);
  EXPECT_EQ(second.back().Start, first.back().Start);
}

TEST(BlockPlans, PerLeadMakesOneBlockPerLeadByte) {
  // Deliberately out of order and with a code 0, which must be dropped. 0x20 has lead byte 0 and
  // still gets a block of its own.
  std::vector<int32_t> codes = {0x8140, 0x8150, 0x81FC, 0x8240, 0x9F7E, 0x9F80, 0x20, 0};
  int32_t fillers = -1;
  std::vector<CodeBlock> blocks = PlanBlocks(codes, BlockPlanKind::PerLead, 127, fillers);
  std::vector<std::pair<int, int>> got;
  for (const CodeBlock& block : blocks) got.emplace_back(block.Start, block.End);
  std::vector<std::pair<int, int>> want = {{0x20, 0x20}, {0x8140, 0x81FC}, {0x8240, 0x8240}, {0x9F7E, 0x9F80}};
  EXPECT_EQ(got, want);
  // A block runs from the lowest to the highest code given for its lead, not over the whole lead
  // range. Lead 0x81 covers 189 codes with 3 given, so 186 are fillers; lead 0x9F adds the single
  // code 0x9F7F, 187 in all.
  EXPECT_EQ(fillers, (0x81FC - 0x8140 + 1 - 3) + (0x9F80 - 0x9F7E + 1 - 2));
}

TEST(Charmaps, UnicodeMappingFilesLoad) {
  Encoding encoding;
  ReadProblem problem;
  // Mixes what such files may contain: both line endings, blank lines, tabs and spaces, 0x and U+
  // prefixes in either case, and a last line without a newline. Code 0x81 has just a comment after
  // it, which marks it as undefined and is not an error.
  const std::string oneByte =
      "#\tName: a part of ISO 8859-1\r\n"
      "\r\n"
      "0x20\t0x0020\t#\tSPACE\r\n"
      "0x41 U+0041\n"
      "0x81\t\t#UNDEFINED\n"
      "  0xE9   0x00e9   # LATIN SMALL LETTER E WITH ACUTE\n"
      "0xC9\tu+00C9";
  ASSERT_TRUE(LoadCharmap(Bytes(oneByte), encoding, problem)) << problem.Line << ": " << problem.Text;
  EXPECT_FALSE(encoding.TwoByte);
  EXPECT_EQ(encoding.UnicodeOf.size(), 256u);
  EXPECT_EQ(UnicodeOfCode(encoding, 0xE9), 0xE9);
  EXPECT_EQ(UnicodeOfCode(encoding, 0xC9), 0xC9);
  EXPECT_EQ(UnicodeOfCode(encoding, 0x42), -1);
  EXPECT_EQ(DefinedCodes(encoding), (std::vector<int32_t>{0x20, 0x41, 0xC9, 0xE9}));
  EXPECT_EQ(CodeOfUnicode(encoding, 0x41), 0x41);

  // A single code above 0xFF makes the whole map 2-byte, while 0x41 stays readable in it. Two
  // codes share U+4E9C, and the reverse lookup must give 0x889F, which is both the first and the
  // lowest of them.
  const std::string twoByte = "0x41 0x41\n0x8160 0x301C\n0x889F 0x4E9C\n0x9999 0x4E9C\n";
  ASSERT_TRUE(LoadCharmap(Bytes(twoByte), encoding, problem)) << problem.Line << ": " << problem.Text;
  EXPECT_TRUE(encoding.TwoByte);
  EXPECT_EQ(encoding.UnicodeOf.size(), 65536u);
  EXPECT_EQ(UnicodeOfCode(encoding, 0x8160), 0x301C);
  EXPECT_EQ(UnicodeOfCode(encoding, 0x41), 0x41);
  EXPECT_EQ(CodeOfUnicode(encoding, 0x4E9C), 0x889F);
}

TEST(Charmaps, AnOddLineIsNamedByNumber) {
  struct Case {
    std::string Text;
    int32_t Line;
    const char* Reason;
  };
  const Case cases[] = {
      {"0x20 0x20\n\n0x81\n", 3, "one column"},
      {"# x\n0x20 0x20 0x3000\n", 2, "more than two columns"},
      {"0x20 0x20\nzz 0x20\n", 2, "not a hex number"},
      {"20 0x20\n", 1, "not a hex number"},
      {"0x20 0x2G\n", 1, "not a hex number"},
      {"0x20 0x\n", 1, "not a hex number"},
      {"0x10000 0x20\n", 1, "above 0xFFFF"},
      {"0x20 0x110000\n", 1, "above U+10FFFF"},
      {"0x20 0xFFFFFFFFFFFFFFFFFF\n", 1, "above U+10FFFF"},
      {"0x20 0xD800\n", 1, "surrogate"},
      {"0x20 0x20\n0x21 0x21\n0x20 0x30\n", 3, "line 1"},
      {"# nothing\n\n", 0, "no mappings"},
      {"", 0, "no mappings"},
  };
  for (const Case& c : cases) {
    Encoding encoding;
    ReadProblem problem;
    EXPECT_FALSE(LoadCharmap(Bytes(c.Text), encoding, problem)) << c.Text;
    EXPECT_EQ(problem.Line, c.Line) << c.Text;
    EXPECT_NE(problem.Text.find(c.Reason), std::string::npos) << c.Text << " -> " << problem.Text;
  }
}

TEST(CodeLists, ParseCodeListReadsRangesAndNamesABadItem) {
  std::vector<int32_t> codes;
  std::string problem;
  // Hex and decimal items can be mixed, spaces around an item are ignored, and a range may hold
  // one code. The result comes back sorted, so 65 (0x41) lands between 0x22 and 0x7E.
  ASSERT_TRUE(ParseCodeList("0x20-0x22,0x889F,65, 0X21 ,0x7e-0x7E", codes, problem)) << problem;
  EXPECT_EQ(codes, (std::vector<int32_t>{0x20, 0x21, 0x22, 65, 0x7E, 0x889F}));
  ASSERT_TRUE(ParseCodeList("0-0xFFFF", codes, problem)) << problem;
  EXPECT_EQ(codes, Range(0, 0xFFFF));
  // One trailing comma is accepted, unlike the empty item between two commas among the bad lists
  // below.
  ASSERT_TRUE(ParseCodeList("0x8140,", codes, problem)) << problem;
  EXPECT_EQ(codes, (std::vector<int32_t>{0x8140}));

  struct Case {
    const char* Text;
    const char* Named;
  };
  const Case bad[] = {
      {"0x20,zz", "\"zz\""},
      {"0x20-", "\"0x20-\""},
      {"0x7E-0x20", "backwards"},
      {"0x10000", "\"0x10000\""},
      {"65536", "\"65536\""},
      {"0x", "\"0x\""},
      {"0x20,,0x30", "empty item"},
      {"", "empty"},
      {"-5", "\"-5\""},
      {"12a", "\"12a\""},
      {"0x20--0x30", "\"0x20--0x30\""},
      {"99999999999999999999", "\"9999"},
  };
  for (const Case& c : bad) {
    // A marker list, to show that a rejected text leaves the caller's codes untouched, even when
    // its first item was valid as in 0x20,zz.
    codes = {1};
    EXPECT_FALSE(ParseCodeList(c.Text, codes, problem)) << c.Text;
    EXPECT_NE(problem.find(c.Named), std::string::npos) << c.Text << " -> " << problem;
    EXPECT_EQ(codes, std::vector<int32_t>{1}) << c.Text;
  }
}

}  // namespace
