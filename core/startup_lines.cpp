// The start-ups' lines about the command line and about files that are no
// font of the editors.
#include "core/startup_lines.h"

#include "core/device.h"
#include "core/help_screen.h"
#include "core/other_font_formats.h"
#include "fontfile/font_file.h"

// True means the argument was an option and its answer is already printed, leaving no font to
// open. The match is exact, so "./--help" gives false and counts as a font name.
bool AnswerOption(const std::string& argument, const char* usage, const char* banner, bool pages,
                  int16_t codeRadix) {
  if (argument == "--version") {
    PrintText("%s\n", banner);
    return true;
  }
  if (argument != "--help") return false;
  PrintText("%s", usage);
  PrintText("  a font named --help or --version is given as ./--help\n");
  PrintText("KEYS\n");
  for (const std::string& line : KeyHelpLines(pages, codeRadix)) PrintText("  %s\n", line.c_str());
  for (const std::string& line : ButtonHelpLines()) PrintText("%s%s\n", line == "BUTTONS" ? "" : "  ", line.c_str());
  return true;
}

// A success prints nothing, so the result can be passed on unchecked.
void ReportOpenFailure(const std::string& name, const FileResult& opened) {
  if (!opened) PrintText("%s: %s\n", name.c_str(), opened.Reason.c_str());
}

void ReportOtherFontFormat(const std::string& name) {
  uint8_t start[OtherFormatProbeBytes];
  size_t read = 0;
  int64_t length = 0;
  if (!ReadFontFileStart(name, start, sizeof start, read, length)) return;
  // A file shorter than the probe leaves the end of start unset, so read bounds what is examined.
  const OtherFontFormat* format = RecogniseOtherFontFormat(start, read);
  if (format == nullptr) return;
  // Converting a file onto its own name would lose it.
  std::string font = WithExtension(name, ".fnt");
  // "a.bdf" suggests "a.fnt", but a foreign file already named "a.fnt" gets "a-converted.fnt".
  if (font == name) font = WithExtension(name, "-converted.fnt");
  // Only the names inside the command are quoted, for pasting: "my font.bdf" becomes 'my font.bdf'
  // there.
  PrintText("%s is %s: glyftool %s %s -o %s makes one the editors open\n", name.c_str(), format->Kind,
            format->Command, AsShellWord(name).c_str(), AsShellWord(font).c_str());
}
