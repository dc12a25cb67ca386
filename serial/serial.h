// The serial link: finds the hardware on COM1..COM9 by a bit-level handshake that
// also yields its version, then sends a boot loader or, through the built-in
// loader, a whole RAM image. Everything runs on the caller's thread, busy-waiting.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "builder/errors.h"
#include "builder/images.h"
#include "serial/hmac.h"

namespace serial {

inline constexpr int kPortCount = 9;
inline constexpr uint32_t kHandshakeBaud = 115200;
inline constexpr uint32_t kRamBaud = 2000000;
inline constexpr size_t kSerialBufferSize = 8192;
inline constexpr size_t kBuiltInLoaderLongs = 512;

// A COM port of the operating system.
class SerialDevice {
 public:
  virtual ~SerialDevice() = default;
  // Opens COM<port_number> exclusively: the line at baud, 8 data bits, no parity,
  // one stop bit, no flow control, DTR and RTS off; reads return at once.
  virtual bool Open(int port_number, uint32_t baud) = 0;
  // The same line settings at another rate.
  virtual bool SetBaud(uint32_t baud) = 0;
  virtual void SetDtr(bool on) = 0;
  // Discards whatever has arrived and not been read.
  virtual void PurgeReceive() = 0;
  // The bytes that have arrived, up to capacity (0 when none), or -1 when the read fails.
  virtual long Read(uint8_t* destination, size_t capacity) = 0;
  // The count of bytes that left within the time the line needs for them plus a
  // second, or -1 when the write fails.
  virtual long Write(const uint8_t* bytes, size_t count) = 0;
  // Waits until every byte written has left the line, the transmitter's own buffer
  // included, within the time the line needs for what is still queued plus a
  // second; false when they have not left by then.
  virtual bool Drain() = 0;
  virtual void Close() = 0;
};

class TickSource {
 public:
  virtual ~TickSource() = default;
  virtual uint64_t Milliseconds() = 0;
};

// The progress window and the dialogs of a search or download.
class LinkDisplay {
 public:
  virtual ~LinkDisplay() = default;
  // Sets the caption, empties the status line and shows the window.
  virtual void ShowProgress(std::string_view caption) = 0;
  // Sets the status line and repaints it at once.
  virtual void ShowStatus(std::string_view text) = 0;
  virtual void HideProgress() = 0;
  virtual void ShowError(const std::string& text) = 0;
  virtual void ShowInformation(const std::string& text) = 0;
};

using BuiltInLoader = std::array<uint32_t, kBuiltInLoaderLongs>;
extern const BuiltInLoader kBuiltInLoader;

// "Rotorix 1", a board's name, or "Unknown".
std::string HardwareName(uint8_t version);

class SerialLink {
 public:
  SerialLink(SerialDevice& device, TickSource& ticks, LinkDisplay& display, const LoaderKey& key);

  int SelectedPort() const { return selected_port_; }
  void SelectPort(int port_number) { selected_port_ = port_number; }
  uint8_t HardwareVersion() const { return hardware_version_; }
  bool PortOpen() const { return port_open_; }
  // The last error raised, shown or not: what a silent probe failed on.
  const std::string& LastError() const { return last_error_; }

  std::string PortName() const;
  void OpenPort();
  void ClosePort();
  void ResetHardware();
  void Delay(uint32_t milliseconds);
  void SendByte(uint8_t byte);
  void FlushTransmit();
  void SendLong(uint32_t value);
  void SendValue(uint32_t value);
  void FillReceive();
  int ReceiveBit(uint32_t timeout_ms);
  int NextHandshakeBit();
  bool ProbeHardware();
  void FindHardware();
  void QueryHardwareVersion();
  // The image holds the 2,048-byte loader image; its last 32 bytes get the signature or marker.
  void LoadLoader(builder::ImageBuffer& image);
  // The image holds the raw or Lumo image.
  void LoadRAM(const builder::ImageBuffer& image);
  // Closes the port, shows the error unless probing, and aborts the command.
  [[noreturn]] void SerialError(const std::string& message);

 private:
  [[noreturn]] void HardwareLost();
  void SendEncoded(uint32_t value, bool most_significant_first);
  void SendHandshake();
  void ReceiveHandshake();
  void StopHardware();
  void RequireVersion(bool accepted);
  void SendLongs(const uint32_t* longs, size_t count);
  void FinishDownload();

  SerialDevice& device_;
  TickSource& ticks_;
  LinkDisplay& display_;
  LoaderKey loader_key_;
  int selected_port_ = 1;
  bool port_open_ = false;
  std::array<uint8_t, kSerialBufferSize> transmit_{};
  size_t transmit_count_ = 0;
  std::array<uint8_t, kSerialBufferSize> receive_{};
  size_t receive_position_ = 0;
  size_t receive_count_ = 0;
  uint8_t handshake_register_ = 0;
  uint8_t hardware_version_ = 0;
  bool query_only_ = false;
  bool show_errors_ = false;
  std::string last_error_;
};

}  // namespace serial
