// The host side of the serial link fed arbitrary reply bytes. The first byte
// picks the command and how the device fails, the second the size of each read;
// the rest is what the hardware answers, on whichever port asks. The clock moves
// on at every reading, so timeouts pass without waiting.
#include <algorithm>
#include <string>

#include "serial/serial.h"
#include "tests/serial/link_fakes.h"

namespace {

enum : uint8_t {
  kCommandBits = 0x03,  // 0 query, 1 boot loader, 2 and 3 RAM image
  kReadFailsAtEnd = 0x04,
  kWriteFails = 0x08,
  kWriteStalls = 0x10,
  kBaudRefused = 0x20,
  kOpenFails = 0x40,
  kDrainStalls = 0x80,
};

class ReplyDevice : public serial::SerialDevice {
 public:
  ReplyDevice(uint8_t flags, size_t chunk, const uint8_t* reply, size_t size)
      : flags_(flags), chunk_(chunk), reply_(reply), size_(size) {}

  bool Open(int port_number, uint32_t) override { return !(flags_ & kOpenFails) || port_number % 2 == 0; }
  bool SetBaud(uint32_t) override { return !(flags_ & kBaudRefused); }
  void SetDtr(bool) override {}
  void PurgeReceive() override {}
  long Read(uint8_t* destination, size_t capacity) override {
    if (position_ == size_) return flags_ & kReadFailsAtEnd ? -1 : 0;
    size_t count = std::min({capacity, chunk_, size_ - position_});
    std::copy_n(reply_ + position_, count, destination);
    position_ += count;
    return static_cast<long>(count);
  }
  // Failures come only once the reply is used up, so that they strike mid-download.
  long Write(const uint8_t*, size_t count) override {
    if (position_ < size_) return static_cast<long>(count);
    if (flags_ & kWriteFails) return -1;
    return flags_ & kWriteStalls ? static_cast<long>(count / 2) : static_cast<long>(count);
  }
  bool Drain() override { return position_ < size_ || !(flags_ & kDrainStalls); }
  void Close() override {}

 private:
  uint8_t flags_;
  size_t chunk_;
  const uint8_t* reply_;
  size_t size_;
  size_t position_ = 0;
};

using link_fakes::NoDisplay;
using link_fakes::SteppingTicks;

void RunCommand(serial::SerialLink& link, uint8_t command) {
  static builder::ImageBuffer image{};
  if (command == 0) {
    link.QueryHardwareVersion();
  } else if (command == 1) {
    link.LoadLoader(image);
  } else {
    link.LoadRAM(image);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size < 2) return 0;
  ReplyDevice device(bytes[0], size_t{bytes[1]} + 1, bytes + 2, size - 2);
  SteppingTicks ticks;
  NoDisplay display;
  serial::SerialLink link(device, ticks, display, serial::kDefaultLoaderKey);
  try {
    RunCommand(link, bytes[0] & kCommandBits);
  } catch (const builder::CommandAbort&) {
  }
  return 0;
}
