// Loading and writing the editors' fonts for the reshaping commands.
#include "glyftool/support/editor_font_io.h"

#include "glyftool/formats/font_formats.h"
#include "glyftool/support/conversion.h"
#include "glyftool/support/font_output.h"
#include "glyftool/support/tool_report.h"

bool MayNameEditorFont(const std::string& output) {
  // The length test comes first because size() - 3 would wrap round for a shorter name. A bare
  // ".gz" passes, "a.gz" is compared from index 1 and refused, and "a.GZ" passes since case
  // counts.
  if (output.size() <= 3 || output.compare(output.size() - 3, 3, ".gz") != 0) return true;
  SayProblem(output, 0, "the editors open no gzipped font: name it without .gz");
  return false;
}

bool LoadEditorFont(const std::string& path, InputFont& font) {
  if (!LoadInputFont(path, InputOptions(), font)) return false;
  // A refusal below leaves font filled with what was read, so callers must go by the result alone.
  if (font.Set.HasHeader) return true;
  SayProblem(path, 0,
             "carries no editor's header (ID, Name, size, code type): make it an editor's font first with "
             "glyftool convert");
  return false;
}

bool WriteEditorFont(const std::string& path, const GlyphSet& font, bool keepBackup) {
  FontFormat named = FormatOfName(path);
  // A name that tells no format is accepted and gets the editors' format too.
  if (named != FontFormat::Own && named != FontFormat::Unknown) {
    SayProblem(path, 0, std::string("not written: this writes the editors' format, not ") + FormatName(named) +
                            " (glyftool convert makes the other formats)");
    return false;
  }
  if (!MayNameEditorFont(path)) return false;
  // Blocks go to the limit check only for code type 1; for other types the list is empty, whatever
  // font.Blocks holds.
  std::string limit = LimitProblem(font.Header, font.Header.CodeType == 1 ? font.Blocks : std::vector<CodeBlock>());
  if (!limit.empty()) {
    SayProblem(path, 0, "not written: " + limit);
    return false;
  }
  // Every refusal above returns before this call, so a file already at path is still untouched
  // then.
  return WriteOutputFile(path, WriteOwnFont(font), keepBackup);
}

bool IsBlank(const Glyph& glyph) { return LitPixels(glyph) == 0; }
