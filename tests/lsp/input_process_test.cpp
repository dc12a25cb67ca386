// vorn-lsp as its own program against input that a careless or hostile client
// sends: broken headers, odd JSON, floods, documents that are no files, and a
// standard error that nobody reads.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <filesystem>
#include "tests/lsp/server_process.h"
#include "tests/temp_dir.h"

namespace {

using lsp_test::Message;
using lsp_test::Request;
using lsp_test::ServerProcess;
using nlohmann::json;

void Initialize(ServerProcess& server) {
  server.Send(Request(1, "initialize", json::object()));
  ASSERT_TRUE(server.Next("").contains("result"));
  server.Send(Message("initialized", json::object()));
}

void Open(ServerProcess& server, const std::string& uri, const std::string& text) {
  server.Send(Message("textDocument/didOpen",
                      {{"textDocument", {{"uri", uri}, {"languageId", "lumo"}, {"version", 1}, {"text", text}}}}));
}

// The diagnostics last published for each of the URIs, once each has had some.
std::map<std::string, json> DiagnosticsOf(ServerProcess& server, std::vector<std::string> uris) {
  std::map<std::string, json> published;
  while (published.size() < uris.size()) {
    json message = server.Next("textDocument/publishDiagnostics");
    if (message.is_null()) break;
    published[message["params"]["uri"]] = message["params"]["diagnostics"];
  }
  return published;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
constexpr bool kAddressSanitizer = __has_feature(address_sanitizer);
#else
constexpr bool kAddressSanitizer = false;
#endif

// The most memory the process has held, in bytes.
size_t PeakMemory(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stoul(line.substr(6)) * 1024;
  return 0;
}

TEST(ServerInputTest, ABadHeaderLineCostsOnlyItsOwnMessage) {
  ServerProcess server(VORN_LSP_PATH);
  server.SendBytes("not a header line\r\nContent-Length: 2\r\n\r\n{}");
  EXPECT_EQ(server.Next("")["error"]["code"], -32700);
  Initialize(server);
}

TEST(ServerInputTest, ALoneSurrogateIsAReplacementCharacter) {
  ServerProcess server(VORN_LSP_PATH);
  Initialize(server);
  constexpr char kUri[] = "file:///nonexistent/vorn-lsp-input-test/Odd.lumo";
  // Written by hand: a JSON library would not write the lone half.
  std::string open = R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":")" +
                     std::string(kUri) + R"(","languageId":"lumo","version":1,"text":"PUB main\n  ' half \ud83d of a pair \\ud800 stays text\n"}}})";
  server.SendBytes(lsp::Frame(open));
  // The diagnostics first: waiting for the answer would pass over them when they come before it.
  EXPECT_TRUE(DiagnosticsOf(server, {kUri})[kUri].empty());
  server.Send(Request(2, "textDocument/documentSymbol", {{"textDocument", {{"uri", kUri}}}}));
  json answer = server.Next("");
  ASSERT_TRUE(answer.contains("result")) << answer.dump();
  EXPECT_EQ(answer["result"][0]["name"], "main");
}

TEST(ServerInputTest, APositionBeyondThirtyTwoBitsIsRefused) {
  ServerProcess server(VORN_LSP_PATH);
  Initialize(server);
  constexpr char kUri[] = "file:///nonexistent/vorn-lsp-input-test/Far.lumo";
  Open(server, kUri, "CON\n  X = 5\nPUB main\n");
  int id = 10;
  // 2^32 + 1 would wrap round to line 1, where X is.
  for (json line : {json(4294967297.0), json(4294967297u), json(-1), json(1.5)}) {
    server.Send(Request(id, "textDocument/hover",
                        {{"textDocument", {{"uri", kUri}}}, {"position", {{"line", line}, {"character", 2}}}}));
    json answer = server.Next("");
    EXPECT_EQ(answer["id"], id++);
    EXPECT_EQ(answer["error"]["code"], -32602) << line << ": " << answer.dump();
  }
  server.Send(Request(id, "textDocument/hover",
                      {{"textDocument", {{"uri", kUri}}}, {"position", {{"line", 1.0}, {"character", 2}}}}));
  EXPECT_TRUE(server.Next("")["result"].is_object());
}

TEST(ServerInputTest, AnUnreadStandardErrorDoesNotStopTheServer) {
  ServerProcess server(VORN_LSP_PATH, {.directory = "", .unread_errors = true});
  Initialize(server);
  // Each change of a document that is not open is noted on standard error, far
  // more than a pipe holds.
  for (int i = 0; i < 3000; ++i)
    server.Send(Message("textDocument/didChange",
                        {{"textDocument", {{"uri", "file:///nonexistent/not-open-" + std::to_string(i) + ".lumo"}}},
                         {"contentChanges", json::array()}}));
  server.Send(Request(2, "shutdown", nullptr));
  ASSERT_TRUE(server.Answers(20000)) << "the server stopped";
  EXPECT_TRUE(server.Next("").contains("result"));
}

TEST(ServerInputTest, AFloodOfChangesIsJoinedAndBounded) {
  ServerProcess server(VORN_LSP_PATH);
  Initialize(server);
  constexpr char kUri[] = "file:///nonexistent/vorn-lsp-input-test/Flood.lumo";
  Open(server, kUri, "PUB main\n");
  // Smaller where a checked build parses every byte slowly: the joining is the same.
  constexpr size_t kChangeSize = kAddressSanitizer ? 4 << 20 : 20 << 20;
  constexpr int kChanges = 30;
  const std::string filler(kChangeSize, 'x');
  for (int version = 2; version <= kChanges + 1; ++version) {
    std::string text = version == kChanges + 1 ? "PUB main\n  RESULT := := 1\n" : "' " + filler + "\n";
    server.Send(Message("textDocument/didChange", {{"textDocument", {{"uri", kUri}, {"version", version}}},
                                                   {"contentChanges", {{{"text", text}}}}}));
  }
  // The last change is the one that counts.
  for (json diagnostics = DiagnosticsOf(server, {kUri})[kUri];; diagnostics = DiagnosticsOf(server, {kUri})[kUri]) {
    ASSERT_TRUE(diagnostics.is_array());
    if (!diagnostics.empty() && diagnostics[0]["message"] != "x") {
      if (diagnostics[0]["range"]["start"]["line"] == 1) break;
    }
  }
  // Far less than the 600 MB sent. Under AddressSanitizer freed memory is held
  // back for a while on purpose, so the figure says nothing there.
  if (!kAddressSanitizer) {
    EXPECT_LT(PeakMemory(server.Pid()), size_t{300} << 20);
  }
}

TEST(ServerInputTest, DocumentsThatAreNoFilesAreKeptApartAndHaveNoDirectory) {
  test_temp::TempDir temp;
  const std::string folder = temp.path().string();
  std::ofstream(folder + "/Kid.lumo") << "PUB go\n";
  ServerProcess server(VORN_LSP_PATH, {.directory = folder});
  Initialize(server);
  Open(server, "untitled:Untitled-1", "PUB main\n  RESULT := := 1\n");
  Open(server, "untitled:Untitled-2", "PUB main\n  RESULT := 1\n");
  // Kid.lumo in the server's working directory is not this document's sub-object.
  Open(server, "untitled:Untitled-3", "OBJ\n  kid : \"Kid\"\nPUB main\n  kid.go\n");
  std::map<std::string, json> published =
      DiagnosticsOf(server, {"untitled:Untitled-1", "untitled:Untitled-2", "untitled:Untitled-3"});
  ASSERT_EQ(published["untitled:Untitled-1"].size(), 1u);
  EXPECT_EQ(published["untitled:Untitled-1"][0]["range"]["start"]["line"], 1);
  EXPECT_TRUE(published["untitled:Untitled-2"].empty());
  ASSERT_EQ(published["untitled:Untitled-3"].size(), 1u);
  EXPECT_EQ(published["untitled:Untitled-3"][0]["message"], "Cannot find .lumo or .obj file for Kid");
}

}  // namespace
