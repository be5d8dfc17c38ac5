// The folder a font is saved in, reached through a descriptor so that a font
// at the end of a long path is saved by its name in the folder: the final
// target of the font's name, the hidden names beside it (cut short where the
// long ones would not fit a name), hidden files made unique there, and the
// folder's sync.
#pragma once

#include <string>

#include "fontfile/file_result.h"
#include "fontfile/owned_fd.h"

struct FontFolder {
  // The folder, open for the *at calls, closed with the record; none open
  // until OpenFontFolder.
  OwnedFd Fd;
  // The folder as named from here ("." for a bare name).
  std::string Path;
  // The font's name in the folder.
  std::string Base;
};

// The file a save writes: the font's name with every symbolic link followed,
// so that the link stays a link and its target gets the edits.
std::string FinalTarget(const std::string& name);

// Opens target's folder; on failure nothing is open.
FileResult OpenFontFolder(const std::string& target, FontFolder& folder);

// The hidden name of a kind beside base, for a file whose name gets suffix
// more bytes: ".BASE" + kind, or, where that would be longer than a name may
// be, ".glyf-" + sixteen hex digits drawn from base + kind. Always the same
// for the same base.
std::string HiddenNameIn(const std::string& base, const std::string& kind, size_t suffix = 0);

// A new file of the hidden name HiddenNameIn(base, kind) + "-XXXXXX" (six
// characters that make it unique), created in the folder with mode 0600 and
// open for reading and writing as file; its name in name.
FileResult CreateHiddenFile(const FontFolder& folder, const std::string& base, const char* kind, OwnedFd& file,
                            std::string& name);

// True for a name CreateHiddenFile(folder, base, kind) may give: a file of
// the folder that only a save of that font makes.
bool IsHiddenFileName(const std::string& base, const char* kind, const std::string& name);

// Syncs the folder's entries.
FileResult SyncFontFolder(const FontFolder& folder);
