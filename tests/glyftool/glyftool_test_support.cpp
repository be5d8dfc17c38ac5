// Running glyftool and reading what it wrote, for its tests.
#include "tests/glyftool/glyftool_test_support.h"

#include <gtest/gtest.h>

#include "glyftool/formats/font_formats.h"

const char* GlyftoolPath() { return GLYFTOOL; }

ProgramRun Tool(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {GlyftoolPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunCommand(argv);
}

GlyphSet ReadOwn(const std::string& path) {
  GlyphSet set;
  int32_t pad = 0;
  ReadProblem problem;
  // EXPECT and not ASSERT, because ASSERT can't be used in a function that returns a value. After
  // a failed read the caller still gets set as ReadOwnFont left it.
  EXPECT_TRUE(ReadOwnFont(ReadBytes(path), set, pad, problem)) << path << ": " << problem.Text;
  return set;
}

// The pointer leads into set.Glyphs, so it holds only while set lives and that vector is
// unchanged.
const Glyph* WithCode(const GlyphSet& set, int32_t code) {
  for (const Glyph& glyph : set.Glyphs)
    if (glyph.Code == code) return &glyph;
  return nullptr;
}
