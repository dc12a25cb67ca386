// The compiles behind the server: a document's tree through the builder, with
// the open documents' text in place of their files, kept in memory. What comes
// back is plain data: the problems by file, every file read, and (asked for)
// each file's model for the features. No JSON.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "builder/compile.h"
#include "tools/vorn-lsp/features.h"
#include "tools/vorn-lsp/source_text.h"

namespace lsp {

struct CompileInput {
  std::string path;  // the root
  bool unsaved = false;  // no file: its sub-objects come from the library alone
  const SourceText* text = nullptr;
  std::map<std::string, const SourceText*> open;  // the open documents by NormalPath
  std::string library_directory;
  bool with_models = false;
};

// An error, or at a parent's OBJ line the error of the sub-object it leads to.
struct Problem {
  std::string path;
  SourceText text;
  SourceExtent extent;
  std::string message;
  std::string cause_path = {};  // the child's file, for a parent's problem; else empty
  SourceExtent cause_extent = {};
  std::string cause_message = {};
};

struct CompileOutcome {
  std::vector<Problem> problems;
  std::set<std::string> files;               // every file the compile read
  std::map<std::string, FileModel> models;  // by path, when asked for
};

class TreeCompiler {
 public:
  TreeCompiler();
  CompileOutcome Compile(const CompileInput& input);
  // The .obj and .TXT files of the last compile.
  const builder::KeptOutputs& Kept() const { return kept_; }

 private:
  builder::TextAreas areas_;
  builder::KeptOutputs kept_;
};

// Paths as the server keys them.
std::string NormalPath(const std::string& path);

}  // namespace lsp
