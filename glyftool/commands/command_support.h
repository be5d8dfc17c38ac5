// What the commands share: the encoding options loaded, sizes and code lists
// parsed, an own-format font's header fields shown as text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "glyftool/commands/commands.h"
#include "glyftool/encodings/encodings.h"
#include "glyftool/formats/font_formats.h"

// Loads --encoding or --charmap into encoding; have says whether one was
// given. Returns ExitDone, or the status to end with after saying why.
int LoadEncodingOption(const EncodingOptions& options, Encoding& encoding, bool& have);

// The one reading of every WxH option (a cell, a glyph size, a display):
// "8x16" to its two numbers, each 1..most, digits only. "" when it is one,
// else why not; the command line's validators say the same.
std::string SizeProblem(const std::string& text, int32_t most, int32_t& width, int32_t& height);
// The largest cell side a font of glyftool's has: BDF and PSF glyphs may be
// this big; the editors take up to 127.
constexpr int32_t MaxCellSide = 255;
// A display larger than this (render's --frame) is no display a font tool
// previews.
constexpr int32_t MaxFrameSide = 4096;

// "WxH" to its two numbers, each 1..MaxCellSide; false after saying why.
bool ParseCell(const std::string& text, int16_t& width, int16_t& height);

// A --codes list (or another option's, named by option), or an empty list
// when none was given; false after saying why.
bool ParseCodesOption(const std::string& text, std::vector<int32_t>& codes, const char* option = "--codes",
                      int32_t highest = 0xFFFF);

// False, after saying why, when --id or --name would not fit its field (6 and
// 8 bytes): a name cut short without a word would be a quiet loss.
bool HeaderFieldsFit(const std::string& id, const std::string& name);

// The format named by --from or --to; Unknown for an empty name. False after
// saying why for a name that is no format.
bool ParseFormatOption(const std::string& text, FontFormat& format);

// ID or Name as shown: up to the first zero byte, other bytes outside
// printable ASCII as \xNN.
std::string FieldText(const uint8_t* field, size_t size);
// The same bytes as hex, all of them.
std::string FieldBytes(const uint8_t* field, size_t size);
