// The edited font's name and the editors' reports of what its file work came to.
#include "core/editor_font.h"

#include <cstdio>
#include <new>

#include "core/device.h"
#include "core/glyph_views.h"
#include "fontfile/font_lock.h"
#include "fontfile/save_recovery.h"

std::string FileName;

void ReportProblem(const std::string& line) {
  ShowLastingStatusLine(line.c_str());
  std::fprintf(stderr, "%s: %s\n", FileName.c_str(), line.c_str());
}

// Returns 1 in every case, so a caller can pass the result straight on as its own.
int16_t ReportSaveFailure(const FileResult& why) {
  ReportProblem(SaveFailure(why).Reason);
  return 1;
}

// The result follows Saved alone: a save that succeeded may still report a notice or a problem.
// The notice goes first, so the problem is the later of the two on the status line.
int16_t ReportSave(const SaveResult& save) {
  if (!save.Notice.empty()) ReportProblem(save.Notice);
  if (!save.Problem.Reason.empty()) ReportProblem(save.Problem.Reason);
  return save.Saved ? 0 : 1;
}

// True means only that memory sufficed, whether or not anything was recovered; exceptions other
// than bad_alloc pass through to the caller.
bool RecoverFontFile() {
  try {
    Recovery recovery = RecoverInterruptedSave(FileName);
    if (!recovery.Line.empty()) std::fprintf(stderr, "%s: %s\n", FileName.c_str(), recovery.Line.c_str());
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

void LockEditedFont() {
  if (LockFontFile(FileName)) PrintText("another editor has this font open\n");
}
