// Checked file descriptor I/O, the copies (in the kernel, or through a buffer
// in 65000-byte pieces) and the checksum.
#include "fontfile/file_io.h"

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
FileResult PutAll(const void* bytes, size_t count, Put put) {
  const char* at = static_cast<const char*>(bytes);
  size_t done = 0;
  while (done < count) {
    ssize_t n = put(at + done, count - done, done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return SystemFailure(errno);
    // A regular file that takes nothing and says no error has still lost the bytes.
    if (n == 0) return SystemFailure(EIO);
    done += static_cast<size_t>(n);
  }
  return FileResult();
}

}  // namespace

FileResult WriteFully(int fd, const void* bytes, size_t count) {
  return PutAll(bytes, count, [fd](const char* at, size_t n, size_t) { return write(fd, at, n); });
}

FileResult WriteFullyAt(int fd, const void* bytes, size_t count, off_t offset) {
  return PutAll(bytes, count, [fd, offset](const char* at, size_t n, size_t done) {
    return pwrite(fd, at, n, offset + static_cast<off_t>(done));
  });
}

FileResult ReadUpTo(int fd, void* bytes, size_t count, off_t offset, size_t& read) {
  char* at = static_cast<char*>(bytes);
  read = 0;
  while (read < count) {
    ssize_t n = pread(fd, at + read, count - read, offset + static_cast<off_t>(read));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return SystemFailure(errno);
    if (n == 0) break;
    read += static_cast<size_t>(n);
  }
  return FileResult();
}

namespace {

constexpr off_t WritebackStep = 1 << 20;

// The pipe a copy in the kernel goes through: larger pieces than this copy no
// faster.
constexpr int PipeBytes = 256 << 10;

}  // namespace

namespace {

// Copies count bytes at offset from in source to the same offset in
// destination, by read and write, leaving destination's position after them.
FileResult CopyPieces(int source, int destination, off_t from, int32_t count, bool startWriteback) {
  if (lseek(destination, from, SEEK_SET) != from) return SystemFailure(errno);
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[CopyBufferBytes]);
  if (buffer == nullptr) return SystemFailure(ENOMEM);
  off_t at = from;
  off_t started = from;
  while (count > 0) {
    size_t piece = count > CopyBufferBytes ? CopyBufferBytes : static_cast<size_t>(count);
    size_t read = 0;
    if (FileResult got = ReadUpTo(source, buffer.get(), piece, at, read); !got) return got;
    // The source holds fewer bytes than owed: a copy of it would be a torn font.
    if (read < piece) return SystemFailure(EIO);
    if (FileResult put = WriteFully(destination, buffer.get(), piece); !put) return put;
    at += static_cast<off_t>(piece);
    count -= static_cast<int32_t>(piece);
    if (startWriteback && at - started >= WritebackStep) {
      // Only a hint: the sync after the copy still checks every byte.
      sync_file_range(destination, started, at - started, SYNC_FILE_RANGE_WRITE);
      started = at;
    }
  }
  return FileResult();
}

// The kernel cannot copy between these two files (other file systems, an old
// kernel, a file system that does not take part): read and write can.
bool KernelCannotCopy(int error) {
  return error == EXDEV || error == ENOSYS || error == EINVAL || error == EOPNOTSUPP;
}

// Moves what it can of the first count bytes of source to the same offsets in
// destination by splicing them through a pipe of PipeBytes, and gives in done
// how many reached the destination. The kernel then copies each byte once,
// from the source's pages into the destination's, a large piece at a time:
// with copy_file_range's own pipe of 64 KiB the destination would be built
// of smaller pages, which also take longer to drop when the copy is removed.
// Fails only on a write's or a read's own failure; a system or file that
// cannot splice (no pipe, ENOSYS, EINVAL), or a source that ends early,
// leaves the rest for the caller to move otherwise.
FileResult SpliceThroughPipe(int source, int destination, int32_t count, loff_t& done) {
  done = 0;
  int pipe[2];
  if (pipe2(pipe, O_CLOEXEC) != 0) return FileResult();
  // A pipe larger than the user may have keeps its first size: only slower.
  fcntl(pipe[1], F_SETPIPE_SZ, PipeBytes);
  FileResult result;
  loff_t in = 0;
  while (done < count) {
    ssize_t held = splice(source, &in, pipe[1], nullptr, static_cast<size_t>(count - done), SPLICE_F_MOVE);
    if (held < 0 && errno == EINTR) continue;
    if (held < 0 && !KernelCannotCopy(errno)) result = SystemFailure(errno);
    if (held <= 0) break;
    while (held > 0) {
      ssize_t put = splice(pipe[0], nullptr, destination, &done, static_cast<size_t>(held), SPLICE_F_MOVE);
      if (put < 0 && errno == EINTR) continue;
      if (put < 0 && !KernelCannotCopy(errno)) result = SystemFailure(errno);
      // The destination's offset says what is there; what the pipe still
      // holds is read again by whatever copies the rest.
      if (put <= 0) break;
      held -= put;
    }
    if (held > 0) break;
  }
  close(pipe[0]);
  close(pipe[1]);
  return result;
}

}  // namespace

FileResult CopyStream(int source, int destination, int32_t count, bool startWriteback) {
  return CopyPieces(source, destination, 0, count, startWriteback);
}

FileResult CopyInKernel(int source, int destination, int32_t count) {
  loff_t out = 0;
  if (FileResult spliced = SpliceThroughPipe(source, destination, count, out); !spliced) return spliced;
  loff_t in = out;
  count -= static_cast<int32_t>(out);
  // All that is left is asked for at once, as cp does: the kernel moves it
  // in one call where it can, and a call costs as much as the bytes it moves
  // would through a piece of ours.
  while (count > 0) {
    ssize_t moved = copy_file_range(source, &in, destination, &out, static_cast<size_t>(count), 0);
    if (moved < 0 && errno == EINTR) continue;
    if (moved < 0 && !KernelCannotCopy(errno)) return SystemFailure(errno);
    // Nothing moved is the source's end, which read and write tell apart
    // from a file system that will not copy; less than asked for goes on.
    if (moved <= 0) return CopyPieces(source, destination, out, count, false);
    count -= static_cast<int32_t>(moved);
  }
  return SystemResult(lseek(destination, out, SEEK_SET) == out);
}

FileResult WriteOver(int destination, int source, int64_t count) {
  FileResult written = CopyStream(source, destination, static_cast<int32_t>(count), true);
  if (written) written = SystemResult(ftruncate(destination, count) == 0);
  if (written) written = SystemResult(fsync(destination) == 0);
  return written;
}

FileResult ChecksumOf(int fd, int64_t count, uint64_t& sum) {
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[CopyBufferBytes]);
  if (buffer == nullptr) return SystemFailure(ENOMEM);
  // Eight bytes at a time (a piece is a whole number of words), each word
  // multiplied in; the tail and the length close it.
  uint64_t hash = 0x243F6A8885A308D3ull;
  auto mix = [&hash](uint64_t word) {
    hash = (hash ^ word) * 0x9E3779B97F4A7C15ull;
    hash ^= hash >> 29;
  };
  for (int64_t at = 0; at < count;) {
    size_t piece = count - at > CopyBufferBytes ? CopyBufferBytes : static_cast<size_t>(count - at);
    size_t read = 0;
    if (FileResult got = ReadUpTo(fd, buffer.get(), piece, at, read); !got) return got;
    if (read < piece) return SystemFailure(EIO);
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
  return FileResult();
}

uint64_t TextChecksum(const std::string& text) {
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
  return hash;
}
