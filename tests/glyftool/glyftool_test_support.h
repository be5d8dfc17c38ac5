// What glyftool's command-level tests share: running the program, and
// reading back the editors' fonts it writes.
#pragma once

#include <string>
#include <vector>

#include "glyftool/model/glyph_set.h"
#include "tests/support/test_support.h"

// The program's path.
const char* GlyftoolPath();

// glyftool with the arguments given.
ProgramRun Tool(const std::vector<std::string>& args);

// The own-format font in the file, the test failing when it cannot be read.
GlyphSet ReadOwn(const std::string& path);

// The glyph with that code, or null.
const Glyph* WithCode(const GlyphSet& set, int32_t code);
