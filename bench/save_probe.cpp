// One edit and a save of a 2-byte-code font through wideglyf's own store, as
// its Save button runs it, without the event loop or the script around it, so
// that the store's own share of a save can be set beside the whole program's:
//
//   save_probe FONT [--no-save]
//
// opens the font into its working copy, loads page 0, inverts the first pixel
// of its first glyph, saves (page write-back, backup, copy, sync) and quits.
// With --no-save it quits after the edit, which gives the cost of the rest.
// Exit status 0 after saving.
#include <cstdio>
#include <cstring>

#include "bench/bench_support.h"
#include "core/editor_view.h"
#include "fontfile/font_file.h"
#include "fontfile/font_format.h"
#include "wideglyf/code_table.h"
#include "wideglyf/paged_font_store.h"

int main(int argc, char** argv) {
  bool save = argc == 2;
  if (argc != 2 && !(argc == 3 && std::strcmp(argv[2], "--no-save") == 0)) {
    std::fprintf(stderr, "usage: save_probe FONT [--no-save]\n");
    return 2;
  }
  EnterBenchGraphics();
  FileName = argv[1];
  if (OpenPagedFont(FileName) == nullptr || !AttachPagedFontView()) {
    std::fprintf(stderr, "save_probe: %s did not open\n", argv[1]);
    return 1;
  }
  BuildCodeTable();
  LoadPage(0);
  View.GlyphBase[0] ^= 0x80;
  PageDirty = 1;
  int16_t result = save ? SavePagedFont() : 0;
  ReleaseCodeTable();
  ReleasePagedFont();
  return result;
}
