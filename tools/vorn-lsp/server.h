// The language server: answers the protocol's requests on one thread, the only
// one that touches the compiler (its state is one object for the whole program).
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
#include "tools/vorn-lsp/outline.h"
#include "tools/vorn-lsp/protocol.h"
#include "tools/vorn-lsp/source_text.h"
#include "tools/vorn-lsp/transport.h"

namespace lsp {

using nlohmann::json;

inline constexpr char kServerName[] = "vorn-lsp";
inline constexpr char kServerVersion[] = "0.1.0";

// A source the features read: an open document or a file from disk.
struct SourceFile {
  std::string uri;
  std::string path;
  bool unsaved = false;  // no file: path is UnsavedPath(uri)
  SourceText text;
  Outline outline;
};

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
  struct Document : SourceFile {
    int64_t version = 0;
    uint64_t change = 0;  // when it last changed, from change_counter_
    uint64_t compiled_change = 0;
    bool outline_current = false;
    // From its last successful compile: the listing and every compiled file's .TXT.
    std::string listing;
    builder::KeptOutputs documentation;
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
  void MarkChanged(Document& document);

  void Compile(Document& document);
  void Publish(const std::string& uri, const json& diagnostics);

  Document& DocumentFor(const json& params);
  const Outline& OutlineOf(Document& document);
  std::optional<std::string> FindSubObject(const SourceFile& file, const std::string& name) const;
  std::optional<SourceFile> LoadFile(const std::string& path) const;

  struct Resolved {
    std::shared_ptr<SourceFile> foreign;  // set when the symbol lies in a sub-object
    const SourceFile* file;
    const OutlineSymbol* symbol;
    const OutlineSymbol* object;  // the obj of obj.method / obj#CONST
  };
  std::optional<Resolved> Resolve(Document& document, const json& params);

  json DocumentSymbols(Document& document);
  json Hover(Document& document, const json& params);
  json Definition(Document& document, const json& params);
  json Completion(Document& document, const json& params);
  std::string HoverText(Document& document, const Resolved& resolved) const;

  SendFunction send_;
  bool initialized_ = false;
  bool shutdown_ = false;
  bool exited_ = false;
  std::string library_directory_;
  std::map<std::string, Document> documents_;  // by URI
  uint64_t change_counter_ = 0;
  // Which compile (by its root document's URI) published each file's diagnostics.
  std::map<std::string, std::string> diagnostics_owner_;

  builder::TextAreas areas_;
  builder::KeptOutputs kept_;
};

// The name a document that is no file compiles under: one for each URI, in a
// folder that no search looks in.
inline constexpr char kUnsavedFolder[] = "/vorn-lsp:unsaved/";
std::string UnsavedPath(const std::string& uri);

// file: URIs and paths, with percent-encoding.
std::string UriToPath(const std::string& uri);
std::string PathToUri(const std::string& path);

// The documentation comments that a .TXT carries after the method's signature line.
std::optional<std::string> MethodDocumentation(const std::vector<uint8_t>& txt, std::string_view method);

}  // namespace lsp
