// The display libraries' font layouts (display_fonts.h): glyphs named by
// code point, cropped to their ink and placed against the baseline, then
// written as Adafruit GFX's header or LVGL's C file.
#include "glyftool/support/display_fonts.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <set>

#include "glyftool/support/font_output.h"

namespace {

// Words a symbol may not be: it names arrays, a type and a function in code
// compiled as C and as C++.
const char* const ReservedWords[] = {"alignas",
                                     "alignof",
                                     "and",
                                     "and_eq",
                                     "asm",
                                     "auto",
                                     "bitand",
                                     "bitor",
                                     "bool",
                                     "break",
                                     "case",
                                     "catch",
                                     "char",
                                     "char8_t",
                                     "char16_t",
                                     "char32_t",
                                     "class",
                                     "compl",
                                     "concept",
                                     "const",
                                     "consteval",
                                     "constexpr",
                                     "constinit",
                                     "const_cast",
                                     "continue",
                                     "co_await",
                                     "co_return",
                                     "co_yield",
                                     "decltype",
                                     "default",
                                     "delete",
                                     "do",
                                     "double",
                                     "dynamic_cast",
                                     "else",
                                     "enum",
                                     "explicit",
                                     "export",
                                     "extern",
                                     "false",
                                     "float",
                                     "for",
                                     "friend",
                                     "goto",
                                     "if",
                                     "inline",
                                     "int",
                                     "long",
                                     "mutable",
                                     "namespace",
                                     "new",
                                     "noexcept",
                                     "not",
                                     "not_eq",
                                     "nullptr",
                                     "operator",
                                     "or",
                                     "or_eq",
                                     "private",
                                     "protected",
                                     "public",
                                     "register",
                                     "reinterpret_cast",
                                     "requires",
                                     "restrict",
                                     "return",
                                     "short",
                                     "signed",
                                     "sizeof",
                                     "static",
                                     "static_assert",
                                     "static_cast",
                                     "struct",
                                     "switch",
                                     "template",
                                     "this",
                                     "thread_local",
                                     "throw",
                                     "true",
                                     "try",
                                     "typedef",
                                     "typeid",
                                     "typename",
                                     "union",
                                     "unsigned",
                                     "using",
                                     "virtual",
                                     "void",
                                     "volatile",
                                     "wchar_t",
                                     "while",
                                     "xor",
                                     "xor_eq",
                                     "NULL",
                                     "main"};

bool IsReservedWord(const std::string& word) {
  for (const char* reserved : ReservedWords)
    if (word == reserved) return true;
  return false;
}

bool IsIdentifierChar(char c, bool first) {
  bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  return letter || (!first && c >= '0' && c <= '9');
}

// The fields of GFXglyph and GFXfont: uint16_t bitmapOffset, first and last;
// uint8_t width, height, xAdvance and yAdvance; int8_t xOffset and yOffset.
constexpr int64_t GfxMaxEntries = 0xFFFF;
constexpr int64_t GfxMaxOffset = 0xFFFF;
// lv_font_fmt_txt_glyph_dsc_t in its small form (LV_FONT_FMT_TXT_LARGE 0):
// bitmap_index of 20 bits, adv_w of 12 bits, uint8_t box_w and box_h, int8_t
// ofs_x and ofs_y. A font beyond them needs LV_FONT_FMT_TXT_LARGE.
constexpr int64_t LvglSmallBitmapBytes = int64_t{1} << 20;
constexpr int64_t LvglSmallAdvance = (1 << 12) - 1;
// glyph_id_start and range_length are uint16_t, cmap_num 9 bits.
constexpr int64_t LvglMaxGlyphs = 0xFFFF;
constexpr int64_t LvglMaxSpan = 0xFFFF;
constexpr size_t LvglMaxCmaps = 511;
// A character map's record on a 32-bit device, and a sparse list's entry:
// what chooses between a range and a list.
constexpr int64_t CmapRecordBytes = 20;
constexpr int64_t SparseEntryBytes = 2;

// One code point's glyph, as the libraries hold it: the ink box's pixels
// packed row after row from its top left, bit 7 first, no padding between
// rows; the box's left column from the origin and its top and bottom rows
// from the baseline row (the row a letter without descender ends on),
// downwards positive.
struct DisplayGlyph {
  uint32_t CodePoint = 0;
  int32_t Advance = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t Left = 0;
  int32_t Top = 0;
  std::vector<uint8_t> Bits;
  // Where its bits start in the bitmap array.
  int64_t Offset = 0;
};

DisplayGlyph PlaceGlyph(const Glyph& glyph, uint32_t codePoint, int32_t baselineRow) {
  DisplayGlyph placed;
  placed.CodePoint = codePoint;
  placed.Advance = glyph.Advance >= 0 ? glyph.Advance : glyph.Width;
  int32_t left = glyph.Width, right = -1, top = glyph.Height, bottom = -1;
  for (int32_t y = 0; y < glyph.Height; y++)
    for (int32_t x = 0; x < glyph.Width; x++)
      if (PixelAt(glyph, x, y)) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  if (right < 0) return placed;
  placed.Width = right - left + 1;
  placed.Height = bottom - top + 1;
  placed.Left = left - glyph.OriginX;
  placed.Top = top - baselineRow;
  placed.Bits.assign(static_cast<size_t>((placed.Width * placed.Height + 7) / 8), 0);
  int32_t bit = 0;
  for (int32_t y = top; y <= bottom; y++)
    for (int32_t x = left; x <= right; x++, bit++)
      if (PixelAt(glyph, x, y)) placed.Bits[static_cast<size_t>(bit / 8)] |= static_cast<uint8_t>(0x80 >> (bit % 8));
  return placed;
}

// What a font becomes in a library's layout.
struct DisplayFont {
  std::vector<DisplayGlyph> Glyphs;
  // The line: its rows, and the rows of it above the baseline.
  int32_t Rows = 0;
  int32_t Ascent = 0;
  int64_t BitmapBytes = 0;
};

// The code points each source glyph is written at, in the libraries' terms:
// those its source names (a Unicode font, a console font's table), else its
// code's through the encoding (or taken as its own). The first glyph of a
// code point wins.
void NameGlyphs(const DisplayFontJob& job, GlyphSet& set, CodeNaming& naming, Account& counts,
                std::vector<std::pair<uint32_t, const Glyph*>>& named) {
  NameByRegistry(set, naming, counts);
  SourceGlyphs source = PrepareSource(set, naming);
  std::set<int32_t> chosen(job.CodePoints.begin(), job.CodePoints.end());
  std::set<uint32_t> taken, found;
  std::vector<std::string> noPlace, beyond;
  for (const Glyph& glyph : set.Glyphs) {
    std::vector<int64_t> codePoints;
    if (source.ByUnicode || (!glyph.Unicode.empty() && naming.Chosen == nullptr))
      codePoints.assign(glyph.Unicode.begin(), glyph.Unicode.end());
    else if (glyph.Code >= 0)
      codePoints.push_back(CodePointOf(naming, glyph.Code, counts));
    bool wanted = chosen.empty(), placed = false, tooHigh = false;
    for (int64_t codePoint : codePoints) {
      if (codePoint < 0 || codePoint > int64_t{MaxCodePoint}) continue;
      if (!chosen.empty() && chosen.count(static_cast<int32_t>(codePoint)) == 0) continue;
      wanted = true;
      found.insert(static_cast<uint32_t>(codePoint));
      // GFX's first and last are 16-bit.
      if (job.Library == DisplayLibrary::AdafruitGfx && codePoint > 0xFFFF) {
        tooHigh = true;
        continue;
      }
      if (!taken.insert(static_cast<uint32_t>(codePoint)).second) continue;
      named.emplace_back(static_cast<uint32_t>(codePoint), &glyph);
      placed = true;
    }
    if (!wanted) {
      counts.LeftOut++;
    } else if (!placed) {
      counts.NoPlace++;
      std::string name = glyph.Code >= 0         ? HexCode(glyph.Code)
                         : glyph.Unicode.empty() ? "a glyph of no code"
                                                 : CodePointName(glyph.Unicode.front());
      (tooHigh ? beyond : noPlace).push_back(name);
    }
  }
  if (!beyond.empty())
    counts.Notes.push_back(ListNote("glyph beyond U+FFFF, past GFX's 16-bit codes",
                                    "glyphs beyond U+FFFF, past GFX's 16-bit codes", beyond));
  if (!noPlace.empty())
    counts.Notes.push_back(ListNote("glyph with no code point of its own (none, or one an earlier glyph took)",
                                    "glyphs with no code point of their own (none, or one an earlier glyph took)",
                                    noPlace));
  std::vector<std::string> missing;
  for (int32_t codePoint : chosen)
    if (found.count(static_cast<uint32_t>(codePoint)) == 0) {
      counts.NoSource++;
      missing.push_back(CodePointName(static_cast<uint32_t>(codePoint)));
    }
  if (!missing.empty())
    counts.Notes.push_back(
        ListNote("code point with no glyph in the font", "code points with no glyph in the font", missing));
  std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

// False, after saying why, for a --baseline outside the font's rows.
bool FindLine(const DisplayFontJob& job, const GlyphSet& set, DisplayFont& font) {
  for (const Glyph& glyph : set.Glyphs) font.Rows = std::max<int32_t>(font.Rows, glyph.Height);
  if (job.Baseline >= 0) {
    if (job.Baseline >= font.Rows) {
      SayProblem("--baseline " + std::to_string(job.Baseline), 0,
                 "outside the font's " + Counted(font.Rows, "row") + " (0 is the top row)");
      return false;
    }
    font.Ascent = job.Baseline + 1;
  } else {
    font.Ascent = AscentOf(set, font.Rows);
  }
  return true;
}

std::string Hex2(uint8_t byte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", byte);
  return text;
}

// The bitmap array's bytes, 12 a line; a lone 0 where every glyph is blank,
// C having no empty arrays.
std::string BitmapLines(const DisplayFont& font) {
  std::string text;
  int64_t count = 0;
  for (const DisplayGlyph& glyph : font.Glyphs)
    for (uint8_t byte : glyph.Bits) {
      text += (count % 12 == 0 ? (count == 0 ? "  " : ",\n  ") : ", ") + Hex2(byte);
      count++;
    }
  if (count == 0) text = "  0x00";
  return text + "\n";
}

// How a comment names a code point: printable ASCII as itself, quoted.
std::string CommentName(uint32_t codePoint) {
  std::string name = CodePointName(codePoint);
  if (codePoint > 0x20 && codePoint < 0x7F && codePoint != '\\' && codePoint != '*' && codePoint != '/')
    name += std::string(" '") + static_cast<char>(codePoint) + "'";
  return name;
}

std::string Padded(int64_t value, int width) {
  std::string text = std::to_string(value);
  return std::string(static_cast<size_t>(std::max<int>(0, width - static_cast<int>(text.size()))), ' ') + text;
}

std::string MadeLine(const DisplayFontJob& job) {
  std::string made =
      IsStandardStream(job.Output) ? std::string("Made") : job.Output.substr(job.Output.rfind('/') + 1) + ": made";
  return made + " by glyftool from " + job.MadeFrom.substr(job.MadeFrom.rfind('/') + 1);
}

// Where an entry of no bits points, the bitmap having reached offset: GFX
// reads no byte for a box of width or height 0, so the offset only has to
// fit bitmapOffset. It is the running offset, as fontconvert writes it, until
// the last glyph starts past 64 KiB, and the last offset bitmapOffset holds
// from there on.
int64_t EmptyEntryOffset(int64_t offset) { return std::min(offset, GfxMaxOffset); }

// Glyphs beyond GFX's 8-bit fields have no place; false, after saying why,
// when the entries or the bitmap are past its 16-bit fields.
bool FitGfx(const DisplayFontJob& job, DisplayFont& font, Account& counts, uint32_t& first, uint32_t& last) {
  std::vector<DisplayGlyph> kept;
  std::vector<std::string> tooBig;
  for (DisplayGlyph& glyph : font.Glyphs) {
    bool fits = glyph.Width <= 255 && glyph.Height <= 255 && glyph.Advance <= 255 && glyph.Left >= -128 &&
                glyph.Left <= 127 && glyph.Top >= -128 && glyph.Top <= 127;
    if (fits) {
      kept.push_back(std::move(glyph));
    } else {
      tooBig.push_back(CodePointName(glyph.CodePoint));
      counts.NoPlace++;
    }
  }
  if (!tooBig.empty())
    counts.Notes.push_back(ListNote("glyph past GFX's fields (a size or advance over 255, an offset beyond -128..127)",
                                    "glyphs past GFX's fields (a size or advance over 255, an offset beyond -128..127)",
                                    tooBig));
  font.Glyphs = std::move(kept);
  if (font.Glyphs.empty()) return true;
  first = font.Glyphs.front().CodePoint;
  last = font.Glyphs.back().CodePoint;
  // The codes asked for are the range, so that a text of them never falls
  // outside it, where GFX would not even advance.
  if (!job.CodePoints.empty()) {
    first = std::min<uint32_t>(first,
                               static_cast<uint32_t>(*std::min_element(job.CodePoints.begin(), job.CodePoints.end())));
    last = std::max<uint32_t>(last, std::min<uint32_t>(0xFFFF, static_cast<uint32_t>(*std::max_element(
                                                                   job.CodePoints.begin(), job.CodePoints.end()))));
  }
  int64_t entries = int64_t{last} - first + 1;
  if (entries > GfxMaxEntries) {
    SayProblem(job.Output, 0,
               "not written: " + CodePointName(first) + " to " + CodePointName(last) + " takes " +
                   std::to_string(entries) + " entries, more than the " + std::to_string(GfxMaxEntries) +
                   " of GFX's 16-bit first and last (give --codes to keep fewer)");
    return false;
  }
  int64_t offset = 0;
  for (DisplayGlyph& glyph : font.Glyphs) {
    if (offset > GfxMaxOffset && !glyph.Bits.empty()) {
      SayProblem(job.Output, 0,
                 "not written: the bitmaps pass the " + std::to_string(GfxMaxOffset + 1) +
                     " bytes GFX's 16-bit bitmapOffset reaches at " + CodePointName(glyph.CodePoint) +
                     " (give --codes to keep fewer)");
      return false;
    }
    glyph.Offset = glyph.Bits.empty() ? EmptyEntryOffset(offset) : offset;
    offset += static_cast<int64_t>(glyph.Bits.size());
  }
  font.BitmapBytes = offset;
  return true;
}

std::string GfxText(const DisplayFontJob& job, const DisplayFont& font, uint32_t first, uint32_t last) {
  const std::string& s = job.Symbol;
  int32_t yAdvance = std::min(font.Rows, 255);
  std::string guard = "GLYF_";
  for (char c : s) guard += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  guard += "_GFX_H";
  std::string text = "// " + MadeLine(job) + ":\n// " + Counted(static_cast<int64_t>(font.Glyphs.size()), "glyph") +
                     " for Adafruit GFX, " + CodePointName(first) + " to " + CodePointName(last) + ", a line of " +
                     Counted(yAdvance, "row") + " with the baseline under row " + std::to_string(font.Ascent - 1) +
                     ".\n// display.setFont(&" + s + "); the cursor's y is the baseline, setCursor(x, top + " +
                     std::to_string(font.Ascent - 1) + ") for a line at top.\n";
  text += "#ifndef " + guard + "\n#define " + guard + "\n\n#include <stdint.h>\n";
  // AVR keeps constants in flash through PROGMEM; elsewhere it means nothing.
  text += "#ifdef __AVR__\n#include <avr/pgmspace.h>\n#endif\n#ifndef PROGMEM\n#define PROGMEM\n#endif\n\n";
  text += "const uint8_t " + s + "_Bitmaps[] PROGMEM = {\n" + BitmapLines(font) + "};\n\n";
  text += "const GFXglyph " + s + "_Glyphs[] PROGMEM = {\n";
  size_t next = 0;
  int64_t offset = 0;
  for (uint32_t code = first; code <= last; code++) {
    bool has = next < font.Glyphs.size() && font.Glyphs[next].CodePoint == code;
    std::string entry;
    if (has) {
      const DisplayGlyph& g = font.Glyphs[next++];
      offset = g.Offset + static_cast<int64_t>(g.Bits.size());
      entry = "{" + Padded(g.Offset, 5) + ", " + Padded(g.Width, 3) + ", " + Padded(g.Height, 3) + ", " +
              Padded(g.Advance, 3) + ", " + Padded(g.Left, 4) + ", " + Padded(g.Top, 4) + "}";
    } else {
      entry = "{" + Padded(EmptyEntryOffset(offset), 5) + ",   0,   0,   0,    0,    0}";
    }
    text += "  " + entry + (code == last ? " " : ",") + "  // " + CommentName(code) + (has ? "" : ": none") + "\n";
  }
  text += "};\n\nconst GFXfont " + s + " PROGMEM = {(uint8_t *)" + s + "_Bitmaps, (GFXglyph *)" + s + "_Glyphs, " +
          HexCode(first) + ", " + HexCode(last) + ", " + std::to_string(yAdvance) + "};\n";
  text += "\n// Approx. " + std::to_string(font.BitmapBytes + 7 * (int64_t{last} - first + 1) + 7) + " bytes\n";
  return text + "\n#endif  // " + guard + "\n";
}

// One character map: a range of consecutive code points, or a sparse list
// of code points from its first, each with the glyph after the previous one.
struct Cmap {
  uint32_t Start = 0;
  uint32_t Length = 0;
  uint32_t FirstGlyph = 0;
  bool Sparse = false;
  std::vector<uint32_t> Offsets;
};

// The character maps of the fewest bytes: each run of consecutive code points
// a range of its own or part of a sparse list with its neighbours, whichever
// is smaller, a list spanning at most LvglMaxSpan code points.
std::vector<Cmap> PlanCmaps(const std::vector<DisplayGlyph>& glyphs) {
  struct RunOf {
    size_t First;
    size_t Count;
  };
  std::vector<RunOf> runs;
  for (size_t i = 0; i < glyphs.size(); i++) {
    if (!runs.empty() && glyphs[i].CodePoint == glyphs[i - 1].CodePoint + 1 && runs.back().Count < LvglMaxSpan)
      runs.back().Count++;
    else
      runs.push_back({i, 1});
  }
  size_t n = runs.size();
  // best[i]: the fewest bytes for runs before i; how[i]: where its last map
  // starts (i - 1 alone as a range when rangeAt[i]).
  std::vector<int64_t> best(n + 1, 0), codesBefore(n + 1, 0);
  std::vector<size_t> from(n + 1, 0);
  std::vector<bool> asRange(n + 1, false);
  for (size_t i = 0; i < n; i++) codesBefore[i + 1] = codesBefore[i] + static_cast<int64_t>(runs[i].Count);
  // Candidates j for a list of runs j..i-1, the least best[j] - entries
  // before j first: a sliding window over the span a list may cover.
  std::deque<size_t> window;
  for (size_t i = 1; i <= n; i++) {
    size_t j = i - 1;
    while (!window.empty() && best[window.back()] - SparseEntryBytes * codesBefore[window.back()] >=
                                  best[j] - SparseEntryBytes * codesBefore[j])
      window.pop_back();
    window.push_back(j);
    uint32_t lastCode = glyphs[runs[i - 1].First + runs[i - 1].Count - 1].CodePoint;
    while (lastCode - glyphs[runs[window.front()].First].CodePoint >= LvglMaxSpan) window.pop_front();
    size_t k = window.front();
    best[i] = best[k] + CmapRecordBytes + SparseEntryBytes * (codesBefore[i] - codesBefore[k]);
    from[i] = k;
    if (best[i - 1] + CmapRecordBytes < best[i]) {
      best[i] = best[i - 1] + CmapRecordBytes;
      from[i] = i - 1;
      asRange[i] = true;
    }
  }
  std::vector<Cmap> cmaps;
  for (size_t i = n; i > 0; i = from[i]) {
    Cmap cmap;
    const DisplayGlyph& start = glyphs[runs[from[i]].First];
    size_t lastIndex = runs[i - 1].First + runs[i - 1].Count - 1;
    cmap.Start = start.CodePoint;
    cmap.Length = glyphs[lastIndex].CodePoint - start.CodePoint + 1;
    cmap.FirstGlyph = static_cast<uint32_t>(runs[from[i]].First + 1);
    cmap.Sparse = !asRange[i];
    if (cmap.Sparse)
      for (size_t g = runs[from[i]].First; g <= lastIndex; g++)
        cmap.Offsets.push_back(glyphs[g].CodePoint - start.CodePoint);
    cmaps.push_back(std::move(cmap));
  }
  std::reverse(cmaps.begin(), cmaps.end());
  return cmaps;
}

bool FitsSmallLvgl(const DisplayFont& font) {
  if (font.BitmapBytes >= LvglSmallBitmapBytes) return false;
  for (const DisplayGlyph& g : font.Glyphs) {
    int32_t ofsY = -(g.Top + g.Height - 1);
    if (g.Width > 255 || g.Height > 255 || g.Left < -128 || g.Left > 127 || ofsY < -128 || ofsY > 127 ||
        int64_t{g.Advance} * 16 > LvglSmallAdvance)
      return false;
  }
  return true;
}

std::string LvglText(const DisplayFontJob& job, const DisplayFont& font, const std::vector<Cmap>& cmaps) {
  const std::string& s = job.Symbol;
  int32_t below = font.Rows - font.Ascent;
  std::string text = "/* " + MadeLine(job) + ":\n * " + Counted(static_cast<int64_t>(font.Glyphs.size()), "glyph") +
                     " for LVGL 9 (lv_font_fmt_txt, 1 bit a pixel), a line of " + Counted(font.Rows, "row") +
                     " with the baseline " + Counted(below, "row") + " above its bottom.\n * LV_FONT_DECLARE(" + s +
                     ") where it is used; lv_obj_set_style_text_font(label, &" + s + ", 0).\n */\n";
  text += "#ifdef LV_LVGL_H_INCLUDE_SIMPLE\n#include \"lvgl.h\"\n#else\n#include \"lvgl/lvgl.h\"\n#endif\n\n";
  text +=
      "#if defined(LVGL_VERSION_MAJOR) && LVGL_VERSION_MAJOR < 9\n#error \"" + s + " is a font for LVGL 9\"\n#endif\n";
  if (!FitsSmallLvgl(font))
    text += "#if LV_FONT_FMT_TXT_LARGE == 0\n#error \"" + s +
            " has glyphs or bitmaps too large for LVGL's small font format: set LV_FONT_FMT_TXT_LARGE 1 in "
            "lv_conf.h\"\n#endif\n";
  text += "#ifndef LV_ATTRIBUTE_LARGE_CONST\n#define LV_ATTRIBUTE_LARGE_CONST\n#endif\n\n";
  text += "static LV_ATTRIBUTE_LARGE_CONST const uint8_t " + s + "_glyph_bitmap[] = {\n" + BitmapLines(font) + "};\n\n";
  text += "static const lv_font_fmt_txt_glyph_dsc_t " + s + "_glyph_dsc[] = {\n";
  text += "    {.bitmap_index = 0, .adv_w = 0, .box_w = 0, .box_h = 0, .ofs_x = 0, .ofs_y = 0} /* id 0: no glyph */";
  for (const DisplayGlyph& g : font.Glyphs) {
    int32_t ofsY = g.Height == 0 ? 0 : -(g.Top + g.Height - 1);
    text += ",\n    {.bitmap_index = " + std::to_string(g.Offset) + ", .adv_w = " + std::to_string(g.Advance * 16) +
            ", .box_w = " + std::to_string(g.Width) + ", .box_h = " + std::to_string(g.Height) +
            ", .ofs_x = " + std::to_string(g.Left) + ", .ofs_y = " + std::to_string(ofsY) + "} /* " +
            CommentName(g.CodePoint) + " */";
  }
  text += "\n};\n\n";
  for (size_t i = 0; i < cmaps.size(); i++) {
    if (!cmaps[i].Sparse) continue;
    text += "static const uint16_t " + s + "_unicode_list_" + std::to_string(i) + "[] = {\n";
    for (size_t k = 0; k < cmaps[i].Offsets.size(); k++)
      text += (k % 12 == 0 ? (k == 0 ? "    " : ",\n    ") : ", ") + HexCode(cmaps[i].Offsets[k]);
    text += "\n};\n\n";
  }
  text += "static const lv_font_fmt_txt_cmap_t " + s + "_cmaps[] = {\n";
  for (size_t i = 0; i < cmaps.size(); i++) {
    const Cmap& c = cmaps[i];
    std::string list = c.Sparse ? s + "_unicode_list_" + std::to_string(i) : "NULL";
    text += std::string(i == 0 ? "" : ",\n") + "    {.range_start = " + std::to_string(c.Start) +
            ", .range_length = " + std::to_string(c.Length) + ", .glyph_id_start = " + std::to_string(c.FirstGlyph) +
            ", .unicode_list = " + list +
            ", .glyph_id_ofs_list = NULL, .list_length = " + std::to_string(c.Offsets.size()) +
            ", .type = " + (c.Sparse ? "LV_FONT_FMT_TXT_CMAP_SPARSE_TINY" : "LV_FONT_FMT_TXT_CMAP_FORMAT0_TINY") + "}";
  }
  text += "\n};\n\n";
  // The members later LVGL 9 releases added to the two structures (a
  // stride, a static bitmap flag, ...) are left zero, as C leaves them and
  // as g++ would warn of.
  text +=
      "#if defined(__cplusplus) && defined(__GNUC__)\n#pragma GCC diagnostic push\n"
      "#pragma GCC diagnostic ignored \"-Wmissing-field-initializers\"\n#endif\n";
  text += "static const lv_font_fmt_txt_dsc_t " + s + "_font_dsc = {\n    .glyph_bitmap = " + s +
          "_glyph_bitmap,\n    .glyph_dsc = " + s + "_glyph_dsc,\n    .cmaps = " + s +
          "_cmaps,\n    .kern_dsc = NULL,\n    .kern_scale = 0,\n    .cmap_num = " + std::to_string(cmaps.size()) +
          ",\n    .bpp = 1,\n    .kern_classes = 0,\n    .bitmap_format = 0,\n};\n\n";
  // Declared first, so that compiled as C++ too it is the program's to share.
  text += "extern const lv_font_t " + s + ";\n";
  text += "const lv_font_t " + s +
          " = {\n    .get_glyph_dsc = lv_font_get_glyph_dsc_fmt_txt,\n"
          "    .get_glyph_bitmap = lv_font_get_bitmap_fmt_txt,\n    .line_height = " +
          std::to_string(font.Rows) + ",\n    .base_line = " + std::to_string(below) +
          ",\n    .subpx = LV_FONT_SUBPX_NONE,\n    .underline_position = " + std::to_string(below > 0 ? -1 : 0) +
          ",\n    .underline_thickness = 1,\n    .dsc = &" + s +
          "_font_dsc,\n    .fallback = NULL,\n    .user_data = NULL,\n};\n";
  text += "#if defined(__cplusplus) && defined(__GNUC__)\n#pragma GCC diagnostic pop\n#endif\n";
  return text;
}

}  // namespace

bool DisplayLibraryNamed(const std::string& name, DisplayLibrary& library) {
  if (name == "adafruit-gfx") {
    library = DisplayLibrary::AdafruitGfx;
    return true;
  }
  if (name == "lvgl") {
    library = DisplayLibrary::Lvgl;
    return true;
  }
  return false;
}

std::string SymbolRefusal(const std::string& symbol) {
  if (symbol.empty() || symbol.size() > 63) return "must be 1 to 63 characters";
  for (size_t i = 0; i < symbol.size(); i++)
    if (!IsIdentifierChar(symbol[i], i == 0))
      return "is not a C identifier: letters, digits and _, not starting with a digit";
  if (symbol[0] == '_') return "starts with _, which C and C++ keep for the compiler";
  if (IsReservedWord(symbol)) return "is a C or C++ keyword";
  return "";
}

std::string SymbolFromPath(const std::string& path) {
  std::string base = path.substr(path.rfind('/') + 1);
  base = base.substr(0, base.find('.'));
  // Each run of other characters is one "_", and none ends the name: the
  // arrays' names add "_" and a word, and C++ keeps every name with "__".
  std::string name;
  for (char c : base) {
    char kept = IsIdentifierChar(c, false) ? c : '_';
    if (kept != '_' || name.empty() || name.back() != '_') name += kept;
  }
  auto trim = [&name] {
    while (!name.empty() && name.back() == '_') name.pop_back();
  };
  trim();
  if (name.empty())
    name = "font";
  else if (name[0] == '_')
    name = "font" + name;
  else if (!IsIdentifierChar(name[0], true) || IsReservedWord(name))
    name = "font_" + name;
  if (name.size() > 63) name.resize(63);
  trim();
  return name;
}

int WriteDisplayFont(const DisplayFontJob& job, GlyphSet& set, CodeNaming& naming, Account counts) {
  DisplayFont font;
  if (!FindLine(job, set, font)) return ExitUsage;
  std::vector<std::pair<uint32_t, const Glyph*>> named;
  NameGlyphs(job, set, naming, counts, named);
  for (const auto& [codePoint, glyph] : named) font.Glyphs.push_back(PlaceGlyph(*glyph, codePoint, font.Ascent - 1));
  uint32_t first = 0, last = 0;
  std::vector<Cmap> cmaps;
  if (job.Library == DisplayLibrary::AdafruitGfx) {
    if (!FitGfx(job, font, counts, first, last)) return ExitUsage;
  } else {
    if (static_cast<int64_t>(font.Glyphs.size()) > LvglMaxGlyphs) {
      SayProblem(job.Output, 0,
                 "not written: " + Counted(static_cast<int64_t>(font.Glyphs.size()), "glyph") + ", more than the " +
                     std::to_string(LvglMaxGlyphs) + " LVGL's 16-bit glyph ids number (give --codes to keep fewer)");
      return ExitUsage;
    }
    for (DisplayGlyph& glyph : font.Glyphs) {
      glyph.Offset = font.BitmapBytes;
      font.BitmapBytes += static_cast<int64_t>(glyph.Bits.size());
    }
    cmaps = PlanCmaps(font.Glyphs);
    if (cmaps.size() > LvglMaxCmaps) {
      SayProblem(job.Output, 0,
                 "not written: its code points take " + std::to_string(cmaps.size()) +
                     " character maps, more than the " + std::to_string(LvglMaxCmaps) +
                     " LVGL's cmap_num counts (give --codes to keep fewer)");
      return ExitUsage;
    }
  }
  if (font.Glyphs.empty()) {
    SayProblem(job.Output, 0,
               "not written: no glyph of " + job.MadeFrom + " to write" +
                   (job.CodePoints.empty() ? "" : " among the code points asked for"));
    return job.CodePoints.empty() ? ExitBadInput : ExitUsage;
  }
  counts.Written = static_cast<int32_t>(font.Glyphs.size());
  std::string text =
      job.Library == DisplayLibrary::AdafruitGfx ? GfxText(job, font, first, last) : LvglText(job, font, cmaps);
  if (!WriteOutputFile(job.Output, std::vector<uint8_t>(text.begin(), text.end()), false)) return ExitNotWritten;
  PrintAccount(job.Output, counts);
  return FinishedStatus(counts, job.Strict);
}
