// The half-width editor's store: the whole font file held in memory as the
// FontImage, edited in place and written back by the Save button.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/editor_font.h"
#include "fontfile/file_result.h"
#include "fontfile/font_format.h"
#include "fontfile/font_limits.h"

// The font file's bytes: header at byte 0, glyph i from byte 17 + i x
// GlyphBytes, then whatever the file holds after the glyphs. Bytes the file
// does not hold read as zero, so all 256 glyphs are always there.
extern std::vector<uint8_t> FontImage;
// What the store knows of the font file beyond its bytes.
struct WholeFontFile {
  // The file's length when it was opened.
  int32_t FileLength = 0;
  // 1 once the backup has been made in this run.
  int16_t BackupDone = 0;
  // How opening the font file went: why no font was found to read there.
  FileResult Opened;
};
extern WholeFontFile WholeFont;

constexpr int32_t MaxWholeFontBytes = MaxHalfFontBytes;

// Loads the font file; false on failure, after printing the store's own line
// where it has one.
bool LoadWholeFont(const std::string& name);

// Writes the FontImage over the font file, FileName: 0 after saving, 1 when
// it could not be written, after saying why. Hides the Save button after a save.
int16_t SaveWholeFont();

// Makes the loaded FontImage the editor's view: 256 glyphs from byte 17.
// The banner of the information panel, which --version prints too, and the
// radix codes are shown and typed in.
constexpr const char* SlimglyfBanner = "SLIMGLYF  Ver 0.51";
constexpr int16_t SlimglyfCodeRadix = 10;

void AttachWholeFontView();

// The store as a new run finds it.
void ResetWholeFontStore();
