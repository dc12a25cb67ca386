// fib(27) written in Lumo and run in the simulator, against the same function
// in Lua 5.4 timed in the same run. Each side's best of its repetitions, in
// processor time as Lua's os.clock counts it, so that a busy machine's waits
// count for neither.
//   sim_bench [repetitions]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "builder/compile.h"
#include "sim/machine.h"

namespace {

constexpr int kDefaultRepetitions = 20;
constexpr int kArgument = 27;
constexpr uint32_t kExpected = 196418;

const char kLumoSource[] =
    "PUB main\r"
    "  RESULT := fib(27)\r"
    "PRI fib(n)\r"
    "  IF n < 2\r"
    "    RETURN n\r"
    "  RETURN fib(n - 1) + fib(n - 2)\r";

double SimulatedSeconds(int repetitions, uint64_t& steps) {
  CompilerData& data = *GetCompilerData();
  builder::TextAreas areas(data);
  data.DatOnly = 0;
  data.Source = reinterpret_cast<const uint8_t*>(kLumoSource);
  CompilePass1();
  CompilePass2();
  if (data.Error) {
    std::fprintf(stderr, "sim_bench: the Lumo source does not compile: %s\n", data.ErrorMessage);
    std::exit(1);
  }
  double best = 1e9;
  for (int i = 0; i < repetitions; ++i) {
    std::clock_t start = std::clock();
    sim::RunOutcome outcome = sim::Run(data, {});
    double elapsed = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    if (outcome.end != sim::RunEnd::returned || outcome.value != kExpected) {
      std::fprintf(stderr, "sim_bench: the run gave %u (%s)\n", outcome.value, outcome.message.c_str());
      std::exit(1);
    }
    steps = outcome.steps;
    best = std::min(best, elapsed);
  }
  return best;
}

// Lua times itself, so that starting the interpreter is not counted.
double LuaSeconds(int repetitions) {
  std::string command =
      "lua5.4 -e 'local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end "
      "local best = math.huge for i = 1, " +
      std::to_string(repetitions) + " do local t = os.clock() local r = fib(" + std::to_string(kArgument) +
      ") t = os.clock() - t if r ~= " + std::to_string(kExpected) +
      " then os.exit(1) end if t < best then best = t end end print(best)'";
  FILE* lua = popen(command.c_str(), "r");
  double seconds = 0;
  bool read = lua && std::fscanf(lua, "%lf", &seconds) == 1;
  if (!lua || pclose(lua) != 0 || !read) {
    std::fprintf(stderr, "sim_bench: lua5.4 did not run\n");
    std::exit(1);
  }
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultRepetitions;
  uint64_t steps = 0;
  double simulated = SimulatedSeconds(repetitions, steps);
  double lua = LuaSeconds(repetitions);
  std::printf("fib(%d) simulated: %.4f s (%llu bytecodes, %.0f million a second)\n", kArgument, simulated,
              static_cast<unsigned long long>(steps), steps / simulated / 1e6);
  std::printf("fib(%d) in Lua 5.4: %.4f s\n", kArgument, lua);
  std::printf("simulated / Lua: %.2f\n", simulated / lua);
  return 0;
}
