// A recording canvas, a scripted platform and a form on a small window, so the
// editor runs without a desktop.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "ide/editor_form.h"
#include "tests/temp_dir.h"

namespace editor_test {

// The cell of one character at font size 10, the canvas's default. ClientWidth, X and Y are
// computed with these constants, so they hold while the font keeps that size.
constexpr int kCharWidth = 8;
constexpr int kCharHeight = 16;

// One TextRect call, with the brush as it was at that moment. Pixels show the final screen, while
// these records show which rows were painted, even with the same content.
struct TextCall {
  ide::Rect rect;
  int x, y;
  std::string text;
  ide::SystemColor brush;
};

// What a pixel of the recording canvas shows: the colour it was filled or drawn with,
// the glyph over it (its character and the pixel's place in it), whether it is inverted.
struct Pixel {
  int8_t colour = kBlank;
  int8_t text_colour = kBlank;
  bool inverted = false;
  // Zero where no character covers the pixel. A space gives a nonzero value, so drawn blanks
  // differ from plain background.
  uint32_t glyph = 0;
  bool operator==(const Pixel&) const = default;

  static constexpr int8_t kBlank = -1;
  static constexpr int8_t kUncovered = -2;  // left by a scroll for the editor to paint
};

class RecordingCanvas : public ide::Canvas {
 public:
  void SetFont(const std::string&, int size, bool) override { font_size = size; }
  ide::TextSize TextExtent(std::string_view text) override {
    return {static_cast<int>(text.size()) * kCharWidth * font_size / 10, kCharHeight * font_size / 10};
  }
  void SetBrushColor(ide::SystemColor color) override { brush = color; }
  void SetTextColor(ide::SystemColor color) override { text_colour = color; }
  void TextRect(const ide::Rect& clip, int x, int y, std::string_view text) override {
    texts.push_back({clip, x, y, std::string(text), brush});
    const ide::TextSize extent = TextExtent("X");
    const ide::TextSize cell{std::max(extent.width, 1), std::max(extent.height, 1)};
    for (int py = std::max(clip.top, 0); py < clip.bottom; ++py)
      for (int px = std::max(clip.left, 0); px < clip.right; ++px) {
        int index = (px - x) / cell.width;
        bool in_glyph = px >= x && py >= y && py < y + cell.height && index < static_cast<int>(text.size());
        uint32_t glyph = in_glyph ? static_cast<uint8_t>(text[index]) << 16 | (px - x) % cell.width << 8 | (py - y) : 0;
        At(px, py) = {static_cast<int8_t>(brush), static_cast<int8_t>(text_colour), false, glyph};
      }
  }
  void Line(ide::SystemColor colour, ide::Point from, ide::Point to) override {
    ++lines;
    int dx = (to.x > from.x) - (to.x < from.x), dy = (to.y > from.y) - (to.y < from.y);
    for (ide::Point p = from; p.x != to.x || p.y != to.y; p.x += dx, p.y += dy)
      if (p.x >= 0 && p.y >= 0) At(p.x, p.y) = {static_cast<int8_t>(colour), Pixel::kBlank, false, 0};
  }
  void InvertLine(int x, int y1, int y2) override {
    for (int y = std::max(y1, 0); x >= 0 && y < y2; ++y) At(x, y).inverted = !At(x, y).inverted;
  }
  bool ScrollRect(const ide::Rect& area, int dy) override {
    ++scrolls;
    std::vector<Pixel> before = pixels;
    for (int y = std::max(area.top, 0); y < std::min(area.bottom, height); ++y)
      for (int x = std::max(area.left, 0); x < std::min(area.right, width); ++x) {
        int from = y - dy;
        pixels[Index(x, y)] =
            from >= area.top && from < area.bottom && from < height ? before[Index(x, from)] : Pixel{Pixel::kUncovered};
      }
    return true;
  }
  void Clear() {
    texts.clear();
    lines = 0;
    scrolls = 0;
  }
  // A new window's client area, with nothing drawn.
  void Blank() { pixels.assign(pixels.size(), Pixel{}); }
  bool AnyInverted() const {
    return std::any_of(pixels.begin(), pixels.end(), [](const Pixel& p) { return p.inverted; });
  }
  // The rows (by rectangle top) that were painted since the last Clear.
  std::set<int> PaintedRows(const ide::TEditorForm& form) const {
    std::set<int> rows;
    for (const TextCall& call : texts) rows.insert((call.rect.top - form.view.text_area.top) / form.view.char_height);
    return rows;
  }

  int font_size = 10;
  ide::SystemColor brush = ide::SystemColor::window;
  ide::SystemColor text_colour = ide::SystemColor::window_text;
  std::vector<TextCall> texts;
  int lines = 0;
  int scrolls = 0;
  // The client area grows to take whatever is drawn.
  std::vector<Pixel> pixels;
  // The row length and row count of pixels. At changes them together with the vector, and Index
  // depends on all three agreeing.
  int width = 0;
  int height = 0;

 private:
  size_t Index(int x, int y) const { return static_cast<size_t>(y) * width + x; }
  // Coordinates must not be negative; the drawing methods clip before calling. The reference is
  // valid until a later call enlarges the grid.
  Pixel& At(int x, int y) {
    if (x >= width || y >= height) {
      int new_width = std::max(width, x + 1), new_height = std::max(height, y + 1);
      std::vector<Pixel> grown(static_cast<size_t>(new_width) * new_height);
      // Rows are copied one at a time because a wider grid changes where each row starts. A 10 by
      // 10 grid asked for (12,4) becomes 13 by 10, and row 1 moves from index 10 to index 13.
      for (int row = 0; row < height; ++row)
        std::copy_n(pixels.begin() + Index(0, row), width, grown.begin() + static_cast<size_t>(row) * new_width);
      pixels.swap(grown);
      width = new_width;
      height = new_height;
    }
    return pixels[Index(x, y)];
  }
};

// Answers dialogs from queues filled by the test and records what the editor asked, showed or
// switched on. Nothing here blocks or runs by itself: the timers are flags, and the clock stays
// put until a test changes ticks.
class ScriptedPlatform : public ide::Platform {
 public:
  ide::Answer Confirm(const std::string& text) override {
    questions.push_back(text);
    // A question the test did not script is answered with cancel, so an unexpected prompt shows up
    // as an action that did not happen.
    return Next(answers, ide::Answer::cancel);
  }
  void ShowError(const std::string& text) override { errors.push_back(text); }
  std::optional<std::string> OpenFileDialog(const ide::FileDialogRequest& request) override {
    dialogs.push_back(request);
    // Open and save dialogs take from the same queue in the order they appear. With the queue
    // empty, no file is chosen.
    return Next(chosen_files, std::optional<std::string>());
  }
  std::optional<std::string> SaveFileDialog(const ide::FileDialogRequest& request) override {
    dialogs.push_back(request);
    return Next(chosen_files, std::optional<std::string>());
  }
  std::optional<std::string> ClipboardText() override { return clipboard; }
  void SetClipboardText(const std::string& text) override { clipboard = text; }
  void SetTimer(ide::Timer timer, bool enabled) override {
    (timer == ide::Timer::cursor ? cursor_timer : select_timer) = enabled;
  }
  uint32_t TickCount() override { return ticks; }
  void SetCaption(const std::string& text) override { caption = text; }
  void SetStatusText(const std::string& text) override { status = text; }
  void SetPointer(ide::Pointer) override {}
  void SetBounds(int, int, int, int) override {}
  int ScreenWidth() override { return 1024; }
  int ScreenHeight() override { return 768; }
  void AcceptDrops() override {}
  void CloseWindow() override { close_requested = true; }
  void MenusChanged() override {}

  // Takes the oldest scripted value, or returns otherwise when none is left. With {no, yes}
  // queued, three calls give no, yes, then the fallback.
  template <class T>
  static T Next(std::deque<T>& queue, T otherwise) {
    if (queue.empty()) return otherwise;
    T value = queue.front();
    queue.pop_front();
    return value;
  }

  std::deque<ide::Answer> answers;
  std::deque<std::optional<std::string>> chosen_files;
  std::vector<std::string> questions;
  std::vector<std::string> errors;
  std::vector<ide::FileDialogRequest> dialogs;
  std::optional<std::string> clipboard;
  bool cursor_timer = false;
  bool select_timer = false;
  uint32_t ticks = 10000;
  std::string caption;
  std::string status;
  bool close_requested = false;
};

// Client sizes for a text area of columns x rows whole cells (margins 3 and 3).
inline int ClientWidth(int columns) { return columns * kCharWidth + 3 + 2; }
// Five rows need 5 * 16 + 3 + 2 = 85 pixels plus the status bar.
inline int ClientHeight(int rows) { return rows * kCharHeight + 3 + 2 + ide::kStatusBarHeight; }

// A new, unmodified document of text (\n for line ends) with the cursor at position
// at and an empty history.
inline void LoadText(ide::TEditorForm& form, const std::string& text, uint32_t at = 0) {
  form.NewFile();
  for (char c : text) form.EditInsert(c == '\n' ? ide::kCr : static_cast<uint8_t>(c));
  form.view.cursor = at;
  form.document.modified = false;
  form.document.history.Clear();
  form.UpdateUndoItems();
}

// The document's text with \n for line ends.
inline std::string TextOf(const ide::TEditorForm& form) {
  std::string text;
  for (uint32_t p = 0; p < form.document.text.Length(); ++p)
    text += form.document.text.At(p) == ide::kCr ? '\n' : char(form.document.text.At(p));
  return text;
}

class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override { form.FormResize(ClientWidth(10), ClientHeight(5)); }

  // The editor holds text (\n for line ends) with the cursor at position at, shown.
  void SetText(const std::string& text, uint32_t at = 0) {
    LoadText(form, text, at);
    form.HideCursor();
    form.ShowCursor();
  }
  std::string Text() { return TextOf(form); }
  void Key(int key, ide::ShiftState shift = ide::shift_none) { form.KeyDown(key, shift); }
  void Type(const std::string& text) {
    for (char c : text) form.FormKeyPress(c == '\n' ? ide::kCr : static_cast<uint8_t>(c));
  }
  // Pixel coordinates of the middle of a cell's left half.
  int X(int column) const { return form.view.text_area.left + form.view.left_margin + column * kCharWidth + 1; }
  int Y(int row) const { return form.view.text_area.top + form.view.top_margin + row * kCharHeight + 1; }
  std::string WriteFile(const std::string& name, const std::string& bytes) {
    std::string path = (temp / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  RecordingCanvas canvas;
  ScriptedPlatform platform;
  ide::TEditorForm form{canvas, platform};
  test_temp::TempDir temp_dir;
  std::filesystem::path temp = temp_dir.path();
};

// Asserts that the editor's own repaint leaves the screen, caret aside, as painting
// every row afresh does; the caret is then shown or hidden as it was.
inline void ExpectScreenAsRepainted(ide::TEditorForm& form, RecordingCanvas& canvas) {
  if (!form.view.display_enabled) return;
  const uint32_t caret_counter = form.view.caret_counter;
  const bool caret_enabled = form.view.caret_enabled;
  // Dragging outside the text moves the cursor and leaves the painting to the timer.
  form.HideCursor();
  form.ShowCursor();
  form.HideCursor();
  const std::vector<Pixel> shown = canvas.pixels;
  form.view.full_redraw = true;
  form.ShowCursor();
  form.HideCursor();
  ASSERT_TRUE(canvas.pixels == shown) << "the screen differs from a full repaint";
  if (caret_enabled && (caret_counter & 4)) form.ShowCursor();
  form.view.caret_counter = caret_counter;
  form.view.caret_enabled = caret_enabled;
}

}  // namespace editor_test
