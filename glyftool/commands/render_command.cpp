// glyftool render: a text sample drawn as a device draws it. The text comes
// in Unicode; each character becomes its code in the encoding, and a 1-byte
// code is drawn with the half-width font, a 2-byte code with the
// 2-byte-code font, glyph after glyph from the top-left corner, each line as
// high as the taller font. --proportional lays one font out as the display
// libraries do (display_fonts.h): each glyph at the pen by its origin, the pen
// moved on by its advance, every glyph of a line on one baseline (the font's
// rows are the line). A frame stands for the display: what falls outside it
// is clipped and counted. The picture goes to a PNG or, as block
// characters, to the terminal.
#include <algorithm>
#include <cstdio>

#include "glyftool/commands/command_support.h"
#include "glyftool/commands/commands.h"
#include "glyftool/formats/png_image.h"
#include "glyftool/model/utf8.h"
#include "glyftool/support/conversion.h"
#include "glyftool/support/font_output.h"
#include "glyftool/support/tool_report.h"

namespace {

constexpr int32_t MaxRenderScale = 16;
// libpng takes no picture wider or higher than this.
constexpr int64_t MaxPictureSide = 1000000;

enum class FontRole { Half, Wide, ByUnicode };

struct SampleFont {
  InputFont File;
  GlyphLookup Lookup;
  FontRole Role = FontRole::Half;
  int16_t CellWidth = 0;
  int16_t CellHeight = 0;
};

// A glyph put at a place of the device, or the empty cell of a character
// that has none.
struct PlacedGlyph {
  const Glyph* Drawn = nullptr;
  int32_t X = 0;
  int32_t Y = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t Line = 1;
  int32_t Column = 1;
};

struct Sample {
  std::vector<SampleFont> Fonts;
  const SampleFont* Half = nullptr;
  const SampleFont* Wide = nullptr;
  const SampleFont* ByUnicode = nullptr;
  std::vector<PlacedGlyph> Placed;
  int32_t Width = 0;
  int32_t Height = 0;
  Account Counts;
  std::vector<std::string> Missing;
};

bool LoadSampleFonts(const RenderOptions& options, Sample& sample) {
  if (options.Fonts.empty() || options.Fonts.size() > 2) {
    SayProblem("render", 0, "give one font, or a half-width and a 2-byte-code font");
    return false;
  }
  sample.Fonts.resize(options.Fonts.size());
  for (size_t i = 0; i < options.Fonts.size(); i++) {
    SampleFont& font = sample.Fonts[i];
    if (!LoadInputFont(options.Fonts[i], InputOptions(), font.File)) return false;
    const GlyphSet& set = font.File.Set;
    font.Lookup = IndexGlyphs(set);
    // A font that says which code point each glyph draws (a PSF's Unicode
    // table) is looked up by them: its positions are no code of the encoding.
    font.Role = HasCodePoints(font.Lookup)         ? FontRole::ByUnicode
                : set.Codes == CodeSpace::ByteCodes    ? FontRole::Half
                : set.Codes == CodeSpace::TwoByteCodes ? FontRole::Wide
                                                       : FontRole::ByUnicode;
    for (const Glyph& glyph : set.Glyphs) {
      font.CellWidth = std::max(font.CellWidth, glyph.Width);
      font.CellHeight = std::max(font.CellHeight, glyph.Height);
    }
  }
  for (const SampleFont& font : sample.Fonts) {
    const SampleFont** slot = font.Role == FontRole::Half   ? &sample.Half
                              : font.Role == FontRole::Wide ? &sample.Wide
                                                            : &sample.ByUnicode;
    if (*slot != nullptr) {
      SayProblem(font.File.Path, 0, "is a second font of one kind: give one half-width and one 2-byte-code font");
      return false;
    }
    *slot = &font;
  }
  return true;
}

// The text's code points; false after saying where it is no UTF-8.
bool DecodeText(const std::string& text, std::vector<uint32_t>& codePoints) {
  std::string problem;
  if (DecodeUtf8(text, codePoints, problem)) return true;
  SayProblem("--text", 0, problem);
  return false;
}

std::string CharacterName(uint32_t codePoint) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", codePoint);
  return name;
}

// The font a code goes to, as a device chooses: 1-byte codes the half-width
// font's, the rest the 2-byte-code font's; the one font there is when the
// other is missing and it can hold the code.
const SampleFont* FontForCode(const Sample& sample, int32_t code) {
  if (code >= 0 && code <= 0xFF) return sample.Half != nullptr ? sample.Half : sample.Wide;
  if (code > 0xFF) return sample.Wide;
  return nullptr;
}

void PlaceText(Sample& sample, const std::vector<uint32_t>& text, CodeNaming& naming, bool proportional) {
  int32_t lineHeight = 0, halfWidth = 0;
  for (const SampleFont& font : sample.Fonts) lineHeight = std::max<int32_t>(lineHeight, font.CellHeight);
  for (const SampleFont& font : sample.Fonts)
    if (halfWidth == 0 || font.CellWidth < halfWidth) halfWidth = font.CellWidth;
  PlacedGlyph pen;
  for (uint32_t codePoint : text) {
    if (codePoint == '\n') {
      pen.X = 0;
      pen.Y += lineHeight;
      pen.Line++;
      pen.Column = 1;
      continue;
    }
    int32_t code = CodeOfCodePoint(naming, codePoint, sample.Counts);
    const SampleFont* font = FontForCode(sample, code);
    const Glyph* glyph = font != nullptr ? GlyphWithCode(font->File.Set, font->Lookup, code) : nullptr;
    if (glyph == nullptr && sample.ByUnicode != nullptr) {
      font = sample.ByUnicode;
      glyph = GlyphWithUnicode(font->File.Set, font->Lookup, codePoint);
    }
    PlacedGlyph placed = pen;
    placed.Drawn = glyph;
    placed.Width = glyph != nullptr ? glyph->Width : font != nullptr ? font->CellWidth : halfWidth;
    placed.Height = glyph != nullptr ? glyph->Height : lineHeight;
    // A character the font lacks takes no room, as the libraries skip it.
    int32_t advance = placed.Width;
    if (proportional) {
      placed.X -= glyph != nullptr ? glyph->OriginX : 0;
      advance = glyph == nullptr ? 0 : glyph->Advance >= 0 ? glyph->Advance : glyph->Width;
      if (glyph == nullptr) placed.Width = 0;
    }
    if (glyph == nullptr) {
      sample.Counts.NoSource++;
      if (sample.Missing.size() < 8)
        sample.Missing.push_back(CharacterName(codePoint) +
                                 (code < 0 ? " (no code)" : " (code " + HexCode(code) + ", no glyph)"));
    }
    sample.Placed.push_back(placed);
    pen.X += advance;
    pen.Column++;
    sample.Width = std::max({sample.Width, pen.X, placed.X + placed.Width});
  }
  sample.Height = pen.Line * lineHeight;
}

// The device's pixels: the glyphs drawn into width x height, what falls
// outside counted.
std::vector<uint8_t> DrawDevice(Sample& sample, int32_t width, int32_t height, bool framed) {
  std::vector<uint8_t> lit(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  int32_t whole = 0, part = 0;
  const PlacedGlyph* firstOut = nullptr;
  for (const PlacedGlyph& placed : sample.Placed) {
    if (placed.Drawn == nullptr) continue;
    // A glyph placed by its origin may reach left of the picture.
    bool outside = placed.X >= width || placed.Y >= height || placed.X + placed.Width <= 0;
    bool cut = !outside && (placed.X < 0 || placed.X + placed.Width > width || placed.Y + placed.Height > height);
    if (outside) {
      whole++;
      sample.Counts.NoPlace++;
    } else {
      sample.Counts.Written++;
      part += cut;
    }
    if ((outside || cut) && firstOut == nullptr) firstOut = &placed;
    if (outside) continue;
    const Glyph& glyph = *placed.Drawn;
    for (int32_t y = 0; y < glyph.Height; y++)
      for (int32_t x = 0; x < glyph.Width; x++) {
        if (!PixelAt(glyph, x, y)) continue;
        int32_t atX = placed.X + x, atY = placed.Y + y;
        if (atX >= 0 && atX < width && atY < height)
          lit[static_cast<size_t>(atY) * static_cast<size_t>(width) + static_cast<size_t>(atX)] = 1;
        else
          sample.Counts.PixelsClipped++;
      }
  }
  if (framed && firstOut != nullptr)
    sample.Counts.Notes.push_back("outside the " + std::to_string(width) + "x" + std::to_string(height) +
                                  " frame: " + Counted(whole, "glyph") + " wholly, " + std::to_string(part) +
                                  " in part, from line " + std::to_string(firstOut->Line) + ", character " +
                                  std::to_string(firstOut->Column) + " on");
  return lit;
}

// The picture: each device pixel scale x scale, a pixel grid in the last row
// and column of each, the frame as a line around the display.
GreyImage Picture(const std::vector<uint8_t>& lit, int32_t width, int32_t height, int32_t scale, bool grid,
                  bool framed) {
  int32_t border = framed ? 1 : 0;
  GreyImage image = BlankImage(width * scale + 2 * border, height * scale + 2 * border, PaperTone);
  if (framed) {
    for (int32_t x = 0; x < image.Width; x++) ToneAt(image, x, 0) = ToneAt(image, x, image.Height - 1) = LineTone;
    for (int32_t y = 0; y < image.Height; y++) ToneAt(image, 0, y) = ToneAt(image, image.Width - 1, y) = LineTone;
  }
  for (int32_t y = 0; y < height * scale; y++)
    for (int32_t x = 0; x < width * scale; x++) {
      bool line = grid && (x % scale == scale - 1 || y % scale == scale - 1);
      bool ink = lit[static_cast<size_t>(y / scale) * static_cast<size_t>(width) + static_cast<size_t>(x / scale)] != 0;
      if (line || ink) ToneAt(image, border + x, border + y) = line ? LineTone : InkTone;
    }
  return image;
}

// Two picture rows a line of block characters: full, upper and lower
// halves for ink, a light shade where only lines are.
std::string TerminalText(const GreyImage& image) {
  std::string text;
  for (int32_t y = 0; y < image.Height; y += 2) {
    std::string line;
    size_t kept = 0;
    for (int32_t x = 0; x < image.Width; x++) {
      uint8_t top = ToneAt(image, x, y), bottom = y + 1 < image.Height ? ToneAt(image, x, y + 1) : PaperTone;
      bool topInk = top == InkTone, bottomInk = bottom == InkTone;
      if (topInk && bottomInk)
        line += "\u2588";
      else if (topInk)
        line += "\u2580";
      else if (bottomInk)
        line += "\u2584";
      else if (top == LineTone || bottom == LineTone)
        line += "\u2591";
      else
        line += ' ';
      if (line.back() != ' ') kept = line.size();
    }
    line.resize(kept);
    text += line + "\n";
  }
  return text;
}

bool ParseFrame(const std::string& text, int32_t& width, int32_t& height) {
  std::string problem = SizeProblem(text, MaxFrameSide, width, height);
  if (problem.empty()) return true;
  SayProblem("--frame " + text, 0, problem);
  return false;
}

}  // namespace

int RunRender(const RenderOptions& options) {
  if (options.Text.empty()) {
    SayProblem("--text", 0, "empty: nothing to draw");
    return ExitUsage;
  }
  if (options.Scale < 1 || options.Scale > MaxRenderScale) {
    SayProblem("--scale " + std::to_string(options.Scale), 0, "not 1 to " + std::to_string(MaxRenderScale));
    return ExitUsage;
  }
  if (options.Grid && options.Scale < 2) {
    SayProblem("--grid", 0, "a pixel grid needs --scale 2 or more");
    return ExitUsage;
  }
  bool framed = !options.Frame.empty();
  int32_t frameWidth = 0, frameHeight = 0;
  if (framed && !ParseFrame(options.Frame, frameWidth, frameHeight)) return ExitUsage;
  std::vector<uint32_t> text;
  if (!DecodeText(options.Text, text)) return ExitUsage;
  Encoding encoding;
  bool haveEncoding = false;
  if (int status = LoadEncodingOption(options.Encoding, encoding, haveEncoding)) return status;
  CodeNaming naming;
  if (haveEncoding) naming.Chosen = &encoding;

  if (options.Proportional && options.Fonts.size() != 1) {
    SayProblem("--proportional", 0, "lays out one font, as a display library draws it");
    return ExitUsage;
  }
  Sample sample;
  if (!LoadSampleFonts(options, sample)) return options.Fonts.size() > 2 ? ExitUsage : ExitBadInput;
  // One font in an X charset is read in it; the fonts of a pair share the
  // codes the text is turned into, and only an encoding can name those.
  Encoding ownCharset;
  if (sample.Fonts.size() == 1) ReadOwnCharset(sample.Fonts.front().File.Set, naming, ownCharset);
  bool toTerminal = options.Output == "-";
  if (!toTerminal && !MayWriteOver(options.Output, options.Fonts, false)) return ExitNotWritten;
  PlaceText(sample, text, naming, options.Proportional);
  int32_t width = framed ? frameWidth : std::max(sample.Width, 1);
  int32_t height = framed ? frameHeight : std::max(sample.Height, 1);
  int64_t pictureWidth = int64_t{width} * options.Scale + 2, pictureHeight = int64_t{height} * options.Scale + 2;
  if (pictureWidth > MaxPictureSide || pictureHeight > MaxPictureSide ||
      pictureWidth * pictureHeight > MaxImagePixels) {
    SayProblem(options.Output, 0,
               "not written: the picture would be " + std::to_string(pictureWidth) + "x" +
                   std::to_string(pictureHeight) + " pixels: give a --frame or a smaller --scale");
    return ExitUsage;
  }
  std::vector<uint8_t> lit = DrawDevice(sample, width, height, framed);
  if (!sample.Missing.empty()) {
    std::string list;
    for (const std::string& missing : sample.Missing) list += (list.empty() ? "" : ", ") + missing;
    sample.Counts.Notes.push_back(
        Counted(sample.Counts.NoSource, "character") + " drawn blank: " + list +
        (sample.Counts.NoSource > static_cast<int32_t>(sample.Missing.size()) ? ", ..." : ""));
  }
  GreyImage image = Picture(lit, width, height, options.Scale, options.Grid, framed);
  if (toTerminal) {
    // Through the one writer of standard output, which says why once when it
    // fails and leaves nothing behind for the program's last flush to fail on.
    std::string art = TerminalText(image);
    if (!WriteOutputFile(options.Output, std::vector<uint8_t>(art.begin(), art.end()), false)) return ExitNotWritten;
    PrintAccount("standard output", sample.Counts, stderr);
    return FinishedStatus(sample.Counts, options.Strict);
  }
  std::vector<uint8_t> png = WritePng(image, !options.Grid && !framed);
  if (png.empty()) {
    SayProblem(options.Output, 0, "not written: libpng could not encode the picture");
    return ExitNotWritten;
  }
  if (!WriteOutputFile(options.Output, png, false)) return ExitNotWritten;
  PrintAccount(options.Output, sample.Counts);
  return FinishedStatus(sample.Counts, options.Strict);
}
