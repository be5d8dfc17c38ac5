// The font file on disk: opening it for reading, the names that follow from
// its name, and the one-time backup that keeps the font as it was before a
// run's first save. Saving itself is font_save.h's.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/stat.h>

#include "fontfile/file_result.h"
#include "fontfile/owned_fd.h"

// Opens a font file for reading, as file: fails when it cannot be opened or
// is not a regular file (the system's reason, or "not a regular file").
// Never waits: a FIFO would otherwise block the open until something writes
// to it.
FileResult OpenFontFile(const std::string& name, std::FILE*& file);

// The first count bytes of a font file (read of them, fewer when it is
// shorter), through OpenFontFile; length is the file's whole length. Fails
// when it cannot be opened or read.
FileResult ReadFontFileStart(const std::string& name, uint8_t* bytes, size_t count, size_t& read, int64_t& length);

// The name with the extension of its last part replaced by extension
// (".bak"), or extension added where it has none.
std::string WithExtension(const std::string& fileName, const char* extension);

// A file name as one word of a command the user can paste into a shell: as
// it is where it holds only characters no shell reads, else in single
// quotes; a name starting with "-" (but "-" itself, standard input or
// output) after "./", so that it is no option.
std::string AsShellWord(const std::string& fileName);

// The backup name of a font file: the extension replaced by ".bak", the
// name's stem cut short where that would be longer than a name may be.
std::string BackupNameFor(const std::string& fileName);

// "cannot replace NAME: REASON": an old backup stands in the way.
FileResult CannotReplace(const std::string& backup, int error);

// The folder part of a name, with its last "/"; empty for a bare name.
std::string FolderPrefix(const std::string& name);

struct FontFolder;

// Gives a copy of the font (status font), open as copy and owned by the
// saver, the font's group where the saver may give it that, and a mode that
// lets nobody more read or write it than the font does: the font's bits,
// but with another group the group's bits only where others have them too.
FileResult GiveCopyMode(int copy, const struct stat& font);

// A synced copy of the font open as in (whose status is font), as a new
// hidden file beside near in the folder (CreateHiddenFile(folder, near,
// kind)), its name in name, its mode given by GiveCopyMode, open for
// reading and writing as copy. On failure nothing is left behind.
FileResult MakeSyncedCopy(int in, const struct stat& font, const FontFolder& folder, const std::string& near,
                          const char* kind, OwnedFd& copy, std::string& name);

// Gives the current bytes of the font in the folder (folder.Base) its backup
// name there, replacing any older backup: a second name of the same file
// where the file system has hard links, else a synced copy; the font keeps
// its own name throughout. A backup that cannot replace the old one fails
// as "cannot replace NAME.bak: REASON"; any other failure for the system's
// reason.
FileResult MakeBackupIn(const FontFolder& folder);
// The same for the font of that name.
FileResult MakeBackupOf(const std::string& font);
