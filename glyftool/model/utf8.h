// The tool's one reading of UTF-8 (texts to print, --text, names shown in
// JSON), through glibc's iconv, and the one way it says where a text is not
// UTF-8: "line L, byte B", counted from 1, byte B of that line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The code points of text, appended to codePoints; false, with problem
// saying where ("not UTF-8 at line 2, byte 5"), at the first byte that is no
// UTF-8 (overlong forms, surrogates and sequences cut short included).
bool DecodeUtf8(const std::string& text, std::vector<uint32_t>& codePoints, std::string& problem);

// How many of text's first bytes are whole UTF-8 characters: size when all
// of it is.
size_t Utf8Prefix(const char* text, size_t size);
