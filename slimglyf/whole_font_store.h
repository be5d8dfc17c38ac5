// The half-width editor's store: the whole font file held in memory as the
// FontImage, edited in place and written back by the Save button.
#pragma once

#include <cstdint>
#include <vector>

#include "font_file.h"
#include "font_format.h"

// The font file's bytes: header at byte 0, glyph i from byte 17 + i x
// GlyphBytes, then whatever the file holds after the glyphs. Bytes the file
// does not hold read as zero, so all 256 glyphs are always there.
extern std::vector<uint8_t> FontImage;
// The file's length when it was opened.
extern int32_t FileLength;
// 1 once the backup has been made in this run.
extern int16_t BackupDone;

constexpr int32_t MaxWholeFontBytes = 32000;

// Loads the font file; false on failure, after printing the store's own line
// where it has one.
bool LoadWholeFont(const std::string& name);

// Writes the FontImage over the font file: 0 after saving, 1 when it could
// not be written. Hides the Save button after a save.
int16_t SaveWholeFont();

// Makes the loaded FontImage the editor's view: 256 glyphs from byte 17.
void AttachWholeFontView();

// The store as a new run finds it.
void ResetWholeFontStore();
