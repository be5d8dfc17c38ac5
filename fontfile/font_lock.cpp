// The advisory lock that tells two editors of one font about each other.
#include "fontfile/font_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fontfile/owned_fd.h"

namespace {

// The run's lock, held for as long as its descriptor is open.
OwnedFd LockFd;

// The regular file of that name, open for reading; none open when there is none.
OwnedFd OpenRegularFile(const std::string& name) {
  OwnedFd fd(open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat info;
  if (fd.IsOpen() && (fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode))) fd.Close();
  return fd;
}

// Takes a shared lock on fd, or closes it. Another run's test for a lock
// holds it alone for a moment only, so a few tries are enough; a lock that
// stays out of reach is done without.
OwnedFd HoldShared(OwnedFd fd) {
  for (int tries = 0; tries < 50; tries++) {
    if (flock(fd.Get(), LOCK_SH | LOCK_NB) == 0) return fd;
    if (errno != EWOULDBLOCK && errno != EINTR) break;
    usleep(2000);
  }
  return OwnedFd();
}

}  // namespace

bool LockFontFile(const std::string& name) {
  UnlockFontFile();
  OwnedFd fd = OpenRegularFile(name);
  if (!fd.IsOpen()) return false;
  // Alone, this run could hold the font for itself; someone else's lock,
  // shared or not, says another run has it open.
  bool another = flock(fd.Get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  LockFd = HoldShared(std::move(fd));
  return another;
}

void RelockFontFile(const std::string& name) {
  OwnedFd fd = OpenRegularFile(name);
  if (!fd.IsOpen()) return;
  fd = HoldShared(std::move(fd));
  if (!fd.IsOpen()) return;
  LockFd = std::move(fd);
}

void UnlockFontFile() { LockFd.Close(); }
