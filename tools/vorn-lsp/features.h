// The editor features on the compiler's own records: no JSON, no protocol. Each
// takes a file as its last compile left it and answers in offsets and extents
// of that file's text; the protocol layer turns them into positions.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/compiler.h"
#include "tools/vorn-lsp/source_text.h"

namespace lsp {

// One file as its last compile left it.
struct FileModel {
  std::string uri;
  std::string path;
  SourceText text;      // the text the records were made from
  ToolRecords records;  // empty for an object known only by its .obj
  // By sub-object file number: the source compiled or the object file loaded for it.
  std::vector<std::string> sub_objects;
  // An object known only by its .obj and .TXT: the documentation file's text.
  std::vector<uint8_t> txt;
  bool from_object_file = false;
};

// Where features find other files of the project: the model of a path, loaded
// or compiled on demand; null when there is none.
using ModelLookup = std::function<const FileModel*(const std::string& path)>;

// A declared symbol in one file.
struct SymbolRef {
  const FileModel* file;
  uint32_t symbol;
  const DeclaredSymbol& Get() const { return file->records.symbols[symbol]; }
};

struct Place {
  const FileModel* file;
  SourceExtent extent;
};

// The symbol a use at offset names, followed into the sub-object that declares it.
std::optional<SymbolRef> SymbolAt(const FileModel& file, uint32_t offset, const ModelLookup& lookup);
// The same for a symbol imported from a sub-object: the child's own declaration,
// when the child has a source.
SymbolRef Declaration(SymbolRef symbol, const ModelLookup& lookup);

// Markdown; names declared in another file than the one asking say where.
std::string HoverText(SymbolRef symbol, const FileModel& asking, const ModelLookup& lookup);
std::optional<Place> Definition(SymbolRef symbol, const ModelLookup& lookup);
// Every use of the symbol's declaration in files, the declaration among them.
std::vector<Place> References(SymbolRef declaration, const std::vector<const FileModel*>& files,
                              const ModelLookup& lookup);

struct RenameResult {
  std::map<std::string, std::vector<Place>> edits;  // by URI
  std::string refused;                              // why not, when the name cannot be taken
};
RenameResult Rename(SymbolRef declaration, std::string_view new_name, const std::vector<const FileModel*>& files,
                    const ModelLookup& lookup);

enum class OutlineKind { constant, variable, object, method, parameter, result, local, label };

struct OutlineEntry {
  std::string name;  // as written
  OutlineKind kind;
  std::string detail;
  SourceExtent extent;       // a method's reaches to the end of its block
  SourceExtent name_extent;
  std::vector<OutlineEntry> children;
};
std::vector<OutlineEntry> Outline(const FileModel& file);

enum class CompletionKind { keyword, method, constant, variable, object, label, instruction };
struct CompletionItem {
  std::string label;
  CompletionKind kind;
  std::string detail;
};
std::vector<CompletionItem> Completion(const FileModel& file, uint32_t offset, const ModelLookup& lookup);

struct SignatureHelp {
  std::string label;                          // "name(a, b) : r"
  std::vector<SourceExtent> parameters;       // within the label
  uint32_t active_parameter = 0;
  std::string documentation;
};
std::optional<SignatureHelp> SignatureAt(const FileModel& file, uint32_t offset, const ModelLookup& lookup);

// The token types of the legend, in its order. Where the grammar colours a
// token, the type is its group's: keywords, operators, numbers, strings,
// comments, sizes (type), built-in operations (function), registers (variable)
// and built-in constants (enumMember); names declared in the source get theirs.
enum class SemanticType : uint32_t {
  keyword,
  operator_,
  number,
  string,
  comment,
  type,
  function,
  method,
  variable,
  parameter,
  property,
  enum_member,
  namespace_,
};
inline constexpr const char* kSemanticTypeNames[] = {"keyword",  "operator", "number",   "string",    "comment",
                                                     "type",     "function", "method",   "variable",  "parameter",
                                                     "property", "enumMember", "namespace"};
enum SemanticModifier : uint32_t {
  kDeclaration = 1,
  kReadonly = 2,
  kDocumentation = 4,
  kDefaultLibrary = 8,
};
inline constexpr const char* kSemanticModifierNames[] = {"declaration", "readonly", "documentation", "defaultLibrary"};

struct SemanticToken {
  SourceExtent extent;
  SemanticType type;
  uint32_t modifiers;
};
std::vector<SemanticToken> SemanticTokens(const FileModel& file, SourceExtent range);

struct Fold {
  SourceExtent extent;
  bool comment;
};
std::vector<Fold> FoldingRanges(const FileModel& file);

// Names compare without regard to case.
std::string UpperName(std::string_view name);

// The heading a .TXT gives a PUB ("name(a, b) : r").
std::optional<std::string> MethodHeading(const std::vector<uint8_t>& txt, std::string_view method);
// The documentation comments that a .TXT carries after a PUB's heading.
std::optional<std::string> MethodDocumentation(const std::vector<uint8_t>& txt, std::string_view method);

// The highlights of the symbol used at offset within its own file.
std::vector<SourceExtent> Highlights(const FileModel& file, uint32_t offset);

// Top-level declarations of the files whose names contain query (any case).
struct WorkspaceSymbol {
  const FileModel* file;
  OutlineEntry entry;
};
std::vector<WorkspaceSymbol> WorkspaceSymbols(const std::vector<const FileModel*>& files, std::string_view query);

}  // namespace lsp
