// A failing disk for one chosen write: preloaded into a program, it counts the
// calls that write to regular files and fails the Nth with the chosen errno,
// as a disk that goes bad under the program would. Writes to pipes, terminals
// and devices pass uncounted, so the program's console and the test's
// snapshots never take the fault.
//
//   GLYF_FAIL_WRITE=N       the call to fail, counting from 1 (unset: none)
//   GLYF_FAIL_ERRNO=E       its errno (default EIO)
//   GLYF_FAIL_CALLS=pwrite  count only pwrite and pwrite64 (or "write" for
//                           write, writev, splice and copy_file_range, which
//                           write the destination as write does); unset
//                           counts them all
//   GLYF_FAIL_MARKER=FILE   created when the fault fires, so a test can tell
//                           an N past the last write from one that was met
//
// It calls on through dlsym(RTLD_NEXT), so a sanitizer's interceptors and
// then the C library still do the real work.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

enum class Kind { Write, Pwrite };

struct Settings {
  long FailAt = 0;
  int Error = EIO;
  bool CountWrite = true;
  bool CountPwrite = true;
  const char* Marker = nullptr;
};

const Settings& Read() {
  static const Settings settings = [] {
    Settings s;
    if (const char* n = std::getenv("GLYF_FAIL_WRITE")) s.FailAt = std::strtol(n, nullptr, 10);
    if (const char* e = std::getenv("GLYF_FAIL_ERRNO")) s.Error = static_cast<int>(std::strtol(e, nullptr, 10));
    if (const char* calls = std::getenv("GLYF_FAIL_CALLS")) {
      s.CountWrite = std::strcmp(calls, "write") == 0;
      s.CountPwrite = std::strcmp(calls, "pwrite") == 0;
    }
    s.Marker = std::getenv("GLYF_FAIL_MARKER");
    return s;
  }();
  return settings;
}

std::atomic<long> Counted{0};

// True when this call is the one to fail; errno is then set for it.
bool FailThisCall(int fd, Kind kind) {
  const Settings& s = Read();
  if (s.FailAt <= 0 || !(kind == Kind::Write ? s.CountWrite : s.CountPwrite)) return false;
  // The check must not disturb the errno the caller may still look at.
  int saved = errno;
  struct stat info;
  bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  errno = saved;
  if (!regular || Counted.fetch_add(1) + 1 != s.FailAt) return false;
  if (s.Marker != nullptr) {
    int marker = open(s.Marker, O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    if (marker >= 0) close(marker);
  }
  errno = s.Error;
  return true;
}

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* bytes, size_t count) {
  static auto real = Next<ssize_t (*)(int, const void*, size_t)>("write");
  if (FailThisCall(fd, Kind::Write)) return -1;
  return real(fd, bytes, count);
}

ssize_t writev(int fd, const struct iovec* parts, int count) {
  static auto real = Next<ssize_t (*)(int, const struct iovec*, int)>("writev");
  if (FailThisCall(fd, Kind::Write)) return -1;
  return real(fd, parts, count);
}

ssize_t splice(int in, loff_t* inAt, int out, loff_t* outAt, size_t count, unsigned flags) {
  static auto real = Next<ssize_t (*)(int, loff_t*, int, loff_t*, size_t, unsigned)>("splice");
  if (FailThisCall(out, Kind::Write)) return -1;
  return real(in, inAt, out, outAt, count, flags);
}

ssize_t copy_file_range(int in, loff_t* inAt, int out, loff_t* outAt, size_t count, unsigned flags) {
  static auto real = Next<ssize_t (*)(int, loff_t*, int, loff_t*, size_t, unsigned)>("copy_file_range");
  if (FailThisCall(out, Kind::Write)) return -1;
  return real(in, inAt, out, outAt, count, flags);
}

ssize_t pwrite(int fd, const void* bytes, size_t count, off_t offset) {
  static auto real = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  if (FailThisCall(fd, Kind::Pwrite)) return -1;
  return real(fd, bytes, count, offset);
}

ssize_t pwrite64(int fd, const void* bytes, size_t count, off64_t offset) {
  static auto real = Next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
  if (FailThisCall(fd, Kind::Pwrite)) return -1;
  return real(fd, bytes, count, offset);
}

}  // extern "C"
