// Loading and saving the whole half-width font.
#include "slimglyf/whole_font_store.h"

#include <cstdio>
#include <new>
#include <sys/stat.h>

#include "core/button_bar.h"
#include "core/device.h"
#include "core/editor_font.h"
#include "core/editor_view.h"
#include "core/event_loop.h"
#include "fontfile/file_io.h"
#include "fontfile/font_file.h"
#include "fontfile/font_save.h"

std::vector<uint8_t> FontImage;
WholeFontFile WholeFont;

namespace {

// Full size of a font of 256 glyphs, header included.
int32_t FullFontBytes(const GlyphGeometry& geometry) {
  return HeaderBytes + 256 * static_cast<int32_t>(geometry.GlyphBytes);
}

}  // namespace

void ResetWholeFontStore() {
  FontImage.clear();
  FontImage.shrink_to_fit();
  WholeFont = WholeFontFile();
}

bool LoadWholeFont(const std::string& name) {
  std::FILE* file = nullptr;
  WholeFont.Opened = OpenFontFile(name, file);
  if (!WholeFont.Opened) return false;
  struct stat info;
  if (fstat(fileno(file), &info) != 0) {
    std::fclose(file);
    return false;
  }
  if (info.st_size > MaxWholeFontBytes) {
    std::fclose(file);
    PrintText("file size to large\n");
    return false;
  }
  int32_t length = static_cast<int32_t>(info.st_size);
  try {
    FontImage.assign(static_cast<size_t>(length) < HeaderBytes ? HeaderBytes : length, 0);
  } catch (const std::bad_alloc&) {
    std::fclose(file);
    PrintText("not enough memory\n");
    return false;
  }
  WholeFont.FileLength = length;
  size_t read = length > 0 ? std::fread(FontImage.data(), 1, length, file) : 0;
  RememberFontOnDisk(info);
  std::fclose(file);
  // A short read would hold zeros where the file has glyphs, and a save would
  // then write those zeros over them.
  if (read != static_cast<size_t>(length)) return false;

  FontHeader header = ReadFontHeader(FontImage.data());
  if (const char* refusal = HalfFontRefusal(header, length)) {
    PrintText("%s", refusal);
    return false;
  }
  GlyphGeometry geometry = ComputeGlyphGeometry(header);
  if (static_cast<int32_t>(FontImage.size()) < FullFontBytes(geometry))
    FontImage.resize(FullFontBytes(geometry), 0);
  return true;
}

int16_t SaveWholeFont() {
  // A short file was filled out with zero glyphs; writing at least the full
  // size keeps the edits made to them.
  size_t length = FontImage.size() > static_cast<size_t>(WholeFont.FileLength) ? FontImage.size() : WholeFont.FileLength;
  SaveResult save = SaveFontFile(FileName, [length](int fd) { return WriteFully(fd, FontImage.data(), length); },
                                 static_cast<int32_t>(length), WholeFont.BackupDone);
  if (save.Saved) ButtonTable[SaveRow].Visible = 0;
  return ReportSave(save);
}

namespace {

uint16_t GlyphIndexAsCode(int16_t index) { return static_cast<uint16_t>(index); }

// A glyph's code is its index: every code up to 255 is a glyph.
int16_t SelectCode(uint16_t code) {
  if (code > 255) return 0;
  SelectedIndex = static_cast<int16_t>(code);
  return 1;
}

}  // namespace

void AttachWholeFontView() {
  // One view of all 256 glyphs for the whole run: no pages.
  EditorView program{};
  program.Program = "slimglyf";
  program.Banner = SlimglyfBanner;
  program.CodeLine = "  CHAR CODE = %-3d   \r";
  program.CodeOf = GlyphIndexAsCode;
  program.GoToCode = SelectCode;
  program.CodeRadix = SlimglyfCodeRadix;
  program.CodeDigits = 3;
  AttachView(program, ReadFontHeader(FontImage.data()), FontImage.data() + HeaderBytes, 256);
}
