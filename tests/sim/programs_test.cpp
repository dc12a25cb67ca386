// Programs whose results were worked out by hand (worked_programs.h), objects,
// aborts, pins, and the run errors with the source lines they name.
#include <gtest/gtest.h>

#include <string>

#include "tests/sim/sim_support.h"
#include "tests/sim/worked_programs.h"

namespace {

// Small Lumo programs are compiled, run in the simulator, and checked for how the run ended, its
// value, its pin changes or the place of its error. A single source goes through RunSource;
// sub-objects and source lines need RunFiles. Both run the program with and without the decoder
// and expect the same of each. compile_error is checked before the outcome where a test checks it,
// because a failed compile leaves the outcome as it was initialized.
void ExpectResult(const sim_support::WorkedProgram& p) {
  sim_support::Run run = sim_support::RunSource(p.source);
  ASSERT_EQ(run.compile_error, "") << p.what;
  ASSERT_EQ(run.outcome.end, sim::RunEnd::returned) << p.what << ": " << run.outcome.message;
  EXPECT_EQ(static_cast<int32_t>(run.outcome.value), p.result) << p.what;
}

TEST(Programs, ComputeWhatWasWorkedOutByHand) {
  // A failed ASSERT leaves only ExpectResult, so the remaining programs still run.
  for (const sim_support::WorkedProgram& p : sim_support::kWorkedPrograms) ExpectResult(p);
}

// Each instance keeps its own count: a holds 5, and c[0], c[1] and c[2] hold 11, 12 and 13 after
// both bumps. The pointer p must carry its instance as well as its method, since ~p has to give
// c[2]'s 13. The trapped abort adds 99.
TEST(Programs, ObjectsHaveTheirOwnVariablesAndArraysOfInstancesCallThrough) {
  const char* counter =
      "VAR\n  long count\nPUB bump(n)\n  count += n\n  RETURN count\nPUB get\n  RETURN count\n"
      "PUB fail\n  ABORT 99\n";
  const char* top =
      "OBJ\n  a : \"Counter\"\n  c[3] : \"Counter\"\nPUB main | i, p\n  a.bump(5)\n  REPEAT i FROM 0 TO 2\n"
      "    c[i].bump(i + 1)\n    c[i].bump(10)\n  p := @c[2].get\n"
      "  RESULT := a.get * 1000 + c[0].get * 100 + c[1].get + (~p) * 10000 + \\c[1].fail\n";
  sim_support::Run run = sim_support::RunFiles({{"Counter.lumo", counter}, {"Top.lumo", top}}, "Top.lumo");
  ASSERT_EQ(run.compile_error, "");
  ASSERT_EQ(run.outcome.end, sim::RunEnd::returned) << run.outcome.message;
  EXPECT_EQ(run.outcome.value, 130000u + 5000 + 1100 + 12 + 99);
}

// No caller traps f's abort, so main's RESULT := 1 is not reached and the run's value is the
// abort's.
TEST(Programs, AnUntrappedAbortEndsTheRunWithItsValue) {
  sim_support::Run run = sim_support::RunSource("PUB main\n  f\n  RESULT := 1\nPRI f\n  ABORT -3\n");
  EXPECT_EQ(run.outcome.end, sim::RunEnd::aborted);
  EXPECT_EQ(static_cast<int32_t>(run.outcome.value), -3);
}

TEST(Programs, PinsChangeWithTheOutputAndDirectionRegistersAndInputsReadTheSetting) {
  sim::RunSettings settings;
  // Port A is the low 32 bits and port B the high 32, so INA reads 3 and INB 5: 3 + 5 * 10 = 53.
  settings.pins_in = 0x0000'0005'0000'0003;
  sim_support::Run run = sim_support::RunSource(
      "PUB main\n  DIRA := 1\n  OUTA := 1\n  OUTA := 1\n  OUTA := 0\n  DIRB[3..0] := %1000\n  OUTB := -1\n"
      "  INA := 0\n  RESULT := INA + INB * 10\n",
      settings);
  ASSERT_EQ(run.outcome.end, sim::RunEnd::returned) << run.outcome.message;
  EXPECT_EQ(run.outcome.value, 53u);
  // The state at step 0, then one entry for each write that changed a port.
  ASSERT_EQ(run.outcome.pins.size(), 6u);
  EXPECT_EQ(run.outcome.pins[1].directions, 1u);
  EXPECT_EQ(run.outcome.pins[2].outputs, 1u);
  EXPECT_EQ(run.outcome.pins[3].outputs, 0u);
  EXPECT_EQ(run.outcome.pins[4].directions, 1u | 8ull << 32);
  EXPECT_EQ(run.outcome.pins[5].outputs, 0xFFFFFFFFull << 32);
  EXPECT_LT(run.outcome.pins[1].step, run.outcome.pins[2].step);
}

struct RunError {
  // The loop below compares this text to choose a step limit, so renaming the stack case there
  // means renaming it here.
  const char* what;
  const char* source;
  const char* message;
  // Counted from 1 in Main.lumo.
  uint32_t line;
};

TEST(Programs, RunErrorsNameTheSourceLineOfTheBytecode) {
  const RunError errors[] = {
      {"division by zero", "PUB main | x\n  x := 1\n  RESULT := 5 / (x - 1)\n", "Divide by zero", 3},
      {"an address outside hub memory", "PUB main\n  RESULT := 1\n  RESULT := LONG[$7FFFE]\n",
       "address $80000 is outside hub memory", 3},
      // The bytecode that would have been the 1001st is the loop body's.
      {"the step limit", "PUB main\n  RESULT := 1\n  REPEAT\n    RESULT++\n", "step limit of 1000 bytecodes reached",
       4},
      {"the stack running out", "PUB main\n  RESULT := f\nPRI f | a[15]\n  RESULT := f + 1\n",
       "the stack has run past the end of hub memory", 4},
      {"@@", "PUB main | a\n  a := @@ 0\n", "not simulated: @@", 2},
      {"SQRT as an expression", "PUB main\n  RESULT := 1\n  RESULT := SQRT\n", "not simulated: SQRT in an expression",
       3},
  };
  for (const RunError& e : errors) {
    sim::RunSettings settings;
    settings.step_limit = 1000;
    // Endless recursion with a[15] in every frame needs far more than 1000 bytecodes to fill hub
    // memory; the small limit would end the run first with the wrong message.
    if (std::string(e.what) == "the stack running out") settings.step_limit = sim::kDefaultStepLimit;
    // RunSource would leave error_line at 0; only RunFiles maps the failing bytecode back to its
    // source.
    sim_support::Run run = sim_support::RunFiles({{"Main.lumo", e.source}}, "Main.lumo", settings);
    ASSERT_EQ(run.compile_error, "") << e.what;
    ASSERT_EQ(run.outcome.end, sim::RunEnd::failed) << e.what;
    EXPECT_EQ(run.outcome.message, e.message) << e.what;
    EXPECT_EQ(run.error_line, e.line) << e.what;
  }
}

TEST(Programs, ARunErrorInASubObjectNamesItsFile) {
  sim_support::Run run = sim_support::RunFiles({{"Div.lumo", "PUB by(n)\n  RETURN 100 / n\n"},
                                                {"Top.lumo", "OBJ\n  d : \"Div\"\nPUB main\n  RESULT := d.by(0)\n"}},
                                               "Top.lumo");
  EXPECT_EQ(run.outcome.message, "Divide by zero");
  EXPECT_NE(run.error_path.find("Div.lumo"), std::string::npos);
  EXPECT_EQ(run.error_line, 2u);
}

}  // namespace
