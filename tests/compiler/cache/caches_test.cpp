// The speed caches stand in for work without changing its result: generated
// programs compile to the same bytes, listing, documentation and errors with
// each cache off as with all of them on.
#include "compiler/cache/caches.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "compiler/lumo/statements.h"
#include "tests/compiler/program_generator.h"
#include "tests/compiler/test_support.h"

namespace {

using compiler::CacheSwitches;
using test_support::CompileRun;
using test_support::Generator;

struct Outcome {
  int error;
  std::string message;
  uint32_t error_start, error_finish;
  std::vector<uint8_t> obj;
  std::string listing, documentation;

  bool operator==(const Outcome&) const = default;
};

Outcome Compile(const std::string& source, bool dat_only, const CacheSwitches& switches) {
  compiler::Caches() = switches;
  CompileRun run(source, dat_only);
  run.Both();
  compiler::Caches() = CacheSwitches{};
  const CompilerData& data = run.data();
  return {data.Error, run.Message(), data.ErrorStart, data.ErrorFinish, run.Obj(), run.Listing(), run.Documentation()};
}

std::vector<std::pair<const char*, CacheSwitches>> EachCacheOff() {
  CacheSwitches source_index, reread, symbol_index, settled_blocks, settled_lines, passed_over;
  source_index.source_index = false;
  reread.reread = false;
  symbol_index.symbol_index = false;
  settled_blocks.settled_blocks = false;
  settled_lines.settled_lines = false;
  passed_over.passed_over = false;
  return {{"source index off", source_index},   {"reread off", reread},
          {"symbol index off", symbol_index},   {"settled blocks off", settled_blocks},
          {"settled lines off", settled_lines}, {"passed over off", passed_over}};
}

// Returns how many of the programs compiled without an error.
int ExpectSameWithEachCacheOff(const std::vector<std::string>& programs, bool dat_only) {
  int compiled = 0;
  for (const std::string& source : programs) {
    Outcome cached = Compile(source, dat_only, CacheSwitches{});
    compiled += cached.error == 0;
    for (const auto& [what, switches] : EachCacheOff()) {
      Outcome uncached = Compile(source, dat_only, switches);
      EXPECT_EQ(uncached.message, cached.message) << what << "\n" << source;
      EXPECT_TRUE(uncached == cached) << what << "\n" << source;
    }
  }
  return compiled;
}

TEST(Caches, GeneratedLumoCompilesTheSameWithEachCacheOff) {
  Generator generate(2024);
  std::vector<std::string> valid, mutated;
  for (int i = 0; i < 120; ++i) valid.push_back(generate.Lumo());
  for (int i = 0; i < 80; ++i) mutated.push_back(generate.Mutated(generate.Lumo()));
  // Most generated programs compile, so the comparison covers real code.
  EXPECT_GT(ExpectSameWithEachCacheOff(valid, false), 100);
  ExpectSameWithEachCacheOff(mutated, false);
}

// Past 112 KB of object, branches to labels not yet set get shorter operands in
// a block's first run: blocks settled across and within that stretch, up to the
// object's 128 KB.
TEST(Caches, NestedBlocksFarIntoTheObjectSettleTheSameWithTheCacheOff) {
  Generator generate(99);
  CacheSwitches settled_blocks_off;
  settled_blocks_off.settled_blocks = false;
  for (uint32_t code_at : {0x17F00u, 0x1B000u, 0x1BF80u, 0x1D000u, 0x1E800u}) {
    std::string source = generate.Lumo();
    source += "DAT\n  byte 0[" + std::to_string(code_at) + "]\n";
    Outcome cached = Compile(source, false, CacheSwitches{});
    Outcome uncached = Compile(source, false, settled_blocks_off);
    EXPECT_EQ(uncached.message, cached.message) << code_at;
    EXPECT_TRUE(uncached == cached) << code_at;
    EXPECT_EQ(cached.error, 0) << code_at << ": " << cached.message;
  }
}

// A STRING in each of blocks nested seven deep, each block met in every run
// of the blocks around it; the pool fills up (or runs over) deep inside.
TEST(Caches, StringsInDeeplyNestedBlocksCompileTheSameWithEachCacheOff) {
  std::vector<std::string> programs;
  for (int characters : {1, 60, 250, 300}) {
    std::string text = "PUB m | a, b, t[3]\n";
    std::function<void(int)> nest = [&](int depth) {
      std::string indent(2 * depth + 2, ' ');
      text += indent + "t[1] := STRING(\"" + std::string(characters, 'a' + depth) + "\", " +
              std::to_string(65 + depth) + ")\n";
      if (depth == 6) return;
      text += indent + "IF a > " + std::to_string(depth) + "\n";
      nest(depth + 1);
      text += indent + (depth % 2 ? "REPEAT WHILE b\n" : "ELSE\n");
      nest(depth + 1);
    };
    nest(0);
    programs.push_back(text);
  }
  EXPECT_EQ(ExpectSameWithEachCacheOff(programs, false), 3);  // the longest strings run over the pool
}

TEST(Caches, GeneratedAssemblyCompilesTheSameWithEachCacheOff) {
  Generator generate(77);
  std::vector<std::string> valid, mutated;
  for (int i = 0; i < 200; ++i) valid.push_back(generate.Assembly());
  for (int i = 0; i < 100; ++i) mutated.push_back(generate.Mutated(generate.Assembly()));
  EXPECT_GT(ExpectSameWithEachCacheOff(valid, true), 180);
  ExpectSameWithEachCacheOff(mutated, true);
}

// Blocks that settle only after their sizes came back with labels moved, and
// blocks that keep operand lengths because they would settle for ever.
TEST(Caches, GeneratedLayoutsSettleTheSameWithEachCacheOff) {
  Generator pads(5);
  std::vector<std::string> programs;
  for (uint32_t seed = 0; seed < 40; ++seed) {
    programs.push_back(Generator(seed).Layout([&](int indent) { return pads.NearLimitsPad(indent, seed % 8 == 0); }));
    programs.push_back(Generator(seed).ExitLayout(seed % 8, 96 + seed % 24, seed % 16));
  }
  EXPECT_EQ(ExpectSameWithEachCacheOff(programs, false), 80);
  // Inside blocks that keep their operands' lengths nothing is replayed.
  programs.resize(30);
  compiler::keep_sizes_after_runs = 2;
  EXPECT_EQ(ExpectSameWithEachCacheOff(programs, false), 30);
  compiler::keep_sizes_after_runs = UINT32_MAX;
}

}  // namespace
