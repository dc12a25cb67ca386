// vorn-lsp: the language server for Lumo and TWAM on standard input and output.
// A reader thread takes messages off the input as they come, so the client is
// never kept waiting while a compile runs; the main thread answers them and
// compiles only when no message waits, which lets a newer change supersede an
// older one that was not compiled yet.
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <deque>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include "tools/vorn-lsp/protocol.h"
#include "tools/vorn-lsp/server.h"
#include "tools/vorn-lsp/transport.h"

namespace {

constexpr char kUsage[] =
    "usage: vorn-lsp [--help | --version]\n"
    "The language server for Lumo and TWAM: speaks the Language Server Protocol on\n"
    "standard input and output. Editors start it; see man vorn-lsp.\n";

// What the reader has taken off the input and the server has not handled yet.
// Changes of one document that wait side by side are joined, and the reader
// stops taking more while kMaxQueuedBytes wait, so that a client that sends
// faster than the server compiles cannot make it hold unbounded memory.
class MessageQueue {
 public:
  static constexpr size_t kMaxQueuedBytes = 2 * lsp::kMaxBodySize;

  void Push(lsp::Incoming message) {
    {
      std::unique_lock lock(mutex_);
      room_.wait(lock, [this] { return queued_bytes_ < kMaxQueuedBytes; });
      if (!messages_.empty() && lsp::JoinChanges(messages_.back(), message)) {
        queued_bytes_ -= std::min(queued_bytes_, weight_of_back_);
        weight_of_back_ = messages_.back().weight;
      } else {
        messages_.push_back(std::move(message));
        weight_of_back_ = messages_.back().weight;
      }
      queued_bytes_ += weight_of_back_;
    }
    ready_.notify_one();
  }
  void PushEnd() {
    {
      std::lock_guard lock(mutex_);
      ended_ = true;
    }
    ready_.notify_one();
  }
  bool Ended() {
    std::lock_guard lock(mutex_);
    return ended_ && messages_.empty();
  }
  // Waits for a message unless told not to; nullopt when none waits.
  std::optional<lsp::Incoming> Pop(bool wait) {
    std::optional<lsp::Incoming> message;
    {
      std::unique_lock lock(mutex_);
      if (wait) ready_.wait(lock, [this] { return !messages_.empty() || ended_; });
      if (messages_.empty()) return std::nullopt;
      message = std::move(messages_.front());
      messages_.pop_front();
      queued_bytes_ -= std::min(queued_bytes_, message->weight);
      if (messages_.empty()) weight_of_back_ = 0;
    }
    room_.notify_one();
    return message;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_, room_;
  std::deque<lsp::Incoming> messages_;
  size_t queued_bytes_ = 0;
  size_t weight_of_back_ = 0;
  bool ended_ = false;
};

size_t ReadInput(char* bytes, size_t count) {
  for (;;) {
    ssize_t got = read(STDIN_FILENO, bytes, count);
    if (got >= 0) return static_cast<size_t>(got);
    if (errno != EINTR) return 0;
  }
}

bool WriteOutput(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    std::string_view arg = argv[1];
    if (arg == "--version") {
      std::printf("%s %s\n", lsp::kServerName, lsp::kServerVersion);
      return 0;
    }
    std::fputs(kUsage, arg == "--help" ? stdout : stderr);
    return arg == "--help" ? 0 : 2;
  }
  // A client that went away is noticed as a failed write, not as a signal.
  std::signal(SIGPIPE, SIG_IGN);

  MessageQueue queue;
  std::thread reader([&queue] {
    lsp::MessageReader input(ReadInput);
    for (;;) {
      lsp::ReadResult message = input.Next();
      if (message.status == lsp::ReadStatus::end) return queue.PushEnd();
      queue.Push(lsp::Decode(std::move(message)));
    }
  });
  // The reader may be blocked in read() when the server exits.
  reader.detach();

  bool output_open = true;
  lsp::Server server([&output_open](const std::string& body) {
    if (output_open) output_open = WriteOutput(lsp::Frame(body));
  });
  while (output_open && !server.Exited()) {
    std::optional<lsp::Incoming> message = queue.Pop(!server.HasPendingCompile());
    if (!message) {
      if (queue.Ended()) break;
      server.CompileNext();
      continue;
    }
    server.Handle(*message);
  }
  return server.ExitCode();
}
