// The Run and Help menus in the real window, headless: F11 on a simulated board
// and without one, errors in a sub-object, the top-file shortcuts and the dialogs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>
#include <map>

#include "platform/qt/main_window.h"
#include "tests/serial/board_support.h"

namespace {

using namespace board_support;

// A small program that compiles without errors, for the tests about what happens after compiling.
constexpr char kProgram[] = "DAT\n        org\nstart   long 1, 2, 3\n";
constexpr int kModalPollMs = 10;

// Answers the modal windows that open, in order, and keeps what each said.
class ModalAnswers {
 public:
  using Answer = std::function<void(QDialog&)>;

  // The timer fires inside the event loop of an open modal window, so answers must be queued with
  // Then() before the key press that opens it. An answer has to close its dialog: one still open
  // at the next tick is recorded again and takes the next answer.
  ModalAnswers() {
    timer_.setInterval(kModalPollMs);
    QObject::connect(&timer_, &QTimer::timeout, [this] { AnswerOpenWindow(); });
    timer_.start();
  }
  void Then(Answer answer) { answers_.push_back(std::move(answer)); }
  // A message box's text, or a dialog's caption.
  std::vector<std::string> seen;

 private:
  void AnswerOpenWindow() {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    // A dialog that is not on the screen yet is left for a later tick.
    if (!dialog || !dialog->isVisible()) return;
    auto* box = qobject_cast<QMessageBox*>(dialog);
    seen.push_back((box ? box->text() : dialog->windowTitle()).toStdString());
    // A window nobody planned for is accepted so that the test goes on; its text in seen then
    // fails the test's comparison.
    if (answers_.empty()) return dialog->accept();
    // Moved out and removed before the call, because the answer may process events and so let the
    // timer in again.
    Answer answer = std::move(answers_.front());
    answers_.pop_front();
    answer(*dialog);
  }

  QTimer timer_;
  std::deque<Answer> answers_;
};

// The first label in the dialog's child order whose text begins this way, or null when there is
// none.
QLabel* LabelStartingWith(QDialog& dialog, const QString& start) {
  for (QLabel* label : dialog.findChildren<QLabel*>())
    if (label->text().startsWith(start)) return label;
  return nullptr;
}

// The modal answers are running before a test opens its window, so an unexpected message box
// cannot block the test.
class RunMenuWindow : public BoardsTest {
 protected:
  // Shows the window before loading the arguments and gives the editor the focus, so that later
  // key presses reach it. A file among the arguments becomes the top file.
  void Open(vorn_qt::MainWindow& window, const std::vector<std::string>& arguments) {
    window.show();
    window.Start(arguments);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.Editor().setFocus();
  }
  void Press(vorn_qt::MainWindow& window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(&window.Editor(), key, modifiers);
  }
  static std::string Status(vorn_qt::MainWindow& window) { return window.statusBar()->currentMessage().toStdString(); }

  ModalAnswers modals;
};

TEST_F(RunMenuWindow, F11ReachesTheSimulatedBoard) {
  StartBoard(3, {"--version", "167"});
  std::string source = dir / "Blink.lumo";
  WriteSource(source, kProgram);
  vorn_qt::MainWindow window;
  Open(window, {source});
  Press(window, Qt::Key_F11);
  // seen[0] is evaluated only when the expectation fails, and then there is an entry to print.
  EXPECT_TRUE(modals.seen.empty()) << modals.seen[0];
  EXPECT_EQ(Status(window), "Compilation Successful");
  std::string obj = ReadBytes(dir / "Blink.obj");
  ASSERT_FALSE(obj.empty());
  std::string ram = Received(Output(3) + ".ram");
  // 0x40000 is 262,144 bytes, or 256 KB.
  ASSERT_EQ(ram.size(), 0x40000u);
  // The board's memory must begin with the object file byte for byte, and hold nothing but zeros
  // after it.
  EXPECT_EQ(ram.substr(0, obj.size()), obj);
  EXPECT_EQ(ram.find_first_not_of('\0', obj.size()), std::string::npos);
  EXPECT_EQ(window.Form().serial_link.SelectedPort(), 3);
  EXPECT_FALSE(window.Form().progress_form.visible);
}

TEST_F(RunMenuWindow, F11WithoutHardwareShowsOnlyTheSearchError) {
  std::string source = dir / "Blink.lumo";
  WriteSource(source, kProgram);
  vorn_qt::MainWindow window;
  Open(window, {source});
  Press(window, Qt::Key_F11);
  // No board was started, so the search fails, but compiling comes first and its object file must
  // still be there.
  EXPECT_EQ(modals.seen, std::vector<std::string>{"No hardware found on COM1 through COM9."});
  EXPECT_EQ(Status(window), "ERROR: No hardware found on COM1 through COM9.");
  EXPECT_TRUE(Exists(dir / "Blink.obj"));
}

TEST_F(RunMenuWindow, F11ShowsAnErrorInASubObjectInThatFile) {
  std::string top = dir / "Main.lumo";
  WriteSource(top, "OBJ\n  s : \"Sub\"\nDAT\n        long 1\n");
  // The open parenthesis is the error, and it stands in the sub-object, not in the top file that
  // F11 compiles.
  WriteSource(dir / "Sub.lumo", "DAT\n        long (\n");
  vorn_qt::MainWindow window;
  Open(window, {top});
  Press(window, Qt::Key_F11);
  ASSERT_EQ(modals.seen.size(), 1u);
  EXPECT_EQ(Status(window), "ERROR: " + modals.seen[0]);
  // The title keeps the top file in angle brackets while the editor shows the file with the error.
  EXPECT_EQ(window.windowTitle().toStdString(), "Vorn - <Main.lumo> Sub.lumo");
  const CompilerData& data = *GetCompilerData();
  // The selection runs over the range that the compiler reported, with the cursor at its end.
  EXPECT_EQ(window.Form().view.mark, data.ErrorStart);
  EXPECT_EQ(window.Form().view.cursor, data.ErrorFinish);
  EXPECT_FALSE(window.Form().progress_form.visible);
}

TEST_F(RunMenuWindow, TopFileShortcutsActOnlyWhileATopFileIsSet) {
  std::string top = dir / "Main.lumo";
  WriteSource(top, "PUB main\n");
  vorn_qt::MainWindow untitled;
  Open(untitled, {});
  // Loading a file into the editor does not make it the top file, unlike passing it to Start. The
  // shortcut must therefore write nothing here, while the second window, started with the same
  // file, builds the image.
  untitled.Form().LoadEditorFile(top);
  Press(untitled, Qt::Key_F10, Qt::ControlModifier);
  EXPECT_FALSE(Exists(dir / "Main.obj"));
  EXPECT_FALSE(Exists(dir / "Main.BIN"));
  vorn_qt::MainWindow with_top;
  Open(with_top, {top});
  Press(with_top, Qt::Key_F10, Qt::ControlModifier);
  EXPECT_TRUE(modals.seen.empty()) << modals.seen[0];
  EXPECT_EQ(ReadBytes(dir / "Main.BIN").size(), builder::kImageSize);
}

// Shift+F10 runs the top file in the simulator; the dialog shows the result,
// the run's length and a row of waveform for each pin that changed.
TEST_F(RunMenuWindow, SimulatorDialogShowsTheResultAndTheChangedPins) {
  std::string top = dir / "Main.lumo";
  // The two bits count 1, 2, 3, 0 over the four passes. P32, the low bit, is high at 1 and 3, and
  // P33 is high from 2 to 3, so both pins change and get a row.
  WriteSource(top, "PUB main\n  DIRB := %11\n  REPEAT 4\n    OUTB[1..0]++\n  RESULT := -7\n");
  vorn_qt::MainWindow window;
  Open(window, {top});
  QSize picture;
  int high_pixels = 0;
  // The lambda runs while Press() below is still waiting for the dialog, so it may refer to the
  // test's local variables.
  modals.Then([&](QDialog& dialog) {
    EXPECT_NE(LabelStartingWith(dialog, "Result: -7"), nullptr);
    EXPECT_NE(LabelStartingWith(dialog, "Bytecodes: "), nullptr);
    for (QLabel* label : dialog.findChildren<QLabel*>())
      if (!label->pixmap().isNull()) {
        QImage image = label->pixmap().toImage();
        picture = image.size();
        // P32 goes high twice: its high line sits above its row's middle.
        for (int x = 0; x < image.width(); ++x) high_pixels += image.pixelColor(x, 22 / 2 - 7) == QColor(Qt::darkGreen);
      }
    // When the variable is set, its value is the file to which a picture of the dialog is saved.
    if (const char* shot = std::getenv("VORN_SIMULATOR_SHOT")) dialog.grab().save(shot);
    dialog.accept();
  });
  Press(window, Qt::Key_F10, Qt::ShiftModifier);
  ASSERT_EQ(modals.seen, std::vector<std::string>{"Simulator - Main.lumo"});
  // Two rows and the axis, 22 pixels each, make 66.
  EXPECT_EQ(picture.height(), 2 * 22 + 22);  // P32 and P33, and the time axis
  EXPECT_GT(high_pixels, 0);
}

// A thousand longs of variables and a little code: the bar is mostly blue.
TEST_F(RunMenuWindow, InfoDialogShowsTheObjectsSizesAndBar) {
  std::string top = dir / "Main.lumo";
  WriteSource(top, "VAR\n  long buffer[1000]\nPUB main\n  buffer[0] := 1\n");
  vorn_qt::MainWindow window;
  Open(window, {top});
  std::map<std::string, std::string> shown;
  QImage bar;
  modals.Then([&](QDialog& dialog) {
    // Values are found by position, not by name: same height as the caption, further right and not
    // empty. If there is none, the entry stays missing and the comparison below sees an empty
    // string.
    for (const char* caption : {"Variable :", "Clock Mode :"}) {
      QLabel* name = LabelStartingWith(dialog, caption);
      ASSERT_NE(name, nullptr) << caption;
      // The value stands to the right of its caption.
      for (QLabel* label : dialog.findChildren<QLabel*>())
        if (label->y() == name->y() && label->x() > name->x() && !label->text().isEmpty())
          shown[caption] = label->text().toStdString();
    }
    for (QLabel* label : dialog.findChildren<QLabel*>())
      if (!label->pixmap().isNull()) bar = label->pixmap().toImage();
    // The key itself has to close the dialog. Otherwise the next tick would record the caption a
    // second time and the check of seen would fail.
    QTest::keyClick(&dialog, Qt::Key_A);
  });
  Press(window, Qt::Key_F9, Qt::ControlModifier);
  EXPECT_EQ(modals.seen, std::vector<std::string>{"MAIN.BIN"});
  std::string obj = ReadBytes(dir / "Main.obj");
  ASSERT_GE(obj.size(), 4u);
  // The low byte comes first: 250 is stored as 0xFA, 0x00. Without the casts a signed char would
  // turn 0xFA into -6 and spoil the value.
  ASSERT_EQ(static_cast<uint8_t>(obj[0]) | static_cast<uint8_t>(obj[1]) << 8, 250);
  EXPECT_EQ(shown["Variable :"], "1,000 Longs");
  EXPECT_EQ(shown["Clock Mode :"], "RCFAST");
  ASSERT_EQ(bar.size(), QSize(281, 25));
  // Both points lie on the bar's middle line, one near its left end and one well to the right,
  // where the variables' blue must have taken over.
  EXPECT_EQ(bar.pixelColor(20, 12), QColor(Qt::yellow));
  EXPECT_EQ(bar.pixelColor(200, 12), QColor(Qt::blue));
}

TEST_F(RunMenuWindow, ComDialogWrapsOnItsKeys) {
  vorn_qt::MainWindow window;
  Open(window, {});
  std::vector<std::string> labels;
  modals.Then([&](QDialog& dialog) {
    // Down from the first port wraps to COM9 and Up wraps back to COM1. Space steps on to COM2,
    // and X, which has no meaning here, leaves it there.
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Space, Qt::Key_X}) {
      QTest::keyClick(&dialog, key);
      QLabel* port = LabelStartingWith(dialog, "COM");
      labels.push_back(port ? port->text().toStdString() : "");
    }
    // Return closes the dialog and keeps the port last shown, so the link has COM2 selected
    // afterwards.
    QTest::keyClick(&dialog, Qt::Key_Return);
  });
  Press(window, Qt::Key_H, Qt::ControlModifier);
  EXPECT_EQ(modals.seen, std::vector<std::string>{"COM Port"});
  EXPECT_EQ(labels, (std::vector<std::string>{"COM9", "COM1", "COM2", "COM2"}));
  EXPECT_EQ(window.Form().serial_link.SelectedPort(), 2);
  Press(window, Qt::Key_B, Qt::ControlModifier);
  EXPECT_EQ(window.Form().main_menu.FindItem("RunChangePortItem")->caption, "C&hange from Port COM2");
}

}  // namespace
