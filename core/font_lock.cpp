// The advisory lock that tells two editors of one font about each other.
#include "font_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "device.h"
#include "font_file.h"

namespace {

int LockFd = -1;

// A shared lock on the regular file of that name; -1 when there is none to
// take. Another run's test for a lock holds it alone for a moment only, so a
// few tries are enough; a lock that stays out of reach is done without.
int TakeSharedLock(const std::string& name) {
  int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return -1;
  }
  for (int tries = 0; tries < 50; tries++) {
    if (flock(fd, LOCK_SH | LOCK_NB) == 0) return fd;
    if (errno != EWOULDBLOCK && errno != EINTR) break;
    usleep(2000);
  }
  close(fd);
  return -1;
}

// True when some other run holds a lock on the file.
bool LockedElsewhere(const std::string& name) {
  int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);
  return held;
}

}  // namespace

void LockFontFile(const std::string& name) {
  UnlockFontFile();
  if (LockedElsewhere(name)) PrintText("another editor has this font open\n");
  LockFd = TakeSharedLock(name);
}

void RelockFontFile() {
  int fd = TakeSharedLock(FileName);
  if (fd < 0) return;
  UnlockFontFile();
  LockFd = fd;
}

void UnlockFontFile() {
  if (LockFd >= 0) close(LockFd);
  LockFd = -1;
}
