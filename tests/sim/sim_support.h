// Compiles Lumo sources and runs them in the simulator.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>

#include "builder/compile.h"
#include "builder/errors.h"
#include "sim/machine.h"
#include "sim/source_map.h"
#include "tests/builder/builder_support.h"
#include "tests/compiler/test_support.h"

namespace sim_support {

struct Run {
  std::string compile_error;  // empty when the compile succeeded
  sim::RunOutcome outcome;
  // Where a failed run stopped, when the failing bytecode's source is known.
  std::string error_path;
  uint32_t error_line = 0;
};

// Everything a run reports, the same with the decoder as without it.
inline void ExpectSameRun(const sim::RunOutcome& decoded, const sim::RunOutcome& reference, const std::string& what) {
  EXPECT_EQ(decoded.end, reference.end) << what;
  EXPECT_EQ(decoded.value, reference.value) << what;
  EXPECT_EQ(decoded.steps, reference.steps) << what;
  EXPECT_EQ(decoded.message, reference.message) << what;
  EXPECT_EQ(decoded.call_stack.size(), reference.call_stack.size()) << what;
  for (size_t i = 0; i < std::min(decoded.call_stack.size(), reference.call_stack.size()); ++i) {
    EXPECT_EQ(decoded.call_stack[i].body, reference.call_stack[i].body) << what << ", call " << i;
    EXPECT_EQ(decoded.call_stack[i].offset, reference.call_stack[i].offset) << what << ", call " << i;
  }
  EXPECT_EQ(decoded.pins_cut, reference.pins_cut) << what;
  EXPECT_EQ(decoded.pins_cut_step, reference.pins_cut_step) << what;
  ASSERT_EQ(decoded.pins.size(), reference.pins.size()) << what;
  for (size_t i = 0; i < decoded.pins.size(); ++i) {
    EXPECT_EQ(decoded.pins[i].step, reference.pins[i].step) << what << ", pin change " << i;
    EXPECT_EQ(decoded.pins[i].outputs, reference.pins[i].outputs) << what << ", pin change " << i;
    EXPECT_EQ(decoded.pins[i].directions, reference.pins[i].directions) << what << ", pin change " << i;
  }
}

// Runs the compiled program with the decoder and without it, and expects the
// same of both; gives the decoded run's outcome.
inline sim::RunOutcome RunBothWays(const CompilerData& data, const sim::RunSettings& settings,
                                   const std::string& what) {
  sim::RunSettings reference = settings;
  reference.decode = false;
  sim::RunSettings decoded = settings;
  decoded.decode = true;
  sim::RunOutcome without = sim::Run(data, reference);
  sim::RunOutcome with = sim::Run(data, decoded);
  ExpectSameRun(with, without, what);
  return with;
}

// One source, compiled in memory: fast enough for thousands of programs.
inline Run RunSource(const std::string& source, const sim::RunSettings& settings = {}) {
  test_support::CompileRun compile(source);
  Run run;
  if (!compile.Both()) {
    run.compile_error = compile.Message();
    return run;
  }
  run.outcome = RunBothWays(compile.data(), settings, source);
  return run;
}

class CollectingReporter : public builder::ErrorReporter {
 public:
  void ReportError(const builder::ErrorReport& report) override { message = report.message; }
  std::string message;
};

// Files on disk (name to text), the first named top: sub-objects and source places.
inline Run RunFiles(const std::map<std::string, std::string>& files, const std::string& top,
                    const sim::RunSettings& settings = {}) {
  builder_support::TempDir dir;
  for (const auto& [name, text] : files) builder_support::WriteSource(dir / name, text);
  CompilerData& data = *GetCompilerData();
  builder::TextAreas areas(data);
  builder::PlainTextBuffer buffer;
  builder::NoProgress progress;
  CollectingReporter reporter;
  builder::CompileOrchestration orchestration(buffer, progress, reporter);
  orchestration.SetDirectories(dir / top, dir / top, dir.Dir());
  sim::SourceMap map(data);
  orchestration.SetCompiledFileSink(&map);
  data.DatOnly = 0;
  Run run;
  try {
    orchestration.CompileTree(dir / top, builder::SearchFrom::top, false);
  } catch (const builder::CommandAbort&) {
    run.compile_error = reporter.message;
    return run;
  }
  run.outcome = RunBothWays(data, settings, top);
  if (run.outcome.end != sim::RunEnd::failed) return run;
  if (std::optional<builder::ErrorReport> report = sim::RunErrorReport(map, data, run.outcome)) {
    run.error_path = report->path;
    run.error_line = 1;
    for (uint32_t i = 0; i < report->error_start; ++i) run.error_line += report->source[i] == '\r';
  }
  return run;
}

}  // namespace sim_support
