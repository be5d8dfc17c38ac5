// Loading and writing the editors' fonts for the reshaping commands.
#include "editor_font_io.h"

#include "command_support.h"
#include "conversion.h"
#include "font_formats.h"
#include "font_output.h"
#include "tool_report.h"

// Gates an editor's font on the way in and on the way out: loading accepts only a font that
// carries the header, and writing checks the format, the name and the limits before anything is
// written.
bool LoadEditorFont(const std::string& path, InputFont& font) {
  if (!LoadInputFont(path, InputOptions(), font)) return false;
  if (font.Set.HasHeader) return true;
  SayProblem(path, 0,
             "carries no editor's header (ID, Name, size, code type): make it an editor's font first with "
             "glyftool convert");
  return false;
}

bool WriteEditorFont(const std::string& path, const GlyphSet& font, bool keepBackup) {
  FontFormat named = FormatOfName(path);
  // A name that tells no format is let through here and is left to MayNameEditorFont below.
  if (named != FontFormat::Own && named != FontFormat::Unknown) {
    SayProblem(path, 0, std::string("not written: this writes the editors' format, not ") + FormatName(named) +
                            " (glyftool convert makes the other formats)");
    return false;
  }
  if (!MayNameEditorFont(path)) return false;
  // Blocks count only for code type 1, so other fonts are checked against an empty table.
  std::string limit = LimitProblem(font.Header, font.Header.CodeType == 1 ? font.Blocks : std::vector<CodeBlock>());
  if (!limit.empty()) {
    SayProblem(path, 0, "not written: " + limit);
    return false;
  }
  return WriteOutputFile(path, WriteOwnFont(font), keepBackup);
}

bool IsBlank(const Glyph& glyph) { return LitPixels(glyph) == 0; }
