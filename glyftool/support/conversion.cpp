// Finding, fitting and counting glyphs on their way from one format to another.
#include "glyftool/support/conversion.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "fontfile/font_limits.h"
#include "glyftool/model/utf8.h"
#include "glyftool/support/font_input.h"

namespace {

// Names a note lists before it says "...".
constexpr size_t NamedInNote = 8;

void NoteIdentity(CodeNaming& naming, Account& account) {
  if (naming.IdentityNoted) return;
  naming.IdentityNoted = true;
  account.Notes.push_back("codes taken as their own Unicode code points (no --encoding given)");
}

void NoteOwnCharset(CodeNaming& naming, Account& account) {
  if (naming.OwnCharsetNoted) return;
  naming.OwnCharsetNoted = true;
  account.Notes.push_back("codes read as Unicode in the source's charset, " + naming.OwnCharsetName +
                          " (no --encoding given)");
}

// True when an encoding was given and the code is none of its characters
// (nor another reading of one): no source could have a glyph for it.
bool NoCharacterAt(const CodeNaming& naming, int32_t code) {
  if (naming.Chosen == nullptr) return false;
  return UnicodeOfCode(*naming.Chosen, code) < 0 && naming.Chosen->AliasOf.count(code) == 0;
}

// How a note names a source glyph: its code point, else its code.
std::string GlyphName(const Glyph& glyph) {
  return glyph.Unicode.empty() ? HexCode(glyph.Code) : CodePointName(glyph.Unicode.front());
}

// A glyph the output takes; one set aside by --codes that an alias brings
// back is the output's after all.
const Glyph* Take(SourceGlyphs& source, const Glyph* glyph, Account& account) {
  if (glyph == nullptr) return nullptr;
  size_t index = static_cast<size_t>(glyph - source.Set->Glyphs.data());
  source.Used[index] = true;
  if (source.SetAside[index]) {
    source.SetAside[index] = false;
    account.LeftOut--;
  }
  return glyph;
}

}  // namespace

int32_t CodePointOf(CodeNaming& naming, int32_t code, Account& account) {
  if (naming.Chosen != nullptr) return UnicodeOfCode(*naming.Chosen, code);
  if (naming.OwnCharset != nullptr) {
    NoteOwnCharset(naming, account);
    return code < 0 ? -1 : UnicodeOfCode(*naming.OwnCharset, code + naming.OwnOffset);
  }
  NoteIdentity(naming, account);
  return code;
}

int32_t CodeOfCodePoint(CodeNaming& naming, uint32_t codePoint, Account& account) {
  if (naming.Chosen != nullptr) return CodeOfUnicode(*naming.Chosen, codePoint);
  if (naming.OwnCharset != nullptr) {
    NoteOwnCharset(naming, account);
    int32_t code = CodeOfUnicode(*naming.OwnCharset, codePoint);
    return code < 0 ? -1 : code - naming.OwnOffset;
  }
  NoteIdentity(naming, account);
  return codePoint <= 0xFFFF ? static_cast<int32_t>(codePoint) : -1;
}

void ReadOwnCharset(const GlyphSet& set, CodeNaming& naming, Encoding& storage) {
  if (naming.Chosen != nullptr || naming.OwnCharset != nullptr || set.Codes == CodeSpace::UnicodeOnly) return;
  XCharset charset = XCharsetNamed(set.Registry, set.CharsetEncoding);
  std::string problem;
  if (charset.Preset.empty() || !LoadEncoding(charset.Preset, storage, problem)) return;
  naming.OwnCharset = &storage;
  naming.OwnOffset = charset.Offset;
  naming.OwnCharsetName = set.Registry + "-" + set.CharsetEncoding + " through " + charset.Preset;
}

void NameByRegistry(GlyphSet& set, const CodeNaming& naming, Account& account) {
  if (naming.Chosen == nullptr || set.Codes == CodeSpace::UnicodeOnly) return;
  XCharset charset = XCharsetNamed(set.Registry, set.CharsetEncoding);
  // Codes already in the encoding named need no other reading.
  if (charset.Preset.empty() || (charset.Preset == naming.Chosen->Name && charset.Offset == 0)) return;
  Encoding registry;
  std::string problem;
  if (LoadEncoding(charset.Preset, registry, problem)) NameThroughCharset(set, charset, registry, naming, account);
}

void NameThroughCharset(GlyphSet& set, const XCharset& charset, const Encoding& registry, const CodeNaming& naming,
                        Account& account) {
  int32_t named = 0;
  for (Glyph& glyph : set.Glyphs) {
    if (glyph.Code < 0 || !glyph.Unicode.empty()) continue;
    int32_t codePoint = UnicodeOfCode(registry, glyph.Code + charset.Offset);
    if (codePoint < 0) continue;
    glyph.Unicode = {static_cast<uint32_t>(codePoint)};
    named++;
  }
  account.Notes.push_back("the source's " + set.Registry + "-" + set.CharsetEncoding + " codes read as Unicode through " +
                          charset.Preset + " (" + std::to_string(named) + " glyphs), to find their codes in " +
                          naming.Chosen->Name);
}

std::string UnreadableCharset(const GlyphSet& set, const CodeNaming& naming) {
  if (naming.Chosen == nullptr || set.Codes == CodeSpace::UnicodeOnly || set.Registry.empty()) return "";
  // The whole values, not the C strings up to a NUL they may hold.
  auto is = [](const std::string& value, const char* word) {
    return value.size() == std::strlen(word) && strcasecmp(value.c_str(), word) == 0;
  };
  // A font-specific charset's codes are whatever the user says they are.
  if (is(set.Registry, "ISO10646") || is(set.Registry, "FONTSPECIFIC") || is(set.CharsetEncoding, "FONTSPECIFIC"))
    return "";
  if (!XCharsetNamed(set.Registry, set.CharsetEncoding).Preset.empty()) return "";
  return "the source's codes are in " + set.Registry + "-" + set.CharsetEncoding +
         ", which no encoding preset reads: they are neither " + naming.Chosen->Name +
         " codes nor code points (convert it without --encoding to keep its codes)";
}

SourceGlyphs PrepareSource(const GlyphSet& set, const CodeNaming& naming) {
  SourceGlyphs source;
  source.Set = &set;
  source.Lookup = IndexGlyphs(set);
  source.ByUnicode =
      set.Codes == CodeSpace::UnicodeOnly || (naming.Chosen != nullptr && HasCodePoints(source.Lookup));
  source.Used.assign(set.Glyphs.size(), false);
  source.SetAside.assign(set.Glyphs.size(), false);
  return source;
}

namespace {

// What a font code finds in the source, before the output takes it.
struct FoundGlyph {
  const Glyph* Found = nullptr;
  int32_t CodePoint = -1;
  // Found through the code's other reading, that code point.
  bool ThroughAlias = false;
  uint32_t Alias = 0;
};

// The one lookup of a font code in the source, every output's: by code when
// the source has codes, else by the code's code point, else by its other
// reading where the encoding has one.
FoundGlyph LookUpCode(SourceGlyphs& source, CodeNaming& naming, int32_t code, Account& account) {
  const GlyphSet& set = *source.Set;
  FoundGlyph found;
  if (!source.ByUnicode) {
    found.Found = GlyphWithCode(set, source.Lookup, code);
    return found;
  }
  found.CodePoint = CodePointOf(naming, code, account);
  if (found.CodePoint >= 0) found.Found = GlyphWithUnicode(set, source.Lookup, static_cast<uint32_t>(found.CodePoint));
  if (found.Found != nullptr || naming.Chosen == nullptr) return found;
  auto alias = naming.Chosen->AliasOf.find(code);
  if (alias == naming.Chosen->AliasOf.end()) return found;
  found.Found = GlyphWithUnicode(set, source.Lookup, alias->second);
  found.ThroughAlias = found.Found != nullptr;
  found.Alias = alias->second;
  return found;
}

// The glyph found taken by the output, an alias counted and said.
const Glyph* TakeFound(SourceGlyphs& source, int32_t code, const FoundGlyph& found, Account& account) {
  if (found.Found == nullptr) return nullptr;
  if (found.ThroughAlias) {
    account.Aliased++;
    account.Notes.push_back(
        "alias: code " + HexCode(code) + " took the glyph of " + CodePointName(found.Alias) +
        (found.CodePoint >= 0 ? ", the source having none for " + CodePointName(found.CodePoint) : ""));
  }
  return Take(source, found.Found, account);
}

}  // namespace

const Glyph* FindSourceGlyph(SourceGlyphs& source, CodeNaming& naming, int32_t code, Account& account) {
  return TakeFound(source, code, LookUpCode(source, naming, code, account), account);
}

void FitBits(const Glyph& glyph, int16_t width, int16_t height, uint8_t* cell, Account& account) {
  if (CellChangesMetrics(glyph, width)) account.Respaced++;
  size_t rowBytes = static_cast<size_t>(RowBytesOf(width));
  if (glyph.Width == width && glyph.Height == height) {
    std::copy(glyph.Bits.begin(), glyph.Bits.begin() + std::min(glyph.Bits.size(), rowBytes * height), cell);
    return;
  }
  for (int32_t y = 0; y < glyph.Height; y++)
    for (int32_t x = 0; x < glyph.Width; x++) {
      if (!PixelAt(glyph, x, y)) continue;
      if (x < width && y < height)
        cell[static_cast<size_t>(y) * rowBytes + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      else
        account.PixelsClipped++;
    }
}

Glyph FitGlyph(const Glyph& glyph, int32_t code, int16_t width, int16_t height, Account& account) {
  if (glyph.Width == width && glyph.Height == height) {
    if (CellChangesMetrics(glyph, width)) account.Respaced++;
    Glyph same = glyph;
    same.Code = code;
    // In its cell the glyph is the cell: its origin at column 0, the cell's width its advance.
    same.OriginX = 0;
    same.Advance = -1;
    same.BoxWidth = -1;
    return same;
  }
  Glyph fitted = BlankGlyph(code, width, height);
  fitted.Unicode = glyph.Unicode;
  FitBits(glyph, width, height, fitted.Bits.data(), account);
  return fitted;
}

const char* const SplitHint = "keep fewer with --codes, or split the font with --pair";
const char* const FewerCodesHint = "keep fewer with --codes";

std::string TooManyCodes(int64_t codes, const char* hint) {
  return std::to_string(codes) + " codes, " + std::to_string(codes - MaxWideCodes) +
         " more than the 32767 wideglyf takes (" + hint + ")";
}

std::string LimitProblem(const FontHeader& header, const std::vector<CodeBlock>& blocks, const char* hint) {
  std::string size = HeaderSizeText(header);
  if (!GlyphSizeSupported(header)) return "glyph size " + size + ": the editors take widths and heights of 1 to 127";
  int32_t glyphBytes = ComputeGlyphGeometry(header).GlyphBytes;
  if (header.CodeType == 0) {
    int32_t bytes = HalfFontBytes(header);
    if (bytes > MaxHalfFontBytes)
      return "a half-width font of " + size + " glyphs (" + std::to_string(glyphBytes) + " bytes each) takes " +
             std::to_string(bytes) + " bytes, " + std::to_string(bytes - MaxHalfFontBytes) +
             " more than the 32000 slimglyf opens (at most 124 bytes a glyph)";
    return "";
  }
  if (glyphBytes > MaxWideGlyphBytes)
    return "a glyph of " + size + " takes " + std::to_string(glyphBytes) + " bytes, " +
           std::to_string(glyphBytes - MaxWideGlyphBytes) + " more than the 1023 wideglyf takes";
  if (blocks.size() > static_cast<size_t>(MaxCodeBlocks))
    return std::to_string(blocks.size()) + " code blocks, " + std::to_string(blocks.size() - MaxCodeBlocks) +
           " more than the 127 wideglyf takes";
  int64_t codes = 0;
  for (size_t b = 0; b < blocks.size(); b++) {
    if (blocks[b].Start == 0) return "block " + std::to_string(b) + " starts at code 0, where wideglyf ends its code table";
    if (blocks[b].End < blocks[b].Start) return "block " + std::to_string(b) + " ends before it starts";
    codes += blocks[b].End - blocks[b].Start + 1;
  }
  if (codes > MaxWideCodes) return TooManyCodes(codes, hint);
  return "";
}

std::vector<uint8_t> BuildOwnFont(SourceGlyphs& source, CodeNaming& naming, const OwnFontPlan& plan,
                                  Account& account) {
  std::vector<uint8_t> bytes = FontFileStart(plan.Header, plan.Header.CodeType == 1 ? &plan.Blocks : nullptr);
  int16_t width = plan.Header.XSize;
  int16_t height = plan.Header.YSize;
  size_t glyphBytes = static_cast<size_t>(ComputeGlyphGeometry(plan.Header).GlyphBytes);
  std::vector<CodeBlock> blocks = plan.Blocks;
  if (plan.Header.CodeType == 0) blocks = {CodeBlock{0, 255}};
  size_t count = 0;
  for (const CodeBlock& block : blocks) count += static_cast<size_t>(std::max(block.End - block.Start + 1, 0));
  std::vector<bool> wanted;
  if (!plan.WantedCodes.empty()) {
    wanted.assign(0x10000, false);
    for (int32_t code : plan.WantedCodes)
      if (code >= 0 && code <= 0xFFFF) wanted[static_cast<size_t>(code)] = true;
  }
  size_t glyphStart = bytes.size();
  // Every glyph starts blank; the ones found are fitted into their place.
  bytes.resize(glyphStart + count * glyphBytes + plan.Trailing.size(), 0);
  uint8_t* cell = bytes.data() + glyphStart;
  for (const CodeBlock& block : blocks)
    for (int32_t code = block.Start; code <= block.End; code++, cell += glyphBytes) {
      const Glyph* glyph = nullptr;
      bool asked = wanted.empty() || wanted[static_cast<size_t>(code)];
      if (asked) glyph = FindSourceGlyph(source, naming, code, account);
      if (glyph == nullptr) {
        if (asked && !NoCharacterAt(naming, code)) account.NoSource++;
        else account.BlankFillers++;
        continue;
      }
      FitBits(*glyph, width, height, cell, account);
      account.Written++;
    }
  std::copy(plan.Trailing.begin(), plan.Trailing.end(), bytes.end() - plan.Trailing.size());
  return bytes;
}

std::vector<int32_t> TwoByteCodesOf(SourceGlyphs& source, CodeNaming& naming, int32_t lowest, Account& account) {
  std::vector<int32_t> codes;
  const GlyphSet& set = *source.Set;
  lowest = std::max(lowest, 1);
  if (!source.ByUnicode) {
    for (const Glyph& glyph : set.Glyphs)
      if (glyph.Code >= lowest && glyph.Code <= 0xFFFF) codes.push_back(glyph.Code);
  } else if (naming.Chosen != nullptr) {
    // Only the codes drawn: the font holds no cell for the others, so none
    // of them is left blank.
    for (int32_t code : DefinedCodes(*naming.Chosen)) {
      if (code < lowest) continue;
      int32_t codePoint = UnicodeOfCode(*naming.Chosen, code);
      bool drawn = codePoint >= 0 && DrawsCodePoint(*source.Set, source.Lookup, static_cast<uint32_t>(codePoint));
      auto alias = naming.Chosen->AliasOf.find(code);
      if (!drawn && alias != naming.Chosen->AliasOf.end()) drawn = DrawsCodePoint(*source.Set, source.Lookup, alias->second);
      if (drawn) codes.push_back(code);
    }
  } else {
    NoteIdentity(naming, account);
    for (const Glyph& glyph : set.Glyphs)
      for (uint32_t codePoint : glyph.Unicode)
        if (codePoint >= static_cast<uint32_t>(lowest) && codePoint <= 0xFFFF)
          codes.push_back(static_cast<int32_t>(codePoint));
  }
  std::sort(codes.begin(), codes.end());
  codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
  return codes;
}

void CountUnplaced(const SourceGlyphs& source, Account& account) {
  // Only the names a note shows are made: a pair of fonts from Unifont
  // leaves tens of thousands of glyphs behind.
  std::vector<std::string> named;
  size_t unplaced = 0;
  for (size_t i = 0; i < source.Used.size(); i++) {
    const Glyph& glyph = source.Set->Glyphs[i];
    if (source.Used[i] || LitPixels(glyph) == 0) continue;
    if (unplaced++ < NamedInNote) named.push_back(GlyphName(glyph));
  }
  if (unplaced == 0) return;
  account.NoPlace += static_cast<int32_t>(unplaced);
  account.Notes.push_back(ListNote("glyph had no place", "glyphs had no place", named, unplaced));
}

std::string ListNote(const std::string& one, const std::string& many, const std::vector<std::string>& names,
                     size_t count) {
  if (count < names.size()) count = names.size();
  std::string note = std::to_string(count) + " " + (count == 1 ? one : many) + ":";
  for (size_t i = 0; i < names.size() && i < NamedInNote; i++) note += " " + names[i];
  if (count > NamedInNote) note += " ...";
  return note;
}

bool ReadTextCharacters(const std::string& path, std::vector<uint32_t>& characters) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, bytes)) return false;
  std::vector<uint32_t> text;
  std::string problem;
  if (!DecodeUtf8(std::string(bytes.begin(), bytes.end()), text, problem)) {
    SayProblem(path, 0, problem);
    return false;
  }
  std::set<uint32_t> seen;
  for (uint32_t codePoint : text) {
    if (codePoint < 0x20 || codePoint == 0x7F || codePoint == 0xFEFF) continue;
    if (seen.insert(codePoint).second) characters.push_back(codePoint);
  }
  if (characters.empty()) {
    SayProblem(path, 0, "holds no character to print");
    return false;
  }
  return true;
}

bool CodesOfText(const std::string& path, CodeNaming& naming, OutputNames names, std::vector<int32_t>& codes,
                 Account& account) {
  std::vector<uint32_t> characters;
  if (!ReadTextCharacters(path, characters)) return false;
  std::vector<std::string> uncoded;
  for (uint32_t codePoint : characters) {
    int32_t code = names == OutputNames::CodePoints ? static_cast<int32_t>(codePoint)
                                                     : CodeOfCodePoint(naming, codePoint, account);
    if (code < 0)
      uncoded.push_back(CodePointName(codePoint));
    else
      codes.push_back(code);
  }
  std::sort(codes.begin(), codes.end());
  codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
  if (!uncoded.empty()) {
    // A character with no code is one the output cannot print.
    account.NoSource += static_cast<int32_t>(uncoded.size());
    std::string in = naming.Chosen != nullptr ? naming.Chosen->Name : "the output";
    account.Notes.push_back(ListNote("character of the text has no code in " + in,
                                     "characters of the text have no code in " + in, uncoded));
  }
  // Codes of nothing set every glyph aside, as a list of only those would.
  if (codes.empty()) codes.push_back(-1);
  return true;
}

GlyphSet NamedByUnicode(SourceGlyphs& source, CodeNaming& naming, Account& account) {
  GlyphSet named;
  named.Codes = CodeSpace::UnicodeOnly;
  named.Family = source.Set->Family;
  named.Ascent = source.Set->Ascent;
  std::vector<bool> taken(0x110000, false);
  for (size_t i = 0; i < source.Set->Glyphs.size(); i++) {
    if (source.SetAside[i]) continue;
    const Glyph& glyph = source.Set->Glyphs[i];
    int32_t codePoint = -1;
    if (source.ByUnicode || (!glyph.Unicode.empty() && naming.Chosen == nullptr))
      codePoint = glyph.Unicode.empty() ? -1 : static_cast<int32_t>(glyph.Unicode.front());
    else
      codePoint = CodePointOf(naming, glyph.Code, account);
    if (codePoint < 0 || codePoint > static_cast<int32_t>(MaxCodePoint) || taken[static_cast<size_t>(codePoint)])
      continue;
    taken[static_cast<size_t>(codePoint)] = true;
    source.Used[i] = true;
    // A glyph of no width has no pixels and no line to be written on.
    if (glyph.Width <= 0 || glyph.Height <= 0) continue;
    // A .hex glyph is as wide as its row's whole bytes, its origin at its left.
    if (CellChangesMetrics(glyph, RowBytesOf(glyph.Width) * 8)) account.Respaced++;
    Glyph copy = glyph;
    copy.Code = -1;
    copy.OriginX = 0;
    copy.Advance = -1;
    copy.BoxWidth = -1;
    copy.Unicode = {static_cast<uint32_t>(codePoint)};
    named.Glyphs.push_back(std::move(copy));
    account.Written++;
  }
  FindCellSize(named);
  return named;
}

GlyphSet NamedForBdf(SourceGlyphs& source, CodeNaming& naming, Account& account, GlyphSet* spent) {
  const GlyphSet& from = *source.Set;
  GlyphSet named;
  named.Codes = from.Codes;
  named.Family = from.Family;
  named.Ascent = from.Ascent;
  named.HasHeader = from.HasHeader;
  named.Header = from.Header;
  named.Blocks = from.Blocks;
  named.Trailing = from.Trailing;
  named.FontName = from.FontName;
  named.SizeLine = from.SizeLine;
  named.Properties = from.Properties;
  named.Names = spent != nullptr ? std::move(spent->Names) : std::string(from.Names);
  named.Registry = from.Registry;
  named.CharsetEncoding = from.CharsetEncoding;
  // How each glyph is named: by code point, by a code of the encoding given
  // (shifted into its X charset's form), or by the source's own code.
  enum class Naming { CodePoints, EncodingCodes, OwnCodes } how = Naming::OwnCodes;
  XCharset charset;
  bool positionsWithTable = !from.HasHeader && from.Registry.empty() && from.Codes != CodeSpace::UnicodeOnly &&
                            HasCodePoints(source.Lookup);
  if (naming.Chosen != nullptr && naming.Chosen->Name != "ucs2") {
    how = Naming::EncodingCodes;
    charset = XCharsetOf(naming.Chosen->Name);
    named.Registry = charset.Preset.empty() ? "FontSpecific" : charset.Registry;
    named.CharsetEncoding = charset.Preset.empty() ? "0" : charset.Encoding;
    named.Codes = naming.Chosen->TwoByte ? CodeSpace::TwoByteCodes : CodeSpace::ByteCodes;
    if (charset.Preset.empty())
      account.Notes.push_back("codes written in " + naming.Chosen->Name + ", which no X charset names: FontSpecific");
  } else if (from.Codes == CodeSpace::UnicodeOnly || naming.Chosen != nullptr || positionsWithTable) {
    how = Naming::CodePoints;
    named.Codes = CodeSpace::UnicodeOnly;
    // A Unicode source's own CHARSET_ENCODING is kept, as it said it.
    bool ownUnicode = from.Codes == CodeSpace::UnicodeOnly && !from.CharsetEncoding.empty();
    named.Registry = ownUnicode ? from.Registry : "ISO10646";
    named.CharsetEncoding = ownUnicode ? from.CharsetEncoding : "1";
    if (positionsWithTable) account.Notes.push_back("glyphs written at the code points the source's Unicode table names");
  }
  // Every glyph's names first, in one list (a glyph's from its start to the
  // next's), so that what had no place is counted while the glyphs still
  // stand where the source had them. An X font's own codes may reach far
  // beyond 16 bits.
  // A source found by code point takes its codes in the encoding as every
  // output does, code by code through the one lookup, so that a code whose
  // own reading the source lacks takes its other reading's glyph.
  std::vector<std::vector<int64_t>> codesOf;
  if (how == Naming::EncodingCodes && source.ByUnicode) {
    codesOf.resize(from.Glyphs.size());
    std::vector<int32_t> codes = DefinedCodes(*naming.Chosen);
    for (const auto& alias : naming.Chosen->AliasOf) codes.push_back(alias.first);
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    for (int32_t code : codes) {
      FoundGlyph found = LookUpCode(source, naming, code, account);
      if (found.Found == nullptr) continue;
      size_t index = static_cast<size_t>(found.Found - from.Glyphs.data());
      if (source.SetAside[index]) continue;
      TakeFound(source, code, found, account);
      codesOf[index].push_back(code);
    }
  }
  std::vector<int64_t> names;
  std::vector<size_t> namesFrom(from.Glyphs.size() + 1, 0);
  for (size_t i = 0; i < from.Glyphs.size(); i++) {
    namesFrom[i] = names.size();
    if (source.SetAside[i]) continue;
    const Glyph& glyph = from.Glyphs[i];
    if (how == Naming::OwnCodes) {
      names.push_back(glyph.Code);
    } else if (how == Naming::CodePoints) {
      // A source found by code point names its glyphs by them alone: the
      // code of a glyph without one (a blank cell of a national set's grid,
      // a console font's slot its table names no character for) is no code
      // point.
      if (from.Codes == CodeSpace::UnicodeOnly || !glyph.Unicode.empty() || source.ByUnicode || positionsWithTable)
        names.insert(names.end(), glyph.Unicode.begin(), glyph.Unicode.end());
      else
        names.push_back(CodePointOf(naming, glyph.Code, account));
    } else if (source.ByUnicode) {
      names.insert(names.end(), codesOf[i].begin(), codesOf[i].end());
    } else {
      names.push_back(glyph.Code);
    }
    for (size_t n = namesFrom[i]; n < names.size(); n++) {
      int64_t& name = names[n];
      if (how == Naming::EncodingCodes && name >= 0) name -= charset.Offset;
      if (name < 0) name = -1;
    }
  }
  namesFrom[from.Glyphs.size()] = names.size();
  // A name goes to the first glyph that has it, the rest lose it: found by
  // sorting where the names stand, which a font of tens of thousands of
  // glyphs can afford where a set of them all could not.
  {
    std::vector<uint32_t> at;
    at.reserve(names.size());
    for (size_t n = 0; n < names.size(); n++)
      if (names[n] >= 0) at.push_back(static_cast<uint32_t>(n));
    std::sort(at.begin(), at.end(), [&names](uint32_t a, uint32_t b) {
      return names[a] != names[b] ? names[a] < names[b] : a < b;
    });
    int64_t first = -1;
    for (uint32_t n : at) {
      if (names[n] == first) {
        names[n] = -1;
        continue;
      }
      first = names[n];
    }
  }
  // Each glyph's names, those that came to nothing at its end dropped: they
  // are no names at all.
  bool oneNameEach = true;
  size_t namesKept = 0;
  for (size_t i = 0; i < from.Glyphs.size(); i++) {
    size_t begin = namesFrom[i], end = namesFrom[i + 1];
    while (end > begin && names[end - 1] < 0) end--;
    namesFrom[i] = namesKept;
    size_t placed = 0;
    for (size_t n = begin; n < end; n++) {
      placed += names[n] >= 0 ? 1 : 0;
      names[namesKept++] = names[n];
    }
    if (placed > 0) source.Used[i] = true;
    oneNameEach = oneNameEach && placed <= 1;
  }
  names.resize(namesKept);
  namesFrom[from.Glyphs.size()] = namesKept;
  CountUnplaced(source, account);

  auto name = [&](Glyph& glyph, int64_t to) {
    if (how == Naming::CodePoints) {
      glyph.Code = -1;
      glyph.Unicode = {static_cast<uint32_t>(to)};
    } else {
      glyph.Code = static_cast<int32_t>(to);
    }
    account.Written++;
  };
  if (spent != nullptr && oneNameEach) {
    // A spent source's glyphs are named where they stand, each moved up
    // over those that had no place: the font's records are never held twice.
    std::vector<Glyph>& glyphs = spent->Glyphs;
    size_t kept = 0;
    for (size_t i = 0; i < glyphs.size(); i++) {
      if (namesFrom[i] == namesFrom[i + 1]) continue;
      int64_t to = names[namesFrom[i + 1] - 1];
      if (kept != i) glyphs[kept] = std::move(glyphs[i]);
      name(glyphs[kept++], to);
    }
    glyphs.resize(kept);
    named.Glyphs = std::move(glyphs);
  } else {
    named.Glyphs.reserve(from.Glyphs.size());
    for (size_t i = 0; i < from.Glyphs.size(); i++) {
      for (size_t n = namesFrom[i]; n < namesFrom[i + 1]; n++) {
        if (names[n] < 0) continue;
        // A spent source gives up the glyph for its last name instead of a copy.
        bool last = n + 1 == namesFrom[i + 1];
        named.Glyphs.push_back(spent != nullptr && last ? std::move(spent->Glyphs[i]) : from.Glyphs[i]);
        name(named.Glyphs.back(), names[n]);
      }
    }
  }
  auto before = [&](const Glyph& a, const Glyph& b) {
    return how == Naming::CodePoints ? a.Unicode.front() < b.Unicode.front() : a.Code < b.Code;
  };
  // A sort would take a buffer of half the font's records, to no end on
  // glyphs already in order.
  if (how != Naming::OwnCodes && !std::is_sorted(named.Glyphs.begin(), named.Glyphs.end(), before))
    std::stable_sort(named.Glyphs.begin(), named.Glyphs.end(), before);
  FindCellSize(named);
  return named;
}

GlyphSet NamedByPosition(SourceGlyphs& source, CodeNaming& naming, int16_t width, int16_t height, int32_t first,
                         Account& account) {
  GlyphSet named;
  named.Codes = CodeSpace::ByteCodes;
  named.Family = source.Set->Family;
  named.Ascent = source.Set->Ascent;
  std::vector<bool> taken(0x10000, false);
  for (size_t i = 0; i < source.Set->Glyphs.size(); i++) {
    if (source.SetAside[i]) continue;
    const Glyph& glyph = source.Set->Glyphs[i];
    int32_t code = glyph.Code;
    if (source.ByUnicode)
      code = glyph.Unicode.empty() ? -1 : CodeOfCodePoint(naming, glyph.Unicode.front(), account);
    if (code < first || code > 0xFFFF || taken[static_cast<size_t>(code)]) continue;
    taken[static_cast<size_t>(code)] = true;
    Glyph fitted = FitGlyph(glyph, code, width, height, account);
    // A console font's table, where the codes' characters are known.
    if (fitted.Unicode.empty() && (naming.Chosen != nullptr || naming.OwnCharset != nullptr)) {
      int32_t codePoint = CodePointOf(naming, code, account);
      if (codePoint >= 0) fitted.Unicode = {static_cast<uint32_t>(codePoint)};
    }
    if (code > 0xFF) named.Codes = CodeSpace::TwoByteCodes;
    named.Glyphs.push_back(std::move(fitted));
    source.Used[i] = true;
    account.Written++;
  }
  std::sort(named.Glyphs.begin(), named.Glyphs.end(), [](const Glyph& a, const Glyph& b) { return a.Code < b.Code; });
  FindCellSize(named);
  return named;
}

int32_t ConsoleSlots(int32_t last) {
  if (last < 256) return 256;
  if (last < 512) return 512;
  return last + 1;
}

GlyphSet PackedForConsole(SourceGlyphs& source, int16_t width, int16_t height, const std::vector<int32_t>& chosen,
                          Account& account) {
  const GlyphSet& from = *source.Set;
  // One slot a bitmap, found by its bits; the code points it draws, the
  // first glyph of a code point winning as in every lookup.
  std::map<std::vector<uint8_t>, size_t> slotOfBits;
  std::vector<Glyph> slots;
  std::set<uint32_t> taken;
  int32_t shared = 0;
  for (size_t i = 0; i < from.Glyphs.size(); i++) {
    if (source.SetAside[i]) continue;
    const Glyph& glyph = from.Glyphs[i];
    std::vector<uint32_t> codePoints;
    for (uint32_t codePoint : glyph.Unicode)
      if (taken.insert(codePoint).second) codePoints.push_back(codePoint);
    if (codePoints.empty()) continue;
    source.Used[i] = true;
    Glyph fitted = FitGlyph(glyph, -1, width, height, account);
    std::vector<uint8_t> bits(fitted.Bits.begin(), fitted.Bits.end());
    auto found = slotOfBits.find(bits);
    if (found != slotOfBits.end()) {
      Glyph& slot = slots[found->second];
      for (uint32_t codePoint : codePoints) slot.Unicode.push_back(codePoint);
      shared++;
      continue;
    }
    slotOfBits.emplace(std::move(bits), slots.size());
    fitted.Unicode.assign(codePoints.begin(), codePoints.end());
    slots.push_back(std::move(fitted));
  }
  std::vector<std::string> lacking;
  for (int32_t codePoint : chosen)
    if (codePoint >= 0 && taken.count(static_cast<uint32_t>(codePoint)) == 0)
      lacking.push_back(CodePointName(static_cast<uint32_t>(codePoint)));
  if (!lacking.empty()) {
    account.NoSource += static_cast<int32_t>(lacking.size());
    account.Notes.push_back(ListNote("code point chosen that the source has no glyph for",
                                     "code points chosen that the source has no glyph for", lacking));
  }
  if (slots.empty()) return GlyphSet{};
  for (Glyph& slot : slots) std::sort(slot.Unicode.begin(), slot.Unicode.end());
  std::stable_sort(slots.begin(), slots.end(),
                   [](const Glyph& a, const Glyph& b) { return a.Unicode.front() < b.Unicode.front(); });
  int32_t count = ConsoleSlots(static_cast<int32_t>(slots.size()) - 1);
  std::vector<bool> filled(static_cast<size_t>(count), false);
  // A slot's own position is its first printable code point below 256, else
  // its first control code: a font that draws U+00B0 also as U+0007 keeps
  // it at 0xB0.
  auto isControl = [](uint32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); };
  for (Glyph& slot : slots) {
    int32_t own = -1;
    for (uint32_t codePoint : slot.Unicode)
      if (codePoint < 256 && (own < 0 || (isControl(static_cast<uint32_t>(own)) && !isControl(codePoint))))
        own = static_cast<int32_t>(codePoint);
    if (own < 0) continue;
    slot.Code = own;
    filled[static_cast<size_t>(own)] = true;
  }
  int32_t next = 0;
  for (Glyph& slot : slots) {
    if (slot.Code >= 0) continue;
    while (filled[static_cast<size_t>(next)]) next++;
    slot.Code = next;
    filled[static_cast<size_t>(next)] = true;
  }
  GlyphSet packed;
  packed.Codes = count <= 256 ? CodeSpace::ByteCodes : CodeSpace::TwoByteCodes;
  packed.Family = from.Family;
  packed.Ascent = from.Ascent;
  packed.Glyphs = std::move(slots);
  account.Written += static_cast<int32_t>(packed.Glyphs.size());
  if (shared > 0)
    account.Notes.push_back(Counted(shared, "glyph") + " drawn exactly as another glyph share its slot, the Unicode "
                            "table naming the code points of both");
  FillGaps(packed, 0, count, {}, CodeNaming{}, account);
  return packed;
}

void FillGaps(GlyphSet& set, int32_t first, int32_t count, const std::vector<int32_t>& chosen,
              const CodeNaming& naming, Account& account) {
  std::set<int32_t> held;
  for (const Glyph& glyph : set.Glyphs) held.insert(glyph.Code);
  // A code chosen that some character has, and no glyph: no source, and no
  // filler where its slot is padded.
  std::set<int32_t> lacking;
  for (int32_t code : chosen)
    if (code >= first && held.count(code) == 0 && !NoCharacterAt(naming, code)) lacking.insert(code);
  if (!lacking.empty()) {
    std::vector<std::string> names;
    for (int32_t code : lacking) names.push_back(HexCode(code));
    account.NoSource += static_cast<int32_t>(lacking.size());
    account.Notes.push_back(ListNote("code chosen that the source has no glyph for",
                                     "codes chosen that the source has no glyph for", names));
  }
  if (set.Glyphs.empty()) return;
  int16_t width = set.Glyphs.front().Width;
  int16_t height = set.Glyphs.front().Height;
  for (int32_t code = first; code < count; code++) {
    if (held.count(code) != 0) continue;
    set.Glyphs.push_back(BlankGlyph(code, width, height));
    if (lacking.count(code) == 0) account.BlankFillers++;
  }
  std::sort(set.Glyphs.begin(), set.Glyphs.end(), [](const Glyph& a, const Glyph& b) { return a.Code < b.Code; });
  FindCellSize(set);
}

void SetAsideUnchosen(SourceGlyphs& source, CodeNaming& naming, const std::vector<int32_t>& codes, OutputNames names,
                      Account& account) {
  if (codes.empty()) return;
  std::vector<bool> chosen(0x110000, false);
  for (int32_t code : codes)
    if (code >= 0 && code < 0x110000) chosen[static_cast<size_t>(code)] = true;
  for (size_t i = 0; i < source.Set->Glyphs.size(); i++) {
    const Glyph& glyph = source.Set->Glyphs[i];
    int64_t name = -1;
    bool hasCodePoint = !glyph.Unicode.empty();
    if (names == OutputNames::SourceNames)
      name = glyph.Code >= 0 ? glyph.Code : hasCodePoint ? glyph.Unicode.front() : -1;
    else if (names == OutputNames::CodePoints)
      name = hasCodePoint ? glyph.Unicode.front() : glyph.Code >= 0 ? CodePointOf(naming, glyph.Code, account) : -1;
    else if (source.ByUnicode)
      name = hasCodePoint ? CodeOfCodePoint(naming, glyph.Unicode.front(), account) : -1;
    else
      name = glyph.Code;
    if (name >= 0 && name < 0x110000 && chosen[static_cast<size_t>(name)]) continue;
    source.SetAside[i] = true;
    source.Used[i] = true;
    account.LeftOut++;
  }
}
