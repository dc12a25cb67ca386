// Whole-process compile times of vornc against GNU as, alternated run by run on
// one pinned core, with the ratio of each pair measured in the same run:
//   asm     an assembly-only source against x86 of the same shape, 20,000 lines
//   start   the fixed cost of a run: the same on 2 lines
//   lumo    Lumo whose method bodies nest blocks six deep, 12,000 lines, against
//           as on 12,000 lines
//   linear  the Lumo cost per line at 12,000 lines against 4,000
//   object  the Lumo cost per line above 96 KB of object against below it
//   scaling both compiles from 1,000 to 20,000 lines (80,000 for assembly)
//   compile_speed [asm|start|lumo|linear|object|scaling|all] [runs] [cpu]
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench/generated_sources.h"
#include "builder/files.h"

extern char** environ;

namespace {

using bench::Assembly;
using bench::kTwam;
using bench::kX86;

constexpr int kDefaultRuns = 21;
constexpr int kDefaultCpu = 2;
void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Milliseconds of one whole process, or a negative number when it failed (or
// was killed, when any exit status will do).
double RunOnce(const std::vector<std::string>& argv, bool any_status = false) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  int status = 0;
  bool ok = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0 &&
            waitpid(pid, &status, 0) == pid && WIFEXITED(status) && (any_status || WEXITSTATUS(status) == 0);
  std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
  posix_spawn_file_actions_destroy(&actions);
  return ok ? elapsed.count() : -1;
}

struct Figures {
  double median;
  double minimum;
};

Figures Summary(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return {times[times.size() / 2], times.front()};
}

struct Pair {
  Figures vorn;
  Figures anchor;
};

// The two commands one after the other, `runs` times, after one warm-up each.
bool Alternate(const std::vector<std::string>& vorn, bool any_status, const std::vector<std::string>& anchor, int runs,
               Pair& out) {
  if (RunOnce(vorn, any_status) < 0 || RunOnce(anchor) < 0) {
    std::fprintf(stderr, "failed: %s or %s\n", vorn[0].c_str(), anchor[0].c_str());
    return false;
  }
  std::vector<double> vorn_times, anchor_times;
  for (int i = 0; i < runs; ++i) {
    vorn_times.push_back(RunOnce(vorn, any_status));
    anchor_times.push_back(RunOnce(anchor));
  }
  out = {Summary(vorn_times), Summary(anchor_times)};
  return true;
}

class Bench {
 public:
  Bench(int runs) : runs_(runs), dir_("/tmp/vorn_compile_speed_" + std::to_string(getpid()) + "/") {
    std::system(("mkdir -p " + dir_).c_str());
    vornc_ = builder::ExecutableDirectory() + "vornc";
  }
  ~Bench() { std::system(("rm -rf " + dir_).c_str()); }

  // vornc on the source against as on x86 of `anchor_lines` lines. The nested
  // Lumo sources pass the board's 32 KB of runtime memory, so their compiles end
  // in that message after all the work; their exit status is not asked.
  bool Measure(const std::string& source, bool dat_only, int anchor_lines, Pair& out) {
    Write(dir_ + "S.lumo", source);
    Write(dir_ + "S.s", Assembly(kX86, "        .text", anchor_lines));
    std::vector<std::string> vorn = {vornc_};
    if (dat_only) vorn.push_back("--dat-only");
    vorn.push_back(dir_ + "S.lumo");
    return Alternate(vorn, !dat_only, {"as", "--32", "-o", dir_ + "S.o", dir_ + "S.s"}, runs_, out);
  }

  // A goal of 0 is none.
  bool Row(const char* label, const std::string& source, bool dat_only, int anchor_lines, double goal) {
    Pair p;
    if (!Measure(source, dat_only, anchor_lines, p)) return false;
    std::printf("%-34s vornc %7.2f ms (min %7.2f)  as %7.2f ms (min %7.2f)  ratio %5.2f (min %5.2f)", label,
                p.vorn.median, p.vorn.minimum, p.anchor.median, p.anchor.minimum, p.vorn.median / p.anchor.median,
                p.vorn.minimum / p.anchor.minimum);
    if (goal > 0) std::printf("  goal <= %.1f", goal);
    std::printf("\n");
    return true;
  }

  // Cost per line of `long_source` against `short_source`, each against as on its own length.
  bool PerLine(const char* label, const std::string& short_source, int short_lines, const std::string& long_source,
               int long_lines, double goal) {
    Pair short_pair, long_pair;
    if (!Measure(short_source, false, short_lines, short_pair) || !Measure(long_source, false, long_lines, long_pair))
      return false;
    double short_per_line = short_pair.vorn.median / short_lines;
    double long_per_line = long_pair.vorn.median / long_lines;
    double as_ratio = (long_pair.anchor.median / long_lines) / (short_pair.anchor.median / short_lines);
    std::printf("%-34s %6d lines %7.2f ms, %6d lines %7.2f ms  per-line ratio %5.2f (as %5.2f)  goal <= %.1f\n", label,
                short_lines, short_pair.vorn.median, long_lines, long_pair.vorn.median, long_per_line / short_per_line,
                as_ratio, goal);
    return true;
  }

  bool Scaling(const char* label, bool dat_only, const std::vector<int>& sizes) {
    std::printf("%s: lines, vornc median ms, min ms, us/line, as median ms, ratio\n", label);
    for (int lines : sizes) {
      Pair p;
      std::string source = dat_only ? Assembly(kTwam, "DAT", lines) : bench::NestedLumo(lines);
      if (!Measure(source, dat_only, lines, p)) return false;
      std::printf("  %6d %8.2f %8.2f %7.3f %8.2f %6.2f\n", lines, p.vorn.median, p.vorn.minimum,
                  1000 * p.vorn.median / lines, p.anchor.median, p.vorn.median / p.anchor.median);
    }
    return true;
  }

 private:
  int runs_;
  std::string dir_;
  std::string vornc_;
};

bool PinTo(int cpu) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  return sched_setaffinity(0, sizeof set, &set) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string_view mode = argc > 1 ? argv[1] : "all";
  int runs = argc > 2 ? std::atoi(argv[2]) : kDefaultRuns;
  int cpu = argc > 3 ? std::atoi(argv[3]) : kDefaultCpu;
  bool known = mode == "all" || mode == "asm" || mode == "start" || mode == "lumo" || mode == "linear" ||
               mode == "object" || mode == "scaling";
  if (!known || runs <= 0) {
    std::fputs("usage: compile_speed [asm|start|lumo|linear|object|scaling|all] [runs] [cpu]\n", stderr);
    return 2;
  }
  if (!PinTo(cpu)) std::fprintf(stderr, "could not pin to cpu %d; running unpinned\n", cpu);
  Bench speed(runs);
  bool all = mode == "all";
  bool ok = true;
  if (ok && (all || mode == "asm"))
    ok = speed.Row("assembly-only, 20,000 lines", Assembly(kTwam, "DAT", 20000), true, 20000, 0.8);
  if (ok && (all || mode == "start")) ok = speed.Row("fixed cost, 2 lines", Assembly(kTwam, "DAT", 2), true, 2, 0);
  if (ok && (all || mode == "lumo"))
    ok = speed.Row("Lumo nested six deep, 12,000 lines", bench::NestedLumo(12000), false, 12000, 2.0);
  if (ok && (all || mode == "linear"))
    ok = speed.PerLine("Lumo cost per line, 12,000 / 4,000", bench::NestedLumo(4000), 4000, bench::NestedLumo(12000),
                       12000, 1.3);
  if (ok && (all || mode == "object"))
    ok = speed.PerLine("Lumo per line, 28,000 / 12,000 lines", bench::NestedLumo(12000), 12000,
                       bench::NestedLumo(28000), 28000, 2.0);
  if (ok && (all || mode == "scaling")) {
    ok = speed.Scaling("assembly-only", true, {1000, 2000, 5000, 10000, 20000, 40000, 80000}) &&
         speed.Scaling("Lumo nested", false, {1000, 2000, 5000, 10000, 20000});
  }
  return ok ? 0 : 1;
}
