// The marker of a save in place: writing it, reading and verifying it, and
// ending the save it names.
#include "fontfile/save_recovery.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sys/file.h>
#include <unistd.h>

#include "fontfile/file_io.h"
#include "fontfile/font_file.h"

namespace {

const char* const MarkerHeading = "glyf save in place 1\n";
// Far more than a marker of the longest names takes.
constexpr size_t LongestMarker = 8192;

std::string Decimal(uint64_t value) { return std::to_string(value); }

std::string Hex(uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIx64, value);
  return text;
}

// A name of any bytes, newlines included: its length, a colon, the bytes.
std::string Field(const std::string& text) { return Decimal(text.size()) + ":" + text; }

std::string MarkerText(const SaveMarker& marker) {
  std::string text = MarkerHeading;
  text += "font " + Field(marker.Font) + "\n";
  text += "file " + Decimal(marker.Device) + " " + Decimal(marker.Inode) + "\n";
  text += "new " + Field(marker.NewCopy) + " " + Decimal(static_cast<uint64_t>(marker.NewLength)) + " " +
          Hex(marker.NewSum) + "\n";
  text += "old " + Field(marker.OldCopy) + " " + Decimal(static_cast<uint64_t>(marker.OldLength)) + " " +
          Hex(marker.OldSum) + (marker.OldIsBackup ? " backup\n" : " copy\n");
  return text + "sum " + Hex(TextChecksum(text)) + "\n";
}

// Reads a marker's text from the front, exactly as MarkerText writes it.
struct MarkerReader {
  const std::string& Text;
  size_t At = 0;
  bool Good = true;

  void Expect(const std::string& literal) {
    Good = Good && Text.compare(At, literal.size(), literal) == 0;
    if (Good) At += literal.size();
  }
  uint64_t Number(int base) {
    uint64_t value = 0;
    size_t start = At;
    while (Good && At < Text.size() && At - start < 20) {
      char c = Text[At];
      int digit = c >= '0' && c <= '9' ? c - '0' : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (digit < 0) break;
      value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
      At++;
    }
    Good = Good && At > start;
    return value;
  }
  std::string Name() {
    uint64_t length = Number(10);
    Expect(":");
    Good = Good && length <= Text.size() - At && length > 0;
    if (!Good) return "";
    std::string name = Text.substr(At, static_cast<size_t>(length));
    At += static_cast<size_t>(length);
    return name;
  }
};

// What a marker's text is. It is written whole in one write and synced
// before the font's first byte changes, so one that does not end in its sum
// line was cut short by a kill or a crash before then, its font untouched;
// one that ends in a sum line it fails, or that this program cannot read,
// was damaged since, and its font may be part-written.
enum class MarkerState { Whole, CutShort, Damaged };

MarkerState ReadMarker(const std::string& text, SaveMarker& marker) {
  size_t sumAt = text.rfind("sum ");
  if (sumAt == std::string::npos) return MarkerState::CutShort;
  MarkerReader tail{text, sumAt + 4};
  uint64_t sum = tail.Number(16);
  tail.Expect("\n");
  if (!tail.Good || tail.At != text.size() || tail.At - sumAt != 4 + 16 + 1) return MarkerState::CutShort;
  if (sum != TextChecksum(text.substr(0, sumAt))) return MarkerState::Damaged;

  MarkerReader r{text};
  r.Expect(MarkerHeading);
  r.Expect("font ");
  marker.Font = r.Name();
  r.Expect("\nfile ");
  marker.Device = static_cast<dev_t>(r.Number(10));
  r.Expect(" ");
  marker.Inode = static_cast<ino_t>(r.Number(10));
  r.Expect("\nnew ");
  marker.NewCopy = r.Name();
  r.Expect(" ");
  marker.NewLength = static_cast<int64_t>(r.Number(10));
  r.Expect(" ");
  marker.NewSum = r.Number(16);
  r.Expect("\nold ");
  marker.OldCopy = r.Name();
  r.Expect(" ");
  marker.OldLength = static_cast<int64_t>(r.Number(10));
  r.Expect(" ");
  marker.OldSum = r.Number(16);
  marker.OldIsBackup = r.Good && text.compare(r.At, 7, " backup") == 0;
  r.Expect(marker.OldIsBackup ? " backup\n" : " copy\n");
  return r.Good && r.At == sumAt ? MarkerState::Whole : MarkerState::Damaged;
}

// True when the file holds exactly length bytes of that sum.
bool Holds(int fd, int64_t length, uint64_t sum) {
  struct stat info;
  uint64_t got = 0;
  return fd >= 0 && fstat(fd, &info) == 0 && info.st_size == length && ChecksumOf(fd, length, got) && got == sum;
}

// True when every byte of the font is the new content's or the old one's at
// its place, and its length lies between theirs: what an overwrite of the
// old content by the new, stopped anywhere, leaves, and nothing written
// since does.
bool IsPartWritten(int font, int newCopy, int oldCopy, const SaveMarker& marker) {
  struct stat info;
  if (fstat(font, &info) != 0) return false;
  int64_t shorter = marker.NewLength < marker.OldLength ? marker.NewLength : marker.OldLength;
  int64_t longer = marker.NewLength < marker.OldLength ? marker.OldLength : marker.NewLength;
  if (info.st_size < shorter || info.st_size > longer) return false;
  std::unique_ptr<uint8_t[]> pieces(new (std::nothrow) uint8_t[3 * static_cast<size_t>(CopyBufferBytes)]);
  if (pieces == nullptr) return false;
  uint8_t *now = pieces.get(), *renewed = now + CopyBufferBytes, *old = renewed + CopyBufferBytes;
  for (int64_t at = 0; at < info.st_size; at += CopyBufferBytes) {
    size_t piece = info.st_size - at > CopyBufferBytes ? CopyBufferBytes : static_cast<size_t>(info.st_size - at);
    size_t n = 0, o = 0, f = 0;
    bool readNew = static_cast<bool>(ReadUpTo(newCopy, renewed, piece, at, n));
    bool readOld = static_cast<bool>(ReadUpTo(oldCopy, old, piece, at, o));
    if (!ReadUpTo(font, now, piece, at, f) || f != piece || !readNew || !readOld) return false;
    for (size_t k = 0; k < piece; k++)
      if (!((k < n && now[k] == renewed[k]) || (k < o && now[k] == old[k]))) return false;
  }
  return true;
}

OwnedFd OpenCopy(const FontFolder& folder, const std::string& name) {
  return OwnedFd(openat(folder.Fd.Get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
}

// Locks the marker open in held, waiting for a live save that holds it;
// true when the file locked is still the one of that name (a save that
// ended meanwhile took its marker away, and another may have put a new one
// there).
bool LockedAsNamed(const FontFolder& folder, const std::string& name, const OwnedFd& held) {
  while (flock(held.Get(), LOCK_EX) != 0 && errno == EINTR) {
  }
  struct stat locked, named;
  return fstat(held.Get(), &locked) == 0 &&
         fstatat(folder.Fd.Get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && locked.st_dev == named.st_dev &&
         locked.st_ino == named.st_ino && S_ISREG(locked.st_mode);
}

// The marker open and locked as held, once no live save holds it; fails
// when there is none (ENOENT) or it cannot be read.
FileResult HoldMarker(const FontFolder& folder, const std::string& name, OwnedFd& held) {
  for (int tries = 0; tries < 20; tries++) {
    held = OpenCopy(folder, name);
    if (!held.IsOpen()) return SystemFailure(errno);
    if (LockedAsNamed(folder, name, held)) return FileResult();
    held.Close();
  }
  return SystemFailure(ENOENT);
}

// Removes the marker; the line gets why, when it cannot be.
void RemoveMarker(const FontFolder& folder, const std::string& name, Recovery& result) {
  if (unlinkat(folder.Fd.Get(), name.c_str(), 0) != 0 && errno != ENOENT)
    result.Line += "; its marker " + name + " cannot be removed: " + std::strerror(errno);
  SyncFontFolder(folder);
}

// Removes the hidden copies the marker names, once it is gone: never the
// backup, and no name that a save of this font does not make, so that no
// marker takes another file of the folder with it.
void RemoveCopies(const FontFolder& folder, const SaveMarker& marker) {
  if (IsHiddenFileName(folder.Base, ".new", marker.NewCopy)) unlinkat(folder.Fd.Get(), marker.NewCopy.c_str(), 0);
  if (!marker.OldIsBackup && IsHiddenFileName(folder.Base, ".old", marker.OldCopy))
    unlinkat(folder.Fd.Get(), marker.OldCopy.c_str(), 0);
}

// Ends the save the verified marker names.
Recovery EndSave(const FontFolder& folder, const std::string& markerName, const SaveMarker& marker) {
  Recovery result;
  auto unfinished = [&](const std::string& why) {
    result.Line = "an interrupted save could not be ended (" + why + "): the font may be part-written; " +
                  marker.NewCopy + " holds the new font, " + marker.OldCopy + " the old one, " + markerName +
                  " says so";
    result.Unfinished = true;
    return result;
  };
  // The marker, and the copies it names, go with the line said.
  auto ended = [&](const std::string& line) {
    result.Line = line;
    RemoveMarker(folder, markerName, result);
    RemoveCopies(folder, marker);
    return result;
  };
  OwnedFd font(openat(folder.Fd.Get(), folder.Base.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat info;
  if (!font.IsOpen() && errno != ENOENT) return unfinished("the font: " + SystemFailure(errno).Reason);
  if (!font.IsOpen() || fstat(font.Get(), &info) != 0 || info.st_dev != marker.Device || info.st_ino != marker.Inode) {
    font.Close();
    return ended("a stale save marker was removed: the font is not the file it names");
  }
  OwnedFd renewed = OpenCopy(folder, marker.NewCopy), old = OpenCopy(folder, marker.OldCopy);
  bool newWhole = Holds(renewed.Get(), marker.NewLength, marker.NewSum);
  bool oldWhole = Holds(old.Get(), marker.OldLength, marker.OldSum);
  bool isNew = Holds(font.Get(), marker.NewLength, marker.NewSum);
  bool isOld = !isNew && Holds(font.Get(), marker.OldLength, marker.OldSum);
  // The copies are closed before the marker and they go.
  auto closeAll = [&]() {
    font.Close();
    renewed.Close();
    old.Close();
  };
  if (!isNew && !isOld && newWhole && oldWhole && !IsPartWritten(font.Get(), renewed.Get(), old.Get(), marker)) {
    closeAll();
    return ended("a stale save marker was removed: the font was written since");
  }
  FileResult written;
  std::string line;
  if (isNew || (newWhole && (written = WriteOver(font.Get(), renewed.Get(), marker.NewLength)))) {
    line = "an interrupted save was completed";
  } else if (isOld) {
    line = "an interrupted save left the font as it was";
  } else if (oldWhole && (written = WriteOver(font.Get(), old.Get(), marker.OldLength))) {
    line = "an interrupted save was undone: the font is as it was before it";
  } else {
    closeAll();
    return unfinished(newWhole || oldWhole ? written.Reason : "neither copy is whole");
  }
  closeAll();
  result.EndedNewCopy = marker.NewCopy;
  return ended(line);
}

Recovery RecoverIn(const FontFolder& folder) {
  Recovery result;
  std::string markerName = SaveMarkerName(folder.Base);
  // A marker that cannot be read stays, and stops every save until dealt with.
  auto unreadable = [&](const FileResult& why) {
    result.Line = "an interrupted save may have left the font part-written: " + markerName + ": " + why.Reason;
    result.Unfinished = true;
    return result;
  };
  OwnedFd held;
  if (FileResult locked = HoldMarker(folder, markerName, held); !locked) {
    if (locked.Error == ENOENT || locked.Error == ENOTDIR) return result;
    return unreadable(locked);
  }
  std::string text(LongestMarker + 1, '\0');
  size_t got = 0;
  if (FileResult read = ReadUpTo(held.Get(), &text[0], text.size(), 0, got); !read) return unreadable(read);
  text.resize(got);
  SaveMarker marker;
  MarkerState state = ReadMarker(text, marker);
  if (state == MarkerState::CutShort) {
    result.Line = "an interrupted save left the font as it was";
    RemoveMarker(folder, markerName, result);
  } else if (state == MarkerState::Damaged) {
    // The copies it names stay with it, for whoever mends the font by hand.
    result.Line = "an interrupted save could not be ended (its marker is damaged): the font may be part-written; " +
                  markerName + " names the copies that hold the new font and the old one";
    result.Unfinished = true;
  } else if (marker.Font == folder.Base) {
    result = EndSave(folder, markerName, marker);
  }
  // Another font's, whose name gives the same short hidden name: not ours.
  return result;
}

}  // namespace

std::string SaveMarkerName(const std::string& base) { return HiddenNameIn(base, ".saving"); }

FileResult PutSaveMarker(const FontFolder& folder, const SaveMarker& marker, const struct stat& font, OwnedFd& held) {
  std::string name = SaveMarkerName(folder.Base), text = MarkerText(marker);
  for (int tries = 0; tries < 20; tries++) {
    held = OwnedFd(openat(folder.Fd.Get(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!held.IsOpen()) return SystemFailure(errno);
    // A start that looked at it while it was empty took it away as unfinished.
    if (!LockedAsNamed(folder, name, held)) {
      held.Close();
      continue;
    }
    FileResult put = GiveCopyMode(held.Get(), font);
    if (put) put = WriteFully(held.Get(), text.data(), text.size());
    if (put) put = SystemResult(fsync(held.Get()) == 0);
    if (put) put = SyncFontFolder(folder);
    if (put) return put;
    unlinkat(folder.Fd.Get(), name.c_str(), 0);
    held.Close();
    return put;
  }
  return SystemFailure(EEXIST);
}

void DropSaveMarker(const FontFolder& folder, OwnedFd held, const SaveMarker& marker) {
  // Gone first: a marker must never outlast the copies it names.
  unlinkat(folder.Fd.Get(), SaveMarkerName(folder.Base).c_str(), 0);
  SyncFontFolder(folder);
  held.Close();
  RemoveCopies(folder, marker);
}

Recovery RecoverInterruptedSave(const std::string& name) {
  FontFolder folder;
  if (!OpenFontFolder(FinalTarget(name), folder)) return Recovery();
  return RecoverIn(folder);
}
