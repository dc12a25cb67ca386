// Find/Replace and Print in the real window: the dialogs are answered as a user
// would, and the printed PDF file is read back with poppler's tools.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <sstream>

#include "platform/qt/main_window.h"
#include "tests/temp_dir.h"

namespace {

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Returns what the command wrote to its standard output. The exit status is dropped, so a command
// that fails shows up as missing text in the caller's checks.
std::string Shell(const std::string& command) {
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char chunk[4096];
    while (size_t n = fread(chunk, 1, sizeof chunk, pipe)) output.append(chunk, n);
    pclose(pipe);
  }
  return output;
}

// Takes the number after "Pages:" in pdfinfo's output; + 6 skips that label and atoi skips the
// blanks. Without the label, as when there is no PDF, the result is -1, which no page count
// equals.
int PdfPages(const std::filesystem::path& pdf) {
  std::string info = Shell("pdfinfo '" + pdf.string() + "' 2>/dev/null");
  size_t at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

// Pages count from 1. The -layout option keeps text that stands side by side on one output line,
// which the test with three sections relies on; the lone "-" sends the text to standard output.
std::string PdfText(const std::filesystem::path& pdf, int page) {
  std::string n = std::to_string(page);
  return Shell("pdftotext -layout -f " + n + " -l " + n + " '" + pdf.string() + "' - 2>/dev/null");
}

// The vertical rules of a page: runs of columns that are dark over most of the
// page's height, in a grey picture at 50 pixels an inch.
int PdfRules(const std::filesystem::path& pdf, const std::filesystem::path& picture) {
  // With -singlefile the tool adds only the extension to the given name, so the picture is found
  // at picture + ".pgm".
  Shell("pdftoppm -r 50 -gray -f 1 -l 1 -singlefile '" + pdf.string() + "' '" + picture.string() + "'");
  std::ifstream in(picture.string() + ".pgm", std::ios::binary);
  std::string magic;
  int width = 0, height = 0, maximum = 0;
  in >> magic >> width >> height >> maximum;
  // One whitespace byte separates the header from the pixels. Left unread, it would shift the
  // whole picture by one pixel.
  in.get();
  // If the picture could not be read, width and height are still 0 and the function returns 0
  // rules.
  std::vector<unsigned char> pixels(static_cast<size_t>(width) * height);
  in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
  int rules = 0;
  bool in_rule = false;
  for (int x = 0; x < width; ++x) {
    int dark = 0;
    for (int y = 0; y < height; ++y) dark += pixels[static_cast<size_t>(y) * width + x] < 128;
    // On a picture 550 pixels high a column needs more than 412 dark pixels, which lines of text
    // do not reach.
    bool rule = dark > height * 3 / 4;
    // Counts a run of dark columns at its first column, so a rule three pixels wide still counts
    // once.
    rules += rule && !in_rule;
    in_rule = rule;
  }
  return rules;
}

// A menu command blocks while its dialogs are open, so a test queues its answers first and then
// clicks. The poll timer fires in the dialogs' own event loops and hands each new modal window the
// answer at the front of the queue.
class PrintingWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pdf = directory / "Lines.pdf";
    window.show();
    window.Start({});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    connect_timer();
  }
  // An answer left over means that a dialog the test expected did not open.
  void TearDown() override { EXPECT_TRUE(answers.empty()) << answers.size() << " dialogs did not come"; }

  // Each modal window that comes up gets the next answer.
  void connect_timer() {
    QObject::connect(&poll, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      // A dialog may stay open for several ticks; without the comparison with answered it would
      // use up the answers meant for its successors.
      if (!modal || modal == answered || answers.empty()) return;
      answered = modal;
      // Taken off the queue before it runs, because an answer may itself wait in the event loop,
      // where this timer fires again.
      auto answer = answers.front();
      answers.pop_front();
      answer(modal);
    });
    poll.start(10);
  }
  // Enters the text byte by byte through the editor's own insertion, with the line feed turned
  // into the CR that the document uses.
  void Type(const std::string& text) {
    for (char c : text) window.Form().EditInsert(c == '\n' ? ide::kCr : static_cast<uint8_t>(c));
  }
  static std::string Lines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "line " + std::to_string(i) + "\n";
    return text;
  }
  // The Print dialog on the PDF target with these settings; Okay when it is enabled.
  void AnswerPrint(int font_size, int sections, bool* okay_enabled = nullptr) {
    // The settings are captured by value because the answer runs after AnswerPrint has returned.
    // okay_enabled points into the test, so its variable must live until the dialog has closed.
    answers.push_back([this, font_size, sections, okay_enabled](QWidget* dialog) {
      auto* printers = dialog->findChild<QComboBox*>("PrinterComboBox");
      printers->setCurrentIndex(printers->findText(vorn_qt::kPdfTarget));
      dialog->findChild<QSpinBox*>("FontSizeBox")->setValue(font_size);
      dialog->findChild<QSpinBox*>("SectionsBox")->setValue(sections);
      // Read after both boxes are set, so the label shows the counts for these settings.
      usage = dialog->findChild<QLabel*>("UsageLabel")->text().toStdString();
      auto* okay = dialog->findChild<QPushButton*>("OkayButton");
      if (okay_enabled) *okay_enabled = okay->isEnabled();
      (okay->isEnabled() ? okay : dialog->findChild<QPushButton*>("CancelButton"))->click();
    });
  }
  void AnswerPdfFile() {
    answers.push_back([this](QWidget* dialog) {
      auto* files = qobject_cast<QFileDialog*>(dialog);
      ASSERT_NE(files, nullptr);
      // Into the test's folder, and the name typed into its field, as a user
      // would; the dialog may still reset the field while it reads the folder.
      auto* name = files->findChild<QLineEdit*>("fileNameEdit");
      ASSERT_NE(name, nullptr);
      files->setDirectory(QString::fromStdString(directory.string()));
      const QString wanted = QString::fromStdString(pdf.string());
      // Sets the name again until the dialog reports the wanted path, for at most 100 tries with
      // 10 ms between them, about a second.
      for (int tries = 0; tries < 100 && files->selectedFiles() != QStringList{wanted}; ++tries) {
        name->setText(QString::fromStdString(pdf.filename().string()));
        if (files->selectedFiles() != QStringList{wanted}) QTest::qWait(10);
      }
      ASSERT_EQ(files->selectedFiles().join("|").toStdString(), pdf.string());
      // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so it
      // still runs the file dialog's version.
      static_cast<QDialog*>(files)->accept();
    });
  }

  test_temp::TempDir folder;
  std::filesystem::path directory = folder.path();
  std::filesystem::path pdf;
  vorn_qt::MainWindow window;
  QTimer poll;
  QPointer<QWidget> answered;  // a dialog on the stack is gone when it closes
  std::deque<std::function<void(QWidget*)>> answers;
  std::string usage;
};

TEST_F(PrintingWindowTest, PrintsAllLinesOnThePagesTheDialogPromised) {
  Type(Lines(150));
  AnswerPrint(9, 1);
  AnswerPdfFile();
  window.Form().MenuItemClick("FilePrintItem");
  const ide::TPrintForm& settings = window.Form().print_form;
  // With two pages or more the first one is full, which the checks of its last line below depend
  // on.
  ASSERT_GE(settings.pages, 2u);
  // Lines(150) ends with a line break, and the empty line after it counts too: 151.
  EXPECT_EQ(usage, "151 Lines = " + std::to_string(settings.pages) + " Pages");
  EXPECT_EQ(PdfPages(pdf), static_cast<int>(settings.pages));
  std::string first = PdfText(pdf, 1);
  EXPECT_NE(first.find("line 0\n"), std::string::npos);
  EXPECT_NE(first.find("line " + std::to_string(settings.lines_per_section - 1) + "\n"), std::string::npos);
  EXPECT_EQ(first.find("line " + std::to_string(settings.lines_per_section) + "\n"), std::string::npos);
  EXPECT_NE(PdfText(pdf, settings.pages).find("line 149"), std::string::npos);
  // The mask can only be read by setting it, so it is put back at once. With a mask of 022 the
  // expected permissions are 0644.
  mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(std::filesystem::status(pdf).permissions(), static_cast<std::filesystem::perms>(0666 & ~mask));
  std::filesystem::path picture = directory / "page";
  Shell("pdftoppm -r 60 -png -f 1 -l 1 -singlefile '" + pdf.string() + "' '" + picture.string() + "'");
  folder.Keep();
  std::cout << "printed page: " << picture.string() << ".png\n";
}

TEST_F(PrintingWindowTest, ThreeSectionsWithFourRules) {
  Type(Lines(300));
  AnswerPrint(9, 3);
  AnswerPdfFile();
  window.Form().MenuItemClick("FilePrintItem");
  const ide::TPrintForm& settings = window.Form().print_form;
  ASSERT_EQ(PdfPages(pdf), static_cast<int>(settings.pages));
  std::string first = PdfText(pdf, 1);
  // The first row holds the first line of each section.
  std::string row = first.substr(0, first.find('\n'));
  int per_section = settings.lines_per_section;
  for (int e = 0; e < 3; ++e) EXPECT_NE(row.find("line " + std::to_string(e * per_section)), std::string::npos) << row;
  // Three sections have one rule more than there are sections.
  EXPECT_EQ(PdfRules(pdf, directory / "rules"), 4);
}

TEST_F(PrintingWindowTest, ASelectionPrintsWholeLines) {
  Type("first line\nsecond line\nthird line\n");
  ide::TEditorForm& form = window.Form();
  // "first line" and its CR take offsets 0 to 10, so the second line starts at 11 and the third at
  // 23. Both ends of the selection lie inside a line, yet both lines are printed whole.
  form.view.mark = 14;    // "se|cond"
  form.view.cursor = 25;  // "third| line"
  form.view.selection_flag = 1;
  AnswerPrint(9, 1);
  AnswerPdfFile();
  form.MenuItemClick("FilePrintItem");
  EXPECT_EQ(usage, "2 Lines = 1 Page");
  EXPECT_EQ(PdfPages(pdf), 1);
  std::string text = PdfText(pdf, 1);
  EXPECT_EQ(text.find("first"), std::string::npos);
  EXPECT_NE(text.find("second line\nthird line"), std::string::npos) << text;
}

TEST_F(PrintingWindowTest, OkayIsDisabledForAnEmptyTextOrAFontTooLarge) {
  bool empty_okay = true;
  AnswerPrint(9, 1, &empty_okay);
  window.Form().MenuItemClick("FilePrintItem");
  EXPECT_FALSE(empty_okay);
  EXPECT_EQ(usage, "0 Lines = 0 Pages");

  Type("some text");
  bool large_okay = true;
  AnswerPrint(72, 24, &large_okay);
  window.Form().MenuItemClick("FilePrintItem");
  EXPECT_FALSE(large_okay);
  // Both dialogs were cancelled, so no file was asked for and none written.
  EXPECT_FALSE(std::filesystem::exists(pdf));
}

TEST_F(PrintingWindowTest, CancelDiscardsTheDocument) {
  // Enough pages that the cancel arrives before the last one is printed.
  Type(Lines(2000));
  std::ofstream(pdf) << "an older file";
  AnswerPrint(9, 1);
  AnswerPdfFile();
  // The third modal window is the progress display that is up while pages are printed.
  answers.push_back([](QWidget* status) {
    EXPECT_EQ(status->windowTitle(), "Print");
    status->findChild<QPushButton*>("CancelButton")->click();
  });
  window.Form().MenuItemClick("FilePrintItem");
  EXPECT_TRUE(window.Form().print_status_form.cancel);
  EXPECT_LT(window.Form().print_status_form.page_counter, window.Form().print_form.pages);
  EXPECT_EQ(ReadFile(pdf), "an older file");
  // The older file is the folder's only entry, so the cancelled print left no partial file beside
  // it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory), {}), 1);
}

TEST_F(PrintingWindowTest, FindReplaceDialogReplacesAll) {
  Type("one two one\n");
  window.Form().view.cursor = 0;
  answers.push_back([](QWidget* dialog) {
    auto* all = dialog->findChild<QPushButton*>("AllButton");
    EXPECT_FALSE(all->isEnabled());
    // Upper case on purpose: the text has "one", so the replacements below show that the search
    // ignores case here.
    dialog->findChild<QLineEdit*>("FindMemo")->setText("ONE");
    dialog->findChild<QLineEdit*>("ReplaceMemo")->setText("1");
    EXPECT_TRUE(all->isEnabled());
    EXPECT_FALSE(dialog->findChild<QPushButton*>("ReplaceButton")->isEnabled());
    all->click();
  });
  QTest::keyClick(&window.Editor(), Qt::Key_F, Qt::ControlModifier);
  std::string text;
  for (uint32_t p = 0; p < window.Form().document.text.Length(); ++p)
    text += static_cast<char>(window.Form().document.text.At(p));
  EXPECT_EQ(text, "1 two 1\r");
  EXPECT_EQ(window.Form().find_replace_form.find_memo, "ONE");
}

}  // namespace
