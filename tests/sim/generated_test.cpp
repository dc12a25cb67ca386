// Generated programs (the compiler tests' generator: nested blocks, loops,
// CASE, calls, strings, VAR and local arrays) run the same with the decoder
// as without it, to the step and the pin change; so do copies with a few
// characters changed, which fail in more ways.
#include <gtest/gtest.h>

#include "tests/compiler/program_generator.h"
#include "tests/sim/sim_support.h"

namespace {

TEST(Generated, ProgramsRunTheSameWithAndWithoutTheDecoder) {
  test_support::Generator generate(2027);
  sim::RunSettings settings;
  settings.step_limit = 200'000;
  int ran = 0, returned = 0, failed = 0;
  for (int i = 0; i < 400; ++i) {
    std::string source = i % 4 == 3 ? generate.Mutated(generate.Lumo()) : generate.Lumo();
    sim_support::Run run = sim_support::RunSource(source, settings);
    if (!run.compile_error.empty()) continue;
    ++ran;
    returned += run.outcome.end == sim::RunEnd::returned;
    failed += run.outcome.end == sim::RunEnd::failed;
  }
  // Both the ends and the failures are met often enough to mean something.
  EXPECT_GT(ran, 250);
  EXPECT_GT(returned, 50);
  EXPECT_GT(failed, 20);
}

}  // namespace
