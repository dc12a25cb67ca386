// Diagnostics latency of vorn-lsp on a 20,000-line document: the time from
// writing a didChange to reading the publishDiagnostics it causes, through the
// real program on pipes, for a whole new text that compiles, one with an error,
// and a one-character edit of a range (as editors send them); then the memory
// the server holds at most under a flood of whole-text changes.
//   lsp_bench [repetitions]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <fstream>
#include <vector>

#include "tests/lsp/server_process.h"

namespace {

using lsp_test::Message;
using lsp_test::Request;
using lsp_test::ServerProcess;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr int kLines = 20000;
constexpr int kDefaultRepetitions = 20;
constexpr char kUri[] = "file:///tmp/vorn-lsp-bench/Big.lumo";

// Declarations, methods with documentation and bodies, a DAT table, and comment
// lines between the statements up to the wanted length.
std::string Document(int error_line) {
  std::vector<std::string> lines = {"CON"};
  // The constants and variables come first, and their 300 names each are the pool that the method
  // bodies draw from.
  for (int i = 0; i < 300; ++i) lines.push_back("  c" + std::to_string(i) + " = " + std::to_string(i) + " * 3");
  lines.push_back("VAR");
  for (int i = 0; i < 300; ++i) lines.push_back("  long v" + std::to_string(i));
  constexpr int kMethods = 150;
  // Integer division gives 19,300 / 150 = 128, less 12 leaves 116 comment lines in each method.
  const int filler = (kLines - 700) / kMethods - 12;
  for (int m = 0; m < kMethods; ++m) {
    lines.push_back("PUB m" + std::to_string(m) + "(a, b) : r | t");
    lines.push_back("'' Method " + std::to_string(m) + " adds and counts.");
    for (int k = 0; k < 4; ++k) {
      // The remainder keeps the number within the declared names. It matters for the variables
      // below: method 149 with k = 3 gives 450 % 300, so v150.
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
  // A negative number leaves the text valid. Otherwise one line is replaced, not inserted, so the
  // line count stays the same. Index 19,950, which main asks for, falls on a comment line in the
  // body of m147, so no statement is lost.
  if (error_line >= 0) lines[error_line] = "  x := := 1";
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Sorts its own copy. With an even count the median is the upper of the two middle values, the
// 11th smallest of 20. The list must not be empty.
void Report(const char* name, std::vector<double> times) {
  std::sort(times.begin(), times.end());
  std::printf("%-30s median %7.2f ms   max %7.2f ms   (%zu changes)\n", name, times[times.size() / 2], times.back(),
              times.size());
}

}  // namespace

int main(int argc, char** argv) {
  int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultRepetitions;
  ServerProcess server(VORN_LSP_PATH);
  server.Send(Request(1, "initialize", json::object()));
  server.Next("");
  server.Send(Message("initialized", json::object()));
  server.Send(
      Message("textDocument/didOpen",
              {{"textDocument", {{"uri", kUri}, {"languageId", "lumo"}, {"version", 1}, {"text", Document(-1)}}}}));
  json first = server.Next("textDocument/publishDiagnostics");
  if (first.is_null() || !first["params"]["diagnostics"].empty()) {
    std::fprintf(stderr, "the document does not compile: %s\n", first.dump().c_str());
    return 1;
  }
  std::vector<double> clean, failing;
  for (int i = 0; i < repetitions; ++i) {
    for (bool with_error : {false, true}) {
      std::string text = Document(with_error ? kLines - 50 : -1);
      auto start = Clock::now();
      server.Send(Message("textDocument/didChange", {{"textDocument", {{"uri", kUri}, {"version", 2 + i}}},
                                                     {"contentChanges", {{{"text", text}}}}}));
      json published = server.Next("textDocument/publishDiagnostics");
      if (published.is_null()) {
        std::fprintf(stderr, "vorn-lsp ended\n");
        return 1;
      }
      double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      (with_error ? failing : clean).push_back(ms);
      if (published["params"]["diagnostics"].empty() != !with_error) {
        std::fprintf(stderr, "unexpected diagnostics: %s\n", published.dump().c_str());
        return 1;
      }
    }
  }
  // One character typed and taken back, on a line in the middle: the edits a
  // keystroke sends.
  std::vector<double> typed;
  int version = 2 + repetitions;
  for (int i = 0; i < 2 * repetitions; ++i) {
    json range = {{"start", {{"line", kLines / 2}, {"character", 0}}},
                  {"end", {{"line", kLines / 2}, {"character", i % 2 == 0 ? 0 : 1}}}};
    auto start = Clock::now();
    server.Send(Message("textDocument/didChange", {{"textDocument", {{"uri", kUri}, {"version", ++version}}},
                                                   {"contentChanges", {{{"range", range}, {"text", i % 2 == 0 ? "'" : ""}}}}}));
    json published = server.Next("textDocument/publishDiagnostics");
    if (published.is_null()) {
      std::fprintf(stderr, "vorn-lsp ended\n");
      return 1;
    }
    typed.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  // A flood: whole texts sent without waiting, then what the server held at most.
  constexpr int kFlood = 100;
  std::string flood;
  for (int i = 0; i < kFlood; ++i)
    flood += lsp::Frame(Message("textDocument/didChange", {{"textDocument", {{"uri", kUri}, {"version", ++version}}},
                                                            {"contentChanges", {{{"text", Document(-1)}}}}})
                            .dump());
  server.SendBytes(flood);
  server.Send(Request(3, "textDocument/documentSymbol", {{"textDocument", {{"uri", kUri}}}}));
  server.Next("");
  size_t peak_kb = 0;
  std::ifstream status("/proc/" + std::to_string(server.Pid()) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) peak_kb = std::stoul(line.substr(6));

  std::printf("document: %d lines, %zu bytes\n", kLines, Document(-1).size());
  Report("change that compiles", clean);
  Report("change with an error near the end", failing);
  Report("one character typed (a range)", typed);
  std::printf("flood of %d whole texts (%zu MB): the server held at most %zu MB\n", kFlood, flood.size() >> 20,
              peak_kb >> 10);
  server.Send(Request(4, "shutdown", nullptr));
  server.Next("");
  server.Send(Message("exit", nullptr));
  return server.Wait();
}
