// Opening font files, the names that follow from a font's name, and the
// one-time backup.
#include "fontfile/font_file.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fontfile/file_io.h"
#include "fontfile/font_folder.h"

FileResult OpenFontFile(const std::string& name, std::FILE*& file) {
  file = nullptr;
  OwnedFd fd(open(name.c_str(), O_RDONLY | O_NONBLOCK));
  if (!fd.IsOpen()) return SystemFailure(errno);
  struct stat info;
  int flags = fcntl(fd.Get(), F_GETFL);
  if (fstat(fd.Get(), &info) != 0 || flags < 0 || fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
    return SystemFailure(errno);
  if (!S_ISREG(info.st_mode)) return S_ISDIR(info.st_mode) ? SystemFailure(EISDIR) : Failure("not a regular file");
  file = fdopen(fd.Get(), "rb");
  if (file == nullptr) return SystemFailure(errno);
  // The stream owns the descriptor now, and closes it with itself.
  fd.Release();
  return FileResult();
}

FileResult ReadFontFileStart(const std::string& name, uint8_t* bytes, size_t count, size_t& read, int64_t& length) {
  std::FILE* file = nullptr;
  if (FileResult opened = OpenFontFile(name, file); !opened) return opened;
  struct stat info;
  FileResult known = SystemResult(fstat(fileno(file), &info) == 0);
  length = known ? info.st_size : 0;
  read = std::fread(bytes, 1, count, file);
  if (known && std::ferror(file) != 0) known = SystemFailure(EIO);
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

std::string AsShellWord(const std::string& fileName) {
  // "-" alone names standard input or output, as the user gave it.
  std::string name = fileName.size() > 1 && fileName[0] == '-' ? "./" + fileName : fileName;
  bool plain = !name.empty();
  for (char c : name)
    plain = plain && (std::isalnum(static_cast<unsigned char>(c)) || (c != 0 && std::strchr("_./+:,@%=-", c) != nullptr));
  if (plain) return name;
  std::string quoted = "'";
  for (char c : name) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string BackupNameFor(const std::string& fileName) {
  std::string backup = WithExtension(fileName, ".bak");
  std::string::size_type start = backup.find_last_of("/\\");
  start = start == std::string::npos ? 0 : start + 1;
  if (backup.size() - start <= NAME_MAX) return backup;
  // A name with no room for ".bak" in place of its extension would have a
  // backup no folder can hold, and could never be saved: its stem is cut
  // to make room, short of a letter's first byte so that a name in UTF-8
  // stays whole letters.
  std::string::size_type cut = start + NAME_MAX - 4;
  while (cut > start && (static_cast<unsigned char>(backup[cut]) & 0xC0) == 0x80) cut--;
  return backup.substr(0, cut) + ".bak";
}

std::string FolderPrefix(const std::string& name) {
  std::string::size_type slash = name.rfind('/');
  return slash == std::string::npos ? "" : name.substr(0, slash + 1);
}

FileResult GiveCopyMode(int copy, const struct stat& font) {
  mode_t mode = font.st_mode & 0777;
  // In a group of the saver's own, its members are others to the font.
  if (fchown(copy, static_cast<uid_t>(-1), font.st_gid) != 0) mode = (mode & 0707) | (mode & (mode & 07) << 3);
  return SystemResult(fchmod(copy, mode) == 0);
}

FileResult MakeSyncedCopy(int in, const struct stat& font, const FontFolder& folder, const std::string& near,
                          const char* kind, OwnedFd& copy, std::string& name) {
  if (font.st_size > INT32_MAX) return SystemFailure(EFBIG);
  FileResult made = CreateHiddenFile(folder, near, kind, copy, name);
  if (!made) return made;
  made = GiveCopyMode(copy.Get(), font);
  if (made) made = CopyStream(in, copy.Get(), static_cast<int32_t>(font.st_size));
  if (made) made = SystemResult(fsync(copy.Get()) == 0);
  if (made) return made;
  copy.Close();
  unlinkat(folder.Fd.Get(), name.c_str(), 0);
  return made;
}

FileResult CannotReplace(const std::string& backup, int error) {
  return Failure("cannot replace " + backup + ": " + std::strerror(error), error);
}

namespace {

// The font's bytes, synced, under the backup name.
FileResult CopyToBackup(const FontFolder& folder, const std::string& backup) {
  OwnedFd in(openat(folder.Fd.Get(), folder.Base.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  if (!in.IsOpen()) return SystemFailure(errno);
  struct stat info;
  std::string name;
  OwnedFd copy;
  FileResult made = SystemResult(fstat(in.Get(), &info) == 0);
  if (made) made = MakeSyncedCopy(in.Get(), info, folder, backup, ".new", copy, name);
  in.Close();
  if (!made) return made;
  // The copy's last bytes may reach the disk only as it closes.
  if (FileResult closed = copy.Close(); !closed) {
    unlinkat(folder.Fd.Get(), name.c_str(), 0);
    return closed;
  }
  if (renameat(folder.Fd.Get(), name.c_str(), folder.Fd.Get(), backup.c_str()) == 0) return FileResult();
  int error = errno;
  unlinkat(folder.Fd.Get(), name.c_str(), 0);
  return CannotReplace(backup, error);
}

}  // namespace

FileResult MakeBackupIn(const FontFolder& folder) {
  std::string backup = BackupNameFor(folder.Base);
  // A font already named like its backup would be removed below and lost;
  // and with no font there is nothing to back up, so the old backup stays.
  struct stat info;
  if (backup == folder.Base) return SystemFailure(EINVAL);
  int at = folder.Fd.Get();
  if (fstatat(at, folder.Base.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return SystemFailure(errno);
  // Only a file is removed: a folder of that name is the user's, not a backup.
  if (unlinkat(at, backup.c_str(), 0) != 0 && errno != ENOENT) return CannotReplace(backup, errno);
  // A hard link keeps the font's own name in place until the new file replaces
  // it, so the font is never missing; file systems without links get a copy.
  if (linkat(at, folder.Base.c_str(), at, backup.c_str(), 0) == 0) return FileResult();
  if (errno == EEXIST) return CannotReplace(backup, errno);
  if (errno == ENOENT) return SystemFailure(errno);
  return CopyToBackup(folder, backup);
}

FileResult MakeBackupOf(const std::string& font) {
  FontFolder folder;
  if (FileResult opened = OpenFontFolder(font, folder); !opened) return opened;
  return MakeBackupIn(folder);
}
