// PNG files written with libpng's full interface (it alone writes 1 bit a
// pixel) and read with its simplified one, which turns any PNG into grey.
#include "glyftool/formats/png_image.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <string>

namespace {

void AppendBytes(png_structp png, png_bytep data, size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void FlushNothing(png_structp) {}

// Packs row y of the picture as the file stores it.
void PackRow(const GreyImage& image, int32_t y, bool oneBit, std::vector<uint8_t>& row) {
  const uint8_t* tones = image.Tones.data() + static_cast<size_t>(y) * static_cast<size_t>(image.Width);
  if (!oneBit) {
    std::memcpy(row.data(), tones, static_cast<size_t>(image.Width));
    return;
  }
  std::fill(row.begin(), row.end(), 0);
  for (int32_t x = 0; x < image.Width; x++)
    if (tones[x] >= 128) row[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
}

// libpng reports its errors by a long jump back here, so nothing in this
// function owns memory that a jump would leak; row and out are the caller's.
bool EncodeRows(const GreyImage& image, bool oneBit, std::vector<uint8_t>& row, std::vector<uint8_t>& out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, AppendBytes, FlushNothing);
  // Fixed settings, not libpng's defaults, so that a newer libpng with other
  // defaults still writes the same bytes. The pictures are long runs of a few
  // tones, rows often repeating the one above: run-length matching after the
  // "up" filter packs them about as well as zlib's default search, 4 times
  // faster on a sheet of a whole 2-byte-code font.
  png_set_compression_level(png, 6);
  png_set_compression_strategy(png, Z_RLE);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, oneBit ? PNG_FILTER_NONE : PNG_FILTER_UP);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.Width), static_cast<png_uint_32>(image.Height),
               oneBit ? 1 : 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int32_t y = 0; y < image.Height; y++) {
    PackRow(image, y, oneBit, row);
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

GreyImage BlankImage(int32_t width, int32_t height, uint8_t tone) {
  GreyImage image;
  image.Width = width;
  image.Height = height;
  image.Tones.assign(static_cast<size_t>(width) * static_cast<size_t>(height), tone);
  return image;
}

ToneKind KindOfTone(uint8_t tone) {
  if (tone < 85) return ToneKind::Ink;
  if (tone > 212) return ToneKind::Paper;
  return ToneKind::Line;
}

bool IsPng(const std::vector<uint8_t>& bytes) {
  return bytes.size() >= 8 && png_sig_cmp(bytes.data(), 0, 8) == 0;
}

std::vector<uint8_t> WritePng(const GreyImage& image, bool oneBit) {
  std::vector<uint8_t> row(oneBit ? static_cast<size_t>((image.Width + 7) / 8) : static_cast<size_t>(image.Width));
  std::vector<uint8_t> out;
  if (image.Width <= 0 || image.Height <= 0 || !EncodeRows(image, oneBit, row, out)) out.clear();
  return out;
}

bool ReadPng(const std::vector<uint8_t>& bytes, GreyImage& image, ReadProblem& problem) {
  png_image file;
  std::memset(&file, 0, sizeof file);
  file.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&file, bytes.data(), bytes.size())) {
    problem.Text = std::string("not a readable PNG: ") + file.message;
    return false;
  }
  int64_t pixels = int64_t{file.width} * int64_t{file.height};
  if (pixels > MaxImagePixels) {
    problem.Text = std::to_string(file.width) + "x" + std::to_string(file.height) + " pixels: more than the " +
                   std::to_string(MaxImagePixels) + " a picture may have";
    png_image_free(&file);
    return false;
  }
  file.format = PNG_FORMAT_GRAY;
  image = BlankImage(static_cast<int32_t>(file.width), static_cast<int32_t>(file.height), PaperTone);
  png_color white = {255, 255, 255};
  if (!png_image_finish_read(&file, &white, image.Tones.data(), 0, nullptr)) {
    problem.Text = std::string("not a readable PNG: ") + file.message;
    png_image_free(&file);
    image = GreyImage();
    return false;
  }
  return true;
}
