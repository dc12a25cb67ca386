// Check as You Type: when typing pauses, the current file is compiled in memory as
// it stands in the editor (its sub-objects from disk), writing nothing; the first
// error's extent is underlined, and its message shows while the caret is on it. An
// error in a sub-object is named with its file in the status bar.
#include <algorithm>

#include "builder/files.h"
#include "ide/editor_form.h"

namespace ide {
namespace {

// The pause, in caret timer ticks, after which the text is checked.
constexpr uint32_t kCheckQuietTicks = 500 / kCursorTimerInterval;

// The editor's text for the file being edited, every other file from disk.
class EditorTextBuffer : public builder::TextBuffer {
 public:
  EditorTextBuffer(TEditorForm& form) : form_(form) {}
  void LoadEditorFile(const std::string& path) override {
    name_ = path;
    editor_text_ = path == form_.document.current_file_name;
    if (!editor_text_) disk_.LoadEditorFile(path);
  }
  const uint8_t* CompilerText() override { return editor_text_ ? form_.CompilerText() : disk_.CompilerText(); }
  const std::string& CurrentFileName() const override { return name_; }

 private:
  TEditorForm& form_;
  builder::PlainTextBuffer disk_;
  std::string name_;
  bool editor_text_ = false;
};

// The report's source is the compile's, good only while it is reported: its line
// is counted then.
class KeepFirstError : public builder::ErrorReporter {
 public:
  void ReportError(const builder::ErrorReport& report) override {
    if (error) return;
    error = report;
    error->source = nullptr;
    if (report.source) line = 1 + std::count(report.source, report.source + report.error_start, kCr);
  }
  std::optional<builder::ErrorReport> error;
  int64_t line = 0;
};

// A file without a PUB method is assembled alone, as Ctrl+M and F11 compile it.
bool HasPubMethod(const GapBuffer& text) {
  for (uint32_t p = 0; p + 3 <= text.Length(); p = text.FindFrom(p, kCr) + 1) {
    auto upper = [&](uint32_t i) { return static_cast<uint8_t>(text.At(i) & ~0x20); };
    if (upper(p) == 'P' && upper(p + 1) == 'U' && upper(p + 2) == 'B' && !IsWordChar(text.At(p + 3))) return true;
    if (text.FindFrom(p, kCr) >= text.Length()) break;
  }
  return false;
}

}  // namespace

void TEditorForm::CheckTimerTick() {
  const uint64_t version = document.text.Version();
  if (version != seen_version_) {
    seen_version_ = version;
    quiet_ticks_ = 0;
    return;
  }
  if (++quiet_ticks_ < kCheckQuietTicks) return;
  if (!options.check_as_you_type) {
    if (check_error_) ClearCheckError();
    return;
  }
  if (view_mode || !view.display_enabled || long_work_running_ || checked_version_ == version) return;
  CheckText();
}

void TEditorForm::CheckText() {
  checked_version_ = document.text.Version();
  EditorTextBuffer buffer(*this);
  builder::NoProgress progress;
  KeepFirstError reporter;
  builder::CompileOrchestration check(buffer, progress, reporter);
  builder::KeptOutputs kept;
  check.KeepOutputsIn(kept);
  check.SetDirectories("", document.current_file_name);
  try {
    check.CompileTree(document.current_file_name, builder::SearchFrom::current, !HasPubMethod(document.text));
  } catch (const builder::CommandAbort&) {
  } catch (const builder::FileError& error) {
    reporter.ReportError({error.Message(), error.path, nullptr, 0, 0, true});
  }
  HideCursor();
  check_error_.reset();
  if (reporter.error && reporter.error->path == document.current_file_name && !reporter.error->platform_error) {
    const uint32_t length = document.text.Length();
    check_error_ = CheckError{std::min(reporter.error->error_start, length),
                              std::min(std::max(reporter.error->error_finish, reporter.error->error_start + 1), length),
                              reporter.error->message, checked_version_};
    check_status_.clear();
  } else if (reporter.error) {
    // Elsewhere: a sub-object's error, or a file that could not be read.
    std::string where = builder::FilePart(reporter.error->path);
    if (reporter.line > 0) where += ":" + std::to_string(reporter.line);
    check_status_ = where + ": " + reporter.error->message;
  } else {
    check_status_.clear();
  }
  shown_check_message_.clear();
  ShowCursor();
}

void TEditorForm::ClearCheckError() {
  HideCursor();
  check_error_.reset();
  check_status_.clear();
  ShowCursor();
}

bool TEditorForm::CheckErrorShown() const { return check_error_ && check_error_->version == document.text.Version(); }

// The status bar shows the check's message while the caret is on the error (or a
// sub-object's error while there is one), and the usual message otherwise.
void TEditorForm::ShowCheckMessage() {
  std::string message = check_status_;
  if (CheckErrorShown() && view.cursor >= check_error_->start && view.cursor <= check_error_->finish)
    message = check_error_->message;
  if (message == shown_check_message_) return;
  shown_check_message_ = message;
  platform.SetStatusText(message.empty() ? status_message : message);
}

}  // namespace ide
