// glyftool diff: two fonts compared glyph by glyph, whatever their formats,
// by code where both have codes and by code point otherwise; with an
// encoding, each side read as convert reads it, by the code convert would
// give each glyph in that encoding. Glyphs that both carry an origin and an
// advance (BDF, PCF) are compared by those too, their pixels from the origin.
#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>

#include "glyftool/commands/command_support.h"
#include "glyftool/commands/commands.h"
#include "glyftool/support/conversion.h"
#include "glyftool/support/tool_report.h"

namespace {

// "1 pixel differs", "3 pixels differ".
std::string PixelsDiffer(int32_t pixels) { return Counted(pixels, "pixel") + (pixels == 1 ? " differs" : " differ"); }

// How a glyph that nothing compares is named: by its code point, else its code.
std::string NameOfGlyph(const Glyph& glyph) {
  return glyph.Unicode.empty() ? HexCode(glyph.Code) : CodePointName(glyph.Unicode.front());
}

// Each glyph under the keys the comparison uses (a glyph that draws several
// code points under each); the first glyph of a key wins. Found by code
// point for an encoding's codes, a glyph is under every code convert writes
// it at: its own reading's, then its other reading's. The lit glyphs that no
// key names (a console font's slot its table names no character for, a
// second glyph of one code point) go to unkeyed, named.
std::map<int64_t, const Glyph*> KeyGlyphs(const GlyphSet& set, bool byCode, CodeNaming& naming, Account& account,
                                          std::vector<std::string>& unkeyed) {
  std::map<int64_t, const Glyph*> keyed;
  SourceGlyphs source = PrepareSource(set, naming);
  if (byCode && naming.Chosen != nullptr && source.ByUnicode) {
    std::vector<int32_t> codes = DefinedCodes(*naming.Chosen);
    for (const auto& alias : naming.Chosen->AliasOf) codes.push_back(alias.first);
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    for (int32_t code : codes)
      if (const Glyph* glyph = FindSourceGlyph(source, naming, code, account)) keyed.emplace(code, glyph);
    for (size_t i = 0; i < set.Glyphs.size(); i++)
      if (!source.Used[i] && LitPixels(set.Glyphs[i]) > 0) unkeyed.push_back(NameOfGlyph(set.Glyphs[i]));
    return keyed;
  }
  // A font whose table names its glyphs' characters names no other.
  bool byTable = set.Codes != CodeSpace::UnicodeOnly &&
                 std::any_of(set.Glyphs.begin(), set.Glyphs.end(), [](const Glyph& g) { return !g.Unicode.empty(); });
  for (const Glyph& glyph : set.Glyphs) {
    bool named = false;
    if (byCode) {
      named = glyph.Code >= 0;
      if (named) keyed.emplace(glyph.Code, &glyph);
    } else if (!glyph.Unicode.empty()) {
      named = true;
      for (uint32_t codePoint : glyph.Unicode) keyed.emplace(codePoint, &glyph);
    } else if (glyph.Code >= 0 && !byTable) {
      int32_t codePoint = CodePointOf(naming, glyph.Code, account);
      named = codePoint >= 0;
      if (named) keyed.emplace(codePoint, &glyph);
    }
    if (!named && LitPixels(glyph) > 0) unkeyed.push_back(NameOfGlyph(glyph));
  }
  return keyed;
}

int32_t DifferentPixels(const Glyph& a, const Glyph& b) {
  int32_t differ = 0;
  for (int32_t y = 0; y < a.Height; y++)
    for (int32_t x = 0; x < a.Width; x++) differ += PixelAt(a, x, y) != PixelAt(b, x, y);
  return differ;
}

bool HasMetrics(const Glyph& glyph) { return glyph.Advance >= 0; }

// The lit pixels as columns right of the origin and rows above the baseline, sorted.
std::vector<std::pair<int32_t, int32_t>> InkFromOrigin(const Glyph& glyph, int32_t ascent) {
  std::vector<std::pair<int32_t, int32_t>> ink;
  for (int32_t y = 0; y < glyph.Height; y++)
    for (int32_t x = 0; x < glyph.Width; x++)
      if (PixelAt(glyph, x, y)) ink.emplace_back(x - glyph.OriginX, ascent - 1 - y);
  std::sort(ink.begin(), ink.end());
  return ink;
}

int32_t DifferentInk(const Glyph& a, int32_t ascentA, const Glyph& b, int32_t ascentB) {
  std::vector<std::pair<int32_t, int32_t>> left = InkFromOrigin(a, ascentA), right = InkFromOrigin(b, ascentB), differ;
  std::set_symmetric_difference(left.begin(), left.end(), right.begin(), right.end(), std::back_inserter(differ));
  return static_cast<int32_t>(differ.size());
}

}  // namespace

int RunDiff(const DiffOptions& options) {
  Encoding encoding;
  bool have = false;
  if (int status = LoadEncodingOption(options.Encoding, encoding, have)) return status;
  InputFont a, b;
  if (!LoadInputFont(options.A, options.Input, a) || !LoadInputFont(options.B, options.Input, b)) return ExitBadInput;
  CodeNaming naming;
  if (have) naming.Chosen = &encoding;
  Account account;
  NameByRegistry(a.Set, naming, account);
  NameByRegistry(b.Set, naming, account);
  // Without one, a side in an X charset is read in it, to meet a Unicode
  // font by code point.
  Encoding ownCharset;
  ReadOwnCharset(a.Set, naming, ownCharset);
  ReadOwnCharset(b.Set, naming, ownCharset);
  // With an encoding, codes are what both sides are compared by: those of
  // the encoding, which convert gives each glyph.
  bool byCode = have || (a.Set.Codes != CodeSpace::UnicodeOnly && b.Set.Codes != CodeSpace::UnicodeOnly);
  std::vector<std::string> unkeyedLeft, unkeyedRight;
  std::map<int64_t, const Glyph*> left = KeyGlyphs(a.Set, byCode, naming, account, unkeyedLeft);
  std::map<int64_t, const Glyph*> right = KeyGlyphs(b.Set, byCode, naming, account, unkeyedRight);
  for (const std::string& note : account.Notes) std::printf("%s\n", note.c_str());
  const char* format = byCode ? "0x%04llX" : "U+%04llX";
  int32_t compared = 0, differ = 0, onlyLeft = 0, onlyRight = 0;
  auto name = [&](int64_t key) {
    char text[24];
    std::snprintf(text, sizeof text, format, static_cast<long long>(key));
    return std::string(text);
  };
  // A blank glyph and no glyph draw the same: neither counts as a difference.
  for (const auto& [key, glyph] : left) {
    auto other = right.find(key);
    if (other == right.end()) {
      if (LitPixels(*glyph) > 0) {
        std::printf("%s: only in %s\n", name(key).c_str(), options.A.c_str());
        onlyLeft++;
      }
      continue;
    }
    compared++;
    const Glyph& g = *other->second;
    if (HasMetrics(*glyph) && HasMetrics(g)) {
      if (glyph->Advance != g.Advance) {
        std::printf("%s: advance %d against %d\n", name(key).c_str(), glyph->Advance, g.Advance);
        differ++;
      } else if (int32_t pixels = DifferentInk(*glyph, a.Set.Ascent, g, b.Set.Ascent)) {
        std::printf("%s: %s from the origin\n", name(key).c_str(), PixelsDiffer(pixels).c_str());
        differ++;
      }
    } else if (glyph->Width != g.Width || glyph->Height != g.Height) {
      std::printf("%s: size %dx%d against %dx%d\n", name(key).c_str(), glyph->Width, glyph->Height, g.Width, g.Height);
      differ++;
    } else if (int32_t pixels = DifferentPixels(*glyph, g)) {
      std::printf("%s: %s\n", name(key).c_str(), PixelsDiffer(pixels).c_str());
      differ++;
    }
  }
  for (const auto& [key, glyph] : right) {
    if (left.count(key) > 0 || LitPixels(*glyph) == 0) continue;
    std::printf("%s: only in %s\n", name(key).c_str(), options.B.c_str());
    onlyRight++;
  }
  // A glyph with nothing to be compared by is in its font alone.
  const char* key = byCode ? "code" : "code point";
  for (const std::string& glyph : unkeyedLeft)
    std::printf("%s: only in %s, under no %s\n", glyph.c_str(), options.A.c_str(), key);
  for (const std::string& glyph : unkeyedRight)
    std::printf("%s: only in %s, under no %s\n", glyph.c_str(), options.B.c_str(), key);
  onlyLeft += static_cast<int32_t>(unkeyedLeft.size());
  onlyRight += static_cast<int32_t>(unkeyedRight.size());
  std::printf("%s and %s: %s compared, %d differ, %d only in the first, %d only in the second\n",
              options.A.c_str(), options.B.c_str(), Counted(compared, "glyph").c_str(), differ, onlyLeft, onlyRight);
  return differ + onlyLeft + onlyRight > 0 ? 1 : ExitDone;
}
