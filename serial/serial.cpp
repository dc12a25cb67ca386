/*
 * Finds the hardware, then downloads to it. Both loads first run FindHardware, whose probes open a
 * port, pulse DTR and exchange the handshake; a successful probe sets hardware_version_ and,
 * unless it is only a query, leaves the port open. What is sent collects in transmit_ and goes out
 * when that is full or FlushTransmit is called, so each stage must end with a flush before it
 * waits or changes the rate. Serial failures go through SerialError, which closes the port and
 * throws CommandAbort; a probe catches that and the search moves on.
 */
#include "serial/serial.h"

#include <algorithm>

namespace serial {
namespace {

constexpr uint8_t kSyncByte = 0xF9;
constexpr uint8_t kBitZero = 0xFE;
constexpr uint8_t kBitOne = 0xFF;
constexpr int kHandshakeBits = 250;
constexpr int kVersionBits = 8;
constexpr uint8_t kHandshakeSeed = 0x50;
constexpr uint32_t kHandshakeTimeoutMs = 100;
constexpr uint32_t kVersionTimeoutMs = 50;
constexpr uint32_t kResetPulseMs = 25;
constexpr uint32_t kResetSettleMs = 100;
constexpr uint32_t kLoaderSettleMs = 50;
constexpr int kEncodedBytes = 11;
constexpr uint8_t kEncodedPattern = 0x92;
// 32 bits at three to a byte leave one position over in the eleventh byte. Bit 6 is already set
// here, so that position is sent as 1.
constexpr uint8_t kEncodedLastPattern = 0xF2;
constexpr size_t kSignatureOffset = builder::kLoaderImageSize - kSignatureSize;
constexpr size_t kMarkerLong = kSignatureOffset / 4;
constexpr size_t kRamSizeLong = 19;
constexpr uint8_t kSignedLoaderVersion = 32;
constexpr uint8_t kLastLoaderVersion = 34;

struct HardwareKind {
  uint8_t version;
  const char* name;
  uint32_t ram_size;  // 0: takes no RAM image
};

constexpr HardwareKind kHardwareKinds[] = {
    {1, "Rotorix 1", 0},
    {146, "Rotorix 2 - Meridane Rotorix 1-2-3 FPGA -A7 (12/16 Cogs 512KB/512KB Hub RAM, Static 50MHz)", 0x80000},
    {167, "Rotorix 2 - Terasic DE2-115 (9/16 Cogs, 256KB/512KB Hub RAM, Static 50MHz)", 0x40000},
};

const HardwareKind* FindKind(uint8_t version) {
  for (const HardwareKind& kind : kHardwareKinds)
    if (kind.version == version) return &kind;
  return nullptr;
}

constexpr uint32_t kLoaderInstructions[] = {0xFD642616, 0xFB441183, 0xFD800020, 0xFD65FE00, 0xFC8C0000,
                                            0xFD657E20, 0xFD600623, 0xFD601623, 0xFD603231, 0xFCDC0408,
                                            0xFA74021F, 0xF0843601, 0xFD603431, 0xF0443618, 0xFD603613,
                                            0xF9CC31F6, 0xFC8C0000, 0xFD640016, 0xFCEC0001};

constexpr BuiltInLoader MakeBuiltInLoader() {
  BuiltInLoader loader{};
  std::copy(std::begin(kLoaderInstructions), std::end(kLoaderInstructions), loader.begin());
  // The 19 instructions fill longs 0 to 18, so this long follows them directly; LoadRAM replaces
  // it with the size for the board found.
  loader[kRamSizeLong] = 0x00080000;
  loader[20] = 31;
  loader[21] = 19;
  // Longs 504 to 511, where a signature would stand, hold 1, as LoadLoader marks images for
  // versions 33 and 34.
  std::fill(loader.begin() + kMarkerLong, loader.end(), 1);
  return loader;
}

// Three data bits in positions 0, 3 and 6 of each byte.
uint8_t EncodedByte(int k, int d0, int d1, int d2) {
  uint8_t pattern = k == kEncodedBytes - 1 ? kEncodedLastPattern : kEncodedPattern;
  return static_cast<uint8_t>(pattern | d0 | d1 << 3 | d2 << 6);
}

// Bit n of value, bits outside 0..31 counting as 0.
int BitOf(uint32_t value, int n) { return n >= 0 && n < 32 ? (value >> n) & 1 : 0; }

}  // namespace

const BuiltInLoader kBuiltInLoader = MakeBuiltInLoader();

std::string HardwareName(uint8_t version) {
  const HardwareKind* kind = FindKind(version);
  return kind ? kind->name : "Unknown";
}

SerialLink::SerialLink(SerialDevice& device, TickSource& ticks, LinkDisplay& display, const LoaderKey& key)
    : device_(device), ticks_(ticks), display_(display), loader_key_(key) {}

std::string SerialLink::PortName() const { return "COM" + std::to_string(selected_port_); }

void SerialLink::OpenPort() {
  // port_open_ is set only at the end, so a port that was refused is not closed. The counts are
  // cleared because a failed probe may leave bytes behind.
  if (!device_.Open(selected_port_, kHandshakeBaud)) SerialError("Unable to open");
  transmit_count_ = 0;
  receive_position_ = receive_count_ = 0;
  port_open_ = true;
}

void SerialLink::ClosePort() {
  device_.Close();
  port_open_ = false;
}

void SerialLink::ResetHardware() {
  device_.SetDtr(true);
  Delay(kResetPulseMs);
  device_.SetDtr(false);
  Delay(kResetSettleMs);
  // Purged last, so that bytes that arrived during the reset are not read as handshake bits.
  device_.PurgeReceive();
}

void SerialLink::Delay(uint32_t milliseconds) {
  uint64_t start = ticks_.Milliseconds();
  while (ticks_.Milliseconds() - start < milliseconds) {
  }
}

void SerialLink::SendByte(uint8_t byte) {
  transmit_[transmit_count_++] = byte;
  if (transmit_count_ == kSerialBufferSize) FlushTransmit();
}

void SerialLink::FlushTransmit() {
  long written = device_.Write(transmit_.data(), transmit_count_);
  if (written < 0) SerialError("Unable to write to");
  if (static_cast<size_t>(written) < transmit_count_) SerialError("Transmit stall on");
  transmit_count_ = 0;
}

void SerialLink::SendEncoded(uint32_t value, bool most_significant_first) {
  for (int k = 0; k < kEncodedBytes; ++k) {
    // SendLong starts with bits 31, 30, 29, SendValue with bits 0, 1, 2. Either runs past the
    // value in its last byte, to bit -1 or 32, which BitOf gives as 0. For a value of 1, SendValue
    // begins with 0x93 and SendLong ends with 0xFA.
    if (most_significant_first)
      SendByte(EncodedByte(k, BitOf(value, 31 - 3 * k), BitOf(value, 30 - 3 * k), BitOf(value, 29 - 3 * k)));
    else SendByte(EncodedByte(k, BitOf(value, 3 * k), BitOf(value, 3 * k + 1), BitOf(value, 3 * k + 2)));
  }
}

void SerialLink::SendLong(uint32_t value) { SendEncoded(value, true); }

void SerialLink::SendValue(uint32_t value) { SendEncoded(value, false); }

void SerialLink::FillReceive() {
  receive_position_ = receive_count_ = 0;
  long count = device_.Read(receive_.data(), receive_.size());
  if (count < 0) SerialError("Unable to read from");
  receive_count_ = static_cast<size_t>(count);
}

int SerialLink::ReceiveBit(uint32_t timeout_ms) {
  uint64_t start = ticks_.Milliseconds();
  for (;;) {
    if (ticks_.Milliseconds() - start >= timeout_ms) HardwareLost();
    if (receive_position_ >= receive_count_) FillReceive();
    if (receive_position_ < receive_count_) break;
  }
  uint8_t byte = receive_[receive_position_++];
  if (byte != kBitZero && byte != kBitOne) SerialError("Checksum error on");
  return byte == kBitOne;
}

// A feedback shift register with taps 7, 5, 4 and 1, as the boot code runs it.
int SerialLink::NextHandshakeBit() {
  // The bit returned is bit 0 before the shift. From the seed 0x50 the register goes to 0xA1 and
  // then 0x42, giving 0, 1, 0.
  uint8_t r = handshake_register_;
  int feedback = (r >> 7 ^ r >> 5 ^ r >> 4 ^ r >> 1) & 1;
  handshake_register_ = static_cast<uint8_t>(((r << 1) & 0xFE) | feedback);
  return r & 1;
}

void SerialLink::HardwareLost() { SerialError("Hardware lost on"); }

// The sync byte, 250 handshake bits, and one sync byte for each reply bit expected.
void SerialLink::SendHandshake() {
  SendByte(kSyncByte);
  // Seeded only here: ReceiveHandshake goes on from where the sending left the register, so
  // nothing may step it in between.
  handshake_register_ = kHandshakeSeed;
  for (int i = 0; i < kHandshakeBits; ++i) SendByte(static_cast<uint8_t>(kBitZero | NextHandshakeBit()));
  for (int i = 0; i < kHandshakeBits + kVersionBits; ++i) SendByte(kSyncByte);
  FlushTransmit();
}

// The hardware continues the sequence, then sends its version, bit 0 first.
void SerialLink::ReceiveHandshake() {
  for (int i = 0; i < kHandshakeBits; ++i)
    if (ReceiveBit(kHandshakeTimeoutMs) != NextHandshakeBit()) HardwareLost();
  // Each bit enters at the top and moves down, and eight of them push the old version out. For
  // version 32 the sixth bit enters as 0x80 and two more shifts make it 0x20.
  for (int i = 0; i < kVersionBits; ++i)
    hardware_version_ = static_cast<uint8_t>(ReceiveBit(kVersionTimeoutMs) << 7 | hardware_version_ >> 1);
}

void SerialLink::StopHardware() {
  SendValue(0);
  FlushTransmit();
  ResetHardware();
  ClosePort();
}

bool SerialLink::ProbeHardware() {
  // Errors stay quiet while a port is tried, and SerialError has closed an open port by the time
  // the abort is caught. Both ways out turn messages on again for what follows.
  show_errors_ = false;
  try {
    OpenPort();
    ResetHardware();
    SendHandshake();
    ReceiveHandshake();
    if (query_only_) StopHardware();
  } catch (const builder::CommandAbort&) {
    show_errors_ = true;
    return false;
  }
  show_errors_ = true;
  return true;
}

// The port selected at the start first, then 9 down to 1.
void SerialLink::FindHardware() {
  display_.ShowProgress("Hardware");
  const int start_port = selected_port_;
  // The first round, with i = 10, leaves selected_port_ as it was. Starting from 3 the order is 3,
  // 9, 8, 7, 6, 5, 4, 2, 1.
  for (int i = kPortCount + 1; i >= 1; --i) {
    if (i == start_port) continue;
    if (i <= kPortCount) selected_port_ = i;
    display_.ShowStatus("Checking " + PortName());
    if (ProbeHardware()) return;
  }
  // SerialError appends the selected port's name, so this makes the message end in COM9.
  selected_port_ = kPortCount;
  SerialError("No hardware found on COM1 through");
}

void SerialLink::QueryHardwareVersion() {
  query_only_ = true;
  FindHardware();
  display_.HideProgress();
  std::string name = HardwareName(hardware_version_);
  if (port_open_) ClosePort();
  display_.ShowInformation("Hardware found on " + PortName() + ".\r\r" + name);
}

void SerialLink::RequireVersion(bool accepted) {
  if (!accepted) SerialError("Invalid Hardware Version " + std::to_string(hardware_version_) + " Found on");
}

void SerialLink::SendLongs(const uint32_t* longs, size_t count) {
  for (size_t i = 0; i < count; ++i) SendLong(longs[i]);
  FlushTransmit();
}

void SerialLink::LoadLoader(builder::ImageBuffer& image) {
  query_only_ = false;
  FindHardware();
  RequireVersion(hardware_version_ >= kSignedLoaderVersion && hardware_version_ <= kLastLoaderVersion);
  if (hardware_version_ == kSignedLoaderVersion) {
    // The first 2,016 bytes are signed and the 32 after them overwritten, so this must come before
    // the image is packed into longs.
    HmacSha256(loader_key_, image.data(), kSignatureOffset, image.data() + kSignatureOffset);
  } else {
    for (size_t i = kMarkerLong; i < kBuiltInLoaderLongs; ++i) {
      std::fill_n(image.begin() + 4 * i, 4, 0);
      image[4 * i] = 1;
    }
  }
  display_.ShowStatus("Loading Loader");
  std::array<uint32_t, kBuiltInLoaderLongs> longs;
  for (size_t i = 0; i < longs.size(); ++i) longs[i] = builder::LittleEndianLong(image.data() + 4 * i);
  SendLongs(longs.data(), longs.size());
  FinishDownload();
}

void SerialLink::LoadRAM(const builder::ImageBuffer& image) {
  query_only_ = false;
  FindHardware();
  const HardwareKind* kind = FindKind(hardware_version_);
  RequireVersion(kind && kind->ram_size > 0);
  display_.ShowStatus("Loading Loader");
  BuiltInLoader loader = kBuiltInLoader;
  loader[kRamSizeLong] = kind->ram_size;
  loader[20] = 31;
  loader[21] = 19;
  SendLongs(loader.data(), loader.size());
  Delay(kLoaderSettleMs);
  // A refused rate would send the image at the wrong speed: a failed write.
  if (!device_.SetBaud(kRamBaud)) SerialError("Unable to write to");
  display_.ShowStatus("Loading RAM");
  // Plain bytes at the new rate, not the three-bit encoding. The image must hold at least ram_size
  // bytes.
  for (uint32_t address = 0; address < kind->ram_size; ++address) SendByte(image[address]);
  // The table's RAM sizes are multiples of 8,192, so SendByte has already flushed the last full
  // buffer and nothing is left here: 0x80000 bytes are exactly 64 buffers.
  FlushTransmit();
  FinishDownload();
}

// The protocol has no final acknowledgement: a download has succeeded only once
// its last bytes have really left, not when the driver has taken them.
void SerialLink::FinishDownload() {
  if (!device_.Drain()) SerialError("Transmit stall on");
  ClosePort();
  display_.HideProgress();
}

void SerialLink::SerialError(const std::string& message) {
  if (port_open_) ClosePort();
  last_error_ = message + " " + PortName() + ".";
  if (show_errors_) {
    display_.HideProgress();
    display_.ShowError(last_error_);
  }
  throw builder::CommandAbort{};
}

}  // namespace serial
