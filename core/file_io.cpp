// Checked file descriptor I/O, the copy in 65000-byte pieces and the checksum.
#include "file_io.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <unistd.h>

namespace {

// Hands the bytes to put(at, count, done) until all are taken, carrying on
// over short transfers and EINTR.
template <typename Put>
bool PutAll(const void* bytes, size_t count, Put put) {
  const char* at = static_cast<const char*>(bytes);
  size_t done = 0;
  while (done < count) {
    ssize_t n = put(at + done, count - done, done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    // A regular file that takes nothing and says no error has still lost the bytes.
    if (n == 0) {
      errno = EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool WriteFully(int fd, const void* bytes, size_t count) {
  return PutAll(bytes, count, [fd](const char* at, size_t n, size_t) { return write(fd, at, n); });
}

bool WriteFullyAt(int fd, const void* bytes, size_t count, off_t offset) {
  return PutAll(bytes, count, [fd, offset](const char* at, size_t n, size_t done) {
    return pwrite(fd, at, n, offset + static_cast<off_t>(done));
  });
}

ssize_t ReadUpTo(int fd, void* bytes, size_t count, off_t offset) {
  char* at = static_cast<char*>(bytes);
  size_t done = 0;
  while (done < count) {
    ssize_t n = pread(fd, at + done, count - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

namespace {

constexpr off_t WritebackStep = 1 << 20;

}  // namespace

bool CopyStream(int source, int destination, int32_t count, bool startWriteback) {
  if (lseek(destination, 0, SEEK_SET) != 0) return false;
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[CopyBufferBytes]);
  if (buffer == nullptr) {
    errno = ENOMEM;
    return false;
  }
  off_t at = 0;
  off_t started = 0;
  while (count > 0) {
    size_t piece = count > CopyBufferBytes ? CopyBufferBytes : static_cast<size_t>(count);
    ssize_t read = ReadUpTo(source, buffer.get(), piece, at);
    if (read < 0) return false;
    // The source holds fewer bytes than owed: a copy of it would be a torn font.
    if (static_cast<size_t>(read) < piece) {
      errno = EIO;
      return false;
    }
    if (!WriteFully(destination, buffer.get(), piece)) return false;
    at += static_cast<off_t>(piece);
    count -= static_cast<int32_t>(piece);
    if (startWriteback && at - started >= WritebackStep) {
      // Only a hint: the sync after the copy still checks every byte.
      sync_file_range(destination, started, at - started, SYNC_FILE_RANGE_WRITE);
      started = at;
    }
  }
  return true;
}

bool ChecksumOf(int fd, int64_t count, uint64_t& sum) {
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[CopyBufferBytes]);
  if (buffer == nullptr) {
    errno = ENOMEM;
    return false;
  }
  // Eight bytes at a time (a piece is a whole number of words), each word
  // multiplied in; the tail and the length close it.
  uint64_t hash = 0x243F6A8885A308D3ull;
  auto mix = [&hash](uint64_t word) {
    hash = (hash ^ word) * 0x9E3779B97F4A7C15ull;
    hash ^= hash >> 29;
  };
  for (int64_t at = 0; at < count;) {
    size_t piece = count - at > CopyBufferBytes ? CopyBufferBytes : static_cast<size_t>(count - at);
    ssize_t read = ReadUpTo(fd, buffer.get(), piece, at);
    if (read < 0) return false;
    if (static_cast<size_t>(read) < piece) {
      errno = EIO;
      return false;
    }
    size_t k = 0;
    for (; k + 8 <= piece; k += 8) {
      uint64_t word;
      std::memcpy(&word, buffer.get() + k, 8);
      mix(word);
    }
    if (k < piece) {
      uint64_t word = 0;
      std::memcpy(&word, buffer.get() + k, piece - k);
      mix(word ^ (static_cast<uint64_t>(piece - k) << 56));
    }
    at += static_cast<int64_t>(piece);
  }
  mix(static_cast<uint64_t>(count));
  sum = hash;
  return true;
}
