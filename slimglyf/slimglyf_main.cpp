// Start-up and shutdown of slimglyf: argument, loading, geometry, pad bits.
#include "slimglyf_main.h"

#include "device.h"
#include "font_format.h"
#include "whole_font_store.h"

int SlimglyfMain(int argc, char** argv) {
  ResetWholeFontStore();
  if (argc < 2) {
    PrintText("usage: slimglyf <filename>\n");
    return 0;
  }
  FileName = argv[1];
  if (!LoadWholeFont(FileName)) {
    PrintText("File Open error\n");
    return 0;
  }
  FontHeader header = ReadFontHeader(FontImage.data());
  GlyphGeometry geometry = ComputeGlyphGeometry(header);
  ApplyPadMask(header, geometry, FontImage.data() + HeaderBytes, 256);
  return 0;
}
