// The signatures of the font formats that glyftool turns into the editors'.
#include "core/other_font_formats.h"

#include <cctype>
#include <cstring>

namespace {

const OtherFontFormat Bdf = {"a BDF font", "convert"};
const OtherFontFormat Pcf = {"a PCF font", "convert"};
const OtherFontFormat Psf = {"a PSF font", "convert"};
const OtherFontFormat Hex = {"a .hex font", "convert"};
// A gzip stream is not unpacked here: glyftool does that, whatever it holds.
const OtherFontFormat Gzipped = {"a gzipped font", "convert"};
// An outline font has no cell of its own: rasterize draws it into one.
const OtherFontFormat TrueType = {"a TrueType font", "rasterize --fit 8x16"};
const OtherFontFormat OpenType = {"an OpenType font", "rasterize --fit 8x16"};

bool StartsWith(const uint8_t* bytes, size_t count, const char* magic, size_t length) {
  return count >= length && std::memcmp(bytes, magic, length) == 0;
}

// A Unifont line: a code of 4 to 6 hex digits, a colon, then hex digits.
bool IsHexLine(const uint8_t* bytes, size_t count) {
  size_t digits = 0;
  while (digits < count && std::isxdigit(bytes[digits])) digits++;
  return digits >= 4 && digits <= 6 && digits + 1 < count && bytes[digits] == ':' &&
         std::isxdigit(bytes[digits + 1]);
}

}  // namespace

const OtherFontFormat* RecogniseOtherFontFormat(const uint8_t* bytes, size_t count) {
  if (StartsWith(bytes, count, "STARTFONT", 9)) return &Bdf;
  if (StartsWith(bytes, count, "\1fcp", 4)) return &Pcf;
  if (StartsWith(bytes, count, "\x36\x04", 2) || StartsWith(bytes, count, "\x72\xB5\x4A\x86", 4)) return &Psf;
  if (StartsWith(bytes, count, "\x1F\x8B", 2)) return &Gzipped;
  if (StartsWith(bytes, count, "\0\1\0\0", 4) || StartsWith(bytes, count, "true", 4) ||
      StartsWith(bytes, count, "ttcf", 4))
    return &TrueType;
  if (StartsWith(bytes, count, "OTTO", 4)) return &OpenType;
  if (IsHexLine(bytes, count)) return &Hex;
  return nullptr;
}
