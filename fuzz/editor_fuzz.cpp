// The editor's buffer and display driven by arbitrary sequences of keys, typed
// characters, clipboard texts, mouse and wheel events, timer ticks, resizes and
// menu commands. One window serves every input (making one clears 10 MB), set
// back to an empty untitled file first; no dialog ever picks a file.
#include <iterator>
#include <optional>
#include <string>

#include "ide/editor_form.h"

namespace {

using namespace ide;

// A fixed-pitch font of 8 by 16 pixels at size 10, scaled with the size.
class FixedCanvas : public Canvas {
 public:
  void SetFont(const std::string&, int size, bool) override { size_ = size; }
  // Sizes grow with the font and round up: at size 11, "abc" is (3 * 8 * 11 + 9) / 10 = 27 wide
  // and 18 high. Rounding up keeps the width of a non-empty text above zero at any positive size.
  TextSize TextExtent(std::string_view text) override {
    return {(static_cast<int>(text.size()) * 8 * size_ + 9) / 10, (16 * size_ + 9) / 10};
  }
  void SetBrushColor(SystemColor) override {}
  void SetTextColor(SystemColor) override {}
  void TextRect(const Rect&, int, int, std::string_view) override {}
  void Line(SystemColor, Point, Point) override {}
  void InvertLine(int, int, int) override {}
  // Reports that the pixels were moved, so the caller never has to fall back on painting the whole
  // area.
  bool ScrollRect(const Rect&, int) override { return true; }

 private:
  int size_ = 10;
};

class DesktopWithoutFiles : public Platform {
 public:
  // Gives the answer the last answer event chose, or cancel until there has been one.
  Answer Confirm(const std::string&) override { return answer; }
  void ShowError(const std::string&) override {}
  std::optional<std::string> OpenFileDialog(const FileDialogRequest&) override { return std::nullopt; }
  std::optional<std::string> SaveFileDialog(const FileDialogRequest&) override { return std::nullopt; }
  std::optional<std::string> ClipboardText() override { return clipboard; }
  void SetClipboardText(const std::string& text) override { clipboard = text; }
  void SetTimer(Timer, bool) override {}
  // Time stands still except where a mouse press event moves it on, so a run depends on its input
  // and not on the real clock.
  uint32_t TickCount() override { return ticks; }
  void SetCaption(const std::string&) override {}
  void SetStatusText(const std::string&) override {}
  void SetPointer(Pointer) override {}
  void SetBounds(int, int, int, int) override {}
  int ScreenWidth() override { return 1024; }
  int ScreenHeight() override { return 768; }
  void AcceptDrops() override {}
  void CloseWindow() override {}
  void MenusChanged() override {}

  Answer answer = Answer::cancel;
  std::optional<std::string> clipboard;
  uint32_t ticks = 10000;
};

constexpr int kKeys[] = {key_left, key_right, key_up,     key_down,   key_home, key_end, key_prior,
                         key_next, key_back,  key_delete, key_return, key_tab,  key_f1,  'A',
                         'C',      'V',       'X',        'M',        'L',      'D',     'S'};
constexpr const char* kMenuItems[] = {
    "FileNewItem",  "FileListToggleTWAMItem", "FileListToggleItem", "FileDocToggleItem",   "EditCutItem",
    "EditCopyItem", "EditPasteItem",          "EditTextBiggerItem", "EditTextSmallerItem", "FileSaveItem"};

// The input read a byte at a time; 0 once it is used up.
class Events {
 public:
  Events(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}
  bool More() const { return position_ < size_; }
  uint8_t Byte() { return More() ? bytes_[position_++] : 0; }
  // A signed byte in steps of 4 pixels, from -512 to 508, so that the mouse also goes left of and
  // above the window and beyond its far edges.
  int Coordinate() { return static_cast<int8_t>(Byte()) * 4; }
  // A length byte, taken modulo 64, then that many characters: 67 gives 3. It stops early when the
  // input runs out instead of padding with zeros.
  std::string Text() {
    std::string text;
    for (uint8_t length = Byte() % 64; length > 0 && More(); --length) text += static_cast<char>(Byte());
    return text;
  }

 private:
  const uint8_t* bytes_;
  size_t size_;
  size_t position_ = 0;
};

// One event: the first byte modulo 13 picks it (17 is a mouse press) and the case reads what else
// it needs. An event cut short by the end of the input gets zeros for the rest.
void RunEvent(TEditorForm& form, DesktopWithoutFiles& desktop, Events& events) {
  switch (events.Byte() % 13) {
    case 0:
      form.KeyDown(kKeys[events.Byte() % std::size(kKeys)], events.Byte() & 7);
      break;
    case 1:
      // Any code from 0 to 255, to reach keys that the table of the case above leaves out.
      form.KeyDown(events.Byte(), events.Byte() & 7);
      break;
    case 2:
      form.FormKeyPress(events.Byte());
      break;
    case 3: {
      std::string text = events.Text();
      // An empty text stands for a clipboard that holds no text.
      desktop.clipboard = text.empty() ? std::nullopt : std::optional<std::string>(text);
      break;
    }
    case 4: {
      // Between 0 and 2040 ticks pass before the press, so presses come both close together and
      // far apart.
      desktop.ticks += events.Byte() * 8;
      MouseButton button = static_cast<MouseButton>(events.Byte() % 3);
      // Read in its own statement because C++ leaves the evaluation order of arguments open; x is
      // thus always the byte before y.
      int x = events.Coordinate();
      form.FormMouseDown(button, x, events.Coordinate());
      break;
    }
    case 5: {
      int x = events.Coordinate();
      form.FormMouseMove(x, events.Coordinate());
      break;
    }
    case 6:
      form.FormMouseUp(static_cast<MouseButton>(events.Byte() % 3));
      break;
    case 7:
      form.FormMouseWheel(static_cast<int8_t>(events.Byte()));
      break;
    case 8:
      form.CursorTimerTick();
      break;
    case 9:
      form.SelectTimerTick();
      break;
    case 10: {
      // Sizes run from 0 to 1020, so a window without any area is tried too.
      int width = events.Byte() * 4;
      form.FormResize(width, events.Byte() * 4);
      break;
    }
    case 11:
      form.MenuItemClick(kMenuItems[events.Byte() % std::size(kMenuItems)]);
      break;
    case 12:
      // Stays in force for later questions until another such event or the next input.
      desktop.answer = static_cast<Answer>(events.Byte() % 3);
      break;
  }
}

// What every event must leave true of the buffer and the view.
void CheckInvariants(const TEditorForm& form) {
  const GapBuffer& text = form.document.text;
  // The trap ends the process at once, so the fuzzer keeps the input that led here.
  if (text.Length() > text.Capacity() || text.GapStart() > text.Length()) __builtin_trap();
  // These are all text offsets. The cursor may stand at Length(), just after the last character,
  // and the first line shown may not start after the cursor.
  if (form.view.cursor > text.Length() || form.view.first_line > form.view.cursor) __builtin_trap();
  if (form.view.horizontal_scroll < 0 || form.view.cursor_row < 0 || form.view.cursor_column < 0) __builtin_trap();
}

// Undoes what an earlier input may have left: a view mode, a drag, the file and
// its view, the text size.
void StartOver(TEditorForm& form, DesktopWithoutFiles& desktop) {
  // Done before the form is touched, so that an answer, clipboard or clock left by the last input
  // has no effect on the reset. The object is assigned in place because the form goes on using it.
  desktop = DesktopWithoutFiles();
  form.CancelExtFileMode();
  form.FormMouseUp(MouseButton::left);
  form.NewFile();
  form.view.font_size = kDefaultFontSize;
  // Resize events may have left any window size; a fixed one lets an input behave the same
  // whatever ran before it.
  form.FormResize(85, 104);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  CompilerData& data = *GetCompilerData();
  // The compiler's data outlives a single input, so the listing and the documentation are emptied
  // here each time.
  data.ListLength = 0;
  data.DocLength = 0;
  // Canvas and desktop come before the form that uses them, so they are made before it and
  // destroyed after it.
  static FixedCanvas canvas;
  static DesktopWithoutFiles desktop;
  static TEditorForm form(canvas, desktop);
  StartOver(form, desktop);
  Events events(bytes, size);
  // Each event takes at least one byte, so the loop ends. Checking after every event stops the run
  // at the one that broke a rule.
  while (events.More()) {
    RunEvent(form, desktop, events);
    CheckInvariants(form);
  }
  // No event paints directly, so this draws whatever state the sequence ended in.
  form.FormPaint();
  return 0;
}
