// The language server: answers the protocol's requests on one thread, the only
// one that touches the compiler (its state is one object for the whole program).
// It holds the open documents and schedules their compiles; the answers come
// from features.h, on the models the compiles leave.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>

#include "builder/compile.h"
#include "tools/vorn-lsp/compiles.h"
#include "tools/vorn-lsp/features.h"
#include "tools/vorn-lsp/protocol.h"
#include "tools/vorn-lsp/source_text.h"
#include "tools/vorn-lsp/transport.h"

namespace lsp {

using nlohmann::json;

inline constexpr char kServerName[] = "vorn-lsp";
inline constexpr char kServerVersion[] = "0.2.0";

class Server {
 public:
  using SendFunction = std::function<void(const std::string& body)>;
  explicit Server(SendFunction send);

  // One message: requests are answered at once, changes only noted.
  void Handle(const Incoming& message);
  void Handle(ReadResult message);
  // Compiles the open document whose text is newest and not yet compiled, and
  // publishes its diagnostics; false when every document is compiled.
  bool CompileNext();
  bool HasPendingCompile() const;

  bool Exited() const { return exited_; }
  int ExitCode() const { return shutdown_ ? 0 : 1; }

 private:
  struct Document {
    std::string uri;
    std::string path;
    bool unsaved = false;  // no file: path is UnsavedPath(uri)
    SourceText text;
    int64_t version = 0;
    uint64_t change = 0;  // when it last changed, from change_counter_
    uint64_t compiled_change = 0;
    uint64_t modelled_change = 0;   // the change its models were made from
    std::set<std::string> tree;     // every file its last compile read
  };

  void Dispatch(const json& message);
  json Answer(const std::string& method, const json& params);
  void Notice(const std::string& method, const json& params);
  void Send(const json& message);
  void SendError(const json& id, int code, const std::string& text);

  json Initialize(const json& params);
  void Configure(const json& settings);
  void Open(const json& params);
  void Change(const json& params);
  void Close(const json& params);
  void FilesChanged(const json& params);
  void MarkChanged(Document& document);
  // Every open document whose last compile read path compiles again.
  void MarkDependents(const std::string& path);

  // Compiles the document's tree; with models, keeps what the compiler recorded
  // of each file for the features.
  void Compile(Document& document, bool with_models);
  void Publish(const std::string& uri, const json& diagnostics);

  Document& DocumentFor(const json& params);
  // The model of the document, compiled for it first when its text is newer.
  const FileModel* ModelFor(Document& document);
  const FileModel* ModelOf(const std::string& path);
  std::vector<const FileModel*> ProjectFiles();
  ModelLookup Lookup();
  std::string UriOf(const std::string& path) const;
  json RangeIn(const FileModel& file, SourceExtent extent) const;
  json LocationOf(const Place& place) const;

  json DocumentSymbols(Document& document);
  json Hover(Document& document, const json& params);
  json Definition(Document& document, const json& params);
  json References(Document& document, const json& params);
  json Highlights(Document& document, const json& params);
  json Rename(Document& document, const json& params);
  json PrepareRename(Document& document, const json& params);
  json Completion(Document& document, const json& params);
  json Signature(Document& document, const json& params);
  json Tokens(Document& document, const json& params, bool range);
  json Folds(Document& document);
  json WorkspaceSymbols(const json& params);

  SendFunction send_;
  bool initialized_ = false;
  bool shutdown_ = false;
  bool exited_ = false;
  bool watch_files_ = false;  // the client can be asked to watch the sources
  std::string library_directory_;
  std::map<std::string, Document> documents_;  // by URI
  uint64_t change_counter_ = 0;
  // Which compile (by its root document's URI) published each file's diagnostics.
  std::map<std::string, std::string> diagnostics_owner_;
  std::map<std::string, FileModel> models_;  // by path

  TreeCompiler compiles_;
};

// The name a document that is no file compiles under: one for each URI, in a
// folder that no search looks in.
inline constexpr char kUnsavedFolder[] = "/vorn-lsp:unsaved/";
std::string UnsavedPath(const std::string& uri);

// file: URIs and paths, with percent-encoding.
std::string UriToPath(const std::string& uri);
std::string PathToUri(const std::string& path);

}  // namespace lsp
