// The serial terminal on the desktop: its port, read when the event loop's socket
// notifier says bytes are there, and its window.
#pragma once

#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "ide/serial_terminal.h"
#include "platform/posix/serial_port.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace ide {
class TEditorForm;
}

namespace vorn_qt {

class QtTerminalPort : public ide::TerminalPort {
 public:
  // Where what arrives goes; set once the editor's form exists.
  void SetForm(ide::TSerialTerminalForm* form) { form_ = form; }
  bool Open(int port_number, uint32_t baud, std::string& error) override;
  bool SetBaud(uint32_t baud) override { return device_.SetBaud(baud); }
  bool Write(std::string_view bytes) override;
  void Close() override;
  bool IsOpen() const override { return device_.IsOpen(); }
  std::string DeviceName(int port_number) const override { return posix::DevicePath(port_number); }

 private:
  void ReadArrived();

  posix::PosixSerialDevice device_;
  std::unique_ptr<QSocketNotifier> notifier_;
  ide::TSerialTerminalForm* form_ = nullptr;
};

// "Serial Terminal": modeless, beside the editor.
class SerialTerminalWindow : public QWidget {
 public:
  SerialTerminalWindow(ide::TEditorForm& editor, QWidget* parent);
  // The form changed: shown, hidden, new bytes or a new status.
  void Refresh();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void PlaceBesideEditor();
  void Send();
  void ChooseRate(const QString& text);

  ide::TEditorForm& editor_;
  ide::TSerialTerminalForm& form_;
  QLabel* status_;
  QPlainTextEdit* received_;
  QLineEdit* line_;
  QComboBox* line_end_;
  QComboBox* rate_;
  QCheckBox* hex_;
  uint32_t shown_count_ = 0;
  // Arrivals are shown together, a few times a second at most.
  QTimer repaint_;
  QTimer reopen_;
};

}  // namespace vorn_qt
