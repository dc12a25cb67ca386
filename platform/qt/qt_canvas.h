// The editor's canvas on a QImage that stands for the window's client area, so the
// editor can draw at any time, not only inside paint events, and invert its caret.
// One painter serves all drawing until the image is next read.
#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QWidget>
#include <array>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "ide/canvas.h"

namespace vorn_qt {

class QtCanvas : public ide::Canvas {
 public:
  explicit QtCanvas(QWidget& target) : target_(target) {}

  // The client area with all drawing done.
  const QImage& Image() {
    painter_.reset();
    return image_;
  }
  // A new, blank client area of this size.
  void Resize(QSize size);

  void SetFont(const std::string& name, int size, bool bold) override;
  ide::TextSize TextExtent(std::string_view text) override;
  void SetBrushColor(ide::SystemColor color) override { brush_ = color; }
  void SetTextColor(ide::SystemColor color) override { text_color_ = color; }
  void TextRect(const ide::Rect& clip, int x, int y, std::string_view text) override;
  void Line(ide::SystemColor color, ide::Point from, ide::Point to) override;
  void InvertLine(int x, int y1, int y2) override;
  void ScrollRect(const ide::Rect& area, int dy) override;

 private:
  QPainter& Painter();
  struct CellImages {
    std::array<QImage, 256> images;
    std::array<bool, 256> drawn{};
  };
  bool DrawGlyphs(QPainter& painter, int x, int y, std::string_view text);
  const QImage* CellImage(uint8_t c, CellImages& cells, QColor background, QColor colour);
  bool CopyCells(const QRect& rect, int x, int y, std::string_view text, QColor background, QColor colour);

  QWidget& target_;
  QImage image_;
  std::optional<QPainter> painter_;
  QFont font_;
  int ascent_ = 0;
  QRawFont raw_font_;
  std::array<quint32, 256> glyphs_{};  // 0: drawn by the text engine
  int cell_width_ = 1;
  int line_height_ = 0;
  std::map<std::pair<QRgb, QRgb>, CellImages> cells_;  // by background and text colour
  std::vector<const QImage*> cell_row_;
  std::string font_name_;
  int font_size_ = 0;
  bool font_bold_ = false;
  ide::SystemColor brush_ = ide::SystemColor::window;
  ide::SystemColor text_color_ = ide::SystemColor::window_text;
};

// Bytes 128..255 of editor text are Latin-1 characters.
QString FromEditorText(std::string_view text);
std::string ToEditorText(const QString& text);

}  // namespace vorn_qt
