/*
 * Prints through Qt to a system printer or to a PDF file. MainWindow::ShowModal runs PrintDialog,
 * which passes each change to the form and shows the figures it works out, and then has QtPrinter
 * ask for the PDF's path if that is the target. A job is BeginDoc, drawing calls, then EndDoc or
 * Abort. A PDF job writes to a temporary file that takes the chosen name only at EndDoc. Meanwhile
 * PrintStatusWindow follows the status form, and its Cancel gets through because TextOut processes
 * events.
 */
#include "platform/qt/printing_qt.h"

#include <sys/stat.h>

#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTemporaryFile>
#include <QVBoxLayout>
#include <array>
#include <cerrno>
#include <cstdio>

#include "builder/files.h"
#include "platform/qt/main_window.h"
#include "platform/qt/qt_canvas.h"

namespace vorn_qt {
namespace {

constexpr char kPdfDialogTitle[] = "Print to PDF File";
constexpr char kPdfFilter[] = "PDF Files (*.pdf)|*.pdf";
constexpr char kPdfExtension[] = "pdf";
constexpr double kPdfMargin = 10;  // millimetres

QString Ui(const std::string& text) { return QString::fromUtf8(text.c_str()); }

// A number box worked only by its arrows.
class UpDownBox : public QSpinBox {
 public:
  // The range also holds for setValue: a number outside it is pulled to the nearer limit.
  UpDownBox(QWidget* parent, const char* name, int minimum, int maximum) : QSpinBox(parent) {
    setObjectName(name);
    setRange(minimum, maximum);
    lineEdit()->setReadOnly(true);
  }
};

QButtonGroup* RadioGroup(QWidget* parent, QGridLayout& grid, int row, const char* name, const char* caption,
                         const std::array<const char*, 2>& items) {
  auto* box = new QGroupBox(caption, parent);
  box->setObjectName(name);
  auto* column = new QVBoxLayout(box);
  auto* group = new QButtonGroup(box);
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    auto* radio = new QRadioButton(items[i], box);
    column->addWidget(radio);
    // The ids 0 and 1 are the items' positions, which PrintDialog exchanges with the form as
    // indexes. Without an explicit id Qt would assign negative ones.
    group->addButton(radio, i);
  }
  grid.addWidget(box, row, 0, 1, 2);
  return group;
}

QLabel* CentredLabel(QWidget* parent, QGridLayout& grid, int row, const char* name) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setAlignment(Qt::AlignCenter);
  grid.addWidget(label, row, 0, 1, 2);
  return label;
}

void CentreOnDesktop(QWidget& window) {
  // The size must be final before the middle is taken. With the desktop's centre at (960, 540) and
  // the window's own at (200, 150), the window moves to (760, 390).
  window.adjustSize();
  QRect desktop = QGuiApplication::primaryScreen()->availableGeometry();
  window.move(desktop.center() - window.rect().center());
}

}  // namespace

QtPrinter::QtPrinter(ide::Platform& platform, PdfFileChooser choose_pdf_file)
    : platform_(platform), choose_pdf_file_(std::move(choose_pdf_file)) {
  // Many desktops have no printer; a PDF file can always be printed.
  names_ = QPrinterInfo::availablePrinterNames();
  // Has to stay last: the fallback below picks the PDF file as size - 1. With two printers it is
  // index 2.
  names_ << kPdfTarget;
  // The system's default printer, else the PDF file.
  int system_default = static_cast<int>(names_.indexOf(QPrinterInfo::defaultPrinterName()));
  SetPrinterIndex(system_default >= 0 ? system_default : static_cast<int>(names_.size()) - 1);
}

// The positions in this list are the indexes SetPrinterIndex takes.
std::vector<std::string> QtPrinter::Printers() {
  std::vector<std::string> names;
  for (const QString& name : names_) names.push_back(name.toStdString());
  return names;
}

void QtPrinter::SetPrinterIndex(int index) {
  // An index outside the list, such as the -1 of a combo box with no selection, keeps the current
  // printer.
  if (index < 0 || index >= static_cast<int>(names_.size())) return;
  index_ = index;
  if (IsPdf()) {
    printer_.setOutputFormat(QPrinter::PdfFormat);
    // A printer keeps its edges free by itself; a PDF file that may be printed later must.
    printer_.setPageMargins(QMarginsF(kPdfMargin, kPdfMargin, kPdfMargin, kPdfMargin), QPageLayout::Millimeter);
    return;
  }
  printer_.setOutputFormat(QPrinter::NativeFormat);
  printer_.setPrinterName(names_[index]);
}

ide::Orientation QtPrinter::GetOrientation() {
  return printer_.pageLayout().orientation() == QPageLayout::Landscape ? ide::Orientation::landscape
                                                                       : ide::Orientation::portrait;
}

void QtPrinter::SetOrientation(ide::Orientation orientation) {
  printer_.setPageOrientation(orientation == ide::Orientation::landscape ? QPageLayout::Landscape
                                                                         : QPageLayout::Portrait);
}

void QtPrinter::SetFont(const std::string& name, int size) {
  font_ = QFont(Ui(name), size);
  // If the named font is missing, the hint steers Qt towards a fixed-width substitute.
  font_.setStyleHint(QFont::TypeWriter);
  // An active painter holds its own copy of the font. Outside a job, storing the font is enough,
  // as BeginDoc applies it.
  if (painter_.isActive()) painter_.setFont(font_);
}

ide::TextSize QtPrinter::TextExtent(std::string_view text) {
  // Measured for the printer, not the screen, so the result is in the units that TextOut and
  // DrawLine use. At 600 dots per inch a 10-point font is about 83 units high, not the dozen or so
  // of a screen.
  QFontMetrics metrics(font_, &printer_);
  return {metrics.horizontalAdvance(FromEditorText(text)), metrics.height()};
}

void QtPrinter::SetPenWidth(int width) { pen_width_ = width; }

void QtPrinter::DrawLine(ide::Point from, ide::Point to) {
  // The pen is set for each line because TextOut replaces it with its own.
  painter_.setPen(QPen(Qt::black, pen_width_));
  painter_.drawLine(from.x, from.y, to.x, to.y);
}

// Each line lets the status window's Cancel through, as a printer system does.
void QtPrinter::TextOut(int x, int y, std::string_view text) {
  painter_.setPen(Qt::black);
  // The caller's y is the top of the text, while drawText wants the baseline: with y 100 and an
  // ascent of 40 it draws at 140.
  painter_.drawText(x, y + QFontMetrics(font_, &printer_).ascent(), FromEditorText(text));
  // A click on Cancel runs the status form's handler inside this call, so the job's state may have
  // changed when TextOut returns.
  QCoreApplication::processEvents();
}

bool QtPrinter::ChooseDocument() {
  if (!IsPdf()) return true;
  std::optional<std::string> chosen = choose_pdf_file_();
  // Cancelling keeps the path chosen earlier and returns false, so no job starts.
  if (chosen) pdf_file_ = *chosen;
  return chosen.has_value();
}

bool QtPrinter::OpenPdfFile() {
  QString directory = QFileInfo(QString::fromLocal8Bit(pdf_file_.c_str())).absolutePath();
  // Placed in the target's own directory so that the rename in EndDoc stays within one file
  // system. An existing PDF remains untouched until then, whether the job fails or is cancelled.
  QTemporaryFile partial(directory + "/.vorn-print-XXXXXX");
  // The file must outlive this object, which goes at the end of the function. From here on EndDoc,
  // Abort or a failing BeginDoc moves or removes it.
  partial.setAutoRemove(false);
  if (!partial.open()) {
    platform_.ShowError(builder::FileError{pdf_file_, errno}.Message());
    return false;
  }
  // A temporary file is private; the printed file follows the umask as saved sources do.
  mode_t mask = umask(0);
  // The mask can only be read by setting it, so the old value is put back at once.
  umask(mask);
  // With a umask of 022 this gives 0666 & ~022 = 0644.
  fchmod(partial.handle(), 0666 & ~mask);
  pdf_partial_file_ = partial.fileName().toLocal8Bit().toStdString();
  printer_.setOutputFileName(partial.fileName());
  return true;
}

bool QtPrinter::BeginDoc(const std::string& title) {
  printer_.setDocName(Ui(title));
  // Comes before painter_.begin, which needs the output file name already set. OpenPdfFile has
  // shown its own error when it fails.
  if (IsPdf() && !OpenPdfFile()) return false;
  if (!painter_.begin(&printer_)) {
    // The temporary file exists by now and would otherwise be left in the user's directory.
    if (IsPdf()) std::remove(pdf_partial_file_.c_str());
    platform_.ShowError("Cannot print on " + names_[index_].toStdString());
    return false;
  }
  // A painter that has just begun does not know the font chosen through SetFont.
  painter_.setFont(font_);
  return true;
}

void QtPrinter::EndDoc() {
  // Finishes the output, so the PDF is complete before it gets its final name.
  painter_.end();
  if (!IsPdf() || std::rename(pdf_partial_file_.c_str(), pdf_file_.c_str()) == 0) return;
  // Saved first, since std::remove may overwrite errno before the message is made.
  int error = errno;
  std::remove(pdf_partial_file_.c_str());
  platform_.ShowError(builder::FileError{pdf_file_, error}.Message());
}

void QtPrinter::Abort() {
  // The abort comes before painter_.end(), which would otherwise complete the job and hand it
  // over. A PDF job has no spooler to stop; ending it and deleting the partial file is enough.
  if (!IsPdf()) printer_.abort();
  if (painter_.isActive()) painter_.end();
  if (IsPdf()) std::remove(pdf_partial_file_.c_str());
}

PrintDialog::PrintDialog(QWidget* parent, ide::TPrintForm& form)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), form_(form) {
  setWindowTitle(ide::TPrintForm::kCaption);
  auto* grid = new QGridLayout(this);
  grid->setSizeConstraint(QLayout::SetFixedSize);
  printer_combo_box_ = new QComboBox(this);
  printer_combo_box_->setObjectName("PrinterComboBox");
  grid->addWidget(printer_combo_box_, 0, 0, 1, 2);
  range_group_ = RadioGroup(this, *grid, 1, "RangeGroup", "Range", {"All", "Selection"});
  orientation_group_ = RadioGroup(this, *grid, 2, "OrientationGroup", "Orientation", {"Portrait", "Landscape"});
  font_size_box_ = new UpDownBox(this, "FontSizeBox", ide::TPrintForm::kMinFontSize, ide::TPrintForm::kMaxFontSize);
  sections_box_ = new UpDownBox(this, "SectionsBox", ide::TPrintForm::kMinSections, ide::TPrintForm::kMaxSections);
  grid->addWidget(new QLabel("Font Size", this), 3, 0);
  grid->addWidget(font_size_box_, 3, 1);
  grid->addWidget(new QLabel("Sections", this), 4, 0);
  grid->addWidget(sections_box_, 4, 1);
  page_label_ = CentredLabel(this, *grid, 5, "PageLabel");
  character_label_ = CentredLabel(this, *grid, 6, "CharacterLabel");
  usage_label_ = CentredLabel(this, *grid, 7, "UsageLabel");
  okay_button_ = new QPushButton("Okay", this);
  okay_button_->setObjectName("OkayButton");
  okay_button_->setDefault(true);
  auto* cancel_button = new QPushButton("Cancel", this);
  cancel_button->setObjectName("CancelButton");
  grid->addWidget(okay_button_, 8, 0);
  grid->addWidget(cancel_button, 8, 1);
  connect(okay_button_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_button, &QPushButton::clicked, this, &QDialog::reject);
  // All five controls lead to the one handler, which reads every control again, so it need not
  // know which one changed.
  connect(printer_combo_box_, &QComboBox::currentIndexChanged, this, [this] { ControlChanged(); });
  connect(range_group_, &QButtonGroup::idClicked, this, [this] { ControlChanged(); });
  connect(orientation_group_, &QButtonGroup::idClicked, this, [this] { ControlChanged(); });
  connect(font_size_box_, &QSpinBox::valueChanged, this, [this] { ControlChanged(); });
  connect(sections_box_, &QSpinBox::valueChanged, this, [this] { ControlChanged(); });
}

// The form has filled its controls; showing them must not count as a change.
void PrintDialog::FillControls() {
  // Adding the first printer selects it, which would call ControlChanged and overwrite the form
  // with controls not yet filled. The radio groups need no block, as idClicked answers only to the
  // user's clicks.
  const QSignalBlocker blocks[] = {QSignalBlocker(printer_combo_box_), QSignalBlocker(font_size_box_),
                                   QSignalBlocker(sections_box_)};
  for (const std::string& name : form_.printer_combo_box) printer_combo_box_->addItem(Ui(name));
  printer_combo_box_->setCurrentIndex(form_.printer_item_index);
  // Both group indexes must be 0 or 1; for any other id button() returns null.
  range_group_->button(form_.range_group_index)->setChecked(true);
  orientation_group_->button(form_.orientation_group_index)->setChecked(true);
  font_size_box_->setValue(form_.font_size_box);
  sections_box_->setValue(form_.sections_box);
}

void PrintDialog::ControlChanged() {
  form_.printer_item_index = printer_combo_box_->currentIndex();
  form_.range_group_index = range_group_->checkedId();
  form_.orientation_group_index = orientation_group_->checkedId();
  form_.font_size_box = font_size_box_->value();
  form_.sections_box = sections_box_->value();
  // The labels and okay_enabled are read back afterwards, so the form has to be updated before
  // ShowResults.
  form_.UpdateSettings();
  ShowResults();
}

void PrintDialog::ShowResults() {
  page_label_->setText(Ui(form_.page_label));
  character_label_->setText(Ui(form_.character_label));
  usage_label_->setText(Ui(form_.usage_label));
  okay_button_->setEnabled(form_.okay_enabled);
}

bool PrintDialog::Run() {
  // Appends the printer names to the combo box, so each run needs a fresh dialog, as ShowModal
  // makes. The labels are filled before centring because their text affects the size.
  FillControls();
  ShowResults();
  CentreOnDesktop(*this);
  return exec() == QDialog::Accepted;
}

PrintStatusWindow::PrintStatusWindow(QWidget* parent, ide::TPrintStatusForm& form)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint), form_(form) {
  setWindowTitle(ide::TPrintStatusForm::kCaption);
  // The editor's text is being read while the job runs: nothing else may act.
  setWindowModality(Qt::ApplicationModal);
  auto* column = new QVBoxLayout(this);
  column->setSizeConstraint(QLayout::SetFixedSize);
  auto* printing = new QLabel(ide::TPrintStatusForm::kPrintingLabel, this);
  printing->setAlignment(Qt::AlignCenter);
  pages_label_ = new QLabel(Ui(form.pages_label), this);
  pages_label_->setObjectName("PagesLabel");
  pages_label_->setAlignment(Qt::AlignCenter);
  auto* cancel_button = new QPushButton(ide::TPrintStatusForm::kCancelCaption, this);
  cancel_button->setObjectName("CancelButton");
  column->addWidget(printing);
  column->addWidget(pages_label_);
  column->addWidget(cancel_button);
  // Only tells the form; the window stays up until the form clears visible and Update is called.
  connect(cancel_button, &QPushButton::clicked, this, [this] { form_.CancelButtonClick(); });
}

// Closing the status window is no way out of a job: only its Cancel is.
void PrintStatusWindow::reject() {}

void PrintStatusWindow::Update() {
  pages_label_->setText(Ui(form_.pages_label));
  if (!form_.visible) {
    hide();
    return;
  }
  // Centred only when it appears, so a window the user has moved stays put from page to page.
  if (!isVisible()) {
    CentreOnDesktop(*this);
    show();
  }
  // Draws at once. An ordinary update() would wait for the event loop, which the running job keeps
  // from turning by itself.
  repaint();
}

// The PDF file is chosen before the job starts, as part of saying Okay.
bool MainWindow::ShowModal(ide::TPrintForm& form) {
  PrintDialog dialog(this, form);
  // The file is asked for only after Okay, and cancelling that second dialog counts as cancelling
  // the print.
  return dialog.Run() && printer_.ChooseDocument();
}

void MainWindow::PrintStatusChanged(const ide::TPrintStatusForm&) {
  // Bound to the form's own status object instead of the const argument, because the window keeps
  // a reference through which its Cancel button calls the form.
  if (!print_status_) print_status_ = new PrintStatusWindow(this, form_->print_status_form);
  print_status_->Update();
}

ide::Printer& MainWindow::SystemPrinter() { return printer_; }

std::optional<std::string> MainWindow::ChoosePdfFile() {
  // Suggests the current file's name with the extension pdf, in the same directory, so prog.txt is
  // offered as prog.pdf.
  const std::string& current = form_->CurrentFileName();
  return SaveFileDialog({kPdfDialogTitle, kPdfFilter, kPdfExtension, builder::DirectoryOf(current),
                         builder::FilePart(builder::ChangeExt(current, kPdfExtension)), false});
}

}  // namespace vorn_qt
