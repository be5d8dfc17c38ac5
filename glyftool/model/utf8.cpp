// UTF-8 through glibc's iconv, which refuses what is not UTF-8 strictly.
#include "glyftool/model/utf8.h"

#include <iconv.h>

#include <algorithm>

namespace {

// Converts text to code points as far as it is UTF-8; returns the bytes read.
size_t Decode(const char* text, size_t size, std::vector<uint32_t>* codePoints) {
  iconv_t decoder = iconv_open("UTF-32LE", "UTF-8");
  // glibc always has UTF-8; without it, only ASCII is taken as read.
  if (decoder == reinterpret_cast<iconv_t>(-1)) {
    size_t ascii = 0;
    while (ascii < size && static_cast<unsigned char>(text[ascii]) < 0x80) {
      if (codePoints != nullptr) codePoints->push_back(static_cast<unsigned char>(text[ascii]));
      ascii++;
    }
    return ascii;
  }
  std::vector<char> in(text, text + size);
  std::vector<char> out(4 * size + 4);
  char* from = in.data();
  size_t left = in.size();
  char* to = out.data();
  size_t room = out.size();
  iconv(decoder, &from, &left, &to, &room);
  iconv_close(decoder);
  if (codePoints != nullptr) {
    auto* bytes = reinterpret_cast<const unsigned char*>(out.data());
    for (size_t i = 0; i + 4 <= out.size() - room; i += 4)
      codePoints->push_back(bytes[i] | bytes[i + 1] << 8 | bytes[i + 2] << 16 |
                            static_cast<uint32_t>(bytes[i + 3]) << 24);
  }
  return size - left;
}

}  // namespace

bool DecodeUtf8(const std::string& text, std::vector<uint32_t>& codePoints, std::string& problem) {
  size_t good = Decode(text.data(), text.size(), &codePoints);
  if (good == text.size()) return true;
  auto bad = text.begin() + static_cast<std::ptrdiff_t>(good);
  int64_t line = 1 + std::count(text.begin(), bad, '\n');
  size_t lineEnd = good == 0 ? std::string::npos : text.rfind('\n', good - 1);
  size_t lineStart = lineEnd == std::string::npos ? 0 : lineEnd + 1;
  problem = "not UTF-8 at line " + std::to_string(line) + ", byte " + std::to_string(good - lineStart + 1);
  return false;
}

size_t Utf8Prefix(const char* text, size_t size) { return Decode(text, size, nullptr); }
