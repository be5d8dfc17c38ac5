// Writes the fonts that scripts/bench measures with:
//
//   make_bench_font FILE XSIZE YSIZE BLOCKS CODES   a 2-byte-code font
//   make_bench_font FILE XSIZE YSIZE                a 256-glyph half-width font
#include <cstdio>
#include <cstdlib>

#include "bench/bench_support.h"

int main(int argc, char** argv) {
  if (argc != 4 && argc != 6) {
    std::fprintf(stderr, "usage: make_bench_font FILE XSIZE YSIZE [BLOCKS CODES]\n");
    return 2;
  }
  int x = std::atoi(argv[2]), y = std::atoi(argv[3]);
  int blocks = argc == 6 ? std::atoi(argv[4]) : -1;
  int codes = argc == 6 ? std::atoi(argv[5]) : 256;
  if (x < 1 || x > 127 || y < 1 || y > 127 || (argc == 6 && (blocks < 1 || blocks > 127 || codes < blocks ||
                                                             codes > 32767))) {
    std::fprintf(stderr, "make_bench_font: sizes 1..127, blocks 1..127, codes blocks..32767\n");
    return 2;
  }
  if (!WriteBenchFont(argv[1], static_cast<int8_t>(x), static_cast<int8_t>(y), blocks, codes)) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
