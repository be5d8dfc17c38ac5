// Telling a font file's format from its name or its first bytes.
#include "font_formats.h"

#include <cstring>

namespace {

// Translates between font formats and their names, and recognises a format from a file name's
// ending or from the content's first bytes. One table serves the name lookup in both directions,
// so a row added to it is known to both. Compression is looked through: the file-name test drops a
// .gz ending first, and the byte test unpacks a gzip stream and starts again on what it held.
struct FormatRow {
  FontFormat Format;
  const char* Name;
};

constexpr FormatRow Formats[] = {
    {FontFormat::Own, "own"},   {FontFormat::Bdf, "bdf"},   {FontFormat::Hex, "hex"},
    {FontFormat::Psf1, "psf1"}, {FontFormat::Psf2, "psf2"}, {FontFormat::Raw, "raw"},
    {FontFormat::Png, "png"},
    {FontFormat::Pcf, "pcf"},
};

bool EndsWith(const std::string& text, const char* end) {
  size_t length = std::strlen(end);
  if (text.size() < length) return false;
  for (size_t i = 0; i < length; i++) {
    char c = text[text.size() - length + i];
    // Only the text's letters are lowered, so end has to be given in lower case: FONT.BDF matches
    // .bdf, but no name matches .BDF.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != end[i]) return false;
  }
  return true;
}

bool StartsWith(const std::vector<uint8_t>& bytes, const char* start) {
  size_t length = std::strlen(start);
  return bytes.size() >= length && std::memcmp(bytes.data(), start, length) == 0;
}

bool IsHexDigit(uint8_t c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// A .hex file opens with a code of hex digits and a colon.
bool LooksLikeHex(const std::vector<uint8_t>& bytes) {
  // The count stops at 8 digits and the next byte must be the colon: 0041: passes with i at 4, A:
  // has too few digits, and a ninth digit stands where the colon should be.
  size_t i = 0;
  while (i < bytes.size() && i < 8 && IsHexDigit(bytes[i])) i++;
  return i >= 2 && i < bytes.size() && bytes[i] == ':';
}

}  // namespace

FontFormat FormatNamed(const std::string& name) {
  for (const FormatRow& row : Formats)
    if (name == row.Name) return row.Format;
  // A second name for PSF2, kept out of the table so that FormatName still answers psf2.
  if (name == "psf") return FontFormat::Psf2;
  return FontFormat::Unknown;
}

const char* FormatName(FontFormat format) {
  for (const FormatRow& row : Formats)
    if (format == row.Format) return row.Name;
  return "unknown";
}

FontFormat FormatOfName(const std::string& fileName) {
  // A gzipped file is named by what it holds: FONT.bdf.gz is a BDF font.
  std::string name = fileName;
  if (EndsWith(name, ".gz")) name.resize(name.size() - 3);
  if (EndsWith(name, ".fnt")) return FontFormat::Own;
  if (EndsWith(name, ".bdf")) return FontFormat::Bdf;
  if (EndsWith(name, ".hex")) return FontFormat::Hex;
  if (EndsWith(name, ".psf") || EndsWith(name, ".psfu")) return FontFormat::Psf2;
  if (EndsWith(name, ".pcf")) return FontFormat::Pcf;
  if (EndsWith(name, ".raw") || EndsWith(name, ".bin") || EndsWith(name, ".rom")) return FontFormat::Raw;
  if (EndsWith(name, ".png")) return FontFormat::Png;
  return FontFormat::Unknown;
}

FontFormat FormatOfBytes(const std::vector<uint8_t>& bytes) {
  if (bytes.size() >= 2 && bytes[0] == 0x36 && bytes[1] == 0x04) return FontFormat::Psf1;
  if (bytes.size() >= 4 && bytes[0] == 0x72 && bytes[1] == 0xB5 && bytes[2] == 0x4A && bytes[3] == 0x86)
    return FontFormat::Psf2;
  if (IsGzip(bytes)) {
    std::vector<uint8_t> unpacked;
    // The unpacked bytes go through the same tests, so a gzipped BDF font answers Bdf.
    if (Gunzip(bytes, unpacked)) return FormatOfBytes(unpacked);
    return FontFormat::Unknown;
  }
  if (StartsWith(bytes, "\1fcp")) return FontFormat::Pcf;
  if (StartsWith(bytes, "STARTFONT")) return FontFormat::Bdf;
  if (StartsWith(bytes, "\x89PNG\r\n\x1a\n")) return FontFormat::Png;
  if (LooksLikeHex(bytes)) return FontFormat::Hex;
  return FontFormat::Unknown;
}
