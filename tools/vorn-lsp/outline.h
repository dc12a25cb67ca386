// A light reading of a source for the editor features: the declarations of its
// blocks with their extents, and the word under a position. It reads elements as
// the compiler's reader does (comments, strings, numbers, names) but only far
// enough to see what each block declares; the compile itself judges the source.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/vorn-lsp/source_text.h"

namespace lsp {

enum class SymbolKind { constant, variable, object, method, parameter, result, local, label };

struct Extent {
  uint32_t start = 0;
  uint32_t finish = 0;  // just past the last character
};

struct OutlineSymbol {
  SymbolKind kind;
  std::string name;  // as written
  Extent name_extent;
  Extent extent;                        // the whole declaration; a method's reaches to the end of its block
  bool is_public = false;               // PUB, not PRI
  std::string signature;                // methods: "name(a, b) : r"; objects: the file name
  std::vector<OutlineSymbol> children;  // a method's parameters, result and locals
};

struct Outline {
  std::vector<OutlineSymbol> symbols;
  bool has_pub = false;

  // The symbol of this file that a name means at offset: a method's own names
  // first, then the file's. Names compare without regard to case.
  const OutlineSymbol* Find(std::string_view name, uint32_t offset) const;
  const OutlineSymbol* FindTop(std::string_view name, SymbolKind kind) const;
};

Outline ReadOutline(const SourceText& text);

// The name at offset and, when it is written obj.name or obj#name, the object name.
struct WordAt {
  std::string name;
  Extent extent;
  std::string object;  // empty unless qualified
  char qualifier = 0;  // '.' or '#'
};
std::optional<WordAt> FindWordAt(const SourceText& text, uint32_t offset);

// Offset where the object qualifier "obj." or "obj#" ends just before offset, for completion.
std::optional<WordAt> QualifierBefore(const SourceText& text, uint32_t offset);

// Names of the languages do not depend on case.
std::string UpperName(std::string_view name);
bool SameName(std::string_view a, std::string_view b);

}  // namespace lsp
