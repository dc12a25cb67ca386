// How often each bytecode runs, and each pair in a row, over a corpus: the
// example projects, the programs of bench/sim_suite, the simulator tests'
// hand-worked programs and programs of the compiler tests' generator. What the
// decoder decodes and fuses is chosen from these counts; bench/bytecode_stats.txt
// keeps the last ones made.
//   bytecode_stats [generated programs] > bench/bytecode_stats.txt
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/in_memory_compile.h"
#include "sim/machine.h"
#include "tests/compiler/program_generator.h"
#include "tests/compiler/test_support.h"
#include "tests/sim/worked_programs.h"

namespace {

constexpr int kDefaultGenerated = 300;
// A program that loops without end would otherwise never give its counts; with this bound passed
// as the step limit, it adds what it ran up to there.
constexpr uint64_t kStepBound = 2'000'000;
constexpr size_t kShown = 40;
constexpr char kLibrary[] = VORN_SOURCE_DIR "/lib";

// The bytecode's family, as bytecode.h names it.
std::string Name(uint32_t op) {
  using namespace compiler;
  // A half-open range: `first` belongs to the family, `end` does not.
  struct Family {
    uint32_t first, end;
    const char* name;
  };
  // From the second row on, each row starts where the one before it ends, so the table depends on
  // the numeric order of the constants. The + 3, + 6, + 8 and + 16 split a group by position
  // inside it: bc_local_read + 9 falls in "write local 0-7". A constant moved or inserted
  // elsewhere changes the label without any compile error.
  static const Family families[] = {
      {bc_not, bc_sqrt, "unary operator"},
      {bc_logical_and, bc_less, "binary operator"},
      {bc_less, bc_quo64, "comparison"},
      {bc_quo64, bc_push_minus_one, "built-in function"},
      {bc_push_minus_one, bc_push_byte, "push -1/0/1"},
      {bc_push_byte, bc_reg2reg, "push constant"},
      {bc_reg2reg, bc_register, "move or fill"},
      {bc_register, bc_string, "register"},
      {bc_string, bc_local_read, "string"},
      {bc_local_read, bc_local_read + 8, "read local 0-7"},
      {bc_local_read + 8, bc_local_read + 16, "write local 0-7"},
      {bc_local_read + 16, bc_local_far, "modify local 0-7"},
      {bc_local_far, bc_local_indexed, "local 8+"},
      {bc_local_indexed, bc_local_field, "indexed local"},
      {bc_local_field, bc_memory, "local field"},
      {bc_memory, bc_memory + 3, "memory read"},
      {bc_memory + 3, bc_memory + 6, "memory write"},
      {bc_memory + 6, bc_memory_field, "memory modify"},
      {bc_memory_field, bc_local_address, "memory field"},
      {bc_local_address, bc_var_address, "local address"},
      {bc_var_address, bc_object_address, "VAR address"},
      {bc_object_address, bc_scale_index, "object address"},
      {bc_scale_index, bc_jump, "scale index"},
      {bc_jump, bc_jump_if_zero, "jump"},
      {bc_jump_if_zero, bc_repeat_count, "conditional jump"},
      {bc_repeat_count, bc_frame_statement, "REPEAT count"},
      {bc_frame_statement, bc_call_object, "call frame"},
      {bc_call_object, bc_call_own, "object call"},
      {bc_call_own, bc_call_pointer, "own call"},
      {bc_call_pointer, bc_return, "pointer call"},
      {bc_return, bc_abort, "return"},
      {bc_abort, bc_pointer_own, "abort"},
      {bc_pointer_own, bc_case_value, "method pointer"},
      {bc_case_value, bc_lookup_value, "CASE"},
      {bc_lookup_value, bc_strsize, "LOOKUP"},
  };
  // Callers pass values up to 255, so two digits and the terminator fit.
  char hex[8];
  std::snprintf(hex, sizeof hex, "%02X", op);
  for (const Family& f : families)
    if (op >= f.first && op < f.end) return std::string(hex) + " " + f.name;
  // A value in no family still gets its row, with the hex number alone.
  return std::string(hex);
}

// Each program weighs the same: its shares, not its counts, are summed.
struct Corpus {
  const char* what;
  // One slot for each value of a byte. A pair's slot is first << 8 | second, so $12 followed by
  // $34 is at $1234, and Print splits the index the same way.
  std::vector<double> single = std::vector<double>(256);
  std::vector<double> pairs = std::vector<double>(256 * 256);
  int programs = 0;
  uint64_t bytecodes = 0;
};

// Runs the program that `data` holds and adds its shares to the corpus. A bytecode run 10 times
// out of 40 adds 0.25, and so does one run 1,000 times out of 4,000, so a long loop in one program
// can't drown the others.
void Count(const CompilerData& data, Corpus& corpus) {
  // On the heap, because the pair table alone has 65,536 counters.
  auto counts = std::make_unique<sim::BytecodeCounts>();
  sim::RunSettings settings;
  settings.step_limit = kStepBound;
  settings.counts = counts.get();
  sim::Run(data, settings);
  uint64_t total = 0;
  for (uint64_t n : counts->single) total += n;
  // Without this return the divisions below would be 0 / 0, and one NaN would stay in the sums for
  // good.
  if (total == 0) return;
  for (uint32_t a = 0; a < 256; ++a) {
    corpus.single[a] += static_cast<double>(counts->single[a]) / total;
    // Pairs are divided by the number of bytecodes too, not by the number of pairs, so both tables
    // have the same base.
    for (uint32_t b = 0; b < 256; ++b) corpus.pairs[a << 8 | b] += static_cast<double>(counts->pairs[a][b]) / total;
  }
  ++corpus.programs;
  corpus.bytecodes += total;
}

// The entries of `shares` from the largest, as far as kShown.
std::vector<uint32_t> Largest(const std::vector<double>& shares) {
  // Indices are sorted instead of shares, because the index is what tells Print which bytecode or
  // pair it is.
  std::vector<uint32_t> order(shares.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  size_t shown = std::min(kShown, order.size());
  // Only the front is put in order, which saves sorting all 65,536 pairs; equal shares come in no
  // fixed order.
  std::partial_sort(order.begin(), order.begin() + shown, order.end(),
                    [&shares](uint32_t a, uint32_t b) { return shares[a] > shares[b]; });
  // Zeros are last after the sort, so dropping them from the back is enough; an empty corpus gives
  // an empty list.
  order.resize(shown);
  while (!order.empty() && shares[order.back()] == 0) order.pop_back();
  return order;
}

void Print(const Corpus& corpus) {
  // Shares summed to 0.6 over 3 programs print as 20.0%. The floor of 1 keeps the divisor from
  // being zero when no program was counted.
  double n = std::max(corpus.programs, 1);
  std::printf("\n## %s: %d programs, %llu bytecodes\n\nbytecode                    share\n", corpus.what,
              corpus.programs, static_cast<unsigned long long>(corpus.bytecodes));
  for (uint32_t op : Largest(corpus.single))
    std::printf("%-26s %5.1f%%\n", Name(op).c_str(), 100 * corpus.single[op] / n);
  std::printf("\npair                                                share\n");
  for (uint32_t pair : Largest(corpus.pairs))
    std::printf("%-24s then %-24s %5.1f%%\n", Name(pair >> 8).c_str(), Name(pair & 255).c_str(),
                100 * corpus.pairs[pair] / n);
}

}  // namespace

int main(int argc, char** argv) {
  // atoi gives 0 for text that is no number, which becomes 1 here.
  int generated = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultGenerated;
  CompilerData& data = *GetCompilerData();
  Corpus projects{"the examples and bench/sim_suite"}, worked{"the simulator tests' worked programs"},
      random{"generated programs"};
  // CompileInMemory returns the error message, so `!` means that it compiled. Each compile fills
  // the same `data`, so Count has to run before the next one; a program that fails is left out
  // silently.
  for (const char* top : {"examples/counter/Counter.lumo", "examples/blinker/Blinker.lumo"})
    if (!bench::CompileInMemory(data, std::string(VORN_SOURCE_DIR "/") + top, kLibrary)) Count(data, projects);
  for (const char* name : {"recursion", "counted_loops", "while_loops", "long_array", "word_array", "byte_buffer",
                           "case_dispatch", "object_calls", "strings"})
    if (!bench::CompileInMemory(data, std::string(VORN_SOURCE_DIR "/bench/sim_suite/") + name + ".lumo", kLibrary))
      Count(data, projects);
  for (const sim_support::WorkedProgram& p : sim_support::kWorkedPrograms) {
    test_support::CompileRun compile(p.source);
    if (compile.Both()) Count(compile.data(), worked);
  }
  test_support::Generator generate(1);
  // A program that Both() turns down is not replaced, so the printed number of programs can be
  // below `generated`.
  for (int i = 0; i < generated; ++i) {
    test_support::CompileRun compile(generate.Lumo());
    if (compile.Both()) Count(compile.data(), random);
  }
  std::printf("# Bytecodes run: each program's share of each, averaged over the programs (bench/bytecode_stats)\n");
  for (const Corpus* corpus : {&projects, &worked, &random}) Print(*corpus);
  return 0;
}
