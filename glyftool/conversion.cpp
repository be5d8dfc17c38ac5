// Finding, fitting and counting glyphs on their way from one format to another.
#include "conversion.h"

#include <algorithm>
#include <cstdio>

#include "font_limits.h"

namespace {

std::string Hex(int64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llX", static_cast<long long>(value));
  return text;
}

std::string CodePointName(uint32_t codePoint) {
  char text[16];
  // Four digits at least, more when needed: 0x41 gives U+0041 and 0x1F600 gives U+1F600.
  std::snprintf(text, sizeof text, "U+%04X", codePoint);
  return text;
}

void NoteIdentity(CodeNaming& naming, Account& account) {
  // The flag lives in naming, so the note is added once however many codes are translated with it.
  if (naming.IdentityNoted) return;
  naming.IdentityNoted = true;
  account.Notes.push_back("codes taken as their own Unicode code points (no --encoding given)");
}

// A glyph the output takes; one set aside by --codes that an alias brings
// back is the output's after all.
const Glyph* Take(SourceGlyphs& source, const Glyph* glyph, Account& account) {
  if (glyph == nullptr) return nullptr;
  // glyph must point into source.Set->Glyphs itself, not at a copy: its distance from the first
  // element is the index that Used and SetAside share.
  size_t index = static_cast<size_t>(glyph - source.Set->Glyphs.data());
  source.Used[index] = true;
  if (source.SetAside[index]) {
    source.SetAside[index] = false;
    // SetAsideUnchosen counted this glyph in LeftOut; taking the count back keeps a written glyph
    // from being reported as left out.
    account.LeftOut--;
  }
  return glyph;
}

}  // namespace

// A negative result means the code has no code point, and callers test for it before using the
// value as unsigned.
int32_t CodePointOf(CodeNaming& naming, int32_t code, Account& account) {
  if (naming.Chosen != nullptr) return UnicodeOfCode(*naming.Chosen, code);
  NoteIdentity(naming, account);
  return code;
}

int32_t CodeOfCodePoint(CodeNaming& naming, uint32_t codePoint, Account& account) {
  if (naming.Chosen != nullptr) return CodeOfUnicode(*naming.Chosen, codePoint);
  NoteIdentity(naming, account);
  // Without an encoding only 16-bit code points have a code: U+4E00 gives 0x4E00, U+1F600 gives
  // -1.
  return codePoint <= 0xFFFF ? static_cast<int32_t>(codePoint) : -1;
}

// Fills in Unicode for glyphs known only by a registry's codes. It has to run before
// PrepareSource, which builds its index from the set and decides there whether glyphs are looked
// up by code point.
void NameByRegistry(GlyphSet& set, const CodeNaming& naming, Account& account) {
  if (naming.Chosen == nullptr || set.Codes == CodeSpace::UnicodeOnly) return;
  struct RegistryRow {
    const char* Prefix;
    const char* Preset;
    int32_t Offset;  // added to a row/cell code to give the preset's code
  };
  // GB2312 and KSC5601 sources number glyphs by 7-bit row and cell bytes, while the presets use
  // the EUC form with both high bits set: 0x3021 + 0x8080 = 0xB0A1.
  static const RegistryRow Registries[] = {
      {"JISX0208", "jis", 0}, {"GB2312", "gb2312", 0x8080}, {"KSC5601", "euc-kr", 0x8080}};
  const RegistryRow* row = nullptr;
  // Only the start of the registry name is compared, so a revision suffix as in "JISX0208.1983"
  // still matches.
  for (const RegistryRow& r : Registries)
    if (set.Registry.compare(0, std::char_traits<char>::length(r.Prefix), r.Prefix) == 0) row = &r;
  if (row == nullptr) return;
  Encoding registry;
  std::string problem;
  if (!LoadEncoding(row->Preset, registry, problem)) return;
  int32_t named = 0;
  for (Glyph& glyph : set.Glyphs) {
    // Code points the source gave itself are kept, and only glyphs named here enter the count in
    // the note.
    if (glyph.Code < 0 || !glyph.Unicode.empty()) continue;
    int32_t codePoint = UnicodeOfCode(registry, glyph.Code + row->Offset);
    if (codePoint < 0) continue;
    glyph.Unicode = {static_cast<uint32_t>(codePoint)};
    named++;
  }
  account.Notes.push_back("the source's " + set.Registry + " codes read as Unicode through " + row->Preset + " (" +
                          std::to_string(named) + " glyphs), to find their codes in " + naming.Chosen->Name);
}

// The result keeps a pointer to set, so set must outlive it and its glyph list must not change
// meanwhile: the lookup and both flag lists go by glyph position.
SourceGlyphs PrepareSource(const GlyphSet& set, const CodeNaming& naming) {
  SourceGlyphs source;
  source.Set = &set;
  source.Lookup = IndexGlyphs(set);
  // Lookup goes through Unicode when the source has no codes of its own, or when an encoding was
  // chosen and some glyph has a code point. Otherwise output codes are matched directly with
  // source codes, even if an encoding was chosen.
  source.ByUnicode =
      set.Codes == CodeSpace::UnicodeOnly || (naming.Chosen != nullptr && !source.Lookup.ByUnicode.empty());
  source.Used.assign(set.Glyphs.size(), false);
  source.SetAside.assign(set.Glyphs.size(), false);
  return source;
}

// Finds the glyph for one output code, by code or through its code point, and marks it used by way
// of Take. Null means the source has none, which the caller has to count.
const Glyph* FindSourceGlyph(SourceGlyphs& source, CodeNaming& naming, int32_t code, Account& account) {
  const GlyphSet& set = *source.Set;
  if (!source.ByUnicode) return Take(source, GlyphWithCode(set, source.Lookup, code), account);
  int32_t codePoint = CodePointOf(naming, code, account);
  const Glyph* glyph = codePoint >= 0 ? GlyphWithUnicode(set, source.Lookup, static_cast<uint32_t>(codePoint)) : nullptr;
  // A glyph under the code's own code point wins, and the alias is tried only after that fails.
  // Aliases belong to an encoding, so without one the search ends here, with Take passing null
  // through.
  if (glyph != nullptr || naming.Chosen == nullptr) return Take(source, glyph, account);
  // A code with no code point of its own (codePoint below zero) can still be drawn through its
  // alias.
  auto alias = naming.Chosen->AliasOf.find(code);
  if (alias == naming.Chosen->AliasOf.end()) return nullptr;
  glyph = GlyphWithUnicode(set, source.Lookup, alias->second);
  if (glyph == nullptr) return nullptr;
  account.Aliased++;
  account.Notes.push_back("alias: code " + Hex(code) + " took the glyph of " + CodePointName(alias->second) +
                          (codePoint >= 0 ? ", the source having none for " + CodePointName(codePoint) : ""));
  return Take(source, glyph, account);
}

// Places the glyph at the cell's top left without scaling: a smaller one leaves blank space to the
// right and below, a larger one is cropped. cell must hold RowBytesOf(width) * height bytes and be
// zeroed beforehand, since the pixel loop only sets bits.
void FitBits(const Glyph& glyph, int16_t width, int16_t height, uint8_t* cell, Account& account) {
  size_t rowBytes = static_cast<size_t>(RowBytesOf(width));
  if (glyph.Width == width && glyph.Height == height) {
    // The smaller length guards both ends: missing glyph bytes leave the rest of the cell as it
    // was, and surplus ones aren't written past it.
    std::copy(glyph.Bits.begin(), glyph.Bits.begin() + std::min(glyph.Bits.size(), rowBytes * height), cell);
    return;
  }
  for (int32_t y = 0; y < glyph.Height; y++)
    for (int32_t x = 0; x < glyph.Width; x++) {
      // Only set pixels count as clipped, so cropping empty margins is no loss in the account.
      if (!PixelAt(glyph, x, y)) continue;
      if (x < width && y < height)
        cell[static_cast<size_t>(y) * rowBytes + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      else
        account.PixelsClipped++;
    }
}

Glyph FitGlyph(const Glyph& glyph, int32_t code, int16_t width, int16_t height, Account& account) {
  // At equal size the whole glyph is copied and only its code changes. Otherwise a blank glyph
  // supplies the zeroed cell FitBits needs, and the Unicode names are carried over by hand.
  if (glyph.Width == width && glyph.Height == height) {
    Glyph same = glyph;
    same.Code = code;
    return same;
  }
  Glyph fitted = BlankGlyph(code, width, height);
  fitted.Unicode = glyph.Unicode;
  FitBits(glyph, width, height, fitted.Bits.data(), account);
  return fitted;
}

// Returns the first limit the planned font breaks, as text for the user, or an empty string when
// it fits.
std::string LimitProblem(const FontHeader& header, const std::vector<CodeBlock>& blocks) {
  std::string size = std::to_string(header.XSize) + "x" + std::to_string(header.YSize);
  if (!GlyphSizeSupported(header)) return "glyph size " + size + ": the editors take widths and heights of 1 to 127";
  int32_t glyphBytes = ComputeGlyphGeometry(header).GlyphBytes;
  // A half-width font is judged by its total size alone; blocks isn't looked at.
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
    // Backward blocks are refused before the sum, where they would lower the count. A block 0x8140
    // to 0x817E adds 0x3E + 1 = 63 codes.
    if (blocks[b].End < blocks[b].Start) return "block " + std::to_string(b) + " ends before it starts";
    codes += blocks[b].End - blocks[b].Start + 1;
  }
  if (codes > MaxWideCodes)
    return std::to_string(codes) + " codes, " + std::to_string(codes - MaxWideCodes) +
           " more than the 32767 wideglyf takes (keep fewer with --codes, or split the font with --pair)";
  return "";
}

// Lays out the file as header (with block table for a 2-byte font), one cell per code in block
// order, then the trailing bytes. Each cell ends up counted once, as Written, NoSource or
// BlankFillers.
std::vector<uint8_t> BuildOwnFont(SourceGlyphs& source, CodeNaming& naming, const OwnFontPlan& plan,
                                  Account& account) {
  std::vector<uint8_t> bytes = FontFileStart(plan.Header, plan.Header.CodeType == 1 ? &plan.Blocks : nullptr);
  int16_t width = plan.Header.XSize;
  int16_t height = plan.Header.YSize;
  size_t glyphBytes = static_cast<size_t>(ComputeGlyphGeometry(plan.Header).GlyphBytes);
  std::vector<CodeBlock> blocks = plan.Blocks;
  // A half-width font has a cell for each of the 256 byte values, whatever blocks the plan holds.
  if (plan.Header.CodeType == 0) blocks = {CodeBlock{0, 255}};
  size_t count = 0;
  // A backward block counts as zero cells, matching the loop below, which doesn't run for it; the
  // buffer size and the cells walked must agree.
  for (const CodeBlock& block : blocks) count += static_cast<size_t>(std::max(block.End - block.Start + 1, 0));
  std::vector<bool> wanted;
  // An empty WantedCodes leaves wanted empty, which means every code is asked for.
  if (!plan.WantedCodes.empty()) {
    wanted.assign(0x10000, false);
    for (int32_t code : plan.WantedCodes)
      if (code >= 0 && code <= 0xFFFF) wanted[static_cast<size_t>(code)] = true;
  }
  size_t glyphStart = bytes.size();
  // Every glyph starts blank; the ones found are fitted into their place.
  bytes.resize(glyphStart + count * glyphBytes + plan.Trailing.size(), 0);
  // Taken after the resize, which may move the buffer and would leave an earlier pointer dangling.
  uint8_t* cell = bytes.data() + glyphStart;
  for (const CodeBlock& block : blocks)
    for (int32_t code = block.Start; code <= block.End; code++, cell += glyphBytes) {
      // The cell pointer moves in the loop's own step, so the continue for a missing glyph still
      // skips a full blank cell and later glyphs stay aligned with their codes.
      const Glyph* glyph = nullptr;
      bool asked = wanted.empty() || wanted[static_cast<size_t>(code)];
      if (asked) glyph = FindSourceGlyph(source, naming, code, account);
      if (glyph == nullptr) {
        // A code that was asked for but isn't drawn is a loss to report; one that merely fills a
        // block between wanted codes is not.
        if (asked) account.NoSource++;
        else account.BlankFillers++;
        continue;
      }
      FitBits(*glyph, width, height, cell, account);
      account.Written++;
    }
  std::copy(plan.Trailing.begin(), plan.Trailing.end(), bytes.end() - plan.Trailing.size());
  return bytes;
}

// Lists the codes a 2-byte font could fill from this source, ascending and once each, for planning
// its blocks.
std::vector<int32_t> TwoByteCodesOf(SourceGlyphs& source, CodeNaming& naming, int32_t lowest, Account& account) {
  std::vector<int32_t> codes;
  const GlyphSet& set = *source.Set;
  // Code 0 is never offered, since LimitProblem refuses a block that starts there.
  lowest = std::max(lowest, 1);
  if (!source.ByUnicode) {
    for (const Glyph& glyph : set.Glyphs)
      if (glyph.Code >= lowest && glyph.Code <= 0xFFFF) codes.push_back(glyph.Code);
  } else if (naming.Chosen != nullptr) {
    for (int32_t code : DefinedCodes(*naming.Chosen)) {
      if (code < lowest) continue;
      int32_t codePoint = UnicodeOfCode(*naming.Chosen, code);
      // Tries the code point and then the alias, as FindSourceGlyph does, so the listed codes are
      // ones that lookup can fill.
      bool drawn = codePoint >= 0 && DrawsCodePoint(source.Lookup, static_cast<uint32_t>(codePoint));
      auto alias = naming.Chosen->AliasOf.find(code);
      if (!drawn && alias != naming.Chosen->AliasOf.end()) drawn = DrawsCodePoint(source.Lookup, alias->second);
      if (drawn) codes.push_back(code);
    }
  } else {
    NoteIdentity(naming, account);
    // Each code point of a glyph becomes a code, so one glyph can fill several places.
    for (const Glyph& glyph : set.Glyphs)
      for (uint32_t codePoint : glyph.Unicode)
        if (codePoint >= static_cast<uint32_t>(lowest) && codePoint <= 0xFFFF)
          codes.push_back(static_cast<int32_t>(codePoint));
  }
  std::sort(codes.begin(), codes.end());
  codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
  return codes;
}

// Meaningful only after the output is built. Glyphs set aside are marked used as well, so they
// appear in LeftOut and not again here.
void CountUnplaced(const SourceGlyphs& source, Account& account) {
  for (bool used : source.Used)
    if (!used) account.NoPlace++;
}

GlyphSet NamedByUnicode(SourceGlyphs& source, CodeNaming& naming, Account& account) {
  GlyphSet named;
  named.Codes = CodeSpace::UnicodeOnly;
  named.Family = source.Set->Family;
  named.Ascent = source.Set->Ascent;
  // One flag per Unicode code point, 0 to 0x10FFFF. The first glyph to claim one keeps it; a later
  // duplicate stays unused and is left for CountUnplaced.
  std::vector<bool> taken(0x110000, false);
  for (size_t i = 0; i < source.Set->Glyphs.size(); i++) {
    if (source.SetAside[i]) continue;
    const Glyph& glyph = source.Set->Glyphs[i];
    int32_t codePoint = -1;
    // The glyph's own first code point is used unless an encoding was chosen and lookup goes by
    // code; then, as for a glyph without Unicode, the code is translated.
    if (source.ByUnicode || (!glyph.Unicode.empty() && naming.Chosen == nullptr))
      codePoint = glyph.Unicode.empty() ? -1 : static_cast<int32_t>(glyph.Unicode.front());
    else
      codePoint = CodePointOf(naming, glyph.Code, account);
    if (codePoint < 0 || codePoint > 0x10FFFF || taken[static_cast<size_t>(codePoint)]) continue;
    taken[static_cast<size_t>(codePoint)] = true;
    Glyph copy = glyph;
    // The copy is known by this one code point only; its source code and further code points are
    // dropped.
    copy.Code = -1;
    copy.Unicode = {static_cast<uint32_t>(codePoint)};
    named.Glyphs.push_back(std::move(copy));
    source.Used[i] = true;
    account.Written++;
  }
  FindCellSize(named);
  return named;
}

GlyphSet NamedByPosition(SourceGlyphs& source, CodeNaming& naming, int16_t width, int16_t height, Account& account) {
  GlyphSet named;
  named.Codes = CodeSpace::ByteCodes;
  named.Family = source.Set->Family;
  named.Ascent = source.Set->Ascent;
  // Codes reach 0xFFFF here, and as above the first glyph to claim one keeps it.
  std::vector<bool> taken(0x10000, false);
  for (size_t i = 0; i < source.Set->Glyphs.size(); i++) {
    if (source.SetAside[i]) continue;
    const Glyph& glyph = source.Set->Glyphs[i];
    int32_t code = glyph.Code;
    if (source.ByUnicode)
      code = glyph.Unicode.empty() ? -1 : CodeOfCodePoint(naming, glyph.Unicode.front(), account);
    if (code < 0 || code > 0xFFFF || taken[static_cast<size_t>(code)]) continue;
    taken[static_cast<size_t>(code)] = true;
    // Fitted only after the checks above, so pixels clipped from a skipped glyph don't enter the
    // account.
    Glyph fitted = FitGlyph(glyph, code, width, height, account);
    if (fitted.Unicode.empty() && naming.Chosen != nullptr) {
      int32_t codePoint = UnicodeOfCode(*naming.Chosen, code);
      if (codePoint >= 0) fitted.Unicode = {static_cast<uint32_t>(codePoint)};
    }
    // A single code above 0xFF makes the whole set a 2-byte one.
    if (code > 0xFF) named.Codes = CodeSpace::TwoByteCodes;
    named.Glyphs.push_back(std::move(fitted));
    source.Used[i] = true;
    account.Written++;
  }
  // Source order may follow code points rather than codes. No two glyphs share a code here, so the
  // order is fully determined.
  std::sort(named.Glyphs.begin(), named.Glyphs.end(), [](const Glyph& a, const Glyph& b) { return a.Code < b.Code; });
  FindCellSize(named);
  return named;
}

// Applies the --codes choice before the output is built, since NamedByUnicode and NamedByPosition
// skip what is set aside here. An empty list chooses everything. Run it once per source: a second
// pass would count the same glyphs again.
void SetAsideUnchosen(SourceGlyphs& source, CodeNaming& naming, const std::vector<int32_t>& codes, OutputNames names,
                      Account& account) {
  if (codes.empty()) return;
  // Covers all of Unicode rather than 16 bits, because the chosen numbers may be code points.
  std::vector<bool> chosen(0x110000, false);
  for (int32_t code : codes)
    if (code >= 0 && code < 0x110000) chosen[static_cast<size_t>(code)] = true;
  for (size_t i = 0; i < source.Set->Glyphs.size(); i++) {
    const Glyph& glyph = source.Set->Glyphs[i];
    int64_t name = -1;
    bool hasCodePoint = !glyph.Unicode.empty();
    // The number compared is the one the output will know the glyph by: its own code first for
    // SourceNames, its code point first for CodePoints, and otherwise the code it will stand at.
    if (names == OutputNames::SourceNames)
      name = glyph.Code >= 0 ? glyph.Code : hasCodePoint ? glyph.Unicode.front() : -1;
    else if (names == OutputNames::CodePoints)
      name = hasCodePoint ? glyph.Unicode.front() : glyph.Code >= 0 ? CodePointOf(naming, glyph.Code, account) : -1;
    else if (source.ByUnicode)
      name = hasCodePoint ? CodeOfCodePoint(naming, glyph.Unicode.front(), account) : -1;
    else
      name = glyph.Code;
    // A glyph with no name in the output's terms (-1) can't have been chosen and is set aside too.
    if (name >= 0 && name < 0x110000 && chosen[static_cast<size_t>(name)]) continue;
    source.SetAside[i] = true;
    // Marked used to keep it out of CountUnplaced; Take can still bring it back through an alias.
    source.Used[i] = true;
    account.LeftOut++;
  }
}
