// The editor's canvas on a QImage that stands for the window's client area, so the
// editor can draw at any time, not only inside paint events, and invert its caret.
// One painter serves all drawing until the image is next read.
// On X the canvas puts its pixels on the target's own window itself: a scroll moves
// what the screen shows, and only what was drawn since is uploaded, without waiting
// for a paint event. Elsewhere the target paints the image through Qt's backing store.
#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QWidget>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "ide/canvas.h"
#include "platform/qt/x11_surface.h"

namespace vorn_qt {

class QtCanvas : public ide::Canvas {
 public:
  explicit QtCanvas(QWidget& target);

  // The target must then be a native window that paints on the screen, with no
  // paint engine of its own.
  bool PaintsOnScreen() const { return surface_ != nullptr; }
  // Shows the region of the target (its logical pixels), in its paint event; on X,
  // where paint events come only for what the server lost, the whole target.
  void Paint(const QRegion& region);
  // Puts what was drawn on the screen now rather than after the event being handled.
  void Show();

  // The client area with all drawing done.
  const QImage& Image() {
    UnturnRing();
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
  bool ScrollRect(const ide::Rect& area, int dy) override;

 private:
  QPainter& Painter();
  // The image is about to change: the server must have read what it was to show.
  void BeforeDrawing();
  // The rectangle is to be shown anew.
  void Damage(const QRect& rect);
  void FlushDamage();
  QRect ScreenPixels(const QRect& logical) const;
  QRect OwnPixels(const QRect& logical) const;
  // The pieces of a rectangle of the screen (logical pixels) and how far down each
  // lies in the image.
  void ForEachPiece(const QRect& rect, const std::function<void(const QRect&, int)>& piece) const;
  void UnturnRing();
  void MoveLines(const QRect& rect, int pixels);
  // The characters' cells in one block, each one's lines after another's: a row's
  // cells are found without following a pointer for each.
  struct CellImages {
    enum State : uint8_t { not_drawn, inside, leaves_its_cell };
    std::unique_ptr<QRgb[]> pixels;
    std::array<State, 256> state{};
  };
  bool DrawGlyphs(QPainter& painter, int x, int y, std::string_view text);
  const QRgb* CellImage(uint8_t c, CellImages& cells, QColor background, QColor colour);
  bool CopyCells(const QRect& rect, int x, int y, std::string_view text, QColor background, QColor colour);

  QWidget& target_;
  std::unique_ptr<X11Surface> surface_;
  QImage image_;
  QRegion unshown_;       // drawn on the image since the surface last showed it
  QRect pending_damage_;  // the last damage, to be joined by the next beside it
  bool damage_flush_queued_ = false;
  // The lines of the area last scrolled, whose first line on the screen is the
  // image's line start lines below the area's top (logical pixels).
  struct Ring {
    QRect area;
    int start = 0;
  } ring_;
  std::optional<QPainter> painter_;
  QFont font_;
  int ascent_ = 0;
  QRawFont raw_font_;
  std::array<quint32, 256> glyphs_{};  // 0: drawn by the text engine
  int cell_width_ = 1;
  int line_height_ = 0;
  std::map<std::pair<QRgb, QRgb>, CellImages> cells_;  // by background and text colour
  std::vector<const QRgb*> cell_row_;                  // the pixels of each character's cell, line after line
  std::string font_name_;
  int font_size_ = 0;
  bool font_bold_ = false;
  ide::SystemColor brush_ = ide::SystemColor::window;
  ide::SystemColor text_color_ = ide::SystemColor::window_text;
};

// Bytes 128..255 of editor text are Latin-1 characters.
QString FromEditorText(std::string_view text);
std::string ToEditorText(const QString& text);
// Text from another program: characters beyond Latin-1 that have a plain
// counterpart (curly quotes, dashes, the ellipsis, special spaces) become it; the
// first that has none is named in unmapped, and the text is then not to be used.
struct PastedText {
  std::string text;
  std::optional<char32_t> unmapped;
};
PastedText ToPastedText(const QString& text);

}  // namespace vorn_qt
