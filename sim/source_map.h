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

  void FileCompiled(const std::string& path, const std::string& object_path,
                    const std::vector<std::string>& sub_object_files, const CompilerData& data) override;

  // The first place of the call stack whose object body belongs to a compiled
  // source (an object read from its .obj file has none). Identical sub-objects
  // share one body, so each place's file is followed from the top object down
  // through the object-table entry each call went through.
  std::optional<SourcePlace> Locate(const CompilerData& data, const std::vector<CodePlace>& call_stack) const;

 private:
  struct File {
    std::string path;
    std::string object_path;
    std::string source;
    std::vector<uint8_t> body;  // own length, object-table offsets cleared
    std::vector<uint32_t> source_offsets;
    // For each object-table entry, the sub-object's file when it was compiled
    // from source (an index into files_, which holds children before parents).
    std::vector<std::optional<size_t>> entry_files;
  };

  const File* FileWithBody(const std::vector<uint8_t>& body) const;
  const File* Callee(const File& caller, const builder::ImageBuffer& image, const CodePlace& call,
                     uint32_t callee_body) const;

  CompilerData& data_;
  std::unique_ptr<uint32_t[]> offsets_;
  std::vector<File> files_;
};

// A run error as a compile error of the file the failing bytecode came from.
std::optional<builder::ErrorReport> RunErrorReport(const SourceMap& map, const CompilerData& data,
                                                   const RunOutcome& outcome);

}  // namespace sim
