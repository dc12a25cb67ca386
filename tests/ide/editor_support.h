// A recording canvas, a scripted platform and a form on a small window, so the
// editor runs without a desktop.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "ide/editor_form.h"

namespace editor_test {

constexpr int kCharWidth = 8;
constexpr int kCharHeight = 16;

struct TextCall {
  ide::Rect rect;
  int x, y;
  std::string text;
  ide::SystemColor brush;
};

class RecordingCanvas : public ide::Canvas {
 public:
  void SetFont(const std::string&, int size, bool) override { font_size = size; }
  ide::TextSize TextExtent(std::string_view text) override {
    return {static_cast<int>(text.size()) * kCharWidth * font_size / 10, kCharHeight * font_size / 10};
  }
  void SetBrushColor(ide::SystemColor color) override { brush = color; }
  void SetTextColor(ide::SystemColor) override {}
  void TextRect(const ide::Rect& clip, int x, int y, std::string_view text) override {
    texts.push_back({clip, x, y, std::string(text), brush});
    // Painting over the caret removes it.
    std::erase_if(inverted, [&](const std::pair<int, int>& pixel) {
      return pixel.first >= clip.left && pixel.first < clip.right && pixel.second >= clip.top &&
             pixel.second < clip.bottom;
    });
  }
  void Line(ide::SystemColor, ide::Point, ide::Point) override { ++lines; }
  // The pixels inverted an odd number of times show the caret.
  void InvertLine(int x, int y1, int y2) override {
    for (int y = y1; y < y2; ++y)
      if (!inverted.erase({x, y})) inverted.insert({x, y});
  }
  void Clear() {
    texts.clear();
    lines = 0;
  }
  // The rows (by rectangle top) that were painted since the last Clear.
  std::set<int> PaintedRows(const ide::TEditorForm& form) const {
    std::set<int> rows;
    for (const TextCall& call : texts) rows.insert((call.rect.top - form.text_area.top) / form.char_height);
    return rows;
  }

  int font_size = 10;
  ide::SystemColor brush = ide::SystemColor::window;
  std::vector<TextCall> texts;
  int lines = 0;
  std::set<std::pair<int, int>> inverted;
};

class ScriptedPlatform : public ide::Platform {
 public:
  ide::Answer Confirm(const std::string& text) override {
    questions.push_back(text);
    return Next(answers, ide::Answer::cancel);
  }
  void ShowError(const std::string& text) override { errors.push_back(text); }
  std::optional<std::string> OpenFileDialog(const ide::FileDialogRequest& request) override {
    dialogs.push_back(request);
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
inline int ClientHeight(int rows) { return rows * kCharHeight + 3 + 2 + ide::kStatusBarHeight; }

class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form.FormResize(ClientWidth(10), ClientHeight(5));
    temp = std::filesystem::temp_directory_path() /
           ("vorn_ide_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(temp);
    std::filesystem::create_directories(temp);
  }
  void TearDown() override { std::filesystem::remove_all(temp); }

  // The editor holds text (\n for line ends) with the cursor at position at.
  void SetText(const std::string& text, uint32_t at = 0) {
    form.NewFile();
    for (char c : text) form.EditInsert(c == '\n' ? ide::kCr : static_cast<uint8_t>(c));
    form.cursor = at;
    form.modified = false;
    form.HideCursor();
    form.ShowCursor();
  }
  std::string Text() {
    std::string text;
    for (uint32_t p = 0; p < form.text.Length(); ++p)
      text += form.text.At(p) == ide::kCr ? '\n' : char(form.text.At(p));
    return text;
  }
  void Key(int key, ide::ShiftState shift = ide::shift_none) { form.KeyDown(key, shift); }
  void Type(const std::string& text) {
    for (char c : text) form.FormKeyPress(c == '\n' ? ide::kCr : static_cast<uint8_t>(c));
  }
  // Pixel coordinates of the middle of a cell's left half.
  int X(int column) const { return form.text_area.left + form.left_margin + column * kCharWidth + 1; }
  int Y(int row) const { return form.text_area.top + form.top_margin + row * kCharHeight + 1; }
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
  std::filesystem::path temp;
};

}  // namespace editor_test
