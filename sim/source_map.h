// Where each bytecode of a run came from: every file of a compile keeps its own
// body and, byte by byte, the source offset the compiler was reading.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "builder/compile.h"
#include "sim/machine.h"

namespace sim {

struct SourcePlace {
  const std::string* path;
  const std::string* source;  // the text as compiled, zero-terminated
  uint32_t offset;
};

class SourceMap : public builder::CompiledFileSink {
 public:
  // Records into data while it lives.
  explicit SourceMap(CompilerData& data);
  ~SourceMap() override;
  SourceMap(const SourceMap&) = delete;
  SourceMap& operator=(const SourceMap&) = delete;

  void FileCompiled(const std::string& path, const CompilerData& data) override;

  // The first place of the call stack whose object body belongs to a compiled
  // source (an object read from its .obj file has none).
  std::optional<SourcePlace> Locate(const CompilerData& data, const std::vector<CodePlace>& call_stack) const;

 private:
  struct File {
    std::string path;
    std::string source;
    std::vector<uint8_t> body;  // own length, object-table offsets cleared
    std::vector<uint32_t> source_offsets;
  };

  CompilerData& data_;
  std::unique_ptr<uint32_t[]> offsets_;
  std::vector<File> files_;
};

// A run error as a compile error of the file the failing bytecode came from.
std::optional<builder::ErrorReport> RunErrorReport(const SourceMap& map, const CompilerData& data,
                                                   const RunOutcome& outcome);

}  // namespace sim
