// What the browser's memory file system lacks beside the calls the editors
// make of a Linux system: extended attributes, which it keeps none of (so a
// save has none to copy), the hint to start writing a file out, which has
// nowhere to write to, and copying between files in the kernel, which it
// has no kernel for (the copy then reads and writes, as it does where a
// kernel cannot copy between two files).
#include <fcntl.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>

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

ssize_t copy_file_range(int, off_t*, int, off_t*, size_t, unsigned) {
  errno = ENOSYS;
  return -1;
}

}  // extern "C"
