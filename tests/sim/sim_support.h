// Compiles Lumo sources and runs them in the simulator.
#pragma once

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

// One source, compiled in memory: fast enough for thousands of programs.
inline Run RunSource(const std::string& source, const sim::RunSettings& settings = {}) {
  test_support::CompileRun compile(source);
  Run run;
  if (!compile.Both()) {
    run.compile_error = compile.Message();
    return run;
  }
  run.outcome = sim::Run(compile.data(), settings);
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
  run.outcome = sim::Run(data, settings);
  if (run.outcome.end != sim::RunEnd::failed) return run;
  if (std::optional<builder::ErrorReport> report = sim::RunErrorReport(map, data, run.outcome)) {
    run.error_path = report->path;
    run.error_line = 1;
    for (uint32_t i = 0; i < report->error_start; ++i) run.error_line += report->source[i] == '\r';
  }
  return run;
}

}  // namespace sim_support
