// What the browser's memory file system lacks beside the calls the editors
// make of a Linux system: extended attributes, which it keeps none of (so a
// save has none to copy), the hint to start writing a file out, which has
// nowhere to write to, splicing through a pipe, and copying between files in
// the kernel, which is done here between the two files' bytes in the page's
// memory, with no pass through the program's own.
#include <emscripten.h>
#include <fcntl.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Copies up to count bytes at fromAt in the file open as from to intoAt in
// the file open as into, both regular files of the memory file system, and
// gives the number copied (0 at the source's end), or -1 when a descriptor is
// not open for it (EBADF), -2 when the files cannot be copied between here
// (EXDEV: the caller reads and writes instead), -3 for one file copied into
// itself (EINVAL, as the kernel says of overlapping ranges).
//
// A copy into an empty file from the start of its source shares the
// source's bytes (web_system.js), and the pieces that follow find theirs in
// place already; the copy takes bytes of its own once the browser is idle.
// Any other copy is made of the bytes, its room made at once for the rest of
// the source, as a copy runs to the end, rather than grown at each piece,
// which would move the bytes copied so far again each time.
EM_JS(double, CopyBetweenFiles, (int from, double fromAt, int into, double intoAt, double count), {
  var source = FS.getStream(from);
  var target = FS.getStream(into);
  if (!source || !target || (source.flags & 3) === 1 || (target.flags & 3) === 0 || (target.flags & 1024) !== 0)
    return -1;
  var node = source.node;
  var copy = target.node;
  if (!FS.isFile(node.mode) || !FS.isFile(copy.mode) || node.mount.type !== MEMFS || copy.mount.type !== MEMFS)
    return -2;
  if (node === copy) return -3;
  var left = Math.max(0, node.usedBytes - fromAt);
  var n = Math.min(count, left);
  if (n === 0) return 0;
  if (fromAt === 0 && intoAt === 0 && copy.usedBytes === 0) {
    glyfSharing.mark(node);
    glyfSharing.share(copy, node.contents, n);
    (typeof requestIdleCallback == 'function' ? requestIdleCallback : setTimeout)(function () { glyfSharing.own(copy); });
  } else if (copy.glyfShared && copy.contents === node.contents && fromAt === intoAt && intoAt <= copy.usedBytes) {
    copy.usedBytes = Math.max(copy.usedBytes, intoAt + n);
  } else {
    glyfSharing.own(copy);
    MEMFS.expandFileStorage(copy, intoAt + left);
    copy.contents.set(node.contents.subarray(fromAt, fromAt + n), intoAt);
    copy.usedBytes = Math.max(copy.usedBytes, intoAt + n);
  }
  copy.timestamp = Date.now();
  return n;
});

// Where a copy starts: at the offset given, else at the descriptor's position.
off_t StartOf(int fd, const off_t* at) {
  if (at == nullptr) return lseek(fd, 0, SEEK_CUR);
  if (*at < 0) {
    errno = EINVAL;
    return -1;
  }
  return *at;
}

// Moves the offset given, else the descriptor's position, past the bytes copied.
void Advance(int fd, off_t* at, off_t to) {
  if (at != nullptr) *at = to;
  else lseek(fd, to, SEEK_SET);
}

}  // namespace

extern "C" {

ssize_t flistxattr(int, char*, size_t) {
  errno = ENOTSUP;
  return -1;
}

ssize_t fgetxattr(int, const char*, void*, size_t) {
  errno = ENOTSUP;
  return -1;
}

int fsetxattr(int, const char*, const void*, size_t, int) {
  errno = ENOTSUP;
  return -1;
}

int fremovexattr(int, const char*) {
  errno = ENOTSUP;
  return -1;
}

int sync_file_range(int, off_t, off_t, unsigned) { return 0; }

// Its pipes carry no file's pages: a copy goes by copy_file_range below,
// which shares the bytes.
ssize_t splice(int, off_t*, int, off_t*, size_t, unsigned) {
  errno = ENOSYS;
  return -1;
}

ssize_t copy_file_range(int in, off_t* inAt, int out, off_t* outAt, size_t count, unsigned flags) {
  if (flags != 0) {
    errno = EINVAL;
    return -1;
  }
  off_t from = StartOf(in, inAt);
  off_t into = StartOf(out, outAt);
  if (from < 0 || into < 0) return -1;
  double moved = CopyBetweenFiles(in, static_cast<double>(from), out, static_cast<double>(into),
                                  static_cast<double>(count));
  if (moved < 0) {
    errno = moved == -1 ? EBADF : moved == -2 ? EXDEV : EINVAL;
    return -1;
  }
  auto n = static_cast<off_t>(moved);
  Advance(in, inAt, from + n);
  Advance(out, outAt, into + n);
  return static_cast<ssize_t>(n);
}

}  // extern "C"
