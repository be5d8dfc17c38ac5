// Opening font files, the run's font name and the one-time backup.
#include "fontfile/font_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fontfile/file_io.h"
#include "fontfile/font_folder.h"

std::string FileName;
std::string BackupName;

const char* FontOpenFailure = nullptr;

std::FILE* OpenFontFile(const std::string& name) {
  FontOpenFailure = nullptr;
  int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) {
    FontOpenFailure = std::strerror(errno);
    return nullptr;
  }
  struct stat info;
  int flags = fcntl(fd, F_GETFL);
  if (fstat(fd, &info) != 0 || flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    FontOpenFailure = std::strerror(errno);
    close(fd);
    return nullptr;
  }
  if (!S_ISREG(info.st_mode)) {
    FontOpenFailure = S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : "not a regular file";
    close(fd);
    return nullptr;
  }
  std::FILE* file = fdopen(fd, "rb");
  if (file == nullptr) {
    FontOpenFailure = std::strerror(errno);
    close(fd);
  }
  return file;
}

bool ReadFontFileStart(const std::string& name, uint8_t* bytes, size_t count, size_t& read, int64_t& length) {
  std::FILE* file = OpenFontFile(name);
  if (file == nullptr) return false;
  struct stat info;
  bool known = fstat(fileno(file), &info) == 0;
  length = known ? info.st_size : 0;
  read = std::fread(bytes, 1, count, file);
  known = known && std::ferror(file) == 0;
  std::fclose(file);
  return known;
}

std::string WithExtension(const std::string& fileName, const char* extension) {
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
  return name + extension;
}

std::string BackupNameFor(const std::string& fileName) { return WithExtension(fileName, ".bak"); }

std::string FolderPrefix(const std::string& name) {
  std::string::size_type slash = name.rfind('/');
  return slash == std::string::npos ? "" : name.substr(0, slash + 1);
}

bool GiveCopyMode(int copy, const struct stat& font) {
  mode_t mode = font.st_mode & 0777;
  // In a group of the saver's own, its members are others to the font.
  if (fchown(copy, static_cast<uid_t>(-1), font.st_gid) != 0) mode = (mode & 0707) | (mode & (mode & 07) << 3);
  return fchmod(copy, mode) == 0;
}

int MakeSyncedCopy(int in, const struct stat& font, const FontFolder& folder, const std::string& near,
                   const char* kind, std::string& name) {
  if (font.st_size > INT32_MAX) {
    errno = EFBIG;
    return -1;
  }
  int copy = CreateHiddenFile(folder, near, kind, name);
  if (copy < 0) return -1;
  if (GiveCopyMode(copy, font) && CopyStream(in, copy, static_cast<int32_t>(font.st_size)) && fsync(copy) == 0)
    return copy;
  int error = errno;
  close(copy);
  unlinkat(folder.Fd, name.c_str(), 0);
  errno = error;
  return -1;
}

std::string BackupProblem;

namespace {

// Notes that the old backup stands in the way; -1, a failed backup's result.
int CannotReplace(const std::string& backup, int error) {
  BackupProblem = "cannot replace " + backup + ": " + std::strerror(error);
  errno = error;
  return -1;
}

// The font's bytes, synced, under the backup name.
int CopyToBackup(const FontFolder& folder, const std::string& backup) {
  int in = openat(folder.Fd, folder.Base.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) return -1;
  struct stat info;
  std::string name;
  int copy = fstat(in, &info) == 0 ? MakeSyncedCopy(in, info, folder, backup, ".new", name) : -1;
  int error = errno;
  close(in);
  if (copy < 0) {
    errno = error;
    return -1;
  }
  if (close(copy) != 0) {
    error = errno;
    unlinkat(folder.Fd, name.c_str(), 0);
    errno = error;
    return -1;
  }
  if (renameat(folder.Fd, name.c_str(), folder.Fd, backup.c_str()) == 0) return 0;
  error = errno;
  unlinkat(folder.Fd, name.c_str(), 0);
  return CannotReplace(backup, error);
}

}  // namespace

int MakeBackupIn(const FontFolder& folder) {
  BackupProblem.clear();
  std::string backup = BackupNameFor(folder.Base);
  // A font already named like its backup would be removed below and lost;
  // and with no font there is nothing to back up, so the old backup stays.
  struct stat info;
  if (backup == folder.Base) {
    errno = EINVAL;
    return -1;
  }
  if (fstatat(folder.Fd, folder.Base.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return -1;
  // Only a file is removed: a folder of that name is the user's, not a backup.
  if (unlinkat(folder.Fd, backup.c_str(), 0) != 0 && errno != ENOENT) return CannotReplace(backup, errno);
  // A hard link keeps the font's own name in place until the new file replaces
  // it, so the font is never missing; file systems without links get a copy.
  if (linkat(folder.Fd, folder.Base.c_str(), folder.Fd, backup.c_str(), 0) == 0) return 0;
  if (errno == EEXIST) return CannotReplace(backup, errno);
  if (errno == ENOENT) return -1;
  return CopyToBackup(folder, backup);
}

int MakeBackupOf(const std::string& font) {
  FontFolder folder;
  if (!OpenFontFolder(font, folder)) return -1;
  int made = MakeBackupIn(folder);
  int error = errno;
  CloseFontFolder(folder);
  errno = error;
  return made;
}

int MakeBackup() {
  BackupName = BackupNameFor(FileName);
  return MakeBackupOf(FileName);
}
