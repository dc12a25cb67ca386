/*
 * Checks the bytes the serial link sends, how it groups them into writes, its hardware probe, the
 * built-in loader and the loader key, all without a port. LinkWithoutHardware puts a real
 * SerialLink on a device that records and never answers, and on a clock that steps a millisecond
 * per reading, so a wait for an answer runs out without real delay. The link holds bytes back
 * until 8192 have gathered or FlushTransmit is called, so a test flushes before it looks at a
 * short transmission.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/posix/serial_port.h"
#include "serial/serial.h"
#include "tests/serial/link_fakes.h"

namespace {

// Records what is written; nothing ever arrives.
class QuietDevice : public serial::SerialDevice {
 public:
  bool Open(int, uint32_t) override { return true; }
  bool SetBaud(uint32_t) override { return true; }
  // The calls that change the line leave a letter each: D and d for DTR on and off, P for a purge,
  // C for a close. Their order can then be compared as one string.
  void SetDtr(bool on) override { actions += on ? "D" : "d"; }
  void PurgeReceive() override { actions += "P"; }
  long Read(uint8_t*, size_t) override { return 0; }
  // Takes the whole count each time, so the link never meets a partial write here. One entry in
  // writes stands for one call.
  long Write(const uint8_t* bytes, size_t count) override {
    writes.push_back(count);
    sent.insert(sent.end(), bytes, bytes + count);
    return static_cast<long>(count);
  }
  bool Drain() override { return true; }
  void Close() override { actions += "C"; }

  std::string actions;
  std::vector<size_t> writes;
  std::vector<uint8_t> sent;
};

using link_fakes::NoDisplay;
using link_fakes::SteppingTicks;

class LinkWithoutHardware : public testing::Test {
 protected:
  // Clears the record first, so the result holds this one value and nothing from the case before.
  std::vector<uint8_t> Encoded(void (serial::SerialLink::*send)(uint32_t), uint32_t value) {
    device.sent.clear();
    (link.*send)(value);
    link.FlushTransmit();
    return device.sent;
  }

  QuietDevice device;
  SteppingTicks ticks;
  NoDisplay display;
  serial::SerialLink link{device, ticks, display, serial::kDefaultLoaderKey};
};

std::vector<uint8_t> TenThen(uint8_t first_ten, uint8_t last) {
  std::vector<uint8_t> bytes(10, first_ten);
  bytes.push_back(last);
  return bytes;
}

TEST_F(LinkWithoutHardware, LongsTravelAsElevenBytesOfThreeBits) {
  using Send = void (serial::SerialLink::*)(uint32_t);
  Send send_long = &serial::SerialLink::SendLong, send_value = &serial::SerialLink::SendValue;
  struct Case {
    Send send;
    uint32_t value;
    std::vector<uint8_t> bytes;
  };
  // Bits 0, 3 and 6 of a byte carry data: all clear gives 0x92, all set 0xDB. Ten bytes take 30
  // bits and the last takes two, in bits 0 and 3, from 0xF2 to 0xFB. SendLong starts with the top
  // bit, so 0x80000000 turns the first byte into 0x93; SendValue starts with the lowest, so the
  // same number turns the last byte into 0xFA.
  std::vector<uint8_t> top_bit_first = TenThen(0x92, 0xF2), top_bit_last = TenThen(0x92, 0xFA);
  top_bit_first[0] = 0x93;
  std::vector<uint8_t> low_bits_long = TenThen(0x92, 0xFB), low_bit_value = TenThen(0x92, 0xF2);
  low_bit_value[0] = 0x93;
  const std::vector<Case> cases = {
      {send_long, 0, TenThen(0x92, 0xF2)},    {send_long, 0xFFFFFFFF, TenThen(0xDB, 0xFB)},
      {send_value, 0, TenThen(0x92, 0xF2)},   {send_value, 0xFFFFFFFF, TenThen(0xDB, 0xFB)},
      {send_long, 0x80000000, top_bit_first}, {send_value, 0x80000000, top_bit_last},
      {send_long, 3, low_bits_long},          {send_value, 1, low_bit_value}};
  for (const Case& c : cases) EXPECT_EQ(Encoded(c.send, c.value), c.bytes) << std::hex << c.value;
}

TEST_F(LinkWithoutHardware, BytesGoOutInWritesOf8192) {
  for (int i = 0; i < 8192 + 5; ++i) link.SendByte(static_cast<uint8_t>(i));
  // The full buffer went out by itself; the five bytes left over wait for the flush.
  EXPECT_EQ(device.writes, std::vector<size_t>{8192});
  link.FlushTransmit();
  EXPECT_EQ(device.writes, (std::vector<size_t>{8192, 5}));
}

// The generator must match the boot code's from seed 0x50 on.
TEST_F(LinkWithoutHardware, ProbeSendsTheHandshakeAndGivesUpWhenNothingAnswers) {
  EXPECT_FALSE(link.ProbeHardware());
  EXPECT_EQ(link.LastError(), "Hardware lost on COM1.");
  EXPECT_EQ(device.actions, "DdPC");
  // One leading byte, 250 bytes with a generator bit each, and 258 more of 0xF9. The size is
  // asserted first because the loops index into sent.
  ASSERT_EQ(device.sent.size(), 1u + 250 + 258);
  EXPECT_EQ(device.sent[0], 0xF9);
  const std::string first_bits = "01011100111101011111000111001010";
  // The generator's bit travels in bit 0: 0xFE for 0 and 0xFF for 1. Only the first 32 of the 250
  // are compared.
  for (size_t i = 0; i < first_bits.size(); ++i) EXPECT_EQ(device.sent[1 + i], 0xFE | (first_bits[i] - '0')) << i;
  for (size_t i = 251; i < device.sent.size(); ++i) ASSERT_EQ(device.sent[i], 0xF9) << i;
  EXPECT_FALSE(link.PortOpen());
}

TEST(BuiltInLoader, HoldsTheLoaderAndItsParameters) {
  const serial::BuiltInLoader& loader = serial::kBuiltInLoader;
  EXPECT_EQ(loader[0], 0xFD642616u);
  EXPECT_EQ(loader[18], 0xFCEC0001u);
  EXPECT_EQ(loader[19], 0x00080000u);
  EXPECT_EQ(loader[20], 31u);
  EXPECT_EQ(loader[21], 19u);
  // ASSERT stops at the first wrong long instead of reporting up to 482 of them.
  for (size_t i = 22; i < 504; ++i) ASSERT_EQ(loader[i], 0u) << i;
  for (size_t i = 504; i < 512; ++i) EXPECT_EQ(loader[i], 1u) << i;
}

// RFC 4231 case 2: a short key is zero-padded, so "Jefe" and sixteen bytes of it agree.
TEST(LoaderSignature, IsHmacSha256OfTheZeroPaddedKey) {
  serial::LoaderKey key = {'J', 'e', 'f', 'e'};
  const std::string data = "what do ya want for nothing?";
  uint8_t result[serial::kSignatureSize];
  serial::HmacSha256(key, reinterpret_cast<const uint8_t*>(data.data()), data.size(), result);
  std::string hex;
  for (uint8_t byte : result) hex += "0123456789abcdef"[byte >> 4], hex += "0123456789abcdef"[byte & 15];
  EXPECT_EQ(hex, "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

TEST(LoaderSignature, KeySettingIsThirtyTwoHexDigits) {
  serial::LoaderKey expected = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                                0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54, 0x32, 0x10};
  EXPECT_EQ(serial::ParseLoaderKey("0123456789ABCDEFfedcba9876543210"), expected);
  // The last two have the right length of 32, so they are refused for their characters: a g, and
  // the x of a 0x prefix.
  for (const char* bad : {"", "0123456789ABCDEFfedcba987654321", "0123456789ABCDEFfedcba98765432100",
                          "0123456789ABCDEFfedcba987654321g", "0x23456789ABCDEFfedcba9876543210"})
    EXPECT_EQ(serial::ParseLoaderKey(bad), std::nullopt) << bad;
  unsetenv(serial::kLoaderKeyVariable);
  EXPECT_EQ(serial::LoaderKeySetting(), serial::kDefaultLoaderKey);
  setenv(serial::kLoaderKeyVariable, "not a key", 1);
  // A malformed key yields no key at all; only an unset variable gives the default.
  EXPECT_EQ(serial::LoaderKeySetting(), std::nullopt);
  unsetenv(serial::kLoaderKeyVariable);
}

}  // namespace
