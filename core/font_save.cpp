// Saving the font file: the change check, the new file that takes the font's
// identity and replaces it in one rename, the save in place after a synced
// copy, and the signals held while either runs.
#include "font_save.h"

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "file_io.h"
#include "font_file.h"
#include "font_lock.h"
#include "glyph_views.h"

std::string SaveProblem;

namespace {

// --- the font as this run knows it -------------------------------------------

struct DiskIdentity {
  bool Known = false;   // false: nothing read yet, nothing to compare with
  bool Exists = false;  // false: no file of the font's name
  dev_t Device = 0;
  ino_t Inode = 0;
  off_t Size = 0;
  timespec Modified = {0, 0};
  timespec Changed = {0, 0};
};

// The font as this run last read or wrote it.
DiskIdentity FontOnDisk;
// A font changed by someone else that the last save warned about: a save
// that finds it still so overwrites it.
DiskIdentity WarnedChange;

DiskIdentity IdentityOf(const struct stat& info) {
  DiskIdentity identity;
  identity.Known = true;
  identity.Exists = true;
  identity.Device = info.st_dev;
  identity.Inode = info.st_ino;
  identity.Size = info.st_size;
  identity.Modified = info.st_mtim;
  identity.Changed = info.st_ctim;
  return identity;
}

DiskIdentity MissingFont() {
  DiskIdentity identity;
  identity.Known = true;
  return identity;
}

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool SameIdentity(const DiskIdentity& a, const DiskIdentity& b) {
  if (a.Known != b.Known || a.Exists != b.Exists) return false;
  if (!a.Exists) return true;
  return a.Device == b.Device && a.Inode == b.Inode && a.Size == b.Size && SameTime(a.Modified, b.Modified) &&
         SameTime(a.Changed, b.Changed);
}

// The file just opened (its status opened) is the one the save checked, not
// one put in its name since; false, with the change noted as someone else's,
// when it is not.
bool StillTheCheckedFont(const struct stat& opened, const struct stat& checked) {
  if (SameIdentity(IdentityOf(opened), IdentityOf(checked))) return true;
  WarnedChange = IdentityOf(opened);
  SaveProblem = "font changed on disk: Save again to overwrite";
  return false;
}

void RememberPath(const std::string& path) {
  struct stat info;
  FontOnDisk = stat(path.c_str(), &info) == 0 ? IdentityOf(info) : DiskIdentity();
  WarnedChange = DiskIdentity();
}

// --- signals held for the length of a save -----------------------------------

// The signals that end the programs; the save they interrupt would leave its
// new file behind, or in place a font half overwritten.
constexpr std::array<int, 4> HeldSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
volatile sig_atomic_t SignalArrived[HeldSignals.size()];
struct sigaction ActionBeforeSave[HeldSignals.size()];

void NoteSignal(int signal) {
  for (size_t i = 0; i < HeldSignals.size(); i++)
    if (HeldSignals[i] == signal) SignalArrived[i] = 1;
}

// A handler of its own rather than a blocked mask: the window backend's
// threads would still take a blocked signal and end the program mid-save.
struct SignalHold {
  SignalHold() {
    struct sigaction note{};
    note.sa_handler = NoteSignal;
    sigemptyset(&note.sa_mask);
    note.sa_flags = SA_RESTART;
    for (size_t i = 0; i < HeldSignals.size(); i++) {
      SignalArrived[i] = 0;
      sigaction(HeldSignals[i], &note, &ActionBeforeSave[i]);
    }
  }
  // Each signal that came meanwhile is raised again, to do what it always does.
  ~SignalHold() {
    for (size_t i = 0; i < HeldSignals.size(); i++) sigaction(HeldSignals[i], &ActionBeforeSave[i], nullptr);
    for (size_t i = 0; i < HeldSignals.size(); i++)
      if (SignalArrived[i] != 0) raise(HeldSignals[i]);
  }
};

// --- names ---------------------------------------------------------------------

std::string FolderOf(const std::string& name) {
  std::string prefix = FolderPrefix(name);
  if (prefix.empty()) return ".";
  if (prefix == "/") return "/";
  return prefix.substr(0, prefix.size() - 1);
}

// The file a save writes: the font's name with every symbolic link followed,
// so that the link stays a link and its target gets the edits.
std::string FinalTarget(const std::string& name) {
  std::string path = name;
  for (int hops = 0; hops < 40; hops++) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::vector<char> link(static_cast<size_t>(info.st_size > 0 ? info.st_size : PATH_MAX) + 1);
    ssize_t n = readlink(path.c_str(), link.data(), link.size());
    if (n <= 0 || static_cast<size_t>(n) >= link.size()) return path;
    std::string to(link.data(), static_cast<size_t>(n));
    path = to[0] == '/' ? to : FolderPrefix(path) + to;
  }
  // A loop of links: the save below fails on it with ELOOP.
  return path;
}

bool SyncFolder(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool synced = fsync(fd) == 0 || errno == EINVAL;
  close(fd);
  return synced;
}

// The permission bits a new font gets when there is no font to take them from.
mode_t DefaultMode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Notes why the save failed; false, a failed save's result.
bool Fail(int error) {
  SaveProblem = std::string("save failed: ") + std::strerror(error);
  return false;
}

// Without a write permission the font is not replaced, though a rename in
// its folder would do it: root too is held to the font's own mode.
bool MayWriteFont(const std::string& path, const struct stat& info) {
  if (geteuid() == 0) return (info.st_mode & 0222) != 0;
  return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

// --- identity of the new file ----------------------------------------------------

// The names of a file's extended attributes; empty when it has none or its
// file system keeps none.
bool AttributeNames(int fd, std::vector<std::string>& names) {
  names.clear();
  ssize_t size = flistxattr(fd, nullptr, 0);
  if (size < 0) return errno == ENOTSUP;
  std::vector<char> list(static_cast<size_t>(size) + 1);
  size = flistxattr(fd, list.data(), list.size());
  if (size < 0) return false;
  for (ssize_t at = 0; at < size;) {
    std::string name(list.data() + at);
    at += static_cast<ssize_t>(name.size()) + 1;
    if (!name.empty()) names.push_back(name);
  }
  return true;
}

// Gives the new file exactly the font's extended attributes, its ACL among
// them; false when one cannot be set.
bool CopyAttributes(int font, int newFile) {
  std::vector<std::string> fontNames, newNames;
  if (!AttributeNames(font, fontNames) || !AttributeNames(newFile, newNames)) return false;
  // An ACL the folder hands every new file is not the font's.
  for (const std::string& name : newNames) {
    bool kept = false;
    for (const std::string& fontName : fontNames) kept = kept || fontName == name;
    if (!kept && fremovexattr(newFile, name.c_str()) != 0) return false;
  }
  for (const std::string& name : fontNames) {
    ssize_t size = fgetxattr(font, name.c_str(), nullptr, 0);
    if (size < 0) return false;
    std::vector<char> value(static_cast<size_t>(size) + 1);
    size = fgetxattr(font, name.c_str(), value.data(), value.size());
    if (size < 0 || fsetxattr(newFile, name.c_str(), value.data(), static_cast<size_t>(size), 0) != 0)
      return false;
  }
  return true;
}

// Makes the new file the font's in owner, group, attributes and mode; false
// when the saver may not, and the font must be saved in place to keep them.
bool TakeIdentity(int font, int newFile, const struct stat& fontInfo) {
  struct stat mine;
  if (fstat(newFile, &mine) != 0) return false;
  if ((mine.st_uid != fontInfo.st_uid || mine.st_gid != fontInfo.st_gid) &&
      fchown(newFile, fontInfo.st_uid, fontInfo.st_gid) != 0)
    return false;
  if (!CopyAttributes(font, newFile)) return false;
  // Last: a change of owner or ACL clears set-uid and set-gid again.
  mode_t mode = fontInfo.st_mode & 07777;
  if (fchmod(newFile, mode) != 0 || fstat(newFile, &mine) != 0) return false;
  // The kernel drops set-gid quietly for a group the saver is not in.
  return (mine.st_mode & 07777) == mode;
}

// --- the two ways to save ------------------------------------------------------

enum class Outcome { Saved, Failed, SaveInPlace };

// The new file beside the font, renamed over it.
Outcome SaveByRename(const std::string& target, int font, const struct stat* fontInfo,
                     const WriteFontContent& write, int16_t& backupDone) {
  std::string newName = HiddenNameBeside(target, ".new");
  int fd = mkostemp(&newName[0], O_CLOEXEC);
  if (fd < 0) {
    Fail(errno);
    return Outcome::Failed;
  }
  auto abandon = [&](int error) {
    close(fd);
    unlink(newName.c_str());
    if (error != 0) Fail(error);
  };
  if (fontInfo != nullptr ? !TakeIdentity(font, fd, *fontInfo) : fchmod(fd, DefaultMode()) != 0) {
    abandon(0);
    return Outcome::SaveInPlace;
  }
  if (!write(fd) || fsync(fd) != 0) {
    abandon(errno);
    return Outcome::Failed;
  }
  if (close(fd) != 0) {
    int error = errno;
    unlink(newName.c_str());
    Fail(error);
    return Outcome::Failed;
  }
  // Without the backup the original would be gone with the rename: no save.
  // Only a font named like its own backup has none to keep.
  if (backupDone == 0 && fontInfo != nullptr && BackupNameFor(target) != target &&
      MakeBackupOf(target) != 0) {
    int error = errno;
    unlink(newName.c_str());
    Fail(error);
    return Outcome::Failed;
  }
  backupDone = 1;
  if (std::rename(newName.c_str(), target.c_str()) != 0) {
    int error = errno;
    unlink(newName.c_str());
    Fail(error);
    return Outcome::Failed;
  }
  RememberPath(target);
  // The lock held on the font's old file would not be seen on the new one;
  // it follows the font whatever the folder's sync says.
  RelockFontFile();
  if (!SyncFolder(FolderOf(target))) {
    Fail(errno);
    return Outcome::Failed;
  }
  return Outcome::Saved;
}

// The font overwritten where it is, after a synced copy of it: the backup on
// the first save of the run, a hidden copy on later ones. A failure puts the
// copy's bytes back.
Outcome SaveInPlace(const std::string& target, const struct stat& checked, int32_t length,
                    const WriteFontContent& write, int16_t& backupDone) {
  // The name is the final target: a link put there since is not followed.
  int fd = open(target.c_str(), O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0) {
    Fail(errno);
    if (fd >= 0) close(fd);
    return Outcome::Failed;
  }
  if (!StillTheCheckedFont(info, checked)) {
    close(fd);
    return Outcome::Failed;
  }
  std::string backupName = BackupNameFor(target);
  // A font named like its own backup has none: its saves all use a hidden copy.
  bool first = backupDone == 0 && backupName != target;
  std::string copyName;
  int copy = MakeSyncedCopy(fd, info, first ? backupName : target, first ? ".new" : ".old", first, copyName);
  if (copy < 0) {
    Fail(errno);
    close(fd);
    return Outcome::Failed;
  }
  int32_t oldLength = static_cast<int32_t>(info.st_size);
  auto fail = [&](int error, bool dropCopy) {
    close(copy);
    if (dropCopy) unlink(copyName.c_str());
    close(fd);
    Fail(error);
    return Outcome::Failed;
  };

  if (first) {
    if (std::rename(copyName.c_str(), backupName.c_str()) != 0) return fail(errno, true);
    copyName = backupName;
    if (!SyncFolder(FolderOf(target))) return fail(errno, false);
  }
  backupDone = 1;

  if (lseek(fd, 0, SEEK_SET) != 0 || !write(fd) || ftruncate(fd, length) != 0 || fsync(fd) != 0) {
    int error = errno;
    bool restored = CopyStream(copy, fd, oldLength) && ftruncate(fd, oldLength) == 0 && fsync(fd) == 0;
    RememberPath(target);
    // Unrestored, the copy is the only whole font left: it stays, and says where.
    fail(error, restored && !first);
    if (!restored) SaveProblem += " (old font kept in " + copyName + ")";
    return Outcome::Failed;
  }
  close(copy);
  if (!first) unlink(copyName.c_str());
  RememberPath(target);
  if (close(fd) != 0) {
    Fail(errno);
    return Outcome::Failed;
  }
  return Outcome::Saved;
}

}  // namespace

void RememberFontOnDisk(const struct stat& opened) {
  FontOnDisk = IdentityOf(opened);
  WarnedChange = DiskIdentity();
}

void ForgetFontOnDisk() {
  FontOnDisk = DiskIdentity();
  WarnedChange = DiskIdentity();
  SaveProblem.clear();
}

bool SaveFontFile(const WriteFontContent& write, int32_t length, int16_t& backupDone) {
  SignalHold hold;
  SaveProblem.clear();
  std::string target = FinalTarget(FileName);

  struct stat info;
  bool exists = stat(target.c_str(), &info) == 0;
  if (!exists && errno != ENOENT) return Fail(errno);
  if (exists && !S_ISREG(info.st_mode)) return Fail(EINVAL);
  DiskIdentity now = exists ? IdentityOf(info) : MissingFont();
  if (FontOnDisk.Known && !SameIdentity(now, FontOnDisk) && !SameIdentity(now, WarnedChange)) {
    WarnedChange = now;
    SaveProblem = exists ? "font changed on disk: Save again to overwrite"
                         : "font gone from disk: Save again to write it anew";
    return false;
  }
  if (exists && !MayWriteFont(target, info)) return Fail(EACCES);

  Outcome outcome = Outcome::SaveInPlace;
  if (!exists || info.st_nlink <= 1) {
    int font = exists ? open(target.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC) : -1;
    if (exists && font < 0) return Fail(errno);
    struct stat opened;
    if (font >= 0 && fstat(font, &opened) != 0) {
      close(font);
      return Fail(errno);
    }
    if (font >= 0 && !StillTheCheckedFont(opened, info)) {
      close(font);
      return false;
    }
    outcome = SaveByRename(target, font, exists ? &info : nullptr, write, backupDone);
    if (font >= 0) close(font);
  }
  // A second name of the font would keep the old bytes after a rename.
  if (outcome == Outcome::SaveInPlace) outcome = SaveInPlace(target, info, length, write, backupDone);
  return outcome == Outcome::Saved;
}

void ReportProblem(const std::string& line) {
  ShowStatusLine(line.c_str());
  std::fprintf(stderr, "%s: %s\n", FileName.c_str(), line.c_str());
}

int16_t ReportSaveProblem() {
  ReportProblem(SaveProblem);
  return 1;
}

int16_t ReportSaveFailure(int error) {
  Fail(error);
  return ReportSaveProblem();
}
