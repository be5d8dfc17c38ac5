// The font this run edits, as the editors handle its file: its name, the
// reports of what went wrong with it (on the status row above the grid and
// on standard error, after the name), the save in place that a start ends
// first, and the notice that another editor has the font open. The file
// work itself is fontfile's, which says nothing itself.
#pragma once

#include <cstdint>
#include <string>

#include "fontfile/file_result.h"
#include "fontfile/font_save.h"

// The font file's name as given on the command line.
extern std::string FileName;

// Says what went wrong, on the status line until a press or a change (keys
// that change nothing leave it), and on standard error (after the font's name).
void ReportProblem(const std::string& line);
// Says why a save failed before SaveFontFile began, for the reason why.
// Returns 1, a failed save's result.
int16_t ReportSaveFailure(const FileResult& why);
// Says what the save found before it began (its Notice) and what went wrong
// (its Problem), each where ReportProblem says it. Returns 0 when saved, else 1.
int16_t ReportSave(const SaveResult& save);

// As a run starts, before the font is read: ends a save in place of FileName
// that another run left unended, and says on standard error what it did.
// False when memory ran short.
bool RecoverFontFile();

// Takes the run's lock on FileName, saying on the console when another
// editor has the font open.
void LockEditedFont();
