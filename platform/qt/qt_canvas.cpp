#include "platform/qt/qt_canvas.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>

namespace vorn_qt {
namespace {

QColor Color(ide::SystemColor color) {
  const QPalette palette = QApplication::palette();
  switch (color) {
    case ide::SystemColor::window:
      return palette.color(QPalette::Base);
    case ide::SystemColor::window_text:
      return palette.color(QPalette::Text);
    case ide::SystemColor::highlight:
      return palette.color(QPalette::Highlight);
    case ide::SystemColor::highlight_text:
      return palette.color(QPalette::HighlightedText);
    case ide::SystemColor::button_shadow:
      return palette.color(QPalette::Dark);
    case ide::SystemColor::button_highlight:
      return palette.color(QPalette::Light);
  }
  return Qt::black;
}

QRect ToQRect(const ide::Rect& rect) {
  return QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

}  // namespace

QString FromEditorText(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToEditorText(const QString& text) { return text.toLatin1().toStdString(); }

void QtCanvas::Resize(QSize size) {
  image_ = QImage(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  image_.fill(QApplication::palette().color(QPalette::Window));
  target_.update();
}

void QtCanvas::SetFont(const std::string& name, int size, bool bold) {
  font_ = QFont(QString::fromStdString(name), size, bold ? QFont::Bold : QFont::Normal);
  font_.setStyleHint(QFont::TypeWriter);
  font_.setFixedPitch(true);
}

ide::TextSize QtCanvas::TextExtent(std::string_view text) {
  QFontMetrics metrics(font_);
  return {metrics.horizontalAdvance(FromEditorText(text)), metrics.height()};
}

void QtCanvas::TextRect(const ide::Rect& clip, int x, int y, std::string_view text) {
  QRect rect = ToQRect(clip);
  if (rect.isEmpty()) return;
  QPainter painter(&image_);
  painter.setClipRect(rect);
  painter.fillRect(rect, Color(brush_));
  painter.setPen(Color(text_color_));
  painter.setFont(font_);
  painter.drawText(x, y + QFontMetrics(font_).ascent(), FromEditorText(text));
  target_.update(rect);
}

void QtCanvas::Line(ide::SystemColor color, ide::Point from, ide::Point to) {
  QPainter painter(&image_);
  painter.setPen(Color(color));
  painter.drawLine(from.x, from.y, to.x, to.y);
  target_.update(QRect(QPoint(from.x, from.y), QPoint(to.x, to.y)).normalized().adjusted(-1, -1, 1, 1));
}

void QtCanvas::InvertLine(int x, int y1, int y2) {
  if (y2 <= y1) return;
  QPainter painter(&image_);
  painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  painter.fillRect(x, y1, 1, y2 - y1, Qt::white);
  target_.update(x, y1, 1, y2 - y1);
}

}  // namespace vorn_qt
