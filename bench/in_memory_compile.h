// A project's top file and its sub-objects compiled in memory, writing nothing;
// sub-objects are searched for in the top file's folder, then in library.
#pragma once

#include <optional>
#include <string>

#include "builder/compile.h"
#include "builder/errors.h"

namespace bench {

// The compile's error message, or nothing when it compiled.
inline std::optional<std::string> CompileInMemory(CompilerData& data, const std::string& top,
                                                  const std::string& library) {
  class KeepMessage : public builder::ErrorReporter {
   public:
    void ReportError(const builder::ErrorReport& report) override { message = report.message; }
    std::string message;
  };
  builder::TextAreas areas(data);
  builder::PlainTextBuffer buffer;
  builder::NoProgress progress;
  KeepMessage reporter;
  builder::KeptOutputs kept;
  builder::CompileOrchestration orchestration(buffer, progress, reporter);
  orchestration.KeepOutputsIn(kept);
  orchestration.SetDirectories(top, top, library);
  data.DatOnly = 0;
  try {
    orchestration.CompileTree(top, builder::SearchFrom::top, false);
  } catch (const builder::CommandAbort&) {
    return reporter.message;
  }
  return std::nullopt;
}

}  // namespace bench
