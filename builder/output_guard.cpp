/*
 * Remembers files by identity in two lists, those read and those written, and checks a path
 * against them before it is saved. The lists grow until Clear, so one command's calls must share
 * one guard.
 */
#include "builder/output_guard.h"

#include <algorithm>
#include <optional>

namespace builder {

void OutputGuard::Clear() {
  sources_.clear();
  outputs_.clear();
}

void OutputGuard::AddSource(const std::string& path) {
  if (std::optional<FileIdentity> identity = IdentityOf(path)) sources_.push_back(*identity);
}

void OutputGuard::AddOutput(const std::string& path) {
  if (std::optional<FileIdentity> identity = IdentityOf(path)) outputs_.push_back(*identity);
}

// By device and inode, so that no other name of the file (another case, a link) is overwritten either.
void OutputGuard::CheckAgainst(const std::vector<FileIdentity>& files, const std::string& path) {
  std::optional<FileIdentity> identity = IdentityOf(path);
  // A path that names no existing file has no identity and passes.
  if (identity && std::ranges::find(files, *identity) != files.end()) throw FileError{path, 0, kIsSourceReason};
}

void OutputGuard::CheckSources(const std::string& path) const { CheckAgainst(sources_, path); }

void OutputGuard::Check(const std::string& path) const {
  CheckSources(path);
  CheckAgainst(outputs_, path);
}

void OutputGuard::Save(const std::string& path, const uint8_t* bytes, size_t count) {
  Check(path);
  SaveFile(path, bytes, count);
  // Recorded only after the save: a file replaced by a rename has a new inode, which an identity
  // taken earlier would miss.
  AddOutput(path);
}

void OutputGuard::SaveCompiled(const std::vector<FileToSave>& files) {
  // All paths are checked before the first write, so a clash leaves the whole set unwritten.
  for (const FileToSave& file : files) CheckSources(file.path);
  SaveFiles(files);
  for (const FileToSave& file : files) AddOutput(file.path);
}

}  // namespace builder
