// Start-up and shutdown of slimglyf: argument, loading, geometry and pad
// bits, the first screen, the event loop, then releasing and restoring.
#include "slimglyf/slimglyf_main.h"

#include "core/button_bar.h"
#include "core/device.h"
#include "core/editing.h"
#include "core/editor_font.h"
#include "core/editor_view.h"
#include "core/event_loop.h"
#include "core/glyph_views.h"
#include "core/startup_lines.h"
#include "fontfile/font_file.h"
#include "fontfile/font_format.h"
#include "fontfile/font_lock.h"
#include "slimglyf/slimglyf_buttons.h"
#include "slimglyf/whole_font_store.h"

namespace {

// Everything a run changes, as a new run finds it, so that one process can
// run the program again (tests, fuzzing).
void ResetRun() {
  ResetWholeFontStore();
  ResetEditor();
  InstallSlimglyfButtons();
}

void DrawFirstScreen() {
  PrintInfoPanel(View.Header, FileName);
  DrawCharTable(0, 255);
  MouseHide();
  DrawGridFrame();
  HighlightCell(0);
  DrawGlyphGrid(0);
  DrawButtonBar();
  ShowCharCode(0);
  MouseShow();
}

constexpr const char* Usage = "usage: slimglyf <filename>\n";

// A 2-byte-code font is wideglyf's, however large; slimglyf says so after it
// has refused the font for its size, which it checks before anything else.
void ReportWideFont(const std::string& name) {
  uint8_t header[HeaderBytes];
  size_t read = 0;
  int64_t length = 0;
  if (!ReadFontFileStart(name, header, sizeof header, read, length)) return;
  if (length > MaxWholeFontBytes && read == sizeof header && ReadFontHeader(header).CodeType == 1)
    PrintText("%s is a 2-byte-code font: open it with wideglyf\n", name.c_str());
}

}  // namespace

int SlimglyfMain(int argc, char** argv) {
  ResetRun();
  if (argc < 2) {
    PrintText("%s", Usage);
    return 1;
  }
  if (AnswerOption(argv[1], Usage, SlimglyfBanner, false, SlimglyfCodeRadix)) return 0;
  FileName = argv[1];
  if (!RecoverFontFile()) {
    PrintText("not enough memory\n");
    return 1;
  }
  ReportOtherFontFormat(FileName);
  if (!LoadWholeFont(FileName)) {
    ReportOpenFailure(FileName, WholeFont.Opened);
    ReportWideFont(FileName);
    PrintText("%s", FileOpenErrorLine);
    return 1;
  }
  AttachWholeFontView();
  ApplyPadMask(View.Header, View.Geometry, View.GlyphBase, 256);
  LockEditedFont();

  uint8_t savedMode = EnterGraphics();
  DrawFirstScreen();
  RunEventLoop(View);

  ResetWholeFontStore();
  ReleaseEditBuffers();
  UnlockFontFile();
  LeaveGraphics(savedMode);
  return 0;
}
