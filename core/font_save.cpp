// Checked, atomic replacement of the font file.
#include "font_save.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "font_format.h"

namespace {

std::string FolderOf(const std::string& name) {
  std::string::size_type slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return name.substr(0, slash);
}

// The new file's name: hidden, beside the font, unique to this save.
std::string NewFileTemplate(const std::string& name) {
  std::string::size_type slash = name.rfind('/');
  std::string folder = slash == std::string::npos ? "" : name.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  return folder + "." + base + ".new-XXXXXX";
}

// The permission bits a font gets when it has none to keep.
mode_t DefaultMode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

bool SyncFolder(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  bool synced = fsync(fd) == 0 || errno == EINVAL;
  close(fd);
  return synced;
}

}  // namespace

int16_t ReplaceFontFile(const WriteFontContent& write, int16_t& backupDone) {
  struct stat fontStat;
  mode_t mode = stat(FileName.c_str(), &fontStat) == 0 ? (fontStat.st_mode & 07777) : DefaultMode();

  std::string newName = NewFileTemplate(FileName);
  int fd = mkstemp(&newName[0]);
  if (fd < 0) return 1;
  std::FILE* file = fdopen(fd, "wb");
  if (file == nullptr) {
    close(fd);
    unlink(newName.c_str());
    return 1;
  }
  bool written = write(file) && std::fflush(file) == 0 && fchmod(fd, mode) == 0 && fsync(fd) == 0;
  if (std::fclose(file) != 0) written = false;
  if (!written) {
    unlink(newName.c_str());
    return 1;
  }

  if (backupDone == 0) {
    MakeBackup();
    backupDone = 1;
  }
  if (std::rename(newName.c_str(), FileName.c_str()) != 0) {
    unlink(newName.c_str());
    return 1;
  }
  if (!SyncFolder(FolderOf(FileName))) return 1;
  return 0;
}
