// Compile orchestration: drives the compiler over a tree of objects on disk,
// through small interfaces so that the IDE and the command line share it.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "builder/files.h"
#include "builder/output_guard.h"
#include "compiler/compiler.h"

namespace builder {

inline constexpr uint32_t kTextAreaSize = 10000000;
inline constexpr int kMaxNesting = 16;
inline constexpr size_t kSubObjectNameLength = 32;
inline constexpr uint32_t kRuntimeMemory = 32768;

// Where a compile starts and, for each file, the first directory its sub-objects
// are searched in: the top file's, the current file's or the library file directory.
enum class SearchFrom { top = 1, current, library };

// Where the compile loads each source file: the IDE's editor buffer, or a plain buffer.
class TextBuffer {
 public:
  virtual ~TextBuffer() = default;
  // Reads the file as editor text and makes it the current file. Throws FileError,
  // keeping the file name it had.
  virtual void LoadEditorFile(const std::string& path) = 0;
  // The text in one piece with a 0 after its last character.
  virtual const uint8_t* CompilerText() = 0;
  virtual const std::string& CurrentFileName() const = 0;
};

// Shows the file a compile is working on.
class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  virtual void ShowStatus(std::string_view text) = 0;
};

// For a compile whose progress nobody watches (the command line, the language server).
class NoProgress : public ProgressSink {
 public:
  void ShowStatus(std::string_view) override {}
};

// The name of a sub-object in its parent's OBJ line.
struct ObjLine {
  std::string path;  // the parent
  uint32_t start;
  uint32_t finish;
};

struct ErrorReport {
  std::string message;
  std::string path;       // the file in which the error lies
  const uint8_t* source;  // its text, zero-terminated; null when it could not be loaded
  uint32_t error_start;
  uint32_t error_finish;
  bool platform_error;  // a file operation failed: no source extent
  // The OBJ lines that led to the file, the root's first.
  std::vector<ObjLine> parents = {};
};

class ErrorReporter {
 public:
  virtual ~ErrorReporter() = default;
  virtual void ReportError(const ErrorReport& report) = 0;
};

// A text buffer without an editor: the command line's and the tests'.
class PlainTextBuffer : public TextBuffer {
 public:
  PlainTextBuffer();
  void LoadEditorFile(const std::string& path) override;
  const uint8_t* CompilerText() override { return text_.data(); }
  const std::string& CurrentFileName() const override { return file_name_; }

 private:
  // The last file's text with its 0; a failed load leaves it as it was.
  FileText text_;
  std::string file_name_;
};

// The host's listing and documentation areas of kTextAreaSize bytes each,
// attached to CompilerData.
class TextAreas {
 public:
  TextAreas();
  explicit TextAreas(CompilerData& data) : TextAreas() { AttachTo(data); }
  // Again, after something else has given the compiler other areas.
  void AttachTo(CompilerData& data) const;

 private:
  std::unique_ptr<uint8_t[]> list_;
  std::unique_ptr<uint8_t[]> doc_;
};

// Sees each file's finished compile, children before their parents: the source,
// the object file it is written to, and the object file of each of its
// sub-objects (CompilerData::ObjFileNames order).
class CompiledFileSink {
 public:
  virtual ~CompiledFileSink() = default;
  virtual void FileCompiled(const std::string& path, const std::string& object_path,
                            const std::vector<std::string>& sub_object_files, const CompilerData& data) = 0;
};

// The .obj and .TXT files of a compile kept in memory instead of written beside the
// sources, so that compiling for another editor leaves the project as it was. A
// child's kept .obj is what its parent loads.
class KeptOutputs {
 public:
  void Clear() { files_.clear(); }
  void Keep(const std::string& path, const uint8_t* bytes, size_t count);
  // The kept file that path names: the exact name, else a case-insensitive match
  // in the same directory, as FindFile finds files on disk.
  const std::vector<uint8_t>* Find(const std::string& path) const;

 private:
  std::map<std::string, std::vector<uint8_t>> files_;
};

class CompileOrchestration {
 public:
  CompileOrchestration(TextBuffer& buffer, ProgressSink& progress, ErrorReporter& reporter);

  void SetCompiledFileSink(CompiledFileSink* sink) { compiled_file_sink_ = sink; }

  // top_file_name may be empty (no top file). Without a library directory it is
  // the directory of the running executable, looked up when a search first needs it.
  void SetDirectories(const std::string& top_file_name, const std::string& current_file_name,
                      std::optional<std::string> library_directory = std::nullopt);
  // From the next compile on, every output goes into directory (made when missing)
  // instead of beside its source; "" puts them beside their sources again.
  void SetOutputDirectory(const std::string& directory);
  // The name whose extension, changed, names an output of source (.obj, .TXT,
  // .lst, .BIN): source itself, or its file part in the output directory.
  std::string OutputStem(const std::string& source) const;
  // Compiles root_file and all its sub-objects, searching them from start on.
  // No output overwrites a source of the compile; further_outputs, which the caller
  // writes afterwards, are checked with the root's own outputs before anything is
  // written. Throws CommandAbort after reporting an error. root_file is a copy: the
  // caller's current file name changes as each file of the tree is loaded.
  void CompileTree(std::string root_file, SearchFrom start, bool dat_only,
                   const std::vector<std::string>& further_outputs = {});
  // What the last compile read and wrote: every further output of the command
  // (listing, image, trace) is saved through it.
  OutputGuard& Outputs() { return guard_; }
  // From now on outputs go to kept (which must outlive the compiles) instead of the disk.
  void KeepOutputsIn(KeptOutputs& kept) { kept_ = &kept; }
  // Returns the object file written.
  std::string CompileRecursively(const std::string& file_name, SearchFrom search_mode);
  void LoadCompilerFile(const std::string& file_name);
  [[noreturn]] void CompileError(const std::string& message);

  const std::string& TopFileDirectory() const { return Directory(SearchFrom::top); }
  const std::string& CurrentFileDirectory() const { return Directory(SearchFrom::current); }
  const std::string& LibraryFileDirectory() const { return Directory(SearchFrom::library); }
  const std::string& CompileRootFile() const { return compile_root_file_; }
  int NestingDepth() const { return nesting_depth_; }
  // For a CompiledFileSink: the file each sub-object of the file just compiled
  // came from, in OBJ order: the object file its source compiled to, or the one
  // loaded.
  const std::vector<std::string>& SubObjectFiles() const { return sub_object_files_; }

 private:
  struct SubObject {
    std::string name;
    uint32_t start;
    uint32_t finish;
  };

  [[noreturn]] void PlatformError(const std::string& path, const std::string& message);
  void RunPass(void (*pass)());
  std::vector<SubObject> SavedSubObjects() const;
  std::optional<std::string> CompileSubObject(const std::string& file_name, SearchFrom search_mode,
                                              const SubObject& sub_object);
  std::vector<std::string> OutputsOf(const std::string& source) const;
  void RefuseOverwritingSources(const std::vector<std::string>& outputs);
  void RefuseSharedOutput(const std::string& source, const std::string& object_file);
  static bool SameNames(const std::vector<SubObject>& a, const std::vector<SubObject>& b);
  std::optional<std::string> FindIn(SearchFrom level, const std::string& name) const;
  const std::string& Directory(SearchFrom level) const;
  std::string FindForLoading(const std::string& name, SearchFrom search_mode) const;
  uint32_t LoadFileAt(const std::string& path, uint8_t* area, uint32_t total, const char* limit_message);
  void LoadObjFiles(const std::vector<SubObject>& sub_objects, const std::vector<std::optional<std::string>>& compiled,
                    SearchFrom search_mode);
  void LoadDatFiles(SearchFrom search_mode);
  void SetSourceFileName(const std::string& file_name);
  void CheckRuntimeMemory();
  void SaveOutputs(const std::string& source, const std::vector<FileToSave>& files);

  TextBuffer& buffer_;
  ProgressSink& progress_;
  ErrorReporter& reporter_;
  CompilerData& data_;
  // Indexed by SearchFrom - 1: the top, current and library file directories;
  // the last stays empty until it is looked up.
  mutable std::array<std::string, 3> directories_;
  std::string compile_root_file_;
  std::string output_directory_;  // with its delimiter; empty: beside the sources
  // Each object file the compile under way wrote, and the source it came from: in
  // one output directory two sources of the same name would share one.
  std::map<std::string, std::string> written_from_;
  int nesting_depth_ = 0;
  // Every file the compile under way read, and what it wrote.
  OutputGuard guard_;
  CompiledFileSink* compiled_file_sink_ = nullptr;
  std::vector<std::string> sub_object_files_;
  std::vector<ObjLine> obj_lines_;  // the sub-objects being compiled, outermost first
  KeptOutputs* kept_ = nullptr;
};

}  // namespace builder
