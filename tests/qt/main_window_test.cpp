// The real window on the offscreen platform: it starts, shows typed text, saves
// with Ctrl+S and can be looked at.
#include "platform/qt/main_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenuBar>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>

#include "tests/temp_dir.h"

namespace {

// Binary mode keeps CR LF visible to the comparison. A file that cannot be opened reads as an
// empty string.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Pixels of the editor's image with this colour, within a rectangle.
int CountPixels(const QImage& image, QRect rect, QColor color) {
  int count = 0;
  // Clipping keeps the coordinates valid for pixelColor. QRect's bottom and right are the last
  // pixels inside, hence the <= in both loops.
  rect = rect.intersected(image.rect());
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x) count += image.pixelColor(x, y) == color;
  return count;
}

// Each test gets its own folder with a one-line source file, opened in a shown window that has the
// keyboard focus.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    source = directory / "Hello.lumo";
    std::ofstream(source, std::ios::binary) << "PUB main\r\n";
    window.show();
    window.Start({source.string()});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    editor().setFocus();
  }

  // The screenshot test keeps its folder: it then holds only the picture.
  void TearDown() override { std::filesystem::remove(source); }

  QWidget& editor() { return window.Editor(); }
  const QImage& image() { return window.Editor().Canvas().Image(); }
  // The rectangle of a text row as it stands on the screen, counted from 0 at the top. Row 1
  // starts one char_height below the top margin, whatever line is scrolled there.
  QRect Row(int row) {
    const ide::TEditorForm& form = window.Form();
    int top = form.view.text_area.top + form.view.top_margin + row * form.view.char_height;
    return QRect(form.view.text_area.left, top, form.view.text_area.right - form.view.text_area.left,
                 form.view.char_height);
  }

  // The order of these members matters: directory is initialised from folder, and window, declared
  // last, is destroyed first, while the folder still exists.
  test_temp::TempDir folder;
  std::filesystem::path directory = folder.path();
  std::filesystem::path source;
  vorn_qt::MainWindow window;
};

TEST_F(WindowTest, StartsWithTheFileAsTopFileAndTheMenus) {
  EXPECT_EQ(window.windowTitle().toStdString(), "Vorn - <Hello.lumo> Hello.lumo");
  QStringList menus;
  for (QAction* action : window.menuBar()->actions()) menus << action->text();
  EXPECT_EQ(menus, QStringList({"&File", "&Edit", "&View", "&Run", "&Help"}));
  // The file has 10 bytes, but the document holds CR LF as a single CR: 8 characters and the
  // line's end make 9.
  EXPECT_EQ(window.Form().document.text.Length(), 9u);
}

TEST_F(WindowTest, ATypedLineAppearsAndCtrlSWritesItWithCrLf) {
  QColor background = QApplication::palette().color(QPalette::Base);
  // Row 1 is the empty line after the file's line break, so typing there must cover some of the
  // background pixels counted here.
  int blank_before = CountPixels(image(), Row(1), background);
  QTest::keyClick(&editor(), Qt::Key_Down);
  QTest::keyClicks(&editor(), "x := 1");
  QTest::keyClick(&editor(), Qt::Key_Return);
  EXPECT_LT(CountPixels(image(), Row(1), background), blank_before);
  QTest::keyClick(&editor(), Qt::Key_S, Qt::ControlModifier);
  // The Return key put one CR into the document; saving writes it as CR LF, like the line that
  // came from the file.
  EXPECT_EQ(ReadFile(source), "PUB main\r\nx := 1\r\n");
  EXPECT_FALSE(window.Form().document.modified);
}

TEST_F(WindowTest, AScreenshotShowsTheSelectionAndTheCaret) {
  QTest::keyClick(&editor(), Qt::Key_End);
  // Shift+Ctrl+Left from the line's end selects backwards, so the caret is left at the start of
  // the selection.
  QTest::keyClick(&editor(), Qt::Key_Left, Qt::ShiftModifier | Qt::ControlModifier);
  QColor highlight = QApplication::palette().color(QPalette::Highlight);
  EXPECT_GT(CountPixels(image(), Row(0), highlight), 0);
  const ide::TEditorForm& form = window.Form();
  int caret_x = form.view.text_area.left + form.view.left_margin + form.view.cursor_column * form.view.char_width;
  // Two pixels wide, from one pixel left of the column's edge, so that a caret on either side of
  // the edge is found.
  QRect caret_cell(caret_x - 1, Row(form.view.cursor_row).top(), 2, form.view.char_height);
  // The caret inverts the pixels under it. XOR with 0xFFFFFF flips red, green and blue: a
  // highlight of 0x308CC6 would show as 0xCF7339.
  QColor inverted_highlight = QColor(highlight.rgb() ^ 0xFFFFFF);
  EXPECT_GT(CountPixels(image(), caret_cell, inverted_highlight), 0);
  std::filesystem::path shot = directory / "screenshot.png";
  ASSERT_TRUE(window.grab().save(QString::fromStdString(shot.string())));
  // The folder must outlive the test so that the printed path can be opened.
  folder.Keep();
  std::cout << "screenshot: " << shot.string() << "\n";
}

// The caret aside, the image after moving what was drawn is the image painted afresh.
TEST_F(WindowTest, ScrollingLeavesTheImageAsAFullRepaint) {
  ide::TEditorForm& form = window.Form();
  std::string text;
  for (int i = 0; i < 400; ++i)
    text += "line " + std::to_string(i) + (i % 5 ? "\r" : " \xe9\tand a tab, and more than fits the window's width\r");
  form.EditInsertString(text);
  form.view.cursor = 0;
  // The steps run in this order on one window, and each starts from the view the one before left
  // behind.
  struct Step {
    const char* what;
    std::function<void()> act;
  } steps[] = {
      {"Page Down", [&] { QTest::keyClick(&editor(), Qt::Key_PageDown); }},
      {"Down at the bottom", [&] { QTest::keyClick(&editor(), Qt::Key_Down); }},
      {"Shift+Down at the bottom", [&] { QTest::keyClick(&editor(), Qt::Key_Down, Qt::ShiftModifier); }},
      {"a wheel notch down", [&] { form.FormMouseWheel(-120); }},
      {"a wheel notch up", [&] { form.FormMouseWheel(120); }},
      {"Page Up", [&] { QTest::keyClick(&editor(), Qt::Key_PageUp); }},
      {"Up at the top", [&] { QTest::keyClick(&editor(), Qt::Key_Up); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    // The caret is inverted pixels, so it is taken out before both pictures; otherwise its state
    // could differ between them.
    form.HideCursor();
    // What the widget shows, before reading the image lays its scrolled lines out.
    const QImage shown = editor().grab().toImage();
    // image() refers to the canvas's own picture, which FormPaint draws over, so the scrolled
    // state needs a copy of its own.
    const QImage scrolled = image().copy();
    form.FormPaint();
    form.HideCursor();
    EXPECT_EQ(image(), scrolled);
    EXPECT_EQ(editor().grab().toImage(), shown);
    form.ShowCursor();
  }
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests returns before QApplication exists, so it works where no Qt platform can
  // start.
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  // Must exist before any widget; the fixture's MainWindow is built inside RUN_ALL_TESTS.
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
