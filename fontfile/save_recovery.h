// A save in place that can always be ended: the marker it writes down before
// it overwrites the font (where the whole new content and the whole old one
// lie, with their lengths and checksums), and the ending of a save whose
// saver died, which every start of an editor and every read or write of a
// font by glyftool looks for first. The marker lies beside the font under a
// name that follows from the font's name alone, verifies itself, and is held
// locked by its saver while the save runs.
#pragma once

#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

#include "fontfile/file_result.h"
#include "fontfile/font_folder.h"
#include "fontfile/owned_fd.h"

// What a save in place writes down before the font's first byte changes.
struct SaveMarker {
  // The font's name in its folder, and its file.
  std::string Font;
  dev_t Device = 0;
  ino_t Inode = 0;
  // The new content, whole and synced, under a hidden name.
  std::string NewCopy;
  int64_t NewLength = 0;
  uint64_t NewSum = 0;
  // The font as it was: its backup (which stays), or a hidden copy.
  std::string OldCopy;
  int64_t OldLength = 0;
  uint64_t OldSum = 0;
  bool OldIsBackup = false;
};

// The marker's name beside the font of that name.
std::string SaveMarkerName(const std::string& base);

// Writes the marker beside the font (status font, whose mode it takes as a
// copy does), syncs it and the folder, and gives it open as held, locked for
// as long as the save keeps it open. On failure (errno EEXIST: another
// save's marker is there) no marker is left.
FileResult PutSaveMarker(const FontFolder& folder, const SaveMarker& marker, const struct stat& font, OwnedFd& held);

// Ends a save that ended: the marker goes (its removal synced) and its lock
// with held, then the copies it names, but for a backup.
void DropSaveMarker(const FontFolder& folder, OwnedFd held, const SaveMarker& marker);

struct Recovery {
  // What was done, for the user; empty when there was nothing to do.
  std::string Line;
  // A marker stays that could not be acted on: the font may be part-written,
  // so nothing may be saved or backed up from it.
  bool Unfinished = false;
  // The new copy named by the marker of the save that was ended, the font
  // now as the ending left it; empty when the font was not acted on. A run
  // knows its own save by it.
  std::string EndedNewCopy;
};

// Looks beside the font (name, its links followed) for the marker of a save
// in place whose saver is gone, and ends the save: the font gets the new
// content, or where that copy is not whole the old one, synced, and the
// marker and the hidden copies go. A marker that was never finished (cut
// short: the font is then untouched) is removed; one damaged since it was
// whole, or that cannot be read, is kept with its copies as unfinished;
// one whose font is another file or has changed since is not acted on, and
// removed with the hidden copies it names. Only names a save of this font
// makes are removed as copies, and never the backup. Waits while a live
// save holds its marker.
Recovery RecoverInterruptedSave(const std::string& name);
