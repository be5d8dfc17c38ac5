// Saving the font file: the change check, the new file that takes the font's
// identity and replaces it in one rename, the save in place through a synced
// new copy, a synced old copy and the marker that names them, the signals
// held while either runs, and the lines that report a save.
#include "fontfile/font_save.h"

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "core/glyph_views.h"
#include "fontfile/file_io.h"
#include "fontfile/font_file.h"
#include "fontfile/font_folder.h"
#include "fontfile/font_lock.h"
#include "fontfile/save_recovery.h"

std::string SaveProblem;
std::string SaveNotice;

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

// --- the save ---------------------------------------------------------------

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
bool MayWriteFont(const FontFolder& folder, const struct stat& info) {
  if (geteuid() == 0) return (info.st_mode & 0222) != 0;
  return faccessat(folder.Fd, folder.Base.c_str(), W_OK, AT_EACCESS) == 0;
}

// Notes a backup that could not be made: the old one named when it is in the
// way.
bool FailBackup(int error) {
  if (BackupProblem.empty()) return Fail(error);
  SaveProblem = "save failed: " + BackupProblem;
  return false;
}

// Notes a save done whose last step failed: the font is in place all the same.
void NoteSavedBut(const char* step, int error) {
  SaveProblem = std::string("saved, but ") + step + " failed: " + std::strerror(error);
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
Outcome SaveByRename(const FontFolder& folder, const std::string& target, int font, const struct stat* fontInfo,
                     const WriteFontContent& write, int16_t& backupDone) {
  std::string newName;
  int fd = CreateHiddenFile(folder, folder.Base, ".new", newName);
  if (fd < 0) {
    Fail(errno);
    return Outcome::Failed;
  }
  auto drop = [&]() { unlinkat(folder.Fd, newName.c_str(), 0); };
  auto abandon = [&](int error) {
    close(fd);
    drop();
    if (error != 0) Fail(error);
  };
  if (fontInfo == nullptr && fchmod(fd, DefaultMode()) != 0) {
    abandon(errno);
    return Outcome::Failed;
  }
  if (fontInfo != nullptr && !TakeIdentity(font, fd, *fontInfo)) {
    abandon(0);
    return Outcome::SaveInPlace;
  }
  if (!write(fd) || fsync(fd) != 0) {
    abandon(errno);
    return Outcome::Failed;
  }
  if (close(fd) != 0) {
    int error = errno;
    drop();
    Fail(error);
    return Outcome::Failed;
  }
  // Without the backup the original would be gone with the rename: no save.
  // Only a font named like its own backup has none to keep.
  if (backupDone == 0 && fontInfo != nullptr && BackupNameFor(folder.Base) != folder.Base &&
      MakeBackupIn(folder) != 0) {
    int error = errno;
    drop();
    FailBackup(error);
    return Outcome::Failed;
  }
  backupDone = 1;
  if (renameat(folder.Fd, newName.c_str(), folder.Fd, folder.Base.c_str()) != 0) {
    int error = errno;
    drop();
    Fail(error);
    return Outcome::Failed;
  }
  RememberPath(target);
  // The lock held on the font's old file would not be seen on the new one;
  // it follows the font whatever the folder's sync says.
  RelockFontFile();
  // The new font is in place: a sync that fails leaves it there, saved, but
  // not yet sure to survive the machine stopping.
  if (!SyncFontFolder(folder)) NoteSavedBut("syncing the folder", errno);
  return Outcome::Saved;
}

// The font overwritten where it is, so that a kill or a crash anywhere
// leaves what ends the save: first the whole new content in a synced hidden
// file, then a synced copy of the font (the backup on the first save of the
// run, a hidden copy on later ones), then the marker that names both, synced
// with the folder; only then is the font overwritten and synced, and the
// marker and copies go. A failure on the way puts the copy's bytes back.
Outcome SaveInPlace(const FontFolder& folder, const std::string& target, const struct stat& checked,
                    int32_t length, const WriteFontContent& write, int16_t& backupDone) {
  // The name is the final target: a link put there since is not followed.
  int fd = openat(folder.Fd, folder.Base.c_str(), O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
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
  if (info.st_size > INT32_MAX) {
    close(fd);
    Fail(EFBIG);
    return Outcome::Failed;
  }
  SaveMarker marker;
  marker.Font = folder.Base;
  marker.Device = info.st_dev;
  marker.Inode = info.st_ino;
  marker.NewLength = length;
  marker.OldLength = info.st_size;
  int renewed = -1, copy = -1;
  auto fail = [&](int error) {
    if (renewed >= 0) close(renewed);
    if (copy >= 0) close(copy);
    if (!marker.NewCopy.empty()) unlinkat(folder.Fd, marker.NewCopy.c_str(), 0);
    if (!marker.OldCopy.empty() && !marker.OldIsBackup) unlinkat(folder.Fd, marker.OldCopy.c_str(), 0);
    close(fd);
    Fail(error);
    return Outcome::Failed;
  };

  renewed = CreateHiddenFile(folder, folder.Base, ".new", marker.NewCopy);
  if (renewed < 0) return fail(errno);
  if (!GiveCopyMode(renewed, info) || !write(renewed) || ftruncate(renewed, length) != 0 || fsync(renewed) != 0 ||
      !ChecksumOf(renewed, length, marker.NewSum))
    return fail(errno);

  std::string backupName = BackupNameFor(folder.Base);
  // A font named like its own backup has none: its saves all use a hidden copy.
  bool first = backupDone == 0 && backupName != folder.Base;
  copy = MakeSyncedCopy(fd, info, folder, first ? backupName : folder.Base, first ? ".new" : ".old", marker.OldCopy);
  if (copy < 0) return fail(errno);
  if (!ChecksumOf(copy, marker.OldLength, marker.OldSum)) return fail(errno);
  if (first) {
    if (renameat(folder.Fd, marker.OldCopy.c_str(), folder.Fd, backupName.c_str()) != 0) {
      int error = errno;
      fail(error);
      SaveProblem = "save failed: cannot replace " + backupName + ": " + std::strerror(error);
      return Outcome::Failed;
    }
    marker.OldCopy = backupName;
    marker.OldIsBackup = true;
  }
  backupDone = 1;

  // Its sync is the folder's too: the copies' names and the backup's stand
  // before the font's first byte changes.
  int held = PutSaveMarker(folder, marker, info);
  if (held < 0) {
    int error = errno;
    fail(error);
    if (error == EEXIST) SaveProblem = "save failed: another save of this font has not ended";
    return Outcome::Failed;
  }

  if (lseek(fd, 0, SEEK_SET) != 0 || !CopyStream(renewed, fd, length, true) || ftruncate(fd, length) != 0 ||
      fsync(fd) != 0) {
    int error = errno;
    bool restored = CopyStream(copy, fd, static_cast<int32_t>(marker.OldLength)) &&
                    ftruncate(fd, marker.OldLength) == 0 && fsync(fd) == 0;
    RememberPath(target);
    if (restored) {
      DropSaveMarker(folder, held, marker);
      marker.NewCopy.clear();
      marker.OldCopy.clear();
      return fail(error);
    }
    // Unrestored, the marker stays to end the save at the next start, and
    // the copies with it.
    close(held);
    marker.NewCopy.clear();
    marker.OldCopy.clear();
    fail(error);
    SaveProblem += " (the font is part-written: the next start or save completes it)";
    return Outcome::Failed;
  }
  close(renewed);
  close(copy);
  DropSaveMarker(folder, held, marker);
  RememberPath(target);
  if (close(fd) != 0) NoteSavedBut("closing the font", errno);
  return Outcome::Saved;
}

// The save of the checked font (info, null when there is none) by one of
// the two ways.
bool SaveInFolder(const FontFolder& folder, const std::string& target, const struct stat* info,
                  const WriteFontContent& write, int32_t length, int16_t& backupDone) {
  if (info != nullptr && !MayWriteFont(folder, *info)) return Fail(EACCES);
  Outcome outcome = Outcome::SaveInPlace;
  if (info == nullptr || info->st_nlink <= 1) {
    int font = -1;
    if (info != nullptr) {
      font = openat(folder.Fd, folder.Base.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
      if (font < 0) return Fail(errno);
      struct stat opened;
      if (fstat(font, &opened) != 0) {
        close(font);
        return Fail(errno);
      }
      if (!StillTheCheckedFont(opened, *info)) {
        close(font);
        return false;
      }
    }
    outcome = SaveByRename(folder, target, font, info, write, backupDone);
    if (font >= 0) close(font);
  }
  // A second name of the font would keep the old bytes after a rename.
  if (outcome == Outcome::SaveInPlace) outcome = SaveInPlace(folder, target, *info, length, write, backupDone);
  return outcome == Outcome::Saved;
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
  SaveNotice.clear();
  std::string target = FinalTarget(FileName);
  // A save in place that another run left unended goes first: no backup and
  // no new save may start from a part-written font.
  Recovery recovery = RecoverInterruptedSave(target);
  SaveNotice = recovery.Line;
  if (recovery.Unfinished) {
    SaveProblem = "save failed: an interrupted save could not be ended";
    return false;
  }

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
  FontFolder folder;
  if (!OpenFontFolder(target, folder)) return Fail(errno);
  bool saved = SaveInFolder(folder, target, exists ? &info : nullptr, write, length, backupDone);
  CloseFontFolder(folder);
  return saved;
}

void ReportProblem(const std::string& line) {
  ShowLastingStatusLine(line.c_str());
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

int16_t ReportSave(bool saved) {
  if (!SaveNotice.empty()) ReportProblem(SaveNotice);
  if (!SaveProblem.empty()) ReportProblem(SaveProblem);
  return saved ? 0 : 1;
}

bool RecoverFontFile() {
  try {
    Recovery recovery = RecoverInterruptedSave(FileName);
    if (!recovery.Line.empty()) std::fprintf(stderr, "%s: %s\n", FileName.c_str(), recovery.Line.c_str());
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}
