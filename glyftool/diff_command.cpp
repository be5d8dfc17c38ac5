// glyftool diff: two fonts compared glyph by glyph, whatever their formats,
// by code where both have codes and by code point otherwise.
#include <cstdio>
#include <map>

#include "command_support.h"
#include "commands.h"
#include "conversion.h"
#include "tool_report.h"

namespace {

// Each glyph under the key the comparison uses; the first glyph of a key wins.
std::map<int64_t, const Glyph*> KeyGlyphs(const GlyphSet& set, bool byCode, CodeNaming& naming, Account& account) {
  // The pointers lead into set.Glyphs, so the set must outlive the map and stay unchanged. The
  // map's order also makes the report ascend by key.
  std::map<int64_t, const Glyph*> keyed;
  for (const Glyph& glyph : set.Glyphs) {
    int64_t key = -1;
    if (byCode)
      key = glyph.Code;
    else if (!glyph.Unicode.empty())
      key = glyph.Unicode.front();
    else if (glyph.Code >= 0)
      key = CodePointOf(naming, glyph.Code, account);
    // A glyph without a key is left out, so it shows up in none of the totals.
    if (key >= 0) keyed.emplace(key, &glyph);
  }
  return keyed;
}

// Walks the size of a and reads b at the same places, so both must be equally large; RunDiff
// compares the sizes first.
int32_t DifferentPixels(const Glyph& a, const Glyph& b) {
  int32_t differ = 0;
  for (int32_t y = 0; y < a.Height; y++)
    for (int32_t x = 0; x < a.Width; x++) differ += PixelAt(a, x, y) != PixelAt(b, x, y);
  return differ;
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
  // One source without codes is enough to put both on code points, since keys of two kinds could
  // not be matched.
  bool byCode = a.Set.Codes != CodeSpace::UnicodeOnly && b.Set.Codes != CodeSpace::UnicodeOnly;
  // Both calls share one naming and one account, so the note about codes taken as code points is
  // made once for the two fonts.
  std::map<int64_t, const Glyph*> left = KeyGlyphs(a.Set, byCode, naming, account);
  std::map<int64_t, const Glyph*> right = KeyGlyphs(b.Set, byCode, naming, account);
  for (const std::string& note : account.Notes) std::printf("%s\n", note.c_str());
  // Code 0x41 is printed as 0x0041 or as U+0041, depending on the kind of key.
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
    // Counts keys found in both fonts, including those whose sizes differ.
    compared++;
    const Glyph& g = *other->second;
    // Glyphs of unequal size count as one difference, and their pixels are not compared.
    if (glyph->Width != g.Width || glyph->Height != g.Height) {
      std::printf("%s: size %dx%d against %dx%d\n", name(key).c_str(), glyph->Width, glyph->Height, g.Width, g.Height);
      differ++;
    } else if (int32_t pixels = DifferentPixels(*glyph, g)) {
      std::printf("%s: %d pixels differ\n", name(key).c_str(), pixels);
      differ++;
    }
  }
  // Shared keys were handled above, so this pass reports only lit glyphs whose key the first font
  // lacks.
  for (const auto& [key, glyph] : right) {
    if (left.count(key) > 0 || LitPixels(*glyph) == 0) continue;
    std::printf("%s: only in %s\n", name(key).c_str(), options.B.c_str());
    onlyRight++;
  }
  std::printf("%s and %s: %d glyphs compared, %d differ, %d only in the first, %d only in the second\n",
              options.A.c_str(), options.B.c_str(), compared, differ, onlyLeft, onlyRight);
  // Any difference gives 1, so a script can tell from the status whether the fonts match.
  return differ + onlyLeft + onlyRight > 0 ? 1 : ExitDone;
}
