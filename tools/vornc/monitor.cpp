/*
 * Relays bytes between a serial device and the standard streams in one thread. A poll loop copies
 * device bytes to standard output unchanged, while standard input is gathered into lines and sent
 * with the chosen line end. Losing the device closes it and starts timed reopening attempts
 * without ending the loop. Signals only set a flag that the loop tests, so each way out of it
 * returns normally and the terminal settings are put back.
 */
#include "tools/vornc/monitor.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>

#include "platform/posix/serial_port.h"

namespace vornc {
namespace {

constexpr char kQuitCharacter = 0x1D;  // Ctrl+]
// After the end of input, what the board still answers is shown for this long.
constexpr uint64_t kEndOfInputGraceMs = 500;
// How often a stop asked for by a signal is noticed.
constexpr int kSignalCheckMs = 200;
constexpr size_t kChunk = 4096;

// The handler does nothing but set this flag, as little else is permitted in a signal handler.
volatile sig_atomic_t g_stop = 0;

void OnSignal(int) { g_stop = 1; }

uint64_t Now() { return posix::MonotonicTicks().Milliseconds(); }

void Tell(const std::string& text) { std::fprintf(stderr, "vornc: %s\n", text.c_str()); }

// Short writes are resumed: if 1000 of 4096 bytes are taken, the loop goes on with the other 3096.
// A result of zero counts as failure, so it cannot spin.
bool WriteAll(int fd, const char* bytes, size_t count) {
  while (count > 0) {
    ssize_t written = write(fd, bytes, count);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    count -= static_cast<size_t>(written);
  }
  return true;
}

// A terminal on standard input keeps its line editing; Ctrl+] is made a second
// end of line, so that it arrives at once and ends the monitor.
class QuitKeyOnTerminal {
 public:
  QuitKeyOnTerminal() {
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved_) != 0) return;
    termios line = saved_;
    line.c_cc[VEOL] = kQuitCharacter;
    active_ = tcsetattr(STDIN_FILENO, TCSANOW, &line) == 0;
  }
  ~QuitKeyOnTerminal() {
    if (active_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
  }
  QuitKeyOnTerminal(const QuitKeyOnTerminal&) = delete;
  QuitKeyOnTerminal& operator=(const QuitKeyOnTerminal&) = delete;

 private:
  termios saved_{};
  // Set only once the change took effect, so the destructor never applies settings that were not
  // read.
  bool active_ = false;
};

class MonitorSession {
 public:
  explicit MonitorSession(const MonitorOptions& options) : options_(options) {}

  bool Start() {
    if (!line_.OpenPath(options_.device, options_.baud)) {
      Tell(line_.OpenError());
      return false;
    }
    Tell("monitor on " + options_.device + " at " + std::to_string(options_.baud) + " baud, lines sent with " +
         std::string(serial::LineEndName(options_.line_end)) + "; Ctrl+] or end of input ends it");
    return true;
  }

  void Run() {
    uint64_t input_ended_at = 0;
    while (!g_stop) {
      // Tested once per pass, so the end can come late: with an idle open line and 200 ms waits,
      // the 500 ms are seen to be over at about 600 ms.
      if (input_ended_ && Now() - input_ended_at >= kEndOfInputGraceMs) return;
      // A descriptor of -1 makes poll skip the entry; an input at its end would otherwise stay
      // ready and keep the loop spinning.
      pollfd fds[2] = {{input_ended_ ? -1 : STDIN_FILENO, POLLIN, 0}, {line_.Descriptor(), POLLIN, 0}};
      // The result can be ignored: on a timeout or an interrupted call both revents are still
      // zero. The timeout also covers a signal landing between the test of g_stop and this call.
      poll(fds, 2, line_.IsOpen() ? kSignalCheckMs : static_cast<int>(serial::kReopenIntervalMs));
      if (fds[1].revents != 0 && !CopyFromLine(fds[1].revents)) return;
      if (!line_.IsOpen()) Reopen();
      if (fds[0].revents != 0 && !input_ended_ && !ReadInput()) {
        input_ended_ = true;
        input_ended_at = Now();
        if (quit_) return;
      }
    }
  }

 private:
  // False when standard output is gone.
  bool CopyFromLine(short events) {
    char buffer[kChunk];
    if (events & POLLIN) {
      long count = line_.Read(reinterpret_cast<uint8_t*>(buffer), sizeof buffer);
      if (count > 0) return WriteAll(STDOUT_FILENO, buffer, static_cast<size_t>(count));
      if (count < 0) return Lost(), true;
    }
    // Reached only when no bytes were read, so data still waiting at a hangup is copied out first.
    if (events & (POLLHUP | POLLERR | POLLNVAL)) Lost();
    return true;
  }

  void Lost() {
    line_.Close();
    Tell(options_.device + ": gone (closed or unplugged); waiting for it to return");
    next_try_ = Now() + serial::kReopenIntervalMs;
  }

  void Reopen() {
    if (Now() < next_try_) return;
    next_try_ = Now() + serial::kReopenIntervalMs;
    if (line_.OpenPath(options_.device, options_.baud)) Tell(options_.device + ": back");
  }

  // False at the end of input or on the quit key.
  bool ReadInput() {
    char buffer[kChunk];
    ssize_t count = read(STDIN_FILENO, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) return true;
    if (count <= 0) {
      // A last line without a newline is still sent, with a line end added.
      if (!pending_.empty()) SendLine(pending_);
      pending_.clear();
      return false;
    }
    for (char c : std::string_view(buffer, static_cast<size_t>(count))) {
      // Text typed before the key on the same line is dropped, not sent.
      if (c == kQuitCharacter) {
        quit_ = true;
        return false;
      }
      if (c != '\n') {
        pending_ += c;
        continue;
      }
      if (!pending_.empty() && pending_.back() == '\r') pending_.pop_back();
      SendLine(pending_);
      pending_.clear();
    }
    return true;
  }

  void SendLine(std::string text) {
    if (!line_.IsOpen()) {
      Tell("not sent, " + options_.device + " is gone: " + text);
      return;
    }
    text += serial::LineEndBytes(options_.line_end);
    long sent = line_.Write(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    if (sent < 0) Lost();
    else if (static_cast<size_t>(sent) < text.size())
      Tell(options_.device + ": transmit stall, the line was cut short");
  }

  // Held by reference, so the caller's options must outlive the session.
  const MonitorOptions& options_;
  posix::PosixSerialDevice line_;
  std::string pending_;
  uint64_t next_try_ = 0;
  bool input_ended_ = false;
  bool quit_ = false;
};

void CatchSignals() {
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  // With SIGPIPE ignored, writing to a closed pipe fails in WriteAll and Run returns, instead of
  // the process being killed.
  signal(SIGPIPE, SIG_IGN);
}

}  // namespace

int Monitor(const MonitorOptions& options) {
  MonitorSession session(options);
  if (!session.Start()) return 1;
  // Comes before the terminal is changed, so that a caught signal cannot end the process with the
  // altered settings left behind.
  CatchSignals();
  QuitKeyOnTerminal quit_key;
  session.Run();
  return 0;
}

}  // namespace vornc
