// The advisory lock that tells two editors of one font about each other.
#include "fontfile/font_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/device.h"
#include "fontfile/font_file.h"

namespace {

int LockFd = -1;

// The regular file of that name, open for reading; -1 when there is none.
int OpenRegularFile(const std::string& name) {
  int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) return fd;
  close(fd);
  return -1;
}

// Takes a shared lock on fd, or closes it and gives -1. Another run's test
// for a lock holds it alone for a moment only, so a few tries are enough; a
// lock that stays out of reach is done without.
int HoldShared(int fd) {
  for (int tries = 0; tries < 50; tries++) {
    if (flock(fd, LOCK_SH | LOCK_NB) == 0) return fd;
    if (errno != EWOULDBLOCK && errno != EINTR) break;
    usleep(2000);
  }
  close(fd);
  return -1;
}

}  // namespace

void LockFontFile(const std::string& name) {
  UnlockFontFile();
  int fd = OpenRegularFile(name);
  if (fd < 0) return;
  // Alone, this run could hold the font for itself; someone else's lock,
  // shared or not, says another run has it open.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) PrintText("another editor has this font open\n");
  LockFd = HoldShared(fd);
}

void RelockFontFile() {
  int fd = OpenRegularFile(FileName);
  if (fd < 0 || (fd = HoldShared(fd)) < 0) return;
  UnlockFontFile();
  LockFd = fd;
}

void UnlockFontFile() {
  if (LockFd >= 0) close(LockFd);
  LockFd = -1;
}
