// glyftool rasterize: an outline font (TrueType, OpenType, a collection's
// first face) drawn by FreeType at a pixel size, one bit a pixel, into fixed
// cells or each glyph in its own box (--proportional), and handed as a font
// named by Unicode to convert's writing half, so that it becomes an editor's
// font or any other format convert writes, or to the display libraries'
// layouts (display_fonts.h).
//
// The picture of a cell: the glyph's origin at column 0, the baseline along
// the bottom of row Baseline (a letter without descender ends on that row).
// Monochrome drawing is FreeType's one-bit rendering after its default
// hinting (FT_LOAD_MONOCHROME), which makes otf2bdf's bitmaps pixel for pixel
// (the hinting for one-bit targets, FT_LOAD_TARGET_MONO, makes other shapes);
// --threshold draws in grey and lights the pixels at least that dark.
//
// --fit WxH finds the pixel size for a cell: the sizes from 1 up are drawn
// until one has a glyph whose ink no baseline keeps inside the cell, and the
// last that fits is taken. --proportional keeps each glyph's own advance and
// box against the origin, as BDF and the display libraries hold them.
//
// A CJK outline font is tens of MB, of which a run draws a few thousand
// glyphs: FreeType reads it from the file as it needs it, through a few
// blocks kept in memory, rather than from a copy of all of it; and the
// glyphs drawn are kept as packed rows in one buffer until they go into
// their cells.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "fontfile/file_io.h"
#include "fontfile/font_format.h"
#include "glyftool/commands/command_support.h"
#include "glyftool/commands/commands.h"
#include "glyftool/support/display_fonts.h"
#include "glyftool/support/font_output.h"
#include "glyftool/support/tool_report.h"

namespace {

// The font file as FreeType reads it. A glyph's outline is read whole and
// then again past its header: the last such read is kept for the second.
// Glyphs are drawn in the font's order, so that each outline follows the
// last: a read past the piece kept takes the next AheadBytes with it, and
// the outlines after it come from there. The small reads round them (an
// advance, a table's entry) come from blocks kept of the tables they read,
// each block in the place its number gives it.
struct FontFileBlocks {
  static constexpr size_t BlockBytes = size_t{4} << 10;
  static constexpr size_t Blocks = 128;
  static constexpr size_t SmallBytes = 64;
  static constexpr size_t AheadBytes = size_t{64} << 10;
  int Fd = -1;
  uint64_t Size = 0;
  // Why a read failed, or came short of what the file held when it was
  // opened; FreeType is told only that the bytes are not there.
  std::string Failure;
  std::vector<uint8_t> Data = std::vector<uint8_t>(BlockBytes * Blocks);
  std::vector<int64_t> Held = std::vector<int64_t>(Blocks, -1);
  // The last read of SmallBytes to BlockBytes, with what was read ahead of
  // it: its bytes from LastAt on.
  std::vector<uint8_t> Last = std::vector<uint8_t>(AheadBytes);
  uint64_t LastAt = 0;
  size_t LastBytes = 0;
  ~FontFileBlocks() {
    if (Fd >= 0) close(Fd);
  }
  // Reads count bytes from offset, all that the file held there when it was
  // opened; got says how many. False, the failure noted, when it holds less.
  bool ReadPiece(uint8_t* to, size_t count, uint64_t offset, size_t& got) {
    got = 0;
    FileResult read = ReadUpTo(Fd, to, count, static_cast<off_t>(offset), got);
    uint64_t held = offset < Size ? std::min<uint64_t>(count, Size - offset) : 0;
    if (read && got >= held) return true;
    if (Failure.empty()) Failure = read ? "it became shorter while it was read" : read.Reason;
    return false;
  }
  // The kept copy of block number block, read in when it is not kept; null
  // when the read fails.
  const uint8_t* Block(int64_t block) {
    size_t slot = static_cast<size_t>(block) % Blocks;
    uint8_t* kept = &Data[slot * BlockBytes];
    if (Held[slot] == block) return kept;
    Held[slot] = -1;
    size_t got = 0;
    if (!ReadPiece(kept, BlockBytes, static_cast<uint64_t>(block) * BlockBytes, got)) return nullptr;
    Held[slot] = block;
    return kept;
  }
};

// FreeType's reading of the stream: count bytes from offset (none past the
// end), or with a count of 0 a seek, 0 when it lands inside the file.
unsigned long ReadFontFile(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count) {
  FontFileBlocks& file = *static_cast<FontFileBlocks*>(stream->descriptor.pointer);
  if (count == 0) return offset <= file.Size ? 0 : 1;
  if (count > FontFileBlocks::BlockBytes) {
    size_t got = 0;
    return file.ReadPiece(buffer, count, offset, got) ? static_cast<unsigned long>(got) : 0;
  }
  if (count >= FontFileBlocks::SmallBytes) {
    if (offset < file.LastAt || offset + count > file.LastAt + file.LastBytes) {
      bool follows = file.LastBytes > 0 && offset >= file.LastAt &&
                     offset <= file.LastAt + file.LastBytes + FontFileBlocks::AheadBytes;
      size_t wanted = count;
      if (follows && offset < file.Size)
        wanted = static_cast<size_t>(std::max<uint64_t>(count, std::min<uint64_t>(FontFileBlocks::AheadBytes, file.Size - offset)));
      file.LastBytes = 0;
      size_t got = 0;
      if (!file.ReadPiece(file.Last.data(), wanted, offset, got)) return 0;
      file.LastAt = offset;
      file.LastBytes = got;
    }
    uint64_t inside = offset - file.LastAt;
    size_t take = static_cast<size_t>(std::min<uint64_t>(count, file.LastBytes - inside));
    std::memcpy(buffer, file.Last.data() + inside, take);
    return static_cast<unsigned long>(take);
  }
  unsigned long done = 0;
  while (done < count && offset + done < file.Size) {
    uint64_t at = offset + done;
    const uint8_t* block = file.Block(static_cast<int64_t>(at / FontFileBlocks::BlockBytes));
    if (block == nullptr) break;
    size_t inside = static_cast<size_t>(at % FontFileBlocks::BlockBytes);
    uint64_t take = std::min<uint64_t>({FontFileBlocks::BlockBytes - inside, count - done, file.Size - at});
    std::memcpy(buffer + done, block + inside, static_cast<size_t>(take));
    done += static_cast<unsigned long>(take);
  }
  return done;
}

// FreeType's library and face, released however the command ends, with
// what the face is read from: the file through its blocks, or the bytes of
// standard input.
struct FreeTypeFace {
  FT_Library Library = nullptr;
  FT_Face Face = nullptr;
  FontFileBlocks File;
  FT_StreamRec Stream{};
  std::vector<uint8_t> Bytes;
  ~FreeTypeFace() {
    if (Face != nullptr) FT_Done_Face(Face);
    if (Library != nullptr) FT_Done_FreeType(Library);
  }
};

// A glyph as FreeType drew it, placed against the origin on the baseline:
// its Rows rows of lit pixels lie in the drawing's bits from At, each
// RowBytesOf(Width) bytes, the leftmost pixel in bit 7 of its first byte.
// The box of its lit pixels (Ink, columns and rows of its bitmap) is noted
// as it is drawn, as --fit measures every size by it.
struct DrawnGlyph {
  uint32_t CodePoint = 0;
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Width = 0;
  int32_t Rows = 0;
  int32_t Advance = 0;
  size_t At = 0;
  bool Ink = false;
  int32_t InkLeft = 0, InkRight = 0, InkTop = 0, InkBottom = 0;
};

bool IsControl(uint32_t codePoint) { return codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0); }

std::string FreeTypeProblem(FT_Error error) {
  const char* text = FT_Error_String(error);
  if (error == FT_Err_Unknown_File_Format) text = "unknown file format";
  char line[96];
  std::snprintf(line, sizeof line, "FreeType error 0x%02X%s%s", static_cast<unsigned>(error), text ? ": " : "",
                text ? text : "");
  return line;
}

// Sizes the face; false after saying why.
bool SizeFace(const RasterizeOptions& options, FreeTypeFace& font, int32_t pixels) {
  FT_Error error = FT_Set_Pixel_Sizes(font.Face, 0, static_cast<FT_UInt>(pixels));
  if (error == 0) return true;
  SayProblem(options.Font, 0,
             "FreeType cannot size it to " + std::to_string(pixels) + " px (" + FreeTypeProblem(error) + ")");
  return false;
}

// Opens the font with FreeType at the size asked; false after saying why. A
// regular file is read as FreeType asks for its pieces; anything else
// (standard input, a pipe), or a file that cannot be opened so, is read
// whole by ReadWholeFile, which also says why one cannot be read at all.
bool OpenOutlineFont(const RasterizeOptions& options, FreeTypeFace& font, int32_t pixels) {
  FT_Error error = FT_Init_FreeType(&font.Library);
  if (error != 0) {
    SayProblem(options.Font, 0, "FreeType does not start: " + FreeTypeProblem(error));
    return false;
  }
  struct stat info;
  int fd = options.Font == "-" ? -1 : open(options.Font.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd >= 0 &&
      (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || static_cast<uint64_t>(info.st_size) > MaxFontBytes)) {
    close(fd);
    fd = -1;
  }
  if (fd >= 0) {
    font.File.Fd = fd;
    font.File.Size = static_cast<uint64_t>(info.st_size);
    font.Stream.size = static_cast<unsigned long>(info.st_size);
    font.Stream.descriptor.pointer = &font.File;
    font.Stream.read = ReadFontFile;
    FT_Open_Args open{};
    open.flags = FT_OPEN_STREAM;
    open.stream = &font.Stream;
    error = FT_Open_Face(font.Library, &open, 0, &font.Face);
  } else {
    if (!ReadWholeFile(options.Font, font.Bytes)) return false;
    error = FT_New_Memory_Face(font.Library, font.Bytes.data(), static_cast<FT_Long>(font.Bytes.size()), 0, &font.Face);
  }
  if (error != 0) {
    font.Face = nullptr;
    // A read that failed is the reason, not the format FreeType then saw.
    if (!font.File.Failure.empty())
      SayProblem(options.Font, 0, "could not be read: " + font.File.Failure);
    else
      SayProblem(options.Font, 0, "FreeType cannot open it as an outline font (" + FreeTypeProblem(error) + ")");
    return false;
  }
  if (!FT_IS_SCALABLE(font.Face)) {
    SayProblem(options.Font, 0, "a bitmap font, no outlines to draw (convert reads bitmap fonts)");
    return false;
  }
  if (FT_Select_Charmap(font.Face, FT_ENCODING_UNICODE) != 0) {
    SayProblem(options.Font, 0, "has no Unicode character map");
    return false;
  }
  return SizeFace(options, font, pixels);
}

// What the run works with.
struct Rasterizing {
  const RasterizeOptions* Options = nullptr;
  Encoding Chosen;
  bool HaveEncoding = false;
  FreeTypeFace Font;
  // The codes of the font to write, ascending.
  std::vector<int32_t> Codes;
  std::vector<DrawnGlyph> Drawn;
  // The rows of the glyphs drawn, one after the other.
  std::vector<uint8_t> DrawnBits;
  std::vector<std::string> Lacking;
  Account Counts;
  // The size, cell and baseline --fit found.
  bool Fitted = false;
  int32_t Pixels = 0;
  int16_t FitWidth = 0;
  int16_t FitHeight = 0;
  int32_t FitBaseline = 0;
};

int32_t CodePointOfCode(const Rasterizing& job, int32_t code) {
  return job.HaveEncoding ? UnicodeOfCode(job.Chosen, code) : code;
}

// The codes to draw: --codes, the characters of --text, else every code of
// the encoding, else every character the font maps; control characters are
// never drawn unless asked for by code.
int ChooseCodes(Rasterizing& job) {
  const RasterizeOptions& options = *job.Options;
  if (!options.Codes.empty() && !options.Text.empty()) {
    SayProblem("rasterize", 0, "give --codes or --text, not both");
    return ExitUsage;
  }
  if (!options.Codes.empty()) {
    if (!ParseCodesOption(options.Codes, job.Codes)) return ExitUsage;
  } else if (!options.Text.empty()) {
    std::vector<uint32_t> text;
    if (!ReadTextCharacters(options.Text, text)) return ExitBadInput;
    std::vector<std::string> uncoded;
    for (uint32_t codePoint : text) {
      if (IsControl(codePoint)) continue;
      int32_t code = job.HaveEncoding ? CodeOfUnicode(job.Chosen, codePoint) : static_cast<int32_t>(codePoint);
      if (code < 0) {
        uncoded.push_back(CodePointName(codePoint));
        continue;
      }
      job.Codes.push_back(code);
    }
    if (job.Codes.empty() && uncoded.empty()) {
      SayProblem(options.Text, 0, "holds no character to draw");
      return ExitBadInput;
    }
    std::sort(uncoded.begin(), uncoded.end());
    uncoded.erase(std::unique(uncoded.begin(), uncoded.end()), uncoded.end());
    if (!uncoded.empty()) {
      job.Counts.Notes.push_back(ListNote("character of the text has no code in " + job.Chosen.Name,
                                          "characters of the text have no code in " + job.Chosen.Name, uncoded));
      job.Counts.NoPlace += static_cast<int32_t>(uncoded.size());
    }
  } else if (job.HaveEncoding) {
    for (int32_t code : DefinedCodes(job.Chosen))
      if (!IsControl(static_cast<uint32_t>(UnicodeOfCode(job.Chosen, code)))) job.Codes.push_back(code);
  } else {
    FT_UInt index = 0;
    for (FT_ULong c = FT_Get_First_Char(job.Font.Face, &index); index != 0;
         c = FT_Get_Next_Char(job.Font.Face, c, &index))
      if (!IsControl(static_cast<uint32_t>(c)) && c <= MaxCodePoint) job.Codes.push_back(static_cast<int32_t>(c));
  }
  std::sort(job.Codes.begin(), job.Codes.end());
  job.Codes.erase(std::unique(job.Codes.begin(), job.Codes.end()), job.Codes.end());
  return ExitDone;
}

// The lit pixels of a row of width pixels.
int64_t LitInRow(const uint8_t* row, int32_t width) {
  int64_t lit = 0;
  for (int32_t byte = 0; byte < RowBytesOf(width); byte++) lit += __builtin_popcount(row[byte]);
  return lit;
}

// Puts the glyph drawn into the glyph of width x height, its origin at
// column originX on the baseline under row baseline; returns the lit pixels
// that fall outside it.
int64_t PlaceDrawn(const Rasterizing& job, const DrawnGlyph& drawn, Glyph& glyph, int32_t originX, int32_t baseline) {
  size_t rowBytes = static_cast<size_t>(RowBytesOf(drawn.Width));
  size_t cellRowBytes = static_cast<size_t>(RowBytesOf(glyph.Width));
  const uint8_t* from = job.DrawnBits.data() + drawn.At;
  int64_t lost = 0;
  for (int32_t y = 0; y < drawn.Rows; y++, from += rowBytes) {
    int32_t row = baseline + 1 - drawn.Top + y;
    if (row < 0 || row >= glyph.Height)
      lost += LitInRow(from, drawn.Width);
    else
      lost += PlaceRow(from, drawn.Width, glyph.Bits.data() + static_cast<size_t>(row) * cellRowBytes, glyph.Width,
                       originX + drawn.Left);
  }
  return lost;
}

// FreeType's bitmap of the glyph, its lit pixels appended to the drawing's
// bits; false for a glyph it cannot draw in one bit or in grey.
bool DrawGlyph(Rasterizing& job, FT_UInt index, uint32_t codePoint, DrawnGlyph& drawn) {
  int32_t threshold = job.Options->Threshold;
  FT_Int32 flags = FT_LOAD_RENDER | (threshold > 0 ? FT_LOAD_TARGET_NORMAL : FT_LOAD_MONOCHROME);
  if (FT_Load_Glyph(job.Font.Face, index, flags) != 0) return false;
  FT_GlyphSlot slot = job.Font.Face->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO && bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return false;
  drawn.CodePoint = codePoint;
  drawn.Left = slot->bitmap_left;
  drawn.Top = slot->bitmap_top;
  drawn.Width = static_cast<int32_t>(bitmap.width);
  drawn.Rows = static_cast<int32_t>(bitmap.rows);
  drawn.Advance = static_cast<int32_t>((slot->advance.x + 32) >> 6);
  drawn.At = job.DrawnBits.size();
  size_t rowBytes = static_cast<size_t>(RowBytesOf(drawn.Width));
  job.DrawnBits.resize(drawn.At + rowBytes * static_cast<size_t>(drawn.Rows), 0);
  uint8_t padMask = PadMask(static_cast<int8_t>(drawn.Width % 8));
  for (int32_t y = 0; y < drawn.Rows; y++) {
    const uint8_t* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
    uint8_t* to = job.DrawnBits.data() + drawn.At + static_cast<size_t>(y) * rowBytes;
    if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
      std::memcpy(to, row, rowBytes);
      if (rowBytes > 0) to[rowBytes - 1] &= padMask;
    } else {
      for (int32_t x = 0; x < drawn.Width; x++)
        if (row[x] >= threshold) to[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  }
  // The box of the lit pixels, from each row's first and last lit byte.
  drawn.Ink = false;
  for (int32_t y = 0; y < drawn.Rows; y++) {
    const uint8_t* row = job.DrawnBits.data() + drawn.At + static_cast<size_t>(y) * rowBytes;
    size_t first = 0, last = rowBytes;
    while (first < rowBytes && row[first] == 0) first++;
    if (first == rowBytes) continue;
    while (row[last - 1] == 0) last--;
    int32_t left = static_cast<int32_t>(first * 8) + __builtin_clz(row[first]) - 24;
    int32_t right = static_cast<int32_t>((last - 1) * 8) + 7 - __builtin_ctz(row[last - 1]);
    if (!drawn.Ink) {
      drawn.Ink = true;
      drawn.InkLeft = left;
      drawn.InkRight = right;
      drawn.InkTop = y;
    }
    drawn.InkLeft = std::min(drawn.InkLeft, left);
    drawn.InkRight = std::max(drawn.InkRight, right);
    drawn.InkBottom = y;
  }
  return true;
}

// Draws the glyph of each code's code point (or of its other reading, where
// the encoding has one and the font lacks the first), each code point once.
void DrawCodes(Rasterizing& job) {
  job.Drawn.clear();
  job.DrawnBits.clear();
  job.Lacking.clear();
  // Each code's code point and glyph, in the codes' order.
  struct Wanted {
    int32_t Code;
    int32_t CodePoint;
    FT_UInt Index;
  };
  std::vector<Wanted> wanted;
  wanted.reserve(job.Codes.size());
  for (int32_t code : job.Codes) {
    int32_t codePoint = CodePointOfCode(job, code);
    FT_UInt index = codePoint >= 0 ? FT_Get_Char_Index(job.Font.Face, static_cast<FT_ULong>(codePoint)) : 0;
    if (index == 0 && job.HaveEncoding) {
      auto alias = job.Chosen.AliasOf.find(code);
      if (alias != job.Chosen.AliasOf.end() && (index = FT_Get_Char_Index(job.Font.Face, alias->second)) != 0)
        codePoint = static_cast<int32_t>(alias->second);
    }
    wanted.push_back({code, codePoint, index});
  }
  // Each code point drawn once, in the order of the font's glyphs, which is
  // the order of their outlines in the file: read one after another, not
  // from anywhere in it (a code page's order is not the font's).
  std::vector<size_t> order;
  order.reserve(wanted.size());
  for (size_t i = 0; i < wanted.size(); i++)
    if (wanted[i].Index != 0) order.push_back(i);
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return wanted[a].Index != wanted[b].Index ? wanted[a].Index < wanted[b].Index
                                              : wanted[a].CodePoint < wanted[b].CodePoint;
  });
  // What each drawing came to (1 drawn, -1 FreeType could not), kept at
  // the first of the codes that want it; firstFor leads each code there.
  std::vector<int8_t> outcome(wanted.size(), 0);
  std::vector<DrawnGlyph> drawings(wanted.size());
  std::vector<size_t> firstFor(wanted.size(), 0);
  size_t first = 0;
  for (size_t n = 0; n < order.size(); n++) {
    size_t i = order[n];
    const Wanted& before = wanted[first];
    if (n == 0 || before.Index != wanted[i].Index || before.CodePoint != wanted[i].CodePoint) {
      first = i;
      outcome[i] = DrawGlyph(job, wanted[i].Index, static_cast<uint32_t>(wanted[i].CodePoint), drawings[i]) ? 1 : -1;
    }
    firstFor[i] = first;
  }
  // The codes in their order again: the first code of a code point takes its
  // glyph, later codes of it have it already, codes without one lack it.
  std::vector<bool> done;
  for (size_t i = 0; i < wanted.size(); i++) {
    const Wanted& code = wanted[i];
    if (code.Index == 0 || outcome[firstFor[i]] < 0) {
      job.Lacking.push_back(HexCode(code.Code));
      continue;
    }
    size_t codePoint = static_cast<size_t>(code.CodePoint);
    if (codePoint < done.size() && done[codePoint]) continue;
    if (codePoint >= done.size()) done.resize(std::max<size_t>(0x10000, codePoint + 1));
    done[codePoint] = true;
    job.Drawn.push_back(drawings[firstFor[i]]);
  }
}

// The font's ascent and descent at the size, in whole pixels.
void LineOfFace(const Rasterizing& job, int32_t& ascent, int32_t& descent) {
  const FT_Size_Metrics& metrics = job.Font.Face->size->metrics;
  ascent = static_cast<int32_t>((metrics.ascender + 63) >> 6);
  descent = static_cast<int32_t>(-(metrics.descender >> 6));
}

// The baselines that keep every glyph drawn inside a cell of width x height,
// as rows lowest..highest; false, naming the first glyph no baseline keeps,
// when there is none.
bool BaselinesThatFit(const Rasterizing& job, int32_t width, int32_t height, int32_t& lowest, int32_t& highest,
                      std::string& clipped) {
  // Each lit pixel's row from the baseline row, downwards positive: the
  // rows taken so far, grown by each glyph's ink in turn.
  int32_t above = 0, below = -height;
  for (const DrawnGlyph& drawn : job.Drawn) {
    if (!drawn.Ink) continue;
    above = std::min(above, 1 - drawn.Top + drawn.InkTop);
    below = std::max(below, 1 - drawn.Top + drawn.InkBottom);
    if (drawn.Left + drawn.InkLeft < 0 || drawn.Left + drawn.InkRight >= width || below - above >= height) {
      clipped = CodePointName(drawn.CodePoint);
      return false;
    }
  }
  lowest = std::max(0, -above);
  highest = std::min(height - 1, height - 1 - below);
  if (lowest <= highest) return true;
  clipped = job.Drawn.empty() ? "" : CodePointName(job.Drawn.front().CodePoint);
  return false;
}

// --fit: draws at 1 px and up until a size clips, and keeps the last that
// fits, its glyphs drawn, with the baseline nearest the font's own (its
// ascent less one) or the one given. False after saying why none fits.
bool FitCell(Rasterizing& job) {
  const RasterizeOptions& options = *job.Options;
  int32_t width = 0, height = 0;
  SizeProblem(options.Fit, MaxCellSide, width, height);
  int32_t fitted = 0, fittedBaseline = 0, lowest = 0, highest = 0;
  std::string clipped;
  for (int32_t pixels = 1; pixels <= 255; pixels++) {
    if (!SizeFace(options, job.Font, pixels)) return false;
    DrawCodes(job);
    bool fits = BaselinesThatFit(job, width, height, lowest, highest, clipped);
    if (fits && options.Baseline >= 0 && (options.Baseline < lowest || options.Baseline > highest)) {
      fits = false;
      clipped = "a glyph";
    }
    if (!fits) break;
    int32_t ascent = 0, descent = 0;
    LineOfFace(job, ascent, descent);
    fitted = pixels;
    fittedBaseline = options.Baseline >= 0 ? options.Baseline : std::clamp(ascent - 1, lowest, highest);
    clipped.clear();
  }
  std::string cell = std::to_string(width) + "x" + std::to_string(height);
  std::string under = options.Baseline >= 0 ? " with the baseline under row " + std::to_string(options.Baseline) : "";
  if (fitted == 0) {
    SayProblem("--fit " + cell, 0,
               "no pixel size draws every glyph inside the cell" + under + ": at 1 px " +
                   (clipped.empty() ? std::string("a glyph") : clipped) + " is clipped");
    return false;
  }
  if (fitted < 255 && (!SizeFace(options, job.Font, fitted) || (DrawCodes(job), false))) return false;
  job.Fitted = true;
  job.Pixels = fitted;
  job.FitWidth = static_cast<int16_t>(width);
  job.FitHeight = static_cast<int16_t>(height);
  job.FitBaseline = fittedBaseline;
  job.Counts.Notes.push_back(
      "--fit " + cell + ": " + std::to_string(fitted) + " px, the baseline under row " +
      std::to_string(fittedBaseline) +
      (fitted < 255 ? " (at " + std::to_string(fitted + 1) + " px " + clipped + " would be clipped" + under + ")"
                    : ""));
  return true;
}

// The cell and baseline: as --fit found them, else as given, else the font's
// ascent and descent at the size and the widest advance drawn.
bool ChooseCell(Rasterizing& job, int16_t& width, int16_t& height, int32_t& baseline) {
  const RasterizeOptions& options = *job.Options;
  if (job.Fitted) {
    width = job.FitWidth;
    height = job.FitHeight;
    baseline = job.FitBaseline;
    return true;
  }
  int32_t ascent = 0, descent = 0;
  LineOfFace(job, ascent, descent);
  if (!options.Cell.empty()) {
    if (!ParseCell(options.Cell, width, height)) return false;
  } else {
    int32_t widest = 1;
    for (const DrawnGlyph& drawn : job.Drawn) widest = std::max(widest, drawn.Advance);
    width = static_cast<int16_t>(std::min(widest, 255));
    height = static_cast<int16_t>(std::clamp(ascent + descent, 1, 255));
  }
  baseline = options.Baseline >= 0 ? options.Baseline : std::clamp(ascent - 1, 0, height - 1);
  if (baseline >= height) {
    SayProblem("--baseline", 0,
               "row " + std::to_string(baseline) + " is outside a cell " + std::to_string(height) + " rows high");
    return false;
  }
  return true;
}

// The drawn glyphs in their cells, named by Unicode; pixels outside counted.
GlyphSet PlaceGlyphs(Rasterizing& job, int16_t width, int16_t height, int32_t baseline) {
  GlyphSet set;
  set.Codes = CodeSpace::UnicodeOnly;
  set.Family = job.Font.Face->family_name != nullptr ? job.Font.Face->family_name : "";
  set.Ascent = static_cast<int16_t>(baseline + 1 > 0 && baseline + 1 <= height ? baseline + 1 : 0);
  std::vector<std::string> clipped;
  for (const DrawnGlyph& drawn : job.Drawn) {
    Glyph glyph = BlankGlyph(-1, width, height);
    glyph.Unicode = {drawn.CodePoint};
    int64_t lost = PlaceDrawn(job, drawn, glyph, 0, baseline);
    if (lost > 0) clipped.push_back(CodePointName(drawn.CodePoint));
    job.Counts.PixelsClipped += lost;
    set.Glyphs.push_back(std::move(glyph));
  }
  if (!clipped.empty()) {
    std::string by = " clipped by the " + std::to_string(width) + "x" + std::to_string(height) +
                     " cell (baseline under row " + std::to_string(baseline) + ")";
    job.Counts.Notes.push_back(ListNote("glyph" + by, "glyphs" + by, clipped));
  }
  FindCellSize(set);
  set.Width = width;
  set.Height = height;
  return set;
}

// The drawn glyphs each as wide as its advance and its ink reach, its origin
// at column OriginX, all on the font's rows (its ascent and descent, grown to
// take in every glyph), as a BDF holds them; FreeType's box is the glyph's.
GlyphSet PlaceProportional(Rasterizing& job) {
  GlyphSet set;
  set.Codes = CodeSpace::UnicodeOnly;
  set.Family = job.Font.Face->family_name != nullptr ? job.Font.Face->family_name : "";
  int32_t top = 0, bottom = 0;
  LineOfFace(job, top, bottom);
  bottom = -bottom;
  for (const DrawnGlyph& drawn : job.Drawn)
    if (drawn.Width > 0 && drawn.Rows > 0) {
      top = std::max(top, drawn.Top);
      bottom = std::min(bottom, drawn.Top - drawn.Rows);
    }
  set.Ascent = static_cast<int16_t>(top);
  for (const DrawnGlyph& drawn : job.Drawn) {
    bool ink = drawn.Width > 0 && drawn.Rows > 0;
    int32_t left = ink ? std::min(0, drawn.Left) : 0;
    int32_t right = std::max(drawn.Advance, ink ? drawn.Left + drawn.Width : 0);
    Glyph glyph = BlankGlyph(-1, static_cast<int16_t>(right - left), static_cast<int16_t>(top - bottom));
    glyph.Unicode = {drawn.CodePoint};
    glyph.OriginX = static_cast<int16_t>(-left);
    glyph.Advance = static_cast<int16_t>(drawn.Advance);
    if (ink) {
      glyph.BoxWidth = static_cast<int16_t>(drawn.Width);
      glyph.BoxHeight = static_cast<int16_t>(drawn.Rows);
      glyph.BoxX = static_cast<int16_t>(drawn.Left);
      glyph.BoxY = static_cast<int16_t>(drawn.Top - drawn.Rows);
    }
    PlaceDrawn(job, drawn, glyph, -left, top - 1);
    set.Glyphs.push_back(std::move(glyph));
  }
  FindCellSize(set);
  return set;
}

// Options that say two things at once.
bool OptionsAgree(const RasterizeOptions& options) {
  const char* clash = nullptr;
  if (!options.Fit.empty() && options.Pixels != 0)
    clash = "--fit chooses the pixel size: give --fit or --px, not both";
  else if (!options.Fit.empty() && !options.Cell.empty())
    clash = "--fit names the cell: give --fit or --cell, not both";
  else if (options.Proportional && (!options.Fit.empty() || !options.Cell.empty() || options.Baseline >= 0))
    clash = "--proportional keeps each glyph's own box and the font's baseline: no --fit, --cell or --baseline";
  else if (options.Fit.empty() && options.Pixels == 0)
    clash = "give the pixel size with --px N, or a cell to fit with --fit WxH";
  if (clash != nullptr) SayProblem("rasterize", 0, clash);
  return clash == nullptr;
}

}  // namespace

int RunRasterize(const RasterizeOptions& options) {
  Rasterizing job;
  job.Options = &options;
  if (!OptionsAgree(options)) return ExitUsage;
  if (options.Fit.empty() && (options.Pixels < 1 || options.Pixels > 255)) {
    SayProblem("--px", 0, "a pixel size of 1 to 255");
    return ExitUsage;
  }
  if (options.Threshold < 0 || options.Threshold > 255) {
    SayProblem("--threshold", 0, "a grey level of 1 (faintest) to 255 (darkest only)");
    return ExitUsage;
  }
  if (int status = LoadEncodingOption(options.Encoding, job.Chosen, job.HaveEncoding)) return status;
  FontFormat target = FontFormat::Unknown;
  DisplayLibrary library = DisplayLibrary::AdafruitGfx;
  bool toLibrary = DisplayLibraryNamed(options.To, library);
  if (!toLibrary && !ParseFormatOption(options.To, target)) return ExitUsage;
  if (!toLibrary && target == FontFormat::Unknown) target = FormatOfName(options.Output);
  if (!toLibrary && target == FontFormat::Unknown) target = FontFormat::Own;
  if (!toLibrary && !MayWriteTo(options.Output, target)) return ExitUsage;
  if (options.Proportional && !toLibrary && target != FontFormat::Bdf) {
    SayProblem(options.Output, 0,
               "--proportional writes BDF, adafruit-gfx or lvgl: a fixed-cell format would put "
               "the glyphs back in cells");
    return ExitUsage;
  }
  std::string symbol = options.Symbol.empty() ? SymbolFromPath(options.Output) : options.Symbol;
  if (toLibrary && !SymbolRefusal(symbol).empty()) {
    SayProblem("--symbol " + symbol, 0, SymbolRefusal(symbol) + " (it names the font and its arrays)");
    return ExitUsage;
  }
  std::vector<std::string> inputs = {options.Font};
  if (!options.Text.empty()) inputs.push_back(options.Text);
  if (!options.Encoding.Charmap.empty()) inputs.push_back(options.Encoding.Charmap);
  if (!MayWriteOver(options.Output, inputs, false)) return ExitNotWritten;

  if (!OpenOutlineFont(options, job.Font, options.Fit.empty() ? options.Pixels : 1)) return ExitBadInput;
  if (int status = ChooseCodes(job)) return status;
  bool fitted = options.Fit.empty() || FitCell(job);
  if (options.Fit.empty()) DrawCodes(job);
  // A glyph FreeType could not read is the file's fault, not a glyph the
  // font lacks.
  if (!job.Font.File.Failure.empty()) {
    SayProblem(options.Font, 0, "could not be read: " + job.Font.File.Failure);
    return ExitBadInput;
  }
  if (!fitted) return ExitUsage;
  int16_t width = 0, height = 0;
  int32_t baseline = 0;
  if (!options.Proportional && !ChooseCell(job, width, height, baseline)) return ExitUsage;

  InputFont made;
  made.Path = options.Font;
  made.Set = options.Proportional ? PlaceProportional(job) : PlaceGlyphs(job, width, height, baseline);
  if (!job.Lacking.empty())
    job.Counts.Notes.push_back(
        ListNote("code the font has no glyph for", "codes the font has no glyph for", job.Lacking));
  if (toLibrary) {
    job.Counts.NoSource += static_cast<int32_t>(job.Lacking.size());
    DisplayFontJob display;
    display.Library = library;
    display.Symbol = symbol;
    display.Output = options.Output;
    display.MadeFrom = options.Font;
    display.Strict = options.Strict;
    CodeNaming naming;
    return WriteDisplayFont(display, made.Set, naming, job.Counts);
  }
  // An own-format font counts the codes it leaves blank itself; the other
  // formats write only the glyphs drawn.
  std::vector<int32_t> ownCodes;
  if (target == FontFormat::Own) {
    // The editors' codes are 16-bit: a glyph beyond U+FFFF has no place in them.
    auto& glyphs = made.Set.Glyphs;
    size_t drawn = glyphs.size();
    glyphs.erase(std::remove_if(glyphs.begin(), glyphs.end(),
                                [](const Glyph& g) { return !g.Unicode.empty() && g.Unicode.front() > 0xFFFF; }),
                 glyphs.end());
    if (glyphs.size() < drawn) {
      int32_t beyond = static_cast<int32_t>(drawn - glyphs.size());
      job.Counts.NoPlace += beyond;
      job.Counts.Notes.push_back(Counted(beyond, "glyph") + " beyond U+FFFF " + (beyond == 1 ? "has" : "have") +
                                 " no place in an editors' font");
    }
    for (int32_t code : job.Codes)
      if (code <= 0xFFFF) ownCodes.push_back(code);
  } else
    job.Counts.NoSource += static_cast<int32_t>(job.Lacking.size());

  if (made.Set.Glyphs.empty()) {
    SayProblem(options.Output, 0, "not written: the font draws none of the characters asked for");
    return ExitNotWritten;
  }
  ConvertOptions convert;
  convert.Output = options.Output;
  convert.To = FormatName(target);
  // Without an encoding the codes are code points: a font of any beyond
  // 0xFF is a 2-byte-code font of BMP code points, whether or not the font
  // draws them.
  if (!job.HaveEncoding && target == FontFormat::Own && !ownCodes.empty() && ownCodes.back() > 0xFF) {
    std::string problem;
    job.HaveEncoding = LoadEncoding("ucs2", job.Chosen, problem);
    job.Counts.Notes.push_back("codes taken as their own Unicode code points (no --encoding given: ucs2)");
  }
  convert.Plan = options.Plan;
  if (!options.Proportional) convert.Cell = std::to_string(width) + "x" + std::to_string(height);
  convert.Id = options.Id;
  convert.Name = options.Name;
  convert.Strict = options.Strict;
  return ConvertMadeFont(convert, std::move(made), job.HaveEncoding ? &job.Chosen : nullptr, ownCodes, job.Counts);
}
