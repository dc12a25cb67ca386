// What the editor asks of the desktop: dialogs, timers, the clipboard, the
// window's caption and status bar, and the tick counter.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "rom/rom.h"

namespace serial {
class SerialDevice;
}

namespace ide {

class TInfoForm;
class TSimulationForm;
class TComForm;
struct TAboutForm;
class TProgressForm;
class TFindReplaceForm;
enum class FindReplaceResult;
class TPrintForm;
class TPrintStatusForm;
class Printer;
class TerminalPort;
class TSerialTerminalForm;

enum class Answer { yes, no, cancel };

enum class Timer { cursor, select };

enum class Pointer { arrow, beam };

// What the scroll bars show: a range from 0 to maximum, of which page is in view
// from value on. Vertically in characters of the text, horizontally in columns.
struct ScrollBars {
  bool visible = false;
  uint32_t vertical_maximum = 0;
  uint32_t vertical_page = 0;
  uint32_t vertical_value = 0;
  int horizontal_maximum = 0;
  int horizontal_page = 0;
  int horizontal_value = 0;
  bool operator==(const ScrollBars&) const = default;
};

struct FileDialogRequest {
  std::string title;
  std::string filter;  // "Caption (*.ext)|*.ext|..." pairs
  std::string default_extension;
  std::string initial_directory;
  std::string file_name;
  bool file_must_exist = false;
};

// Work that may take long, such as a simulator run.
struct LongWork {
  std::string caption;
  std::function<void()> work;             // runs off the window's thread; must not throw
  std::function<std::string()> progress;  // asked now and then, on the window's thread
  std::atomic<bool>* stop;                // set by Stop or Escape; the work ends itself when it sees it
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
  // The X primary selection: what was last selected, pasted with the middle button;
  // by default a desktop without one.
  virtual std::optional<std::string> PrimarySelectionText() { return std::nullopt; }
  virtual void SetPrimarySelection(const std::string&) {}
  virtual void SetTimer(Timer timer, bool enabled) = 0;
  virtual uint32_t TickCount() = 0;
  virtual void SetCaption(const std::string& caption) = 0;
  virtual void SetStatusText(const std::string& text) = 0;
  // The caret's line and column, beside the status text; by default shown nowhere.
  virtual void SetCaretPosition(const std::string&) {}
  virtual void SetScrollBars(const ScrollBars&) {}
  // A number from minimum to maximum, starting at value; no value when cancelled.
  virtual std::optional<int> AskNumber(const std::string& /*title*/, const std::string& /*label*/, int /*value*/,
                                       int /*minimum*/, int /*maximum*/) {
    return std::nullopt;
  }
  // The settings file of the options the text does not define; by default none,
  // and the options stay off.
  virtual std::optional<std::string> SettingsPath() { return std::nullopt; }
  virtual void SetPointer(Pointer pointer) = 0;
  virtual void SetBounds(int left, int top, int width, int height) = 0;
  virtual int ScreenWidth() = 0;
  virtual int ScreenHeight() = 0;
  virtual void AcceptDrops() = 0;
  // Asks the window to close; the close query decides.
  virtual void CloseWindow() = 0;
  // Item states, captions or check marks changed.
  virtual void MenusChanged() = 0;
  // The dialogs of the Run and Help menus, filled before they are shown. A modal
  // one returns when it closes; by default it closes at once, as its OK would.
  virtual void ShowModal(TInfoForm&) {}
  virtual void ShowModal(TComForm&) {}
  virtual void ShowModal(TAboutForm&) {}
  virtual void ShowModal(TSimulationForm&) {}
  // Runs work off the window's thread, the window live behind a modal window that
  // shows the caption, the progress and a Stop button; returns when the work has
  // returned. By default the work runs here.
  virtual void RunLongWork(const LongWork& work) { work.work(); }
  // The progress window changed; it is repainted at once, as a command runs on.
  virtual void ProgressChanged(const TProgressForm&) {}
  virtual void ShowInformation(const std::string&) {}
  // COM1..COM9; by default a desktop without ports, where none opens.
  virtual serial::SerialDevice& SerialPort();
  // The serial terminal's hold on a port, read through the desktop's event loop;
  // by default a desktop without ports.
  virtual TerminalPort& SerialTerminalPort();
  // The serial terminal was shown or hidden, or what it shows changed; it is
  // modeless and never holds up the editor.
  virtual void SerialTerminalChanged(const TSerialTerminalForm&) {}
  // Find/Replace and Print, filled before they are shown; by default they close
  // at once, as their Cancel would. Print answers whether Okay closed it.
  virtual FindReplaceResult ShowModal(TFindReplaceForm& form);
  virtual bool ShowModal(TPrintForm& form);
  // The print status window changed; it is shown or hidden and repainted at once.
  virtual void PrintStatusChanged(const TPrintStatusForm&) {}
  // The printers; by default a desktop without any, where nothing fits a page.
  virtual Printer& SystemPrinter();
  // A bitmap file in any format the desktop reads; no value when it cannot. A file
  // that cannot be read, or whose pixel data is incomplete, throws builder::FileError.
  virtual std::optional<rom::Bitmap> LoadBitmap(const std::string&) { return std::nullopt; }
};

}  // namespace ide
