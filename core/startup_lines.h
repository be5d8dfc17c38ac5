// What a start-up says beyond the lines it refuses a font with: the answers
// to --help and --version, why a font could not be opened, and what a file of
// another format is, with the command that makes a font of it.
#pragma once

#include <cstdint>
#include <string>

#include "fontfile/file_result.h"

// The last line of every start-up that opens no font, after the line that
// says why; glyfedit ends its refusals with it too.
constexpr const char* FileOpenErrorLine = "File Open error\n";

// --help (the usage line, the keys and the buttons) or --version (the
// banner), printed; false for any other argument, which names a font.
bool AnswerOption(const std::string& argument, const char* usage, const char* banner, bool pages,
                  int16_t codeRadix);

// "NAME: REASON" when the font file's open (opened) found nothing to read.
void ReportOpenFailure(const std::string& name, const FileResult& opened);

// "NAME is a BDF font: glyftool convert NAME -o NAME.fnt makes one the
// editors open" for a file of another font format; nothing for any other.
void ReportOtherFontFormat(const std::string& name);
