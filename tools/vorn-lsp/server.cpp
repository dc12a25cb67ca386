#include "tools/vorn-lsp/server.h"

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <stdexcept>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace lsp {
namespace {

// Protocol enumerations.
constexpr int kSeverityError = 1;
constexpr int kSyncFull = 1;
constexpr int kSymbolModule = 2, kSymbolMethod = 6, kSymbolField = 8, kSymbolVariable = 13, kSymbolConstant = 14;
constexpr int kCompletionMethod = 2, kCompletionField = 5, kCompletionVariable = 6, kCompletionModule = 9,
              kCompletionKeyword = 14, kCompletionConstant = 21;

// Symbol types of the listing's lines.
constexpr unsigned kListedConstant = 0x4A, kListedFloat = 0x4B, kListedObject = 0x57, kListedObjConstant = 0x59,
                   kListedObjFloat = 0x5A;

std::string Normal(const std::string& path) {
  return path.empty() ? path : std::filesystem::path(path).lexically_normal().string();
}

json PositionJson(const SourceText& text, uint32_t offset) {
  Position position = text.PositionOf(offset);
  return {{"line", position.line}, {"character", position.character}};
}

json RangeJson(const SourceText& text, Extent extent) {
  return {{"start", PositionJson(text, extent.start)},
          {"end", PositionJson(text, std::max(extent.start, extent.finish))}};
}

// A line or character: a whole number that fits the protocol's unsigned
// integers. A float is converted only when it is one, since converting any
// other is undefined.
uint32_t Coordinate(const json& position, const char* name) {
  const json& value = position.at(name);
  if (value.is_number_unsigned() && value.get<uint64_t>() <= UINT32_MAX) return value.get<uint32_t>();
  if (value.is_number_float()) {
    double number = value.get<double>();
    if (number >= 0 && number <= UINT32_MAX && number == std::floor(number)) return static_cast<uint32_t>(number);
  }
  throw std::invalid_argument(std::string("the position's ") + name + " is not a whole number from 0 to 4294967295");
}

Position PositionFrom(const json& params) {
  const json& position = params.at("position");
  return {Coordinate(position, "line"), Coordinate(position, "character")};
}

// Serves the open documents' text in place of their files, everything else from disk.
class DocumentBuffer : public builder::TextBuffer {
 public:
  explicit DocumentBuffer(const std::map<std::string, const SourceText*>& open) : open_(open) {}

  void LoadEditorFile(const std::string& path) override {
    auto found = open_.find(Normal(path));
    if (found != open_.end()) {
      text_ = found->second->Data();
    } else {
      disk_.LoadEditorFile(path);
      text_ = disk_.CompilerText();
    }
    name_ = path;
  }
  const uint8_t* CompilerText() override { return text_; }
  const std::string& CurrentFileName() const override { return name_; }

 private:
  const std::map<std::string, const SourceText*>& open_;
  builder::PlainTextBuffer disk_;
  const uint8_t* text_ = disk_.CompilerText();
  std::string name_;
};

class KeepReport : public builder::ErrorReporter {
 public:
  void ReportError(const builder::ErrorReport& report) override {
    error = report;
    if (report.source)
      source.assign(report.source, report.source + std::strlen(reinterpret_cast<const char*>(report.source)));
  }
  std::optional<builder::ErrorReport> error;
  std::vector<uint8_t> source;  // the report's text, which the next compile overwrites
};

json Diagnostic(const SourceText& text, Extent extent, const std::string& message) {
  return {{"range", RangeJson(text, extent)},
          {"severity", kSeverityError},
          {"source", "vorn"},
          {"message", Latin1ToUtf8(message)}};
}

struct Listed {
  unsigned type;
  uint32_t value;
};

// The listing's "TYPE: tt   VALUE: vvvvvvvv   NAME: name" line for a name (with its suffix bytes).
std::optional<Listed> FindListed(std::string_view listing, std::string_view name) {
  constexpr std::string_view kNameField = "   NAME: ";
  size_t at = 0;
  while ((at = listing.find(kNameField, at)) != std::string_view::npos) {
    size_t name_start = at + kNameField.size();
    size_t line_end = listing.find('\r', name_start);
    if (line_end == std::string_view::npos) line_end = listing.size();
    size_t line_start = listing.rfind('\r', at);
    line_start = line_start == std::string_view::npos ? 0 : line_start + 1;
    at = line_end;
    if (listing.substr(name_start, line_end - name_start) != name) continue;
    unsigned type = 0;
    uint32_t value = 0;
    if (std::sscanf(std::string(listing.substr(line_start, name_start - line_start)).c_str(),
                    "TYPE: %x VALUE: %" SCNx32, &type, &value) == 2)
      return Listed{type, value};
  }
  return std::nullopt;
}

std::string ConstantValue(Listed listed) {
  char text[64];
  if (listed.type == kListedFloat || listed.type == kListedObjFloat) {
    float number;
    std::memcpy(&number, &listed.value, sizeof number);
    std::snprintf(text, sizeof text, "%g ($%08" PRIX32 ")", static_cast<double>(number), listed.value);
  } else {
    std::snprintf(text, sizeof text, "%" PRId32 " ($%" PRIX32 ")", static_cast<int32_t>(listed.value), listed.value);
  }
  return text;
}

int SymbolKindCode(SymbolKind kind) {
  switch (kind) {
    case SymbolKind::constant:
      return kSymbolConstant;
    case SymbolKind::object:
      return kSymbolModule;
    case SymbolKind::method:
      return kSymbolMethod;
    case SymbolKind::label:
      return kSymbolField;
    default:
      return kSymbolVariable;
  }
}

int CompletionKindCode(SymbolKind kind) {
  switch (kind) {
    case SymbolKind::constant:
      return kCompletionConstant;
    case SymbolKind::object:
      return kCompletionModule;
    case SymbolKind::method:
      return kCompletionMethod;
    case SymbolKind::label:
      return kCompletionField;
    default:
      return kCompletionVariable;
  }
}

const char* Designator(const OutlineSymbol& symbol) {
  switch (symbol.kind) {
    case SymbolKind::constant:
      return "CON";
    case SymbolKind::variable:
      return "VAR";
    case SymbolKind::object:
      return "OBJ";
    case SymbolKind::method:
      return symbol.is_public ? "PUB" : "PRI";
    case SymbolKind::label:
      return "DAT";
    case SymbolKind::parameter:
      return "parameter";
    case SymbolKind::result:
      return "result";
    case SymbolKind::local:
      return "local";
  }
  return "";
}

std::string Declaration(const SourceFile& file, const OutlineSymbol& symbol) {
  std::string_view line = file.text.View().substr(symbol.extent.start, symbol.extent.finish - symbol.extent.start);
  return Latin1ToUtf8(line.substr(0, line.find('\r')));
}

}  // namespace

std::string UriToPath(const std::string& uri) {
  constexpr std::string_view kFileScheme = "file://";
  if (uri.compare(0, kFileScheme.size(), kFileScheme) != 0) return {};
  std::string path;
  for (size_t i = kFileScheme.size(); i < uri.size(); ++i) {
    if (uri[i] == '%' && i + 2 < uri.size() && std::isxdigit(static_cast<unsigned char>(uri[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(uri[i + 2]))) {
      path += static_cast<char>(std::stoi(uri.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      path += uri[i];
    }
  }
  // file://host/path: only the local host's files are ours.
  return path.empty() || path[0] != '/' ? std::string{} : Normal(path);
}

// Every character but letters and digits escaped, so that no URI can reach out
// of the folder.
std::string UnsavedPath(const std::string& uri) {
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

std::optional<std::string> MethodDocumentation(const std::vector<uint8_t>& txt, std::string_view method) {
  std::string_view text(reinterpret_cast<const char*>(txt.data()), txt.size());
  std::vector<std::string_view> lines;
  for (size_t start = 0; start <= text.size();) {
    size_t end = std::min(text.find('\r', start), text.size());
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  auto is_rule = [](std::string_view line) { return !line.empty() && line.find_first_not_of('_') == line.npos; };
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    std::string_view pub = lines[i + 1];
    if (!is_rule(lines[i]) || pub.substr(0, 5) != "PUB  ") continue;
    std::string_view name = pub.substr(5, pub.find_first_of("( :", 5) - 5);
    if (!SameName(name, method)) continue;
    std::string documentation;
    size_t end = i + 2;
    while (end < lines.size() && !is_rule(lines[end])) ++end;
    if (end < lines.size()) --end;  // the empty line before the next rule
    for (size_t k = i + 2; k < end; ++k) documentation += std::string(lines[k]) + "\n";
    while (!documentation.empty() && documentation.back() == '\n') documentation.pop_back();
    return Latin1ToUtf8(documentation);
  }
  return std::nullopt;
}

Server::Server(SendFunction send)
    : send_(std::move(send)), library_directory_(builder::ExecutableDirectory()), areas_(*GetCompilerData()) {}

void Server::Send(const json& message) { send_(message.dump(-1, ' ', false, json::error_handler_t::replace)); }

void Server::SendError(const json& id, int code, const std::string& text) {
  Send({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", text}}}});
}

void Server::Handle(ReadResult message) { Handle(Decode(std::move(message))); }

void Server::Handle(const Incoming& message) {
  if (message.error_code) return SendError(nullptr, message.error_code, message.error_text);
  Dispatch(message.message);
}

void Server::Dispatch(const json& message) {
  const bool is_request =
      message.is_object() && message.contains("id") && (message["id"].is_number_integer() || message["id"].is_string());
  const json id = is_request ? message["id"] : json(nullptr);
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
  if (!initialized_ && method != "initialize") return SendError(id, kServerNotInitialized, "not initialized");
  if (shutdown_) return SendError(id, kInvalidRequest, "the server is shutting down");
  try {
    json result = Answer(method, params);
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

json Server::Answer(const std::string& method, const json& params) {
  if (method == "initialize") return Initialize(params);
  if (method == "shutdown") {
    shutdown_ = true;
    return nullptr;
  }
  if (method == "textDocument/documentSymbol") return DocumentSymbols(DocumentFor(params));
  if (method == "textDocument/hover") return Hover(DocumentFor(params), params);
  if (method == "textDocument/definition") return Definition(DocumentFor(params), params);
  if (method == "textDocument/completion") return Completion(DocumentFor(params), params);
  return json(json::value_t::discarded);
}

void Server::Notice(const std::string& method, const json& params) {
  if (method == "exit") exited_ = true;
  if (!initialized_ || shutdown_) return;
  if (method == "textDocument/didOpen") Open(params);
  else if (method == "textDocument/didChange") Change(params);
  else if (method == "textDocument/didSave") MarkChanged(DocumentFor(params));
  else if (method == "textDocument/didClose") Close(params);
  else if (method == "workspace/didChangeConfiguration") Configure(params.value("settings", json::object()));
}

json Server::Initialize(const json& params) {
  initialized_ = true;
  if (params.contains("initializationOptions") && params["initializationOptions"].is_object())
    Configure(params["initializationOptions"]);
  return {{"capabilities",
           {{"textDocumentSync", {{"openClose", true}, {"change", kSyncFull}, {"save", {{"includeText", false}}}}},
            {"documentSymbolProvider", true},
            {"hoverProvider", true},
            {"definitionProvider", true},
            {"completionProvider", {{"triggerCharacters", {".", "#"}}}}}},
          {"serverInfo", {{"name", kServerName}, {"version", kServerVersion}}}};
}

// Both {"vorn": {"libraryDirectory": d}} and {"vorn.libraryDirectory": d}.
void Server::Configure(const json& settings) {
  if (!settings.is_object()) return;
  const json* directory = nullptr;
  if (settings.contains("vorn.libraryDirectory")) directory = &settings["vorn.libraryDirectory"];
  if (settings.contains("vorn") && settings["vorn"].is_object() && settings["vorn"].contains("libraryDirectory"))
    directory = &settings["vorn"]["libraryDirectory"];
  if (!directory || !directory->is_string()) return;
  std::string chosen = directory->get<std::string>();
  library_directory_ = chosen.empty() ? builder::ExecutableDirectory() : chosen;
  for (auto& [uri, document] : documents_) MarkChanged(document);
}

Server::Document& Server::DocumentFor(const json& params) {
  const std::string uri = params.at("textDocument").at("uri").get<std::string>();
  auto found = documents_.find(uri);
  if (found == documents_.end()) throw std::runtime_error("unknown document " + uri);
  return found->second;
}

void Server::MarkChanged(Document& document) {
  document.change = ++change_counter_;
  document.outline_current = false;
}

void Server::Open(const json& params) {
  const json& item = params.at("textDocument");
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

void Server::Change(const json& params) {
  Document& document = DocumentFor(params);
  const json& changes = params.at("contentChanges");
  if (!changes.is_array() || changes.empty()) return;
  // Full sync: the last change holds the whole text.
  document.text = SourceText::FromUtf8(changes.back().at("text").get_ref<const std::string&>());
  document.version = params.at("textDocument").value("version", document.version);
  MarkChanged(document);
}

void Server::Close(const json& params) {
  const std::string uri = params.at("textDocument").at("uri").get<std::string>();
  if (!documents_.erase(uri)) return;
  for (auto it = diagnostics_owner_.begin(); it != diagnostics_owner_.end();) {
    if (it->second == uri || it->first == uri) {
      Publish(it->first, json::array());
      it = diagnostics_owner_.erase(it);
    } else {
      ++it;
    }
  }
}

const Outline& Server::OutlineOf(Document& document) {
  if (!document.outline_current) {
    document.outline = ReadOutline(document.text);
    document.outline_current = true;
  }
  return document.outline;
}

bool Server::HasPendingCompile() const {
  for (const auto& [uri, document] : documents_)
    if (document.change != document.compiled_change) return true;
  return false;
}

bool Server::CompileNext() {
  Document* newest = nullptr;
  for (auto& [uri, document] : documents_)
    if (document.change != document.compiled_change && (!newest || document.change > newest->change))
      newest = &document;
  if (!newest) return false;
  Compile(*newest);
  return true;
}

void Server::Publish(const std::string& uri, const json& diagnostics) {
  Send({{"jsonrpc", "2.0"},
        {"method", "textDocument/publishDiagnostics"},
        {"params", {{"uri", uri}, {"diagnostics", diagnostics}}}});
}

void Server::Compile(Document& document) {
  document.compiled_change = document.change;
  std::map<std::string, const SourceText*> open;
  std::map<std::string, std::string> uri_of_path;
  for (const auto& [uri, other] : documents_) {
    open[Normal(other.path)] = &other.text;
    uri_of_path[Normal(other.path)] = uri;
  }
  // Another owner of the compiler may have given it other text areas since.
  areas_.AttachTo(*GetCompilerData());
  DocumentBuffer buffer(open);
  builder::NoProgress progress;
  KeepReport reporter;
  builder::CompileOrchestration orchestration(buffer, progress, reporter);
  orchestration.SetDirectories("", document.path, library_directory_);
  kept_.Clear();
  orchestration.KeepOutputsIn(kept_);

  std::string error_uri = document.uri;
  json diagnostics = json::array();
  if (document.text.Size() > builder::kTextAreaSize) {
    diagnostics.push_back(Diagnostic(document.text, {0, 0}, builder::FileError{document.path, EFBIG}.Message()));
  } else {
    try {
      // The document's directory, then the library directory.
      orchestration.CompileTree(document.path,
                                document.unsaved ? builder::SearchFrom::library : builder::SearchFrom::current,
                                !OutlineOf(document).has_pub);
    } catch (const builder::CommandAbort&) {
    } catch (const builder::FileError& error) {
      reporter.ReportError({error.Message(), error.path, nullptr, 0, 0, true});
    }
    if (reporter.error && !reporter.error->platform_error) {
      const builder::ErrorReport& error = *reporter.error;
      auto path_uri = uri_of_path.find(Normal(error.path));
      error_uri = path_uri != uri_of_path.end() ? path_uri->second : PathToUri(Normal(error.path));
      const SourceText& text =
          path_uri != uri_of_path.end() ? documents_.at(error_uri).text : SourceText::FromBytes(reporter.source);
      diagnostics.push_back(Diagnostic(text, {error.error_start, error.error_finish}, error.message));
    } else if (reporter.error) {
      // A file that could not be read has no extent: the message stands at the top.
      diagnostics.push_back(Diagnostic(document.text, {0, 0}, reporter.error->message));
    } else {
      const CompilerData& data = *GetCompilerData();
      document.listing.assign(reinterpret_cast<const char*>(data.ListBuffer),
                              std::min(data.ListLength, data.ListLimit));
      document.documentation = kept_;
    }
  }
  // Files this compile published on before and that are clean now are cleared.
  for (auto it = diagnostics_owner_.begin(); it != diagnostics_owner_.end();) {
    if (it->second == document.uri && it->first != error_uri) {
      Publish(it->first, json::array());
      it = diagnostics_owner_.erase(it);
    } else {
      ++it;
    }
  }
  if (diagnostics.empty()) {
    diagnostics_owner_.erase(document.uri);
    Publish(document.uri, diagnostics);
  } else {
    diagnostics_owner_[error_uri] = document.uri;
    Publish(error_uri, diagnostics);
  }
}

std::optional<std::string> Server::FindSubObject(const SourceFile& file, const std::string& name) const {
  std::vector<std::string> directories = {builder::WithDelimiter(library_directory_)};
  if (!file.unsaved) directories.insert(directories.begin(), builder::DirectoryOf(file.path));
  for (const std::string& directory : directories)
    if (std::optional<std::string> path = builder::FindFile(directory + name + ".lumo")) return Normal(*path);
  return std::nullopt;
}

std::optional<SourceFile> Server::LoadFile(const std::string& path) const {
  for (const auto& [uri, document] : documents_)
    if (Normal(document.path) == path) return SourceFile{uri, path, document.unsaved, document.text, ReadOutline(document.text)};
  try {
    builder::FileText bytes = builder::ReadEditorText(path, builder::kTextAreaSize).text;
    SourceText text = SourceText::FromBytes({bytes.begin(), bytes.end()});
    Outline outline = ReadOutline(text);
    return SourceFile{PathToUri(path), path, false, std::move(text), std::move(outline)};
  } catch (const builder::FileError&) {
    return std::nullopt;
  }
}

std::optional<Server::Resolved> Server::Resolve(Document& document, const json& params) {
  const Outline& outline = OutlineOf(document);
  uint32_t offset = document.text.OffsetOf(PositionFrom(params));
  std::optional<WordAt> word = FindWordAt(document.text, offset);
  if (!word) return std::nullopt;
  if (word->object.empty()) {
    const OutlineSymbol* symbol = outline.Find(word->name, offset);
    if (!symbol) return std::nullopt;
    return Resolved{nullptr, &document, symbol, nullptr};
  }
  const OutlineSymbol* object = outline.FindTop(word->object, SymbolKind::object);
  if (!object) return std::nullopt;
  std::optional<std::string> path = FindSubObject(document, object->signature);
  if (!path) return std::nullopt;
  std::optional<SourceFile> loaded = LoadFile(*path);
  if (!loaded) return std::nullopt;
  auto foreign = std::make_shared<SourceFile>(std::move(*loaded));
  SymbolKind wanted = word->qualifier == '.' ? SymbolKind::method : SymbolKind::constant;
  const OutlineSymbol* symbol = foreign->outline.FindTop(word->name, wanted);
  if (!symbol || (wanted == SymbolKind::method && !symbol->is_public)) return std::nullopt;
  return Resolved{foreign, foreign.get(), symbol, object};
}

json Server::DocumentSymbols(Document& document) {
  auto symbol_json = [&](const OutlineSymbol& symbol, auto& self) -> json {
    json item = {{"name", Latin1ToUtf8(symbol.name)},
                 {"kind", SymbolKindCode(symbol.kind)},
                 {"detail", Designator(symbol)},
                 {"range", RangeJson(document.text, symbol.extent)},
                 {"selectionRange", RangeJson(document.text, symbol.name_extent)}};
    if (symbol.kind == SymbolKind::method) {
      item["detail"] = std::string(Designator(symbol)) + " " + Latin1ToUtf8(symbol.signature);
      item["children"] = json::array();
      for (const OutlineSymbol& child : symbol.children) item["children"].push_back(self(child, self));
    }
    return item;
  };
  json symbols = json::array();
  for (const OutlineSymbol& symbol : OutlineOf(document).symbols) symbols.push_back(symbol_json(symbol, symbol_json));
  return symbols;
}

std::string Server::HoverText(Document& document, const Resolved& resolved) const {
  const OutlineSymbol& symbol = *resolved.symbol;
  std::string code;
  std::string more;
  switch (symbol.kind) {
    case SymbolKind::constant: {
      code = "CON " + Latin1ToUtf8(symbol.name);
      std::string listed_name = UpperName(symbol.name);
      if (resolved.object) {
        std::optional<Listed> object = FindListed(document.listing, UpperName(resolved.object->name));
        if (object && object->type == kListedObject) listed_name += static_cast<char>((object->value >> 8 & 0xFF) + 1);
        else listed_name.clear();
      }
      std::optional<Listed> value = listed_name.empty() ? std::nullopt : FindListed(document.listing, listed_name);
      bool is_constant = value && (value->type == kListedConstant || value->type == kListedFloat ||
                                   value->type == kListedObjConstant || value->type == kListedObjFloat);
      code += is_constant ? " = " + ConstantValue(*value) : " (value known after a successful compile)";
      break;
    }
    case SymbolKind::method: {
      code = std::string(Designator(symbol)) + " " + Latin1ToUtf8(symbol.signature);
      const std::vector<uint8_t>* txt = document.documentation.Find(builder::ChangeExt(resolved.file->path, "TXT"));
      if (txt && symbol.is_public) more = MethodDocumentation(*txt, symbol.name).value_or("");
      break;
    }
    case SymbolKind::object: {
      code = "OBJ " + Declaration(*resolved.file, symbol);
      std::optional<std::string> path = FindSubObject(*resolved.file, symbol.signature);
      more = path ? "File: " + Latin1ToUtf8(*path) : "Cannot find " + Latin1ToUtf8(symbol.signature) + ".lumo";
      break;
    }
    case SymbolKind::variable:
    case SymbolKind::label:
      code = std::string(Designator(symbol)) + " " + Declaration(*resolved.file, symbol);
      break;
    default:
      code = "(" + std::string(Designator(symbol)) + ") " + Latin1ToUtf8(symbol.name);
      break;
  }
  if (resolved.object) more = (more.empty() ? "" : more + "\n\n") + "From " + Latin1ToUtf8(resolved.file->path);
  std::string text = "```lumo\n" + code + "\n```";
  return more.empty() ? text : text + "\n\n" + more;
}

json Server::Hover(Document& document, const json& params) {
  std::optional<Resolved> resolved = Resolve(document, params);
  if (!resolved) return nullptr;
  return {{"contents", {{"kind", "markdown"}, {"value", HoverText(document, *resolved)}}}};
}

json Server::Definition(Document& document, const json& params) {
  std::optional<Resolved> resolved = Resolve(document, params);
  if (!resolved) return nullptr;
  return {{"uri", resolved->file->uri}, {"range", RangeJson(resolved->file->text, resolved->symbol->name_extent)}};
}

json Server::Completion(Document& document, const json& params) {
  const Outline& outline = OutlineOf(document);
  uint32_t offset = document.text.OffsetOf(PositionFrom(params));
  json items = json::array();
  auto add = [&](const std::string& label, int kind, const std::string& detail) {
    items.push_back({{"label", Latin1ToUtf8(label)}, {"kind", kind}, {"detail", Latin1ToUtf8(detail)}});
  };
  if (std::optional<WordAt> qualifier = QualifierBefore(document.text, offset)) {
    const OutlineSymbol* object = outline.FindTop(qualifier->object, SymbolKind::object);
    std::optional<std::string> path = object ? FindSubObject(document, object->signature) : std::nullopt;
    std::optional<SourceFile> file = path ? LoadFile(*path) : std::nullopt;
    if (file)
      for (const OutlineSymbol& symbol : file->outline.symbols) {
        if (qualifier->qualifier == '.' && symbol.kind == SymbolKind::method && symbol.is_public)
          add(symbol.name, kCompletionMethod, "PUB " + symbol.signature);
        if (qualifier->qualifier == '#' && symbol.kind == SymbolKind::constant)
          add(symbol.name, kCompletionConstant, "CON");
      }
    return {{"isIncomplete", false}, {"items", items}};
  }
  for (const OutlineSymbol& symbol : outline.symbols) {
    add(symbol.name, CompletionKindCode(symbol.kind),
        symbol.kind == SymbolKind::method ? std::string(Designator(symbol)) + " " + symbol.signature
                                          : Designator(symbol));
    if (symbol.kind == SymbolKind::method && offset >= symbol.extent.start && offset <= symbol.extent.finish)
      for (const OutlineSymbol& child : symbol.children) add(child.name, kCompletionVariable, Designator(child));
  }
  for (uint32_t i = 0; i < BuiltinNameCount(); ++i) {
    BuiltinName builtin = GetBuiltinName(i);
    if (builtin.kind == BuiltinKind::punctuation || builtin.kind == BuiltinKind::operator_symbol) continue;
    add(std::string(builtin.name), kCompletionKeyword, "");
  }
  return {{"isIncomplete", false}, {"items", items}};
}

}  // namespace lsp
