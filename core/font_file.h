// The font file on disk: opening it for reading, its name for the run, and
// the one-time backup that keeps the font as it was before the run's first
// save. Saving itself is font_save.h's.
#pragma once

#include <cstdio>
#include <string>
#include <sys/stat.h>

// Opens a font file for reading: null when it cannot be opened or is not a
// regular file. Never waits: a FIFO would otherwise block the open until
// something writes to it.
std::FILE* OpenFontFile(const std::string& name);

// The font file's name as given on the command line, and the backup name
// that MakeBackup derives from it.
extern std::string FileName;
extern std::string BackupName;

// The backup name of a font file: the extension replaced by ".bak".
std::string BackupNameFor(const std::string& fileName);

// The folder part of a name, with its last "/"; empty for a bare name.
std::string FolderPrefix(const std::string& name);

// A hidden name beside the file, NAME to .NAME + kind + "-XXXXXX", for
// mkstemp to make unique.
std::string HiddenNameBeside(const std::string& name, const char* kind);

// A synced copy of the font open as in (whose status is font), under a new
// hidden name beside near (HiddenNameBeside(near, kind)), returned in name.
// A backup takes the font's mode, and its group where the saver may give it
// that, else only the owner's bits, so that the saver's own group gets no
// access the font did not give it; any other copy is the saver's alone.
// Returns the copy open for reading and writing, or -1 with errno set and
// nothing left behind.
int MakeSyncedCopy(int in, const struct stat& font, const std::string& near, const char* kind, bool asBackup,
                   std::string& name);

// Gives the current bytes of the font file named the backup name, replacing
// any older backup: a second name of the same file where the file system has
// hard links, else a synced copy; the font keeps its own name throughout.
// Returns 0 on success, -1 with errno set.
int MakeBackupOf(const std::string& font);
// The same for FileName, with BackupName set.
int MakeBackup();
