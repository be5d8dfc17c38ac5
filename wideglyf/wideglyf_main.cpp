// Start-up and shutdown of wideglyf: argument, the font opened into its
// working copy, the page buffer, the first screen, the event loop, then
// restoring the screen and releasing everything.
#include "wideglyf/wideglyf_main.h"

#include "core/button_bar.h"
#include "core/device.h"
#include "core/device_backend.h"
#include "core/editing.h"
#include "core/editor_font.h"
#include "core/editor_view.h"
#include "core/event_loop.h"
#include "core/glyph_views.h"
#include "core/startup_lines.h"
#include "fontfile/font_lock.h"
#include "wideglyf/code_table.h"
#include "wideglyf/paged_font_store.h"
#include "wideglyf/wideglyf_buttons.h"

namespace {

// The working copy goes first, with the font, then the memory.
void ReleaseRun() {
  ReleasePagedFont();
  ReleaseCodeTable();
  ReleaseEditBuffers();
  UnlockFontFile();
}

// Everything a run changes, as a new run finds it, so that one process can
// run the program again (tests, fuzzing).
void ResetRun() {
  ReleaseRun();
  ResetEditor();
  InstallWideglyfButtons();
}

constexpr const char* Usage = "usage: wideglyf <filename>\n";

}  // namespace

void StartEditor() {
  BuildCodeTable();
  MouseHide();
  DrawGridFrame();
  // Nothing is loaded yet, so nothing is written back; but the read can fail,
  // and blank glyphs in the page's place must never be edited and saved.
  if (!LoadPage(0)) EndProgram(1);
  DrawCharTable(0, GlyphsPerPage - 1);
  MouseShow();
  RunEventLoop(View);
}

int WideglyfMain(int argc, char** argv) {
  ResetRun();
  if (argc < 2) {
    PrintText("%s", Usage);
    return 1;
  }
  if (AnswerOption(argv[1], Usage, WideglyfBanner, true, WideglyfCodeRadix)) return 0;
  FileName = argv[1];
  if (!RecoverFontFile()) {
    PrintText("not enough memory\n");
    return 1;
  }
  ReportOtherFontFormat(FileName);
  if (OpenPagedFont(FileName) == nullptr || !AttachPagedFontView()) {
    ReportOpenFailure(FileName, PagedStore.Opened);
    ReleaseRun();
    PrintText("%s", FileOpenErrorLine);
    return 1;
  }
  LockEditedFont();
  try {
    // Without a mouse this ends the program; the working copy goes with it.
    uint8_t savedMode = EnterGraphics();
    PrintInfoPanel(View.Header, FileName);
    DrawButtonBar();
    StartEditor();
    LeaveGraphics(savedMode);
  } catch (const ProgramEnd&) {
    ReleaseRun();
    throw;
  }
  ReleaseRun();
  return 0;
}
