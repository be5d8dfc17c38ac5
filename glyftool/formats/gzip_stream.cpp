// gzip streams through zlib, told, unpacked within the tool's limit and
// packed the same for the same bytes.
#include "glyftool/formats/gzip_stream.h"

#include "glyftool/formats/font_formats.h"

#include <zlib.h>

#include <algorithm>

namespace {

constexpr size_t Piece = size_t{64} << 10;

// gzip's header tells no more than the system that packed the stream; one
// fixed value keeps the bytes the same wherever they were made.
constexpr int UnixOs = 3;

}  // namespace

bool IsGzip(const std::vector<uint8_t>& bytes) {
  return bytes.size() >= 3 && bytes[0] == 0x1F && bytes[1] == 0x8B && bytes[2] == 8;
}

bool Gunzip(const std::vector<uint8_t>& packed, std::vector<uint8_t>& bytes) {
  return GunzipWithin(packed, bytes) == Unpacking::Whole;
}

Unpacking GunzipWithin(const std::vector<uint8_t>& packed, std::vector<uint8_t>& bytes) {
  bytes.clear();
  if (!IsGzip(packed)) return Unpacking::Damaged;
  z_stream stream{};
  // 16 + window bits: a gzip header and trailer, whose CRC and length zlib checks.
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return Unpacking::Damaged;
  stream.next_in = const_cast<Bytef*>(packed.data());
  size_t inputLeft = packed.size();
  // No font comes near MaxFontBytes: a stream that unpacks to more is made
  // to exhaust memory, or damaged, and is refused as too large.
  Unpacking result = Unpacking::Damaged;
  for (;;) {
    if (stream.avail_in == 0) {
      uInt take = static_cast<uInt>(std::min<size_t>(inputLeft, 1u << 30));
      stream.avail_in = take;
      inputLeft -= take;
    }
    if (bytes.size() >= MaxFontBytes) {
      result = Unpacking::OverLimit;
      break;
    }
    size_t have = bytes.size();
    size_t room = std::min(Piece + have, MaxFontBytes) - have;
    bytes.resize(have + room);
    stream.next_out = bytes.data() + have;
    stream.avail_out = static_cast<uInt>(room);
    int status = inflate(&stream, Z_NO_FLUSH);
    bytes.resize(have + room - stream.avail_out);
    if (status == Z_STREAM_END) {
      // gzip allows members one after another; anything else after a
      // member is damage.
      size_t rest = stream.avail_in + inputLeft;
      if (rest == 0) {
        result = Unpacking::Whole;
        break;
      }
      const uint8_t* next = packed.data() + (packed.size() - rest);
      if (rest < 3 || next[0] != 0x1F || next[1] != 0x8B || next[2] != 8) break;
      if (inflateReset(&stream) != Z_OK) break;
      continue;
    }
    if (status == Z_BUF_ERROR && stream.avail_in == 0 && inputLeft == 0) break;  // truncated
    if (status != Z_OK && status != Z_BUF_ERROR) break;
  }
  inflateEnd(&stream);
  if (result != Unpacking::Whole) bytes.clear();
  return result;
}

std::vector<uint8_t> Gzip(const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> packed;
  z_stream stream{};
  if (deflateInit2(&stream, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return packed;
  // No name, no time, one system byte: the header of the same bytes is always the same.
  gz_header header{};
  header.os = UnixOs;
  deflateSetHeader(&stream, &header);
  stream.next_in = const_cast<Bytef*>(bytes.data());
  size_t inputLeft = bytes.size();
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    if (stream.avail_in == 0) {
      uInt take = static_cast<uInt>(std::min<size_t>(inputLeft, 1u << 30));
      stream.avail_in = take;
      inputLeft -= take;
    }
    size_t have = packed.size();
    packed.resize(have + Piece);
    stream.next_out = packed.data() + have;
    stream.avail_out = static_cast<uInt>(Piece);
    status = deflate(&stream, inputLeft == 0 ? Z_FINISH : Z_NO_FLUSH);
    packed.resize(have + Piece - stream.avail_out);
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
      packed.clear();
      break;
    }
  }
  deflateEnd(&stream);
  return packed;
}
