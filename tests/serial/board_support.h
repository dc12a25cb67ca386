// Simulated boards on pseudo-terminals for the link tests, with every COM port
// pointed into a scratch directory so that no real device is touched.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/serial_port.h"
#include "serial/serial.h"
#include "tests/builder/builder_support.h"

namespace board_support {

using namespace builder_support;

constexpr auto kWaitLimit = std::chrono::seconds(10);

// True once condition holds, false if it did not within the limit.
inline bool WaitFor(const std::function<bool()>& condition) {
  auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// One boardsim process serving a pseudo-terminal linked at link.
class Board {
 public:
  Board(const std::string& link, const std::string& out, const std::vector<std::string>& options) : log_(out + ".log") {
    std::vector<std::string> all = {BOARDSIM_PATH, "--link", link, "--out", out};
    all.insert(all.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& arg : all) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawn(&pid_, BOARDSIM_PATH, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_TRUE(WaitFor([&] { return Exists(link); })) << "boardsim did not start";
  }
  ~Board() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    WaitBounded(pid_);
  }
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;

  std::string Log() const { return ReadBytes(log_); }
  // Waits until the board has said text.
  bool Said(const std::string& text) const {
    return WaitFor([&] { return Log().find(text) != std::string::npos; });
  }

 private:
  std::string log_;
  pid_t pid_ = -1;
};

// What the progress window and the dialogs were asked to show, in order.
class RecordingDisplay : public serial::LinkDisplay {
 public:
  void ShowProgress(std::string_view caption) override { events.push_back("progress " + std::string(caption)); }
  void ShowStatus(std::string_view text) override { events.push_back("status " + std::string(text)); }
  void HideProgress() override { events.push_back("hide"); }
  void ShowError(const std::string& text) override { errors.push_back(text); }
  void ShowInformation(const std::string& text) override { information.push_back(text); }

  std::vector<std::string> events;
  std::vector<std::string> errors;
  std::vector<std::string> information;
};

// A scratch directory holding COM1..COM9 (none of them a device until a board links
// it), and a link on the real serial code.
class BoardsTest : public testing::Test {
 protected:
  BoardsTest() {
    for (int port = 1; port <= serial::kPortCount; ++port) setenv(Variable(port).c_str(), PortPath(port).c_str(), 1);
  }
  ~BoardsTest() override {
    boards_.clear();
    for (int port = 1; port <= serial::kPortCount; ++port) unsetenv(Variable(port).c_str());
  }

  Board& StartBoard(int port, std::vector<std::string> options) {
    boards_.push_back(std::make_unique<Board>(PortPath(port), Output(port), options));
    return *boards_.back();
  }
  std::string PortPath(int port) const { return dir.Dir() + "COM" + std::to_string(port); }
  // What the board on port received: Output(port) + ".loader" and ".ram".
  std::string Output(int port) const { return dir.Dir() + "board" + std::to_string(port); }
  std::string Received(const std::string& path) const {
    WaitFor([&] { return Exists(path); });
    return ReadBytes(path);
  }
  void ExpectPortClosed() const {
    EXPECT_FALSE(link.PortOpen());
    EXPECT_FALSE(device.IsOpen());
  }

  TempDir dir;
  posix::PosixSerialDevice device;
  posix::MonotonicTicks ticks;
  RecordingDisplay display;
  serial::SerialLink link{device, ticks, display, serial::kDefaultLoaderKey};

 private:
  static std::string Variable(int port) { return "VORN_COM" + std::to_string(port); }
  std::vector<std::unique_ptr<Board>> boards_;
};

}  // namespace board_support
