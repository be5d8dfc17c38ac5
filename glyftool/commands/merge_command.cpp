// glyftool merge: the blank glyphs of a base font filled, code by code, from
// other fonts of its size and code type (with --prefer extra, their drawn
// glyphs replace the base's too). The base's header, blocks and order stay.
#include "glyftool/commands/command_support.h"
#include "glyftool/commands/commands.h"
#include "glyftool/support/editor_font_io.h"
#include "glyftool/support/font_output.h"
#include "glyftool/support/tool_report.h"

namespace {

std::string SizeText(int32_t width, int32_t height) { return std::to_string(width) + "x" + std::to_string(height); }

// 0 or 1 as an editor's header says; for files without one, what their
// codes are; -1 for glyphs named only by Unicode.
int32_t CodeTypeOf(const GlyphSet& set) {
  if (set.HasHeader) return set.Header.CodeType;
  if (set.Codes == CodeSpace::ByteCodes) return 0;
  if (set.Codes == CodeSpace::TwoByteCodes) return 1;
  return -1;
}

bool SamePixels(const Glyph& a, const Glyph& b) {
  for (int32_t y = 0; y < a.Height; y++)
    for (int32_t x = 0; x < a.Width; x++)
      if (PixelAt(a, x, y) != PixelAt(b, x, y)) return false;
  return true;
}

const char* CodeTypeName(int32_t codeType) { return codeType == 0 ? "1-byte codes" : "2-byte codes"; }

// An extra font that merge can take; false after saying why not.
bool FitsBase(const InputFont& extra, const InputFont& base) {
  const GlyphSet& set = extra.Set;
  if (set.Width != base.Set.Width || set.Height != base.Set.Height) {
    std::string size =
        set.Width == 0 ? std::string("glyphs of several sizes") : "glyphs of " + SizeText(set.Width, set.Height);
    SayProblem(extra.Path, 0,
               size + ", not the " + SizeText(base.Set.Width, base.Set.Height) + " of " + base.Path +
                   ": merge takes fonts of one size (glyftool resize makes them so)");
    return false;
  }
  int32_t codeType = CodeTypeOf(set);
  if (codeType < 0) {
    SayProblem(extra.Path, 0, "names its glyphs by Unicode, not by code: convert it with --encoding first");
    return false;
  }
  if (codeType != base.Set.Header.CodeType) {
    SayProblem(extra.Path, 0,
               std::string("has ") + CodeTypeName(codeType) + ", " + base.Path + " " +
                   CodeTypeName(base.Set.Header.CodeType) + ": merge takes fonts of one code type");
    return false;
  }
  return true;
}

}  // namespace

int RunMerge(const MergeOptions& options) {
  bool preferExtra = options.Prefer == "extra";
  if (!preferExtra && options.Prefer != "base") {
    SayProblem("--prefer " + options.Prefer, 0, "is base or extra");
    return ExitUsage;
  }
  if (!MayWriteTo(options.Output, FontFormat::Own)) return ExitUsage;
  InputFont base;
  if (!LoadEditorFont(options.Base, base)) return ExitBadInput;
  std::vector<InputFont> extras(options.Extras.size());
  for (size_t i = 0; i < options.Extras.size(); i++) {
    if (!LoadInputFont(options.Extras[i], InputOptions(), extras[i])) return ExitBadInput;
    if (!FitsBase(extras[i], base)) return ExitBadInput;
  }
  // --in-place writes over the base alone: an extra is never the result.
  for (const std::string& extra : options.Extras)
    if (options.InPlace && SameFile(options.Output, extra)) {
      SayProblem(options.Output, 0, "is an extra font of this merge: not written over (--in-place is for the base)");
      return ExitNotWritten;
    }
  if (!MayWriteOver(options.Output, options.Extras, false) ||
      !MayWriteOver(options.Output, {options.Base}, options.InPlace))
    return ExitNotWritten;

  Account account;
  account.PadBitsCleared = base.PadBitsSet;
  std::vector<GlyphLookup> lookups;
  for (const InputFont& extra : extras) {
    lookups.push_back(IndexGlyphs(extra.Set));
    account.PadBitsCleared += extra.PadBitsSet;
  }
  GlyphSet merged = base.Set;
  GlyphLookup baseLookup = IndexGlyphs(base.Set);
  int32_t filled = 0, replaced = 0, stillBlank = 0;
  for (Glyph& glyph : merged.Glyphs) {
    bool blank = IsBlank(glyph);
    if (blank || preferExtra) {
      // The first extra font, in the order given, with a drawn glyph wins.
      for (size_t i = 0; i < extras.size(); i++) {
        const Glyph* other = GlyphWithCode(extras[i].Set, lookups[i], glyph.Code);
        if (other == nullptr || IsBlank(*other)) continue;
        if (!SamePixels(*other, glyph)) {
          int32_t code = glyph.Code;
          glyph = *other;
          glyph.Code = code;
          if (blank)
            filled++;
          else
            replaced++;
        }
        blank = false;
        break;
      }
    }
    if (blank) stillBlank++;
    account.Written++;
  }
  // Drawn glyphs of the extra fonts at codes the base has no place for.
  for (size_t i = 0; i < extras.size(); i++) {
    int32_t outside = 0;
    for (const Glyph& glyph : extras[i].Set.Glyphs)
      if (!IsBlank(glyph) && GlyphWithCode(base.Set, baseLookup, glyph.Code) == nullptr) outside++;
    if (outside == 0) continue;
    account.NoPlace += outside;
    account.Notes.push_back(options.Extras[i] + ": " + Counted(outside, "drawn glyph") +
                            " at codes the base has no place for");
  }
  account.Notes.push_back("merge: " + Counted(filled, "blank glyph") + " filled, " + std::to_string(replaced) +
                          " replaced, " + std::to_string(stillBlank) + " still blank");
  if (!WriteEditorFont(options.Output, merged, options.InPlace && SameFile(options.Output, options.Base)))
    return ExitNotWritten;
  PrintAccount(options.Output, account);
  return FinishedStatus(account, options.Strict);
}
