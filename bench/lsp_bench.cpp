// Diagnostics latency of vorn-lsp on a 20,000-line document: the time from
// writing a didChange to reading the publishDiagnostics it causes, through the
// real program on pipes, for a change that compiles and one with an error.
//   lsp_bench [repetitions]
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tools/vorn-lsp/transport.h"

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr int kLines = 20000;
constexpr int kDefaultRepetitions = 20;
constexpr char kUri[] = "file:///tmp/vorn-lsp-bench/Big.lumo";

// Declarations, methods with documentation and bodies, a DAT table, and comment
// lines between the statements up to the wanted length.
std::string Document(int error_line) {
  std::vector<std::string> lines = {"CON"};
  for (int i = 0; i < 300; ++i) lines.push_back("  c" + std::to_string(i) + " = " + std::to_string(i) + " * 3");
  lines.push_back("VAR");
  for (int i = 0; i < 300; ++i) lines.push_back("  long v" + std::to_string(i));
  constexpr int kMethods = 150;
  const int filler = (kLines - 700) / kMethods - 12;
  for (int m = 0; m < kMethods; ++m) {
    lines.push_back("PUB m" + std::to_string(m) + "(a, b) : r | t");
    lines.push_back("'' Method " + std::to_string(m) + " adds and counts.");
    for (int k = 0; k < 4; ++k) {
      lines.push_back("  t := a + b * c" + std::to_string((m + k) % 300));
      lines.push_back("  IF t > 10");
      lines.push_back("    r := t - v" + std::to_string((m * 3 + k) % 300));
    }
    for (int k = 0; k < filler; ++k) lines.push_back("  ' step " + std::to_string(k) + " of the method's notes");
    lines.push_back("  RETURN r");
  }
  lines.push_back("DAT");
  lines.push_back("table  LONG 1, 2, 3, 4");
  while (static_cast<int>(lines.size()) < kLines) lines.push_back("' end notes");
  if (error_line >= 0) lines[error_line] = "  x := := 1";
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

class ServerProcess {
 public:
  explicit ServerProcess(const char* program) {
    int to_server[2], from_server[2];
    if (pipe(to_server) != 0 || pipe(from_server) != 0) std::exit(1);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(to_server[0], STDIN_FILENO);
      dup2(from_server[1], STDOUT_FILENO);
      close(to_server[1]);
      close(from_server[0]);
      execl(program, program, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(to_server[0]);
    close(from_server[1]);
    in_ = to_server[1];
    out_ = from_server[0];
  }
  ~ServerProcess() {
    close(in_);
    waitpid(pid_, nullptr, 0);
  }
  void Send(const json& message) {
    std::string framed = lsp::Frame(message.dump());
    for (size_t at = 0; at < framed.size();) {
      ssize_t written = write(in_, framed.data() + at, framed.size() - at);
      if (written <= 0) std::exit(1);
      at += static_cast<size_t>(written);
    }
  }
  // The next message with the method (or with an id, for an empty method).
  json Wait(const std::string& method) {
    for (;;) {
      lsp::ReadResult result = reader_.Next();
      if (result.status == lsp::ReadStatus::end) {
        std::fprintf(stderr, "vorn-lsp ended\n");
        std::exit(1);
      }
      json message = json::parse(result.body);
      if (method.empty() ? message.contains("id") : message.value("method", "") == method) return message;
    }
  }

 private:
  pid_t pid_;
  int in_, out_;
  lsp::MessageReader reader_{[this](char* bytes, size_t count) {
    ssize_t got = read(out_, bytes, count);
    return got > 0 ? static_cast<size_t>(got) : size_t{0};
  }};
};

void Report(const char* name, std::vector<double> times) {
  std::sort(times.begin(), times.end());
  std::printf("%-30s median %7.2f ms   max %7.2f ms   (%zu changes)\n", name, times[times.size() / 2], times.back(),
              times.size());
}

}  // namespace

int main(int argc, char** argv) {
  int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultRepetitions;
  ServerProcess server(VORN_LSP_PATH);
  server.Send({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", json::object()}});
  server.Wait("");
  server.Send({{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", json::object()}});
  server.Send({{"jsonrpc", "2.0"},
               {"method", "textDocument/didOpen"},
               {"params",
                {{"textDocument", {{"uri", kUri}, {"languageId", "lumo"}, {"version", 1}, {"text", Document(-1)}}}}}});
  json first = server.Wait("textDocument/publishDiagnostics");
  if (!first["params"]["diagnostics"].empty()) {
    std::fprintf(stderr, "the document does not compile: %s\n", first.dump().c_str());
    return 1;
  }
  std::vector<double> clean, failing;
  for (int i = 0; i < repetitions; ++i) {
    for (bool with_error : {false, true}) {
      std::string text = Document(with_error ? kLines - 50 : -1);
      auto start = Clock::now();
      server.Send({{"jsonrpc", "2.0"},
                   {"method", "textDocument/didChange"},
                   {"params",
                    {{"textDocument", {{"uri", kUri}, {"version", 2 + i}}}, {"contentChanges", {{{"text", text}}}}}}});
      json published = server.Wait("textDocument/publishDiagnostics");
      double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      (with_error ? failing : clean).push_back(ms);
      if (published["params"]["diagnostics"].empty() != !with_error) {
        std::fprintf(stderr, "unexpected diagnostics: %s\n", published.dump().c_str());
        return 1;
      }
    }
  }
  std::printf("document: %d lines, %zu bytes\n", kLines, Document(-1).size());
  Report("change that compiles", clean);
  Report("change with an error near the end", failing);
  server.Send({{"jsonrpc", "2.0"}, {"id", 2}, {"method", "shutdown"}});
  server.Wait("");
  server.Send({{"jsonrpc", "2.0"}, {"method", "exit"}});
  return 0;
}
