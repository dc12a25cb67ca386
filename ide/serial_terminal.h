// The serial terminal window: what the board sends, as text or in hex, a line to
// send with the chosen line end, the line's rate, and a log to save. The desktop
// opens the port and reads it through its event loop, never blocking the editor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "serial/monitor.h"

namespace ide {

class Platform;

// The terminal's hold on a COM port, kept by the desktop, which hands what arrives
// to TSerialTerminalForm::Received and a device that went to DeviceLost.
class TerminalPort {
 public:
  virtual ~TerminalPort() = default;
  // Opens the device of COMn raw at baud, exclusively; false with why in error.
  virtual bool Open(int port_number, uint32_t baud, std::string& error) = 0;
  virtual bool SetBaud(uint32_t baud) = 0;
  // False when the bytes did not all leave.
  virtual bool Write(std::string_view bytes) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // The device COMn stands for, as the status line names it.
  virtual std::string DeviceName(int port_number) const = 0;
};

// A desktop without ports, where none opens.
class NoTerminalPort : public TerminalPort {
 public:
  bool Open(int port_number, uint32_t, std::string& error) override;
  bool SetBaud(uint32_t) override { return false; }
  bool Write(std::string_view) override { return false; }
  void Close() override {}
  bool IsOpen() const override { return false; }
  std::string DeviceName(int) const override { return "no device"; }
};

class TSerialTerminalForm {
 public:
  // The received text kept; beyond it the oldest goes.
  static constexpr size_t kKeptBytes = 1 << 20;
  static constexpr size_t kHexBytesPerRow = 16;

  TSerialTerminalForm(Platform& platform, TerminalPort& port) : platform_(platform), port_(port) {}

  // The window opens on COMn, or is brought to the front on the port it holds.
  void Show(int port_number);
  // The window closed: the port is let go.
  void Hide();
  bool Visible() const { return visible_; }
  // Counts the Show requests, so that the window comes to the front on each.
  uint32_t ShowCount() const { return show_count_; }
  bool Holding() const { return port_.IsOpen(); }

  // From the desktop: bytes arrived, or the device went (unplugged, closed).
  void Received(std::string_view bytes);
  void DeviceLost(const std::string& why);
  // While the device is gone, the desktop asks this every serial::kReopenIntervalMs.
  void TryReopen();
  bool WaitingForDevice() const { return visible_ && lost_; }

  // The line to send, with the chosen end; false (and said in the status) when it could not go.
  bool SendLine(std::string_view text);
  void SetLineEnd(serial::LineEnd line_end);
  void SetBaud(uint32_t baud);
  void SetHexView(bool hex);
  void Clear();

  // A download through the same port lets go of it first and takes it back after,
  // on the port the download used.
  void ReleaseForDownload();
  void ResumeAfterDownload(int port_number);

  // What the received pane shows: the text (CR LF, CR and LF each a line end,
  // other control characters as ^X), or rows of offset, hex bytes and characters.
  std::string ViewText() const;
  const std::string& Log() const { return received_; }
  const std::string& StatusText() const { return status_; }
  serial::LineEnd ChosenLineEnd() const { return line_end_; }
  uint32_t Baud() const { return baud_; }
  bool HexView() const { return hex_view_; }
  int PortNumber() const { return port_number_; }

 private:
  bool OpenPort();
  void Changed();
  std::string PortText() const;

  Platform& platform_;
  TerminalPort& port_;
  bool visible_ = false;
  uint32_t show_count_ = 0;
  bool lost_ = false;
  bool released_ = false;
  int port_number_ = 1;
  uint32_t baud_ = serial::kMonitorBaud;
  serial::LineEnd line_end_ = serial::LineEnd::cr;
  bool hex_view_ = false;
  std::string received_;
  std::string status_;
};

}  // namespace ide
