// vorn-lsp as a separate program on pipes, as an editor runs it.
#pragma once

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "tools/vorn-lsp/transport.h"

namespace lsp_test {

// How the program is started: its working directory, and whether its standard
// error goes into a pipe that nobody reads (else it is the test's own).
struct StartOptions {
  std::string directory;
  bool unread_errors = false;
};

class ServerProcess {
 public:
  explicit ServerProcess(const char* program, const StartOptions& options = {}) {
    int to_server[2], from_server[2], errors[2];
    if (pipe(to_server) != 0 || pipe(from_server) != 0 || pipe(errors) != 0) std::abort();
    pid_ = fork();
    if (pid_ == 0) {
      dup2(to_server[0], STDIN_FILENO);
      dup2(from_server[1], STDOUT_FILENO);
      if (options.unread_errors) dup2(errors[1], STDERR_FILENO);
      close(to_server[1]);
      close(from_server[0]);
      close(errors[0]);
      if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) _exit(126);
      execl(program, program, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(to_server[0]);
    close(from_server[1]);
    close(errors[1]);
    in_ = to_server[1];
    out_ = from_server[0];
    errors_ = errors[0];
  }
  ~ServerProcess() {
    CloseInput();
    close(out_);
    close(errors_);
    Wait();
  }

  pid_t Pid() const { return pid_; }
  // Whether the server's output has something to read within timeout_ms.
  bool Answers(int timeout_ms) {
    pollfd output{out_, POLLIN, 0};
    return poll(&output, 1, timeout_ms) == 1;
  }

  void SendBytes(const std::string& bytes) {
    for (size_t at = 0; at < bytes.size();) {
      // A pipe may take only part of a long message; the loop sends the rest.
      ssize_t written = write(in_, bytes.data() + at, bytes.size() - at);
      if (written <= 0) return;
      at += static_cast<size_t>(written);
    }
  }
  void Send(const nlohmann::json& message) { SendBytes(lsp::Frame(message.dump())); }
  void CloseInput() {
    if (in_ >= 0) close(in_);
    in_ = -1;
  }

  // The next message; a null one when the server's output has ended.
  nlohmann::json Next() {
    lsp::ReadResult result = reader_.Next();
    if (result.status != lsp::ReadStatus::message) return nullptr;
    return nlohmann::json::parse(result.body, nullptr, false);
  }
  // The next message with the method (or, for an empty method, the next answer).
  nlohmann::json Next(const std::string& method) {
    // Messages passed over on the way are dropped, so a later call does not find them.
    for (nlohmann::json message = Next(); !message.is_null(); message = Next())
      if (method.empty() ? message.contains("id") : message.value("method", "") == method) return message;
    return nullptr;
  }
  // The exit status, once the program has ended.
  int Wait() {
    // A child can be reaped only once, so the status is kept for later calls, the destructor's
    // among them. An end by a signal gives -1.
    if (pid_ > 0) {
      int status = 0;
      waitpid(pid_, &status, 0);
      exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      pid_ = -1;
    }
    return exit_code_;
  }

 private:
  pid_t pid_;
  int in_, out_, errors_;
  int exit_code_ = -1;
  lsp::MessageReader reader_{[this](char* bytes, size_t count) {
    ssize_t got = read(out_, bytes, count);
    return got > 0 ? static_cast<size_t>(got) : size_t{0};
  }};
};

inline nlohmann::json Message(const std::string& method, const nlohmann::json& params) {
  return {{"jsonrpc", "2.0"}, {"method", method}, {"params", params}};
}

inline nlohmann::json Request(int id, const std::string& method, const nlohmann::json& params) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}};
}

}  // namespace lsp_test
