// The full-width editor's working-copy store: page loads with and without a
// write-back, and copying a font of 33 MB as the working copy is made at
// open (CopyInKernel) and as a save copies (CopyStream), beside a plain
// read/write loop with a large buffer and cp's copy_file_range, in the same
// run.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "core/editing.h"
#include "core/editor_view.h"
#include "fontfile/file_io.h"
#include "wideglyf/code_table.h"
#include "wideglyf/paged_font_store.h"

namespace {

std::string ScratchFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

// The font near the format's limits: 127 blocks, 32767 codes, 88 x 93
// glyphs of 11 x 93 = 1023 bytes; 33,521,167 bytes in all.
const std::string& LargeFont() {
  static std::string name;
  if (name.empty()) {
    name = ScratchFolder() + "/glyf-bench-large-" + std::to_string(getpid()) + ".fnt";
    if (!WriteBenchFont(name.c_str(), 88, 93, 127, 32767)) std::abort();
    std::atexit([] { std::remove(name.c_str()); });
  }
  return name;
}

// Opens a font as wideglyf does at start-up, up to its first page.
bool OpenFont(benchmark::State& state, const std::string& name) {
  if (OpenPagedFont(name) == nullptr || !AttachPagedFontView()) {
    state.SkipWithError("the font did not open");
    return false;
  }
  BuildCodeTable();
  PageIndex = 0;
  LoadPage(0);
  return true;
}

void CloseFont() {
  ReleaseCodeTable();
  ReleasePagedFont();
}

// Page turns back and forth between pages 1 and 2 of the font; with a
// write-back, the page is marked dirty before each turn.
void LoadPageBench(benchmark::State& state, int8_t xSize, int8_t ySize, bool writeBack) {
  std::string name;
  if (xSize == 88) {
    name = LargeFont();
  } else {
    name = ScratchFolder() + "/glyf-bench-16-" + std::to_string(getpid()) + ".fnt";
    if (!WriteBenchFont(name.c_str(), xSize, ySize, 4, 1000)) {
      state.SkipWithError("cannot write the font");
      return;
    }
  }
  EnterBenchGraphics();
  if (!OpenFont(state, name)) return;
  int16_t page = 1;
  for (auto _ : state) {
    if (writeBack) PageDirty = 1;
    page = static_cast<int16_t>(3 - page);
    PageIndex = page;
    if (!LoadPage(page)) {
      state.SkipWithError("LoadPage failed");
      break;
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(View.Geometry.GlyphBytes) * 64 *
                          (writeBack ? 2 : 1));
  PageDirty = 0;
  CloseFont();
  if (xSize != 88) std::remove(name.c_str());
}

BENCHMARK_CAPTURE(LoadPageBench, Glyph16x16_Read, 16, 16, false);
BENCHMARK_CAPTURE(LoadPageBench, Glyph16x16_WriteBack, 16, 16, true);
BENCHMARK_CAPTURE(LoadPageBench, Glyph1023B_Read, 88, 93, false);
BENCHMARK_CAPTURE(LoadPageBench, Glyph1023B_WriteBack, 88, 93, true);

// The destination of both copies: a private scratch file, overwritten from
// its start on every copy, as the working copy is.
int ScratchCopy() {
  std::string name = ScratchFolder() + "/glyf-bench-copy-XXXXXX";
  int fd = mkstemp(&name[0]);
  if (fd >= 0) unlink(name.c_str());
  return fd;
}

// One of the font-file copies: copy moves the whole font from the start of
// one file to the start of the other.
using FontCopy = FileResult (*)(int source, int destination, int32_t count);

FileResult CopyBySave(int source, int destination, int32_t count) { return CopyStream(source, destination, count); }

void CopyLarge(benchmark::State& state, FontCopy copy) {
  const std::string& name = LargeFont();
  int source = open(name.c_str(), O_RDONLY);
  int destination = ScratchCopy();
  if (source < 0 || destination < 0) {
    state.SkipWithError("cannot open the files");
    return;
  }
  auto length = static_cast<int32_t>(lseek(source, 0, SEEK_END));
  for (auto _ : state) {
    // Each copy starts from the start of both files, as the real ones do.
    if (lseek(source, 0, SEEK_SET) != 0 || lseek(destination, 0, SEEK_SET) != 0 ||
        !copy(source, destination, length)) {
      state.SkipWithError("the copy failed");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(length));
  close(source);
  close(destination);
}

BENCHMARK_CAPTURE(CopyLarge, AtOpen_CopyInKernel, CopyInKernel)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CopyLarge, AtSave_CopyStream, CopyBySave)->UseRealTime()->Unit(benchmark::kMillisecond);

// The plain tool's way: read and write a large buffer at a time (1 MiB), and
// for comparison the 65000 bytes of CopyStream's buffer without stdio.
void PlainCopyLarge(benchmark::State& state) {
  const std::string& name = LargeFont();
  int source = open(name.c_str(), O_RDONLY);
  int destination = ScratchCopy();
  if (source < 0 || destination < 0) {
    state.SkipWithError("cannot open the files");
    return;
  }
  std::vector<char> buffer(static_cast<size_t>(state.range(0)));
  int64_t length = 0;
  for (auto _ : state) {
    lseek(source, 0, SEEK_SET);
    lseek(destination, 0, SEEK_SET);
    length = 0;
    for (ssize_t n; (n = read(source, buffer.data(), buffer.size())) > 0; length += n) {
      if (write(destination, buffer.data(), static_cast<size_t>(n)) != n) {
        state.SkipWithError("write failed");
        break;
      }
    }
  }
  state.SetBytesProcessed(state.iterations() * length);
  close(source);
  close(destination);
}

BENCHMARK(PlainCopyLarge)->ArgName("buffer")->Arg(1 << 20)->Arg(CopyBufferBytes)->UseRealTime()->Unit(benchmark::kMillisecond);

// What cp does on Linux: the kernel copies, with no pass through user memory.
void CopyFileRangeLarge(benchmark::State& state) {
  const std::string& name = LargeFont();
  int source = open(name.c_str(), O_RDONLY);
  int destination = ScratchCopy();
  if (source < 0 || destination < 0) {
    state.SkipWithError("cannot open the files");
    return;
  }
  int64_t length = lseek(source, 0, SEEK_END);
  for (auto _ : state) {
    loff_t in = 0, out = 0;
    for (int64_t left = length; left > 0;) {
      ssize_t n = copy_file_range(source, &in, destination, &out, static_cast<size_t>(left), 0);
      if (n <= 0) {
        state.SkipWithError("copy_file_range failed");
        break;
      }
      left -= n;
    }
  }
  state.SetBytesProcessed(state.iterations() * length);
  close(source);
  close(destination);
}

BENCHMARK(CopyFileRangeLarge)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
