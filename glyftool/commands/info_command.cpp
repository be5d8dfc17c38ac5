// glyftool info and check: what a font file holds, whether each editor opens
// it, and what in it a careful user would want to know before shipping it.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fontfile/font_limits.h"
#include "glyftool/commands/command_support.h"
#include "glyftool/commands/commands.h"
#include "glyftool/model/utf8.h"
#include "glyftool/support/tool_report.h"

namespace {

// What info and check find in one own-format file, read from its bytes so
// that even a font the reader gives up on shows its header and refusals.
struct FontFacts {
  // Tells whether the file holds the full 17 bytes. Header is filled in either way, with zeros
  // where the file ends early.
  bool HasHeader = false;
  FontHeader Header{};
  // The byte after the header, kept signed: 0x80 and above come out negative, and GatherFacts then
  // reads no table. It counts blocks only when the code type is 1; in any other font the glyphs
  // start at this byte.
  int8_t BlockCount = 0;
  // The block table as wideglyf reads it, zeros past the file's end, and
  // how many of its entries the file holds.
  std::vector<CodeBlock> Blocks;
  size_t HeldBlocks = 0;
  // Where the glyphs start: past the header and the block table.
  int64_t GlyphStart = 0;
  int64_t Length = 0;
  // This and the glyph, trailing, blank and pad-bit counts below stay 0 unless Readable is true,
  // so a 0 here means something only together with that flag.
  int64_t ExpectedLength = 0;
  int64_t Glyphs = 0;
  int64_t TrailingBytes = 0;
  int32_t BlankGlyphs = 0;
  int32_t PadBitsSet = 0;
  bool Readable = false;
  std::string ReadProblemText;
  // Null when the editor opens the file, otherwise its reason for refusing it. Test for null
  // before handing either refusal to Line.
  const char* HalfRefusal = nullptr;
  const char* WideRefusal = nullptr;
  // Coverage of the encoding given.
  bool HaveEncoding = false;
  // Defined codes that a font of this code type is measured against, not all that the encoding
  // has. DrawnCodes never exceeds CoveredCodes, nor CoveredCodes this.
  int32_t EncodingCodes = 0;
  int32_t CoveredCodes = 0;
  int32_t DrawnCodes = 0;
  // Counted for 2-byte-code fonts alone; it stays 0 for 1-byte ones.
  int32_t UndefinedInBlocks = 0;
  GlyphSet Set;
};

// Drops one trailing newline so that a refusal fits inside a printed line or a JSON string. The
// text must not be null.
std::string Line(const char* refusal) {
  std::string text = refusal;
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// Works in two stages. The header, block table and both refusals come straight from the bytes and
// are filled for any file; the glyph counts and coverage need a successful ReadOwnFont. A null
// encoding leaves the coverage out.
FontFacts GatherFacts(const InputFont& font, const Encoding* encoding) {
  FontFacts facts;
  const std::vector<uint8_t>& bytes = font.Bytes;
  facts.Length = static_cast<int64_t>(bytes.size());
  // One byte more than the header, so that the block count can be taken from the same zero-padded
  // buffer even when the file stops short of it.
  std::vector<uint8_t> start = BytesOrZeros(bytes, 0, HeaderBytes + 1);
  facts.HasHeader = bytes.size() >= static_cast<size_t>(HeaderBytes);
  facts.Header = ReadFontHeader(start.data());
  facts.BlockCount = static_cast<int8_t>(start[HeaderBytes]);
  facts.GlyphStart = HeaderBytes;
  // The sign test has to come before the cast: a count of -1 turned into size_t would ask for an
  // enormous table.
  if (facts.Header.CodeType == 1 && facts.BlockCount >= 0) {
    size_t entries = static_cast<size_t>(facts.BlockCount);
    std::vector<uint8_t> table = BytesOrZeros(bytes, HeaderBytes + 1, 4 * entries);
    for (size_t b = 0; b < entries; b++) facts.Blocks.push_back(ReadCodeBlock(table.data() + 4 * b));
    // The subtraction is unsigned and would wrap round for a file shorter than the header, hence
    // the size test first.
    size_t after = bytes.size() > static_cast<size_t>(HeaderBytes) + 1 ? bytes.size() - HeaderBytes - 1 : 0;
    // Only whole entries count as held. With 3 blocks declared and a file of 27 bytes, 27 - 18
    // leaves 9 bytes, so 2 entries are held and the third is made up partly or wholly of padding
    // zeros.
    facts.HeldBlocks = std::min(entries, after / 4);
    // Follows the declared count, not the held one, so it can lie past the end of a short file: 3
    // blocks put it at 18 + 12 = 30 even when the file has 27 bytes.
    facts.GlyphStart = HeaderBytes + 1 + 4 * static_cast<int64_t>(entries);
  }
  // What each editor does with the file, for info to show and check to
  // lint alike.
  facts.HalfRefusal = HalfFontRefusal(facts.Header, facts.Length);
  facts.WideRefusal = WideFontRefusal(facts.Header, facts.BlockCount, facts.Blocks, facts.Length);

  ReadProblem problem;
  int32_t padBits = 0;
  facts.Readable = ReadOwnFont(bytes, facts.Set, padBits, problem);
  facts.ReadProblemText = problem.Text;
  // Everything below works on the glyphs read. Leaving here keeps the counts at 0 and HaveEncoding
  // false, so the printers skip the coverage.
  if (!facts.Readable) return facts;
  facts.PadBitsSet = padBits;
  facts.Glyphs = static_cast<int64_t>(facts.Set.Glyphs.size());
  int64_t glyphBytes = ComputeGlyphGeometry(facts.Header).GlyphBytes;
  // Reckoned from the glyphs the reader made, not from the file's size. A 1-byte-code font of 256
  // glyphs at 16 bytes each comes to 17 + 4096 = 4113.
  facts.ExpectedLength = facts.GlyphStart + facts.Glyphs * glyphBytes;
  // A file shorter than expected gives 0 here, not a negative number; RunCheck finds a short file
  // by comparing the two lengths itself.
  facts.TrailingBytes = std::max<int64_t>(0, facts.Length - facts.ExpectedLength);
  for (const Glyph& glyph : facts.Set.Glyphs)
    if (LitPixels(glyph) == 0) facts.BlankGlyphs++;
  if (encoding != nullptr) {
    facts.HaveEncoding = true;
    std::vector<int32_t> defined = DefinedCodes(*encoding);
    // One flag for each 16-bit code. Glyph codes index these directly, so they must lie in 0 to
    // 0xFFFF.
    std::vector<bool> inFont(0x10000, false);
    std::vector<bool> drawn(0x10000, false);
    for (const Glyph& glyph : facts.Set.Glyphs) {
      inFont[static_cast<size_t>(glyph.Code)] = true;
      // Where two overlapping blocks give a code two glyphs, the later glyph decides whether it
      // counts as drawn, while the code itself is still counted once below.
      drawn[static_cast<size_t>(glyph.Code)] = LitPixels(glyph) > 0;
    }
    for (int32_t code : defined) {
      // Codes past 0xFFFF have no flag to look up and would index outside the vectors. In a
      // 2-byte-code font the codes below 0x100 are left out too, so that they do not count as
      // missing from it.
      if (code > 0xFFFF || (facts.Header.CodeType == 1 && code < 0x100)) continue;
      facts.EncodingCodes++;
      if (inFont[static_cast<size_t>(code)]) facts.CoveredCodes++;
      if (drawn[static_cast<size_t>(code)]) facts.DrawnCodes++;
    }
    if (facts.Header.CodeType == 1)
      for (const Glyph& glyph : facts.Set.Glyphs)
        if (UnicodeOfCode(*encoding, glyph.Code) < 0) facts.UndefinedInBlocks++;
  }
  return facts;
}

// A JSON string of text: UTF-8 passes as it is (a file name fönt.fnt reads
// back as fönt.fnt); a byte that is no UTF-8 becomes U+FFFD, as a reader
// shows it, since a JSON text is UTF-8 throughout; quotes, backslashes and
// control characters are escaped.
std::string JsonText(const std::string& text) {
  std::string quoted = "\"";
  size_t at = 0;
  while (at < text.size()) {
    // Takes the longest stretch that Utf8Prefix accepts. When it accepts nothing, the inner loop
    // does not run and the step after it consumes one byte, so the outer loop always moves on.
    size_t good = at + Utf8Prefix(text.data() + at, text.size() - at);
    for (; at < good; at++) {
      char c = text[at];
      if (c == '"' || c == '\\') {
        quoted += '\\';
        quoted += c;
      } else if (static_cast<unsigned char>(c) < 0x20) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
        quoted += escaped;
      } else {
        quoted += c;
      }
    }
    if (at < text.size()) {
      // Replaces one byte at a time and then tries UTF-8 again from the next, so a stray 0xFF
      // between two letters costs only itself.
      quoted += "\\ufffd";
      at++;
    }
  }
  return quoted + "\"";
}

const char* CodeTypeText(int8_t codeType) {
  if (codeType == 0) return "1-byte codes (slimglyf)";
  if (codeType == 1) return "2-byte codes (wideglyf)";
  return "neither 1-byte nor 2-byte codes";
}

// Prints what the bytes gave even for an unreadable font; only the glyph lines give way to the
// reader's problem. An empty encodingName is harmless, as it is printed only with HaveEncoding.
void PrintFactsText(const InputFont& font, const FontFacts& facts, const std::string& encodingName) {
  const FontHeader& h = facts.Header;
  std::printf("file: %s\nformat: own\n", font.Path.c_str());
  // The fields printed after this line then come partly or wholly from padding zeros.
  if (!facts.HasHeader) std::printf("header: only %lld of 17 bytes\n", static_cast<long long>(facts.Length));
  std::printf("ID: \"%s\" (%s)\n", FieldText(h.ID, 6).c_str(), FieldBytes(h.ID, 6).c_str());
  std::printf("Name: \"%s\" (%s)\n", FieldText(h.Name, 8).c_str(), FieldBytes(h.Name, 8).c_str());
  GlyphGeometry geometry = ComputeGlyphGeometry(h);
  // The size bytes are compared as signed, so one of 128 or more fails this test as a negative
  // number, and the row and glyph byte counts are not shown for it.
  if (h.XSize >= 1 && h.YSize >= 1)
    std::printf("glyph size: %ux%u (%s a row, %d a glyph)\n", HeaderByte(h.XSize), HeaderByte(h.YSize),
                Counted(geometry.RowBytes, "byte").c_str(), geometry.GlyphBytes);
  else
    std::printf("glyph size: %ux%u (the editors take 1 to 127 each)\n", HeaderByte(h.XSize), HeaderByte(h.YSize));
  std::printf("code type: %u, %s\n", HeaderByte(h.CodeType), CodeTypeText(h.CodeType));
  if (h.CodeType == 1) {
    // This is the declared count; the loop below lists only the entries the file holds, so it may
    // show fewer.
    std::printf("blocks: %u\n", HeaderByte(facts.BlockCount));
    for (size_t b = 0; b < facts.HeldBlocks; b++) {
      const CodeBlock& block = facts.Blocks[b];
      // Both ends belong to the block: 0x8140-0x817E is 0x3E + 1 = 63 codes. A block that ends
      // before it starts shows 0 codes instead of a negative count.
      std::printf("  %3zu: 0x%04X-0x%04X (%s)\n", b, block.Start, block.End,
                  Counted(block.End >= block.Start ? block.End - block.Start + 1 : 0, "code").c_str());
    }
    // HeldBlocks also serves as the number of the first block not wholly in the file, since blocks
    // are numbered from 0.
    if (facts.HeldBlocks < facts.Blocks.size())
      std::printf("  the file ends before block %zu: wideglyf reads zeros from there on, which end its table\n",
                  facts.HeldBlocks);
  }
  if (facts.Readable) {
    std::printf("glyphs: %lld\n", static_cast<long long>(facts.Glyphs));
    std::printf("length: %s expected, %lld in the file\n", Counted(facts.ExpectedLength, "byte").c_str(),
                static_cast<long long>(facts.Length));
    std::printf("trailing bytes: %lld\n", static_cast<long long>(facts.TrailingBytes));
    std::printf("blank glyphs: %d\n", facts.BlankGlyphs);
    std::printf("glyphs with set pad bits: %d\n", facts.PadBitsSet);
  } else {
    std::printf("glyphs: unreadable: %s\n", facts.ReadProblemText.c_str());
  }
  std::printf("slimglyf: %s%s\n", facts.HalfRefusal ? "refuses it: " : "opens it",
              facts.HalfRefusal ? Line(facts.HalfRefusal).c_str() : "");
  std::printf("wideglyf: %s%s\n", facts.WideRefusal ? "refuses it: " : "opens it",
              facts.WideRefusal ? Line(facts.WideRefusal).c_str() : "");
  if (facts.HaveEncoding && facts.Readable) {
    // Leaves the line open: a 2-byte-code font adds its undefined codes before the newline below.
    std::printf("%s: the font has %d of its %s, %d of them drawn", encodingName.c_str(), facts.CoveredCodes,
                Counted(facts.EncodingCodes, "code").c_str(), facts.DrawnCodes);
    if (h.CodeType == 1)
      std::printf("; %s of the blocks it does not define", Counted(facts.UndefinedInBlocks, "code").c_str());
    std::printf("\n");
  }
}

// Prints one JSON object with the same facts. An unreadable font gains a "problem" member and
// keeps its counts as 0, so a reader of the output must look at "readable" before using them.
void PrintFactsJson(const InputFont& font, const FontFacts& facts, const std::string& encodingName) {
  const FontHeader& h = facts.Header;
  std::printf("{\n  \"file\": %s,\n  \"format\": \"own\",\n", JsonText(font.Path).c_str());
  std::printf("  \"id\": %s,\n  \"id_bytes\": %s,\n", JsonText(FieldText(h.ID, 6)).c_str(),
              JsonText(FieldBytes(h.ID, 6)).c_str());
  std::printf("  \"name\": %s,\n  \"name_bytes\": %s,\n", JsonText(FieldText(h.Name, 8)).c_str(),
              JsonText(FieldBytes(h.Name, 8)).c_str());
  std::printf("  \"width\": %u,\n  \"height\": %u,\n  \"code_type\": %u,\n", HeaderByte(h.XSize), HeaderByte(h.YSize),
              HeaderByte(h.CodeType));
  // A font without a block table gives an empty array, since HeldBlocks is then 0.
  std::printf("  \"blocks\": [");
  for (size_t b = 0; b < facts.HeldBlocks; b++)
    std::printf("%s{\"start\": %u, \"end\": %u}", b > 0 ? ", " : "", facts.Blocks[b].Start, facts.Blocks[b].End);
  std::printf("],\n  \"readable\": %s,\n", facts.Readable ? "true" : "false");
  if (!facts.Readable) std::printf("  \"problem\": %s,\n", JsonText(facts.ReadProblemText).c_str());
  std::printf("  \"glyphs\": %lld,\n  \"expected_length\": %lld,\n  \"length\": %lld,\n",
              static_cast<long long>(facts.Glyphs), static_cast<long long>(facts.ExpectedLength),
              static_cast<long long>(facts.Length));
  std::printf("  \"trailing_bytes\": %lld,\n  \"blank_glyphs\": %d,\n  \"pad_bits_set\": %d,\n",
              static_cast<long long>(facts.TrailingBytes), facts.BlankGlyphs, facts.PadBitsSet);
  std::printf("  \"slimglyf\": %s,\n", facts.HalfRefusal ? JsonText(Line(facts.HalfRefusal)).c_str() : "null");
  // Printed without a comma because it may be the last member; the coverage brings its own leading
  // comma when it follows.
  std::printf("  \"wideglyf\": %s", facts.WideRefusal ? JsonText(Line(facts.WideRefusal)).c_str() : "null");
  if (facts.HaveEncoding && facts.Readable)
    std::printf(",\n  \"coverage\": {\"encoding\": %s, \"codes\": %d, \"in_font\": %d, \"drawn\": %d, "
                "\"undefined_in_blocks\": %d}",
                JsonText(encodingName).c_str(), facts.EncodingCodes, facts.CoveredCodes, facts.DrawnCodes,
                facts.UndefinedInBlocks);
  std::printf("\n}\n");
}

// The format a file to inspect is in: --from, else its bytes, else its
// name; Unknown and Raw are read as the editors' own, which has no magic.
FontFormat FormatToInspect(const std::string& path, const std::vector<uint8_t>& bytes, FontFormat from) {
  // A format named by the caller wins without a look at the bytes. The name is tried only when the
  // bytes settle nothing, so a misleading extension does not overrule a recognised format.
  FontFormat format = from != FontFormat::Unknown ? from : FormatOfBytes(bytes);
  if (format == FontFormat::Unknown) format = FormatOfName(path);
  return format == FontFormat::Unknown || format == FontFormat::Raw ? FontFormat::Own : format;
}

// What info and check say of a font in another format.
std::string NotAnEditorFont(FontFormat format) {
  const FormatInfo* row = InfoOf(format);
  const char* kind = row != nullptr ? row->Kind : "a font of another format";
  // A format's own NotRead advice takes the place of the hint to convert, which would not help for
  // a font the tool cannot read.
  const char* instead =
      row != nullptr && row->NotRead != nullptr ? row->NotRead : "glyftool convert makes an editors' font of it";
  return std::string(kind) + ", which neither editor opens: " + instead;
}

// A font of a format the tool reads no glyphs of: what it is, and what to
// use instead.
void PrintUnreadFormat(const std::string& path, FontFormat format, bool json) {
  // Both editors get the same sentence, in JSON as two members, so that the keys match those of an
  // own-format font.
  std::string editors = NotAnEditorFont(format);
  if (json)
    std::printf("{\n  \"file\": %s,\n  \"format\": \"%s\",\n  \"slimglyf\": %s,\n  \"wideglyf\": %s\n}\n",
                JsonText(path).c_str(), FormatName(format), JsonText(editors).c_str(), JsonText(editors).c_str());
  else
    std::printf("file: %s\nformat: %s\nslimglyf, wideglyf: %s\n", path.c_str(), FormatName(format), editors.c_str());
}

// A font in another format: what it holds, and that the editors need it converted.
void PrintOtherFormat(const InputFont& font, bool json) {
  const GlyphSet& set = font.Set;
  // Tells what the glyphs are named by: Unicode alone, 1-byte codes, or otherwise 2-byte codes.
  const char* codes = set.Codes == CodeSpace::UnicodeOnly ? "unicode" : set.Codes == CodeSpace::ByteCodes ? "byte" : "two-byte";
  std::string editors = NotAnEditorFont(font.Format);
  if (json) {
    // A width of 0 goes out as it is here, where the text form below says "several": the glyphs
    // then share no one size.
    std::printf("{\n  \"file\": %s,\n  \"format\": \"%s\",\n  \"glyphs\": %zu,\n  \"width\": %d,\n  \"height\": %d,\n"
                "  \"codes\": \"%s\",\n  \"slimglyf\": %s,\n  \"wideglyf\": %s\n}\n",
                JsonText(font.Path).c_str(), FormatName(font.Format), set.Glyphs.size(), set.Width, set.Height, codes,
                JsonText(editors).c_str(), JsonText(editors).c_str());
    return;
  }
  std::printf("file: %s\nformat: %s\nglyphs: %zu\n", font.Path.c_str(), FormatName(font.Format), set.Glyphs.size());
  if (set.Width > 0)
    std::printf("glyph size: %dx%d\n", set.Width, set.Height);
  else
    std::printf("glyph size: several\n");
  std::printf("codes: %s\nslimglyf, wideglyf: %s\n", codes, editors.c_str());
}

}  // namespace

// Reads and unpacks the file, settles its format, then takes one of three ways: a format with no
// reader is only described, another readable format is parsed and summed up, and an own-format
// font goes through GatherFacts. The encoding is loaded first, so a bad one ends the run before
// the font is opened.
int RunInfo(const InfoOptions& options) {
  Encoding encoding;
  bool have = false;
  if (int status = LoadEncodingOption(options.Encoding, encoding, have)) return status;
  InputFont font;
  InputOptions input = options.Input;
  std::vector<uint8_t> bytes;
  // Unpacking must come before the format is settled, as FormatToInspect looks at the bytes
  // inside.
  if (!ReadWholeFile(options.Font, bytes) || !UnpackInput(options.Font, bytes)) return ExitBadInput;
  FontFormat format = FormatToInspect(options.Font, bytes, input.From);
  // Describing such a font is all that info can do with it, so this counts as success.
  if (InfoOf(format)->Read == nullptr) {
    PrintUnreadFormat(options.Font, format, options.Json);
    return ExitDone;
  }
  if (format != FontFormat::Own) {
    // Hands on the format settled above, so that parsing goes by the same choice.
    input.From = format;
    if (!ParseInputFont(options.Font, std::move(bytes), input, font)) return ExitBadInput;
    PrintOtherFormat(font, options.Json);
    return ExitDone;
  }
  // Filled by hand instead of through ParseInputFont, so that a font whose glyphs cannot be read
  // still reaches GatherFacts and has its header shown.
  font.Path = options.Font;
  font.Format = FontFormat::Own;
  font.Bytes = std::move(bytes);
  FontFacts facts = GatherFacts(font, have ? &encoding : nullptr);
  // The encoding's name if one was given, else the charmap's path; empty when neither was, and
  // then not printed.
  std::string name = !options.Encoding.Name.empty() ? options.Encoding.Name : options.Encoding.Charmap;
  if (options.Json)
    PrintFactsJson(font, facts, name);
  else
    PrintFactsText(font, facts, name);
  // A font whose glyphs cannot be read is invalid input, however much of
  // it info could show.
  return facts.Readable ? ExitDone : ExitBadInput;
}

// Checks every font in turn, going on after a bad one, and prints a line for each finding and a
// closing tally. Errors decide the exit status before warnings do, and warnings change it only
// with Strict.
int RunCheck(const CheckOptions& options) {
  Encoding encoding;
  bool have = false;
  if (int status = LoadEncodingOption(options.Encoding, encoding, have)) return status;
  int32_t errors = 0, warnings = 0;
  for (const std::string& path : options.Fonts) {
    auto error = [&](const std::string& text) {
      std::printf("%s: error: %s\n", path.c_str(), text.c_str());
      errors++;
    };
    auto warning = [&](const std::string& text) {
      std::printf("%s: warning: %s\n", path.c_str(), text.c_str());
      warnings++;
    };
    InputFont font;
    font.Path = path;
    if (!ReadWholeFile(path, font.Bytes) || !UnpackInput(path, font.Bytes)) {
      // Counted directly, without a line from the error helper, so the tally and the exit status
      // still include a file that could not be read or unpacked.
      errors++;
      continue;
    }
    FontFormat format = FormatToInspect(path, font.Bytes, FontFormat::Unknown);
    if (format != FontFormat::Own) {
      error(NotAnEditorFont(format));
      continue;
    }
    FontFacts facts = GatherFacts(font, have ? &encoding : nullptr);
    const FontHeader& h = facts.Header;
    // An error is what info shows its editor refusing the font for; every
    // font the reader gives up on is one of them.
    const char* refusal = h.CodeType == 1 ? facts.WideRefusal : facts.HalfRefusal;
    // Comes before the refusal, since such a font belongs to neither editor and naming one of them
    // would mislead.
    if (h.CodeType != 0 && h.CodeType != 1)
      error("neither editor opens it: code type " + std::to_string(HeaderByte(h.CodeType)));
    else if (refusal != nullptr)
      error(std::string(h.CodeType == 1 ? "wideglyf" : "slimglyf") + " refuses it: " + Line(refusal));
    if (h.CodeType == 1) {
      for (size_t b = 0; b < facts.HeldBlocks; b++) {
        const CodeBlock& block = facts.Blocks[b];
        // Start 0 ends the table for wideglyf, so the entries after it are not compared either.
        if (block.Start == 0) {
          warning("block " + std::to_string(b) + " starts at code 0: wideglyf sees no block from it on");
          break;
        }
        std::string named = "block " + std::to_string(b) + " (" + HexCode(block.Start) + "-" + HexCode(block.End) + ")";
        bool overlaps = false;
        // Stops at the first earlier block it meets, so a block overlapping several gets a single
        // warning.
        for (size_t a = 0; a < b && !overlaps; a++) {
          const CodeBlock& earlier = facts.Blocks[a];
          // Two ranges with both ends included overlap when each starts no later than the other
          // ends: 0x8170-0x81FF meets 0x8140-0x817E, but a block starting at 0x817F would not.
          overlaps = block.Start <= earlier.End && block.End >= earlier.Start;
          if (overlaps) warning(named + " overlaps block " + std::to_string(a));
        }
        // With overlaps ruled out, starting at or before the previous block's end means lying
        // wholly before it, as 0x8100-0x81FF does after 0x8200-0x82FF. Only the neighbour just
        // before is compared.
        if (!overlaps && b > 0 && block.Start <= facts.Blocks[b - 1].End)
          warning(named + " comes before block " + std::to_string(b - 1));
      }
    }
    // ExpectedLength is 0 for an unreadable font, so the length checks would mean nothing there.
    if (facts.Readable) {
      if (facts.Length < facts.ExpectedLength)
        warning("short file: " + std::to_string(facts.Length) + " of " + Counted(facts.ExpectedLength, "byte") +
                (facts.Length < facts.GlyphStart ? "; the editors read the missing bytes as zeros"
                                                 : "; the editors read the missing glyphs as blank"));
      if (facts.TrailingBytes > 0) warning(Counted(facts.TrailingBytes, "trailing byte") + " after the last glyph");
      if (facts.PadBitsSet > 0)
        warning(Counted(facts.PadBitsSet, "glyph") + " with set pad bits; the editors clear them on save");
      if (facts.HaveEncoding && facts.UndefinedInBlocks > 0)
        warning(Counted(facts.UndefinedInBlocks, "code") + " of the blocks that " +
                (!options.Encoding.Name.empty() ? options.Encoding.Name : options.Encoding.Charmap) +
                " does not define");
    }
  }
  std::printf("%s checked: %s, %s\n", Counted(static_cast<int64_t>(options.Fonts.size()), "font").c_str(),
              Counted(errors, "error").c_str(), Counted(warnings, "warning").c_str());
  // Tested first, so a run with both errors and warnings reports bad input even under Strict.
  if (errors > 0) return ExitBadInput;
  return options.Strict && warnings > 0 ? ExitLoss : ExitDone;
}
