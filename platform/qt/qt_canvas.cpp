#include "platform/qt/qt_canvas.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QPainter>
#include <QPalette>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>

namespace vorn_qt {
namespace {

// WCAG's relative luminance and contrast ratio.
double Luminance(const QColor& c) {
  auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double Contrast(const QColor& a, const QColor& b) {
  double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A colour of the hue and saturation, darkened on a light window and lightened on a
// dark one until it reads against the window colour with at least the contrast.
QColor Readable(int hue, int saturation, const QColor& window, double contrast) {
  const bool dark_window = window.lightnessF() < 0.5;
  int lightness = dark_window ? 150 : 110;
  QColor colour = QColor::fromHsl(hue, saturation, lightness);
  while (Contrast(colour, window) < contrast && lightness > 0 && lightness < 255) {
    lightness += dark_window ? 5 : -5;
    colour = QColor::fromHsl(hue, saturation, std::clamp(lightness, 0, 255));
  }
  return colour;
}

struct DerivedColour {
  ide::SystemColor color;
  int hue;
  int saturation;
  double contrast;
};
constexpr DerivedColour kDerivedColours[] = {
    {ide::SystemColor::syntax_block, 280, 170, 4.5},
    {ide::SystemColor::syntax_word, 220, 200, 4.5},
    {ide::SystemColor::syntax_instruction, 190, 200, 4.5},
    {ide::SystemColor::syntax_condition, 30, 220, 4.5},
    {ide::SystemColor::syntax_number, 350, 180, 4.5},
    {ide::SystemColor::syntax_string, 120, 180, 4.5},
    {ide::SystemColor::syntax_comment, 0, 0, 4.5},
    {ide::SystemColor::syntax_doc_comment, 160, 90, 4.5},
    {ide::SystemColor::line_number, 0, 0, 3.0},
    {ide::SystemColor::error_mark, 0, 230, 3.0},
};

// The derived colours of the palette, made again when its window colour changes.
QColor DerivedColor(ide::SystemColor color, const QColor& window) {
  static QRgb made_for = 0;
  static std::array<QColor, std::size(kDerivedColours)> made;
  static bool made_once = false;
  if (!made_once || made_for != window.rgba()) {
    for (size_t i = 0; i < std::size(kDerivedColours); ++i)
      made[i] = Readable(kDerivedColours[i].hue, kDerivedColours[i].saturation, window, kDerivedColours[i].contrast);
    made_for = window.rgba();
    made_once = true;
  }
  for (size_t i = 0; i < std::size(kDerivedColours); ++i)
    if (kDerivedColours[i].color == color) return made[i];
  return Qt::black;
}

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
    default:
      return DerivedColor(color, palette.color(QPalette::Base));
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

PastedText ToPastedText(const QString& text) {
  struct Mapping {
    char32_t from;
    const char* to;
  };
  static constexpr Mapping kMappings[] = {
      {0x2018, "'"},  {0x2019, "'"},  {0x201A, "'"},  {0x201B, "'"},   {0x2032, "'"}, {0x201C, "\""},
      {0x201D, "\""}, {0x201E, "\""}, {0x2033, "\""}, {0x2010, "-"},   {0x2011, "-"}, {0x2012, "-"},
      {0x2013, "-"},  {0x2014, "-"},  {0x2212, "-"},  {0x2026, "..."}, {0x2022, "*"}, {0x2002, " "},
      {0x2003, " "},  {0x2009, " "},  {0x202F, " "},  {0x200B, ""},    {0xFEFF, ""},
  };
  PastedText pasted;
  for (char32_t c : text.toUcs4()) {
    if (c < 256) {
      pasted.text += static_cast<char>(c);
      continue;
    }
    const Mapping* mapping =
        std::find_if(std::begin(kMappings), std::end(kMappings), [c](const Mapping& m) { return m.from == c; });
    if (mapping == std::end(kMappings)) {
      pasted.unmapped = c;
      return pasted;
    }
    pasted.text += mapping->to;
  }
  return pasted;
}

QtCanvas::QtCanvas(QWidget& target)
    : target_(target), surface_(X11Surface::Create(target, [this] { target_.update(); })) {}

QPainter& QtCanvas::Painter() {
  if (!painter_) {
    BeforeDrawing();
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
  const QSize pixels = size.expandedTo(QSize(1, 1)) * ratio;
  if (surface_) image_ = surface_->NewImage(pixels);
  if (surface_ && image_.isNull()) {
    // The server takes no more shared memory: the window is painted through Qt from now on.
    surface_.reset();
    target_.setAttribute(Qt::WA_PaintOnScreen, false);
  }
  if (!surface_) image_ = QImage(pixels, QImage::Format_RGB32);
  image_.setDevicePixelRatio(ratio);
  image_.fill(QApplication::palette().color(QPalette::Window));
  ring_ = Ring();
  unshown_ = QRegion();
  pending_damage_ = QRect();
  target_.update();
}

void QtCanvas::BeforeDrawing() {
  if (surface_) surface_->WaitForServer();
}

// On X what was drawn goes up when the event that drew it is done, or at once on
// Show; the target's paint events are then only for what the server lost.
// The runs of one row come side by side: they are joined into one rectangle, since
// a region of many small ones costs more to build and to put on the screen.
void QtCanvas::Damage(const QRect& rect) {
  if (!pending_damage_.isEmpty() && rect.top() == pending_damage_.top() && rect.bottom() == pending_damage_.bottom() &&
      rect.left() == pending_damage_.right() + 1) {
    pending_damage_.setRight(rect.right());
    return;
  }
  FlushDamage();
  pending_damage_ = rect;
  if (damage_flush_queued_) return;
  damage_flush_queued_ = true;
  QMetaObject::invokeMethod(
      &target_,
      [this] {
        damage_flush_queued_ = false;
        FlushDamage();
        Show();
      },
      Qt::QueuedConnection);
}

void QtCanvas::FlushDamage() {
  if (pending_damage_.isEmpty()) return;
  const QRect rect = pending_damage_;
  pending_damage_ = QRect();
  if (surface_) unshown_ += rect;
  else target_.update(rect);
}

void QtCanvas::Show() {
  FlushDamage();
  if (!surface_ || unshown_.isEmpty()) return;
  painter_.reset();
  for (const QRect& area : unshown_)
    ForEachPiece(area, [&](const QRect& piece, int shift) {
      surface_->Put(ScreenPixels(piece.translated(0, shift)), ScreenPixels(piece).topLeft());
    });
  surface_->Flush();
  unshown_ = QRegion();
}

// The device pixels whose centres lie inside the logical rectangle, as the painter
// fills it: side by side, logical rectangles share no device pixel at any scale.
QRect QtCanvas::OwnPixels(const QRect& logical) const {
  const qreal ratio = image_.devicePixelRatio();
  const int left = qRound(logical.x() * ratio), top = qRound(logical.y() * ratio);
  return QRect(QPoint(left, top), QPoint(qRound((logical.x() + logical.width()) * ratio) - 1,
                                         qRound((logical.y() + logical.height()) * ratio) - 1));
}

QRect QtCanvas::ScreenPixels(const QRect& logical) const {
  const qreal ratio = image_.devicePixelRatio();
  return QRectF(logical.x() * ratio, logical.y() * ratio, logical.width() * ratio, logical.height() * ratio)
      .toAlignedRect();
}

// Rectangle by rectangle: the caret and a row far from it have a bounding rectangle
// far larger than both. On X the server lost the region's pixels (or could not move
// them from a covered part of the window): the whole image goes up, as the screen may
// have moved the exposed pixels since it reported them.
void QtCanvas::Paint(const QRegion& region) {
  if (surface_) {
    pending_damage_ = QRect();
    unshown_ = QRegion(target_.rect());
    Show();
    return;
  }
  painter_.reset();
  QPainter painter(&target_);
  const qreal ratio = image_.devicePixelRatio();
  for (const QRect& area : region)
    ForEachPiece(area, [&](const QRect& piece, int shift) {
      painter.drawImage(QRectF(piece), image_,
                        QRectF(QPointF(piece.left(), piece.top() + shift) * ratio, QSizeF(piece.size()) * ratio));
    });
}

// The screen's line y of the ring's area is the image's line top + (y - top + start)
// mod height: lines before the seam are shifted by start, those after it by start -
// height.
void QtCanvas::ForEachPiece(const QRect& rect, const std::function<void(const QRect&, int)>& piece) const {
  const QRect inside = rect & ring_.area;
  if (ring_.start == 0 || inside.isEmpty()) {
    piece(rect, 0);
    return;
  }
  for (const QRect& outside : QRegion(rect) - inside) piece(outside, 0);
  const int seam = ring_.area.top() + ring_.area.height() - ring_.start;
  const int top = inside.top(), end = inside.bottom() + 1;
  if (top < seam) piece(QRect(inside.left(), top, inside.width(), std::min(end, seam) - top), ring_.start);
  if (end > seam)
    piece(QRect(inside.left(), std::max(top, seam), inside.width(), end - std::max(top, seam)),
          ring_.start - ring_.area.height());
}

// Lays the ring's lines out in the screen's order again.
void QtCanvas::UnturnRing() {
  if (ring_.start == 0) return;
  painter_.reset();
  BeforeDrawing();
  const QRect lines = ScreenPixels(ring_.area);
  const int start = ScreenPixels(QRect(0, 0, 1, ring_.start)).height();
  const size_t bytes = static_cast<size_t>(lines.width()) * sizeof(QRgb);
  const size_t offset = static_cast<size_t>(lines.left()) * sizeof(QRgb);
  std::vector<uchar> ordered(bytes * lines.height());
  for (int i = 0; i < lines.height(); ++i)
    std::memcpy(ordered.data() + i * bytes, image_.constScanLine(lines.top() + (i + start) % lines.height()) + offset,
                bytes);
  for (int i = 0; i < lines.height(); ++i)
    std::memcpy(image_.scanLine(lines.top() + i) + offset, ordered.data() + i * bytes, bytes);
  ring_.start = 0;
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
  for (int c = 0; c < 256; ++c) {
    // The text engine hides a soft hyphen and draws control characters its own way.
    bool printable = (c >= 32 && c < 127) || (c >= 160 && c != 0xAD);
    glyphs_[c] = printable && glyphs.size() == 256 ? glyphs[c] : 0;
  }
  // The editor's cells are as wide as an "X"; the font's own advance may be a fraction.
  QFontMetrics metrics(font_);
  cell_width_ = std::max(metrics.horizontalAdvance(QLatin1Char('X')), 1);
  line_height_ = metrics.height();
  cells_.clear();
}

// A character drawn on its background, or none when its ink leaves its cell: then it
// could touch its neighbours' pixels, and only drawing the whole run is exact.
const QRgb* QtCanvas::CellImage(uint8_t c, CellImages& cells, QColor background, QColor colour) {
  const int w = cell_width_, h = line_height_;
  if (cells.state[c] == CellImages::not_drawn) {
    QImage probe(3 * w, 3 * h, QImage::Format_RGB32);
    probe.fill(background);
    {
      QPainter painter(&probe);
      painter.setPen(colour);
      DrawGlyphs(painter, w, h, std::string(1, static_cast<char>(c)));
    }
    const QRect cell(w, h, w, h);
    bool inside = true;
    for (int y = 0; y < probe.height() && inside; ++y)
      for (int x = 0; x < probe.width() && inside; ++x)
        inside = cell.contains(x, y) || probe.pixel(x, y) == background.rgb();
    cells.state[c] = inside ? CellImages::inside : CellImages::leaves_its_cell;
    if (inside) {
      if (!cells.pixels) cells.pixels.reset(new QRgb[static_cast<size_t>(256) * w * h]);
      for (int y = 0; y < h; ++y)
        std::copy_n(reinterpret_cast<const QRgb*>(probe.constScanLine(h + y)) + w, w,
                    cells.pixels.get() + (static_cast<size_t>(c) * h + y) * w);
    }
  }
  return cells.state[c] == CellImages::inside ? cells.pixels.get() + static_cast<size_t>(c) * w * h : nullptr;
}

// Most runs are copied together from cells drawn once: drawing glyphs is most of the
// cost of painting a row, and each glyph stays inside its own cell.
bool QtCanvas::CopyCells(const QRect& rect, int x, int y, std::string_view text, QColor background, QColor colour) {
  if (image_.devicePixelRatio() != 1 || background.alpha() != 255) return false;
  CellImages& cells = cells_[{background.rgb(), colour.rgb()}];
  cell_row_.clear();
  for (char ch : text) {
    uint8_t c = static_cast<uint8_t>(ch);
    const QRgb* cell = glyphs_[c] != 0 ? CellImage(c, cells, background, colour) : nullptr;
    if (!cell) return false;
    cell_row_.push_back(cell);
  }
  // The painter draws on the same pixels, unless they are shared and would be copied.
  if (!image_.isDetached()) painter_.reset();
  BeforeDrawing();
  const QRect area = rect & image_.rect();
  const qsizetype stride = image_.bytesPerLine() / sizeof(QRgb);
  QRgb* pixels = reinterpret_cast<QRgb*>(image_.bits());
  const int w = cell_width_, end = area.right() + 1;
  const QRgb ground = background.rgb();
  const int cells_shown = static_cast<int>(cell_row_.size());
  // Line by line, each pixel written once: the ground left of the cells, the cells'
  // lines, the ground after them.
  for (int row = area.top(); row <= area.bottom(); ++row) {
    QRgb* line = pixels + row * stride;
    const int cell_line = row - y;
    int done = area.left();
    if (cell_line >= 0 && cell_line < line_height_) {
      const int first = std::max(0, (area.left() - x) / w);
      for (int i = first; i < cells_shown; ++i) {
        const int cell_x = x + i * w;
        const int from = std::max(cell_x, area.left()), to = std::min(cell_x + w, end);
        if (to <= from) {
          if (cell_x >= end) break;
          continue;
        }
        std::fill(line + done, line + from, ground);
        std::copy(cell_row_[i] + cell_line * w + (from - cell_x), cell_row_[i] + cell_line * w + (to - cell_x),
                  line + from);
        done = to;
      }
    }
    std::fill(line + done, line + end, ground);
  }
  return true;
}

// Each character is drawn in its own cell, so that the text stays on the grid the
// caret and the mouse use; laying the glyphs out by hand also saves shaping, most of
// the cost of drawing a line.
bool QtCanvas::DrawGlyphs(QPainter& painter, int x, int y, std::string_view text) {
  QList<quint32> indexes;
  QList<QPointF> positions;
  indexes.reserve(text.size());
  positions.reserve(text.size());
  for (char ch : text) {
    uint8_t c = static_cast<uint8_t>(ch);
    if (glyphs_[c] == 0) return false;
    indexes.push_back(glyphs_[c]);
    positions.push_back(QPointF(x + cell_width_ * positions.size(), y + ascent_));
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
  const QColor background = Color(brush_), colour = Color(text_color_);
  ForEachPiece(rect, [&](const QRect& screen_piece, int shift) {
    const QRect piece = screen_piece.translated(0, shift);
    if (CopyCells(piece, x, y + shift, text, background, colour)) return;
    QPainter& painter = Painter();
    painter.setClipRect(piece);
    painter.fillRect(piece, background);
    painter.setPen(colour);
    if (!DrawGlyphs(painter, x, y + shift, text))
      for (size_t i = 0; i < text.size(); ++i)
        painter.drawText(x + static_cast<int>(i) * cell_width_, y + shift + ascent_, FromEditorText(text.substr(i, 1)));
  });
  Damage(rect);
}

// A line may run across the ring's seam at a slant: the ring is laid out first. The
// frame's lines run beside the scrolled area.
void QtCanvas::Line(ide::SystemColor color, ide::Point from, ide::Point to) {
  const QRect line = QRect(QPoint(from.x, from.y), QPoint(to.x, to.y)).normalized();
  if (line.intersects(ring_.area)) UnturnRing();
  const QRect rect = line.adjusted(-1, -1, 1, 1);
  QPainter& painter = Painter();
  painter.setClipping(false);
  painter.setPen(Color(color));
  painter.drawLine(from.x, from.y, to.x, to.y);
  Damage(rect);
}

void QtCanvas::InvertLine(int x, int y1, int y2) {
  if (y2 <= y1) return;
  const QRect rect(x, y1, 1, y2 - y1);
  // Inverted in place, as a painter inverts by white; starting one costs more than this.
  if (!image_.isDetached()) painter_.reset();
  BeforeDrawing();
  ForEachPiece(rect, [&](const QRect& piece, int shift) {
    // Only the caret's own pixels: one shared with the cell beside it would stay
    // inverted when that cell is painted over while the caret is shown.
    const QRect pixels = OwnPixels(piece.translated(0, shift)) & image_.rect();
    for (int line = pixels.top(); line <= pixels.bottom(); ++line) {
      QRgb* pixel = reinterpret_cast<QRgb*>(image_.scanLine(line)) + pixels.left();
      for (int i = 0; i < pixels.width(); ++i) pixel[i] ^= 0x00FFFFFF;
    }
  });
  Damage(rect);
}

// The editor then paints only the rows the move uncovered. On a screen of whole
// device pixels to a logical one the move turns the ring of the area's lines: no
// pixel moves in the image. On X the server moves the window's pixels, and what was
// drawn but not yet shown moves along. Elsewhere the window shows the moved area from
// the image in one upload: letting the widget scroll instead costs two copies of the
// area, one in the window's backing store and one from there to the window.
// The area and the distance are in the editor's logical pixels. A distance of a
// fraction of device pixels moves nothing: moved by a rounded count, the pixels would
// lie off the lines the painter gives their logical rows, and a caret inverted there
// would leave a line of itself when inverted back.
bool QtCanvas::ScrollRect(const ide::Rect& area, int dy) {
  const qreal ratio = image_.devicePixelRatio();
  QRect logical = ToQRect(area) & QRect(QPoint(0, 0), image_.deviceIndependentSize().toSize());
  if (logical.isEmpty() || dy == 0) return true;
  if (dy * ratio != std::round(dy * ratio)) return false;
  if (logical != ring_.area) {
    UnturnRing();
    ring_.area = logical;
  }
  painter_.reset();
  BeforeDrawing();
  const QRect rect = OwnPixels(logical);
  const int pixels = qRound(dy * ratio);
  if (ratio == std::floor(ratio)) {
    const int height = logical.height();
    ring_.start = ((ring_.start - dy) % height + height) % height;
  } else {
    MoveLines(rect, pixels);
  }
  if (!surface_) {
    target_.update(logical);
    return true;
  }
  FlushDamage();
  unshown_ += (unshown_ & logical).translated(0, dy) & logical;
  surface_->Move(rect, pixels);
  return true;
}

// Fractions of a device pixel to a logical one leave no ring of whole lines.
void QtCanvas::MoveLines(const QRect& rect, int pixels) {
  const qsizetype bytes = static_cast<qsizetype>(rect.width()) * image_.depth() / 8;
  const qsizetype offset = static_cast<qsizetype>(rect.left()) * image_.depth() / 8;
  auto move_line = [&](int to) {
    std::memmove(image_.scanLine(to) + offset, image_.scanLine(to - pixels) + offset, bytes);
  };
  if (pixels < 0)
    for (int y = rect.top(); y <= rect.bottom() + pixels; ++y) move_line(y);
  else
    for (int y = rect.bottom(); y >= rect.top() + pixels; --y) move_line(y);
}

}  // namespace vorn_qt
