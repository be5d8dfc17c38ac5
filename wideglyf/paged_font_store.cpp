// Opening the full-width font into its working copy, loading and writing back
// pages, and saving the working copy over the font file.
#include "wideglyf/paged_font_store.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <new>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/button_bar.h"
#include "core/device.h"
#include "core/drawing.h"
#include "core/editor_font.h"
#include "core/editor_view.h"
#include "core/glyph_views.h"
#include "fontfile/file_io.h"
#include "fontfile/font_file.h"
#include "fontfile/font_limits.h"
#include "fontfile/font_save.h"
#include "wideglyf/code_table.h"

PagedFont* LoadedFont = nullptr;
PagedFontFile PagedStore;
int16_t PageIndex = 0;
int16_t LoadedPage = -1;
int16_t PageDirty = 0;
uint32_t PageLoads = 0;

namespace {

GlyphGeometry FontGeometry() { return ComputeGlyphGeometry(PagedFontHeader()); }

int32_t PageBytes() { return GlyphsPerPage * static_cast<int32_t>(FontGeometry().GlyphBytes); }

// Reads up to count bytes from the stream; what the file does not hold stays
// zero. False on a read error.
bool ReadOrZero(std::FILE* file, uint8_t* into, size_t count) {
  std::fill(into, into + count, 0);
  size_t ignored = std::fread(into, 1, count, file);
  (void)ignored;
  return std::ferror(file) == 0;
}

std::string TempFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

// The working copy's name, for the line that says why it could not be made.
std::string WorkingCopyName;

// Made with mode 0600 and no name, or where the file system cannot, created
// exclusively and unlinked at once: the file is private to this run and
// vanishes with its last descriptor, however the run ends.
int CreateWorkingCopy() {
  std::string folder = TempFolder();
  std::string name = folder + "/wideglyf-XXXXXX";
  WorkingCopyName = name;
  // A file that never has a name cannot be left behind by any end of the
  // program, even a kill.
  int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  // Where the file system makes no such file, no signal that ends the
  // program is taken between the named file's creation and its unlinking.
  sigset_t all, before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  fd = mkostemp(&name[0], O_CLOEXEC);
  int error = errno;
  if (fd >= 0) {
    WorkingCopyName = name;
    unlink(name.c_str());
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
  errno = error;
  return fd;
}

// The working copy could not be made: why, on the line before the refusal.
const char* WorkingCopyRefusal(int error) {
  if (error == ENOMEM) return "not enough memory\n";
  PrintText("%s: %s\n", WorkingCopyName.c_str(), std::strerror(error));
  return "tempfile open error!\n";
}

// The line the store refuses the font with, or null when the editor can
// handle it.
const char* RefusalOf(const PagedFont& font) {
  return WideFontRefusal(ReadFontHeader(font.StoredHeader), static_cast<int8_t>(font.StoredHeader[17]),
                         font.BlockTable, PagedStore.FileLength);
}

// Ends a failed open: nothing of it stays open or allocated.
PagedFont* Refuse(PagedFont* font, std::FILE* fontFile, const char* line) {
  if (font != nullptr && font->WorkingCopy >= 0) close(font->WorkingCopy);
  delete font;
  if (fontFile != nullptr) std::fclose(fontFile);
  if (line != nullptr) PrintText("%s", line);
  return nullptr;
}

// Only the glyphs of page p that have a code are written back: the cells past
// the last code cover whatever the file holds after its glyphs, which must
// stay as it is.
FileResult WriteBackPage(int16_t page) {
  size_t bytes = static_cast<size_t>(CodedGlyphsOn(page)) * FontGeometry().GlyphBytes;
  if (bytes == 0) return FileResult();
  return WriteFullyAt(LoadedFont->WorkingCopy, LoadedFont->PageBuffer.data(), bytes, PageOffset(page));
}

// Says why a page did not turn.
void ReportPageFault(const char* what, const FileResult& why) { ReportProblem(std::string(what) + ": " + why.Reason); }

// A short font file leaves the working copy short of glyphs that have codes;
// they are zero, and a save must write them.
FileResult ExtendWorkingCopy(int32_t length) {
  int fd = LoadedFont->WorkingCopy;
  struct stat info;
  if (fstat(fd, &info) != 0) return SystemFailure(errno);
  if (info.st_size >= length) return FileResult();
  return SystemResult(ftruncate(fd, length) == 0);
}

// Bytes a save writes: the file's own length, or more when the file is too
// short to hold every glyph that has a code.
int32_t SaveLength() {
  int32_t glyphs = static_cast<int32_t>(TotalCodes) * FontGeometry().GlyphBytes;
  int32_t full = StoredHeaderBytes + 4 * static_cast<int32_t>(BlockCount()) + glyphs;
  return std::max(PagedStore.FileLength, full);
}

// Closes the working copy, which takes its file with it.
void CloseWorkingCopy() {
  if (LoadedFont != nullptr && LoadedFont->WorkingCopy >= 0) {
    close(LoadedFont->WorkingCopy);
    LoadedFont->WorkingCopy = -1;
  }
}

}  // namespace

FontHeader PagedFontHeader() { return ReadFontHeader(LoadedFont->StoredHeader); }

int8_t BlockCount() { return static_cast<int8_t>(LoadedFont->StoredHeader[17]); }

int32_t PageOffset(int16_t page) {
  int32_t glyphs = static_cast<int32_t>(page) * FontGeometry().GlyphBytes;
  return (glyphs * 16 + BlockCount()) * 4 + 18;
}

PagedFont* OpenPagedFont(const std::string& name) {
  std::FILE* file = nullptr;
  PagedStore.Opened = OpenFontFile(name, file);
  if (!PagedStore.Opened) return nullptr;
  struct stat info;
  if (fstat(fileno(file), &info) != 0) return Refuse(nullptr, file, nullptr);
  if (info.st_size > std::numeric_limits<int32_t>::max())
    return Refuse(nullptr, file, "file size to large\n");
  PagedStore.FileLength = static_cast<int32_t>(info.st_size);

  PagedFont* font = new (std::nothrow) PagedFont();
  if (font == nullptr) return Refuse(nullptr, file, "not enough memory\n");
  font->WorkingCopy = -1;
  bool read = ReadOrZero(file, font->StoredHeader, StoredHeaderBytes);
  int8_t blockCount = static_cast<int8_t>(font->StoredHeader[17]);
  int32_t stored = blockCount > 0 ? blockCount : 0;
  uint8_t blockBytes[4 * 127];
  read = read && ReadOrZero(file, blockBytes, 4 * static_cast<size_t>(stored));
  if (!read) return Refuse(font, file, nullptr);
  try {
    font->BlockTable.assign(stored + 1, CodeBlock{0, 0});
  } catch (const std::bad_alloc&) {
    return Refuse(font, file, "not enough memory\n");
  }
  for (int32_t b = 0; b < stored; b++) font->BlockTable[b] = ReadCodeBlock(blockBytes + 4 * b);

  font->WorkingCopy = CreateWorkingCopy();
  if (font->WorkingCopy < 0) return Refuse(font, file, WorkingCopyRefusal(errno));
  // Editing a truncated copy would lose glyphs at the first save. The
  // kernel copies the pieces, as cp does, so opening costs what copying does.
  if (FileResult copied = CopyInKernel(fileno(file), font->WorkingCopy, PagedStore.FileLength); !copied)
    return Refuse(font, file, WorkingCopyRefusal(copied.Error));

  if (const char* line = RefusalOf(*font)) return Refuse(font, file, line);
  RememberFontOnDisk(info);
  std::fclose(file);
  LoadedFont = font;
  return font;
}

bool AttachPagedFontView() {
  FontHeader header = PagedFontHeader();
  try {
    LoadedFont->PageBuffer.assign(static_cast<size_t>(PageBytes()), 0);
    LoadedFont->PageReadBuffer.assign(static_cast<size_t>(PageBytes()), 0);
  } catch (const std::bad_alloc&) {
    PrintText("not enough memory\n");
    return false;
  }
  EditorView program{};
  program.Program = "wideglyf";
  program.Banner = WideglyfBanner;
  program.CodeLine = "  CHAR CODE = %-6X   \r";
  program.CodeOf = CharCodeAt;
  program.CodedGlyphs = CodedGlyphsOnPage;
  program.PrintCodeLine = PrintPagedCodeLine;
  program.GoToCode = GoToPagedCode;
  program.CodeRadix = WideglyfCodeRadix;
  program.CodeDigits = 4;
  program.Pages = &WidePageKeys;
  program.PageDirty = &PageDirty;
  program.PageLoads = &PageLoads;
  AttachView(program, header, LoadedFont->PageBuffer.data(), GlyphsPerPage);
  return true;
}

bool LoadPage(int16_t page) {
  if (page != LoadedPage && PageDirty == 1) {
    // The edits live only in the PageBuffer: loading over them would drop them.
    if (FileResult written = WriteBackPage(LoadedPage); !written) {
      ButtonTable[SaveRow].Visible = 1;
      ReportPageFault("page not written", written);
      return false;
    }
    PageDirty = 0;
  }
  // Read aside first: a failed read must leave the page shown as it was,
  // not blank glyphs that a later edit would write back over the real ones.
  std::vector<uint8_t>& loaded = LoadedFont->PageReadBuffer;
  size_t read = 0;
  if (FileResult got = ReadUpTo(LoadedFont->WorkingCopy, loaded.data(), loaded.size(), PageOffset(page), read); !got) {
    ReportPageFault("page not read", got);
    return false;
  }
  // Past the end of the working copy the read is short and the glyphs stay blank.
  std::fill(loaded.begin() + read, loaded.end(), 0);
  HighlightIndex = -1;
  FillBox(0, TableTop, 640, 130, FillClear);
  // The page read becomes the page shown; the old one's bytes take the next read.
  LoadedFont->PageBuffer.swap(loaded);
  View.GlyphBase = LoadedFont->PageBuffer.data();
  ApplyPadMask(PagedFontHeader(), FontGeometry(), LoadedFont->PageBuffer.data(), GlyphsPerPage);
  LoadedPage = page;
  PageLoads++;
  return true;
}

int16_t SavePagedFont() {
  // A page that cannot reach the working copy would be missing from the save.
  if (PageDirty == 1) {
    if (FileResult written = WriteBackPage(PageIndex); !written) return ReportSaveFailure(written);
    PageDirty = 0;
  }
  int32_t length = SaveLength();
  if (FileResult extended = ExtendWorkingCopy(length); !extended) return ReportSaveFailure(extended);
  int copy = LoadedFont->WorkingCopy;
  SaveResult save = SaveFontFile(FileName, [copy, length](int fd) { return CopyStream(copy, fd, length, true); },
                                 length, PagedStore.BackupDone);
  if (save.Saved) ButtonTable[SaveRow].Visible = 0;
  return ReportSave(save);
}

void ReleasePagedFont() {
  CloseWorkingCopy();
  delete LoadedFont;
  LoadedFont = nullptr;
  View.GlyphBase = nullptr;
  PagedStore = PagedFontFile();
  PageIndex = 0;
  LoadedPage = -1;
  PageDirty = 0;
}
