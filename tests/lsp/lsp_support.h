// A language server in the test's own process, with its messages collected.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tools/vorn-lsp/server.h"

namespace lsp_test {

using lsp::json;

// Each call hands the server one JSON-RPC body through Raw, and what the server sends back is
// parsed and appended to sent_, which Request and Diagnostics search from the newest end.
// Initialize comes first; after Open or Change, CompileAll runs the compiles whose results
// Diagnostics then finds.
class Session {
 public:
  Session() : server_([this](const std::string& body) { sent_.push_back(json::parse(body)); }) {}

  void Raw(const std::string& body) { server_.Handle({lsp::ReadStatus::message, body}); }
  void Notify(const std::string& method, const json& params) {
    Raw(json{{"jsonrpc", "2.0"}, {"method", method}, {"params", params}}.dump());
  }
  json Request(const std::string& method, const json& params) {
    int id = ++last_id_;
    Raw(json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}}.dump());
    // Nothing waits here, so the answer must already be in sent_ when Raw returns.
    for (auto it = sent_.rbegin(); it != sent_.rend(); ++it)
      if (it->contains("id") && (*it)["id"] == id) return *it;
    ADD_FAILURE() << "no answer to " << method;
    return {};
  }
  void Initialize(const std::string& library_directory) {
    Request("initialize", {{"initializationOptions", {{"vorn", {{"libraryDirectory", library_directory}}}}}});
    Notify("initialized", json::object());
  }
  void Open(const std::string& uri, const std::string& text) {
    Notify("textDocument/didOpen",
           {{"textDocument", {{"uri", uri}, {"languageId", "lumo"}, {"version", 1}, {"text", text}}}});
  }
  // One entry without a range replaces the whole document. Open sends version 1, so the first
  // change carries 2; documents share the counter, and each still sees its versions rise.
  void Change(const std::string& uri, const std::string& text) {
    Notify("textDocument/didChange",
           {{"textDocument", {{"uri", uri}, {"version", ++version_}}}, {"contentChanges", {{{"text", text}}}}});
  }
  // Runs every pending compile; returns how many ran.
  int CompileAll() {
    int count = 0;
    while (server_.CompileNext()) ++count;
    return count;
  }
  // The diagnostics last published for uri; null when none were.
  json Diagnostics(const std::string& uri) const {
    for (auto it = sent_.rbegin(); it != sent_.rend(); ++it)
      if (it->value("method", "") == "textDocument/publishDiagnostics" && (*it)["params"]["uri"] == uri)
        return (*it)["params"]["diagnostics"];
    // Null differs from an empty array, which means that a list was published with nothing in it.
    return nullptr;
  }
  std::vector<json>& Sent() { return sent_; }
  lsp::Server& Server() { return server_; }

 private:
  // Declared before server_ so that it is built first and destroyed last: the server's callback
  // appends to it.
  std::vector<json> sent_;
  lsp::Server server_;
  int last_id_ = 0;
  int version_ = 1;
};

// Line and character both count from 0, as in the protocol.
inline json At(const std::string& uri, int line, int character) {
  return {{"textDocument", {{"uri", uri}}}, {"position", {{"line", line}, {"character", character}}}};
}

}  // namespace lsp_test
