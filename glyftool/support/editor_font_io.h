// The editors' fonts as the reshaping commands (subset, resize, merge) take
// and give them: read from any file that carries an editor's header, and
// written back only when the editor of their code type opens them.
#pragma once

#include <string>
#include <vector>

#include "glyftool/model/glyph_set.h"
#include "glyftool/support/font_input.h"

// An editors' font is never gzipped (neither editor could open it): false,
// after saying so, for an output named .gz.
bool MayNameEditorFont(const std::string& output);

// Reads the font and insists on an editor's header (the editors' own files,
// and BDF written by glyftool); false after saying why.
bool LoadEditorFont(const std::string& path, InputFont& font);

// Checks the editors' limits, then writes the font safely; keepBackup keeps
// NAME.bak (--in-place). False after saying why nothing was written.
bool WriteEditorFont(const std::string& path, const GlyphSet& font, bool keepBackup);

// True when the glyph has no lit pixel.
bool IsBlank(const Glyph& glyph);
