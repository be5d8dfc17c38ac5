// glyftool resize: a font's cell grown or cropped, the glyphs placed in the
// new cell by an anchor and an offset, or every glyph scaled by a whole
// factor; each glyph that lost pixels on the way is named.
#include <cstdio>

#include "glyftool/commands/command_support.h"
#include "glyftool/commands/commands.h"
#include "glyftool/support/editor_font_io.h"
#include "glyftool/support/font_output.h"
#include "glyftool/support/tool_report.h"

namespace {

// Where a glyph's top-left pixel lands in the new cell, or the factor each
// pixel grows by.
struct Placement {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t DX = 0;
  int32_t DY = 0;
  int32_t Scale = 0;
};

bool ParseOffset(const std::string& text, int32_t& dx, int32_t& dy) {
  int x = 0, y = 0;
  char end = 0;
  if (std::sscanf(text.c_str(), "%d,%d%c", &x, &y, &end) != 2 || x < -255 || x > 255 || y < -255 || y > 255) {
    SayProblem("--offset " + text, 0, "not an offset DX,DY of -255 to 255 each (right and down positive)");
    return false;
  }
  dx = x;
  dy = y;
  return true;
}

// The shift an anchor gives: the glyph's top, centre or bottom where the new
// cell's is, an odd pixel going to the right and the bottom.
void AnchorShift(const std::string& anchor, int32_t oldWidth, int32_t oldHeight, Placement& place) {
  if (anchor.empty() || anchor == "top-left") return;
  place.DX = (place.Width - oldWidth) / 2;
  if (anchor == "centre" || anchor == "center") place.DY = (place.Height - oldHeight) / 2;
  if (anchor == "bottom") place.DY = place.Height - oldHeight;
}

// The glyph in its new cell; lost counts its lit pixels that fell outside.
Glyph Reshaped(const Glyph& glyph, const Placement& place, int32_t& lost) {
  Glyph result = BlankGlyph(glyph.Code, static_cast<int16_t>(place.Width), static_cast<int16_t>(place.Height));
  lost = 0;
  for (int32_t y = 0; y < glyph.Height; y++)
    for (int32_t x = 0; x < glyph.Width; x++) {
      if (!PixelAt(glyph, x, y)) continue;
      if (place.Scale > 0) {
        for (int32_t sy = 0; sy < place.Scale; sy++)
          for (int32_t sx = 0; sx < place.Scale; sx++)
            SetPixel(result, x * place.Scale + sx, y * place.Scale + sy, true);
        continue;
      }
      int32_t nx = x + place.DX, ny = y + place.DY;
      if (nx >= 0 && ny >= 0 && nx < place.Width && ny < place.Height)
        SetPixel(result, nx, ny, true);
      else
        lost++;
    }
  return result;
}

}  // namespace

int RunResize(const ResizeOptions& options) {
  if (options.Size.empty() == (options.Scale == 0)) {
    SayProblem("resize", 0, "give one of --size WxH and --scale K");
    return ExitUsage;
  }
  if (options.Scale != 0 && (!options.Anchor.empty() || !options.Offset.empty())) {
    SayProblem("resize", 0, "--anchor and --offset place glyphs in a --size cell; --scale takes neither");
    return ExitUsage;
  }
  if (options.Scale < 0) {
    SayProblem("--scale", 0, "the factor is a whole number of 1 or more");
    return ExitUsage;
  }
  Placement place;
  if (!options.Size.empty()) {
    int16_t width = 0, height = 0;
    if (!ParseCell(options.Size, width, height)) return ExitUsage;
    place.Width = width;
    place.Height = height;
  }
  int32_t dx = 0, dy = 0;
  if (!options.Offset.empty() && !ParseOffset(options.Offset, dx, dy)) return ExitUsage;
  if (!MayWriteTo(options.Output, FontFormat::Own)) return ExitUsage;

  InputFont source;
  if (!LoadEditorFont(options.Input, source)) return ExitBadInput;
  if (!MayWriteOver(options.Output, {options.Input}, options.InPlace)) return ExitNotWritten;
  const GlyphSet& font = source.Set;
  if (options.Scale > 0) {
    place.Scale = options.Scale;
    place.Width = font.Width * options.Scale;
    place.Height = font.Height * options.Scale;
  } else {
    AnchorShift(options.Anchor, font.Width, font.Height, place);
    place.DX += dx;
    place.DY += dy;
  }
  // Checked before the header stores the sizes in its signed bytes.
  if (place.Width > 127 || place.Height > 127) {
    SayProblem(options.Output, 0,
               "not written: glyph size " + std::to_string(place.Width) + "x" + std::to_string(place.Height) +
                   ": the editors take widths and heights of 1 to 127");
    return ExitNotWritten;
  }
  GlyphSet resized = font;
  resized.Header.XSize = static_cast<int8_t>(place.Width);
  resized.Header.YSize = static_cast<int8_t>(place.Height);
  resized.Width = static_cast<int16_t>(place.Width);
  resized.Height = static_cast<int16_t>(place.Height);
  Account account;
  account.PadBitsCleared = source.PadBitsSet;
  int32_t losers = 0;
  for (Glyph& glyph : resized.Glyphs) {
    int32_t lost = 0;
    glyph = Reshaped(glyph, place, lost);
    account.Written++;
    if (lost == 0) continue;
    losers++;
    account.PixelsClipped += lost;
    account.Notes.push_back("code " + HexCode(glyph.Code) + ": " + Counted(lost, "pixel") + " lost");
  }
  account.Notes.push_back("resize: " + std::to_string(font.Width) + "x" + std::to_string(font.Height) + " to " +
                          std::to_string(place.Width) + "x" + std::to_string(place.Height) + ", " +
                          Counted(losers, "glyph") + " lost pixels");
  if (!WriteEditorFont(options.Output, resized, options.InPlace && SameFile(options.Output, options.Input)))
    return ExitNotWritten;
  PrintAccount(options.Output, account);
  return FinishedStatus(account, options.Strict);
}
