/*
 * Turns decoded messages into answers and diagnostics. Handle passes each message to Dispatch,
 * which sends requests to Answer and notifications to Notice. Edits stamp a document with a number
 * from change_counter_, and CompileNext later compiles whichever open document has a stamp
 * differing from its compiled_change. The feature requests go through ModelFor, which compiles
 * with models first when those in models_ are older than the text, so their positions match what
 * the client sees. The document must be open before a request can name it, and initialize must
 * come before any other request.
 */
#include "tools/vorn-lsp/server.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "tools/vorn-lsp/protocol.h"

namespace lsp {
namespace {

// Protocol enumerations.
constexpr int kSyncIncremental = 2;
constexpr int kSymbolModule = 2, kSymbolField = 8, kSymbolMethod = 6, kSymbolVariable = 13, kSymbolConstant = 14;
constexpr int kCompletionMethod = 2, kCompletionField = 5, kCompletionVariable = 6, kCompletionModule = 9,
              kCompletionKeyword = 14, kCompletionConstant = 21, kCompletionFunction = 3;
constexpr int kHighlightText = 1;
// Single bits, joined with | in the watcher registration: 1 | 2 | 4 gives 7, all three kinds of
// event.
constexpr int kWatchCreate = 1, kWatchChange = 2, kWatchDelete = 4;

// Objects show as modules and labels as fields. A kind without a case of its own, including one
// added later, shows as a variable.
int SymbolKindCode(OutlineKind kind) {
  switch (kind) {
    case OutlineKind::constant:
      return kSymbolConstant;
    case OutlineKind::object:
      return kSymbolModule;
    case OutlineKind::method:
      return kSymbolMethod;
    case OutlineKind::label:
      return kSymbolField;
    default:
      return kSymbolVariable;
  }
}

// Numbers differ from those of SymbolKindCode for the same idea (a method is 2 here and 6 there),
// so the two tables can't be shared. Kinds without a case show as keywords.
int CompletionKindCode(CompletionKind kind) {
  switch (kind) {
    case CompletionKind::constant:
      return kCompletionConstant;
    case CompletionKind::object:
      return kCompletionModule;
    case CompletionKind::method:
      return kCompletionMethod;
    case CompletionKind::label:
      return kCompletionField;
    case CompletionKind::variable:
      return kCompletionVariable;
    case CompletionKind::instruction:
      return kCompletionFunction;
    default:
      return kCompletionKeyword;
  }
}

}  // namespace

std::string UriToPath(const std::string& uri) {
  constexpr std::string_view kFileScheme = "file://";
  if (uri.compare(0, kFileScheme.size(), kFileScheme) != 0) return {};
  std::string path;
  for (size_t i = kFileScheme.size(); i < uri.size(); ++i) {
    // Only a % with two hex digits after it is decoded; "%zz" or a cut-off "%2" at the end stays
    // as written. The check also means stoi below has digits to read and can't throw.
    if (uri[i] == '%' && i + 2 < uri.size() && std::isxdigit(static_cast<unsigned char>(uri[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(uri[i + 2]))) {
      path += static_cast<char>(std::stoi(uri.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      path += uri[i];
    }
  }
  // file://host/path: only the local host's files are ours.
  return path.empty() || path[0] != '/' ? std::string{} : NormalPath(path);
}

// Every character but letters and digits escaped, so that no URI can reach out
// of the folder.
std::string UnsavedPath(const std::string& uri) {
  // The % sign is itself escaped, so two different URIs can't end in the same path. "untitled:A-1"
  // becomes the folder followed by "untitled%3AA%2D1.lumo".
  std::string path = kUnsavedFolder;
  for (unsigned char c : uri) {
    char escape[4];
    std::snprintf(escape, sizeof escape, "%%%02X", c);
    path += std::isalnum(c) ? std::string(1, static_cast<char>(c)) : escape;
  }
  return path + ".lumo";
}

std::string PathToUri(const std::string& path) {
  std::string uri = "file://";
  for (unsigned char c : path) {
    if (std::isalnum(c) || std::strchr("/-._~", c)) {
      uri += static_cast<char>(c);
    } else {
      char escape[4];
      std::snprintf(escape, sizeof escape, "%%%02X", c);
      uri += escape;
    }
  }
  return uri;
}

// Until Configure gets a directory, the library is looked for beside the executable.
Server::Server(SendFunction send)
    : send_(std::move(send)), library_directory_(builder::ExecutableDirectory()) {}

// Writes compact JSON. With the replace handler, bytes that are not valid UTF-8 become replacement
// characters; the default handler would throw, and the answer would be lost.
void Server::Send(const json& message) { send_(message.dump(-1, ' ', false, json::error_handler_t::replace)); }

void Server::SendError(const json& id, int code, const std::string& text) {
  Send({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", text}}}});
}

void Server::Handle(ReadResult message) { Handle(Decode(std::move(message))); }

// A message that could not be decoded has no id to quote, so its error goes out with a null id.
void Server::Handle(const Incoming& message) {
  if (message.error_code) return SendError(nullptr, message.error_code, message.error_text);
  Dispatch(message.message);
}

void Server::Dispatch(const json& message) {
  // Only a whole number or a string counts as an id. A message with an id of another type, such as
  // 1.5 or null, is no request and is refused further down, not taken for a notification.
  const bool is_request =
      message.is_object() && message.contains("id") && (message["id"].is_number_integer() || message["id"].is_string());
  const json id = is_request ? message["id"] : json(nullptr);
  // The client's reply to the vorn-watch registration has a result or an error but no method, so
  // it ends here and gets no answer.
  if (!message.is_object() || !message.contains("method") || !message["method"].is_string()) {
    // A response to a request of ours (we send none) or nonsense.
    if (!(message.is_object() && message.contains("id") && (message.contains("result") || message.contains("error"))))
      SendError(id, kInvalidRequest, "not a request or notification");
    return;
  }
  const std::string method = message["method"];
  const json params = message.value("params", json::object());
  if (!is_request) {
    if (message.contains("id")) return SendError(nullptr, kInvalidRequest, "the id must be a number or a string");
    try {
      Notice(method, params);
    } catch (const std::exception& error) {  // a notification has no answer to carry the error
      Log("vorn-lsp: " + method + ": " + error.what());
    }
    return;
  }
  // Both refusals come before Answer, so no handler runs before initialize or after shutdown. A
  // second shutdown request is refused too.
  if (!initialized_ && method != "initialize") return SendError(id, kServerNotInitialized, "not initialized");
  if (shutdown_) return SendError(id, kInvalidRequest, "the server is shutting down");
  // The two specific handlers must stand before std::exception, their common base. Wrong types or
  // missing keys in the JSON, and the invalid_argument thrown by handlers, become invalid params;
  // the rest, such as DocumentFor's unknown document, becomes an internal error.
  try {
    json result = Answer(method, params);
    // A discarded value marks an unknown method. Null can't serve for that, since it is a proper
    // result: shutdown and a hover over nothing both answer with it.
    if (result.is_discarded()) return SendError(id, kMethodNotFound, "unknown method " + method);
    Send({{"jsonrpc", "2.0"}, {"id", id}, {"result", result}});
  } catch (const json::exception& error) {
    SendError(id, kInvalidParams, error.what());
  } catch (const std::invalid_argument& error) {
    SendError(id, kInvalidParams, error.what());
  } catch (const std::exception& error) {
    SendError(id, kInternalError, error.what());
  }
}

// Gives the result for Dispatch to wrap, and reports failure by throwing. Handlers with the common
// signature sit in the table; those that take other arguments are called by name below it. A new
// request also needs its capability in Initialize, or clients won't send it.
json Server::Answer(const std::string& method, const json& params) {
  if (method == "initialize") return Initialize(params);
  if (method == "shutdown") {
    shutdown_ = true;
    return nullptr;
  }
  if (method == "workspace/symbol") return WorkspaceSymbols(params);
  static const std::map<std::string, json (Server::*)(Document&, const json&)> kDocumentRequests = {
      {"textDocument/hover", &Server::Hover},
      {"textDocument/definition", &Server::Definition},
      {"textDocument/references", &Server::References},
      {"textDocument/documentHighlight", &Server::Highlights},
      {"textDocument/rename", &Server::Rename},
      {"textDocument/prepareRename", &Server::PrepareRename},
      {"textDocument/completion", &Server::Completion},
      {"textDocument/signatureHelp", &Server::Signature},
  };
  auto request = kDocumentRequests.find(method);
  if (request != kDocumentRequests.end()) return (this->*request->second)(DocumentFor(params), params);
  if (method == "textDocument/documentSymbol") return DocumentSymbols(DocumentFor(params));
  if (method == "textDocument/foldingRange") return Folds(DocumentFor(params));
  if (method == "textDocument/semanticTokens/full") return Tokens(DocumentFor(params), params, false);
  if (method == "textDocument/semanticTokens/range") return Tokens(DocumentFor(params), params, true);
  return json(json::value_t::discarded);
}

void Server::Notice(const std::string& method, const json& params) {
  // Comes before the guard, so that exit works even without initialize and after shutdown, when
  // the other notifications are dropped.
  if (method == "exit") exited_ = true;
  if (!initialized_ || shutdown_) return;
  if (method == "initialized" && watch_files_) {
    // The sources and object files of the project, so that a change on disk
    // checks the documents that read them again.
    Send({{"jsonrpc", "2.0"},
          {"id", "vorn-watch"},
          {"method", "client/registerCapability"},
          {"params",
           {{"registrations",
             {{{"id", "vorn-watch"},
               {"method", "workspace/didChangeWatchedFiles"},
               {"registerOptions",
                {{"watchers",
                  {{{"globPattern", "**/*.{lumo,LUMO,obj,OBJ}"}, {"kind", kWatchCreate | kWatchChange | kWatchDelete}}}}}}}}}}}});
  } else if (method == "textDocument/didOpen") {
    Open(params);
  } else if (method == "textDocument/didChange") {
    Change(params);
  } else if (method == "textDocument/didSave") {
    // A save changes no text here, but it stamps the document and those that read it, so they
    // compile again against what is now on disk.
    MarkChanged(DocumentFor(params));
  } else if (method == "textDocument/didClose") {
    Close(params);
  } else if (method == "workspace/didChangeConfiguration") {
    Configure(params.value("settings", json::object()));
  } else if (method == "workspace/didChangeWatchedFiles") {
    FilesChanged(params);
  }
}

// Returns what the server can do; the client sends requests according to this list. The legend's
// order matters, because Tokens sends types and modifiers as numbers that the client looks up in
// it.
json Server::Initialize(const json& params) {
  initialized_ = true;
  if (!params.is_object()) return json::object();
  if (params.contains("initializationOptions") && params["initializationOptions"].is_object())
    Configure(params["initializationOptions"]);
  // If a level of the path is absent, the default false is used, and Notice then registers no
  // watcher.
  const json watched = params.value("/capabilities/workspace/didChangeWatchedFiles/dynamicRegistration"_json_pointer, json(false));
  watch_files_ = watched.is_boolean() && watched.get<bool>();
  json legend = {{"tokenTypes", kSemanticTypeNames}, {"tokenModifiers", kSemanticModifierNames}};
  return {{"capabilities",
           {{"textDocumentSync",
             {{"openClose", true}, {"change", kSyncIncremental}, {"save", {{"includeText", false}}}}},
            {"documentSymbolProvider", true},
            {"workspaceSymbolProvider", true},
            {"hoverProvider", true},
            {"definitionProvider", true},
            {"referencesProvider", true},
            {"documentHighlightProvider", true},
            {"renameProvider", {{"prepareProvider", true}}},
            {"completionProvider", {{"triggerCharacters", {".", "#"}}}},
            {"signatureHelpProvider", {{"triggerCharacters", {"(", ","}}}},
            {"foldingRangeProvider", true},
            {"semanticTokensProvider", {{"legend", legend}, {"full", true}, {"range", true}}}}},
          {"serverInfo", {{"name", kServerName}, {"version", kServerVersion}}}};
}

// Both {"vorn": {"libraryDirectory": d}} and {"vorn.libraryDirectory": d}.
void Server::Configure(const json& settings) {
  if (!settings.is_object()) return;
  const json* directory = nullptr;
  // When both spellings are present, the nested one wins, as it is looked at second.
  if (settings.contains("vorn.libraryDirectory")) directory = &settings["vorn.libraryDirectory"];
  if (settings.contains("vorn") && settings["vorn"].is_object() && settings["vorn"].contains("libraryDirectory"))
    directory = &settings["vorn"]["libraryDirectory"];
  if (!directory || !directory->is_string()) return;
  std::string chosen = directory->get<std::string>();
  library_directory_ = chosen.empty() ? builder::ExecutableDirectory() : chosen;
  // A new library directory can change which files each compile finds, so every open document
  // becomes due again, even if its text is the same.
  for (auto& [uri, document] : documents_) MarkChanged(document);
}

// The reference points into documents_ and holds until that document is closed. An unknown URI
// throws: a request is answered with an error, a notification is logged.
Server::Document& Server::DocumentFor(const json& params) {
  const std::string uri = UriParam(params);
  auto found = documents_.find(uri);
  if (found == documents_.end()) throw std::runtime_error("unknown document " + uri);
  return found->second;
}

// Stamps come from one growing counter and start at 1, so a new document, with both change and
// compiled_change at 0, is not due until this runs. Call it after the new text is in place.
void Server::MarkChanged(Document& document) {
  document.change = ++change_counter_;
  MarkDependents(NormalPath(document.path));
}

// The document at path itself is left out: MarkChanged has stamped it already, and for a change on
// disk the open text counts, not the file. The path must be normalised, as it is compared with the
// normalised paths of the documents and looked up in their trees.
void Server::MarkDependents(const std::string& path) {
  for (auto& [uri, other] : documents_)
    if (NormalPath(other.path) != path && other.tree.contains(path)) other.change = ++change_counter_;
}

void Server::Open(const json& params) {
  const json& item = Member(params, "textDocument");
  const std::string uri = item.at("uri").get<std::string>();
  Document& document = documents_[uri];
  document.uri = uri;
  document.path = UriToPath(uri);
  // A document that is no file (untitled:, and other schemes) has a name of its
  // own, kept apart from every other document's, and no directory: its
  // sub-objects come from the library alone.
  document.unsaved = document.path.empty();
  if (document.unsaved) document.path = UnsavedPath(uri);
  document.version = item.value("version", int64_t{0});
  document.text = SourceText::FromUtf8(item.at("text").get_ref<const std::string&>());
  MarkChanged(document);
}

// Changes with a range replace that range; one without replaces the whole text.
void Server::Change(const json& params) {
  Document& document = DocumentFor(params);
  const json& changes = params.at("contentChanges");
  if (!changes.is_array() || changes.empty()) return;
  // Each change is measured against the text the previous one left, so the order matters and the
  // offsets can't be worked out up front. With "abc", inserting "x" at character 0 and then
  // replacing characters 1 to 2 replaces the "a".
  for (const json& change : changes) {
    SourceText inserted = SourceText::FromUtf8(change.at("text").get_ref<const std::string&>());
    if (change.contains("range")) {
      const json& range = change["range"];
      uint32_t start = OffsetIn(document.text, range.at("start"));
      uint32_t end = OffsetIn(document.text, range.at("end"));
      // A range whose end lies before its start becomes an insertion at the start, so Replaced
      // doesn't get a reversed range.
      document.text = document.text.Replaced(start, std::max(start, end), inserted);
    } else {
      document.text = std::move(inserted);
    }
  }
  const json& identifier = Member(params, "textDocument");
  document.version = identifier.value("version", document.version);
  MarkChanged(document);
}

void Server::Close(const json& params) {
  const std::string uri = UriParam(params);
  // Closing a document that isn't open does nothing. Otherwise it is gone from documents_ before
  // its diagnostics are withdrawn.
  if (!documents_.erase(uri)) return;
  for (auto it = diagnostics_owner_.begin(); it != diagnostics_owner_.end();) {
    // Clears what this document's compile reported on other files as well as what any compile
    // reported on this one. Publish comes before erase because it uses the entry's key.
    if (it->second == uri || it->first == uri) {
      Publish(it->first, json::array());
      it = diagnostics_owner_.erase(it);
    } else {
      ++it;
    }
  }
}

// Marks the open documents that read the changed files; the compiles follow through CompileNext.
// Entries without a usable file URI are skipped one by one, so that one bad entry doesn't lose the
// rest.
void Server::FilesChanged(const json& params) {
  if (!params.contains("changes") || !params["changes"].is_array()) return;
  for (const json& change : params["changes"]) {
    if (!change.is_object() || !change.contains("uri") || !change["uri"].is_string()) continue;
    std::string path = UriToPath(change["uri"].get<std::string>());
    if (path.empty()) continue;
    MarkDependents(path);
    // An object file stands for its source's compile too.
    MarkDependents(NormalPath(builder::ChangeExt(path, "lumo")));
  }
}

bool Server::HasPendingCompile() const {
  for (const auto& [uri, document] : documents_)
    if (document.change != document.compiled_change) return true;
  return false;
}

// Takes the highest stamp among the documents that are due and compiles just that one, so the
// caller can handle waiting messages between compiles. No models are asked for here; ModelFor gets
// them when a request needs them.
bool Server::CompileNext() {
  Document* newest = nullptr;
  for (auto& [uri, document] : documents_)
    if (document.change != document.compiled_change && (!newest || document.change > newest->change))
      newest = &document;
  if (!newest) return false;
  Compile(*newest, false);
  return true;
}

void Server::Publish(const std::string& uri, const json& diagnostics) {
  Send({{"jsonrpc", "2.0"},
        {"method", "textDocument/publishDiagnostics"},
        {"params", {{"uri", uri}, {"diagnostics", diagnostics}}}});
}

// An open document is reported under the exact URI the client gave, so that diagnostics and edits
// land in its editor; other files get a URI built from the path. For an unsaved document this is
// the one way back from its made-up path.
std::string Server::UriOf(const std::string& path) const {
  for (const auto& [uri, document] : documents_)
    if (NormalPath(document.path) == NormalPath(path)) return uri;
  return PathToUri(NormalPath(path));
}

// Does three things with one outcome: publishes the problems by file, renews the tree that
// MarkDependents searches, and, with models, replaces the entries of models_ for the files
// compiled. Documents and their texts must stay as they are until the compile returns, since the
// input holds pointers to them.
void Server::Compile(Document& document, bool with_models) {
  // Set before the compile, so that one that throws isn't picked by CompileNext over and over; the
  // next change makes the document due again.
  document.compiled_change = document.change;
  CompileInput input{document.path, document.unsaved, &document.text, {}, library_directory_, with_models};
  // The open texts are passed by normalised path, so that edits not yet saved are there for the
  // compile of any document that uses them.
  for (const auto& [uri, other] : documents_) input.open[NormalPath(other.path)] = &other.text;
  CompileOutcome outcome = compiles_.Compile(input);

  std::map<std::string, json> diagnostics;  // by URI
  for (const Problem& problem : outcome.problems) {
    json diagnostic = Diagnostic(problem.text, problem.extent, problem.message);
    if (!problem.cause_path.empty()) {
      // The child's error is the first problem.
      diagnostic["relatedInformation"] = {
          {{"location",
            {{"uri", UriOf(problem.cause_path)}, {"range", RangeJson(outcome.problems.front().text, problem.cause_extent)}}},
           {"message", Latin1ToUtf8(problem.cause_message)}}};
    }
    diagnostics[UriOf(problem.path)].push_back(diagnostic);
  }
  document.tree = std::move(outcome.files);
  if (with_models) {
    for (auto& [path, model] : outcome.models) {
      model.uri = UriOf(path);
      models_[path] = std::move(model);
    }
    // Set only when models were made. After a compile without them the stamp stays behind, and
    // ModelFor knows that it must compile again.
    document.modelled_change = document.change;
  }
  // Files this compile published on before and that are clean now are cleared.
  for (auto it = diagnostics_owner_.begin(); it != diagnostics_owner_.end();) {
    // The client keeps a file's list until a new one arrives, so an empty list must be sent. If
    // compiling A once reported an error in B and B now has none, B gets an empty list and A no
    // longer owns it. Files owned by other documents' compiles are left alone.
    if (it->second == document.uri && it->first != document.uri && !diagnostics.contains(it->first)) {
      Publish(it->first, json::array());
      it = diagnostics_owner_.erase(it);
    } else {
      ++it;
    }
  }
  // The document itself gets a list after every compile, empty or not, whoever owned its earlier
  // one.
  if (!diagnostics.contains(document.uri)) {
    diagnostics_owner_.erase(document.uri);
    Publish(document.uri, json::array());
  }
  for (const auto& [uri, list] : diagnostics) {
    // The latest compile to report on a file takes it over, and from then on it is that document's
    // compile, or its closing, that clears it.
    diagnostics_owner_[uri] = document.uri;
    Publish(uri, list);
  }
}

// Feature handlers start here, so that offsets are worked out on the text the client has now. It
// compiles only if the text changed since the last models or none is stored, and the result can
// still be null, which callers must check. The pointer stays valid when models_ gains entries, but
// a later compile of the same path replaces what it points to.
const FileModel* Server::ModelFor(Document& document) {
  if (document.modelled_change != document.change || !models_.contains(NormalPath(document.path)))
    Compile(document, true);
  return ModelOf(document.path);
}

// Sources come from the compiles; an object file known without its source is
// read with the .TXT beside it, once.
const FileModel* Server::ModelOf(const std::string& path) {
  auto found = models_.find(NormalPath(path));
  if (found != models_.end()) return &found->second;
  if (builder::UpperCase(builder::FilePart(path)).ends_with(".OBJ")) {
    // Creates the entry before looking for the .TXT, so that later calls find it and read nothing,
    // even if there was no such file.
    FileModel& model = models_[NormalPath(path)];
    model.path = NormalPath(path);
    model.uri = PathToUri(model.path);
    model.from_object_file = true;
    std::string txt = builder::ChangeExt(path, "TXT");
    // Text that the compiles hold for this name goes before the file on disk.
    if (const std::vector<uint8_t>* kept = compiles_.Kept().Find(txt)) {
      model.txt = *kept;
    } else if (std::optional<std::string> file = builder::FindFile(txt)) {
      // A .TXT that can't be read is no error for the request: the model is kept, with its txt
      // empty.
      try {
        builder::FileText bytes = builder::ReadEditorText(*file, builder::kTextAreaSize).text;
        model.txt.assign(bytes.begin(), bytes.end());
      } catch (const builder::FileError&) {
      }
    }
    return &model;
  }
  return nullptr;
}

// Brings every open document's models up to date before collecting, because those compiles can add
// files to models_. The first project-wide request after an edit may therefore compile several
// documents. Models made from object files are left out, as they have no source text to search or
// edit.
std::vector<const FileModel*> Server::ProjectFiles() {
  for (auto& [uri, document] : documents_) ModelFor(document);
  std::vector<const FileModel*> files;
  for (const auto& [path, model] : models_)
    if (!model.from_object_file) files.push_back(&model);
  return files;
}

// Uses ModelOf, not ModelFor, so a feature that follows a symbol into another file never starts a
// compile halfway through its work. The function holds this server and must not outlive it.
ModelLookup Server::Lookup() {
  return [this](const std::string& path) { return ModelOf(path); };
}

json Server::RangeIn(const FileModel& file, SourceExtent extent) const { return RangeJson(file.text, extent); }

// The extent counts in the text of the place's own file, which may differ from the document the
// request named, so the range is worked out on that file.
json Server::LocationOf(const Place& place) const {
  return {{"uri", place.file->uri}, {"range", RangeIn(*place.file, place.extent)}};
}

json Server::DocumentSymbols(Document& document) {
  const FileModel* model = ModelFor(document);
  json symbols = json::array();
  if (!model) return symbols;
  // A lambda can't call itself by name, so it is handed itself as the second argument to reach
  // nested entries.
  auto entry_json = [&](const OutlineEntry& entry, auto& self) -> json {
    json item = {{"name", entry.name},
                 {"kind", SymbolKindCode(entry.kind)},
                 {"detail", entry.detail},
                 {"range", RangeIn(*model, entry.extent)},
                 {"selectionRange", RangeIn(*model, entry.name_extent)}};
    if (entry.kind == OutlineKind::method) {
      item["children"] = json::array();
      for (const OutlineEntry& child : entry.children) item["children"].push_back(self(child, self));
    }
    return item;
  };
  for (const OutlineEntry& entry : Outline(*model)) symbols.push_back(entry_json(entry, entry_json));
  return symbols;
}

json Server::Hover(Document& document, const json& params) {
  const FileModel* model = ModelFor(document);
  if (!model) return nullptr;
  std::optional<SymbolRef> symbol = SymbolAt(*model, model->text.OffsetOf(PositionFrom(params)), Lookup());
  if (!symbol) return nullptr;
  return {{"contents", {{"kind", "markdown"}, {"value", HoverText(*symbol, *model, Lookup())}}}};
}

json Server::Definition(Document& document, const json& params) {
  const FileModel* model = ModelFor(document);
  if (!model) return nullptr;
  std::optional<SymbolRef> symbol = SymbolAt(*model, model->text.OffsetOf(PositionFrom(params)), Lookup());
  if (!symbol) return nullptr;
  // The prefix is needed: inside the class, plain Definition means the member function. The same
  // goes for the other features with a member of the same name.
  std::optional<Place> place = lsp::Definition(*symbol, Lookup());
  return place ? LocationOf(*place) : json(nullptr);
}

json Server::References(Document& document, const json& params) {
  const FileModel* model = ModelFor(document);
  json locations = json::array();
  if (!model) return locations;
  std::optional<SymbolRef> symbol = SymbolAt(*model, model->text.OffsetOf(PositionFrom(params)), Lookup());
  if (!symbol) return locations;
  // Without the setting, the declaration is included; a value other than true leaves it out. The
  // declaration is recognised by its file and start offset.
  bool with_declaration = params.value("/context/includeDeclaration"_json_pointer, json(true)) == json(true);
  for (const Place& place : lsp::References(*symbol, ProjectFiles(), Lookup())) {
    if (!with_declaration && place.file == symbol->file && place.extent.start == symbol->Get().extent.start) continue;
    locations.push_back(LocationOf(place));
  }
  return locations;
}

json Server::Highlights(Document& document, const json& params) {
  const FileModel* model = ModelFor(document);
  json highlights = json::array();
  if (!model) return highlights;
  for (SourceExtent extent : lsp::Highlights(*model, model->text.OffsetOf(PositionFrom(params))))
    highlights.push_back({{"range", RangeIn(*model, extent)}, {"kind", kHighlightText}});
  return highlights;
}

json Server::PrepareRename(Document& document, const json& params) {
  const FileModel* model = ModelFor(document);
  if (!model) return nullptr;
  uint32_t offset = model->text.OffsetOf(PositionFrom(params));
  std::optional<SymbolRef> symbol = SymbolAt(*model, offset, Lookup());
  // A symbol with an empty extent has no name in the text to replace, so null tells the client
  // that renaming isn't possible here.
  if (!symbol || symbol->Get().extent.finish <= symbol->Get().extent.start) return nullptr;
  for (SourceExtent extent : lsp::Highlights(*model, offset))
    if (offset >= extent.start && offset <= extent.finish) return RangeIn(*model, extent);
  return nullptr;
}

// Only computes the edits; the client applies them, and the new text comes back through didChange.
// A missing name, no symbol at the position and a refusal from the feature all throw
// invalid_argument, so the client gets the reason as the error text.
json Server::Rename(Document& document, const json& params) {
  const FileModel* model = ModelFor(document);
  if (!params.contains("newName") || !params["newName"].is_string())
    throw std::invalid_argument("params.newName is missing or not a string");
  std::optional<SymbolRef> symbol =
      model ? SymbolAt(*model, model->text.OffsetOf(PositionFrom(params)), Lookup()) : std::nullopt;
  if (!symbol) throw std::invalid_argument("no symbol to rename here");
  std::string new_name = params["newName"].get<std::string>();
  RenameResult result = lsp::Rename(*symbol, new_name, ProjectFiles(), Lookup());
  if (!result.refused.empty()) throw std::invalid_argument(result.refused);
  json changes = json::object();
  for (const auto& [uri, places] : result.edits) {
    json edits = json::array();
    for (const Place& place : places) edits.push_back({{"range", RangeIn(*place.file, place.extent)}, {"newText", new_name}});
    changes[uri] = edits;
  }
  return {{"changes", changes}};
}

// Without a model the list is empty, not an error. Calling it complete lets the client narrow it
// down itself while the user types.
json Server::Completion(Document& document, const json& params) {
  const FileModel* model = ModelFor(document);
  json items = json::array();
  if (model)
    for (const CompletionItem& item : lsp::Completion(*model, model->text.OffsetOf(PositionFrom(params)), Lookup()))
      items.push_back({{"label", item.label}, {"kind", CompletionKindCode(item.kind)}, {"detail", item.detail}});
  return {{"isIncomplete", false}, {"items", items}};
}

json Server::Signature(Document& document, const json& params) {
  const FileModel* model = ModelFor(document);
  if (!model) return nullptr;
  std::optional<SignatureHelp> help = SignatureAt(*model, model->text.OffsetOf(PositionFrom(params)), Lookup());
  if (!help) return nullptr;
  json parameters = json::array();
  // Each parameter is given as a pair of offsets into the signature's label, not as text, so the
  // label must go out unchanged.
  for (SourceExtent extent : help->parameters) parameters.push_back({{"label", {extent.start, extent.finish}}});
  json signature = {{"label", help->label}, {"parameters", parameters}};
  if (!help->documentation.empty()) signature["documentation"] = help->documentation;
  return {{"signatures", {signature}}, {"activeSignature", 0}, {"activeParameter", help->active_parameter}};
}

// Relative positions, five numbers a token, as the protocol encodes them; a
// token that spans lines is cut into one per line.
json Server::Tokens(Document& document, const json& params, bool range) {
  const FileModel* model = ModelFor(document);
  json data = json::array();
  if (!model) return {{"data", data}};
  SourceExtent wanted{0, model->text.Size()};
  if (range) {
    const json& extent = Member(params, "range");
    wanted = {OffsetIn(model->text, extent.at("start")), OffsetIn(model->text, extent.at("end"))};
  }
  Position last{0, 0};
  for (const SemanticToken& token : SemanticTokens(*model, wanted)) {
    uint32_t start = token.extent.start;
    while (start < token.extent.finish) {
      uint32_t end = start;
      while (end < token.extent.finish && model->text[end] != kCr) ++end;
      Position from = model->text.PositionOf(start), to = model->text.PositionOf(end);
      // Empty pieces, such as a blank line inside a comment, are not sent. They must not move last
      // either, since the client counts from the last token it received.
      if (to.character > from.character) {
        data.push_back(from.line - last.line);
        data.push_back(from.line == last.line ? from.character - last.character : from.character);
        data.push_back(to.character - from.character);
        data.push_back(static_cast<uint32_t>(token.type));
        data.push_back(token.modifiers);
        last = from;
      }
      // Steps over the line end, so the next piece starts at the first character of the next line.
      start = end + 1;
    }
  }
  return {{"data", data}};
}

json Server::Folds(Document& document) {
  const FileModel* model = ModelFor(document);
  json folds = json::array();
  if (!model) return folds;
  for (const Fold& fold : FoldingRanges(*model)) {
    Position start = model->text.PositionOf(fold.extent.start), end = model->text.PositionOf(fold.extent.finish);
    // A fold within one line has nothing to hide and is dropped.
    if (end.line <= start.line) continue;
    json item = {{"startLine", start.line}, {"endLine", end.line}};
    if (fold.comment) item["kind"] = "comment";
    folds.push_back(item);
  }
  return folds;
}

// Searches the files of all open documents' compiles, not a folder on disk. The range sent is that
// of the name alone, and the file's name serves as the container.
json Server::WorkspaceSymbols(const json& params) {
  std::string query = params.is_object() ? params.value("query", "") : "";
  json symbols = json::array();
  for (const WorkspaceSymbol& found : lsp::WorkspaceSymbols(ProjectFiles(), query))
    symbols.push_back({{"name", found.entry.name},
                       {"kind", SymbolKindCode(found.entry.kind)},
                       {"location", LocationOf({found.file, found.entry.name_extent})},
                       {"containerName", builder::FilePart(found.file->path)}});
  return symbols;
}

}  // namespace lsp
