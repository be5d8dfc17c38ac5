// glyftool new: a blank font that the editors open, its 2-byte codes from an
// encoding, a list, or another font's block table.
#include <algorithm>

#include "fontfile/font_limits.h"
#include "glyftool/commands/command_support.h"
#include "glyftool/commands/commands.h"
#include "glyftool/support/conversion.h"
#include "glyftool/support/editor_font_io.h"
#include "glyftool/support/font_output.h"
#include "glyftool/support/tool_report.h"

// Builds a blank font in memory and writes it in the editors' own format. The options and the
// output path are checked before any input is loaded, so a usage mistake costs no reading. A wide
// font then gets its block table, either copied from another font or planned from a list of codes,
// while a half font has none. The finished header and blocks must pass LimitProblem before blank
// glyphs are added, one for each code, and the file is written last, so a refused font leaves no
// output.
int RunNew(const NewOptions& options) {
  // Equal covers both mistakes at once: neither option given, and both.
  if (options.Half == options.Wide) {
    SayProblem("new", 0, "give one of --half and --wide");
    return ExitUsage;
  }
  int16_t width = 0, height = 0;
  if (!ParseCell(options.Size, width, height)) return ExitUsage;
  // Counts how many sources of codes were named, each true test adding 1; a wide font needs
  // exactly one.
  int given = !options.Encoding.Name.empty() + !options.Encoding.Charmap.empty() + !options.Blocks.empty() +
              !options.BlocksFrom.empty();
  if (options.Half && given > 0 && options.Encoding.Name.empty() && options.Encoding.Charmap.empty()) {
    SayProblem("new", 0, "--blocks and --blocks-from are for --wide fonts");
    return ExitUsage;
  }
  if (options.Wide && given != 1) {
    SayProblem("new", 0, "a --wide font needs one of --encoding, --charmap, --blocks and --blocks-from");
    return ExitUsage;
  }
  if (!HeaderFieldsFit(options.Id, options.Name)) return ExitUsage;
  if (!MayNameEditorFont(options.Output) || !MayWriteTo(options.Output, FontFormat::Own)) return ExitUsage;
  std::vector<std::string> inputs;
  // Files this run reads are listed so that MayWriteOver can keep the output from replacing one of
  // them.
  if (!options.BlocksFrom.empty()) inputs.push_back(options.BlocksFrom);
  if (!options.Encoding.Charmap.empty()) inputs.push_back(options.Encoding.Charmap);
  if (!MayWriteOver(options.Output, inputs, false)) return ExitNotWritten;
  Encoding encoding;
  bool have = false;
  if (int status = LoadEncodingOption(options.Encoding, encoding, have)) return status;

  FontHeader header = MakeFontHeader(options.Id.c_str(), options.Name.c_str(), width, height, options.Wide ? 1 : 0);
  GlyphSet font;
  font.HasHeader = true;
  font.Header = header;
  Account account;
  if (options.Wide) {
    if (!options.BlocksFrom.empty()) {
      InputOptions own;
      own.From = FontFormat::Own;
      InputFont from;
      if (!LoadInputFont(options.BlocksFrom, own, from)) return ExitBadInput;
      if (from.Set.Header.CodeType != 1) {
        SayProblem(options.BlocksFrom, 0, "has no block table: not a 2-byte-code font");
        return ExitBadInput;
      }
      // Taken over as it stands, without PlanBlocks, so no fillers are counted for it.
      font.Blocks = from.Set.Blocks;
    } else {
      std::vector<int32_t> codes;
      if (have) {
        for (int32_t code : DefinedCodes(encoding))
          if (code >= 0x100) codes.push_back(code);
      } else if (!ParseCodesOption(options.Blocks, codes, "--blocks")) {
        return ExitUsage;
      }
      // Looks at the first code alone, which relies on the list being in ascending order.
      if (!have && !codes.empty() && codes.front() == 0) {
        SayProblem("--blocks " + options.Blocks, 0,
                   "holds code 0, where wideglyf ends its code table: no block may hold it");
        return ExitUsage;
      }
      if (have && codes.empty()) {
        SayProblem("--encoding " + encoding.Name, 0, "has no 2-byte codes for a --wide font");
        return ExitUsage;
      }
      // Checked before planning, so that the message can say how many to drop: 40000 codes are
      // 7233 too many.
      if (codes.size() > static_cast<size_t>(MaxWideCodes)) {
        SayProblem(options.Output, 0, "not written: " + Counted(static_cast<int64_t>(codes.size()), "code") + ", " +
                                          std::to_string(codes.size() - MaxWideCodes) +
                                          " more than the 32767 wideglyf takes (choose fewer with --blocks)");
        return ExitNotWritten;
      }
      int32_t fillers = 0;
      // Any plan other than per-lead is treated as exact. Codes the plan adds to fill out its
      // blocks come back in fillers.
      font.Blocks = PlanBlocks(codes, options.Plan == "per-lead" ? BlockPlanKind::PerLead : BlockPlanKind::Exact,
                               MaxCodeBlocks, fillers);
      account.BlankFillers = fillers;
    }
  }
  // Reached when the other font's table or the list of codes turns out empty.
  if (options.Wide && font.Blocks.empty()) {
    SayProblem(options.Output, 0, "not written: a 2-byte-code font needs a block of codes at least");
    return ExitNotWritten;
  }
  std::string limit = LimitProblem(header, options.Wide ? font.Blocks : std::vector<CodeBlock>());
  if (!limit.empty()) {
    SayProblem(options.Output, 0, "not written: " + limit);
    return ExitNotWritten;
  }
  int32_t glyphs = options.Wide ? WideFontCodes(font.Blocks) : 256;
  for (int32_t i = 0; i < glyphs; i++) font.Glyphs.push_back(BlankGlyph(-1, width, height));
  // Fillers are blank glyphs in the file too, but the account keeps them apart from the codes
  // asked for.
  account.Written = glyphs - account.BlankFillers;
  if (!WriteOutputFile(options.Output, WriteOwnFont(font), false)) return ExitNotWritten;
  PrintAccount(options.Output, account);
  return ExitDone;
}
