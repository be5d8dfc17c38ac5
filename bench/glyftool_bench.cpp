// glyftool's hot paths on GNU Unifont's whole .hex (some 57,000 glyphs):
// reading it, indexing its glyphs, loading the ucs2 encoding, choosing the
// 2-byte codes, building and writing the half-width and 2-byte-code pair, and
// the whole `convert --pair` command in the process, files written and synced.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fontfile/font_limits.h"
#include "glyftool/commands/commands.h"
#include "glyftool/encodings/encodings.h"
#include "glyftool/formats/font_formats.h"
#include "glyftool/support/conversion.h"
#include "glyftool/support/font_input.h"

namespace {

// Debian's unifont package puts it here; GLYF_UNIFONT_HEX names another copy.
std::string UnifontPath() {
  const char* path = std::getenv("GLYF_UNIFONT_HEX");
  return path != nullptr && *path != '\0' ? path : "/usr/share/unifont/unifont.hex";
}

std::string ScratchFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

// The file's bytes and its glyphs, read once for every benchmark.
struct Unifont {
  bool Read = false;
  std::vector<uint8_t> Bytes;
  GlyphSet Set;
};

const Unifont& TheUnifont() {
  static Unifont font;
  static bool tried = false;
  if (!tried) {
    tried = true;
    ReadProblem problem;
    font.Read = ReadWholeFile(UnifontPath(), font.Bytes) && ReadHex(font.Bytes, 16, font.Set, problem);
  }
  return font;
}

const Encoding& Ucs2() {
  static Encoding encoding;
  static bool loaded = false;
  if (!loaded) {
    std::string problem;
    if (!LoadEncoding("ucs2", encoding, problem)) std::abort();
    loaded = true;
  }
  return encoding;
}

bool HaveUnifont(benchmark::State& state) {
  if (TheUnifont().Read) return true;
  state.SkipWithError(("cannot read " + UnifontPath() + " (Debian's unifont package)").c_str());
  return false;
}

void ReadHexUnifont(benchmark::State& state) {
  if (!HaveUnifont(state)) return;
  const Unifont& font = TheUnifont();
  for (auto _ : state) {
    GlyphSet set;
    ReadProblem problem;
    if (!ReadHex(font.Bytes, 16, set, problem)) {
      state.SkipWithError("ReadHex failed");
      break;
    }
    benchmark::DoNotOptimize(set.Glyphs.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(font.Bytes.size()));
  state.counters["glyphs"] = static_cast<double>(font.Set.Glyphs.size());
}

BENCHMARK(ReadHexUnifont)->Unit(benchmark::kMillisecond);

void IndexUnifont(benchmark::State& state) {
  if (!HaveUnifont(state)) return;
  CodeNaming naming;
  naming.Chosen = &Ucs2();
  for (auto _ : state) {
    SourceGlyphs source = PrepareSource(TheUnifont().Set, naming);
    benchmark::DoNotOptimize(source.Used.size());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(TheUnifont().Set.Glyphs.size()));
}

BENCHMARK(IndexUnifont)->Unit(benchmark::kMillisecond);

void LoadUcs2(benchmark::State& state) {
  for (auto _ : state) {
    Encoding encoding;
    std::string problem;
    if (!LoadEncoding("ucs2", encoding, problem)) {
      state.SkipWithError("LoadEncoding failed");
      break;
    }
    benchmark::DoNotOptimize(encoding.UnicodeOf.data());
  }
}

BENCHMARK(LoadUcs2)->Unit(benchmark::kMillisecond);

void TwoByteCodesOfUnifont(benchmark::State& state) {
  if (!HaveUnifont(state)) return;
  CodeNaming naming;
  naming.Chosen = &Ucs2();
  SourceGlyphs source = PrepareSource(TheUnifont().Set, naming);
  size_t codes = 0;
  for (auto _ : state) {
    Account account;
    codes = TwoByteCodesOf(source, naming, 0x100, account).size();
    benchmark::DoNotOptimize(codes);
  }
  state.counters["codes"] = static_cast<double>(codes);
}

BENCHMARK(TwoByteCodesOfUnifont)->Unit(benchmark::kMillisecond);

// The pair as convert --pair makes it, from the glyphs already read to the
// two files' bytes: the look-up, the 2-byte codes (the lowest 32767 kept),
// their blocks, both fonts' bytes filled. No file is touched.
void BuildPairUnifont(benchmark::State& state) {
  if (!HaveUnifont(state)) return;
  const GlyphSet& set = TheUnifont().Set;
  int64_t bytes = 0;
  for (auto _ : state) {
    Account account;
    CodeNaming naming;
    naming.Chosen = &Ucs2();
    SourceGlyphs source = PrepareSource(set, naming);
    OwnFontPlan halfPlan;
    halfPlan.Header = MakeFontHeader("", "unifont", 8, 16, 0);
    OwnFontPlan widePlan;
    widePlan.Header = MakeFontHeader("", "unifont", 16, 16, 1);
    std::vector<int32_t> codes = TwoByteCodesOf(source, naming, 0x100, account);
    if (codes.size() > static_cast<size_t>(MaxWideCodes)) codes.resize(MaxWideCodes);
    int32_t fillers = 0;
    widePlan.Blocks = PlanBlocks(codes, BlockPlanKind::Exact, MaxCodeBlocks, fillers);
    widePlan.WantedCodes = codes;
    std::vector<uint8_t> halfBytes = BuildOwnFont(source, naming, halfPlan, account);
    std::vector<uint8_t> wideBytes = BuildOwnFont(source, naming, widePlan, account);
    CountUnplaced(source, account);
    bytes = static_cast<int64_t>(halfBytes.size() + wideBytes.size());
    benchmark::DoNotOptimize(halfBytes.data());
    benchmark::DoNotOptimize(wideBytes.data());
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}

BENCHMARK(BuildPairUnifont)->Unit(benchmark::kMillisecond);

// The whole command as `glyftool convert unifont.hex --pair HALF WIDE
// --encoding ucs2` runs it: the file read, both fonts written beside their
// targets, synced and renamed into place. Its account line goes to
// /dev/null, not into the table.
void ConvertPairCommand(benchmark::State& state) {
  if (!HaveUnifont(state)) return;
  std::string stem = ScratchFolder() + "/glyf-bench-pair-" + std::to_string(getpid());
  ConvertOptions options;
  options.Input = UnifontPath();
  options.Pair = {stem + "-half.fnt", stem + "-wide.fnt"};
  options.Encoding.Name = "ucs2";
  int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
  int console = dup(STDOUT_FILENO);
  for (auto _ : state) {
    std::fflush(stdout);
    dup2(quiet, STDOUT_FILENO);
    int status = RunConvert(options);
    std::fflush(stdout);
    dup2(console, STDOUT_FILENO);
    if (status != ExitDone) {
      state.SkipWithError("convert --pair failed");
      break;
    }
  }
  close(quiet);
  close(console);
  std::remove(options.Pair[0].c_str());
  std::remove(options.Pair[1].c_str());
}

BENCHMARK(ConvertPairCommand)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
