// What the editor asks of the desktop: dialogs, timers, the clipboard, the
// window's caption and status bar, and the tick counter.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ide {

enum class Answer { yes, no, cancel };

enum class Timer { cursor, select };

enum class Pointer { arrow, beam };

struct FileDialogRequest {
  std::string title;
  std::string filter;  // "Caption (*.ext)|*.ext|..." pairs
  std::string default_extension;
  std::string initial_directory;
  std::string file_name;
  bool file_must_exist = false;
};

class Platform {
 public:
  virtual ~Platform() = default;
  // A modal question with Yes, No and Cancel; closing it answers cancel.
  virtual Answer Confirm(const std::string& text) = 0;
  virtual void ShowError(const std::string& text) = 0;
  virtual std::optional<std::string> OpenFileDialog(const FileDialogRequest& request) = 0;
  virtual std::optional<std::string> SaveFileDialog(const FileDialogRequest& request) = 0;
  // Plain 8-bit text; no value when the clipboard holds none.
  virtual std::optional<std::string> ClipboardText() = 0;
  virtual void SetClipboardText(const std::string& text) = 0;
  virtual void SetTimer(Timer timer, bool enabled) = 0;
  virtual uint32_t TickCount() = 0;
  virtual void SetCaption(const std::string& caption) = 0;
  virtual void SetStatusText(const std::string& text) = 0;
  virtual void SetPointer(Pointer pointer) = 0;
  virtual void SetBounds(int left, int top, int width, int height) = 0;
  virtual int ScreenWidth() = 0;
  virtual int ScreenHeight() = 0;
  virtual void AcceptDrops() = 0;
  // Asks the window to close; the close query decides.
  virtual void CloseWindow() = 0;
  // Item states, captions or check marks changed.
  virtual void MenusChanged() = 0;
};

}  // namespace ide
