// vornc: compiles a top file and its sub-objects from the command line, writing
// the same .obj and .TXT files as the IDE.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "compile.h"
#include "files.h"

namespace {

constexpr int kExitSuccess = 0;
constexpr int kExitError = 1;
constexpr int kExitUsage = 2;
constexpr char kVersion[] = "vornc 0.1.0";
constexpr char kUsage[] =
    "usage: vornc [--dat-only] [--list] [-L DIR] FILE\n"
    "  --dat-only  assembly-only compile\n"
    "  --list      also write the listing to FILE.lst\n"
    "  -L DIR      library file directory (default: the directory of vornc)\n";
constexpr uint8_t kCr = 13;
constexpr uint8_t kLf = 10;
constexpr uint8_t kTab = 9;

struct Options {
  bool dat_only = false;
  bool list = false;
  std::string library_directory = build::ExecutableDirectory();
  std::string file;
};

enum class Command { compile, help, version, usage_error };

Command ParseArguments(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help") return Command::help;
    if (arg == "--version") return Command::version;
    if (arg == "--dat-only") options.dat_only = true;
    else if (arg == "--list") options.list = true;
    else if (arg == "-L" && i + 1 < argc) options.library_directory = argv[++i];
    else if (arg.empty() || arg[0] == '-' || !options.file.empty()) return Command::usage_error;
    else options.file = arg;
  }
  return options.file.empty() ? Command::usage_error : Command::compile;
}

struct SourcePosition {
  uint32_t line = 1;
  uint32_t column = 1;
  size_t line_start = 0;
};

// Columns as the compiler counts them: a tab moves to the next multiple of 8.
SourcePosition Locate(std::string_view text, size_t offset) {
  SourcePosition position;
  uint32_t count = 0;
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == kCr) {
      ++position.line;
      position.line_start = i + 1;
      count = 0;
    } else {
      count = text[i] == kTab ? (count | 7) + 1 : count + 1;
    }
  }
  position.column = count + 1;
  return position;
}

void PrintUnderlinedLine(std::string_view text, const SourcePosition& position, size_t start, size_t finish) {
  size_t line_end = text.find(static_cast<char>(kCr), position.line_start);
  if (line_end == std::string_view::npos) line_end = text.size();
  start = std::min(start, line_end);
  std::string line(text.substr(position.line_start, line_end - position.line_start));
  std::string underline;
  for (size_t i = position.line_start; i < start; ++i) underline += text[i] == kTab ? '\t' : ' ';
  size_t end = std::clamp(finish, start, line_end);
  underline.append(std::max<size_t>(1, end - start), '^');
  std::fprintf(stderr, "%s\n%s\n", line.c_str(), underline.c_str());
}

class StderrReporter : public build::ErrorReporter {
 public:
  void ReportError(const build::ErrorReport& report) override {
    std::string_view text = report.source ? reinterpret_cast<const char*>(report.source) : "";
    SourcePosition position = Locate(text, report.error_start);
    std::fprintf(stderr, "%s:%u:%u: error: %s\n", report.path.c_str(), position.line, position.column,
                 report.message.c_str());
    if (report.source) PrintUnderlinedLine(text, position, report.error_start, report.error_finish);
  }
};

// Nothing to show: a command-line compile is quiet unless it fails.
class SilentProgress : public build::ProgressSink {
 public:
  void ShowStatus(std::string_view) override {}
};

// Files on disk end their lines with CR LF.
std::string WithLineFeeds(const uint8_t* text, uint32_t length) {
  std::string result;
  result.reserve(length + length / 16);
  for (uint32_t i = 0; i < length; ++i) {
    result += static_cast<char>(text[i]);
    if (text[i] == kCr) result += static_cast<char>(kLf);
  }
  return result;
}

void SaveListing(const std::string& file, const CompilerData& data) {
  std::string listing = WithLineFeeds(data.ListBuffer, data.ListLength);
  build::SaveFile(build::ChangeExt(file, "lst"), reinterpret_cast<const uint8_t*>(listing.data()),
                  listing.size());
}

int Compile(const Options& options) {
  CompilerData& data = *GetCompilerData();
  build::TextAreas areas(data);
  build::PlainTextBuffer buffer;
  SilentProgress progress;
  StderrReporter reporter;
  build::CompileOrchestration orchestration(buffer, progress, reporter);
  orchestration.SetDirectories(options.file, options.file, options.library_directory);
  try {
    orchestration.CompileTree(options.file, 1, options.dat_only);
    if (options.list) SaveListing(options.file, data);
  } catch (const build::CommandAbort&) {
    return kExitError;
  } catch (const build::FileError& error) {
    reporter.ReportError({error.Message(), error.path, nullptr, 0, 0, true});
    return kExitError;
  }
  return kExitSuccess;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  switch (ParseArguments(argc, argv, options)) {
    case Command::help:
      std::fputs(kUsage, stdout);
      return kExitSuccess;
    case Command::version:
      std::puts(kVersion);
      return kExitSuccess;
    case Command::usage_error:
      std::fputs(kUsage, stderr);
      return kExitUsage;
    case Command::compile:
      break;
  }
  return Compile(options);
}
