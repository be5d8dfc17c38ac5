// glyftool subset: only the glyphs that the firmware prints, named by a code
// list or by the characters of a text file, a 2-byte-code font's block table
// planned anew for them (or taken from another font), a half-width font
// keeping its 256 places with the other glyphs blanked.
#include <algorithm>
#include <cerrno>
#include <map>
#include <set>

#include "fontfile/font_limits.h"
#include "glyftool/commands/command_support.h"
#include "glyftool/commands/commands.h"
#include "glyftool/support/conversion.h"
#include "glyftool/support/editor_font_io.h"
#include "glyftool/support/font_output.h"
#include "glyftool/support/tool_report.h"

namespace {

// What a subset asks for and what it could not find.
struct Wanted {
  // Text codes end up sorted and free of duplicates; those of --codes stay as ParseCodesOption
  // leaves them.
  std::vector<int32_t> Codes;
  // Stays 0 with --codes, where no character has to be turned into a code.
  int32_t TextWithoutCode = 0;
  // Counts codes rather than characters: two characters of a text that share a code count once
  // here.
  int32_t WithoutGlyph = 0;
};

// The code of a text character: through the encoding, or through the other
// reading of a code where the encoding has one.
int32_t CodeOfCharacter(CodeNaming& naming, const std::map<uint32_t, int32_t>& aliases, uint32_t codePoint,
                        Account& account) {
  // The alias is tried only after the ordinary way fails, so it never overrides a code the naming
  // gives.
  int32_t code = CodeOfCodePoint(naming, codePoint, account);
  if (code >= 0) return code;
  auto alias = aliases.find(codePoint);
  if (alias == aliases.end()) return -1;
  account.Aliased++;
  account.Notes.push_back("alias: " + CodePointName(codePoint) + " took code " + HexCode(alias->second) +
                          ", the encoding's other reading of it");
  return alias->second;
}

bool CodesOfText(const SubsetOptions& options, CodeNaming& naming, Wanted& wanted, Account& account) {
  std::vector<uint32_t> characters;
  // Only a text that cannot be read makes this method fail; characters without a code are counted
  // and noted, and the subset goes on without them.
  if (!ReadTextCharacters(options.Text, characters)) return false;
  std::map<uint32_t, int32_t> aliases;
  // AliasOf leads from a code to its other code point, so it is turned round here. If two codes
  // share that code point, emplace keeps the first one met. With no encoding chosen the map stays
  // empty and no alias is found.
  if (naming.Chosen != nullptr)
    for (const auto& alias : naming.Chosen->AliasOf) aliases.emplace(alias.second, alias.first);
  std::string without;
  for (uint32_t codePoint : characters) {
    int32_t code = CodeOfCharacter(naming, aliases, codePoint, account);
    if (code < 0) {
      wanted.TextWithoutCode++;
      without += " " + CodePointName(codePoint);
      continue;
    }
    wanted.Codes.push_back(code);
  }
  if (!without.empty()) account.Notes.push_back("text characters with no code:" + without);
  // Sorted first because unique drops only neighbours that are equal. Duplicates do arise: a
  // character and an alias can lead to the same code.
  std::sort(wanted.Codes.begin(), wanted.Codes.end());
  wanted.Codes.erase(std::unique(wanted.Codes.begin(), wanted.Codes.end()), wanted.Codes.end());
  return true;
}

// The codes asked for that the font has a glyph for; the others are counted
// and named.
std::vector<int32_t> CodesInFont(const GlyphSet& font, const GlyphLookup& lookup, Wanted& wanted, Account& account) {
  // Keeps the order of wanted.Codes, so the codes of a text reach the block planner in ascending
  // order.
  std::vector<int32_t> kept;
  std::string without;
  for (int32_t code : wanted.Codes) {
    if (GlyphWithCode(font, lookup, code) != nullptr) {
      kept.push_back(code);
      continue;
    }
    wanted.WithoutGlyph++;
    without += " " + HexCode(code);
  }
  if (!without.empty()) account.Notes.push_back("codes with no glyph in the font:" + without);
  // A character of the text with no code is one the font cannot print either.
  account.NoSource = wanted.WithoutGlyph + wanted.TextWithoutCode;
  return kept;
}

// The block table of the subset of a 2-byte-code font; false after saying why.
bool PlanSubsetBlocks(const SubsetOptions& options, const std::vector<int32_t>& kept, std::vector<CodeBlock>& blocks) {
  // The conditional yields a temporary string, which the const reference keeps alive to the end of
  // the method.
  const std::string& plan = options.Blocks.empty() ? std::string("exact") : options.Blocks;
  if (plan.compare(0, 5, "from=") == 0) {
    InputFont from;
    if (!LoadEditorFont(plan.substr(5), from)) return false;
    if (from.Set.Header.CodeType != 1) {
      SayProblem(plan.substr(5), 0, "has no block table: not a 2-byte-code font");
      return false;
    }
    // The borrowed table is taken without regard to kept: it may lack some of those codes and
    // cover many others. RunSubset reports the first and fills the second with blanks.
    blocks = from.Set.Blocks;
    // wideglyf ends its code table at a block that starts at code 0.
    auto zero = std::find_if(blocks.begin(), blocks.end(), [](const CodeBlock& b) { return b.Start == 0; });
    // When no block starts at 0, zero is the end and nothing is erased.
    blocks.erase(zero, blocks.end());
    return true;
  }
  int32_t fillers = 0;
  // Anything but per-lead means exact here, since RunSubset has already refused unknown names. The
  // planner's filler count goes unused, as RunSubset counts the blanks while it lays the glyphs
  // out.
  blocks = PlanBlocks(kept, plan == "per-lead" ? BlockPlanKind::PerLead : BlockPlanKind::Exact, MaxCodeBlocks, fillers);
  return true;
}

}  // namespace

int RunSubset(const SubsetOptions& options) {
  // Equal means both empty or both given; exactly one source of codes is allowed.
  if (options.Codes.empty() == options.Text.empty()) {
    SayProblem("subset", 0, "give one of --codes LIST and --text FILE");
    return ExitUsage;
  }
  const std::string& plan = options.Blocks;
  if (!plan.empty() && plan != "exact" && plan != "per-lead" && plan.compare(0, 5, "from=") != 0) {
    SayProblem("--blocks " + plan, 0, "no such plan (exact, per-lead, from=FONT)");
    return ExitUsage;
  }
  if (!MayWriteTo(options.Output, FontFormat::Own)) return ExitUsage;
  Encoding encoding;
  bool haveEncoding = false;
  if (int status = LoadEncodingOption(options.Encoding, encoding, haveEncoding)) return status;
  CodeNaming naming;
  if (haveEncoding) naming.Chosen = &encoding;
  Account account;
  Wanted wanted;
  // A malformed code list ends the run before the font is read. The text waits until the output is
  // known to be allowed.
  if (!options.Codes.empty() && !ParseCodesOption(options.Codes, wanted.Codes)) return ExitUsage;

  InputFont source;
  if (!LoadEditorFont(options.Input, source)) return ExitBadInput;
  const GlyphSet& font = source.Set;
  bool wide = font.Header.CodeType == 1;
  // Even --blocks exact, the default for a 2-byte-code font, is refused here.
  if (!wide && !plan.empty()) {
    SayProblem("--blocks", 0, "is for 2-byte-code fonts: " + options.Input + " is a half-width font of 256 glyphs");
    return ExitUsage;
  }
  // Each file this run reads by name goes into the list, the font lending its block table
  // included, so the check of the output covers them all.
  std::vector<std::string> inputs = {options.Input};
  if (plan.compare(0, 5, "from=") == 0) inputs.push_back(plan.substr(5));
  if (!options.Text.empty()) inputs.push_back(options.Text);
  if (!options.Encoding.Charmap.empty()) inputs.push_back(options.Encoding.Charmap);
  if (!MayWriteOver(options.Output, inputs, options.InPlace)) return ExitNotWritten;
  if (!options.Text.empty() && !CodesOfText(options, naming, wanted, account)) return ExitBadInput;
  account.PadBitsCleared = source.PadBitsSet;

  GlyphLookup lookup = IndexGlyphs(font);
  std::vector<int32_t> kept = CodesInFont(font, lookup, wanted, account);
  // The codes counted as kept at the end. For a 2-byte-code font it is narrowed below to those
  // that found a place in the table.
  std::set<int32_t> keep(kept.begin(), kept.end());
  // The copy carries over the header, cell size and blocks; only the glyph list is built anew.
  GlyphSet subset = font;
  subset.Glyphs.clear();
  // A font of blanks alone is no subset of anything.
  if (kept.empty()) {
    SayProblem(options.Output, 0, "not written: none of the codes asked for has a glyph in " + options.Input);
    return ExitNotWritten;
  }
  if (wide) {
    if (!PlanSubsetBlocks(options, kept, subset.Blocks)) return ExitBadInput;
    // Guards against blocks that overlap: the first position of a code gets the glyph, a repeat
    // gets a blank.
    std::set<int32_t> placed;
    for (const CodeBlock& block : subset.Blocks) {
      if (block.Start == 0) break;
      // One glyph is added for each code of each block, in table order, so that a glyph's position
      // follows from the table. Block 0x8140-0x8143 with 0x8140 and 0x8142 kept gives two glyphs
      // written and two blank fillers; leaving out the blanks would shift 0x8142 to the place of
      // 0x8141.
      for (int32_t code = block.Start; code <= block.End; code++) {
        const Glyph* glyph = keep.count(code) > 0 ? GlyphWithCode(font, lookup, code) : nullptr;
        // The null test comes first, so placed gains only codes whose glyph is really copied.
        if (glyph != nullptr && placed.insert(code).second) {
          subset.Glyphs.push_back(*glyph);
          account.Written++;
        } else {
          subset.Glyphs.push_back(BlankGlyph(code, font.Width, font.Height));
          account.BlankFillers++;
        }
      }
    }
    std::vector<std::string> unplaced;
    for (int32_t code : kept)
      if (placed.count(code) == 0) unplaced.push_back(HexCode(code));
    if (!unplaced.empty()) {
      account.NoPlace += static_cast<int32_t>(unplaced.size());
      account.Notes.push_back(ListNote("glyph outside the block table had no place",
                                       "glyphs outside the block table had no place", unplaced));
    }
    if (placed.empty()) {
      // Only another font's table can leave them all out.
      std::string from = plan.compare(0, 5, "from=") == 0 ? plan.substr(5) : "the plan";
      SayProblem(options.Output, 0, "not written: none of the glyphs asked for lies in the block table of " + from);
      return ExitNotWritten;
    }
    // From here on a glyph the table had no room for counts as dropped, and the summary's kept
    // count matches what was written.
    keep = placed;
  } else {
    // One glyph out for each glyph in, in the same order, so each code keeps its position in the
    // font.
    for (const Glyph& glyph : font.Glyphs) {
      if (keep.count(glyph.Code) > 0) {
        subset.Glyphs.push_back(glyph);
        account.Written++;
      } else {
        subset.Glyphs.push_back(BlankGlyph(glyph.Code, font.Width, font.Height));
        account.BlankFillers++;
      }
    }
  }
  // Drawn counts the dropped glyphs that had lit pixels, which tells a real loss from blanks that
  // were empty already.
  int32_t dropped = 0, drawn = 0;
  for (const Glyph& glyph : font.Glyphs)
    if (keep.count(glyph.Code) == 0) {
      dropped++;
      if (!IsBlank(glyph)) drawn++;
    }
  std::string characters;
  if (!options.Text.empty())
    characters = ", " + Counted(wanted.WithoutGlyph, "text character") + " with no glyph, " +
                 std::to_string(wanted.TextWithoutCode) + " with no code";
  account.Notes.push_back("subset: " + Counted(static_cast<int64_t>(keep.size()), "glyph") + " kept, " +
                          std::to_string(dropped) + " dropped (" + std::to_string(drawn) + " of them drawn)" +
                          characters +
                          (wide ? ", " + Counted(static_cast<int64_t>(subset.Blocks.size()), "block") : ""));
  // Both conditions are needed: --in-place with an output that is some other file is passed on as
  // an ordinary write.
  if (!WriteEditorFont(options.Output, subset, options.InPlace && SameFile(options.Output, options.Input)))
    return ExitNotWritten;
  PrintAccount(options.Output, account);
  // Under --strict a single character or code that was not found gives ExitLoss, whatever
  // FinishedStatus would make of the account. Without it the account alone decides.
  bool missed = wanted.WithoutGlyph > 0 || wanted.TextWithoutCode > 0;
  return options.Strict && missed ? ExitLoss : FinishedStatus(account, options.Strict);
}
