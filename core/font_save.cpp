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

// The new font file as the writer sees it: a stream whose writes go straight
// to the file and ask the disk to start on each MiB as soon as it is written,
// so that the sync before the rename finds most of the file already on its
// way instead of all of it still to write.
struct NewFontFile {
  int Fd;
  off_t Position;  // where the next write goes
  off_t Started;   // bytes from offset 0 that the disk has been asked to write
};

constexpr off_t WritebackStep = 1 << 20;

ssize_t WriteNewFontFile(void* cookie, const char* bytes, size_t count) {
  NewFontFile& file = *static_cast<NewFontFile*>(cookie);
  size_t done = 0;
  while (done < count) {
    ssize_t n = write(file.Fd, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  file.Position += static_cast<off_t>(done);
  if (file.Position - file.Started >= WritebackStep) {
    // Only a hint: the sync before the rename still checks every byte.
    sync_file_range(file.Fd, file.Started, file.Position - file.Started, SYNC_FILE_RANGE_WRITE);
    file.Started = file.Position;
  }
  return done > 0 || count == 0 ? static_cast<ssize_t>(done) : -1;
}

int SeekNewFontFile(void* cookie, off64_t* offset, int whence) {
  NewFontFile& file = *static_cast<NewFontFile*>(cookie);
  off_t at = lseek(file.Fd, *offset, whence);
  if (at < 0) return -1;
  file.Position = at;
  if (at < file.Started) file.Started = at;
  *offset = at;
  return 0;
}

int CloseNewFontFile(void* cookie) {
  NewFontFile* file = static_cast<NewFontFile*>(cookie);
  int result = close(file->Fd);
  delete file;
  return result;
}

// The stream owns fd from here on, and closes it with the stream.
std::FILE* OpenNewFontFile(int fd) {
  cookie_io_functions_t functions{};
  functions.write = WriteNewFontFile;
  functions.seek = SeekNewFontFile;
  functions.close = CloseNewFontFile;
  NewFontFile* file = new NewFontFile{fd, 0, 0};
  std::FILE* stream = fopencookie(file, "wb", functions);
  if (stream == nullptr) delete file;
  return stream;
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
  std::FILE* file = OpenNewFontFile(fd);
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
