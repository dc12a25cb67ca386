#include "ide/recovery.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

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
  for (unsigned char c : path) hash = (hash ^ c) * kFnvPrime;
  return hash;
}

std::string Hex(uint64_t value) {
  static const char digits[] = "0123456789abcdef";
  std::string text(16, '0');
  for (int i = 15; i >= 0; --i, value >>= 4) text[i] = digits[value & 15];
  return text;
}

}  // namespace

std::string Recovery::DefaultDirectory() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state && *state == '/') return builder::WithDelimiter(state) + "vorn/";
  const char* home = std::getenv("HOME");
  return builder::WithDelimiter(home && *home ? home : ".") + ".local/state/vorn/";
}

std::string Recovery::PathFor(const std::string& file) const {
  return directory_ + builder::FilePart(file) + "." + Hex(PathHash(file)) + kRecoverySuffix;
}

bool Recovery::Exists(const std::string& file) const { return builder::IsFile(PathFor(file)); }

void Recovery::Remove(const std::string& file) const {
  std::error_code ignored;
  std::filesystem::remove(PathFor(file), ignored);
}

void Recovery::Keep(const std::string& file, std::vector<uint8_t> disk_text) {
  if (file == kept_file_ && disk_text == kept_text_ && Exists(file)) return;
  std::error_code error;
  if (std::filesystem::create_directories(directory_, error))
    std::filesystem::permissions(directory_, std::filesystem::perms::owner_all, error);
  builder::SaveFile(PathFor(file), disk_text.data(), disk_text.size(), builder::OtherNodes::refuse);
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

void TEditorForm::OfferRecovery() {
  const std::string name = document.current_file_name;
  if (!recovery.Exists(name)) return;
  switch (platform.Confirm(name + kRecoveryQuestion)) {
    case Answer::yes:
      try {
        LoadEditorFile(recovery.PathFor(name));
      } catch (const builder::FileError& error) {
        platform.ShowError(error.Message());
        return;
      }
      SetFilename(name);
      document.modified = true;
      WriteRecovery();
      break;
    case Answer::no:
      recovery.Remove(name);
      break;
    case Answer::cancel:
      break;
  }
}

}  // namespace ide
