// glyftool convert: any reader to any writer, and --pair, which splits a
// mixed-width source into the half-width and the 2-byte-code font a device
// uses together.
#include <algorithm>
#include <cstring>

#include "fontfile/font_limits.h"
#include "glyftool/commands/command_support.h"
#include "glyftool/commands/commands.h"
#include "glyftool/formats/gzip_stream.h"
#include "glyftool/support/conversion.h"
#include "glyftool/support/editor_font_io.h"
#include "glyftool/support/font_output.h"
#include "glyftool/support/tool_report.h"

namespace {

// --text picks code points, which only the outputs named by them take.
constexpr const char* TextChoosesCells =
    "chooses the glyphs of a console font or raw cells; for the editors' fonts, glyftool subset --text keeps a "
    "text's glyphs";

bool EndsWithGz(const std::string& name) {
  return name.size() > 3 && name.compare(name.size() - 3, 3, ".gz") == 0;
}


// Everything one conversion works with.
struct Conversion {
  const ConvertOptions* Options = nullptr;
  InputFont Source;
  bool HaveTemplate = false;
  InputFont Template;
  Encoding Chosen;
  // The source's own charset, read without an encoding given.
  Encoding OwnCharset;
  CodeNaming Naming;
  std::vector<int32_t> Codes;
  int16_t CellWidth = 0;
  int16_t CellHeight = 0;
  Account Counts;
};

int8_t CodeTypeFor(const Conversion& job) {
  const GlyphSet& set = job.Source.Set;
  if (set.HasHeader) return set.Header.CodeType;
  // Glyphs found through their code points (a console font's table, an X
  // font's charset) go to the codes of the encoding named, whatever their
  // positions in the source.
  bool byCodePoints = set.Codes == CodeSpace::UnicodeOnly ||
                      std::any_of(set.Glyphs.begin(), set.Glyphs.end(), [](const Glyph& g) { return !g.Unicode.empty(); });
  if (job.Naming.Chosen != nullptr && byCodePoints) return job.Naming.Chosen->TwoByte ? 1 : 0;
  if (set.Codes == CodeSpace::ByteCodes) return 0;
  if (set.Codes == CodeSpace::TwoByteCodes) return 1;
  if (job.Naming.Chosen != nullptr) return job.Naming.Chosen->TwoByte ? 1 : 0;
  for (const Glyph& glyph : set.Glyphs)
    if (!glyph.Unicode.empty() && glyph.Unicode.front() > 0xFF) return 1;
  return 0;
}

// The cell of the output: --cell, else the source's, else (glyphs of
// several sizes) the largest width and height, with a note.
void ChooseCell(Conversion& job, int16_t& width, int16_t& height) {
  width = job.CellWidth;
  height = job.CellHeight;
  if (width > 0) return;
  const GlyphSet& set = job.Source.Set;
  width = set.Width;
  height = set.Height;
  if (width > 0) return;
  for (const Glyph& glyph : set.Glyphs) {
    width = std::max(width, glyph.Width);
    height = std::max(height, glyph.Height);
  }
  job.Counts.Notes.push_back("glyphs of several sizes put in cells of " + std::to_string(width) + "x" +
                             std::to_string(height));
}

// The Name of a new own-format font: the source's font name, else its file's.
std::string DefaultName(const GlyphSet& set, const std::string& path) {
  std::string name = set.Family;
  if (name.empty()) {
    name = path.substr(path.rfind('/') + 1);
    name = name.substr(0, name.find('.'));
  }
  for (char& c : name)
    if (c == ' ') c = '_';
  return name.substr(0, 8);
}

// Blocks from the first one at code 0 on would hide themselves in wideglyf;
// their glyphs stay in the file as the bytes after the glyphs.
void DropBlocksFromCodeZero(std::vector<CodeBlock>& blocks, Account& account) {
  auto zero = std::find_if(blocks.begin(), blocks.end(), [](const CodeBlock& b) { return b.Start == 0; });
  if (zero == blocks.end()) return;
  account.Notes.push_back(std::to_string(blocks.end() - zero) +
                          " blocks dropped from the first one at code 0 (wideglyf never shows them)");
  blocks.erase(zero, blocks.end());
}

BlockPlanKind PlanKindOf(const std::string& plan) {
  return plan == "per-lead" ? BlockPlanKind::PerLead : BlockPlanKind::Exact;
}

// Plans the blocks for the codes given; false after saying why there are too many.
bool PlanTwoByteBlocks(Conversion& job, const std::vector<int32_t>& codes, std::vector<CodeBlock>& blocks,
                       const std::string& output) {
  if (codes.size() > static_cast<size_t>(MaxWideCodes)) {
    bool pair = job.Options->Pair.size() == 2;
    SayProblem(output, 0, "not written: " + TooManyCodes(static_cast<int64_t>(codes.size()), pair ? FewerCodesHint : SplitHint));
    return false;
  }
  if (codes.empty()) {
    SayProblem(output, 0, "not written: no code of the source has a place in a 2-byte-code font");
    return false;
  }
  int32_t fillers = 0;
  blocks = PlanBlocks(codes, PlanKindOf(job.Options->Plan), MaxCodeBlocks, fillers);
  return true;
}

// The own-format font the conversion writes, planned from the template, the
// source's own header, or the codes the source has.
bool PlanOwnFont(Conversion& job, const std::string& output, OwnFontPlan& plan) {
  const ConvertOptions& options = *job.Options;
  const GlyphSet& set = job.Source.Set;
  if (job.HaveTemplate) {
    plan.Header = job.Template.Set.Header;
    plan.Blocks = job.Template.Set.Blocks;
  } else if (set.HasHeader) {
    plan.Header = set.Header;
    plan.Blocks = set.Blocks;
    plan.Trailing = set.Trailing;
  } else {
    int16_t width = 0, height = 0;
    ChooseCell(job, width, height);
    if (width > 127 || height > 127) {
      SayProblem(output, 0, "not written: glyph size " + std::to_string(width) + "x" + std::to_string(height) +
                                ": the editors take widths and heights of 1 to 127");
      return false;
    }
    plan.Header = MakeFontHeader("", DefaultName(set, job.Source.Path).c_str(), width, height, CodeTypeFor(job));
  }
  int16_t wantWidth = job.CellWidth > 0 && !job.HaveTemplate ? job.CellWidth : plan.Header.XSize;
  int16_t wantHeight = job.CellWidth > 0 && !job.HaveTemplate ? job.CellHeight : plan.Header.YSize;
  if (wantWidth > 127 || wantHeight > 127) {
    SayProblem(output, 0, "not written: glyph size " + std::to_string(wantWidth) + "x" + std::to_string(wantHeight) +
                              ": the editors take widths and heights of 1 to 127");
    return false;
  }
  if (job.CellWidth > 0 && !job.HaveTemplate) {
    plan.Header.XSize = static_cast<int8_t>(job.CellWidth);
    plan.Header.YSize = static_cast<int8_t>(job.CellHeight);
  }
  // The fields carry no terminating zero of their own; HeaderFieldsFit has
  // checked that the texts fit.
  if (!options.Id.empty()) {
    std::memset(plan.Header.ID, 0, sizeof plan.Header.ID);
    std::memcpy(plan.Header.ID, options.Id.data(), std::min(options.Id.size(), sizeof plan.Header.ID));
  }
  if (!options.Name.empty()) {
    std::memset(plan.Header.Name, 0, sizeof plan.Header.Name);
    std::memcpy(plan.Header.Name, options.Name.data(), std::min(options.Name.size(), sizeof plan.Header.Name));
  }
  plan.WantedCodes = job.Codes;
  if (plan.Header.CodeType == 1) {
    if (!job.HaveTemplate && !set.HasHeader) {
      SourceGlyphs probe = PrepareSource(set, job.Naming);
      std::vector<int32_t> codes = job.Codes.empty() ? TwoByteCodesOf(probe, job.Naming, 1, job.Counts) : job.Codes;
      codes.erase(std::remove(codes.begin(), codes.end(), 0), codes.end());
      if (!PlanTwoByteBlocks(job, codes, plan.Blocks, output)) return false;
      plan.WantedCodes = codes;
    }
    DropBlocksFromCodeZero(plan.Blocks, job.Counts);
  }
  std::string limit = LimitProblem(plan.Header, plan.Header.CodeType == 1 ? plan.Blocks : std::vector<CodeBlock>());
  if (!limit.empty()) {
    SayProblem(output, 0, "not written: " + limit);
    return false;
  }
  return true;
}

// True when the output may replace an input, keeping its backup.
bool WritesInPlace(const Conversion& job, const std::string& output) {
  return job.Options->InPlace && (SameFile(output, job.Source.Path) ||
                                  (job.HaveTemplate && SameFile(output, job.Template.Path)));
}

bool WriteResult(Conversion& job, const std::string& output, std::vector<uint8_t> bytes) {
  if (EndsWithGz(output)) bytes = Gzip(bytes);
  return WriteOutputFile(output, bytes, WritesInPlace(job, output));
}

// A BDF's text, the largest output by far, goes out as it is made; gzipped,
// it is made whole first.
bool WriteBdfResult(Conversion& job, const std::string& output, const GlyphSet& set) {
  if (EndsWithGz(output)) return WriteResult(job, output, WriteBdf(set));
  return WriteOutputPieces(
      output, [&set](const TakePiece& take) { return WriteBdfPieces(set, take); }, WritesInPlace(job, output));
}

// A conversion that came to no glyph writes nothing, whatever the format: a
// BDF or .hex of none is no font, and an editors' font of blanks from codes
// the source has none of is none either. A source of no glyphs may still
// become a blank editors' font.
bool NothingToWrite(const Conversion& job, FontFormat target, const std::string& output) {
  if (job.Counts.Written > 0) return false;
  if (target == FontFormat::Own && job.Codes.empty()) return false;
  SayProblem(output, 0, "not written: no glyphs to write");
  return true;
}

// The account of a conversion written, and the status it comes to.
int Accounted(Conversion& job, const std::string& output) {
  PrintAccount(output, job.Counts);
  return FinishedStatus(job.Counts, job.Options->Strict);
}

// Names the glyphs of a source in a 2-byte national set by their code points
// through it, as ReadOwnCharset read it, and takes Unicode as the encoding;
// false for any other source.
bool ReadAsUnicode(Conversion& job) {
  const Encoding* charsetTable = job.Naming.OwnCharset;
  if (charsetTable == nullptr || !charsetTable->TwoByte) return false;
  std::string problem;
  if (!LoadEncoding("ucs2", job.Chosen, problem)) return false;
  job.Naming.Chosen = &job.Chosen;
  const GlyphSet& set = job.Source.Set;
  NameThroughCharset(job.Source.Set, XCharsetNamed(set.Registry, set.CharsetEncoding), *charsetTable, job.Naming,
                     job.Counts);
  return true;
}

int ConvertToOne(Conversion& job, FontFormat target) {
  const std::string& output = job.Options->Output;
  SourceGlyphs source = PrepareSource(job.Source.Set, job.Naming);
  std::vector<uint8_t> bytes;
  int16_t width = 0, height = 0;
  switch (target) {
    case FontFormat::Own: {
      OwnFontPlan plan;
      if (!PlanOwnFont(job, output, plan)) return ExitNotWritten;
      SetAsideUnchosen(source, job.Naming, job.Codes, OutputNames::FontCodes, job.Counts);
      bytes = BuildOwnFont(source, job.Naming, plan, job.Counts);
      break;
    }
    case FontFormat::Bdf: {
      SetAsideUnchosen(source, job.Naming, job.Codes, OutputNames::SourceNames, job.Counts);
      // What the source had left is counted as it is named, all that was
      // needed of it: its glyphs go before the BDF's text is made.
      GlyphSet named = NamedForBdf(source, job.Naming, job.Counts, &job.Source.Set);
      job.Source.Set.Glyphs = std::vector<Glyph>();
      source = SourceGlyphs();
      if (NothingToWrite(job, target, output)) return ExitNotWritten;
      if (!WriteBdfResult(job, output, named)) return ExitNotWritten;
      return Accounted(job, output);
    }
    case FontFormat::Hex: {
      SetAsideUnchosen(source, job.Naming, job.Codes, OutputNames::CodePoints, job.Counts);
      GlyphSet set = NamedByUnicode(source, job.Naming, job.Counts);
      bytes = WriteHex(set);
      // A .hex file says nothing of its height, and its readers take 16 rows.
      int16_t rows = set.Glyphs.empty() ? HexRows : set.Glyphs.front().Height;
      if (rows != HexRows) {
        int16_t widest = 0;
        for (const Glyph& glyph : set.Glyphs) widest = std::max(widest, glyph.Width);
        job.Counts.Notes.push_back("glyphs written " + std::to_string(rows) + " rows high, not the usual " +
                                   std::to_string(HexRows) + ": read the file back with --cell " +
                                   std::to_string(widest) + "x" + std::to_string(rows));
      }
      break;
    }
    case FontFormat::Psf1:
    case FontFormat::Psf2:
    case FontFormat::Raw: {
      ChooseCell(job, width, height);
      // A console font's positions are no 2-byte codes: an X font of a
      // national set goes in by the code points its charset gives its glyphs.
      if (target != FontFormat::Raw && job.Naming.Chosen == nullptr && ReadAsUnicode(job)) {
        source = PrepareSource(job.Source.Set, job.Naming);
      }
      // A source that names its glyphs only by Unicode, with no encoding to
      // give them codes or with Unicode for one, becomes a console font that
      // its Unicode table names: each glyph once, not a slot a code point;
      // raw cells have no table and keep the code points as positions.
      bool unicode = job.Naming.Chosen == nullptr || job.Naming.Chosen->Name == "ucs2";
      bool packed = target != FontFormat::Raw && source.ByUnicode && unicode;
      OutputNames names = packed ? OutputNames::CodePoints : OutputNames::FontCodes;
      std::vector<int32_t> chosen = job.Codes;
      if (!job.Options->Text.empty()) {
        if (!chosen.empty()) {
          SayProblem("convert", 0, "give --codes or --text, not both");
          return ExitUsage;
        }
        if (!CodesOfText(job.Options->Text, job.Naming, names, chosen, job.Counts)) return ExitBadInput;
      }
      SetAsideUnchosen(source, job.Naming, chosen, names, job.Counts);
      std::string refusal;
      if (target == FontFormat::Raw) {
        // Raw cells are positions alone: their characters are no one's.
        job.Naming.OwnCharset = nullptr;
        RawLayout layout;
        layout.Width = width;
        layout.Height = height;
        layout.First = job.Options->First;
        GlyphSet set = NamedByPosition(source, job.Naming, width, height, layout.First, job.Counts);
        FillGaps(set, layout.First, set.Glyphs.empty() ? 0 : set.Glyphs.back().Code + 1, chosen, job.Naming,
                 job.Counts);
        refusal = RawWriteRefusal(set, layout);
        if (refusal.empty()) bytes = WriteRaw(set, layout);
      } else {
        int version = target == FontFormat::Psf1 ? 1 : 2;
        GlyphSet set;
        if (packed) {
          set = PackedForConsole(source, width, height, chosen, job.Counts);
        } else {
          set = NamedByPosition(source, job.Naming, width, height, 0, job.Counts);
          FillGaps(set, 0, set.Glyphs.empty() ? 0 : ConsoleSlots(set.Glyphs.back().Code), chosen, job.Naming,
                   job.Counts);
        }
        refusal = PsfWriteRefusal(set, version);
        if (refusal.empty()) {
          bytes = WritePsf(set, version);
          std::string slots = std::to_string(set.Glyphs.size()) + " glyphs of " + std::to_string(width) + "x" +
                              std::to_string(height);
          if (set.Glyphs.size() > 512) slots += "; a console loads at most 512";
          job.Counts.Notes.push_back("written as PSF" + std::to_string(version) + " (" + slots + ")");
        }
      }
      if (!refusal.empty()) {
        SayProblem(output, 0, "not written: " + refusal);
        return ExitNotWritten;
      }
      break;
    }
    case FontFormat::Png:
    case FontFormat::Pcf:
    case FontFormat::Outline:
      SayProblem(output, 0, std::string("not written: ") + InfoOf(target)->NotWritten);
      return ExitUsage;
    case FontFormat::Unknown:
      return ExitUsage;
  }
  CountUnplaced(source, job.Counts);
  if (NothingToWrite(job, target, output)) return ExitNotWritten;
  if (!WriteResult(job, output, std::move(bytes))) return ExitNotWritten;
  return Accounted(job, output);
}

// The half-width font takes the 1-byte codes, in the narrowest cell; the
// 2-byte-code font the rest, in the widest.
int ConvertToPair(Conversion& job) {
  const std::string& half = job.Options->Pair[0];
  const std::string& wide = job.Options->Pair[1];
  const GlyphSet& set = job.Source.Set;
  if (set.Glyphs.empty()) {
    SayProblem(job.Source.Path, 0, "holds no glyphs");
    return ExitBadInput;
  }
  int16_t narrow = set.Glyphs.front().Width, widest = 0, height = 0;
  for (const Glyph& glyph : set.Glyphs) {
    narrow = std::min(narrow, glyph.Width);
    widest = std::max(widest, glyph.Width);
    height = std::max(height, glyph.Height);
  }
  SourceGlyphs source = PrepareSource(set, job.Naming);
  OwnFontPlan halfPlan;
  halfPlan.Header = MakeFontHeader(job.Options->Id.c_str(),
                                   (job.Options->Name.empty() ? DefaultName(set, job.Source.Path) : job.Options->Name).c_str(), narrow,
                                   height, 0);
  std::string limit = LimitProblem(halfPlan.Header, {});
  if (!limit.empty()) {
    SayProblem(half, 0, "not written: " + limit);
    return ExitNotWritten;
  }
  OwnFontPlan widePlan;
  widePlan.Header = halfPlan.Header;
  widePlan.Header.XSize = static_cast<int8_t>(widest);
  widePlan.Header.CodeType = 1;
  std::vector<int32_t> codes = TwoByteCodesOf(source, job.Naming, 0x100, job.Counts);
  if (!job.Codes.empty()) {
    for (int32_t code : job.Codes)
      if (code < 0x100) halfPlan.WantedCodes.push_back(code);
    // A half-width font with no code chosen is all blank fillers.
    if (halfPlan.WantedCodes.empty()) halfPlan.WantedCodes.push_back(-1);
    std::vector<int32_t> chosen;
    std::set_intersection(codes.begin(), codes.end(), job.Codes.begin(), job.Codes.end(), std::back_inserter(chosen));
    codes = chosen;
  }
  // A pair exists for sources too big for one font: what exceeds the 2-byte
  // font's codes is reported as having no place, the lowest codes kept.
  if (codes.size() > static_cast<size_t>(MaxWideCodes)) {
    job.Counts.Notes.push_back(std::to_string(codes.size() - MaxWideCodes) + " codes from " +
                               HexCode(codes[MaxWideCodes]) + " on left out: a 2-byte-code font holds 32767");
    codes.resize(MaxWideCodes);
  }
  if (!PlanTwoByteBlocks(job, codes, widePlan.Blocks, wide)) return ExitNotWritten;
  widePlan.WantedCodes = std::move(codes);
  limit = LimitProblem(widePlan.Header, widePlan.Blocks, FewerCodesHint);
  if (!limit.empty()) {
    SayProblem(wide, 0, "not written: " + limit);
    return ExitNotWritten;
  }
  SetAsideUnchosen(source, job.Naming, job.Codes, OutputNames::FontCodes, job.Counts);
  std::vector<uint8_t> halfFont = BuildOwnFont(source, job.Naming, halfPlan, job.Counts);
  std::vector<uint8_t> wideFont = BuildOwnFont(source, job.Naming, widePlan, job.Counts);
  CountUnplaced(source, job.Counts);
  if (!WriteResult(job, half, std::move(halfFont)) || !WriteResult(job, wide, std::move(wideFont)))
    return ExitNotWritten;
  PrintAccount(half + " and " + wide, job.Counts);
  return FinishedStatus(job.Counts, job.Options->Strict);
}

}  // namespace

int RunConvert(const ConvertOptions& options) {
  Conversion job;
  job.Options = &options;
  bool haveEncoding = false;
  if (int status = LoadEncodingOption(options.Encoding, job.Chosen, haveEncoding)) return status;
  if (haveEncoding) job.Naming.Chosen = &job.Chosen;
  InputOptions input;
  FontFormat target = FontFormat::Unknown;
  if (!ParseFormatOption(options.From, input.From) || !ParseFormatOption(options.To, target)) return ExitUsage;
  if (!options.Cell.empty() && !ParseCell(options.Cell, job.CellWidth, job.CellHeight)) return ExitUsage;
  input.CellWidth = job.CellWidth;
  input.CellHeight = job.CellHeight;
  input.First = options.First;
  if (!ParseCodesOption(options.Codes, job.Codes)) return ExitUsage;
  if (!HeaderFieldsFit(options.Id, options.Name)) return ExitUsage;
  bool pair = options.Pair.size() == 2;
  if (pair == !options.Output.empty()) {
    SayProblem("convert", 0, "give either -o OUT or --pair HALF WIDE");
    return ExitUsage;
  }
  if (!LoadInputFont(options.Input, input, job.Source)) return ExitBadInput;
  job.Counts.PadBitsCleared = job.Source.PadBitsSet;
  std::string unreadable = UnreadableCharset(job.Source.Set, job.Naming);
  if (!unreadable.empty()) {
    SayProblem(options.Input, 0, "not converted: " + unreadable);
    return ExitNotWritten;
  }
  NameByRegistry(job.Source.Set, job.Naming, job.Counts);
  ReadOwnCharset(job.Source.Set, job.Naming, job.OwnCharset);
  job.Counts.NoPlace = job.Source.Set.Unnamed;
  if (job.Source.Set.Unnamed > 0)
    job.Counts.Notes.push_back(Counted(job.Source.Set.Unnamed, "glyph") + " of " + options.Input +
                               (job.Source.Set.Unnamed == 1 ? " has" : " have") + " no code (ENCODING -1)");
  std::vector<std::string> inputs = {options.Input};
  if (!options.Encoding.Charmap.empty()) inputs.push_back(options.Encoding.Charmap);
  if (!options.Text.empty()) inputs.push_back(options.Text);
  if (!options.Template.empty()) {
    InputOptions own;
    own.From = FontFormat::Own;
    if (!LoadInputFont(options.Template, own, job.Template)) return ExitBadInput;
    job.HaveTemplate = true;
    inputs.push_back(options.Template);
  }
  if (pair && !options.Text.empty()) {
    SayProblem("--text", 0, TextChoosesCells);
    return ExitUsage;
  }
  if (pair) {
    if (options.Pair[0] == options.Pair[1] || SameFile(options.Pair[0], options.Pair[1])) {
      SayProblem(options.Pair[0], 0, "names both fonts of the pair: give two files");
      return ExitUsage;
    }
    for (const std::string& output : options.Pair)
      if (!MayNameEditorFont(output) || !MayWriteTo(output, FontFormat::Own)) return ExitUsage;
    for (const std::string& output : options.Pair)
      if (!MayWriteOver(output, inputs, options.InPlace) || !MayCreateBeside(output)) return ExitNotWritten;
    return ConvertToPair(job);
  }
  if (!MayWriteOver(options.Output, inputs, options.InPlace)) return ExitNotWritten;
  if (target == FontFormat::Unknown) target = FormatOfName(options.Output);
  if (target == FontFormat::Unknown) target = FontFormat::Own;
  bool cells = target == FontFormat::Psf1 || target == FontFormat::Psf2 || target == FontFormat::Raw;
  if (!options.Text.empty() && !cells) {
    SayProblem("--text", 0, TextChoosesCells);
    return ExitUsage;
  }
  if (target == FontFormat::Own && !MayNameEditorFont(options.Output)) return ExitUsage;
  if (!MayWriteTo(options.Output, target)) return ExitUsage;
  return ConvertToOne(job, target);
}

int ConvertMadeFont(const ConvertOptions& options, InputFont source, const Encoding* encoding,
                    const std::vector<int32_t>& codes, const Account& counts) {
  Conversion job;
  job.Options = &options;
  if (encoding != nullptr) {
    job.Chosen = *encoding;
    job.Naming.Chosen = &job.Chosen;
  }
  FontFormat target = FontFormat::Unknown;
  if (!ParseFormatOption(options.To, target)) return ExitUsage;
  if (!options.Cell.empty() && !ParseCell(options.Cell, job.CellWidth, job.CellHeight)) return ExitUsage;
  job.Source = std::move(source);
  job.Codes = codes;
  job.Counts = counts;
  if (!MayWriteOver(options.Output, {job.Source.Path}, false)) return ExitNotWritten;
  if (target == FontFormat::Unknown) target = FormatOfName(options.Output);
  if (target == FontFormat::Unknown) target = FontFormat::Own;
  return ConvertToOne(job, target);
}
