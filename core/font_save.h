// Writing a font file so that it is never lost: the new content goes to a new
// file beside the font, is synced, and then replaces the font in one rename,
// after the one-time backup of the first save of a run.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>

// Writes the font's new content into the open file; false when a write failed.
using WriteFontContent = std::function<bool(std::FILE* file)>;

// Replaces the file FileName with what write produces. On the first save of a
// run (backupDone 0) the old font gets its backup name and backupDone becomes
// 1. Returns 0 after saving, 1 when the font could not be written; the font is
// then as it was.
int16_t ReplaceFontFile(const WriteFontContent& write, int16_t& backupDone);
