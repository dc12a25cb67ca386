/*
 * Copies a modified document's text to a recovery file on each timer tick and offers leftover
 * recoveries to the user. A tick drops a kept recovery that no longer matches the document, then
 * goes through WriteRecovery to Keep, which remembers the last file and text so that unchanged
 * text is not written again. OfferRecovery walks the list from RecoveriesOf and may call Hold,
 * which makes the next Keep of that file rename the existing recovery instead of overwriting it.
 * Hold must therefore come before the write it guards against.
 */
#include "ide/recovery.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "builder/files.h"
#include "ide/editor_form.h"

namespace ide {
namespace {

constexpr char kRecoverySuffix[] = ".recovery";
constexpr uint64_t kFnvOffset = 0xcbf29ce484222325;
constexpr uint64_t kFnvPrime = 0x100000001b3;

// Stable from one run and build to the next, as std::hash need not be.
uint64_t PathHash(const std::string& path) {
  uint64_t hash = kFnvOffset;
  // FNV-1a: xor first, then multiply, wrapping modulo 2^64. The unsigned char keeps bytes above
  // 127 from being sign-extended into the upper bits.
  for (unsigned char c : path) hash = (hash ^ c) * kFnvPrime;
  return hash;
}

// Digits fill from the right over sixteen zeros, so the width is fixed: 0x2f gives fourteen zeros,
// then 2f.
std::string Hex(uint64_t value) {
  static const char digits[] = "0123456789abcdef";
  std::string text(16, '0');
  for (int i = 15; i >= 0; --i, value >>= 4) text[i] = digits[value & 15];
  return text;
}

}  // namespace

std::string Recovery::DefaultDirectory() {
  const char* state = std::getenv("XDG_STATE_HOME");
  // A relative or empty XDG_STATE_HOME is passed over in favour of HOME.
  if (state && *state == '/') return builder::WithDelimiter(state) + "vorn/";
  const char* home = std::getenv("HOME");
  return builder::WithDelimiter(home && *home ? home : ".") + ".local/state/vorn/";
}

std::string Recovery::PathFor(const std::string& file) const {
  return directory_ + builder::FilePart(file) + "." + Hex(PathHash(file)) + kRecoverySuffix;
}

bool Recovery::Exists(const std::string& file) const { return builder::IsFile(PathFor(file)); }

// Set-aside recoveries are named PathFor's stem, a number, then the suffix;
// the numbers of file's, in order, with their paths.
std::vector<std::pair<unsigned long, std::string>> Recovery::SetAsideOf(const std::string& file) const {
  const std::string primary = PathFor(file);
  // sizeof counts the terminating null, hence the - 1. The stem keeps the dot that precedes the
  // number.
  const std::string stem = builder::FilePart(primary.substr(0, primary.size() - (sizeof kRecoverySuffix - 1)) + ".");
  std::vector<std::pair<unsigned long, std::string>> aside;
  std::error_code error;
  // With the error code, a directory that cannot be opened gives an empty range, so no recoveries
  // are found.
  for (const auto& entry : std::filesystem::directory_iterator(directory_, error)) {
    const std::string name = entry.path().filename().string();
    // The length test demands at least one character between stem and suffix. It rules out the
    // primary file, which has no number, and keeps the length passed to substr below from
    // wrapping.
    if (name.size() <= stem.size() + sizeof kRecoverySuffix - 1 || name.rfind(stem, 0) != 0 ||
        !name.ends_with(kRecoverySuffix))
      continue;
    const std::string number = name.substr(stem.size(), name.size() - stem.size() - (sizeof kRecoverySuffix - 1));
    // At most nine digits, so stoul cannot overflow even a 32-bit unsigned long.
    if (number.find_first_not_of("0123456789") == std::string::npos && number.size() < 10)
      aside.emplace_back(std::stoul(number), entry.path().string());
  }
  // Pairs sort by number first, so 10 follows 9; SetAside relies on the last being the highest.
  std::sort(aside.begin(), aside.end());
  return aside;
}

std::vector<std::string> Recovery::RecoveriesOf(const std::string& file) const {
  std::vector<std::string> found;
  if (Exists(file)) found.push_back(PathFor(file));
  for (const auto& [number, path] : SetAsideOf(file)) found.push_back(path);
  return found;
}

void Recovery::SetAside(const std::string& file) const {
  if (!Exists(file)) return;
  const std::vector<std::pair<unsigned long, std::string>> aside = SetAsideOf(file);
  // One past the highest, so gaps are not refilled: 1 and 3 give 4. The rename thus does not land
  // on a listed recovery.
  const unsigned long number = aside.empty() ? 1 : aside.back().first + 1;
  const std::string primary = PathFor(file);
  const std::string path =
      primary.substr(0, primary.size() - (sizeof kRecoverySuffix - 1)) + "." + std::to_string(number) + kRecoverySuffix;
  std::error_code error;
  std::filesystem::rename(primary, path, error);
  if (error) throw builder::FileError{primary, error.value()};
}

void Recovery::Remove(const std::string& file) const {
  std::error_code ignored;
  std::filesystem::remove(PathFor(file), ignored);
}

void Recovery::Keep(const std::string& file, std::vector<uint8_t> disk_text) {
  // Exists is asked too, so a recovery deleted from outside is written again even when the text is
  // unchanged.
  if (file == kept_file_ && disk_text == kept_text_ && Exists(file)) return;
  if (file == held_file_) {
    SetAside(file);
    // Cleared only after SetAside succeeds: if it throws, the hold stands and the next Keep tries
    // again before writing.
    held_file_.clear();
  }
  std::error_code error;
  // True only when the directory was newly made; the permissions of an existing one are left
  // alone.
  if (std::filesystem::create_directories(directory_, error))
    std::filesystem::permissions(directory_, std::filesystem::perms::owner_all, error);
  builder::SaveFile(PathFor(file), disk_text.data(), disk_text.size(), builder::OtherNodes::refuse);
  // The previous file's recovery goes only once the new one is written, and before the fields
  // below are set, since Drop clears them.
  if (file != kept_file_) Drop();
  kept_file_ = file;
  kept_text_ = std::move(disk_text);
}

void Recovery::Drop() {
  if (!kept_file_.empty()) Remove(kept_file_);
  kept_file_.clear();
  kept_text_.clear();
}

}  // namespace ide

// ---- the editor's recovery

namespace ide {
namespace {

constexpr char kRecoveryQuestion[] =
    " has unsaved text that Vorn kept when it last ended without saving it. Open the recovered text? (No "
    "discards it, Cancel keeps it for later.)";

}  // namespace

// A compile loads other files into the buffer: their text is no recovery.
void TEditorForm::RecoveryTimerTick() {
  if (!view.display_enabled) return;
  const std::string& kept = recovery.KeptFile();
  if (!kept.empty() && (kept != document.current_file_name || !document.modified)) recovery.Drop();
  WriteRecovery();
}

void TEditorForm::WriteRecovery() {
  if (!view.display_enabled || !document.modified) return;
  try {
    recovery.Keep(document.current_file_name, InsertLineFeeds());
  } catch (const builder::FileError&) {
    // Typing goes on; the next tick tries again.
  }
}

// Each recovery of the file is offered in turn, until one is opened.
void TEditorForm::OfferRecovery() {
  const std::string name = document.current_file_name;
  for (const std::string& path : recovery.RecoveriesOf(name)) {
    const bool primary = path == recovery.PathFor(name);
    std::error_code ignored;
    switch (platform.Confirm(name + kRecoveryQuestion)) {
      case Answer::yes:
        try {
          LoadEditorFile(path);
        } catch (const builder::FileError& error) {
          platform.ShowError(error.Message());
          return;
        }
        SetFilename(name);
        // Must precede WriteRecovery, which skips unmodified text.
        document.modified = true;
        // A recovery set aside lives on as this run's own.
        if (!primary) recovery.Hold(name);
        WriteRecovery();
        if (!primary) std::filesystem::remove(path, ignored);
        return;
      case Answer::no:
        std::filesystem::remove(path, ignored);
        break;
      case Answer::cancel:
        // Without the hold, this run's first Keep would replace the postponed text. Set-aside
        // recoveries need none, as Keep writes only to the primary name.
        if (primary) recovery.Hold(name);
        break;
    }
  }
}

}  // namespace ide
