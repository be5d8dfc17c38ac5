// Character encodings: which codes of a font stand for which Unicode code
// points. The presets come from glibc's iconv, a user's table from a
// charmap file (two columns, code and Unicode, as Unicode's mapping files
// are). Also the block plans that lay a 2-byte-code font's codes out in at
// most 127 blocks.
//
//   Encoding sjis;
//   std::string problem;
//   if (!LoadEncoding("sjis", sjis, problem)) ...
//   int32_t u = UnicodeOfCode(sjis, 0x889F);   // 0x4E9C
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "fontfile/font_format.h"
#include "glyftool/model/glyph_set.h"

struct Encoding {
  std::string Name;
  // 2-byte-code encodings map a wide font's codes: 0x100..0xFFFF for the
  // multibyte presets (their single-byte codes belong to the half-width
  // font), 1..0xFFFF for ucs2, and a charmap's codes as it lists them.
  // 1-byte ones map codes 0..255.
  bool TwoByte = false;
  // Unicode of each code, -1 where the encoding defines none; 256 or 65536 entries.
  std::vector<int32_t> UnicodeOf;
  // The lowest code of each code point the encoding defines, sorted by code point.
  struct CodeOfPoint {
    uint32_t CodePoint;
    int32_t Code;
  };
  std::vector<CodeOfPoint> CodeOf;
  // The other reading of a code where glibc's tables disagree (SHIFT_JIS
  // against CP932, for example 0x8160 as U+301C or U+FF5E): code -> code point.
  std::unordered_map<int32_t, uint32_t> AliasOf;
  // A multibyte preset's single-byte codes (its ASCII, its katakana), 256
  // entries, -1 where none: the readings of a half-width font's codes when a
  // half-width and a 2-byte-code font are made as a pair. Empty otherwise.
  std::vector<int32_t> SingleByteOf;
};

// The preset names, for --help and errors.
extern const char* const EncodingPresets;

// Loads a preset: sjis, cp932, euc-jp, jis, gb2312, gbk, big5, euc-kr, uhc,
// ucs2, ascii, cp437, cp850, cp866, iso8859-N, koi8-r, jis-x0201. False with
// problem set for an unknown name or one iconv lacks.
bool LoadEncoding(const std::string& name, Encoding& encoding, std::string& problem);
// Loads a charmap file's text: lines "0xCODE 0xUNICODE", "#" comments and
// blank lines ignored. False with the line and the reason for anything else.
bool LoadCharmap(const std::vector<uint8_t>& text, Encoding& encoding, ReadProblem& problem);

// The character set an X font (BDF, PCF) names in CHARSET_REGISTRY and
// CHARSET_ENCODING, as a preset: a font code under that name plus Offset is
// the preset's code (JISX0208.1983-1 holds EUC codes, 0xB0A1 for the jis
// preset's 0x3021). Preset is empty for a name that is no preset's.
struct XCharset {
  std::string Preset;
  std::string Registry;
  std::string Encoding;
  int32_t Offset = 0;
};
// What a BDF written in a preset names itself; an empty Preset for a preset
// X has no name for (ucs2 is ISO10646-1, written by code point).
XCharset XCharsetOf(const std::string& preset);
// The preset behind an X font's charset, in any letter case; an empty Preset when none.
XCharset XCharsetNamed(const std::string& registry, const std::string& encoding);

// -1 when the encoding defines no code point for the code, or no code for the
// code point. A code below 0x100 that a multibyte preset leaves out of its
// 2-byte codes is read as its single byte.
int32_t UnicodeOfCode(const Encoding& encoding, int32_t code);
int32_t CodeOfUnicode(const Encoding& encoding, uint32_t codePoint);

// The codes the encoding defines, ascending.
std::vector<int32_t> DefinedCodes(const Encoding& encoding);

// How a new 2-byte-code font's codes become blocks.
enum class BlockPlanKind { Exact, PerLead, FromFont };
// Blocks covering every code given (ascending, none 0): Exact takes runs of
// consecutive codes and merges the smallest gaps until at most maxBlocks
// remain; PerLead makes one block per lead byte, from its first code to its
// last (as many as there are lead bytes, even beyond maxBlocks: the caller
// refuses what the editors would not open). Code 0 is dropped, since no
// block may start there; codes may come unsorted or repeated. fillers is set
// to the codes the blocks cover that were not given (their glyphs are blank).
std::vector<CodeBlock> PlanBlocks(const std::vector<int32_t>& codes, BlockPlanKind kind, int32_t maxBlocks,
                                  int32_t& fillers);

// Parses a --codes list: "0x20-0x7E,0x889F,65" (ranges inclusive, hex or
// decimal), each code at most highest: a font's codes are 16-bit, code
// points reach 0x10FFFF. False with problem set on a bad item.
bool ParseCodeList(const std::string& text, std::vector<int32_t>& codes, std::string& problem,
                   int32_t highest = 0xFFFF);
