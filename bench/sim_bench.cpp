// The programs of bench/sim_suite (recursion, counted and WHILE loops, arrays
// of longs, words and bytes, CASE dispatch, object and object-array calls,
// strings), each run in the simulator and, written the same way in Lua 5.4,
// in lua5.4, in the same run. Each side's best of its repetitions, in
// processor time as Lua's os.clock counts it, so that a busy machine's waits
// count for neither; compiling is not timed on either side, and the
// simulator's start-up (an empty program's run) is taken off its times.
//   sim_bench [repetitions] [program...]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "bench/in_memory_compile.h"
#include "sim/machine.h"

namespace {

constexpr int kDefaultRepetitions = 10;
const char* const kPrograms[] = {"recursion",   "counted_loops", "while_loops",  "long_array", "word_array",
                                 "byte_buffer", "case_dispatch", "object_calls", "strings"};

// The program and its sub-objects, compiled in memory from the suite's folder.
void Compile(CompilerData& data, const std::string& top) {
  if (std::optional<std::string> error = bench::CompileInMemory(data, top, SIM_SUITE_DIR)) {
    std::fprintf(stderr, "sim_bench: %s does not compile: %s\n", top.c_str(), error->c_str());
    std::exit(1);
  }
}

struct Timed {
  double seconds;
  sim::RunOutcome outcome;
};

Timed BestRun(const CompilerData& data, int repetitions) {
  Timed best{1e9, {}};
  for (int i = 0; i < repetitions; ++i) {
    std::clock_t start = std::clock();
    sim::RunOutcome outcome = sim::Run(data, {});
    double elapsed = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    if (elapsed < best.seconds) best = {elapsed, outcome};
  }
  return best;
}

// Lua times itself, after the file is loaded, so that neither starting the
// interpreter nor compiling the file counts.
bool LuaRun(const std::string& name, int repetitions, double& seconds, uint32_t& result) {
  std::string command = "lua5.4 -e 'dofile(\"" + std::string(SIM_SUITE_DIR) + "/" + name +
                        ".lua\") local best, r = math.huge for i = 1, " + std::to_string(repetitions) +
                        " do local t = os.clock() r = run() t = os.clock() - t if t < best then best = t end end "
                        "print(string.format(\"%.9f %d\", best, r & 0xFFFFFFFF))'";
  FILE* lua = popen(command.c_str(), "r");
  unsigned long long value = 0;
  bool read = lua && std::fscanf(lua, "%lf %llu", &seconds, &value) == 2;
  result = static_cast<uint32_t>(value);
  return lua && pclose(lua) == 0 && read;
}

}  // namespace

int main(int argc, char** argv) {
  int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultRepetitions;
  std::vector<std::string> names(argv + std::min(argc, 2), argv + argc);
  if (names.empty()) names.assign(std::begin(kPrograms), std::end(kPrograms));
  CompilerData& data = *GetCompilerData();
  Compile(data, std::string(SIM_SUITE_DIR) + "/empty.lumo");
  double start_up = BestRun(data, repetitions).seconds;
  std::printf("%-14s %10s %10s %12s %8s %6s\n", "program", "sim (s)", "Lua (s)", "bytecodes", "M/s", "ratio");
  double log_sum = 0;
  bool all_equal = true;
  for (const std::string& name : names) {
    Compile(data, std::string(SIM_SUITE_DIR) + "/" + name + ".lumo");
    Timed sim = BestRun(data, repetitions);
    double simulated = std::max(sim.seconds - start_up, 1e-6);
    double lua = 0;
    uint32_t lua_result = 0;
    if (!LuaRun(name, repetitions, lua, lua_result)) {
      std::fprintf(stderr, "sim_bench: lua5.4 did not run %s.lua\n", name.c_str());
      return 1;
    }
    bool equal = sim.outcome.end == sim::RunEnd::returned && sim.outcome.value == lua_result;
    all_equal = all_equal && equal;
    log_sum += std::log(simulated / lua);
    std::printf("%-14s %10.4f %10.4f %12llu %8.0f %6.2f%s\n", name.c_str(), simulated, lua,
                static_cast<unsigned long long>(sim.outcome.steps), sim.outcome.steps / simulated / 1e6,
                simulated / lua, equal ? "" : "  results differ");
    if (!equal)
      std::printf("  simulated %u (%s), Lua %u\n", sim.outcome.value, sim.outcome.message.c_str(), lua_result);
  }
  std::printf("geometric mean of simulated / Lua: %.2f\n", std::exp(log_sum / names.size()));
  return all_equal ? 0 : 1;
}
