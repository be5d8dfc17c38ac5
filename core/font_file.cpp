// Opening font files, the run's font name and the one-time backup.
#include "font_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "file_io.h"

std::string FileName;
std::string BackupName;

std::FILE* OpenFontFile(const std::string& name) {
  int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return nullptr;
  struct stat info;
  int flags = fcntl(fd, F_GETFL);
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || flags < 0 ||
      fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    close(fd);
    return nullptr;
  }
  std::FILE* file = fdopen(fd, "rb");
  if (file == nullptr) close(fd);
  return file;
}

std::string BackupNameFor(const std::string& fileName) {
  // Only the last part of the path may carry the extension: a dot in a folder
  // name is not one. Both separators count, so DOS-style names keep working.
  std::string::size_type cut = std::string::npos;
  for (std::string::size_type i = fileName.size(); i-- > 0;) {
    char c = fileName[i];
    if (c == '\\' || c == '/') break;
    if (c == '.') {
      cut = i;
      break;
    }
  }
  std::string name = cut == std::string::npos ? fileName : fileName.substr(0, cut);
  return name + ".bak";
}

std::string FolderPrefix(const std::string& name) {
  std::string::size_type slash = name.rfind('/');
  return slash == std::string::npos ? "" : name.substr(0, slash + 1);
}

std::string HiddenNameBeside(const std::string& name, const char* kind) {
  std::string prefix = FolderPrefix(name);
  return prefix + "." + name.substr(prefix.size()) + kind + "-XXXXXX";
}

int MakeSyncedCopy(int in, const struct stat& font, const std::string& near, const char* kind, bool asBackup,
                   std::string& name) {
  if (font.st_size > INT32_MAX) {
    errno = EFBIG;
    return -1;
  }
  name = HiddenNameBeside(near, kind);
  int copy = mkostemp(&name[0], O_CLOEXEC);
  if (copy < 0) return -1;
  mode_t mode = font.st_mode & 0777;
  if (asBackup && fchown(copy, static_cast<uid_t>(-1), font.st_gid) != 0) mode &= 0700;
  if ((!asBackup || fchmod(copy, mode) == 0) && CopyStream(in, copy, static_cast<int32_t>(font.st_size)) &&
      fsync(copy) == 0)
    return copy;
  int error = errno;
  close(copy);
  unlink(name.c_str());
  errno = error;
  return -1;
}

namespace {

// The font's bytes, synced, under the backup name.
int CopyToBackup(const std::string& font, const std::string& backup) {
  int in = open(font.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (in < 0) return -1;
  struct stat info;
  std::string name;
  int copy = fstat(in, &info) == 0 ? MakeSyncedCopy(in, info, backup, ".new", true, name) : -1;
  int error = errno;
  close(in);
  if (copy >= 0 && close(copy) == 0 && std::rename(name.c_str(), backup.c_str()) == 0) return 0;
  if (copy >= 0) {
    error = errno;
    unlink(name.c_str());
  }
  errno = error;
  return -1;
}

}  // namespace

int MakeBackupOf(const std::string& font) {
  std::string backup = BackupNameFor(font);
  // A font already named like its backup would be removed below and lost;
  // and with no font there is nothing to back up, so the old backup stays.
  struct stat info;
  if (backup == font || lstat(font.c_str(), &info) != 0) return -1;
  std::remove(backup.c_str());
  // A hard link keeps the font's own name in place until the new file replaces
  // it, so the font is never missing; file systems without links get a copy.
  if (link(font.c_str(), backup.c_str()) == 0) return 0;
  if (errno == ENOENT || errno == EEXIST) return -1;
  return CopyToBackup(font, backup);
}

int MakeBackup() {
  BackupName = BackupNameFor(FileName);
  return MakeBackupOf(FileName);
}
