/*
 * Ties the serial terminal's form to a device and to a window. Bytes go from the device through
 * the socket notifier and ReadArrived to the form, and the window fetches the form's whole view
 * text when its repaint timer fires. Typed lines, the line end and the hex choice go straight to
 * the form, while a new rate and saving the log go through the editor. Refresh brings the window
 * in line with the form's state, so the form decides when it is shown or hidden. The port must be
 * given its form before arriving bytes can be delivered.
 */
#include "platform/qt/serial_terminal_qt.h"

#include <poll.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "ide/editor_form.h"
#include "platform/qt/main_window.h"

namespace vorn_qt {
namespace {

constexpr int kRepaintMs = 50;
constexpr int kWidth = 640;
constexpr int kMinimumWidth = 400;
constexpr int kHeight = 420;
constexpr size_t kReadChunk = 4096;

// The length is passed along, so a zero byte in the text does not cut it short.
QString Latin1(const std::string& text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// What the board's device did when the notifier woke us and no byte came.
bool HungUp(int fd) {
  pollfd line = {fd, POLLIN, 0};
  // A timeout of 0 makes this a look, not a wait. poll reports hangup and error in revents even
  // though only POLLIN was asked for.
  return poll(&line, 1, 0) > 0 && (line.revents & (POLLHUP | POLLERR | POLLNVAL));
}

}  // namespace

bool QtTerminalPort::Open(int port_number, uint32_t baud, std::string& error) {
  // The old notifier and device go first, so a failed open leaves the port closed rather than on
  // the former device.
  Close();
  if (!device_.OpenPath(DeviceName(port_number), baud)) {
    error = device_.OpenError();
    return false;
  }
  notifier_ = std::make_unique<QSocketNotifier>(device_.Descriptor(), QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { ReadArrived(); });
  return true;
}

bool QtTerminalPort::Write(std::string_view bytes) {
  long sent = device_.Write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  // A partial write counts as a failure, although its first bytes have already been sent.
  return sent == static_cast<long>(bytes.size());
}

// The notifier may be the one whose signal is being handled: it goes once the
// event loop is back.
void QtTerminalPort::Close() {
  if (notifier_) {
    // Disabled at once, because the descriptor it watches is closed below, before the deferred
    // deletion runs.
    notifier_->setEnabled(false);
    notifier_.release()->deleteLater();
  }
  device_.Close();
}

void QtTerminalPort::ReadArrived() {
  uint8_t buffer[kReadChunk];
  // One chunk per wakeup is enough: the notifier fires again while bytes remain, and the window
  // gets its turn between chunks.
  long count = device_.Read(buffer, sizeof buffer);
  if (count > 0) {
    if (form_) form_->Received(std::string_view(reinterpret_cast<const char*>(buffer), static_cast<size_t>(count)));
    return;
  }
  if (count == 0 && !HungUp(device_.Descriptor())) return;
  std::string why = count < 0 ? std::strerror(errno) : "closed or unplugged";
  if (form_) form_->DeviceLost(why);
  else Close();
}

SerialTerminalWindow::SerialTerminalWindow(ide::TEditorForm& editor, QWidget* parent)
    : QWidget(parent, Qt::Window),
      editor_(editor),
      form_(editor.serial_terminal_form),
      status_(new QLabel(this)),
      received_(new QPlainTextEdit(this)),
      line_(new QLineEdit(this)),
      line_end_(new QComboBox(this)),
      rate_(new QComboBox(this)),
      hex_(new QCheckBox("&Hex", this)) {
  setWindowTitle("Serial Terminal");
  resize(kWidth, kHeight);
  auto* grid = new QGridLayout(this);
  status_->setObjectName("TerminalStatus");
  received_->setObjectName("TerminalText");
  received_->setReadOnly(true);
  received_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  line_->setObjectName("TerminalLine");
  line_->setPlaceholderText("A line to send");
  auto* send = new QPushButton("&Send", this);
  auto* clear = new QPushButton("&Clear", this);
  auto* save = new QPushButton("Save &Log...", this);
  for (serial::LineEnd end : serial::kLineEnds)
    line_end_->addItem(QString::fromLatin1(serial::LineEndName(end).data()).toUpper(), static_cast<int>(end));
  rate_->setEditable(true);
  rate_->setValidator(new QIntValidator(1, INT32_MAX, rate_));
  for (uint32_t rate : serial::kStandardRates) rate_->addItem(QString::number(rate));
  rate_->setCurrentText(QString::number(form_.Baud()));
  grid->addWidget(status_, 0, 0, 1, 8);
  grid->addWidget(received_, 1, 0, 1, 8);
  grid->addWidget(line_, 2, 0, 1, 7);
  grid->addWidget(send, 2, 7);
  grid->addWidget(new QLabel("Line end", this), 3, 0);
  grid->addWidget(line_end_, 3, 1);
  grid->addWidget(new QLabel("Rate", this), 3, 2);
  grid->addWidget(rate_, 3, 3);
  grid->addWidget(hex_, 3, 4);
  grid->addWidget(clear, 3, 6);
  grid->addWidget(save, 3, 7);
  grid->setColumnStretch(5, 1);
  connect(line_, &QLineEdit::returnPressed, this, [this] { Send(); });
  connect(send, &QPushButton::clicked, this, [this] { Send(); });
  connect(clear, &QPushButton::clicked, this, [this] { form_.Clear(); });
  connect(save, &QPushButton::clicked, this, [this] { editor_.SaveTerminalLog(); });
  connect(hex_, &QCheckBox::toggled, this, [this](bool on) { form_.SetHexView(on); });
  connect(line_end_, &QComboBox::currentIndexChanged, this,
          [this] { form_.SetLineEnd(static_cast<serial::LineEnd>(line_end_->currentData().toInt())); });
  // textActivated comes only from the user's choice, so the setCurrentText in Refresh does not
  // come back here as a new rate.
  connect(rate_, &QComboBox::textActivated, this, [this](const QString& text) { ChooseRate(text); });
  repaint_.setSingleShot(true);
  repaint_.setInterval(kRepaintMs);
  connect(&repaint_, &QTimer::timeout, this, [this] {
    received_->setPlainText(Latin1(form_.ViewText()));
    received_->verticalScrollBar()->setValue(received_->verticalScrollBar()->maximum());
  });
  reopen_.setInterval(static_cast<int>(serial::kReopenIntervalMs));
  connect(&reopen_, &QTimer::timeout, this, [this] { form_.TryReopen(); });
}

void SerialTerminalWindow::Refresh() {
  status_->setText(Latin1(form_.StatusText()));
  // A running timer is left alone: restarting it at each arrival would put off the repaint for as
  // long as bytes keep coming.
  if (!repaint_.isActive()) repaint_.start();
  if (form_.WaitingForDevice() && !reopen_.isActive()) reopen_.start();
  if (!form_.WaitingForDevice()) reopen_.stop();
  // The count tells a new request to show from a mere change of content. Without it each arrival
  // would raise the window and take the focus from the editor.
  if (form_.Visible() && form_.ShowCount() != shown_count_) {
    shown_count_ = form_.ShowCount();
    if (shown_count_ == 1) PlaceBesideEditor();
    rate_->setCurrentText(QString::number(form_.Baud()));
    line_end_->setCurrentIndex(line_end_->findData(static_cast<int>(form_.ChosenLineEnd())));
    show();
    raise();
    activateWindow();
    line_->setFocus();
  } else if (!form_.Visible() && isVisible()) {
    hide();
  }
}

// First to the right of the editor's window, where the screen has room, so that
// neither hides the other.
void SerialTerminalWindow::PlaceBesideEditor() {
  QWidget* editor_window = parentWidget();
  if (!editor_window || !editor_window->screen()) return;
  QRect screen = editor_window->screen()->availableGeometry();
  QPoint place = editor_window->frameGeometry().topRight() + QPoint(1, 0);
  // QRect's right() is the last pixel inside. With an editor frame ending at x 999, place is 1000;
  // on a screen whose right() is 1919 and with no side borders, room is 919 and the width stays
  // 640. A room of 500 narrows the window to 500, and one of 380 leaves it where it was.
  int room = screen.right() - place.x() - (frameGeometry().width() - width());
  if (room < kMinimumWidth) return;
  resize(std::min(width(), room), height());
  move(place);
}

void SerialTerminalWindow::Send() {
  // The typed line stays in the field when the form does not accept it, so it can be sent again.
  // toLatin1 puts a question mark for characters beyond Latin-1.
  if (form_.SendLine(line_->text().toLatin1().toStdString())) line_->clear();
}

void SerialTerminalWindow::ChooseRate(const QString& text) {
  if (std::optional<uint32_t> rate = serial::ParseBaud(text.toStdString())) editor_.ChooseTerminalBaud(*rate);
}

void SerialTerminalWindow::closeEvent(QCloseEvent* event) {
  // The form must know of the closing: were it still visible with an unchanged count, Refresh
  // would not bring the window back.
  form_.Hide();
  event->accept();
}

ide::TerminalPort& MainWindow::SerialTerminalPort() { return terminal_port_; }

// The window is made when the terminal first opens.
void MainWindow::SerialTerminalChanged(const ide::TSerialTerminalForm&) {
  if (!terminal_window_) {
    terminal_port_.SetForm(&form_->serial_terminal_form);
    terminal_window_ = new SerialTerminalWindow(*form_, this);
  }
  terminal_window_->Refresh();
}

}  // namespace vorn_qt
