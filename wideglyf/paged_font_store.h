// The full-width editor's store: the font file copied into a private working
// copy, one page of 64 glyphs of it held in the PageBuffer, dirty pages
// written back before another page loads, and Save copying the working copy
// over the font file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/editor_font.h"
#include "fontfile/file_result.h"
#include "fontfile/font_format.h"

constexpr int16_t GlyphsPerPage = 64;
// The 17-byte header and the BlockCount byte.
constexpr int16_t StoredHeaderBytes = 18;

// The one open font of a run.
struct PagedFont {
  // The file's first 18 bytes as stored; bytes the file does not hold are 0.
  uint8_t StoredHeader[StoredHeaderBytes];
  // Open for reading and writing, already gone from its folder; -1 when none.
  int WorkingCopy;
  // BlockCount stored entries, then one all-zero entry that ends the list.
  std::vector<CodeBlock> BlockTable;
  // 64 glyphs of GlyphBytes each: the glyph bytes the editor core edits.
  std::vector<uint8_t> PageBuffer;
  // A page's size, where a page is read before it replaces the PageBuffer: a
  // read that fails must leave the page shown as it was.
  std::vector<uint8_t> PageReadBuffer;
};

// The open font, or null before OpenPagedFont and after the release.
extern PagedFont* LoadedFont;
// What the store knows of the font file beyond its working copy.
struct PagedFontFile {
  // Length of the font file when it was opened.
  int32_t FileLength = 0;
  // 1 once the backup has been made in this run.
  int16_t BackupDone = 0;
  // How opening the font file went: why no font was found to read there.
  FileResult Opened;
};
extern PagedFontFile PagedStore;
// The page shown.
extern int16_t PageIndex;
// The page whose glyphs are in the PageBuffer; -1 before the first load.
extern int16_t LoadedPage;
// 1 while the PageBuffer holds changes that are not in the working copy.
extern int16_t PageDirty;
// Bumped at every page loaded, so that what was begun on the glyphs shown
// before knows they are gone.
extern uint32_t PageLoads;

FontHeader PagedFontHeader();
// The stored BlockCount byte, read as a signed value.
int8_t BlockCount();

// Byte offset of page p in the font file and in the working copy.
int32_t PageOffset(int16_t page);

// Opens the font, copies it into a new working copy and checks that the editor
// can handle it. Null on failure, after printing the store's own line where it
// has one; nothing stays open then.
PagedFont* OpenPagedFont(const std::string& name);

// Computes the geometry, allocates the PageBuffer and makes the open font the
// editor's view of 64 glyphs. False when memory is short, after printing
// "not enough memory\n".
// The banner of the information panel, which --version prints too, and the
// radix codes are shown and typed in.
constexpr const char* WideglyfBanner = "WIDEGLYF  Ver 0.1";
constexpr int16_t WideglyfCodeRadix = 16;

bool AttachPagedFontView();

// Writes a dirty page back, then reads page p into the PageBuffer with its pad
// bits cleared. False when the write-back or the read failed, with the reason
// on the status line: the old page is then still loaded, dirty if it was, and
// nothing else has changed.
bool LoadPage(int16_t page);

// The Save button: the page written back, then the working copy put in the
// font file's place, FileName's. 0 after saving, 1 when the font could not be
// written, after saying why; the font file is then as it was.
int16_t SavePagedFont();

// Closes the working copy and releases the BlockTable, the PageBuffer and the
// PagedFont; the store's state as a new run finds it.
void ReleasePagedFont();
