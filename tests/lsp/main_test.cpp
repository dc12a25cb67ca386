// vorn-lsp as its own program: the reader thread, the compile worker and the exit codes.
#include <gtest/gtest.h>

#include "tests/lsp/server_process.h"

namespace {

using lsp_test::Message;
using lsp_test::Request;
using lsp_test::ServerProcess;
using nlohmann::json;

constexpr char kUri[] = "file:///nonexistent/vorn-lsp-process-test/Big.lumo";

// A long source whose only error, when there is one, is on its last line.
std::string BigSource(int version, bool with_error) {
  std::string text = "CON\n";
  for (int i = 0; i < 5000; ++i)
    text += "  ' note " + std::to_string(i) + " of version " + std::to_string(version) + "\n";
  text += "PUB main\n  RESULT := 1\n";
  if (with_error) text += "  RESULT := := " + std::to_string(version) + "\n";
  return text;
}

void Initialize(ServerProcess& server) {
  server.Send(Request(1, "initialize", json::object()));
  ASSERT_TRUE(server.Next("").contains("result"));
  server.Send(Message("initialized", json::object()));
}

TEST(ServerProcessTest, ChangesThatArriveDuringACompileSupersedeEachOther) {
  ServerProcess server(VORN_LSP_PATH);
  Initialize(server);
  server.Send(Message(
      "textDocument/didOpen",
      {{"textDocument", {{"uri", kUri}, {"languageId", "lumo"}, {"version", 1}, {"text", BigSource(1, true)}}}}));
  constexpr int kChanges = 30;
  // Short changes in one write: they wait together while the long text compiles.
  std::string changes;
  for (int version = 2; version <= kChanges; ++version)
    changes += lsp::Frame(Message("textDocument/didChange",
                                  {{"textDocument", {{"uri", kUri}, {"version", version}}},
                                   {"contentChanges",
                                    {{{"text", version < kChanges ? "PUB main\n  RESULT := := 1\n" : "PUB main\n"}}}}})
                              .dump());
  server.SendBytes(changes);
  // A request behind the changes is answered as well.
  server.Send(Request(2, "textDocument/documentSymbol", {{"textDocument", {{"uri", kUri}}}}));
  int published = 0;
  json last;
  bool answered = false;
  while (!answered || last.is_null() || !last["params"]["diagnostics"].empty()) {
    json message = server.Next();
    ASSERT_FALSE(message.is_null()) << "the server ended";
    if (message.value("method", "") == "textDocument/publishDiagnostics") {
      ++published;
      last = message;
    }
    answered |= message.contains("id") && message["id"] == 2;
  }
  // The last version compiles; fewer compiles ran than there were versions.
  EXPECT_LT(published, kChanges);
  server.Send(Request(3, "shutdown", nullptr));
  EXPECT_TRUE(server.Next("").contains("result"));
  server.Send(Message("exit", nullptr));
  EXPECT_EQ(server.Wait(), 0);
}

TEST(ServerProcessTest, BrokenFramesGetErrorsAndAnInputThatEndsEndsTheServer) {
  ServerProcess server(VORN_LSP_PATH);
  server.SendBytes("Content-Length: nine\r\n\r\n");
  EXPECT_EQ(server.Next("")["error"]["code"], -32700);
  server.SendBytes("Content-Length: 3\r\n\r\n{x}");
  EXPECT_EQ(server.Next("")["error"]["code"], -32700);
  Initialize(server);
  // The input ends without shutdown and exit: the server ends with status 1.
  server.CloseInput();
  EXPECT_TRUE(server.Next().is_null());
  EXPECT_EQ(server.Wait(), 1);
}

}  // namespace
