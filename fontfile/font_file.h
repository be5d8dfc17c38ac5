// The font file on disk: opening it for reading, its name for the run, and
// the one-time backup that keeps the font as it was before the run's first
// save. Saving itself is font_save.h's.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/stat.h>

// Opens a font file for reading: null when it cannot be opened or is not a
// regular file. Never waits: a FIFO would otherwise block the open until
// something writes to it.
std::FILE* OpenFontFile(const std::string& name);
// Why the last OpenFontFile found no font to read (the system's reason, or
// that the name is no regular file); null after one that opened.
extern const char* FontOpenFailure;

// The first count bytes of a font file (fewer when it is shorter), through
// OpenFontFile; length is the file's whole length. False when it cannot be
// opened or read.
bool ReadFontFileStart(const std::string& name, uint8_t* bytes, size_t count, size_t& read, int64_t& length);

// The font file's name as given on the command line, and the backup name
// that MakeBackup derives from it.
extern std::string FileName;
extern std::string BackupName;

// The name with the extension of its last part replaced by extension
// (".bak"), or extension added where it has none.
std::string WithExtension(const std::string& fileName, const char* extension);

// The backup name of a font file: the extension replaced by ".bak".
std::string BackupNameFor(const std::string& fileName);

// The folder part of a name, with its last "/"; empty for a bare name.
std::string FolderPrefix(const std::string& name);

struct FontFolder;

// Gives a copy of the font (status font), open as copy and owned by the
// saver, the font's group where the saver may give it that, and a mode that
// lets nobody more read or write it than the font does: the font's bits,
// but with another group the group's bits only where others have them too.
// False with errno set.
bool GiveCopyMode(int copy, const struct stat& font);

// A synced copy of the font open as in (whose status is font), as a new
// hidden file beside near in the folder (CreateHiddenFile(folder, near,
// kind)), its name returned in name, its mode given by GiveCopyMode. Returns
// the copy open for reading and writing, or -1 with errno set and nothing
// left behind.
int MakeSyncedCopy(int in, const struct stat& font, const FontFolder& folder, const std::string& near,
                   const char* kind, std::string& name);

// Gives the current bytes of the font in the folder (folder.Base) its backup
// name there, replacing any older backup: a second name of the same file
// where the file system has hard links, else a synced copy; the font keeps
// its own name throughout. Returns 0 on success, -1 with errno set; a backup
// that cannot be replaced sets BackupProblem to "cannot replace NAME.bak:
// REASON".
int MakeBackupIn(const FontFolder& folder);
// The same for the font of that name.
int MakeBackupOf(const std::string& font);
// The same for FileName, with BackupName set.
int MakeBackup();

// Why the last backup could not be made, when it is its old file's fault;
// empty otherwise.
extern std::string BackupProblem;
