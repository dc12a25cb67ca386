/*
 * Shows the IDE's forms as Qt dialogs and carries the user's input back to them. The form dialogs
 * are built once by CreateDialogs, keep a reference to their form, and copy its state into their
 * widgets in Refresh, which ShowModal calls before exec. The COM port dialog also stores the
 * chosen device in the settings. Long work gets a new WorkWindow for each run, which moves the
 * work to a second thread and hands its exception back to the caller. The progress window instead
 * serves commands that occupy the GUI thread, so it handles its own events while it is being
 * shown.
 */
#include "platform/qt/dialogs_qt.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <exception>
#include <future>
#include <thread>

#include "platform/posix/ports.h"
#include "platform/qt/main_window.h"

namespace vorn_qt {
namespace {

constexpr int kProgressWidth = 199;
constexpr int kProgressHeight = 38;
constexpr int kSwatchSize = 12;
constexpr int kTitlePointSize = 18;
// Room that a window manager's caption takes for its icon and buttons.
constexpr int kCaptionButtonsWidth = 100;
// The COM port dialog's room for a device's name, in characters.
constexpr int kDeviceNameColumns = 48;
// How long the progress window waits for the window manager to map it.
constexpr int kMappingWaitMs = 1000;
// How often the window of long work shows its progress.
constexpr int kWorkProgressMs = 100;
constexpr int kWorkShownAfterMs = 300;
// The waveform picture: a name column, then the run's steps across.
constexpr int kWaveNameWidth = 44;
constexpr int kWavePlotWidth = 560;
constexpr int kWaveRowHeight = 22;
// With 22 pixel rows a level lies 4 pixels inside its row's edge, so a low level and the next
// row's high level stay 8 pixels apart.
constexpr int kWaveSwing = 7;  // from the row's middle to a high or low level
constexpr int kAxisHeight = 22;
// Also the width of each mark's number box and the margin to the right of the plot, so changing it
// moves all three.
constexpr int kAxisMarkSpacing = 70;
// A power of two, so that doubling from 1 reaches it exactly, in ten steps.
constexpr double kMaxWaveZoom = 1024;
// The simulator dialog's height beside its waves: title, labels, buttons, margins.
constexpr int kDialogChromeHeight = 200;

// The forms hold text in the local 8-bit encoding; going through c_str ends it at the first zero
// byte.
QString Text(const std::string& text) { return QString::fromLocal8Bit(text.c_str()); }

QColor MapColor(ide::TInfoForm::MapColor color) {
  switch (color) {
    case ide::TInfoForm::MapColor::red:
      return Qt::red;
    case ide::TInfoForm::MapColor::yellow:
      return Qt::yellow;
    case ide::TInfoForm::MapColor::blue:
      return Qt::blue;
  }
  return Qt::blue;
}

QLabel* Swatch(QColor color, QWidget* parent) {
  auto* swatch = new QLabel(parent);
  swatch->setFixedSize(kSwatchSize, kSwatchSize);
  // Without this the label would let its parent's background show instead of painting the
  // palette's Window colour.
  swatch->setAutoFillBackground(true);
  QPalette palette = swatch->palette();
  palette.setColor(QPalette::Window, color);
  swatch->setPalette(palette);
  return swatch;
}

// The dialogs' keys as the forms see them; the editor's table has no Space.
int FormKey(const QKeyEvent& event) { return event.key() == Qt::Key_Space ? ' ' : EditorKey(event.key()); }

// The size is settled first, since the position depends on it: a widget 200 wide in an area 1000
// wide starting at 100 has centres 99 and 599, and so moves to 500.
void CentreOn(QWidget& widget, const QRect& area) {
  widget.adjustSize();
  widget.move(area.center() - widget.rect().center());
}

// Fixed single border: the layout decides the size.
QGridLayout* FixedGrid(QDialog& dialog) {
  auto* grid = new QGridLayout(&dialog);
  grid->setSizeConstraint(QLayout::SetFixedSize);
  return grid;
}

// The OK button closes with the OK result and is also the cancel button.
QPushButton* OkButton(QDialog& dialog, const char* caption) {
  auto* button = new QPushButton(caption, &dialog);
  button->setDefault(true);
  // A focused button would take Space for itself; without focus the keys go to the dialog's
  // keyPressEvent.
  button->setFocusPolicy(Qt::NoFocus);
  QObject::connect(button, &QPushButton::clicked, &dialog, &QDialog::accept);
  return button;
}

}  // namespace

InfoDialog::InfoDialog(ide::TInfoForm& form, QWidget* parent)
    : QDialog(parent),
      form_(form),
      map_image_(new QLabel(this)),
      file_label_(new QLabel(this)),
      program_label_(new QLabel(this)),
      variable_label_(new QLabel(this)),
      stack_label_(new QLabel(this)),
      clock_label_(new QLabel(this)),
      freq_label_(new QLabel(this)),
      input_freq_label_(new QLabel(this)) {
  QGridLayout* grid = FixedGrid(*this);
  grid->addWidget(new QLabel("RAM Usage", this), 0, 0, 1, 3, Qt::AlignHCenter);
  map_image_->setFixedSize(ide::TInfoForm::kMapWidth, ide::TInfoForm::kMapHeight);
  grid->addWidget(map_image_, 1, 0, 1, 3);
  grid->addWidget(new QLabel("$0010", this), 2, 0, Qt::AlignLeft);
  grid->addWidget(new QLabel("$7FFF", this), 2, 2, Qt::AlignRight);
  struct Row {
    const char* caption;
    QLabel* value;
    // A default QColor is invalid, which marks a row that gets no swatch.
    QColor swatch;
  };
  const Row rows[] = {{"Program :", program_label_, Qt::red},     {"Variable :", variable_label_, Qt::yellow},
                      {"Stack / Free :", stack_label_, Qt::blue}, {"Clock Mode :", clock_label_, {}},
                      {"Clock Freq :", freq_label_, {}},          {"XIN Freq :", input_freq_label_, {}}};
  int row = 3;
  for (const Row& entry : rows) {
    grid->addWidget(new QLabel(entry.caption, this), row, 0, Qt::AlignRight);
    grid->addWidget(entry.value, row, 1);
    if (entry.swatch.isValid()) grid->addWidget(Swatch(entry.swatch, this), row, 2);
    ++row;
  }
  // The six rows take grid rows 3 to 8, which puts the file name in row 9 and the button in row
  // 10.
  grid->addWidget(file_label_, row++, 0, 1, 3);
  grid->addWidget(OkButton(*this, "OK"), row, 0, 1, 3, Qt::AlignHCenter);
}

void InfoDialog::Refresh() {
  setWindowTitle(Text(form_.caption));
  QPixmap map(ide::TInfoForm::kMapWidth, ide::TInfoForm::kMapHeight);
  QPainter painter(&map);
  // A fill without outline leaves the rectangle's last column and row alone.
  for (const ide::TInfoForm::MapRect& part : form_.map)
    painter.fillRect(QRect(part.rect.left, part.rect.top, part.rect.right - part.rect.left - 1,
                           part.rect.bottom - part.rect.top - 1),
                     MapColor(part.color));
  // The painter has to let go of the pixmap before the label takes it.
  painter.end();
  map_image_->setPixmap(map);
  const std::pair<QLabel*, const std::string*> values[] = {{file_label_, &form_.file_label},
                                                           {program_label_, &form_.program_label},
                                                           {variable_label_, &form_.variable_label},
                                                           {stack_label_, &form_.stack_label},
                                                           {clock_label_, &form_.clock_label},
                                                           {freq_label_, &form_.freq_label},
                                                           {input_freq_label_, &form_.input_freq_label}};
  for (const auto& [label, value] : values) label->setText(Text(*value));
  // Centring comes last because the new texts can change the dialog's size.
  if (parentWidget()) CentreOn(*this, parentWidget()->geometry());
}

// Any key that reaches the dialog closes it, a lone Shift included.
void InfoDialog::keyPressEvent(QKeyEvent*) { accept(); }

ComDialog::ComDialog(ide::TComForm& form, QWidget* parent)
    : QDialog(parent),
      form_(form),
      port_up_down_(new QSpinBox(this)),
      com_label_(new QLabel(this)),
      device_label_(new QLabel(this)),
      device_choice_(new QComboBox(this)) {
  setWindowTitle("COM Port");
  // The spin box and the button refuse focus, so the dialog itself must accept it to receive the
  // keys.
  setFocusPolicy(Qt::StrongFocus);
  QGridLayout* grid = FixedGrid(*this);
  port_up_down_->setRange(ide::TComForm::kMinPort, ide::TComForm::kMaxPort);
  // Stepping past the highest port goes on at the lowest, and the other way round.
  port_up_down_->setWrapping(true);
  // The dialog steps the port on the arrow keys itself.
  port_up_down_->setFocusPolicy(Qt::NoFocus);
  // Runs for the user's clicks on the spin box. The form takes the new position first, because
  // both labels are then read back from it.
  connect(port_up_down_, &QSpinBox::valueChanged, this, [this](int position) {
    form_.PortUpDownClick(position);
    com_label_->setText(Text(form_.com_label));
    ShowDevice();
  });
  // Which device the port stands for; the dialog's own keys keep stepping the port.
  device_choice_->setEditable(true);
  device_choice_->setFocusPolicy(Qt::ClickFocus);
  device_choice_->setObjectName("DeviceChoice");
  // Long device names do not widen the dialog beyond the screen.
  device_choice_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  device_choice_->setMinimumContentsLength(kDeviceNameColumns);
  device_choice_->setToolTip("The device this port stands for, kept in the settings");
  // This signal comes only from the user's choice, not from setCurrentText, so ShowDevice can
  // refill the list without storing anything.
  connect(device_choice_, &QComboBox::textActivated, this, [this](const QString& path) { ChooseDevice(path); });
  grid->addWidget(port_up_down_, 0, 0);
  grid->addWidget(com_label_, 0, 1);
  grid->addWidget(device_label_, 1, 0, 1, 2);
  grid->addWidget(device_choice_, 2, 0, 1, 2);
  grid->addWidget(OkButton(*this, "OK"), 3, 0, 1, 2, Qt::AlignHCenter);
  // Wide enough for the window manager to show the whole caption beside its buttons.
  QFont caption_font = font();
  // Measured in bold because a caption may be drawn that way, and bold text is usually the wider.
  caption_font.setBold(true);
  grid->setColumnMinimumWidth(1, QFontMetrics(caption_font).horizontalAdvance(windowTitle()) + kCaptionButtonsWidth);
}

void ComDialog::Refresh() {
  // The value comes from the form here; unblocked, setValue would send it back through
  // PortUpDownClick as if the user had clicked.
  QSignalBlocker quiet(port_up_down_);
  port_up_down_->setValue(form_.port_position);
  com_label_->setText(Text(form_.com_label));
  ShowDevice();
  if (parentWidget()) CentreOn(*this, parentWidget()->geometry());
}

// The port's device and where that comes from; the devices present to choose from.
// VORN_COMn wins over any choice, so the choice waits while it is set.
void ComDialog::ShowDevice() {
  posix::PortDevice device = posix::PortDeviceOf(form_.port_position, builder::Settings());
  // For COM3 with neither a variable nor a setting this reads "= /dev/ttyUSB2  (default)".
  QString shown = Text("= " + device.path + "  (" + posix::PortSourceText(form_.port_position, device.source) + ")");
  int room = device_label_->fontMetrics().averageCharWidth() * kDeviceNameColumns;
  // Cutting in the middle keeps both the start of the path and the source at its end readable; the
  // tooltip holds the full text.
  device_label_->setText(device_label_->fontMetrics().elidedText(shown, Qt::ElideMiddle, room));
  device_label_->setToolTip(shown);
  QSignalBlocker quiet(device_choice_);
  device_choice_->clear();
  // The standard device is offered even when it is absent, since picking it is how a port returns
  // to its default.
  device_choice_->addItem(Text(posix::StandardDevicePath(form_.port_position)));
  for (const posix::PresentDevice& present : posix::SerialDevicesPresent())
    device_choice_->addItem(Text(present.path + (present.stands_for.empty() ? "" : " -> " + present.stands_for)));
  // The box is editable, so a configured device that is not plugged in, and so not in the list,
  // still shows as its text.
  device_choice_->setCurrentText(Text(device.path));
  device_choice_->setEnabled(device.source != posix::PortSource::environment);
}

// Accepts a list entry or typed text. An entry such as "link -> /dev/ttyUSB0" is cut at the arrow,
// so the stable link is stored and not the device it points to today. Text without an arrow is
// taken whole, and empty text returns the port to its standard device. The separator must match
// the one ShowDevice writes.
void ComDialog::ChooseDevice(const QString& choice) {
  std::string path = choice.section(" -> ", 0, 0).trimmed().toLocal8Bit().toStdString();
  builder::Settings settings;
  posix::ChoosePortDevice(settings, form_.port_position, path);
  try {
    settings.Save();
  } catch (const builder::FileError& error) {
    QMessageBox::critical(this, "Vorn", Text(error.Message()));
  }
  // Runs after a failed save as well, replacing the typed text with the device that PortDeviceOf
  // reports.
  ShowDevice();
}

void ComDialog::keyPressEvent(QKeyEvent* event) {
  // The form sees the key first and may step the port, so the widgets are refreshed before the
  // dialog closes or goes on. A key that does not close it is passed to QDialog, where Escape
  // rejects and Enter presses the default button.
  bool closes = form_.FormKeyDown(FormKey(*event));
  Refresh();
  if (closes) accept();
  else QDialog::keyPressEvent(event);
}

AboutDialog::AboutDialog(ide::TAboutForm& form, QWidget* parent)
    : QDialog(parent),
      form_(form),
      top_path_label_(new QLabel(this)),
      current_path_label_(new QLabel(this)),
      library_path_label_(new QLabel(this)) {
  setWindowTitle("About");
  QGridLayout* grid = FixedGrid(*this);
  auto* title = new QLabel("Rotorix2 IDE 0.0", this);
  QFont font = title->font();
  font.setPointSize(kTitlePointSize);
  font.setBold(true);
  font.setItalic(true);
  title->setFont(font);
  grid->addWidget(title, 0, 0, Qt::AlignHCenter);
  const std::pair<const char*, QLabel*> paths[] = {{"Top File Directory", top_path_label_},
                                                   {"Current File Directory", current_path_label_},
                                                   {"Library File Directory", library_path_label_}};
  // Each path takes two rows, its caption and then its label, so the three pairs fill rows 1 to 6
  // and the button lands in row 7.
  int row = 1;
  for (const auto& [caption, label] : paths) {
    grid->addWidget(new QLabel(caption, this), row++, 0);
    grid->addWidget(label, row++, 0);
  }
  grid->addWidget(OkButton(*this, "Okay"), row, 0, Qt::AlignHCenter);
}

void AboutDialog::Refresh() {
  top_path_label_->setText(Text(form_.top_path_label));
  current_path_label_->setText(Text(form_.current_path_label));
  library_path_label_->setText(Text(form_.library_path_label));
  // Centred on the screen rather than on the main window, within the area that panels leave free.
  if (screen()) CentreOn(*this, screen()->availableGeometry());
}

void AboutDialog::keyPressEvent(QKeyEvent*) { accept(); }

ProgressWindow::ProgressWindow(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), status_label_(new QLabel(this)) {
  setFixedSize(kProgressWidth, kProgressHeight);
  QFont font = status_label_->font();
  font.setBold(true);
  status_label_->setFont(font);
  status_label_->setAlignment(Qt::AlignCenter);
  // No layout manages the label, so it takes the window's rectangle once; the fixed size must be
  // set before this.
  status_label_->setGeometry(rect());
}

WorkWindow::WorkWindow(const ide::LongWork& work, QWidget* parent)
    : QDialog(parent), work_(work), progress_label_(new QLabel(this)) {
  setWindowTitle(Text(work.caption));
  auto* layout = new QGridLayout(this);
  auto* busy = new QProgressBar(this);
  // An empty range makes the bar a busy indicator, as the work reports text and no fraction.
  busy->setRange(0, 0);
  auto* stop = new QPushButton("&Stop", this);
  stop->setDefault(true);
  layout->addWidget(progress_label_, 0, 0);
  layout->addWidget(busy, 1, 0);
  layout->addWidget(stop, 1, 1);
  // Escape and the close box also end up in reject, so every way of dismissing the window asks the
  // work to stop.
  connect(stop, &QPushButton::clicked, this, &WorkWindow::reject);
  auto* timer = new QTimer(this);
  // Called on the GUI thread while the work runs on the other one, so progress must be able to run
  // alongside work.
  connect(timer, &QTimer::timeout, this, [this] { progress_label_->setText(Text(work_.progress())); });
  timer->start(kWorkProgressMs);
  progress_label_->setText(Text(work_.progress()));
}

// The window's own event loop keeps the main window painted while the work runs.
// Work that ends within a moment shows no window.
void WorkWindow::Run() {
  // Written by the worker and read only after join, so it needs no lock.
  std::exception_ptr failure;
  std::promise<void> ended;
  std::future<void> end = ended.get_future();
  std::thread worker([this, &failure, &ended] {
    try {
      work_.work();
    } catch (...) {
      // An exception leaving a thread's function would end the program, so it is kept here and
      // thrown again on the calling thread.
      failure = std::current_exception();
    }
    ended.set_value();
    // Widgets belong to the GUI thread, so closing is queued to it. If the work ends between the
    // wait's timeout and exec, the call stays queued until exec's loop runs it and the window
    // still closes. If exec never starts, the call is dropped when the window is destroyed.
    QMetaObject::invokeMethod(this, [this] { done(QDialog::Accepted); }, Qt::QueuedConnection);
  });
  // For up to 300 ms the GUI thread blocks here without handling events; after that exec handles
  // them until the queued done call.
  if (end.wait_for(std::chrono::milliseconds(kWorkShownAfterMs)) != std::future_status::ready) exec();
  // The worker uses this window and the locals above by reference, and may still be queuing its
  // call after ended is set, so nothing may go away before it has finished.
  worker.join();
  if (failure) std::rethrow_exception(failure);
}

// Sets the stop flag but does not call QDialog::reject, so the window stays until the work
// returns. Work that ignores the flag keeps it open to its normal end.
void WorkWindow::reject() {
  *work_.stop = true;
  progress_label_->setText("Stopping...");
}

// Only the command that showed it takes it away, whatever close box the window
// manager draws.
void ProgressWindow::closeEvent(QCloseEvent* event) { event->ignore(); }

// The command that shows this window runs on without returning to the event loop,
// so the window is mapped, captioned and painted here, before the command goes on.
void ProgressWindow::Show(const ide::TProgressForm& form) {
  setWindowTitle(Text(form.caption));
  status_label_->setText(Text(form.status_label));
  if (!form.visible) {
    hide();
    // Gives the hidden window's area a chance to be repainted before the command goes on. User
    // input stays queued, so that no click or key starts another command inside this one.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return;
  }
  if (!isVisible()) {
    if (parentWidget()) move(parentWidget()->geometry().center() - rect().center());
    show();
  }
  QElapsedTimer waited;
  waited.start();
  // Painting before the window is exposed would show nothing. After a second the command goes on
  // regardless, so a slow window manager cannot hold it up.
  while (!windowHandle()->isExposed() && waited.elapsed() < kMappingWaitMs)
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, kMappingWaitMs);
  // Paints at once; update would leave it to an event loop that the running command may not reach
  // for a while.
  status_label_->repaint();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

SimulationDialog::SimulationDialog(ide::TSimulationForm& form, QWidget* parent)
    : QDialog(parent),
      form_(form),
      file_label_(new QLabel(this)),
      outcome_label_(new QLabel(this)),
      steps_label_(new QLabel(this)),
      waves_(new QLabel),
      scroller_(new QScrollArea(this)) {
  QGridLayout* grid = FixedGrid(*this);
  grid->addWidget(file_label_, 0, 0, 1, 3);
  grid->addWidget(outcome_label_, 1, 0, 1, 3);
  grid->addWidget(steps_label_, 2, 0, 1, 3);
  // The label was created without a parent because the scroll area takes ownership of it here.
  scroller_->setWidget(waves_);
  grid->addWidget(scroller_, 3, 0, 1, 3);
  auto* zoom_in = new QPushButton("Zoom &In", this);
  auto* zoom_out = new QPushButton("Zoom &Out", this);
  connect(zoom_in, &QPushButton::clicked, this, [this] { Zoom(2); });
  connect(zoom_out, &QPushButton::clicked, this, [this] { Zoom(0.5); });
  grid->addWidget(zoom_in, 4, 0, Qt::AlignLeft);
  grid->addWidget(zoom_out, 4, 1, Qt::AlignLeft);
  grid->addWidget(OkButton(*this, "OK"), 4, 2, Qt::AlignRight);
}

namespace {

// A step between the time axis's marks of 1, 2 or 5 times a power of ten, so that
// marks stand at least kAxisMarkSpacing pixels apart.
uint64_t AxisStep(double pixels_per_step) {
  // For 560 pixels over 1000 steps, 100 steps are only 56 pixels apart but 200 are 112, so the
  // result is 200. The second test ends the search at 2 * 10^18 at the latest, before the next
  // power could overflow.
  for (uint64_t power = 1;; power *= 10)
    for (uint64_t factor : {1, 2, 5})
      if (static_cast<double>(power * factor) * pixels_per_step >= kAxisMarkSpacing || power * factor > UINT64_MAX / 10)
        return power * factor;
}

// High and low as lines above and below the middle; not an output, the middle
// line in grey. Below the pins a time axis in bytecodes.
QPixmap WavePicture(const ide::TSimulationForm& form, const QFont& font, double zoom) {
  // At least one row, so that the message for a run without changes has room.
  int rows = std::max<int>(1, static_cast<int>(form.pins.size()));
  const int plot_width = static_cast<int>(kWavePlotWidth * zoom);
  // The extra width on the right leaves room for the last mark's number, which is centred on its
  // line. One pin at zoom 1 gives 674 by 44 pixels.
  QPixmap picture(kWaveNameWidth + plot_width + kAxisMarkSpacing, rows * kWaveRowHeight + kAxisHeight);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  painter.setFont(font);
  if (form.pins.empty()) {
    painter.drawText(picture.rect(), Qt::AlignCenter, "No pin changed.");
    return picture;
  }
  // A run that ended at step 0 counts as one step here, which avoids dividing by zero.
  double scale = static_cast<double>(plot_width) / static_cast<double>(std::max<uint64_t>(1, form.end_step));
  const int axis = rows * kWaveRowHeight;
  painter.setPen(Qt::black);
  painter.drawLine(kWaveNameWidth, axis + 1, kWaveNameWidth + plot_width, axis + 1);
  const uint64_t step = AxisStep(scale);
  for (uint64_t mark = 0; mark <= form.end_step; mark += step) {
    const int x = kWaveNameWidth + static_cast<int>(static_cast<double>(mark) * scale);
    painter.drawLine(x, axis + 1, x, axis + 5);
    painter.drawText(QRect(x - kAxisMarkSpacing / 2, axis + 5, kAxisMarkSpacing, kAxisHeight - 5),
                     Qt::AlignHCenter | Qt::AlignTop, QString::number(mark));
    // Tested by subtraction so that mark never passes end_step, where the addition could wrap
    // around and the loop would not end.
    if (form.end_step - mark < step) break;
  }
  for (size_t row = 0; row < form.pins.size(); ++row) {
    const ide::PinWave& wave = form.pins[row];
    int middle = static_cast<int>(row) * kWaveRowHeight + kWaveRowHeight / 2;
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, middle - kWaveRowHeight / 2, kWaveNameWidth - 4, kWaveRowHeight),
                     Qt::AlignRight | Qt::AlignVCenter, QString("P%1").arg(wave.pin));
    for (size_t i = 0; i < wave.changes.size(); ++i) {
      const ide::PinWave::Change& change = wave.changes[i];
      // A level holds until the next change, and the last one until the run's end. Nothing is
      // drawn to the left of a pin's first change.
      uint64_t end = i + 1 < wave.changes.size() ? wave.changes[i + 1].step : form.end_step;
      int x0 = kWaveNameWidth + static_cast<int>(change.step * scale);
      int x1 = kWaveNameWidth + static_cast<int>(end * scale);
      // Picture coordinates grow downwards, so high is the smaller y: in the first row the middle
      // is 11, high 4 and low 18.
      int y = change.level == '1' ? middle - kWaveSwing : change.level == '0' ? middle + kWaveSwing : middle;
      painter.setPen(change.level == 'z' ? Qt::gray : Qt::darkGreen);
      painter.drawLine(x0, y, x1, y);
      // The edge to the next level: 14 pixels between low and high, 7 to or from the middle line.
      // The last level has no edge.
      if (i + 1 < wave.changes.size()) {
        char next = wave.changes[i + 1].level;
        int y_next = next == '1' ? middle - kWaveSwing : next == '0' ? middle + kWaveSwing : middle;
        painter.setPen(Qt::darkGreen);
        painter.drawLine(x1, y, x1, y_next);
      }
    }
  }
  return picture;
}

}  // namespace

void SimulationDialog::Refresh() {
  setWindowTitle(Text(form_.caption));
  file_label_->setText(Text(form_.file_label));
  outcome_label_->setText(Text(form_.outcome_label));
  steps_label_->setText(Text(form_.steps_label));
  // Each new run starts with the whole of it in view, whatever zoom the last one was left at.
  zoom_ = 1;
  ShowWaves();
  if (parentWidget()) CentreOn(*this, parentWidget()->geometry());
  // Taller or wider than the screen, the dialog keeps to it and the waves scroll.
  if (screen()) {
    const QRect available = screen()->availableGeometry();
    // The inner max keeps clamp's upper bound from falling below its lower one. On a screen 1024
    // wide, a dialog 1100 wide would give -77; with max both bounds are 0 and it sits at the left
    // edge.
    move(std::clamp(x(), available.left(), std::max(available.left(), available.right() - width())),
         std::clamp(y(), available.top(), std::max(available.top(), available.bottom() - height())));
  }
}

void SimulationDialog::Zoom(double factor) {
  // At zoom 1 the whole run already fits the plot, so zooming out stops there.
  zoom_ = std::clamp(zoom_ * factor, 1.0, kMaxWaveZoom);
  ShowWaves();
}

void SimulationDialog::ShowWaves() {
  const QPixmap picture = WavePicture(form_, font(), zoom_);
  waves_->setPixmap(picture);
  // The scroll area does not resize its widget, so the label must take the new picture's size
  // itself for the scroll range to follow.
  waves_->adjustSize();
  // What the screen leaves for the waves beside the labels, the buttons and a frame.
  const QRect available = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
  const int frame = 2 * scroller_->frameWidth() + scroller_->verticalScrollBar()->sizeHint().width();
  // The width comes from the unzoomed plot, so zooming lengthens what scrolls and not the dialog.
  // The height follows the pins while they fit: with 768 pixels available, 24 pins need 550 of the
  // 568 left, and 25 need 572 and scroll.
  scroller_->setFixedSize(std::min(kWaveNameWidth + kWavePlotWidth + kAxisMarkSpacing, available.width() - 80) + frame,
                          std::min(picture.height(), available.height() - kDialogChromeHeight) + frame);
}

// Created once, after the main window, in this order.
void MainWindow::CreateDialogs() {
  // The dialogs bind to forms inside form_, so it must exist by now and stay as long as they do.
  // As their parent, this window deletes them.
  about_dialog_ = new AboutDialog(form_->about_form, this);
  progress_window_ = new ProgressWindow(this);
  com_dialog_ = new ComDialog(form_->com_form, this);
  info_dialog_ = new InfoDialog(form_->info_form, this);
  simulation_dialog_ = new SimulationDialog(form_->simulation_form, this);
}

void MainWindow::RunLongWork(const ide::LongWork& work) {
  // The window lives only for this call, which returns when the work has ended and lets its
  // exception through to the caller.
  WorkWindow window(work, this);
  window.Run();
}

// The argument only selects the overload; the dialog shows the form it was bound to in
// CreateDialogs. exec returns once the user has closed it.
void MainWindow::ShowModal(ide::TSimulationForm&) {
  simulation_dialog_->Refresh();
  simulation_dialog_->exec();
}

void MainWindow::ShowModal(ide::TInfoForm&) {
  info_dialog_->Refresh();
  info_dialog_->exec();
}

void MainWindow::ShowModal(ide::TComForm&) {
  com_dialog_->Refresh();
  com_dialog_->exec();
}

void MainWindow::ShowModal(ide::TAboutForm&) {
  about_dialog_->Refresh();
  about_dialog_->exec();
}

// A form with visible off takes the window down through the same call.
void MainWindow::ProgressChanged(const ide::TProgressForm& form) { progress_window_->Show(form); }

// The editor's line ends are carriage returns.
void MainWindow::ShowInformation(const std::string& text) {
  std::string lines = text;
  std::replace(lines.begin(), lines.end(), '\r', '\n');
  QMessageBox::information(this, Text(ide::kApplicationTitle), Text(lines));
}

serial::SerialDevice& MainWindow::SerialPort() { return serial_port_; }

}  // namespace vorn_qt
