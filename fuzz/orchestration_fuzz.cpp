// The orchestration over a small tree of arbitrary files. The input is split at
// each separator line into the top file, a child source, a child object file
// and a data file; the first byte of the top part picks the mode. Every file is
// rewritten for each input in one scratch directory.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "builder/compile.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSeparator = "\n@@@\n";
constexpr const char* kFileNames[] = {"Top.lumo", "Child.lumo", "Sub.obj", "data.bin"};

class Silent : public builder::ErrorReporter {
 public:
  void ReportError(const builder::ErrorReport&) override {}
};

// One directory for the whole run, removed at exit.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::string pattern = (fs::temp_directory_path() / "vorn-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) abort();
    path_ = pattern;
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

const fs::path& Scratch() {
  static const ScratchDirectory directory;
  return directory.path();
}

void WriteTree(std::string_view input) {
  fs::remove_all(Scratch());
  fs::create_directories(Scratch() / "lib");
  for (const char* name : kFileNames) {
    if (input.empty()) break;
    size_t end = input.find(kSeparator);
    std::ofstream(Scratch() / name, std::ios::binary) << input.substr(0, end);
    input = end == std::string_view::npos ? std::string_view() : input.substr(end + kSeparator.size());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size == 0) return 0;
  static builder::TextAreas areas(*GetCompilerData());
  static builder::PlainTextBuffer buffer;
  static builder::NoProgress progress;
  static Silent silent;
  WriteTree(std::string_view(reinterpret_cast<const char*>(bytes) + 1, size - 1));
  builder::CompileOrchestration orchestration(buffer, progress, silent);
  std::string top = (Scratch() / "Top.lumo").string();
  orchestration.SetDirectories(top, top, (Scratch() / "lib").string());
  try {
    orchestration.CompileTree(top, builder::SearchFrom::top, bytes[0] & 1);
  } catch (const builder::CommandAbort&) {
  }
  return 0;
}
