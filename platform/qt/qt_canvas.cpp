#include "platform/qt/qt_canvas.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QPainter>
#include <QPalette>
#include <cstring>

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

QPainter& QtCanvas::Painter() {
  if (!painter_) {
    painter_.emplace(&image_);
    painter_->setFont(font_);
  }
  return *painter_;
}

// The image has the screen's pixels, so text on a high-DPI screen is drawn sharp
// rather than scaled up; the editor draws in logical pixels on it.
void QtCanvas::Resize(QSize size) {
  painter_.reset();
  qreal ratio = target_.devicePixelRatioF();
  image_ = QImage(size.expandedTo(QSize(1, 1)) * ratio, QImage::Format_RGB32);
  image_.setDevicePixelRatio(ratio);
  image_.fill(QApplication::palette().color(QPalette::Window));
  target_.update();
}

// The editor sets its font before every paint; looking a font up is not cheap.
void QtCanvas::SetFont(const std::string& name, int size, bool bold) {
  if (name == font_name_ && size == font_size_ && bold == font_bold_) return;
  font_name_ = name;
  font_size_ = size;
  font_bold_ = bold;
  font_ = QFont(QString::fromStdString(name), size, bold ? QFont::Bold : QFont::Normal);
  font_.setStyleHint(QFont::TypeWriter);
  font_.setFixedPitch(true);
  ascent_ = QFontMetrics(font_).ascent();
  if (painter_) painter_->setFont(font_);
  raw_font_ = QRawFont::fromFont(font_);
  QString latin1;
  for (int c = 0; c < 256; ++c) latin1 += QChar(c);
  QList<quint32> glyphs = raw_font_.glyphIndexesForString(latin1);
  QList<QPointF> advances = raw_font_.advancesForGlyphIndexes(glyphs);
  for (int c = 0; c < 256; ++c) {
    // The text engine hides a soft hyphen and draws control characters its own way.
    bool printable = (c >= 32 && c < 127) || (c >= 160 && c != 0xAD);
    glyphs_[c] = printable && glyphs.size() == 256 ? glyphs[c] : 0;
    advances_[c] = advances.size() == 256 ? advances[c].x() : 0;
  }
}

// Text is laid out by hand when the font has every glyph: a fixed-pitch line needs
// no shaping, and shaping is most of the cost of drawing it.
bool QtCanvas::DrawGlyphs(QPainter& painter, int x, int y, std::string_view text) {
  QList<quint32> indexes;
  QList<QPointF> positions;
  indexes.reserve(text.size());
  positions.reserve(text.size());
  qreal at = x;
  for (char ch : text) {
    uint8_t c = static_cast<uint8_t>(ch);
    if (glyphs_[c] == 0) return false;
    indexes.push_back(glyphs_[c]);
    positions.push_back(QPointF(at, y + ascent_));
    at += advances_[c];
  }
  QGlyphRun run;
  run.setRawFont(raw_font_);
  run.setGlyphIndexes(indexes);
  run.setPositions(positions);
  painter.drawGlyphRun(QPointF(0, 0), run);
  return true;
}

ide::TextSize QtCanvas::TextExtent(std::string_view text) {
  QFontMetrics metrics(font_);
  return {metrics.horizontalAdvance(FromEditorText(text)), metrics.height()};
}

void QtCanvas::TextRect(const ide::Rect& clip, int x, int y, std::string_view text) {
  QRect rect = ToQRect(clip);
  if (rect.isEmpty()) return;
  QPainter& painter = Painter();
  painter.setClipRect(rect);
  painter.fillRect(rect, Color(brush_));
  painter.setPen(Color(text_color_));
  if (!DrawGlyphs(painter, x, y, text)) painter.drawText(x, y + ascent_, FromEditorText(text));
  target_.update(rect);
}

void QtCanvas::Line(ide::SystemColor color, ide::Point from, ide::Point to) {
  QPainter& painter = Painter();
  painter.setClipping(false);
  painter.setPen(Color(color));
  painter.drawLine(from.x, from.y, to.x, to.y);
  target_.update(QRect(QPoint(from.x, from.y), QPoint(to.x, to.y)).normalized().adjusted(-1, -1, 1, 1));
}

void QtCanvas::InvertLine(int x, int y1, int y2) {
  if (y2 <= y1) return;
  QPainter& painter = Painter();
  painter.setClipping(false);
  painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  painter.fillRect(x, y1, 1, y2 - y1, Qt::white);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  target_.update(x, y1, 1, y2 - y1);
}

// Moves the image's lines and the window's pixels alike; the window then repaints
// only what the move uncovered, and what the editor paints there.
// The area and the distance are in the editor's logical pixels, the image's lines in
// the screen's.
void QtCanvas::ScrollRect(const ide::Rect& area, int dy) {
  const qreal ratio = image_.devicePixelRatio();
  QRect logical = ToQRect(area) & QRect(QPoint(0, 0), image_.deviceIndependentSize().toSize());
  if (logical.isEmpty() || dy == 0) return;
  painter_.reset();
  QRect rect(logical.topLeft() * ratio, logical.size() * ratio);
  const int pixels = qRound(dy * ratio);
  const qsizetype bytes = static_cast<qsizetype>(rect.width()) * image_.depth() / 8;
  const qsizetype offset = static_cast<qsizetype>(rect.left()) * image_.depth() / 8;
  auto move_line = [&](int to) {
    std::memmove(image_.scanLine(to) + offset, image_.scanLine(to - pixels) + offset, bytes);
  };
  if (pixels < 0)
    for (int y = rect.top(); y <= rect.bottom() + pixels; ++y) move_line(y);
  else
    for (int y = rect.bottom(); y >= rect.top() + pixels; --y) move_line(y);
  target_.scroll(0, dy, logical);
}

}  // namespace vorn_qt
