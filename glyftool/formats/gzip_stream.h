// gzip streams through zlib, as Debian ships many fonts: telling one from
// its first bytes, unpacking one (within the tool's limit on a font's size)
// and packing one that is the same bytes for the same input.
//
//   if (IsGzip(bytes) && GunzipWithin(bytes, unpacked) != Unpacking::Whole) ...
#pragma once

#include <cstdint>
#include <vector>

bool IsGzip(const std::vector<uint8_t>& bytes);

// What unpacking a gzip stream came to: whole, damaged or cut short, or past
// MaxFontBytes (font_formats.h). bytes are then the unpacked stream, else empty.
enum class Unpacking { Whole, Damaged, OverLimit };
Unpacking GunzipWithin(const std::vector<uint8_t>& packed, std::vector<uint8_t>& bytes);
// True exactly when GunzipWithin says Whole.
bool Gunzip(const std::vector<uint8_t>& packed, std::vector<uint8_t>& bytes);

// Gzip writes no name and no time, so its output is the same for the same bytes.
std::vector<uint8_t> Gzip(const std::vector<uint8_t>& bytes);
