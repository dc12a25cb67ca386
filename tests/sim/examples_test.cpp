// Every example project that drives pins, run in the simulator as the guide runs it:
// its pins change while they are outputs. The sources are read where they are, and
// the compile's outputs are kept in memory so that the tree stays clean.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "builder/compile.h"
#include "builder/errors.h"
#include "sim/machine.h"
#include "tests/sim/sim_support.h"

namespace {

struct Example {
  const char* top;            // under examples/
  uint64_t driven_pins;  // the pins whose level must change while they are outputs
  uint64_t step_limit;   // a blinker never returns: enough bytecodes for a few blinks
};

// The pins whose level changed while they were outputs (a pin made an output
// does not count for that alone).
uint64_t DrivenPins(const std::vector<sim::PortState>& pins) {
  uint64_t driven = 0;
  for (size_t i = 1; i < pins.size(); ++i)
    driven |= (pins[i].outputs ^ pins[i - 1].outputs) & pins[i].directions & pins[i - 1].directions;
  return driven;
}

TEST(Examples, EachDrivesItsPinsInTheSimulator) {
  const Example examples[] = {
      {"blinker/Blinker.lumo", uint64_t{1} << 56, 5'000'000},
      {"counter/Counter.lumo", 0xF, sim::kDefaultStepLimit},
  };
  for (const Example& example : examples) {
    SCOPED_TRACE(example.top);
    const std::string top = std::string(SOURCE_DIR) + "/examples/" + example.top;
    CompilerData& data = *GetCompilerData();
    builder::TextAreas areas(data);
    builder::PlainTextBuffer buffer;
    builder::NoProgress progress;
    sim_support::CollectingReporter reporter;
    builder::CompileOrchestration orchestration(buffer, progress, reporter);
    builder::KeptOutputs kept;
    orchestration.KeepOutputsIn(kept);
    orchestration.SetDirectories(top, top, std::string(SOURCE_DIR) + "/lib");
    data.DatOnly = 0;
    try {
      orchestration.CompileTree(top, builder::SearchFrom::top, false);
    } catch (const builder::CommandAbort&) {
      ADD_FAILURE() << reporter.message;
      continue;
    }
    sim::RunSettings settings;
    settings.step_limit = example.step_limit;
    sim::RunOutcome outcome = sim::Run(data, settings);
    EXPECT_EQ(DrivenPins(outcome.pins), example.driven_pins);
  }
}

}  // namespace
