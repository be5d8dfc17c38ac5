// glyftool rasterize: an outline font (TrueType, OpenType, a collection's
// first face) drawn by FreeType at a pixel size into fixed cells, one bit a
// pixel, and handed as a font named by Unicode to convert's writing half, so
// that it becomes an editor's font or any other format convert writes.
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
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "glyftool/commands/command_support.h"
#include "glyftool/commands/commands.h"
#include "glyftool/support/display_fonts.h"
#include "glyftool/support/font_output.h"
#include "glyftool/support/tool_report.h"

namespace {

// FreeType's library and face, released however the command ends.
struct FreeTypeFace {
  FT_Library Library = nullptr;
  FT_Face Face = nullptr;
  ~FreeTypeFace() {
    if (Face != nullptr) FT_Done_Face(Face);
    if (Library != nullptr) FT_Done_FreeType(Library);
  }
};

// A glyph as FreeType drew it: lit pixels of its bitmap, placed against the
// origin on the baseline.
struct DrawnGlyph {
  uint32_t CodePoint = 0;
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Width = 0;
  int32_t Rows = 0;
  int32_t Advance = 0;
  std::vector<bool> Lit;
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

std::string CodePointName(uint32_t codePoint) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", codePoint);
  return text;
}

// Sizes the face; false after saying why.
bool SizeFace(const RasterizeOptions& options, FreeTypeFace& font, int32_t pixels) {
  FT_Error error = FT_Set_Pixel_Sizes(font.Face, 0, static_cast<FT_UInt>(pixels));
  if (error == 0) return true;
  SayProblem(options.Font, 0, "FreeType cannot size it to " + std::to_string(pixels) + " px (" +
                                  FreeTypeProblem(error) + ")");
  return false;
}

// Opens the font with FreeType at the size asked; false after saying why.
bool OpenOutlineFont(const RasterizeOptions& options, const std::vector<uint8_t>& bytes, FreeTypeFace& font,
                     int32_t pixels) {
  FT_Error error = FT_Init_FreeType(&font.Library);
  if (error != 0) {
    SayProblem(options.Font, 0, "FreeType does not start: " + FreeTypeProblem(error));
    return false;
  }
  error = FT_New_Memory_Face(font.Library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &font.Face);
  if (error != 0) {
    font.Face = nullptr;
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
      job.Counts.Notes.push_back(ListNote("characters of the text have no code in " + job.Chosen.Name, uncoded));
      job.Counts.NoPlace += static_cast<int32_t>(uncoded.size());
    }
  } else if (job.HaveEncoding) {
    for (int32_t code : DefinedCodes(job.Chosen))
      if (!IsControl(static_cast<uint32_t>(UnicodeOfCode(job.Chosen, code)))) job.Codes.push_back(code);
  } else {
    FT_UInt index = 0;
    for (FT_ULong c = FT_Get_First_Char(job.Font.Face, &index); index != 0; c = FT_Get_Next_Char(job.Font.Face, c, &index))
      if (!IsControl(static_cast<uint32_t>(c)) && c <= 0x10FFFF) job.Codes.push_back(static_cast<int32_t>(c));
  }
  std::sort(job.Codes.begin(), job.Codes.end());
  job.Codes.erase(std::unique(job.Codes.begin(), job.Codes.end()), job.Codes.end());
  return ExitDone;
}

// FreeType's bitmap of the glyph, as lit pixels; false for a glyph it
// cannot draw in one bit or in grey.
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
  drawn.Lit.assign(static_cast<size_t>(drawn.Width) * drawn.Rows, false);
  for (int32_t y = 0; y < drawn.Rows; y++) {
    const uint8_t* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
    for (int32_t x = 0; x < drawn.Width; x++) {
      bool lit = bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? (row[x / 8] & (0x80 >> (x % 8))) != 0 : row[x] >= threshold;
      drawn.Lit[static_cast<size_t>(y) * drawn.Width + x] = lit;
    }
  }
  return true;
}

// Draws the glyph of each code's code point (or of its other reading, where
// the encoding has one and the font lacks the first), each code point once.
void DrawCodes(Rasterizing& job) {
  job.Drawn.clear();
  job.Lacking.clear();
  std::unordered_map<uint32_t, bool> done;
  for (int32_t code : job.Codes) {
    int32_t codePoint = CodePointOfCode(job, code);
    FT_UInt index = codePoint >= 0 ? FT_Get_Char_Index(job.Font.Face, static_cast<FT_ULong>(codePoint)) : 0;
    if (index == 0 && job.HaveEncoding) {
      auto alias = job.Chosen.AliasOf.find(code);
      if (alias != job.Chosen.AliasOf.end() && (index = FT_Get_Char_Index(job.Font.Face, alias->second)) != 0)
        codePoint = static_cast<int32_t>(alias->second);
    }
    DrawnGlyph drawn;
    if (index == 0 || (!done.count(static_cast<uint32_t>(codePoint)) &&
                       !DrawGlyph(job, index, static_cast<uint32_t>(codePoint), drawn))) {
      job.Lacking.push_back(HexCode(code));
      continue;
    }
    if (done.count(static_cast<uint32_t>(codePoint))) continue;
    done[static_cast<uint32_t>(codePoint)] = true;
    job.Drawn.push_back(std::move(drawn));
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
  // Each lit pixel's row from the baseline row, downwards positive.
  int32_t above = 0, below = -height;
  for (const DrawnGlyph& drawn : job.Drawn)
    for (int32_t y = 0; y < drawn.Rows; y++)
      for (int32_t x = 0; x < drawn.Width; x++) {
        if (!drawn.Lit[static_cast<size_t>(y) * drawn.Width + x]) continue;
        int32_t column = drawn.Left + x, row = 1 - drawn.Top + y;
        above = std::min(above, row);
        below = std::max(below, row);
        if (column < 0 || column >= width || below - above >= height) {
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
    SayProblem("--fit " + cell, 0, "no pixel size draws every glyph inside the cell" + under + ": at 1 px " +
                                       (clipped.empty() ? std::string("a glyph") : clipped) + " is clipped");
    return false;
  }
  if (fitted < 255 && (!SizeFace(options, job.Font, fitted) || (DrawCodes(job), false))) return false;
  job.Fitted = true;
  job.Pixels = fitted;
  job.FitWidth = static_cast<int16_t>(width);
  job.FitHeight = static_cast<int16_t>(height);
  job.FitBaseline = fittedBaseline;
  job.Counts.Notes.push_back("--fit " + cell + ": " + std::to_string(fitted) + " px, the baseline under row " +
                             std::to_string(fittedBaseline) +
                             (fitted < 255 ? " (at " + std::to_string(fitted + 1) + " px " + clipped +
                                                 " would be clipped" + under + ")"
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
    SayProblem("--baseline", 0, "row " + std::to_string(baseline) + " is outside a cell " + std::to_string(height) +
                                    " rows high");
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
    int64_t lost = 0;
    for (int32_t y = 0; y < drawn.Rows; y++)
      for (int32_t x = 0; x < drawn.Width; x++) {
        if (!drawn.Lit[static_cast<size_t>(y) * drawn.Width + x]) continue;
        int32_t column = drawn.Left + x;
        int32_t row = baseline + 1 - drawn.Top + y;
        if (column >= 0 && column < width && row >= 0 && row < height)
          SetPixel(glyph, column, row, true);
        else
          lost++;
      }
    if (lost > 0) clipped.push_back(CodePointName(drawn.CodePoint));
    job.Counts.PixelsClipped += lost;
    set.Glyphs.push_back(std::move(glyph));
  }
  if (!clipped.empty())
    job.Counts.Notes.push_back(ListNote("glyphs clipped by the " + std::to_string(width) + "x" +
                                            std::to_string(height) + " cell (baseline under row " +
                                            std::to_string(baseline) + ")",
                                        clipped));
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
    for (int32_t y = 0; y < drawn.Rows; y++)
      for (int32_t x = 0; x < drawn.Width; x++)
        if (drawn.Lit[static_cast<size_t>(y) * drawn.Width + x])
          SetPixel(glyph, drawn.Left - left + x, top - drawn.Top + y, true);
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
    SayProblem(options.Output, 0, "--proportional writes BDF, adafruit-gfx or lvgl: a fixed-cell format would put "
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

  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(options.Font, bytes)) return ExitBadInput;
  if (!OpenOutlineFont(options, bytes, job.Font, options.Fit.empty() ? options.Pixels : 1)) return ExitBadInput;
  if (int status = ChooseCodes(job)) return status;
  if (!options.Fit.empty()) {
    if (!FitCell(job)) return ExitUsage;
  } else {
    DrawCodes(job);
  }
  int16_t width = 0, height = 0;
  int32_t baseline = 0;
  if (!options.Proportional && !ChooseCell(job, width, height, baseline)) return ExitUsage;

  InputFont made;
  made.Path = options.Font;
  made.Set = options.Proportional ? PlaceProportional(job) : PlaceGlyphs(job, width, height, baseline);
  if (!job.Lacking.empty()) job.Counts.Notes.push_back(ListNote("codes the font has no glyph for", job.Lacking));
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
      job.Counts.Notes.push_back(std::to_string(beyond) + " glyphs beyond U+FFFF have no place in an editors' font");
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
