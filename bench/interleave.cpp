// Times shell commands against a yardstick in one run, interleaved, so that
// the load of a shared machine falls on both alike:
//
//   interleave [--rounds N] [--warmup W] [--prepare CMD] [--raw] NAME CMD [NAME CMD ...]
//
// Each round runs every command once, in turn (forwards in even rounds,
// backwards in odd ones, so neither always runs first), each after the
// prepare command, which is not timed. The first command is the yardstick:
// every round gives each other command its time over the yardstick's in the
// same round, and the spread of those ratios says whether a verdict stands.
//
// Output, tab-separated lines:
//   time  NAME  median_ms  q1_ms  q3_ms  min_ms  max_ms  median_cpu_ms
//   ratio NAME  median     q1     q3     min     max      (over the first)
//   round R     NAME       ms                             (with --raw)
// Exit status 1 when a command or the prepare command fails.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Command {
  std::string Name, Line;
  std::vector<double> Ms, CpuMs, Ratios;
};

// Runs the line with /bin/sh; false when it fails. Wall and CPU time of the
// child in milliseconds.
bool Run(const std::string& line, double& ms, double& cpuMs) {
  auto t0 = std::chrono::steady_clock::now();
  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) return false;
  ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
          (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The q-quantile of the values, linearly between the two nearest.
double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  double at = q * static_cast<double>(v.size() - 1);
  size_t low = static_cast<size_t>(at);
  size_t high = std::min(low + 1, v.size() - 1);
  return v[low] + (v[high] - v[low]) * (at - static_cast<double>(low));
}

void Print(const char* kind, const Command& c, const std::vector<double>& v, const char* format) {
  std::printf("%s\t%s", kind, c.Name.c_str());
  for (double q : {0.5, 0.25, 0.75, 0.0, 1.0}) std::printf(format, Quantile(v, q));
  if (std::strcmp(kind, "time") == 0) std::printf(format, Quantile(c.CpuMs, 0.5));
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 20, warmup = 2;
  std::string prepare;
  bool raw = false;
  std::vector<Command> commands;
  for (int i = 1; i < argc; i++) {
    std::string arg = argv[i];
    if (arg == "--rounds" && i + 1 < argc) {
      rounds = std::atoi(argv[++i]);
    } else if (arg == "--warmup" && i + 1 < argc) {
      warmup = std::atoi(argv[++i]);
    } else if (arg == "--prepare" && i + 1 < argc) {
      prepare = argv[++i];
    } else if (arg == "--raw") {
      raw = true;
    } else if (i + 1 < argc) {
      commands.push_back({arg, argv[i + 1], {}, {}, {}});
      i++;
    } else {
      commands.clear();
      break;
    }
  }
  if (commands.size() < 2 || rounds < 1) {
    std::fprintf(stderr, "usage: interleave [--rounds N] [--warmup W] [--prepare CMD] NAME CMD NAME CMD [...]\n");
    return 2;
  }
  for (int r = -warmup; r < rounds; r++) {
    std::vector<double> ms(commands.size());
    for (size_t k = 0; k < commands.size(); k++) {
      size_t c = (r & 1) != 0 ? commands.size() - 1 - k : k;
      double ignored = 0, cpu = 0;
      if (!prepare.empty() && !Run(prepare, ignored, ignored)) {
        std::fprintf(stderr, "interleave: the prepare command failed: %s\n", prepare.c_str());
        return 1;
      }
      if (!Run(commands[c].Line, ms[c], cpu)) {
        std::fprintf(stderr, "interleave: %s failed: %s\n", commands[c].Name.c_str(), commands[c].Line.c_str());
        return 1;
      }
      if (r >= 0) {
        commands[c].Ms.push_back(ms[c]);
        commands[c].CpuMs.push_back(cpu);
      }
    }
    if (r >= 0)
      for (size_t c = 1; c < commands.size(); c++) commands[c].Ratios.push_back(ms[c] / ms[0]);
  }
  for (const Command& c : commands) Print("time", c, c.Ms, "\t%.2f");
  if (raw)
    for (const Command& c : commands)
      for (size_t r = 0; r < c.Ms.size(); r++) std::printf("round\t%zu\t%s\t%.3f\n", r, c.Name.c_str(), c.Ms[r]);
  for (size_t c = 1; c < commands.size(); c++) Print("ratio", commands[c], commands[c].Ratios, "\t%.3f");
  return 0;
}
