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
#include <deque>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include "tools/vorn-lsp/server.h"
#include "tools/vorn-lsp/transport.h"

namespace {

constexpr char kUsage[] =
    "usage: vorn-lsp [--help | --version]\n"
    "The language server for Lumo and TWAM: speaks the Language Server Protocol on\n"
    "standard input and output. Editors start it; see man vorn-lsp.\n";

class MessageQueue {
 public:
  void Push(lsp::ReadResult message) {
    {
      std::lock_guard lock(mutex_);
      messages_.push_back(std::move(message));
    }
    ready_.notify_one();
  }
  // Waits for a message unless told not to; nullopt when none waits.
  std::optional<lsp::ReadResult> Pop(bool wait) {
    std::unique_lock lock(mutex_);
    if (wait) ready_.wait(lock, [this] { return !messages_.empty(); });
    if (messages_.empty()) return std::nullopt;
    lsp::ReadResult message = std::move(messages_.front());
    messages_.pop_front();
    return message;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<lsp::ReadResult> messages_;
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
      bool ended = message.status == lsp::ReadStatus::end;
      queue.Push(std::move(message));
      if (ended) return;
    }
  });
  // The reader may be blocked in read() when the server exits.
  reader.detach();

  bool output_open = true;
  lsp::Server server([&output_open](const std::string& body) {
    if (output_open) output_open = WriteOutput(lsp::Frame(body));
  });
  while (output_open && !server.Exited()) {
    std::optional<lsp::ReadResult> message = queue.Pop(!server.HasPendingCompile());
    if (!message) {
      server.CompileNext();
      continue;
    }
    if (message->status == lsp::ReadStatus::end) break;
    server.Handle(*message);
  }
  return server.ExitCode();
}
