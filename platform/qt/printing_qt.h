// Printing on Qt: the system's printers through Qt's print support plus a PDF file
// target, the Print settings dialog rendering TPrintForm and the status window.
#pragma once

#include <QDialog>
#include <QFont>
#include <QPainter>
#include <QPrinter>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>

#include "ide/platform.h"
#include "ide/printing.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace vorn_qt {

inline constexpr char kPdfTarget[] = "PDF file";

class QtPrinter : public ide::Printer {
 public:
  // Asks where a PDF document goes; no value when the user declines.
  using PdfFileChooser = std::function<std::optional<std::string>()>;

  QtPrinter(ide::Platform& platform, PdfFileChooser choose_pdf_file);
  // Asks for the PDF file when that is the target; false when the user declines.
  bool ChooseDocument();

  std::vector<std::string> Printers() override;
  int PrinterIndex() override { return index_; }
  void SetPrinterIndex(int index) override;
  ide::Orientation GetOrientation() override;
  void SetOrientation(ide::Orientation orientation) override;
  int PageWidth() override { return printer_.width(); }
  int PageHeight() override { return printer_.height(); }
  void SetFont(const std::string& name, int size) override;
  ide::TextSize TextExtent(std::string_view text) override;
  void SetPenWidth(int width) override;
  void DrawLine(ide::Point from, ide::Point to) override;
  void TextOut(int x, int y, std::string_view text) override;
  bool BeginDoc(const std::string& title) override;
  void NewPage() override { printer_.newPage(); }
  void EndDoc() override;
  void Abort() override;

 private:
  bool IsPdf() const { return index_ == static_cast<int>(names_.size()) - 1; }
  bool OpenPdfFile();

  ide::Platform& platform_;
  PdfFileChooser choose_pdf_file_;
  QStringList names_;
  int index_ = -1;
  QPrinter printer_{QPrinter::HighResolution};
  QPainter painter_;
  QFont font_;
  int pen_width_ = 1;
  // A PDF document is written beside its file and only takes its name when it ends.
  std::string pdf_file_;
  std::string pdf_partial_file_;
};

class PrintDialog : public QDialog {
 public:
  PrintDialog(QWidget* parent, ide::TPrintForm& form);
  // Shows the dialog modally; true when "Okay" closed it.
  bool Run();

 private:
  void FillControls();
  void ControlChanged();
  void ShowResults();

  ide::TPrintForm& form_;
  QComboBox* printer_combo_box_;
  QButtonGroup* range_group_;
  QButtonGroup* orientation_group_;
  QSpinBox* font_size_box_;
  QSpinBox* sections_box_;
  QLabel* page_label_;
  QLabel* character_label_;
  QLabel* usage_label_;
  QPushButton* okay_button_;
};

class PrintStatusWindow : public QDialog {
 public:
  PrintStatusWindow(QWidget* parent, ide::TPrintStatusForm& form);
  // Shows, hides and repaints the window as the form says, at once.
  void Update();

 protected:
  void reject() override;

 private:
  ide::TPrintStatusForm& form_;
  QLabel* pages_label_;
};

}  // namespace vorn_qt
