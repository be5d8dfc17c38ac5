// Grey pictures and PNG files through libpng: the glyph sheets and text
// samples glyftool draws, and the sheets it reads back. A picture is one byte
// a pixel, 0 black to 255 white, row after row from the top.
//
//   GreyImage image = BlankImage(40, 16, PaperTone);
//   std::vector<uint8_t> png = WritePng(image, true);   // 1 bit a pixel
//   if (!ReadPng(png, image, problem)) ...               // problem.Text
#pragma once

#include <cstdint>
#include <vector>

#include "glyftool/model/glyph_set.h"

// The three tones glyftool draws with: lit pixels, unlit ones, and the lines
// that are no part of a glyph (a sheet's grid, a frame, a pixel grid).
constexpr uint8_t InkTone = 0;
constexpr uint8_t PaperTone = 255;
constexpr uint8_t LineTone = 170;

struct GreyImage {
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<uint8_t> Tones;
};

// The most pixels a picture may have, read or written: 256 Mi, a sheet of
// every code of the largest 2-byte-code font, far beyond any real one.
constexpr int64_t MaxImagePixels = int64_t{1} << 28;

GreyImage BlankImage(int32_t width, int32_t height, uint8_t tone);

inline uint8_t& ToneAt(GreyImage& image, int32_t x, int32_t y) {
  return image.Tones[static_cast<size_t>(y) * static_cast<size_t>(image.Width) + static_cast<size_t>(x)];
}
inline uint8_t ToneAt(const GreyImage& image, int32_t x, int32_t y) {
  return image.Tones[static_cast<size_t>(y) * static_cast<size_t>(image.Width) + static_cast<size_t>(x)];
}

// Which of the three tones a pixel read from a file stands for, whatever
// grey a drawing program left: dark is ink, light is paper, between is line.
enum class ToneKind { Ink, Paper, Line };
ToneKind KindOfTone(uint8_t tone);

// True when the bytes start with PNG's signature.
bool IsPng(const std::vector<uint8_t>& bytes);

// A greyscale PNG of the picture: oneBit writes 1 bit a pixel (tones below
// 128 black, the rest white), else 8 bits. No time, text or gamma chunk and a
// fixed compression, so that the same picture gives the same bytes.
std::vector<uint8_t> WritePng(const GreyImage& image, bool oneBit);

// Any PNG (any bit depth, palette, colour or alpha, transparent parts on
// white) read as a grey picture. False with problem set when libpng cannot
// read it or it has more than MaxImagePixels pixels.
bool ReadPng(const std::vector<uint8_t>& bytes, GreyImage& image, ReadProblem& problem);
