// The editor's Qt canvas: text as the text engine draws it, one character to a cell,
// and scrolling that moves only the pixels it is given.
#include "platform/qt/qt_canvas.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QWidget>
#include <algorithm>

namespace {

constexpr ide::Rect kArea{2, 3, 300, 60};

struct Fixture {
  QWidget widget;
  vorn_qt::QtCanvas canvas{widget};
  Fixture() { canvas.Resize(QSize(320, 80)); }
};

// The same run painted by the text engine, each character in its cell of the width
// of an "X" (a font's own advance may be a fraction of a pixel more or less).
QImage DrawnByTheTextEngine(QImage image, const QFont& font, const ide::Rect& clip, int x, int y, std::string_view text,
                            QColor background, QColor colour) {
  QPainter painter(&image);
  QRect rect(clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top);
  painter.setClipRect(rect);
  painter.fillRect(rect, background);
  painter.setPen(colour);
  painter.setFont(font);
  const int width = std::max(QFontMetrics(font).horizontalAdvance(QLatin1Char('X')), 1);
  for (size_t i = 0; i < text.size(); ++i)
    painter.drawText(x + static_cast<int>(i) * width, y + QFontMetrics(font).ascent(),
                     vorn_qt::FromEditorText(text.substr(i, 1)));
  return image;
}

TEST(QtCanvas, TextLooksAsTheTextEngineDrawsIt) {
  std::string printable;
  for (int c = 32; c < 256; ++c)
    if (c < 127 || c >= 160) printable += static_cast<char>(c);
  const QPalette palette = QApplication::palette();
  for (int size : {1, 7, 10, 13, 24}) {
    for (bool bold : {false, true}) {
      QFont font("Courier New", size, bold ? QFont::Bold : QFont::Normal);
      font.setStyleHint(QFont::TypeWriter);
      font.setFixedPitch(true);
      // Whole pieces of the character set, a run cut by its rectangle, and runs with
      // control characters, which the text engine draws in its own way.
      for (std::string text : {printable.substr(0, 40), printable.substr(40, 40), printable.substr(80, 40),
                               printable.substr(120, 40), printable.substr(160), std::string("ab\x01 cd"),
                               std::string("x\x85y\x7f"), std::string("soft\xadhyphen")}) {
        SCOPED_TRACE(testing::Message() << "size " << size << " bold " << bold << " text " << text);
        Fixture f;
        f.canvas.SetFont("Courier New", size, bold);
        f.canvas.SetBrushColor(ide::SystemColor::highlight);
        f.canvas.SetTextColor(ide::SystemColor::highlight_text);
        ide::Rect clip{5, 4, 250, 70};
        QImage expected =
            DrawnByTheTextEngine(f.canvas.Image(), font, clip, 7, 6, text, palette.color(QPalette::Highlight),
                                 palette.color(QPalette::HighlightedText));
        f.canvas.TextRect(clip, 7, 6, text);
        EXPECT_EQ(f.canvas.Image(), expected);
      }
    }
  }
}

TEST(QtCanvas, ScrollRectMovesOnlyThePixelsInsideTheArea) {
  for (int dy : {-20, 7}) {
    Fixture f;
    f.canvas.SetFont("Courier New", 10, true);
    for (int row = 0; row < 8; ++row)
      f.canvas.TextRect({0, row * 10, 320, row * 10 + 10}, 4, row * 10, "row " + std::to_string(row) + " text");
    const QImage before = f.canvas.Image().copy();
    f.canvas.ScrollRect(kArea, dy);
    const QImage& after = f.canvas.Image();
    for (int y = 0; y < before.height(); ++y)
      for (int x = 0; x < before.width(); ++x) {
        bool inside = x >= kArea.left && x < kArea.right && y >= kArea.top && y < kArea.bottom;
        int from = y - dy;
        if (!inside) {
          ASSERT_EQ(after.pixel(x, y), before.pixel(x, y)) << x << "," << y;
        } else if (from >= kArea.top && from < kArea.bottom) {
          ASSERT_EQ(after.pixel(x, y), before.pixel(x, from)) << x << "," << y << " dy " << dy;
        }
      }
  }
}

// After a scroll the area's lines lie in the image from another line on; what is drawn
// then, across that seam and the area's edges, lands as on a canvas never scrolled.
TEST(QtCanvas, DrawingAfterAScrollLandsWhereItWouldWithout) {
  for (int dy : {-20, 7, 13}) {
    SCOPED_TRACE(testing::Message() << "dy " << dy);
    Fixture scrolled, still;
    for (Fixture* f : {&scrolled, &still}) f->canvas.SetFont("Courier New", 10, true);
    scrolled.canvas.ScrollRect(kArea, dy);
    for (Fixture* f : {&scrolled, &still}) {
      f->canvas.SetBrushColor(ide::SystemColor::highlight);
      f->canvas.SetTextColor(ide::SystemColor::highlight_text);
      for (int row = 0; row < 8; ++row)
        f->canvas.TextRect({0, row * 10, 320, row * 10 + 10}, 4, row * 10, "row " + std::to_string(row) + " text");
      // Through the painter too: a control character is the text engine's.
      f->canvas.TextRect({40, 5, 200, 75}, 42, 30, "tall\x01run");
      f->canvas.InvertLine(150, 0, 80);
      f->canvas.Line(ide::SystemColor::button_shadow, {10, 2}, {250, 70});
    }
    EXPECT_EQ(scrolled.canvas.Image(), still.canvas.Image());
  }
}

}  // namespace

// Text from another program: typographic characters become their plain counterparts;
// a character with none stops the paste, named, instead of becoming "?".
TEST(PastedText, MapsWhatHasAPlainFormAndNamesWhatHasNone) {
  struct Case {
    const char16_t* text;
    const char* editor_text;
    char32_t unmapped;  // 0: none
  };
  const Case cases[] = {
      {u"caf\u00e9 \u00a0", "caf\xe9 \xa0", 0},  // Latin-1 as it is
      {u"\u201cquoted\u201d \u2018it\u2019s\u2019", "\"quoted\" 'it's'", 0},
      {u"a\u2013b\u2014c\u2026", "a-b-c...", 0},
      {u"\ufeffx\u200by", "xy", 0},
      {u"price \u20ac5", "", 0x20AC},
      {u"\U0001F600", "", 0x1F600},
  };
  for (const Case& c : cases) {
    vorn_qt::PastedText pasted = vorn_qt::ToPastedText(QString::fromUtf16(c.text));
    if (c.unmapped) {
      EXPECT_EQ(pasted.unmapped, std::optional<char32_t>(c.unmapped));
    } else {
      EXPECT_FALSE(pasted.unmapped);
      EXPECT_EQ(pasted.text, c.editor_text);
    }
  }
}
