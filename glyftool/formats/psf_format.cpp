// PSF1 and PSF2 console fonts, plain or gzipped: their headers, glyph data
// and Unicode tables, read into a GlyphSet and written from one.
#include "glyftool/formats/font_formats.h"
#include "glyftool/formats/gzip_stream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <numeric>

namespace {

// Both magics are compared byte by byte with the start of the data, so they stand here in file
// order and the byte order of the host plays no part.
constexpr uint8_t Psf1Magic[2] = {0x36, 0x04};
constexpr uint8_t Psf2Magic[4] = {0x72, 0xB5, 0x4A, 0x86};
constexpr size_t Psf1HeaderBytes = 4;
constexpr size_t Psf2HeaderBytes = 32;

// The bits of PSF1's mode byte. The reader refuses a mode with any other bit set; the writer sets
// only the first two, as a GlyphSet has no sequences to announce.
constexpr uint8_t Psf1Mode512 = 0x01;
constexpr uint8_t Psf1ModeHasTab = 0x02;
constexpr uint8_t Psf1ModeHasSeq = 0x04;
// The two marks share the 16-bit number space of the characters, so PlanPsf refuses code points
// from 0xFFFE up for PSF1: written out, they would read back as marks.
constexpr uint16_t Psf1Separator = 0xFFFF;
constexpr uint16_t Psf1StartSeq = 0xFFFE;

constexpr uint32_t Psf2HasUnicodeTable = 0x01;
// Neither byte occurs anywhere in UTF-8, so a mark in the table can't be confused with part of a
// character.
constexpr uint8_t Psf2Separator = 0xFF;
constexpr uint8_t Psf2StartSeq = 0xFE;

// Glyph sizes are 16-bit in a GlyphSet.
constexpr uint32_t SizeLimit = 32767;

// Where the glyphs of a PSF file lie and how they are shaped.
struct PsfLayout {
  // Filled by ReadPsf1Header or ReadPsf2Header, and complete only when they return true.
  int Version = 0;
  uint32_t Count = 0;
  int16_t Width = 0;
  int16_t Height = 0;
  size_t GlyphBytes = 0;
  // Counted from the start of the unpacked data. PSF2 states its own header size, so this may lie
  // beyond the 32 bytes that are read.
  size_t GlyphsAt = 0;
  bool HasTable = false;
};

// The caller must have made sure of 4 bytes at this address. Each byte is widened to unsigned
// before its shift; as a plain int, a top byte of 0x80 or more would be shifted into the sign bit.
// Bytes 20 01 00 00 give 0x120, 288.
uint32_t ReadLe32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
         static_cast<uint32_t>(at[3]) << 24;
}

// Only the low 16 bits are written, low byte first: 0x2588 becomes 88 25. Anything above them is
// dropped without a word, so callers pass values already known to fit.
void PutLe16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>(value >> 8 & 0xFF));
}

void PutLe32(std::vector<uint8_t>& out, uint32_t value) {
  PutLe16(out, value & 0xFFFF);
  PutLe16(out, value >> 16);
}

// Returns false every time, so that a reader can set the problem and leave in one statement. Line
// is cleared because a binary font has no text line to point at.
bool Fail(ReadProblem& problem, std::string text) {
  problem.Line = 0;
  problem.Text = std::move(text);
  return false;
}

// Decodes one UTF-8 character at bytes[at], strictly (no overlong forms, no
// surrogates, nothing past U+10FFFF). Returns 1 and moves at past it, 0 when
// the bytes end inside it, -1 when it is not UTF-8.
int DecodeUtf8(const uint8_t* bytes, size_t size, size_t& at, uint32_t& codePoint) {
  // Read without a check: the caller must have at below size.
  uint8_t lead = bytes[at];
  size_t length;
  // Bounds for the second byte only; later ones may be anything from 0x80 to 0xBF. The narrower
  // bounds set below shut out what the lead byte alone can't: overlong forms after E0 and F0,
  // surrogates after ED, and values past U+10FFFF after F4.
  uint8_t low = 0x80;
  uint8_t high = 0xBF;
  if (lead < 0x80) {
    codePoint = lead;
    at++;
    return 1;
  }
  // C0 and C1 could only begin overlong forms of characters below 0x80, and 80 to BF only continue
  // a character, so all of these fall through to -1.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    codePoint = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    codePoint = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    codePoint = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return -1;
  }
  // Each further byte adds 6 bits: E2 96 88 starts as 2, becomes 0x96, then 0x2588. Bytes are
  // checked in order, so a wrong byte gives -1 even where the data also ends too early. On 0 or
  // -1, at has not moved, but codePoint may hold a partial value.
  for (size_t i = 1; i < length; i++) {
    if (at + i >= size) return 0;
    uint8_t next = bytes[at + i];
    if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return -1;
    codePoint = codePoint << 6 | (next & 0x3F);
  }
  at += length;
  return 1;
}

// Checks nothing itself: PlanPsf has already refused surrogates and code points past the maximum.
// U+00E9 takes the second branch and becomes C3 A9.
void PutUtf8(std::vector<uint8_t>& out, uint32_t codePoint) {
  if (codePoint < 0x80) {
    out.push_back(static_cast<uint8_t>(codePoint));
  } else if (codePoint < 0x800) {
    out.push_back(static_cast<uint8_t>(0xC0 | codePoint >> 6));
    out.push_back(static_cast<uint8_t>(0x80 | (codePoint & 0x3F)));
  } else if (codePoint < 0x10000) {
    out.push_back(static_cast<uint8_t>(0xE0 | codePoint >> 12));
    out.push_back(static_cast<uint8_t>(0x80 | (codePoint >> 6 & 0x3F)));
    out.push_back(static_cast<uint8_t>(0x80 | (codePoint & 0x3F)));
  } else {
    out.push_back(static_cast<uint8_t>(0xF0 | codePoint >> 18));
    out.push_back(static_cast<uint8_t>(0x80 | (codePoint >> 12 & 0x3F)));
    out.push_back(static_cast<uint8_t>(0x80 | (codePoint >> 6 & 0x3F)));
    out.push_back(static_cast<uint8_t>(0x80 | (codePoint & 0x3F)));
  }
}

// The limits must stay the same as PutUtf8's, since PlanPsf works out the size of the file from
// these lengths before a byte is written.
size_t Utf8Length(uint32_t codePoint) {
  return codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
}

bool ReadPsf1Header(const uint8_t* bytes, size_t size, PsfLayout& layout, ReadProblem& problem) {
  if (size < Psf1HeaderBytes)
    return Fail(problem, "PSF1 header is " + std::to_string(size) + " bytes, shorter than 4");
  uint8_t mode = bytes[2];
  if (mode & ~(Psf1Mode512 | Psf1ModeHasTab | Psf1ModeHasSeq))
    return Fail(problem, "PSF1 mode " + std::to_string(mode) + " has bits that mean nothing (1, 2 and 4 do)");
  layout.Version = 1;
  layout.Count = (mode & Psf1Mode512) ? 512 : 256;
  layout.Width = 8;
  layout.Height = bytes[3];
  // At 8 pixels a row is one byte, so the height is also the size of a glyph.
  layout.GlyphBytes = bytes[3];
  layout.GlyphsAt = Psf1HeaderBytes;
  // A font that says it has sequences has a table to hold them.
  layout.HasTable = (mode & (Psf1ModeHasTab | Psf1ModeHasSeq)) != 0;
  if (layout.Height == 0) return Fail(problem, "PSF1 charsize is 0: glyphs of no rows");
  return true;
}

bool ReadPsf2Header(const uint8_t* bytes, size_t size, PsfLayout& layout, ReadProblem& problem) {
  if (size < Psf2HeaderBytes)
    return Fail(problem, "PSF2 header is " + std::to_string(size) + " bytes, shorter than 32");
  uint32_t version = ReadLe32(bytes + 4);
  // Only the lower limit is checked in this function. A header size past the end of the data is
  // caught in ReadPsf, where the end of the glyphs is compared with the size.
  uint32_t headerSize = ReadLe32(bytes + 8);
  uint32_t flags = ReadLe32(bytes + 12);
  uint32_t count = ReadLe32(bytes + 16);
  uint32_t charSize = ReadLe32(bytes + 20);
  uint32_t height = ReadLe32(bytes + 24);
  uint32_t width = ReadLe32(bytes + 28);
  // Version 0 is the only layout there is; a later one may place things elsewhere.
  if (version != 0) return Fail(problem, "PSF2 version " + std::to_string(version) + " is unknown (0 is read)");
  if (headerSize < Psf2HeaderBytes)
    return Fail(problem, "PSF2 header size " + std::to_string(headerSize) + " is below 32");
  // Must come before the casts below: the width goes to RowBytesOf as a signed number, and both
  // sizes are stored in 16 bits.
  if (width < 1 || width > SizeLimit || height < 1 || height > SizeLimit)
    return Fail(problem, "PSF2 glyph size " + std::to_string(width) + "x" + std::to_string(height) +
                             " is outside 1x1 to 32767x32767");
  // Rows are padded to whole bytes: a 12x24 glyph has 2 bytes a row and needs a charsize of 48.
  uint64_t rowBytes = RowBytesOf(static_cast<int32_t>(width));
  if (charSize != rowBytes * height)
    return Fail(problem, "PSF2 charsize " + std::to_string(charSize) + " is not height " + std::to_string(height) +
                             " times " + std::to_string(rowBytes) + " bytes a row");
  if (count == 0) return Fail(problem, "PSF2 font holds no glyphs");
  layout.Version = 2;
  layout.Count = count;
  layout.Width = static_cast<int16_t>(width);
  layout.Height = static_cast<int16_t>(height);
  layout.GlyphBytes = charSize;
  layout.GlyphsAt = headerSize;
  // Other flag bits are ignored, unlike unknown bits in PSF1's mode.
  layout.HasTable = (flags & Psf2HasUnicodeTable) != 0;
  return true;
}

// Copies the glyph bytes into the set, each glyph's pad bits cleared as a
// glyph's bits always are (console fonts leave them as their tools did), and
// counts the glyphs that had any set.
void ReadGlyphs(const uint8_t* bytes, const PsfLayout& layout, GlyphSet& set, int32_t& padBitsSet) {
  // Relies on ReadPsf having checked that all the glyph data lies inside the bytes; nothing is
  // checked again here.
  size_t rowBytes = static_cast<size_t>(RowBytesOf(layout.Width));
  uint8_t padMask = PadMask(static_cast<int8_t>(layout.Width % 8));
  set.Glyphs.resize(layout.Count);
  for (uint32_t i = 0; i < layout.Count; i++) {
    Glyph& glyph = set.Glyphs[i];
    // PSF stores no codes: a glyph's position in the file is its code.
    glyph.Code = static_cast<int32_t>(i);
    glyph.Width = layout.Width;
    glyph.Height = layout.Height;
    const uint8_t* from = bytes + layout.GlyphsAt + i * layout.GlyphBytes;
    glyph.Bits.assign(from, from + layout.GlyphBytes);
    // A width that is a multiple of 8 leaves no pad bits, so there is nothing to look for or
    // clear.
    if (padMask == 0xFF) continue;
    bool padSet = false;
    // Steps through the last byte of each row, the only one with pad bits: 1, 3, 5 and so on to 47
    // for a 12x24 glyph. The test has to precede the clearing, which wipes out what it looks for.
    for (size_t row = rowBytes - 1; row < layout.GlyphBytes; row += rowBytes) {
      padSet = padSet || (glyph.Bits[row] & ~padMask) != 0;
      glyph.Bits[row] &= padMask;
    }
    if (padSet) padBitsSet++;
  }
}

// A glyph's entry of the table: the code points it draws on their own, then
// sequences (a character with combining marks drawn as one glyph), then the
// end of the entry. A glyph keeps its single code points only: a GlyphSet has
// no place for a sequence, and every reader of sequences falls back on the
// glyph's single code points anyway. Returns false when the table ends first.
bool ReadPsf1Table(const uint8_t* bytes, size_t size, size_t at, GlyphSet& set, ReadProblem& problem) {
  // Entries carry no glyph number; the n-th belongs to the n-th glyph. That is why an entry is
  // needed for every glyph, even an empty one that is just a separator.
  for (size_t i = 0; i < set.Glyphs.size(); i++) {
    bool inSequence = false;
    for (;;) {
      // Also catches a single odd byte left at the end.
      if (at + 2 > size)
        return Fail(problem, "PSF1 Unicode table runs off the end of the file in the entry of glyph " +
                                 std::to_string(i) + " of " + std::to_string(set.Glyphs.size()));
      uint16_t value = static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
      at += 2;
      if (value == Psf1Separator) break;
      // There is no mark for the end of a sequence, so from the first start mark to the separator
      // everything is skipped. The entry 0041 FFFE 0041 0301 FFFF leaves the glyph with U+0041
      // alone.
      if (value == Psf1StartSeq) {
        inSequence = true;
        continue;
      }
      if (inSequence) continue;
      if (IsSurrogate(value))
        return Fail(problem, "PSF1 Unicode table gives glyph " + std::to_string(i) + " " + CodePointName(value) +
                                 ", a surrogate and no character");
      set.Glyphs[i].Unicode.push_back(value);
    }
  }
  return true;
}

bool ReadPsf2Table(const uint8_t* bytes, size_t size, size_t at, GlyphSet& set, ReadProblem& problem) {
  for (size_t i = 0; i < set.Glyphs.size(); i++) {
    bool inSequence = false;
    for (;;) {
      if (at >= size)
        return Fail(problem, "PSF2 Unicode table runs off the end of the file in the entry of glyph " +
                                 std::to_string(i) + " of " + std::to_string(set.Glyphs.size()));
      // Both marks must be tested before decoding, as DecodeUtf8 would reject them as invalid.
      if (bytes[at] == Psf2Separator) {
        at++;
        break;
      }
      if (bytes[at] == Psf2StartSeq) {
        at++;
        inSequence = true;
        continue;
      }
      size_t start = at;
      uint32_t codePoint = 0;
      int decoded = DecodeUtf8(bytes, size, at, codePoint);
      if (decoded == 0)
        return Fail(problem, "PSF2 Unicode table runs off the end of the file inside a character of glyph " +
                                 std::to_string(i));
      if (decoded < 0)
        return Fail(problem, "PSF2 Unicode table has invalid UTF-8 at byte " + std::to_string(start) +
                                 " (glyph " + std::to_string(i) + ")");
      // Characters in a sequence are dropped only after decoding, since their length is needed to
      // find the next one. Bad UTF-8 inside a sequence therefore still fails the read.
      if (!inSequence) set.Glyphs[i].Unicode.push_back(codePoint);
    }
  }
  return true;
}

// The order in which a writer places the glyphs: by code, which the caller
// has checked to be distinct and not negative.
std::vector<size_t> GlyphsByCode(const GlyphSet& set) {
  // Sorts indices, so the set itself stays as it is and no glyph is copied.
  std::vector<size_t> order(set.Glyphs.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&set](size_t a, size_t b) { return set.Glyphs[a].Code < set.Glyphs[b].Code; });
  return order;
}

// What a PSF file of the set holds: its glyph count, cell and Unicode table.
struct PsfPlan {
  // Positions in the file, not glyphs in the set: codes without a glyph below the last one count
  // too.
  uint32_t Count = 0;
  int16_t Width = 0;
  int16_t Height = 0;
  size_t GlyphBytes = 0;
  // One glyph with a code point is enough to set this, and then every position gets an entry.
  bool HasTable = false;
  std::vector<size_t> Order;
};

// Returns the reason the set can't be written, or an empty text when it can; only then is the plan
// complete. PsfWriteRefusal and WritePsf both go through here, so they can't disagree.
std::string PlanPsf(const GlyphSet& set, int version, PsfPlan& plan) {
  if (version != 1 && version != 2) return "PSF version " + std::to_string(version) + " does not exist (1 or 2)";
  if (set.Glyphs.empty()) return "no glyphs to write";
  plan.Width = set.Glyphs.front().Width;
  plan.Height = set.Glyphs.front().Height;
  if (plan.Width < 1 || plan.Height < 1)
    return "glyphs of " + std::to_string(plan.Width) + "x" + std::to_string(plan.Height) + " have no pixels";
  plan.GlyphBytes = static_cast<size_t>(RowBytesOf(plan.Width)) * static_cast<size_t>(plan.Height);
  uint64_t tableBytes = 0;
  for (const Glyph& glyph : set.Glyphs) {
    auto which = [&glyph] { return "glyph " + std::to_string(glyph.Code); };
    if (glyph.Code < 0) return "a glyph has no code (PSF places glyphs by position)";
    if (glyph.Width != plan.Width || glyph.Height != plan.Height)
      return which() + " is " + std::to_string(glyph.Width) + "x" + std::to_string(glyph.Height) + ", the first is " +
             std::to_string(plan.Width) + "x" + std::to_string(plan.Height) + ": PSF glyphs have one size";
    // WritePsf copies GlyphBytes bytes out of Bits on the strength of this check.
    if (glyph.Bits.size() != plan.GlyphBytes) return which() + " has bits that do not match its size";
    for (uint32_t codePoint : glyph.Unicode) {
      bool fits = version == 1 ? codePoint < Psf1StartSeq && !IsSurrogate(codePoint)
                               : codePoint <= MaxCodePoint && !IsSurrogate(codePoint);
      if (!fits) return which() + "'s " + CodePointName(codePoint) + " has no place in a PSF" +
                        std::to_string(version) + " Unicode table";
      tableBytes += version == 1 ? 2 : Utf8Length(codePoint);
    }
    if (!glyph.Unicode.empty()) plan.HasTable = true;
  }
  // Sorting brings equal codes together, so comparing neighbours is enough to find a duplicate.
  plan.Order = GlyphsByCode(set);
  for (size_t i = 1; i < plan.Order.size(); i++)
    if (set.Glyphs[plan.Order[i]].Code == set.Glyphs[plan.Order[i - 1]].Code)
      return "two glyphs have code " + std::to_string(set.Glyphs[plan.Order[i]].Code);
  uint32_t lastCode = static_cast<uint32_t>(set.Glyphs[plan.Order.back()].Code);
  if (version == 1) {
    if (plan.Width != 8) return "PSF1 glyphs are 8 wide, these are " + std::to_string(plan.Width);
    if (plan.Height > 255) return "PSF1 glyphs are at most 255 rows high, these are " + std::to_string(plan.Height);
    if (lastCode > 511) return "PSF1 holds 512 glyphs at most, code " + std::to_string(lastCode) + " is past them";
    // PSF1 knows just these two counts: a last code of 200 gives 256 glyphs, one of 300 gives 512.
    plan.Count = lastCode < 256 ? 256 : 512;
  } else {
    plan.Count = lastCode + 1;
  }
  // Reckoned in 64 bits because one glyph with a huge code is enough to make the count huge. For
  // PSF1 at 8x16 with 256 glyphs this is 4 + 4096 = 4100 bytes; a table adds 512 for separators
  // and 2 for each code point.
  uint64_t fileBytes = (version == 1 ? Psf1HeaderBytes : Psf2HeaderBytes) + uint64_t{plan.Count} * plan.GlyphBytes;
  if (plan.HasTable) fileBytes += tableBytes + uint64_t{plan.Count} * (version == 1 ? 2 : 1);
  // A font written here must still read back, gzipped too.
  if (fileBytes > MaxFontBytes)
    return "the file would be " + std::to_string(fileBytes) + " bytes, more than " +
           std::to_string(MaxFontBytes >> 20) + " MiB (code " +
           std::to_string(lastCode) + " is the last)";
  return "";
}

}  // namespace

bool ReadPsf(const std::vector<uint8_t>& file, GlyphSet& set, ReadProblem& problem) {
  int32_t padBitsSet = 0;
  return ReadPsf(file, set, padBitsSet, problem);
}

// On false the set may be partly filled, since the glyphs are already in it when the table is
// read.
bool ReadPsf(const std::vector<uint8_t>& file, GlyphSet& set, int32_t& padBitsSet, ReadProblem& problem) {
  set = GlyphSet{};
  padBitsSet = 0;
  std::vector<uint8_t> unpacked;
  // Plain data is read where it lies. The unpacked buffer is declared outside the branch because
  // bytes points into it until the end.
  const std::vector<uint8_t>* source = &file;
  if (IsGzip(file)) {
    if (!Gunzip(file, unpacked)) return Fail(problem, "gzip stream is damaged or truncated");
    source = &unpacked;
  }
  const uint8_t* bytes = source->data();
  size_t size = source->size();
  PsfLayout layout;
  if (size >= 2 && std::memcmp(bytes, Psf1Magic, 2) == 0) {
    if (!ReadPsf1Header(bytes, size, layout, problem)) return false;
  } else if (size >= 4 && std::memcmp(bytes, Psf2Magic, 4) == 0) {
    if (!ReadPsf2Header(bytes, size, layout, problem)) return false;
  } else {
    return Fail(problem, "bad magic number: not a PSF1 or PSF2 font");
  }
  // In 64 bits, so that a large count from the header can't wrap round to a small end. Every glyph
  // takes at least one byte, so passing this check also keeps the count within the file size
  // before ReadGlyphs allocates for it.
  uint64_t glyphsEnd = layout.GlyphsAt + uint64_t{layout.Count} * layout.GlyphBytes;
  if (glyphsEnd > size)
    return Fail(problem, "PSF" + std::to_string(layout.Version) + " glyph data (" + std::to_string(layout.Count) +
                             " glyphs of " + std::to_string(layout.GlyphBytes) + " bytes from byte " +
                             std::to_string(layout.GlyphsAt) + ") runs past the end of the file at byte " +
                             std::to_string(size));
  ReadGlyphs(bytes, layout, set, padBitsSet);
  // Decided by the count in the file, not by which glyphs hold pixels: a 512-glyph PSF1 font is
  // always two-byte.
  set.Codes = layout.Count <= 256 ? CodeSpace::ByteCodes : CodeSpace::TwoByteCodes;
  set.Width = layout.Width;
  set.Height = layout.Height;
  if (!layout.HasTable) return true;
  // The bytes after the table, if any, belong to no glyph and are not read.
  if (layout.Version == 1) return ReadPsf1Table(bytes, size, static_cast<size_t>(glyphsEnd), set, problem);
  return ReadPsf2Table(bytes, size, static_cast<size_t>(glyphsEnd), set, problem);
}

std::string PsfWriteRefusal(const GlyphSet& set, int version) {
  PsfPlan plan;
  return PlanPsf(set, version, plan);
}

// An empty result means the set was refused; PsfWriteRefusal gives the reason. The bytes are
// plain, not gzipped.
std::vector<uint8_t> WritePsf(const GlyphSet& set, int version) {
  PsfPlan plan;
  if (!PlanPsf(set, version, plan).empty()) return {};
  std::vector<uint8_t> out;
  if (version == 1) {
    out.assign(Psf1Magic, Psf1Magic + 2);
    out.push_back(static_cast<uint8_t>((plan.Count == 512 ? Psf1Mode512 : 0) | (plan.HasTable ? Psf1ModeHasTab : 0)));
    out.push_back(static_cast<uint8_t>(plan.Height));
  } else {
    out.assign(Psf2Magic, Psf2Magic + 4);
    // The order of these seven fields has to match the offsets in ReadPsf2Header. With the magic
    // they make up exactly the 32 bytes stated as header size.
    PutLe32(out, 0);
    PutLe32(out, Psf2HeaderBytes);
    PutLe32(out, plan.HasTable ? Psf2HasUnicodeTable : 0);
    PutLe32(out, plan.Count);
    PutLe32(out, static_cast<uint32_t>(plan.GlyphBytes));
    PutLe32(out, static_cast<uint32_t>(plan.Height));
    PutLe32(out, static_cast<uint32_t>(plan.Width));
  }
  size_t glyphsAt = out.size();
  // The zero fill is what gives codes without a glyph a blank one.
  out.resize(glyphsAt + plan.Count * plan.GlyphBytes, 0);
  size_t rowBytes = static_cast<size_t>(RowBytesOf(plan.Width));
  uint8_t padMask = PadMask(static_cast<int8_t>(plan.Width % 8));
  for (size_t index : plan.Order) {
    const Glyph& glyph = set.Glyphs[index];
    // In a PSF1 font of 16-byte glyphs, code 65 lands at 4 + 65 * 16 = 1044. PlanPsf made the
    // count exceed the last code, so the place is inside the buffer.
    uint8_t* to = out.data() + glyphsAt + static_cast<size_t>(glyph.Code) * plan.GlyphBytes;
    std::memcpy(to, glyph.Bits.data(), plan.GlyphBytes);
    if (padMask != 0xFF)
      for (size_t row = rowBytes - 1; row < plan.GlyphBytes; row += rowBytes) to[row] &= padMask;
  }
  if (!plan.HasTable) return out;
  // Walks Order in step with the positions. Codes there are distinct and ascending, so each
  // glyph's turn comes exactly once: with codes 0 and 5, next waits at the second glyph through
  // positions 1 to 4.
  size_t next = 0;
  for (uint32_t position = 0; position < plan.Count; position++) {
    if (next < plan.Order.size() && static_cast<uint32_t>(set.Glyphs[plan.Order[next]].Code) == position) {
      for (uint32_t codePoint : set.Glyphs[plan.Order[next]].Unicode) {
        if (version == 1)
          PutLe16(out, codePoint);
        else
          PutUtf8(out, codePoint);
      }
      next++;
    }
    // Written for blank positions too; leaving one out would shift all later entries to the wrong
    // glyph.
    if (version == 1)
      PutLe16(out, Psf1Separator);
    else
      out.push_back(Psf2Separator);
  }
  return out;
}
