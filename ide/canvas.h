// What the editor draws on: the window's client area, in pixels.
#pragma once

#include <string>
#include <string_view>

namespace ide {

// The platform's own colours; each canvas maps them to its palette. The syntax
// colours and the line numbers' are derived from it, readable on its window colour.
enum class SystemColor {
  window,
  window_text,
  highlight,
  highlight_text,
  button_shadow,
  button_highlight,
  syntax_block,
  syntax_word,
  syntax_instruction,
  syntax_condition,
  syntax_number,
  syntax_string,
  syntax_comment,
  syntax_doc_comment,
  line_number,
  error_mark,
};

struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

struct Point {
  int x = 0;
  int y = 0;
};

struct TextSize {
  int width = 0;
  int height = 0;
};

class Canvas {
 public:
  virtual ~Canvas() = default;
  virtual void SetFont(const std::string& name, int size, bool bold) = 0;
  virtual TextSize TextExtent(std::string_view text) = 0;
  virtual void SetBrushColor(SystemColor color) = 0;
  virtual void SetTextColor(SystemColor color) = 0;
  // Fills clip with the brush and draws the 8-bit text at (x, y), clipped to it.
  virtual void TextRect(const Rect& clip, int x, int y, std::string_view text) = 0;
  // A one-pixel line from one point up to, not including, the other.
  virtual void Line(SystemColor color, Point from, Point to) = 0;
  // Inverts the pixels of column x from y1 up to, not including, y2.
  virtual void InvertLine(int x, int y1, int y2) = 0;
  // Moves the pixels inside area dy pixels down (up when negative); those moved out
  // of it are lost, and those it uncovers are left for the caller to paint. False
  // when the pixels cannot move that far: the caller paints the whole area.
  virtual bool ScrollRect(const Rect& area, int dy) = 0;
};

}  // namespace ide
