// Saving the font file: the change check, the new file that takes the font's
// identity and replaces it in one rename, the save in place through a synced
// new copy, a synced old copy and the marker that names them, the signals
// held while either runs, and the lines that say what went wrong.
#include "fontfile/font_save.h"

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "fontfile/file_io.h"
#include "fontfile/font_file.h"
#include "fontfile/font_folder.h"
#include "fontfile/font_lock.h"
#include "fontfile/owned_fd.h"
#include "fontfile/save_recovery.h"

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
// The new copy named by the marker of this run's save in place that failed
// part-written; empty when there is none. The font as the ending of that
// save leaves it is this run's own write, not someone else's change.
std::string UnendedSave;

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
// one put in its name since; failed, with the change noted as someone
// else's, when it is not.
FileResult StillTheCheckedFont(const struct stat& opened, const struct stat& checked) {
  if (SameIdentity(IdentityOf(opened), IdentityOf(checked))) return FileResult();
  WarnedChange = IdentityOf(opened);
  return Failure("font changed on disk: Save again to overwrite");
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

// Why a save failed for the system's reason error.
FileResult SaveFailed(int error) { return SaveFailure(SystemFailure(error)); }

// Without a write permission the font is not replaced, though a rename in
// its folder would do it: root too is held to the font's own mode.
bool MayWriteFont(const FontFolder& folder, const struct stat& info) {
  if (geteuid() == 0) return (info.st_mode & 0222) != 0;
  return faccessat(folder.Fd.Get(), folder.Base.c_str(), W_OK, AT_EACCESS) == 0;
}

// A save done whose last step failed: the font is in place all the same.
FileResult SavedBut(const char* step, const FileResult& why) {
  return Failure(std::string("saved, but ") + step + " failed: " + why.Reason, why.Error);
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

enum class Way { Saved, Failed, SaveInPlace };

// How one way of saving went, and why it failed.
struct Attempt {
  Way Outcome = Way::Failed;
  FileResult Problem;
};

Attempt Failed(FileResult why) { return Attempt{Way::Failed, std::move(why)}; }

// The new file beside the font, renamed over it.
Attempt SaveByRename(const FontFolder& folder, const std::string& name, const std::string& target, int font,
                     const struct stat* fontInfo, const WriteFontContent& write, int16_t& backupDone) {
  std::string newName;
  OwnedFd fd;
  if (FileResult made = CreateHiddenFile(folder, folder.Base, ".new", fd, newName); !made)
    return Failed(SaveFailure(made));
  // The new file goes, closed first, with anything that fails before the rename.
  auto abandon = [&](const FileResult& why) {
    fd.Close();
    unlinkat(folder.Fd.Get(), newName.c_str(), 0);
    return Failed(why);
  };
  if (fontInfo == nullptr && fchmod(fd.Get(), DefaultMode()) != 0) return abandon(SaveFailed(errno));
  if (fontInfo != nullptr && !TakeIdentity(font, fd.Get(), *fontInfo)) {
    abandon(FileResult());
    return Attempt{Way::SaveInPlace, FileResult()};
  }
  FileResult written = write(fd.Get());
  if (written) written = SystemResult(fsync(fd.Get()) == 0);
  if (!written) return abandon(SaveFailure(written));
  // A close can be the first to hear of bytes that never reached the disk.
  if (FileResult closed = fd.Close(); !closed) return abandon(SaveFailure(closed));
  // Without the backup the original would be gone with the rename: no save.
  // Only a font named like its own backup has none to keep.
  if (backupDone == 0 && fontInfo != nullptr && BackupNameFor(folder.Base) != folder.Base) {
    if (FileResult backup = MakeBackupIn(folder); !backup) return abandon(SaveFailure(backup));
  }
  backupDone = 1;
  if (renameat(folder.Fd.Get(), newName.c_str(), folder.Fd.Get(), folder.Base.c_str()) != 0)
    return abandon(SaveFailed(errno));
  RememberPath(target);
  // The lock held on the font's old file would not be seen on the new one;
  // it follows the font whatever the folder's sync says.
  RelockFontFile(name);
  // The new font is in place: a sync that fails leaves it there, saved, but
  // not yet sure to survive the machine stopping.
  if (FileResult synced = SyncFontFolder(folder); !synced)
    return Attempt{Way::Saved, SavedBut("syncing the folder", synced)};
  return Attempt{Way::Saved, FileResult()};
}

// How far a content written from offset 0 reached: its length, for a
// content made in pieces that no one counted before.
FileResult LengthWritten(int fd, int32_t& length) {
  off_t end = lseek(fd, 0, SEEK_CUR);
  if (end < 0) return SystemFailure(errno);
  if (end > INT32_MAX) return SystemFailure(EFBIG);
  length = static_cast<int32_t>(end);
  return FileResult();
}

// The font overwritten where it is, so that a kill or a crash anywhere
// leaves what ends the save: first the whole new content in a synced hidden
// file, then a synced copy of the font (the backup on the first save of the
// run, a hidden copy on later ones), then the marker that names both, synced
// with the folder; only then is the font overwritten and synced, and the
// marker and copies go. A failure on the way puts the copy's bytes back.
Attempt SaveInPlace(const FontFolder& folder, const std::string& target, const struct stat& checked,
                    int32_t length, const WriteFontContent& write, int16_t& backupDone) {
  // The name is the final target: a link put there since is not followed.
  OwnedFd fd(openat(folder.Fd.Get(), folder.Base.c_str(), O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  struct stat info;
  if (!fd.IsOpen() || fstat(fd.Get(), &info) != 0) return Failed(SaveFailed(errno));
  if (FileResult same = StillTheCheckedFont(info, checked); !same) return Failed(same);
  if (info.st_size > INT32_MAX) return Failed(SaveFailed(EFBIG));
  SaveMarker marker;
  marker.Font = folder.Base;
  marker.Device = info.st_dev;
  marker.Inode = info.st_ino;
  marker.OldLength = info.st_size;
  OwnedFd renewed, copy;
  // Everything made on the way goes, but the backup, and the font is closed.
  auto fail = [&](const FileResult& why) {
    renewed.Close();
    copy.Close();
    if (!marker.NewCopy.empty()) unlinkat(folder.Fd.Get(), marker.NewCopy.c_str(), 0);
    if (!marker.OldCopy.empty() && !marker.OldIsBackup) unlinkat(folder.Fd.Get(), marker.OldCopy.c_str(), 0);
    fd.Close();
    return Failed(why);
  };

  if (FileResult made = CreateHiddenFile(folder, folder.Base, ".new", renewed, marker.NewCopy); !made)
    return fail(SaveFailure(made));
  FileResult ready = GiveCopyMode(renewed.Get(), info);
  if (ready) ready = write(renewed.Get());
  if (ready && length < 0) ready = LengthWritten(renewed.Get(), length);
  marker.NewLength = length;
  if (ready) ready = SystemResult(ftruncate(renewed.Get(), length) == 0);
  if (ready) ready = SystemResult(fsync(renewed.Get()) == 0);
  if (ready) ready = ChecksumOf(renewed.Get(), length, marker.NewSum);
  if (!ready) return fail(SaveFailure(ready));

  std::string backupName = BackupNameFor(folder.Base);
  // A font named like its own backup has none: its saves all use a hidden copy.
  bool first = backupDone == 0 && backupName != folder.Base;
  ready = MakeSyncedCopy(fd.Get(), info, folder, first ? backupName : folder.Base, first ? ".new" : ".old", copy,
                         marker.OldCopy);
  if (ready) ready = ChecksumOf(copy.Get(), marker.OldLength, marker.OldSum);
  if (!ready) return fail(SaveFailure(ready));
  if (first) {
    if (renameat(folder.Fd.Get(), marker.OldCopy.c_str(), folder.Fd.Get(), backupName.c_str()) != 0) {
      return fail(SaveFailure(CannotReplace(backupName, errno)));
    }
    marker.OldCopy = backupName;
    marker.OldIsBackup = true;
  }
  backupDone = 1;

  // Its sync is the folder's too: the copies' names and the backup's stand
  // before the font's first byte changes.
  OwnedFd held;
  if (FileResult put = PutSaveMarker(folder, marker, info, held); !put) {
    if (put.Error == EEXIST) return fail(Failure("save failed: another save of this font has not ended", EEXIST));
    return fail(SaveFailure(put));
  }

  FileResult over = WriteOver(fd.Get(), renewed.Get(), length);
  if (!over) {
    bool restored = static_cast<bool>(WriteOver(fd.Get(), copy.Get(), marker.OldLength));
    RememberPath(target);
    if (restored) {
      DropSaveMarker(folder, std::move(held), marker);
      marker.NewCopy.clear();
      marker.OldCopy.clear();
      return fail(SaveFailure(over));
    }
    // Unrestored, the marker stays to end the save at the next start, and
    // the copies with it.
    UnendedSave = marker.NewCopy;
    held.Close();
    marker.NewCopy.clear();
    marker.OldCopy.clear();
    FileResult why = SaveFailure(over);
    why.Reason += " (the font is part-written: the next start or save completes it)";
    return fail(why);
  }
  renewed.Close();
  copy.Close();
  DropSaveMarker(folder, std::move(held), marker);
  RememberPath(target);
  if (FileResult closed = fd.Close(); !closed) return Attempt{Way::Saved, SavedBut("closing the font", closed)};
  return Attempt{Way::Saved, FileResult()};
}

// The save of the checked font (info, null when there is none) by one of
// the two ways.
Attempt SaveInFolder(const FontFolder& folder, const std::string& name, const std::string& target,
                     const struct stat* info, const WriteFontContent& write, int32_t length, int16_t& backupDone) {
  if (info != nullptr && !MayWriteFont(folder, *info)) return Failed(SaveFailed(EACCES));
  Attempt attempt{Way::SaveInPlace, FileResult()};
  if (info == nullptr || info->st_nlink <= 1) {
    OwnedFd font;
    if (info != nullptr) {
      font = OwnedFd(openat(folder.Fd.Get(), folder.Base.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
      if (!font.IsOpen()) return Failed(SaveFailed(errno));
      struct stat opened;
      if (fstat(font.Get(), &opened) != 0) return Failed(SaveFailed(errno));
      if (FileResult same = StillTheCheckedFont(opened, *info); !same) return Failed(same);
    }
    attempt = SaveByRename(folder, name, target, font.Get(), info, write, backupDone);
  }
  // A second name of the font would keep the old bytes after a rename.
  if (attempt.Outcome == Way::SaveInPlace) attempt = SaveInPlace(folder, target, *info, length, write, backupDone);
  return attempt;
}

}  // namespace

void RememberFontOnDisk(const struct stat& opened) {
  FontOnDisk = IdentityOf(opened);
  WarnedChange = DiskIdentity();
}

void ForgetFontOnDisk() {
  FontOnDisk = DiskIdentity();
  WarnedChange = DiskIdentity();
  UnendedSave.clear();
}

FileResult SaveFailure(const FileResult& why) { return Failure("save failed: " + why.Reason, why.Error); }

SaveResult SaveFontFile(const std::string& name, const WriteFontContent& write, int32_t length,
                        int16_t& backupDone) {
  SignalHold hold;
  SaveResult save;
  auto fail = [&save](FileResult why) {
    save.Problem = std::move(why);
    return save;
  };
  std::string target = FinalTarget(name);
  // A save in place that another run left unended goes first: no backup and
  // no new save may start from a part-written font.
  Recovery recovery = RecoverInterruptedSave(target);
  save.Notice = recovery.Line;
  if (!recovery.EndedNewCopy.empty() && recovery.EndedNewCopy == UnendedSave) RememberPath(target);
  if (!recovery.Unfinished) UnendedSave.clear();
  if (recovery.Unfinished) return fail(Failure("save failed: an interrupted save could not be ended"));

  struct stat info;
  bool exists = stat(target.c_str(), &info) == 0;
  if (!exists && errno != ENOENT) return fail(SaveFailed(errno));
  if (exists && !S_ISREG(info.st_mode)) return fail(SaveFailed(EINVAL));
  DiskIdentity now = exists ? IdentityOf(info) : MissingFont();
  if (FontOnDisk.Known && !SameIdentity(now, FontOnDisk) && !SameIdentity(now, WarnedChange)) {
    WarnedChange = now;
    return fail(Failure(exists ? "font changed on disk: Save again to overwrite"
                               : "font gone from disk: Save again to write it anew"));
  }
  FontFolder folder;
  if (FileResult opened = OpenFontFolder(target, folder); !opened) return fail(SaveFailure(opened));
  Attempt attempt = SaveInFolder(folder, name, target, exists ? &info : nullptr, write, length, backupDone);
  save.Saved = attempt.Outcome == Way::Saved;
  save.Problem = attempt.Problem;
  return save;
}
