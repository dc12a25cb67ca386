// Recovery files: the unsaved text of a document, kept where a crash, a lost
// display or a signal cannot take it, until it is saved or the editor ends cleanly.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ide {

// Unsaved text is written this long after it changed, at most.
inline constexpr uint32_t kRecoveryInterval = 2000;

class Recovery {
 public:
  // $XDG_STATE_HOME/vorn/, else ~/.local/state/vorn/, with a trailing delimiter.
  static std::string DefaultDirectory();
  explicit Recovery(std::string directory = DefaultDirectory()) : directory_(std::move(directory)) {}

  // The recovery file of the document named file: its name, then a hash of its
  // whole path, so that documents of one name in two directories keep apart.
  std::string PathFor(const std::string& file) const;
  bool Exists(const std::string& file) const;
  void Remove(const std::string& file) const;
  // Every recovery of file: this run's name first, then those set aside for later.
  std::vector<std::string> RecoveriesOf(const std::string& file) const;
  // The recovery of file belongs to an earlier run and is kept for later: the
  // first Keep of file sets it aside under a name of its own instead of replacing it.
  void Hold(const std::string& file) { held_file_ = file; }
  // Writes disk_text as the recovery of file unless it holds that already; the
  // directory is made on the way, for the user alone. Throws builder::FileError.
  void Keep(const std::string& file, std::vector<uint8_t> disk_text);
  // The file whose recovery was kept last, "" when none.
  const std::string& KeptFile() const { return kept_file_; }
  // Removes the recovery kept last: its text was saved or given up.
  void Drop();

 private:
  std::vector<std::pair<unsigned long, std::string>> SetAsideOf(const std::string& file) const;
  void SetAside(const std::string& file) const;

  std::string directory_;
  std::string held_file_;
  std::string kept_file_;
  std::vector<uint8_t> kept_text_;
};

}  // namespace ide
