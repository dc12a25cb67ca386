#include "ide/serial_terminal.h"

#include <cstdio>

#include "builder/output_guard.h"
#include "ide/editor_form.h"

namespace ide {
namespace {

constexpr char kLogFilter[] = "Log Files (*.log)|*.log|Text Files (*.txt)|*.txt|All Files (*)|*";
constexpr uint8_t kDelete = 127;
constexpr char kBaudSetting[] = "terminal.baud";
constexpr char kLineEndSetting[] = "terminal.line_end";

// Control characters as ^X, so that nothing the board sends is hidden.
void AppendVisible(std::string& text, uint8_t c) {
  if (c < 32 && c != kTab) {
    text += '^';
    text += static_cast<char>(c + '@');
  } else if (c == kDelete) {
    text += "^?";
  } else {
    text += static_cast<char>(c);
  }
}

std::string HexRows(std::string_view bytes) {
  std::string text;
  for (size_t row = 0; row < bytes.size(); row += TSerialTerminalForm::kHexBytesPerRow) {
    std::string_view part = bytes.substr(row, TSerialTerminalForm::kHexBytesPerRow);
    char cell[24];  // room for a 64-bit offset in hex
    std::snprintf(cell, sizeof cell, "%08zX ", row);
    text += cell;
    for (size_t i = 0; i < TSerialTerminalForm::kHexBytesPerRow; ++i) {
      if (i < part.size()) std::snprintf(cell, sizeof cell, " %02X", static_cast<uint8_t>(part[i]));
      else std::snprintf(cell, sizeof cell, "   ");
      text += cell;
    }
    text += "  ";
    for (char c : part) text += c >= 32 && c < kDelete ? c : '.';
    text += '\n';
  }
  return text;
}

}  // namespace

bool NoTerminalPort::Open(int port_number, uint32_t, std::string& error) {
  error = "COM" + std::to_string(port_number) + ": no serial ports on this desktop";
  return false;
}

TerminalPort& Platform::SerialTerminalPort() {
  static NoTerminalPort none;
  return none;
}

void TSerialTerminalForm::Show(int port_number) {
  ++show_count_;
  if (!visible_ || !port_.IsOpen()) {
    port_number_ = port_number;
    visible_ = true;
    released_ = false;
    OpenPort();
  }
  Changed();
}

void TSerialTerminalForm::Hide() {
  port_.Close();
  visible_ = false;
  lost_ = false;
  Changed();
}

// A port that does not open is waited for, as one that went away.
bool TSerialTerminalForm::OpenPort() {
  std::string error;
  if (port_.Open(port_number_, baud_, error)) {
    lost_ = false;
    status_ = PortText() + " at " + std::to_string(baud_) + " baud";
    return true;
  }
  lost_ = true;
  status_ = "COM" + std::to_string(port_number_) + ": " + error + "; waiting for it";
  return false;
}

std::string TSerialTerminalForm::PortText() const {
  return "COM" + std::to_string(port_number_) + " (" + port_.DeviceName(port_number_) + ")";
}

void TSerialTerminalForm::Received(std::string_view bytes) {
  received_.append(bytes);
  if (received_.size() > kKeptBytes) received_.erase(0, received_.size() - kKeptBytes);
  Changed();
}

void TSerialTerminalForm::DeviceLost(const std::string& why) {
  port_.Close();
  lost_ = true;
  status_ = PortText() + ": " + why + "; waiting for it to return";
  Changed();
}

void TSerialTerminalForm::TryReopen() {
  if (!visible_ || !lost_ || released_) return;
  std::string waiting = status_;
  if (OpenPort()) status_ = PortText() + " is back, at " + std::to_string(baud_) + " baud";
  else status_ = waiting;
  Changed();
}

bool TSerialTerminalForm::SendLine(std::string_view text) {
  if (!port_.IsOpen()) {
    status_ = "Not sent: " + PortText() + " is not open";
    Changed();
    return false;
  }
  std::string line(text);
  line += serial::LineEndBytes(line_end_);
  if (port_.Write(line)) return true;
  status_ = "Not all sent: " + PortText() + " did not take the line";
  Changed();
  return false;
}

void TSerialTerminalForm::SetLineEnd(serial::LineEnd line_end) { line_end_ = line_end; }

void TSerialTerminalForm::SetBaud(uint32_t baud) {
  baud_ = baud;
  if (port_.IsOpen()) {
    status_ = port_.SetBaud(baud) ? PortText() + " at " + std::to_string(baud) + " baud"
                                  : PortText() + " does not take " + std::to_string(baud) + " baud";
  }
  Changed();
}

void TSerialTerminalForm::SetHexView(bool hex) {
  hex_view_ = hex;
  Changed();
}

void TSerialTerminalForm::Clear() {
  received_.clear();
  Changed();
}

void TSerialTerminalForm::ReleaseForDownload() {
  if (!visible_) return;
  port_.Close();
  released_ = true;
  status_ = PortText() + " lent to the download";
  Changed();
}

void TSerialTerminalForm::ResumeAfterDownload(int port_number) {
  if (!visible_ || !released_) return;
  released_ = false;
  port_number_ = port_number;
  OpenPort();
  Changed();
}

std::string TSerialTerminalForm::ViewText() const {
  if (hex_view_) return HexRows(received_);
  std::string text;
  text.reserve(received_.size());
  for (size_t i = 0; i < received_.size(); ++i) {
    uint8_t c = static_cast<uint8_t>(received_[i]);
    if (c == kCr || c == kLf) {
      text += '\n';
      if (c == kCr && i + 1 < received_.size() && received_[i + 1] == static_cast<char>(kLf)) ++i;
    } else {
      AppendVisible(text, c);
    }
  }
  return text;
}

void TSerialTerminalForm::Changed() { platform_.SerialTerminalChanged(*this); }

// The rate and line end of the last session, unless the window is open already.
void TEditorForm::RunSerialTerminal() {
  if (settings_ && !serial_terminal_form.Visible()) {
    int64_t baud = settings_->GetInt(kBaudSetting, serial::kMonitorBaud);
    if (baud > 0 && baud <= UINT32_MAX) serial_terminal_form.SetBaud(static_cast<uint32_t>(baud));
    if (std::optional<serial::LineEnd> line_end = serial::ParseLineEnd(settings_->GetString(kLineEndSetting, "")))
      serial_terminal_form.SetLineEnd(*line_end);
  }
  serial_terminal_form.Show(serial_link.SelectedPort());
}

void TEditorForm::ChooseTerminalBaud(uint32_t baud) {
  serial_terminal_form.SetBaud(baud);
  if (!settings_) return;
  settings_->SetInt(kBaudSetting, baud);
  SaveSettings();
}

void TEditorForm::ChooseTerminalLineEnd(serial::LineEnd line_end) {
  serial_terminal_form.SetLineEnd(line_end);
  if (!settings_) return;
  settings_->SetString(kLineEndSetting, serial::LineEndName(line_end));
  SaveSettings();
}

// The log is the bytes as they came; it is no source or output of the last compile.
void TEditorForm::SaveTerminalLog() {
  std::optional<std::string> name =
      platform.SaveFileDialog({"Save Log", kLogFilter, "log", save_dialog_directory, "serial.log", false});
  if (!name) return;
  builder::OutputGuard guard = orchestration.Outputs();
  guard.AddSource(document.current_file_name);
  const std::string& log = serial_terminal_form.Log();
  try {
    guard.Save(*name, reinterpret_cast<const uint8_t*>(log.data()), log.size());
  } catch (const builder::FileError& error) {
    platform.ShowError(error.Message());
  }
}

void TEditorForm::WithTerminalPortReleased(const std::function<void()>& command) {
  serial_terminal_form.ReleaseForDownload();
  try {
    command();
  } catch (...) {
    serial_terminal_form.ResumeAfterDownload(serial_link.SelectedPort());
    throw;
  }
  serial_terminal_form.ResumeAfterDownload(serial_link.SelectedPort());
}

}  // namespace ide
