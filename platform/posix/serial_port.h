// COM ports on termios, and the millisecond tick counter.
#pragma once

#include <cstdint>
#include <string>

#include "serial/serial.h"

namespace posix {

// COMn's device: VORN_COMn, else the one chosen in the settings, else /dev/ttyUSB<n-1> (ports.h).
std::string DevicePath(int port_number);

inline constexpr char kInUse[] = "in use by another program";

class PosixSerialDevice : public serial::SerialDevice {
 public:
  ~PosixSerialDevice() override;
  bool Open(int port_number, uint32_t baud) override;
  // Opens the device at path as Open opens a port's; false with OpenError() saying why.
  bool OpenPath(const std::string& path, uint32_t baud);
  const std::string& OpenError() const { return open_error_; }
  int Descriptor() const { return fd_; }
  bool SetBaud(uint32_t baud) override;
  void SetDtr(bool on) override;
  void PurgeReceive() override;
  long Read(uint8_t* destination, size_t capacity) override;
  long Write(const uint8_t* bytes, size_t count) override;
  bool Drain() override;
  void Close() override;
  bool IsOpen() const { return fd_ >= 0; }

 private:
  bool WaitWritable(uint64_t deadline);
  size_t Queued() const;
  void WaitDrained(uint64_t deadline);

  int fd_ = -1;
  uint32_t baud_ = 0;
  std::string open_error_;
};

class MonotonicTicks : public serial::TickSource {
 public:
  uint64_t Milliseconds() override;
};

}  // namespace posix
