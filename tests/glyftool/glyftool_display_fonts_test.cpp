// glyftool's fonts for the display libraries, end to end: what export-c and
// rasterize write for Adafruit GFX and LVGL 9 is compiled as C99 and as C++
// with the libraries' structures (written here from their documented layout)
// and drawn by a program that follows each library's documented drawing
// rules; the picture must be render --proportional's. For LVGL, lv_font_conv
// (an independent converter, from npm) makes the reference from a TrueType
// font of our own bitmap glyphs, and every glyph's description and bitmap
// must match. rasterize --fit is checked on Debian's TrueType fonts.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <sstream>

#include "glyftool/formats/font_formats.h"
#include "glyftool/formats/png_image.h"
#include "tests/glyftool/glyftool_test_support.h"

namespace {

using Picture = std::vector<std::string>;

std::string TextOf(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }
void WriteText(const std::string& path, const std::string& text) { WriteBytes(path, Bytes(text.begin(), text.end())); }

// --- the libraries' structures and drawing rules ----------------------------------

// Adafruit GFX's GFXglyph and GFXfont, field for field as gfxfont.h documents them.
const char* const GfxStructures = R"(#include <stdint.h>
typedef struct {
  uint16_t bitmapOffset;
  uint8_t width;
  uint8_t height;
  uint8_t xAdvance;
  int8_t xOffset;
  int8_t yOffset;
} GFXglyph;
typedef struct {
  uint8_t *bitmap;
  GFXglyph *glyph;
  uint16_t first;
  uint16_t last;
  uint8_t yAdvance;
} GFXfont;
)";

// LVGL 9's font types as its documentation describes them: the glyph
// description's bit fields (small or large), the character map and its
// types, the format's descriptor and lv_font_t, with the two callbacks a
// font names.
const char* const LvglStructures = R"(#ifndef TEST_LVGL_H
#define TEST_LVGL_H
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#define LVGL_VERSION_MAJOR 9
#define LVGL_VERSION_MINOR 2
#define LV_VERSION_CHECK(x, y, z) (x == LVGL_VERSION_MAJOR && (y < LVGL_VERSION_MINOR || y == LVGL_VERSION_MINOR))
#ifndef LV_FONT_FMT_TXT_LARGE
#define LV_FONT_FMT_TXT_LARGE 0
#endif
#define LV_ATTRIBUTE_LARGE_CONST
typedef struct {
#if LV_FONT_FMT_TXT_LARGE == 0
  uint32_t bitmap_index : 20;
  uint32_t adv_w : 12;
  uint8_t box_w;
  uint8_t box_h;
  int8_t ofs_x;
  int8_t ofs_y;
#else
  uint32_t bitmap_index;
  uint32_t adv_w;
  uint16_t box_w;
  uint16_t box_h;
  int16_t ofs_x;
  int16_t ofs_y;
#endif
} lv_font_fmt_txt_glyph_dsc_t;
typedef enum {
  LV_FONT_FMT_TXT_CMAP_FORMAT0_FULL,
  LV_FONT_FMT_TXT_CMAP_SPARSE_FULL,
  LV_FONT_FMT_TXT_CMAP_FORMAT0_TINY,
  LV_FONT_FMT_TXT_CMAP_SPARSE_TINY
} lv_font_fmt_txt_cmap_type_t;
typedef struct {
  uint32_t range_start;
  uint16_t range_length;
  uint16_t glyph_id_start;
  const uint16_t *unicode_list;
  const void *glyph_id_ofs_list;
  uint16_t list_length;
  lv_font_fmt_txt_cmap_type_t type;
} lv_font_fmt_txt_cmap_t;
typedef struct {
  const uint8_t *glyph_bitmap;
  const lv_font_fmt_txt_glyph_dsc_t *glyph_dsc;
  const lv_font_fmt_txt_cmap_t *cmaps;
  const void *kern_dsc;
  uint16_t kern_scale;
  uint16_t cmap_num : 9;
  uint16_t bpp : 4;
  uint16_t kern_classes : 1;
  uint16_t bitmap_format : 2;
  uint8_t stride; /* of later LVGL 9 releases: a font must compile with and without it */
} lv_font_fmt_txt_dsc_t;
enum { LV_FONT_SUBPX_NONE, LV_FONT_SUBPX_HOR, LV_FONT_SUBPX_VER, LV_FONT_SUBPX_BOTH };
typedef struct lv_font_glyph_dsc_t lv_font_glyph_dsc_t;
typedef struct lv_draw_buf_t lv_draw_buf_t;
typedef struct lv_font_t lv_font_t;
struct lv_font_t {
  bool (*get_glyph_dsc)(const lv_font_t *, lv_font_glyph_dsc_t *, uint32_t, uint32_t);
  const void *(*get_glyph_bitmap)(lv_font_glyph_dsc_t *, lv_draw_buf_t *);
  void (*release_glyph)(const lv_font_t *, lv_font_glyph_dsc_t *);
  int32_t line_height;
  int32_t base_line;
  uint8_t subpx : 2;
  uint8_t kerning : 1;
  uint8_t static_bitmap : 1;
  int8_t underline_position;
  int8_t underline_thickness;
  const void *dsc;
  const lv_font_t *fallback;
  void *user_data;
};
bool lv_font_get_glyph_dsc_fmt_txt(const lv_font_t *font, lv_font_glyph_dsc_t *dsc, uint32_t letter, uint32_t next);
const void *lv_font_get_bitmap_fmt_txt(lv_font_glyph_dsc_t *dsc, lv_draw_buf_t *buf);
#endif
)";

// Draws the code points given (10 starts a line) into width x height and
// prints it as # and .; "dump" instead prints each code point's glyph as the
// font describes it: its advance in 1/16 px, its ink box (its left column
// from the pen and bottom row above the baseline row) and its lit pixels
// (x right, y up, 0,0 the pixel right of the pen on the baseline row). GFX:
// the cursor starts on the baseline of the first line, each glyph's pixel
// (x, y) at (cursor + xOffset + x, baseline + yOffset + y), the cursor moved
// on by xAdvance, a line yAdvance rows lower. LVGL: a line's baseline is
// base_line rows above its bottom, the glyph's box of box_w x box_h at ofs_x
// from the pen and its bottom ofs_y above the baseline, the pen moved on by
// adv_w / 16; code points found through the character maps.
const char* const DrawText = R"(#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* A glyph as the drawing below takes it: its box's left column from the pen
   and top row from the baseline row (downwards), its size, its advance in
   1/16 px. */
typedef struct {
  const uint8_t *Bits;
  int Left, Top, Width, Height, Advance16;
} Placed;

#ifdef GFX
#include "gfx_structures.h"
#include "font.h"
#define LINE_HEIGHT ((int)tf.yAdvance)
#define BASELINE_ROW BASELINE
static int Find(uint32_t letter, Placed *p) {
  const GFXglyph *g;
  if (letter < tf.first || letter > tf.last) return 0;
  g = &tf.glyph[letter - tf.first];
  p->Bits = tf.bitmap + g->bitmapOffset;
  p->Left = g->xOffset;
  p->Top = g->yOffset;
  p->Width = g->width;
  p->Height = g->height;
  p->Advance16 = g->xAdvance * 16;
  return 1;
}
#else
#include "lvgl.h"
#include "font.c"
#define LINE_HEIGHT ((int)tf.line_height)
#define BASELINE_ROW ((int)(tf.line_height - tf.base_line - 1))
bool lv_font_get_glyph_dsc_fmt_txt(const lv_font_t *font, lv_font_glyph_dsc_t *dsc, uint32_t letter, uint32_t next) {
  (void)font; (void)dsc; (void)letter; (void)next;
  return false;
}
const void *lv_font_get_bitmap_fmt_txt(lv_font_glyph_dsc_t *dsc, lv_draw_buf_t *buf) {
  (void)dsc; (void)buf;
  return NULL;
}
/* The glyph id of a code point, 0 when the font has none. */
static uint32_t GlyphId(const lv_font_fmt_txt_dsc_t *dsc, uint32_t letter) {
  uint32_t i, k;
  for (i = 0; i < dsc->cmap_num; i++) {
    const lv_font_fmt_txt_cmap_t *cmap = &dsc->cmaps[i];
    uint32_t offset = letter - cmap->range_start;
    if (letter < cmap->range_start || offset >= cmap->range_length) continue;
    if (cmap->type == LV_FONT_FMT_TXT_CMAP_FORMAT0_TINY) return cmap->glyph_id_start + offset;
    if (cmap->type == LV_FONT_FMT_TXT_CMAP_SPARSE_TINY)
      for (k = 0; k < cmap->list_length; k++)
        if (cmap->unicode_list[k] == offset) return cmap->glyph_id_start + k;
  }
  return 0;
}
static int Find(uint32_t letter, Placed *p) {
  const lv_font_fmt_txt_dsc_t *dsc = (const lv_font_fmt_txt_dsc_t *)tf.dsc;
  uint32_t id = GlyphId(dsc, letter);
  const lv_font_fmt_txt_glyph_dsc_t *g = &dsc->glyph_dsc[id];
  if (id == 0) return 0;
  p->Bits = dsc->glyph_bitmap + g->bitmap_index;
  p->Left = g->ofs_x;
  p->Top = 1 - g->ofs_y - g->box_h;
  p->Width = g->box_w;
  p->Height = g->box_h;
  p->Advance16 = (int)g->adv_w;
  return 1;
}
#endif

static int Lit(const uint8_t *bits, int bit) { return (bits[bit / 8] >> (7 - bit % 8)) & 1; }

int main(int argc, char **argv) {
  int width, height, i, x, y, penX = 0, lineTop = 0;
  char *pixels;
  Placed p;
  if (argc > 1 && strcmp(argv[1], "dump") == 0) {
#ifdef GFX
    printf("line %d\n", LINE_HEIGHT);
#else
    printf("line %d base %d\n", (int)tf.line_height, (int)tf.base_line);
#endif
    for (i = 2; i < argc; i++) {
      uint32_t letter = (uint32_t)strtoul(argv[i], NULL, 0);
      printf("U+%04X", (unsigned)letter);
      if (!Find(letter, &p)) {
        printf(" none\n");
        continue;
      }
      printf(" adv %d", p.Advance16);
      /* A box of no ink is no box, whatever its size. */
      for (x = 0, y = 0; y < p.Width * p.Height; y++) x |= Lit(p.Bits, y);
      if (x) printf(" box %dx%d at %d,%d:", p.Width, p.Height, p.Left, 1 - p.Top - p.Height);
      for (y = 0; y < p.Height; y++)
        for (x = 0; x < p.Width; x++)
          if (Lit(p.Bits, y * p.Width + x)) printf(" %d,%d", p.Left + x, -(p.Top + y));
      printf("\n");
    }
    return 0;
  }
  width = atoi(argv[1]);
  height = atoi(argv[2]);
  pixels = (char *)malloc((size_t)(width * height));
  memset(pixels, '.', (size_t)(width * height));
  for (i = 3; i < argc; i++) {
    uint32_t letter = (uint32_t)strtoul(argv[i], NULL, 0);
    int boxX, boxY;
    if (letter == 10) {
      penX = 0;
      lineTop += LINE_HEIGHT;
      continue;
    }
    if (!Find(letter, &p)) continue;
    boxX = penX + p.Left;
    boxY = lineTop + BASELINE_ROW + p.Top;
    for (y = 0; y < p.Height; y++)
      for (x = 0; x < p.Width; x++)
        if (Lit(p.Bits, y * p.Width + x) && boxX + x >= 0 && boxX + x < width && boxY + y >= 0 && boxY + y < height)
          pixels[(boxY + y) * width + boxX + x] = '#';
    penX += (p.Advance16 + 8) >> 4;
  }
  for (y = 0; y < height; y++) printf("%.*s\n", width, pixels + y * width);
  free(pixels);
  return 0;
}
)";

struct Compiler {
  const char* Name;
  std::vector<std::string> Command;
};
// LVGL's fonts are C with designated initializers, which C++ has from C++20 on.
const Compiler Compilers[] = {
    {"C99", {"/usr/bin/gcc", "-std=c99", "-Wall", "-Wextra", "-Werror", "-pedantic", "-x", "c"}},
    {"C++", {"/usr/bin/g++", "-std=c++20", "-Wall", "-Wextra", "-Werror", "-pedantic", "-x", "c++"}},
};

// Compiles the drawing program on the font in dir (font.h or font.c, symbol
// tf) and runs it with the arguments; "" after a failure the test reports.
std::string RunDrawing(const ScratchDir& dir, bool gfx, const Compiler& compiler, int baseline,
                       const std::vector<std::string>& args) {
  WriteText(dir / "gfx_structures.h", GfxStructures);
  WriteText(dir / "lvgl.h", LvglStructures);
  WriteText(dir / "draw.c", DrawText);
  std::vector<std::string> compile = compiler.Command;
  compile.insert(compile.end(), {gfx ? "-DGFX" : "-DLV_LVGL_H_INCLUDE_SIMPLE", "-DBASELINE=" + std::to_string(baseline),
                                 "-I", dir.Path, dir / "draw.c", "-o", dir / "draw"});
  ProgramRun built = RunCommand(compile);
  EXPECT_EQ(built.Status, 0) << built.Err;
  if (built.Status != 0) return "";
  std::vector<std::string> run = {dir / "draw"};
  run.insert(run.end(), args.begin(), args.end());
  ProgramRun drawn = RunCommand(run);
  EXPECT_EQ(drawn.Status, 0) << drawn.Err;
  return drawn.Out;
}

// render --proportional's picture of the text in a frame, as # and ..
std::string RenderedPicture(const std::string& font, const std::vector<std::string>& encoding, const std::string& text,
                            int width, int height, const ScratchDir& dir) {
  std::vector<std::string> args = {"render",
                                   font,
                                   "--proportional",
                                   "--text",
                                   text,
                                   "--frame",
                                   std::to_string(width) + "x" + std::to_string(height),
                                   "-o",
                                   dir / "sample.png"};
  args.insert(args.end(), encoding.begin(), encoding.end());
  ProgramRun run = Tool(args);
  EXPECT_EQ(run.Status, 0) << run.Err << run.Out;
  GreyImage image;
  ReadProblem problem;
  EXPECT_TRUE(ReadPng(ReadBytes(dir / "sample.png"), image, problem)) << problem.Text;
  std::string picture;
  for (int y = 1; y + 1 < image.Height; y++) {
    for (int x = 1; x + 1 < image.Width; x++) picture += ToneAt(image, x, y) == InkTone ? '#' : '.';
    picture += '\n';
  }
  return picture;
}

// The code points of a UTF-8 text, as the drawing program takes them.
std::vector<std::string> CodePointArgs(const std::string& text) {
  std::vector<std::string> args;
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    uint32_t codePoint = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra; k++) codePoint = codePoint << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    args.push_back(std::to_string(codePoint));
    i += static_cast<size_t>(extra) + 1;
  }
  return args;
}

// --- fixtures ----------------------------------------------------------------------

// A glyph of a bitmap font: its code point, advance, and rows top to bottom
// with the bottom row on (bottom) rows above the baseline, the left column
// (left) columns right of the origin.
struct BitmapGlyph {
  uint32_t CodePoint;
  int Advance;
  int Left;
  int Bottom;
  Picture Rows;
};

// A proportional font: a glyph reaching left of its origin and below the
// baseline (j), one of no advance above the others (a combining acute), a
// glyph whose ink passes its advance (f), an empty space, and the tallest and
// lowest rows of the font touched, so that the line is the ink's.
const std::vector<BitmapGlyph> ProportionalGlyphs = {
    {0x20, 3, 0, 0, {}},
    {0x41, 6, 0, 0, {".##..", "#..#.", "#..#.", "####.", "#..#.", "#...#"}},
    {0x66, 3, 0, 0, {"..##", ".#..", "###.", ".#..", ".#..", ".#.."}},
    {0x6A, 3, -1, -2, {"..#", "...", "..#", "..#", "..#", "..#", "#.#", ".#."}},
    {0x57, 8, 0, 0, {"#.....#", "#.....#", "#..#..#", "#..#..#", ".#.#.#.", ".#...#."}},
    {0x301, 0, -3, 7, {".#", "#."}},
};
const int ProportionalAscent = 9;   // rows above the baseline: the acute's top
const int ProportionalDescent = 2;  // j's tail

std::string BdfOf(const std::vector<BitmapGlyph>& glyphs, int ascent, int descent) {
  std::ostringstream bdf;
  bdf << "STARTFONT 2.1\nFONT -test-prop-medium-r-normal--11-110-75-75-p-50-iso10646-1\nSIZE 11 75 75\n"
      << "FONTBOUNDINGBOX 9 " << ascent + descent << " -3 " << -descent << "\nSTARTPROPERTIES 4\nFONT_ASCENT " << ascent
      << "\nFONT_DESCENT " << descent << "\nCHARSET_REGISTRY \"ISO10646\"\nCHARSET_ENCODING \"1\"\n"
      << "ENDPROPERTIES\nCHARS " << glyphs.size() << "\n";
  for (const BitmapGlyph& glyph : glyphs) {
    int width = glyph.Rows.empty() ? 0 : static_cast<int>(glyph.Rows[0].size());
    int height = static_cast<int>(glyph.Rows.size());
    bdf << "STARTCHAR u" << glyph.CodePoint << "\nENCODING " << glyph.CodePoint << "\nSWIDTH 500 0\nDWIDTH "
        << glyph.Advance << " 0\nBBX " << width << " " << height << " " << glyph.Left << " " << glyph.Bottom
        << "\nBITMAP\n";
    for (const std::string& row : glyph.Rows) {
      unsigned bits = 0;
      for (size_t x = 0; x < row.size(); x++)
        if (row[x] == '#') bits |= 0x80u >> x;
      char hex[8];
      std::snprintf(hex, sizeof hex, "%02X\n", bits);
      bdf << hex;
    }
    bdf << "ENDCHAR\n";
  }
  bdf << "ENDFONT\n";
  return bdf.str();
}

// A pattern no turn or mirror of which is itself, different for each code.
Glyph PatternGlyph(int32_t code, int width, int height) {
  Glyph glyph = BlankGlyph(code, static_cast<int16_t>(width), static_cast<int16_t>(height));
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++)
      if ((x * 7 + y * 3 + code) % 5 == 0 || (x == 0 && y < height / 2)) SetPixel(glyph, x, y, true);
  return glyph;
}

// A half-width editors' font of 5x7 cells.
Bytes HalfFont() {
  GlyphSet set;
  set.HasHeader = true;
  set.Header = MakeFontHeader("DF", "HALF", 5, 7, 0);
  for (int32_t code = 0; code < 256; code++)
    set.Glyphs.push_back(code == 0x20 ? BlankGlyph(code, 5, 7) : PatternGlyph(code, 5, 7));
  return WriteOwnFont(set);
}

// A 2-byte-code editors' font of 12x10 cells holding Shift_JIS's hiragana
// あ..お (0x82A0..0x82A8).
Bytes WideFont() {
  GlyphSet set;
  set.HasHeader = true;
  set.Header = MakeFontHeader("DF", "WIDE", 12, 10, 1);
  set.Blocks = {{0x82A0, 0x82A8}};
  for (int32_t code = 0x82A0; code <= 0x82A8; code++) set.Glyphs.push_back(PatternGlyph(code, 12, 10));
  return WriteOwnFont(set);
}

// --- a TrueType font of square pixels ------------------------------------------------

// A TrueType font whose outlines are the glyphs' pixels as squares of 64
// units at 1024 to the em: drawn at 16 px, without hinting, by any
// rasterizer, each square lights exactly its pixel.
struct Writer {
  Bytes Data;
  void U8(unsigned v) { Data.push_back(static_cast<uint8_t>(v)); }
  void U16(unsigned v) {
    U8(v >> 8 & 0xFF);
    U8(v & 0xFF);
  }
  void I16(int v) { U16(static_cast<unsigned>(v) & 0xFFFF); }
  void U32(uint32_t v) {
    U16(v >> 16);
    U16(v & 0xFFFF);
  }
  void Zeros(size_t n) { Data.insert(Data.end(), n, 0); }
};

constexpr int Unit = 64;

Bytes SquarePixelFont(std::vector<BitmapGlyph> glyphs, int ascent, int descent) {
  // A format 4 character map lists its segments by code point.
  std::sort(glyphs.begin(), glyphs.end(),
            [](const BitmapGlyph& a, const BitmapGlyph& b) { return a.CodePoint < b.CodePoint; });
  std::map<std::string, Bytes> tables;
  Writer glyf, loca, hmtx;
  int maxPoints = 0, maxContours = 0;
  std::vector<const BitmapGlyph*> order = {nullptr};  // glyph 0, .notdef, is empty
  for (const BitmapGlyph& glyph : glyphs) order.push_back(&glyph);
  for (const BitmapGlyph* glyph : order) {
    loca.U32(static_cast<uint32_t>(glyf.Data.size()));
    int advance = glyph != nullptr ? glyph->Advance : 0;
    std::vector<std::pair<int, int>> squares;  // left and bottom of each lit pixel
    if (glyph != nullptr)
      for (size_t y = 0; y < glyph->Rows.size(); y++)
        for (size_t x = 0; x < glyph->Rows[y].size(); x++)
          if (glyph->Rows[y][x] == '#')
            squares.push_back(
                {glyph->Left + static_cast<int>(x), glyph->Bottom + static_cast<int>(glyph->Rows.size() - 1 - y)});
    int xMin = 1 << 20, yMin = 1 << 20, xMax = -(1 << 20), yMax = -(1 << 20);
    for (auto [x, y] : squares) {
      xMin = std::min(xMin, x * Unit);
      yMin = std::min(yMin, y * Unit);
      xMax = std::max(xMax, (x + 1) * Unit);
      yMax = std::max(yMax, (y + 1) * Unit);
    }
    hmtx.U16(static_cast<unsigned>(advance * Unit));
    hmtx.I16(squares.empty() ? 0 : xMin);
    if (squares.empty()) continue;
    maxPoints = std::max(maxPoints, static_cast<int>(squares.size()) * 4);
    maxContours = std::max(maxContours, static_cast<int>(squares.size()));
    glyf.I16(static_cast<int>(squares.size()));
    glyf.I16(xMin);
    glyf.I16(yMin);
    glyf.I16(xMax);
    glyf.I16(yMax);
    for (size_t i = 0; i < squares.size(); i++) glyf.U16(static_cast<unsigned>(i * 4 + 3));
    glyf.U16(0);                                                 // no instructions
    for (size_t i = 0; i < squares.size() * 4; i++) glyf.U8(1);  // on-curve, 16-bit deltas
    // Clockwise, as TrueType's outer contours run: up the left, along the top.
    std::vector<std::pair<int, int>> points;
    for (auto [x, y] : squares) {
      points.push_back({x * Unit, y * Unit});
      points.push_back({x * Unit, (y + 1) * Unit});
      points.push_back({(x + 1) * Unit, (y + 1) * Unit});
      points.push_back({(x + 1) * Unit, y * Unit});
    }
    int last = 0;
    for (auto [x, y] : points) glyf.I16(x - std::exchange(last, x));
    last = 0;
    for (auto [x, y] : points) glyf.I16(y - std::exchange(last, y));
    while (glyf.Data.size() % 4 != 0) glyf.U8(0);
  }
  loca.U32(static_cast<uint32_t>(glyf.Data.size()));
  unsigned count = static_cast<unsigned>(order.size());

  Writer head;
  head.U32(0x00010000);
  head.U32(0x00010000);
  head.U32(0);
  head.U32(0x5F0F3CF5);
  head.U16(0x000B);
  head.U16(16 * Unit);
  head.Zeros(16);
  head.I16(-4 * Unit);
  head.I16(-descent * Unit);
  head.I16(16 * Unit);
  head.I16(ascent * Unit);
  head.U16(0);
  head.U16(8);
  head.I16(2);
  head.I16(1);  // long loca
  head.I16(0);
  Writer hhea;
  hhea.U32(0x00010000);
  hhea.I16(ascent * Unit);
  hhea.I16(-descent * Unit);
  hhea.I16(0);
  hhea.U16(16 * Unit);
  hhea.I16(-4 * Unit);
  hhea.I16(0);
  hhea.I16(16 * Unit);
  hhea.I16(1);
  hhea.I16(0);
  hhea.I16(0);
  hhea.Zeros(8);
  hhea.I16(0);
  hhea.U16(count);
  Writer maxp;
  maxp.U32(0x00010000);
  maxp.U16(count);
  maxp.U16(static_cast<unsigned>(maxPoints));
  maxp.U16(static_cast<unsigned>(maxContours));
  maxp.U16(0);
  maxp.U16(0);
  maxp.U16(2);
  maxp.Zeros(18);
  // Format 4: a segment a glyph, each its code point to its glyph id.
  Writer cmap;
  unsigned segments = static_cast<unsigned>(glyphs.size()) + 1;
  cmap.U16(0);
  cmap.U16(1);
  cmap.U16(3);
  cmap.U16(1);
  cmap.U32(12);
  cmap.U16(4);
  cmap.U16(16 + segments * 8);
  cmap.U16(0);
  unsigned power = 1, log = 0;
  while (power * 2 <= segments) power *= 2, log++;
  cmap.U16(segments * 2);
  cmap.U16(power * 2);
  cmap.U16(log);
  cmap.U16(segments * 2 - power * 2);
  for (const BitmapGlyph& glyph : glyphs) cmap.U16(glyph.CodePoint);
  cmap.U16(0xFFFF);
  cmap.U16(0);
  for (const BitmapGlyph& glyph : glyphs) cmap.U16(glyph.CodePoint);
  cmap.U16(0xFFFF);
  for (unsigned id = 1; id < count; id++) cmap.U16((id - glyphs[id - 1].CodePoint) & 0xFFFF);
  cmap.U16(1);
  cmap.Zeros(segments * 2);
  Writer os2;
  os2.U16(4);
  os2.I16(5 * Unit);
  os2.U16(400);
  os2.U16(5);
  os2.U16(0);
  os2.Zeros(22);
  os2.Zeros(10);
  os2.Zeros(16);
  os2.Data.insert(os2.Data.end(), {'N', 'O', 'N', 'E'});
  os2.U16(0x40);
  os2.U16(0x20);
  os2.U16(0xFFFF);
  os2.I16(ascent * Unit);
  os2.I16(-descent * Unit);
  os2.I16(0);
  os2.U16(static_cast<unsigned>(ascent * Unit));
  os2.U16(static_cast<unsigned>(descent * Unit));
  os2.U32(1);
  os2.U32(0);
  os2.I16(5 * Unit);
  os2.I16(6 * Unit);
  os2.U16(0);
  os2.U16(0x20);
  os2.U16(1);
  Writer post;
  post.U32(0x00030000);
  post.U32(0);
  post.I16(-Unit);
  post.I16(Unit);
  post.Zeros(20);
  Writer name;
  const std::vector<std::pair<unsigned, std::string>> names = {
      {1, "Squares"}, {2, "Regular"}, {4, "Squares Regular"}, {6, "Squares-Regular"}};
  name.U16(0);
  name.U16(static_cast<unsigned>(names.size()));
  name.U16(static_cast<unsigned>(6 + names.size() * 12));
  unsigned offset = 0;
  for (const auto& [id, text] : names) {
    name.U16(3);
    name.U16(1);
    name.U16(0x409);
    name.U16(id);
    name.U16(static_cast<unsigned>(text.size() * 2));
    name.U16(offset);
    offset += static_cast<unsigned>(text.size() * 2);
  }
  for (const auto& [id, text] : names)
    for (char c : text) name.U16(static_cast<unsigned char>(c));
  tables = {{"OS/2", os2.Data},  {"cmap", cmap.Data}, {"glyf", glyf.Data}, {"head", head.Data}, {"hhea", hhea.Data},
            {"hmtx", hmtx.Data}, {"loca", loca.Data}, {"maxp", maxp.Data}, {"name", name.Data}, {"post", post.Data}};

  Writer font;
  unsigned numTables = static_cast<unsigned>(tables.size());
  font.U32(0x00010000);
  font.U16(numTables);
  font.U16(128);
  font.U16(3);
  font.U16(numTables * 16 - 128);
  uint32_t at = 12 + numTables * 16;
  std::vector<Bytes> bodies;
  for (const auto& [tag, body] : tables) {
    Bytes padded = body;
    while (padded.size() % 4 != 0) padded.push_back(0);
    uint32_t sum = 0;
    for (size_t i = 0; i < padded.size(); i += 4)
      sum += static_cast<uint32_t>(padded[i]) << 24 | padded[i + 1] << 16 | padded[i + 2] << 8 | padded[i + 3];
    font.Data.insert(font.Data.end(), tag.begin(), tag.end());
    font.U32(sum);
    font.U32(at);
    font.U32(static_cast<uint32_t>(body.size()));
    at += static_cast<uint32_t>(padded.size());
    bodies.push_back(std::move(padded));
  }
  for (const Bytes& body : bodies) font.Data.insert(font.Data.end(), body.begin(), body.end());
  return font.Data;
}

// lv_font_conv as the test command installs it (scripts/test, into build/npm).
std::string LvFontConv() { return std::string(LV_FONT_CONV); }

// --- the tests ---------------------------------------------------------------------

// Each library's font, drawn by its own rules, is render --proportional's
// picture: for a fixed-cell font (default and given baselines), a
// proportional BDF with glyphs left of their origin, below the baseline, of
// no advance and past their advance, and a 2-byte-code font read through
// Shift_JIS.
TEST(DisplayFonts, EachLibraryDrawsWhatRenderProportionalDraws) {
  ScratchDir dir;
  WriteBytes(dir / "half.fnt", HalfFont());
  WriteBytes(dir / "wide.fnt", WideFont());
  WriteText(dir / "prop.bdf", BdfOf(ProportionalGlyphs, ProportionalAscent, ProportionalDescent));
  struct Case {
    const char* Name;
    std::string Font;
    std::vector<std::string> Options;  // of export-c and render alike
    std::vector<std::string> ExportOnly;
    std::string Text;
    int Baseline;  // the row GFX's cursor starts on
    int Width, Height;
    int Written;
  };
  const Case cases[] = {
      {"fixed cells", dir / "half.fnt", {}, {"--codes", "0x20-0x7E"}, "AFg j\nq!", 5, 30, 14, 95},
      {"fixed cells, baseline given", dir / "half.fnt", {}, {"--baseline", "3"}, "Ag\nFj", 3, 12, 14, 256},
      {"proportional BDF", dir / "prop.bdf", {}, {}, "Aj\xCC\x81 fW\njA\xCC\x81W", ProportionalAscent - 1, 26, 22, 6},
      {"2-byte codes through sjis",
       dir / "wide.fnt",
       {"--encoding", "sjis"},
       {},
       "\xE3\x81\x82\xE3\x81\x84\n\xE3\x81\x8A",
       8,  // an eighth of 10 rows above the bottom
       26,
       20,
       9},
  };
  for (const Case& c : cases) {
    std::string expected = RenderedPicture(c.Font, c.Options, c.Text, c.Width, c.Height, dir);
    ASSERT_NE(expected.find('#'), std::string::npos) << c.Name << ": render drew nothing";
    std::vector<std::string> args = {std::to_string(c.Width), std::to_string(c.Height)};
    std::vector<std::string> codePoints = CodePointArgs(c.Text);
    args.insert(args.end(), codePoints.begin(), codePoints.end());
    for (bool gfx : {true, false}) {
      SCOPED_TRACE(std::string(c.Name) + (gfx ? ", adafruit-gfx" : ", lvgl"));
      std::string output = dir / (gfx ? "font.h" : "font.c");
      std::vector<std::string> exportArgs = {
          "export-c", c.Font, "-o", output, "--format", gfx ? "adafruit-gfx" : "lvgl", "--symbol", "tf"};
      exportArgs.insert(exportArgs.end(), c.Options.begin(), c.Options.end());
      exportArgs.insert(exportArgs.end(), c.ExportOnly.begin(), c.ExportOnly.end());
      ProgramRun exported = Tool(exportArgs);
      ASSERT_EQ(exported.Status, 0) << exported.Err;
      EXPECT_NE(exported.Out.find(output.substr(output.rfind('/') + 1) + ": " + std::to_string(c.Written) +
                                  " glyphs written, 0 had no place, 0 had no source, 0 pixels clipped"),
                std::string::npos)
          << exported.Out;
      for (const Compiler& compiler : Compilers) {
        SCOPED_TRACE(compiler.Name);
        EXPECT_EQ(RunDrawing(dir, gfx, compiler, c.Baseline, args), expected);
      }
    }
  }
}

// lv_font_conv's LVGL font of the square-pixel TrueType font is, glyph by
// glyph, export-c's of the BDF it was made from and rasterize's of the
// TrueType font itself: the same line, advances, boxes and pixels.
TEST(DisplayFonts, LvglFontsMatchLvFontConvsGlyphByGlyph) {
  if (!FileExists(LvFontConv()))
    GTEST_SKIP() << "lv_font_conv is not installed: scripts/test installs it with npm (npm install --prefix build/npm "
                    "lv_font_conv), which needs npm";
  ScratchDir dir;
  WriteText(dir / "prop.bdf", BdfOf(ProportionalGlyphs, ProportionalAscent, ProportionalDescent));
  WriteBytes(dir / "squares.ttf", SquarePixelFont(ProportionalGlyphs, ProportionalAscent, ProportionalDescent));
  std::string range;
  std::vector<std::string> dumpArgs = {"dump"};
  for (const BitmapGlyph& glyph : ProportionalGlyphs) {
    range += (range.empty() ? "" : ",") + std::to_string(glyph.CodePoint);
    dumpArgs.push_back(std::to_string(glyph.CodePoint));
  }
  dumpArgs.push_back("0x42");  // a code point neither font has
  ProgramRun reference = RunCommand({LvFontConv(), "--font", dir / "squares.ttf", "-r", range, "--size", "16", "--bpp",
                                     "1", "--format", "lvgl", "--no-compress", "--no-kerning", "--autohint-off",
                                     "--lv-font-name", "tf", "-o", dir / "reference.c"});
  ASSERT_EQ(reference.Status, 0) << reference.Err << reference.Out;
  struct Made {
    const char* Name;
    std::vector<std::string> Args;
  };
  const Made made[] = {
      {"export-c of the BDF",
       {"export-c", dir / "prop.bdf", "--format", "lvgl", "--symbol", "tf", "-o", dir / "font.c"}},
      {"rasterize --proportional of the TrueType font",
       {"rasterize", dir / "squares.ttf", "--px", "16", "--proportional", "--to", "lvgl", "--symbol", "tf", "-o",
        dir / "font.c"}},
  };
  // lv_font_conv's C, read as C.
  WriteBytes(dir / "font.c", ReadBytes(dir / "reference.c"));
  std::string expected = RunDrawing(dir, false, Compilers[0], 0, dumpArgs);
  ASSERT_NE(expected.find("U+0041 adv 96 box 5x6 at 0,0:"), std::string::npos) << expected;
  for (const Compiler& compiler : Compilers) {
    SCOPED_TRACE(compiler.Name);
    for (const Made& m : made) {
      SCOPED_TRACE(m.Name);
      ProgramRun run = Tool(m.Args);
      ASSERT_EQ(run.Status, 0) << run.Err;
      EXPECT_NE(run.Out.find("font.c: 6 glyphs written, 0 had no place, 0 had no source, 0 pixels clipped"),
                std::string::npos)
          << run.Out;
      EXPECT_EQ(RunDrawing(dir, false, compiler, 0, dumpArgs), expected);
    }
  }
}

// The largest size that fits: drawn at it nothing is clipped, at one pixel
// more something is, for fonts of several designs and cells of several shapes.
TEST(DisplayFonts, RasterizeFitsTheLargestSizeThatClipsNothing) {
  const char* const fonts[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
                               "/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf",
                               "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
                               "/usr/share/fonts/truetype/noto/NotoSansMono-Regular.ttf",
                               "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"};
  ScratchDir dir;
  int tried = 0;
  for (const char* font : fonts) {
    if (!FileExists(font)) continue;
    tried++;
    for (const char* cell : {"5x7", "8x8", "8x16", "16x16"}) {
      SCOPED_TRACE(std::string(font) + " in " + cell);
      ProgramRun fit =
          Tool({"rasterize", font, "--fit", cell, "--codes", "0x20-0x7E", "-o", dir / "fit.bdf", "--strict"});
      ASSERT_EQ(fit.Status, 0) << fit.Err << fit.Out;
      int pixels = 0, baseline = 0;
      size_t at = fit.Out.find(std::string("--fit ") + cell + ": ");
      ASSERT_NE(at, std::string::npos) << fit.Out;
      ASSERT_EQ(std::sscanf(fit.Out.c_str() + at + std::strlen(cell) + 8, "%d px, the baseline under row %d", &pixels,
                            &baseline),
                2)
          << fit.Out;
      EXPECT_NE(fit.Out.find("fit.bdf: 95 glyphs written, 0 had no place, 0 had no source, 0 pixels clipped"),
                std::string::npos)
          << fit.Out;
      // The same size and baseline given by hand: nothing clipped; a pixel more
      // clips at every baseline.
      ProgramRun same = Tool({"rasterize", font, "--px", std::to_string(pixels), "--cell", cell, "--baseline",
                              std::to_string(baseline), "--codes", "0x20-0x7E", "-o", dir / "same.bdf", "--strict"});
      EXPECT_EQ(same.Status, 0) << same.Out;
      int height = std::atoi(std::strchr(cell, 'x') + 1);
      bool someFits = false;
      for (int row = 0; row < height && !someFits; row++)
        someFits = Tool({"rasterize", font, "--px", std::to_string(pixels + 1), "--cell", cell, "--baseline",
                         std::to_string(row), "--codes", "0x20-0x7E", "-o", dir / "more.bdf", "--strict"})
                       .Status == 0;
      EXPECT_FALSE(someFits) << pixels + 1 << " px fits too";
    }
  }
  if (tried == 0) GTEST_SKIP() << "none of the fonts is installed (fonts-dejavu-core, fonts-liberation, ...)";
}

// rasterize --proportional keeps each glyph's advance and box: its BDF, put
// through export-c, is the font rasterize writes for the library directly,
// and a proportional font's advances differ where a cell's would not.
TEST(DisplayFonts, RasterizeProportionalGoesThroughBdfOrStraightToTheLibrary) {
  const char font[] = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";
  if (!FileExists(font)) GTEST_SKIP() << "Liberation Sans is not installed (package fonts-liberation)";
  ScratchDir dir;
  ProgramRun bdf =
      Tool({"rasterize", font, "--px", "16", "--proportional", "--codes", "0x20-0x7E", "-o", dir / "p.bdf"});
  ASSERT_EQ(bdf.Status, 0) << bdf.Err;
  EXPECT_NE(bdf.Out.find("p.bdf: 95 glyphs written, 0 had no place, 0 had no source, 0 pixels clipped"),
            std::string::npos)
      << bdf.Out;
  for (const char* library : {"adafruit-gfx", "lvgl"}) {
    SCOPED_TRACE(library);
    ASSERT_EQ(Tool({"export-c", dir / "p.bdf", "--format", library, "--symbol", "tf", "-o", dir / "via.txt"}).Status,
              0);
    ProgramRun straight = Tool({"rasterize", font, "--px", "16", "--proportional", "--codes", "0x20-0x7E", "--to",
                                library, "--symbol", "tf", "-o", dir / "straight.txt"});
    ASSERT_EQ(straight.Status, 0) << straight.Err;
    std::string via = TextOf(ReadBytes(dir / "via.txt")), direct = TextOf(ReadBytes(dir / "straight.txt"));
    // Past the first comment line, which names the file and its source.
    EXPECT_EQ(via.substr(via.find('\n')), direct.substr(direct.find('\n')));
  }
  // 'i' and 'W' advance by 4 and 15 pixels in Liberation Sans at 16 px.
  ASSERT_EQ(Tool({"export-c", dir / "p.bdf", "--format", "adafruit-gfx", "--symbol", "tf", "-o", dir / "p.h"}).Status,
            0);
  std::string gfx = TextOf(ReadBytes(dir / "p.h"));
  auto advanceOf = [&](const char* name) {
    size_t line = gfx.find(std::string("// U+") + name);
    size_t start = gfx.rfind('{', line);
    int offset = 0, width = 0, height = 0, advance = 0;
    std::sscanf(gfx.c_str() + start, "{%d, %d, %d, %d", &offset, &width, &height, &advance);
    return advance;
  };
  EXPECT_EQ(advanceOf("0069"), 4);
  EXPECT_EQ(advanceOf("0057"), 15);
}

// What the layouts cannot take is refused before anything is written: a line
// naming the option or the limit, status 1 or 2, no file.
// The symbol made of a file's name is a C and C++ name of its own: no "__"
// in it or in the arrays' names made of it, no keyword, no leading digit.
TEST(DisplayFonts, TheSymbolOfAFileNameIsAnIdentifierNoCompilerReserves) {
  ScratchDir dir;
  const std::pair<const char*, const char*> cases[] = {
      {"__x.fnt", "font_x"}, {"\xE6\x97\xA5\xE6\x9C\xAC.fnt", "font"}, {"9lives.fnt", "font_9lives"},
      {"my-font.v2.fnt", "my_font"}, {"int.fnt", "font_int"}, {"a__b.fnt", "a_b"}, {"ok_.fnt", "ok"},
  };
  for (const auto& [file, symbol] : cases) {
    SCOPED_TRACE(file);
    WriteBytes(dir / file, HalfFont());
    ProgramRun run = Tool({"export-c", dir / file, "--format", "lvgl", "-o", dir / "o.c"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    std::string text = TextOf(ReadBytes(dir / "o.c"));
    EXPECT_NE(text.find(std::string("\nconst lv_font_t ") + symbol + " = {"), std::string::npos)
        << text.substr(text.rfind("const lv_font_t"), 40);
  }
}

TEST(DisplayFonts, BadRequestsAreRefusedAndWriteNothing) {
  ScratchDir dir;
  WriteBytes(dir / "half.fnt", HalfFont());
  // A Unicode font of every BMP code point from U+0000: one entry more than GFX's 16-bit range takes.
  std::string hex;
  for (int code : {0x0000, 0x4000, 0xFFFF}) {
    char line[64];
    std::snprintf(line, sizeof line, "%04X:00000000000000000000000000000000\n", code);
    hex += line;
  }
  WriteText(dir / "wide.hex", hex);
  struct Case {
    std::vector<std::string> Args;
    int Status;
    std::string Says;
  };
  const std::string font = dir / "half.fnt", out = dir / "out.h";
  const Case cases[] = {
      {{"export-c", font, "-o", out, "--format", "adafruit-gfx", "--symbol", "9lives"},
       1,
       "--symbol 9lives: is not a C identifier"},
      {{"export-c", font, "-o", out, "--format", "lvgl", "--symbol", "static"}, 1, "is a C or C++ keyword"},
      {{"export-c", dir / "wide.hex", "-o", out, "--format", "adafruit-gfx"}, 1, "65536 entries, more than the 65535"},
      {{"export-c", font, "-o", out, "--format", "adafruit-gfx", "--codes", "0x1F600"},
       1,
       "--codes: bad item \"0x1F600\" in the code list: codes are 0x0 to 0xFFFF"},
      {{"export-c", font, "-o", out, "--format", "lvgl", "--codes", "0x110000"}, 1, "codes are 0x0 to 0x10FFFF"},
      {{"export-c", font, "-o", out, "--format", "lvgl", "--codes", "0x100-0x110"},
       1,
       "not written: no glyph of " + font + " to write among the code points asked for"},
      {{"export-c", font, "-o", out, "--format", "adafruit-gfx", "--layout", "pages"},
       1,
       "--layout is for --format cells"},
      {{"export-c", font, "-o", out, "--format", "lvgl", "--with-blocks"}, 1, "--with-blocks is for --format cells"},
      {{"export-c", font, "-o", out, "--baseline", "3"}, 1, "it is for --format adafruit-gfx or lvgl"},
      {{"export-c", font, "-o", out, "--format", "lvgl", "--baseline", "7"},
       1,
       "--baseline 7: outside the font's 7 rows"},
      {{"export-c", font, "-o", out, "--format", "cairo"}, 1, "--format"},
      {{"rasterize", font, "--fit", "8x16", "--px", "12", "-o", out}, 1, "give --fit or --px, not both"},
      {{"rasterize", font, "--px", "12", "--proportional", "-o", dir / "out.fnt"}, 1, "--proportional writes BDF"},
      {{"render", font, font, "--proportional", "--text", "A", "-o", "-"}, 1, "--proportional: lays out one font"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Args[0] + " " + c.Args.back());
    ProgramRun run = Tool(c.Args);
    EXPECT_EQ(run.Status, c.Status) << run.Err << run.Out;
    EXPECT_NE(run.Err.find(c.Says), std::string::npos) << run.Err;
    EXPECT_FALSE(FileExists(out));
    EXPECT_FALSE(FileExists(dir / "out.fnt"));
  }
  // A cell no size fits: a glyph above the baseline and one below it, in one row.
  const char dejavu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (FileExists(dejavu)) {
    ProgramRun run = Tool({"rasterize", dejavu, "--fit", "1x1", "--codes", "0xC5,0x67", "-o", dir / "out.fnt"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Err.find("--fit 1x1: no pixel size draws every glyph inside the cell"), std::string::npos) << run.Err;
    EXPECT_FALSE(FileExists(dir / "out.fnt"));
  }
}

// A glyph sheet is read for the libraries as for every other command, with
// the --cell and --first its sheet command names: what export-c writes from
// the sheet is what it writes from the font the sheet was drawn from, for a
// half-width font from code 0 and a 2-byte-code font whose sheet starts at
// its page, read through Shift_JIS.
TEST(DisplayFonts, AGlyphSheetExportsAsTheFontItWasDrawnFrom) {
  ScratchDir dir;
  WriteBytes(dir / "half.fnt", HalfFont());
  WriteBytes(dir / "wide.fnt", WideFont());
  struct Case {
    std::string Font;
    std::vector<std::string> Options;
    int Written;
  };
  const Case cases[] = {{dir / "half.fnt", {}, 256}, {dir / "wide.fnt", {"--encoding", "sjis"}, 9}};
  for (const Case& c : cases) {
    ProgramRun sheet = Tool({"sheet", c.Font, "-o", dir / "sheet.png"});
    ASSERT_EQ(sheet.Status, 0) << sheet.Err;
    // "read back with glyftool convert SHEET --cell WxH [--first N] -o FONT"
    size_t from = sheet.Out.find(" --cell "), to = sheet.Out.find(" -o FONT");
    ASSERT_TRUE(from != std::string::npos && to != std::string::npos) << sheet.Out;
    std::vector<std::string> readWith;
    std::istringstream words(sheet.Out.substr(from, to - from));
    for (std::string word; words >> word;) readWith.push_back(word);
    for (const char* library : {"adafruit-gfx", "lvgl"}) {
      SCOPED_TRACE(c.Font + " as " + library);
      std::vector<std::string> fromFont = {"export-c", c.Font, "--format", library,
                                           "--symbol", "tf",   "-o",       dir / "font.txt"};
      fromFont.insert(fromFont.end(), c.Options.begin(), c.Options.end());
      std::vector<std::string> fromSheet = fromFont;
      fromSheet[1] = dir / "sheet.png";
      fromSheet[7] = dir / "sheet.txt";
      fromSheet.insert(fromSheet.end(), readWith.begin(), readWith.end());
      ASSERT_EQ(Tool(fromFont).Status, 0);
      ProgramRun run = Tool(fromSheet);
      ASSERT_EQ(run.Status, 0) << run.Err;
      EXPECT_NE(run.Out.find("sheet.txt: " + std::to_string(c.Written) + " glyphs written, 0 had no place"),
                std::string::npos)
          << run.Out;
      std::string font = TextOf(ReadBytes(dir / "font.txt")), drawn = TextOf(ReadBytes(dir / "sheet.txt"));
      // Past the first comment line, which names the file and its source.
      EXPECT_EQ(drawn.substr(drawn.find('\n')), font.substr(font.find('\n')));
    }
  }
}

// FreeType's reading of a bitmap font (its first strike), every glyph of its
// character map in the drawing program's "dump" lines: an independent
// reading of a PCF to hold the libraries' fonts against.
const char* const FreeTypeDump = R"(#include <ft2build.h>
#include FT_FREETYPE_H
#include <stdio.h>

int main(int argc, char **argv) {
  FT_Library library;
  FT_Face face;
  FT_ULong letter;
  FT_UInt index;
  (void)argc;
  if (FT_Init_FreeType(&library) || FT_New_Face(library, argv[1], 0, &face) || face->num_fixed_sizes < 1 ||
      FT_Select_Size(face, 0))
    return 1;
  for (letter = FT_Get_First_Char(face, &index); index != 0; letter = FT_Get_Next_Char(face, letter, &index)) {
    const FT_Bitmap *bitmap;
    int r, c, left = 1 << 20, right = -(1 << 20), top = -(1 << 20), bottom = 1 << 20;
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO)) return 1;
    bitmap = &face->glyph->bitmap;
    printf("U+%04X adv %ld", (unsigned)letter, (long)(face->glyph->advance.x >> 6) * 16);
    /* Pixel (c, r) of the bitmap stands at x = bitmap_left + c, y = bitmap_top - 1 - r. */
    for (r = 0; r < (int)bitmap->rows; r++)
      for (c = 0; c < (int)bitmap->width; c++)
        if (bitmap->buffer[r * bitmap->pitch + c / 8] & (0x80 >> (c % 8))) {
          int x = face->glyph->bitmap_left + c, y = face->glyph->bitmap_top - 1 - r;
          left = x < left ? x : left;
          right = x > right ? x : right;
          top = y > top ? y : top;
          bottom = y < bottom ? y : bottom;
        }
    if (right >= left) printf(" box %dx%d at %d,%d:", right - left + 1, top - bottom + 1, left, bottom);
    for (r = 0; r < (int)bitmap->rows; r++)
      for (c = 0; c < (int)bitmap->width; c++)
        if (bitmap->buffer[r * bitmap->pitch + c / 8] & (0x80 >> (c % 8)))
          printf(" %d,%d", face->glyph->bitmap_left + c, face->glyph->bitmap_top - 1 - r);
    printf("\n");
  }
  return 0;
}
)";

// The dump lines of a console font read here: a PSF 1 file's glyphs and its
// Unicode table (each glyph's code points, 0xFFFF after the last; 0xFFFE
// starts sequences, which name no code point of their own), each code point
// the first glyph that lists it, its cell advancing by its width with the
// baseline under row baseline.
std::string PsfDump(const Bytes& psf, int baseline) {
  if (psf.size() < 4 || psf[0] != 0x36 || psf[1] != 0x04 || (psf[2] & 0x02) == 0) return "not a PSF 1 with a table";
  size_t glyphs = psf[2] & 0x01 ? 512 : 256, height = psf[3];
  size_t table = 4 + glyphs * height;
  std::map<uint32_t, size_t> glyphOf;
  size_t at = table;
  for (size_t glyph = 0; glyph < glyphs; glyph++) {
    bool sequence = false;
    for (;; at += 2) {
      if (at + 1 >= psf.size()) return "the table ends early";
      uint32_t unit = psf[at] | psf[at + 1] << 8;
      if (unit == 0xFFFF) break;
      if (unit == 0xFFFE) sequence = true;
      if (!sequence) glyphOf.emplace(unit, glyph);
    }
    at += 2;
  }
  std::string dump;
  for (const auto& [codePoint, glyph] : glyphOf) {
    const uint8_t* rows = psf.data() + 4 + glyph * height;
    std::string pixels;
    int left = 8, right = -1, top = -1000, bottom = 1000;
    for (int r = 0; r < static_cast<int>(height); r++)
      for (int c = 0; c < 8; c++)
        if (rows[r] & (0x80 >> c)) {
          pixels += " " + std::to_string(c) + "," + std::to_string(baseline - r);
          left = std::min(left, c), right = std::max(right, c);
          top = std::max(top, baseline - r), bottom = std::min(bottom, baseline - r);
        }
    char line[64];
    std::snprintf(line, sizeof line, "U+%04X adv 128", codePoint);
    dump += line;
    if (right >= 0)
      dump += " box " + std::to_string(right - left + 1) + "x" + std::to_string(top - bottom + 1) + " at " +
              std::to_string(left) + "," + std::to_string(bottom) + ":";
    dump += pixels + "\n";
  }
  return dump;
}

// Debian's bitmap fonts through both libraries, every glyph against a
// reading nobody here wrote or one of the test's own: a proportional PCF
// (glyphs left of their origin and below the baseline, of differing
// advances) as FreeType reads it, and a console font with its Unicode table
// as read above. The dump of each library's font, compiled as C99 and as
// C++, must be the reference line for line.
TEST(DisplayFonts, DebiansBitmapFontsExportAsAnIndependentReaderReadsThem) {
  ScratchDir dir;
  struct Case {
    const char* Name;
    std::string Font;
    const char* Package;
    std::vector<std::string> Options;
    std::function<std::string()> Reference;
  };
  const std::string helv = "/usr/share/fonts/X11/75dpi/helvR12.pcf.gz";
  const std::string lat15 = "/usr/share/consolefonts/Lat15-Fixed16.psf.gz";
  const Case cases[] = {
      {"helvR12, proportional PCF",
       helv,
       "xfonts-75dpi",
       {},
       [&]() {
         WriteText(dir / "ft_dump.c", FreeTypeDump);
         ProgramRun built = RunCommand({"/usr/bin/gcc", "-std=c99", "-Wall", "-Werror", "-I/usr/include/freetype2",
                                        dir / "ft_dump.c", "-o", dir / "ft_dump", "-lfreetype"});
         EXPECT_EQ(built.Status, 0) << built.Err;
         return RunCommand({dir / "ft_dump", helv}).Out;
       }},
      {"Lat15-Fixed16, console font",
       lat15,
       "console-setup-linux",
       {"--baseline", "12"},
       [&]() {
         std::string unpacked = RunCommand({"/bin/gzip", "-dc", lat15}).Out;
         return PsfDump(Bytes(unpacked.begin(), unpacked.end()), 12);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    if (!FileExists(c.Font)) {
      std::printf("skipped: %s is not installed (package %s)\n", c.Font.c_str(), c.Package);
      continue;
    }
    std::string expected = c.Reference();
    std::vector<std::string> dumpArgs = {"dump"};
    std::istringstream lines(expected);
    for (std::string line; std::getline(lines, line);) dumpArgs.push_back("0x" + line.substr(2, line.find(' ') - 2));
    ASSERT_GT(dumpArgs.size(), 150u) << expected.substr(0, 500);
    std::string glyphs = std::to_string(dumpArgs.size() - 1);
    for (bool gfx : {true, false}) {
      SCOPED_TRACE(gfx ? "adafruit-gfx" : "lvgl");
      std::vector<std::string> args = {
          "export-c", c.Font, "-o", dir / (gfx ? "font.h" : "font.c"), "--format", gfx ? "adafruit-gfx" : "lvgl",
          "--symbol", "tf"};
      args.insert(args.end(), c.Options.begin(), c.Options.end());
      ProgramRun run = Tool(args);
      ASSERT_EQ(run.Status, 0) << run.Err;
      EXPECT_NE(run.Out.find(glyphs + " glyphs written, 0 had no place, 0 had no source, 0 pixels clipped"),
                std::string::npos)
          << run.Out;
      for (const Compiler& compiler : Compilers) {
        SCOPED_TRACE(compiler.Name);
        std::string dumped = RunDrawing(dir, gfx, compiler, 0, dumpArgs);
        // Past the line's own first line, which the references do not have.
        EXPECT_EQ(dumped.substr(dumped.find('\n') + 1), expected);
      }
    }
  }
}

// UTF-8 of code points, as render takes its text.
std::string Utf8Of(const std::vector<uint32_t>& codePoints) {
  std::string text;
  for (uint32_t c : codePoints) {
    if (c < 0x80) {
      text += static_cast<char>(c);
    } else if (c < 0x800) {
      text += static_cast<char>(0xC0 | c >> 6);
      text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      text += static_cast<char>(0xE0 | c >> 12);
      text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      text += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return text;
}

// GFX's bitmapOffset is 16-bit: a glyph whose bits start past 65535 bytes is
// refused, naming --codes; an empty entry after that point (a blank glyph, a
// code the font lacks) draws nothing and must still hold an offset that
// fits, or the header does not compile. The fixture: 2048 glyphs of 32 bytes
// (16x16 boxes) fill the 64 KiB exactly, then a blank glyph, then one more
// of ink.
TEST(DisplayFonts, GfxBitmapOffsetsFitOrTheExportIsRefused) {
  ScratchDir dir;
  const uint32_t first = 0x4E00, blank = first + 2048, past = blank + 1;
  std::string hex;
  for (uint32_t code = first; code <= past; code++) {
    char line[80];
    int n = std::snprintf(line, sizeof line, "%04X:", code);
    for (int y = 0; y < 16; y++) {
      // Corners lit so that the box is the whole cell; the rest differs by code.
      unsigned row = code == blank ? 0 : 0x8001u | ((code * 2654435761u) >> (y + 3) & 0x7FFEu);
      n += std::snprintf(line + n, sizeof line - static_cast<size_t>(n), "%04X", row);
    }
    hex += std::string(line) + "\n";
  }
  WriteText(dir / "full.hex", hex);
  struct Case {
    const char* Name;
    std::string Font;
    std::string Codes;
    int Status;
    std::string Says;             // in the account or the refusal
    std::vector<uint32_t> Drawn;  // code points drawn against render's picture
  };
  char range[64];
  std::snprintf(range, sizeof range, "0x%X-0x%X,0x%X", first, blank, blank + 0x100);
  std::string fits = range;
  std::snprintf(range, sizeof range, "0x%X-0x%X", first, past);
  std::string over = range;
  const std::string ja = "/usr/share/fonts/X11/misc/12x13ja.pcf.gz";
  const Case cases[] = {
      {"blank glyph and missing code past 64 KiB",
       dir / "full.hex",
       fits,
       0,
       "2049 glyphs written, 0 had no place, 1 had no source",
       {first, past - 2, blank, first + 1}},
      {"ink past 64 KiB",
       dir / "full.hex",
       over,
       1,
       "not written: the bitmaps pass the 65536 bytes GFX's 16-bit bitmapOffset reaches at U+5601 (give --codes to "
       "keep fewer)",
       {}},
      {"Debian's 12x13ja, empty entries past 64 KiB",
       ja,
       "0x4E00-0x7D4A,0xE000",
       0,
       "3974 glyphs written",
       {0x4E00, 0x7D46, 0x7D47, 0x7D4A, 0x4E01}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    if (!FileExists(c.Font)) {
      std::printf("skipped: %s is not installed (package xfonts-base)\n", c.Font.c_str());
      continue;
    }
    const std::string output = dir / "font.h";
    std::remove(output.c_str());
    ProgramRun run =
        Tool({"export-c", c.Font, "-o", output, "--format", "adafruit-gfx", "--symbol", "tf", "--codes", c.Codes});
    ASSERT_EQ(run.Status, c.Status) << run.Err << run.Out;
    EXPECT_NE((run.Out + run.Err).find(c.Says), std::string::npos) << run.Err << run.Out;
    if (c.Status != 0) {
      EXPECT_FALSE(FileExists(output));
      continue;
    }
    // Every entry's offset, read back as the compiler would take it.
    std::string header = TextOf(ReadBytes(output));
    int entries = 0;
    long largest = 0;
    for (size_t at = header.find("\n  {"); at != std::string::npos; at = header.find("\n  {", at + 1), entries++)
      largest = std::max(largest, std::atol(header.c_str() + at + 4));
    EXPECT_GT(entries, 2048);
    EXPECT_LE(largest, 65535);
    size_t said = header.find("the baseline under row ");
    ASSERT_NE(said, std::string::npos);
    int baseline = std::atoi(header.c_str() + said + 23);
    int width = 16 * static_cast<int>(c.Drawn.size()) + 2, height = 18;
    std::string expected = RenderedPicture(c.Font, {}, Utf8Of(c.Drawn), width, height, dir);
    ASSERT_NE(expected.find('#'), std::string::npos) << "render drew nothing";
    std::vector<std::string> args = {std::to_string(width), std::to_string(height)};
    for (uint32_t codePoint : c.Drawn) args.push_back(std::to_string(codePoint));
    for (const Compiler& compiler : Compilers) {
      SCOPED_TRACE(compiler.Name);
      EXPECT_EQ(RunDrawing(dir, true, compiler, baseline, args), expected);
    }
  }
}

// The account counts what a layout cannot hold: glyphs beyond GFX's 16-bit
// codes, code points asked for that the font lacks, glyphs --codes left out.
TEST(DisplayFonts, TheAccountCountsWhatTheLayoutCouldNotHold) {
  ScratchDir dir;
  WriteText(dir / "far.hex",
            "0041:00000000000000001818242442427E7E\n1F600:00000000000000001818242442427E7E\n"
            "0042:00000000000000001818242442427E7E\n");
  struct Case {
    const char* Library;
    std::vector<std::string> More;
    std::string Account;
    std::string Note;
  };
  const Case cases[] = {
      {"adafruit-gfx",
       {},
       "2 glyphs written, 1 had no place, 0 had no source",
       "1 glyph beyond U+FFFF, past GFX's 16-bit codes: U+1F600"},
      {"lvgl", {}, "3 glyphs written, 0 had no place, 0 had no source", ""},
      {"lvgl",
       {"--codes", "0x41,0x43"},
       "1 glyph written, 0 had no place, 1 had no source",
       "1 code point with no glyph in the font: U+0043"},
      // LVGL's ranges reach past the 16 bits of a font's own codes.
      {"lvgl",
       {"--codes", "0x41,0x1F600-0x1F601"},
       "2 glyphs written, 0 had no place, 1 had no source",
       "1 code point with no glyph in the font: U+1F601"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Library) + (c.More.empty() ? "" : " " + c.More[1]));
    std::vector<std::string> args = {"export-c", dir / "far.hex", "--format", c.Library, "-o", dir / "out.txt"};
    args.insert(args.end(), c.More.begin(), c.More.end());
    ProgramRun run = Tool(args);
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_NE(run.Out.find("out.txt: " + c.Account), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find(c.Note), std::string::npos) << run.Out;
    args.push_back("--strict");
    // A glyph with no place is lost; a code point the font lacks is not.
    EXPECT_EQ(Tool(args).Status, c.Account.find(" 0 had no place") == std::string::npos ? 3 : 0);
  }
}

}  // namespace
