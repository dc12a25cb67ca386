// The one guard that every file a compile or a run writes passes: no output
// replaces a file the command read (a source, a data file) or an earlier output of
// the same command, and devices and FIFOs are written as they stand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "builder/files.h"

namespace builder {

inline constexpr char kIsSourceReason[] = "is a source of this compile and is not overwritten";

class OutputGuard {
 public:
  // A new command: nothing read, nothing written.
  void Clear();
  // A file the command reads. Files that do not exist are not remembered.
  void AddSource(const std::string& path);
  // Throws FileError{path, 0, kIsSourceReason} when path names a file the command read.
  void CheckSources(const std::string& path) const;
  // The same, and also when path names a file the command wrote.
  void Check(const std::string& path) const;
  // Check, then SaveFile; the file written is remembered as an output.
  void Save(const std::string& path, const uint8_t* bytes, size_t count);
  // The compile's own .TXT and .obj files: checked against the sources only, as a
  // sub-object used twice writes its files twice.
  void SaveCompiled(const std::vector<FileToSave>& files);

 private:
  static void CheckAgainst(const std::vector<FileIdentity>& files, const std::string& path);
  void AddOutput(const std::string& path);

  std::vector<FileIdentity> sources_;
  std::vector<FileIdentity> outputs_;
};

}  // namespace builder
