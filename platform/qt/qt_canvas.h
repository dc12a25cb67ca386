// The editor's canvas on a QImage that stands for the window's client area, so the
// editor can draw at any time, not only inside paint events, and invert its caret.
#pragma once

#include <QFont>
#include <QImage>
#include <QWidget>

#include "ide/canvas.h"

namespace vorn_qt {

class QtCanvas : public ide::Canvas {
 public:
  explicit QtCanvas(QWidget& target) : target_(target) {}

  const QImage& Image() const { return image_; }
  // A new, blank client area of this size.
  void Resize(QSize size);

  void SetFont(const std::string& name, int size, bool bold) override;
  ide::TextSize TextExtent(std::string_view text) override;
  void SetBrushColor(ide::SystemColor color) override { brush_ = color; }
  void SetTextColor(ide::SystemColor color) override { text_color_ = color; }
  void TextRect(const ide::Rect& clip, int x, int y, std::string_view text) override;
  void Line(ide::SystemColor color, ide::Point from, ide::Point to) override;
  void InvertLine(int x, int y1, int y2) override;

 private:
  QWidget& target_;
  QImage image_;
  QFont font_;
  ide::SystemColor brush_ = ide::SystemColor::window;
  ide::SystemColor text_color_ = ide::SystemColor::window_text;
};

// Bytes 128..255 of editor text are Latin-1 characters.
QString FromEditorText(std::string_view text);
std::string ToEditorText(const QString& text);

}  // namespace vorn_qt
