// Compiled programs do what their source says where block settling, the string
// pool and the source places of bytecodes once went wrong.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/builder/builder_support.h"
#include "tests/compiler/program_generator.h"
#include "tests/sim/sim_support.h"

namespace {

using builder_support::RunVornc;
using builder_support::TempDir;
using test_support::Generator;

TEST(Settling, ProgramsOnceMiscompiledComputeWhatTheirSourceSays) {
  struct Case {
    const char* file;
    int exit_code;
    const char* out;
    const char* err;                 // the start of standard error, after the path
    const char* err_file = nullptr;  // the path's file, when not the one run
  };
  const Case cases[] = {
      // A CASE's tests shrink by the byte its QUIT grows: the labels moved while the size stayed.
      {"stale_case_labels.lumo", 0, "result: 3\n", ""},
      // The STRING of a target's index, found again, kept the value's STRING in the pool.
      {"string_pool_loss.lumo", 0, "result: 3\n", ""},
      // Branch sizes that changed for ever once refused the program as too large.
      {"obj128k_main.lumo", 0, "result: 0\n", ""},
      {"error_line_elseif.lumo", 1, "", ":5:3: error: Divide by zero\n"},
      // Identical children share one body: the error is named after the one the call went into.
      {"twin_main.lumo", 1, "", ":5:3: error: Divide by zero\n", "twin_b.lumo"},
  };
  TempDir dir;
  for (const auto& fixture : std::filesystem::directory_iterator(FIXTURES_DIR "/settling"))
    std::filesystem::copy_file(fixture.path(), dir / fixture.path().filename().string());
  for (const Case& c : cases) {
    std::string file = dir / c.file;
    builder_support::RunResult run = RunVornc({"--run", file});
    EXPECT_EQ(run.exit_code, c.exit_code) << c.file << run.err;
    EXPECT_EQ(run.out, c.out) << c.file;
    std::string named = dir / (c.err_file ? c.err_file : c.file);
    if (*c.err) EXPECT_EQ(run.err.substr(0, named.size() + std::string(c.err).size()), named + c.err) << c.file;
    else EXPECT_EQ(run.err, "") << c.file;
  }
}

void ExpectSameResult(const std::string& source, const std::string& reference) {
  sim_support::Run run = sim_support::RunSource(source);
  sim_support::Run expected = sim_support::RunSource(reference);
  ASSERT_EQ(run.compile_error, "") << source;
  ASSERT_EQ(expected.compile_error, "") << reference;
  ASSERT_EQ(expected.outcome.end, sim::RunEnd::returned) << expected.outcome.message << "\n" << reference;
  EXPECT_EQ(run.outcome.end, sim::RunEnd::returned) << run.outcome.message << "\n" << source;
  EXPECT_EQ(run.outcome.value, expected.outcome.value) << source;
}

// A wrong branch shows as a wrong value: generated layouts, with branches and
// label addresses near where their operands change length, compute what the
// same programs do with every pad 135 bytes long, where no operand changes
// length after the first run.
TEST(Settling, GeneratedLayoutsComputeWhatTheirEvenlyPaddedCopiesDo) {
  for (uint32_t seed = 0; seed < 8; ++seed)
    for (uint32_t inside = 98; inside < 110; ++inside)
      for (uint32_t after = 0; after < 8; after += 2)
        ExpectSameResult(Generator(seed).ExitLayout(seed % 3, inside, after),
                         Generator(seed).ExitLayout(135, 135, 135));
  Generator pads(11);
  for (uint32_t seed = 0; seed < 100; ++seed)
    ExpectSameResult(Generator(seed).Layout([&](int indent) { return pads.NearLimitsPad(indent, false); }),
                     Generator(seed).Layout(Generator::EvenPad));
}

}  // namespace
