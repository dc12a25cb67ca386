/*
 * Runs the real link code against simulated boards, each a separate process on its own
 * pseudo-terminal, and checks both ends: the messages, events and selected port on this side, and
 * the bytes and log lines on the board's side. A test starts a board on a port, selects that port
 * and then probes, queries or downloads. Boards run until the fixture is destroyed and the display
 * keeps adding to its lists, so tests with several cases move to a fresh port for each one and
 * look at the last entry. After success and failure alike the port must be closed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>

#include "tests/serial/board_support.h"

namespace {

using namespace board_support;

constexpr char kTerasic[] = "Rotorix 2 - Terasic DE2-115 (9/16 Cogs, 256KB/512KB Hub RAM, Static 50MHz)";

// The seed is fixed and the generator is defined by the standard, so each call gives the same
// image, and a failure can be repeated.
std::unique_ptr<builder::ImageBuffer> PatternImage() {
  auto image = std::make_unique<builder::ImageBuffer>();
  std::mt19937 random(7);
  for (uint8_t& byte : *image) byte = static_cast<uint8_t>(random());
  return image;
}

// Takes the bytes in the host's order, which must be little-endian to match the boards. There is
// no bounds check, so callers first make sure that bytes is long enough.
uint32_t LongAt(const std::string& bytes, size_t index) {
  uint32_t value;
  std::memcpy(&value, bytes.data() + 4 * index, 4);
  return value;
}

std::string Prefix(const builder::ImageBuffer& image, size_t count) {
  return std::string(reinterpret_cast<const char*>(image.data()), count);
}

using LinkAgainstBoards = BoardsTest;

// A line whose last bytes are still on their way when the download ends, which a
// pseudo-terminal itself cannot show.
class UndrainedDevice : public posix::PosixSerialDevice {
 public:
  bool Drain() override { return false; }
};

// COM5 is tried first and then left out of the count down from COM9, which gives 5, 9, 8, 7, 6, 4,
// 3. COM2 and COM1 are not tried, as the search ends at the first board that answers.
TEST_F(LinkAgainstBoards, SearchStartsAtSelectedPortThenCountsDownAndStaysWhereFound) {
  Board& board = StartBoard(3, {"--version", "167"});
  link.SelectPort(5);
  link.QueryHardwareVersion();
  std::vector<std::string> expected = {"progress Hardware"};
  for (int port : {5, 9, 8, 7, 6, 4, 3}) expected.push_back("status Checking COM" + std::to_string(port));
  expected.push_back("hide");
  EXPECT_EQ(display.events, expected);
  EXPECT_EQ(link.SelectedPort(), 3);
  EXPECT_EQ(display.information, std::vector<std::string>{std::string("Hardware found on COM3.\r\r") + kTerasic});
  EXPECT_TRUE(display.errors.empty());
  ExpectPortClosed();
  // The query tells the board to stop and resets it again.
  EXPECT_TRUE(board.Said("told to stop"));
}

// The selection ends at 9, which is neither the port the search started from nor the one with the
// silent board. The progress window must be hidden even though the command aborts.
TEST_F(LinkAgainstBoards, NoHardwareNamesCom9AndSelectsIt) {
  StartBoard(4, {"--fault", "silent"});  // a port that opens but never answers
  link.SelectPort(2);
  EXPECT_THROW(link.QueryHardwareVersion(), builder::CommandAbort);
  EXPECT_EQ(display.errors, std::vector<std::string>{"No hardware found on COM1 through COM9."});
  EXPECT_EQ(display.events.back(), "hide");
  EXPECT_TRUE(display.information.empty());
  EXPECT_EQ(link.SelectedPort(), 9);
  ExpectPortClosed();
}

TEST_F(LinkAgainstBoards, QueryNamesEachVersion) {
  const std::vector<std::pair<int, std::string>> cases = {
      {1, "Rotorix 1"},
      {146, "Rotorix 2 - Meridane Rotorix 1-2-3 FPGA -A7 (12/16 Cogs 512KB/512KB Hub RAM, Static 50MHz)"},
      {167, kTerasic},
      {33, "Unknown"}};
  int port = 1;
  for (const auto& [version, name] : cases) {
    StartBoard(port, {"--version", std::to_string(version)});
    // The boards of earlier cases are still running, so the new port has to be selected for the
    // search to meet it first.
    link.SelectPort(port);
    link.QueryHardwareVersion();
    EXPECT_EQ(link.HardwareVersion(), version);
    EXPECT_EQ(display.information.back(), "Hardware found on COM" + std::to_string(port) + ".\r\r" + name);
    ++port;
  }
}

// The program is 2016 bytes and the trailer 32, together the 2048 bytes the board receives.
// Version 32 gets an HMAC-SHA256 of the program as its trailer, 33 and 34 get eight longs of 1.
TEST_F(LinkAgainstBoards, LoaderIsSignedForVersion32AndMarkedFor33And34) {
  int port = 1;
  for (int version : {32, 33, 34}) {
    Board& board = StartBoard(port, {"--version", std::to_string(version)});
    std::unique_ptr<builder::ImageBuffer> image = PatternImage();
    // Copied before the download, because LoadLoader writes the trailer into the caller's image.
    // The comparison with the image's first 2048 bytes below relies on that.
    const std::string program = Prefix(*image, 2016);
    link.SelectPort(port);
    link.LoadLoader(*image);
    ExpectPortClosed();
    std::string received = Received(Output(port) + ".loader");
    ASSERT_EQ(received.size(), 2048u) << version;
    EXPECT_EQ(received.substr(0, 2016), program) << version;
    EXPECT_EQ(received, Prefix(*image, 2048)) << version;
    if (version == 32) {
      uint8_t signature[serial::kSignatureSize];
      serial::HmacSha256(serial::kDefaultLoaderKey, reinterpret_cast<const uint8_t*>(program.data()), 2016, signature);
      EXPECT_EQ(received.substr(2016), std::string(reinterpret_cast<char*>(signature), sizeof signature));
      EXPECT_TRUE(board.Said("signature correct"));
    } else {
      // Long 504 is at byte 504 * 4 = 2016, right after the program.
      for (size_t i = 504; i < 512; ++i) EXPECT_EQ(LongAt(received, i), 1u) << version;
      EXPECT_TRUE(board.Said("marker correct"));
    }
    ++port;
  }
}

// The loader download takes versions such as 32 to 34 and the RAM download 146 and 167. Here each
// gets versions meant for the other, or for neither, and must abort with the version and port in
// the message.
TEST_F(LinkAgainstBoards, EachDownloadRefusesTheOtherKindOfHardware) {
  struct Case {
    int version;
    bool loader;
  };
  int port = 1;
  for (Case c : {Case{146, true}, Case{167, true}, Case{32, false}, Case{1, false}}) {
    StartBoard(port, {"--version", std::to_string(c.version)});
    link.SelectPort(port);
    std::unique_ptr<builder::ImageBuffer> image = PatternImage();
    EXPECT_THROW(c.loader ? link.LoadLoader(*image) : link.LoadRAM(*image), builder::CommandAbort);
    EXPECT_EQ(display.errors.back(),
              "Invalid Hardware Version " + std::to_string(c.version) + " Found on COM" + std::to_string(port) + ".");
    ExpectPortClosed();
    ++port;
  }
}

TEST_F(LinkAgainstBoards, RamImageGoesOutWholeBehindTheBuiltInLoader) {
  int port = 1;
  // The expected size is the version's hub RAM: 0x80000 is 512KB and 0x40000 is 256KB.
  for (auto [version, ram_size] : {std::pair{146, 0x80000u}, std::pair{167, 0x40000u}}) {
    Board& board = StartBoard(port, {"--version", std::to_string(version)});
    std::unique_ptr<builder::ImageBuffer> image = PatternImage();
    link.SelectPort(port);
    link.LoadRAM(*image);
    ExpectPortClosed();
    std::string loader = Received(Output(port) + ".loader");
    ASSERT_EQ(loader.size(), 2048u);
    for (size_t i = 0; i < serial::kBuiltInLoaderLongs; ++i) {
      // Long 19 carries the RAM size and is set for each download, so it is checked on its own
      // below.
      if (i == 19) continue;
      EXPECT_EQ(LongAt(loader, i), serial::kBuiltInLoader[i]) << i;
    }
    EXPECT_EQ(LongAt(loader, 19), ram_size);
    std::string ram = Received(Output(port) + ".ram");
    EXPECT_EQ(ram.size(), ram_size) << board.Log();
    // Compared outside EXPECT_EQ so that a mismatch does not print images of up to half a
    // megabyte.
    EXPECT_TRUE(ram == Prefix(*image, ram_size)) << version;
    EXPECT_EQ(display.events.back(), "hide");
    EXPECT_TRUE(display.errors.empty());
    ++port;
  }
  // This comes after the version 167 download, which sent 0x40000 in long 19, so the change must
  // have been made in a copy.
  EXPECT_EQ(serial::kBuiltInLoader[19], 0x80000u) << "the table itself is never changed";
}

// A fault in the handshake makes only the probe fail, silently.
TEST_F(LinkAgainstBoards, HandshakeFaultsFailTheProbeSilently) {
  // The messages contain the port, so the order of the cases has to follow the ports given out
  // from COM1 upwards.
  const std::vector<std::pair<std::string, std::string>> cases = {{"silent", "Hardware lost on COM1."},
                                                                  {"wrong-bit", "Hardware lost on COM2."},
                                                                  {"bad-byte", "Checksum error on COM3."}};
  int port = 1;
  for (const auto& [fault, message] : cases) {
    StartBoard(port, {"--fault", fault});
    link.SelectPort(port);
    EXPECT_FALSE(link.ProbeHardware()) << fault;
    // The reason is kept in LastError and not shown, which lets a search pass over ports that
    // fail.
    EXPECT_EQ(link.LastError(), message);
    ExpectPortClosed();
    ++port;
  }
  link.SelectPort(9);  // nothing linked there
  EXPECT_FALSE(link.ProbeHardware());
  EXPECT_EQ(link.LastError(), "Unable to open COM9.");
  EXPECT_TRUE(display.errors.empty());
}

TEST_F(LinkAgainstBoards, DownloadFaultsAreShownAndCloseThePort) {
  const std::vector<std::pair<std::string, std::string>> cases = {{"stall", "Transmit stall on COM1."},
                                                                  {"hangup", "Unable to write to COM2."}};
  int port = 1;
  for (const auto& [fault, message] : cases) {
    // Version 146 is one that LoadRAM accepts, so the command gets past the version check and the
    // fault strikes during the download.
    StartBoard(port, {"--version", "146", "--fault", fault});
    link.SelectPort(port);
    std::unique_ptr<builder::ImageBuffer> image = PatternImage();
    EXPECT_THROW(link.LoadRAM(*image), builder::CommandAbort) << fault;
    EXPECT_EQ(display.errors.back(), message);
    EXPECT_EQ(display.events.back(), "hide");
    ExpectPortClosed();
    ++port;
  }
}

// Each board has a version its download accepts, so all else succeeds and the failed drain alone
// causes the error.
TEST_F(LinkAgainstBoards, BytesNotDrainedAtTheEndOfEitherDownloadAreAStall) {
  StartBoard(1, {"--version", "146"});
  StartBoard(2, {"--version", "33"});
  UndrainedDevice undrained;
  // This link has its own device but shares the fixture's clock and display. The device is
  // declared first because the link refers to it.
  serial::SerialLink undrained_link{undrained, ticks, display, serial::kDefaultLoaderKey};
  std::unique_ptr<builder::ImageBuffer> image = PatternImage();
  undrained_link.SelectPort(1);
  EXPECT_THROW(undrained_link.LoadRAM(*image), builder::CommandAbort);
  EXPECT_EQ(display.errors.back(), "Transmit stall on COM1.");
  undrained_link.SelectPort(2);
  EXPECT_THROW(undrained_link.LoadLoader(*image), builder::CommandAbort);
  EXPECT_EQ(display.errors.back(), "Transmit stall on COM2.");
  EXPECT_EQ(display.events.back(), "hide");
  // ExpectPortClosed looks at the fixture's own link and device, so this device is checked
  // directly.
  EXPECT_FALSE(undrained.IsOpen());
}

}  // namespace
