// Saving a font file so that it is never lost, never reported saved when it
// is not, and keeps what makes it the user's file.
//
// The usual way: the new content goes to a new file beside the font, which
// takes the font's owner, group, mode and extended attributes (its ACL among
// them), is synced, and replaces the font in one rename, after the one-time
// backup of the first save of a run. Where the new file cannot take the
// font's identity (a font owned by someone else), or the font has more than
// one name (hard links), the font is overwritten in place instead, after the
// new content and a copy of the old (the backup on the first save, a hidden
// copy later) are synced beside it and a marker names them
// (save_recovery.h): a kill or a crash mid-way leaves what the next start
// ends the save with, and any failure puts the old copy's bytes back. A
// symbolic link is followed and its final target saved, with the backup
// beside the target. Everything is reached through the font's folder, by
// names in it, so a font at the end of a long path saves as any other.
//
// A font that someone else changed since this run last read or wrote it is
// not overwritten until Save is pressed again with the font as it now is.
// While a save runs, SIGINT, SIGTERM, SIGHUP and SIGQUIT wait for its end.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <sys/stat.h>

#include "fontfile/file_result.h"

// Writes the font's new content into fd from offset 0.
using WriteFontContent = std::function<FileResult(int fd)>;

// Notes the font as this run read it: its status taken when it was opened,
// before the read, so that a change made while it was read shows as one.
void RememberFontOnDisk(const struct stat& opened);
// As a new run starts: nothing read yet.
void ForgetFontOnDisk();

// What a save came to, in the words its callers say to the user.
struct SaveResult {
  // True when the font holds the new content.
  bool Saved = false;
  // Not saved: why, the font then as it was ("save failed: REASON", "font
  // changed on disk: ..."). Saved: the last step that failed with the font
  // in place ("saved, but ..."), else done.
  FileResult Problem;
  // What the save found and did before it began: an interrupted save
  // ended; empty when nothing.
  std::string Notice;
};

// Saves the font of that name with what write produces, length bytes (a
// negative length: as many as write wrote, for content made in pieces). On
// the first save of a run (backupDone 0) the old font is kept under its
// backup name and backupDone becomes 1. First ends a save in place that
// another run left unended (the Notice says so).
SaveResult SaveFontFile(const std::string& name, const WriteFontContent& write, int32_t length,
                        int16_t& backupDone);

// The line that says a save did not happen for that reason: "save failed:
// REASON", as SaveFontFile says it, for a save that fails before it begins.
FileResult SaveFailure(const FileResult& why);
