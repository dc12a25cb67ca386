// The symbol table: the automatic rows followed by every declared symbol,
// packed back to back; first entry wins.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "compiler/compiler.h"
#include "compiler/cache/symbol_index.h"

namespace compiler {

inline constexpr uint32_t kSymbolTableSize = 32768;
inline constexpr uint32_t kSymbolTableFullAt = 32730;  // leaves room for the largest entry
inline constexpr uint32_t kAutoSymbolCount = 426;

struct Symbol {
  uint8_t type;
  uint32_t value;
};

// One row of the automatic symbol table.
struct AutoSymbol {
  const char* name;
  uint32_t value;
  uint8_t type;
};
extern const std::array<AutoSymbol, kAutoSymbolCount> kAutoSymbols;

// The automatic rows of the operators by spelling, the first row of each.
// Declared names start with word characters and operators never do, so these
// rows are all that a lookup of an operator can find, whatever is declared.
struct OperatorRows {
  static constexpr uint32_t kCharacters = 128;  // operators are ASCII
  static constexpr uint32_t kMaxPairs = 64;
  struct Pair {
    uint8_t second;
    Symbol symbol;
  };
  std::array<Symbol, kCharacters> single;
  std::array<Pair, kMaxPairs> pairs;                // by first character
  std::array<uint8_t, kCharacters + 1> pair_start;  // where each first character's pairs start
};
extern const OperatorRows kOperatorRows;

// The row of an operator, or the undefined symbol {} for none.
inline Symbol FindOperator(uint8_t first) {
  return first < OperatorRows::kCharacters ? kOperatorRows.single[first] : Symbol{};
}
inline Symbol FindOperator(uint8_t first, uint8_t second) {
  if (first >= OperatorRows::kCharacters) return {};
  for (uint32_t i = kOperatorRows.pair_start[first]; i < kOperatorRows.pair_start[first + 1]; ++i)
    if (kOperatorRows.pairs[i].second == second) return kOperatorRows.pairs[i].symbol;
  return {};
}

struct SymbolState {
  std::array<uint8_t, kSymbolTableSize> symbol_table;
  uint32_t symbol_fill;
  std::array<char, 32> symbol_name;
  SymbolIndex index;
  uint32_t generation;  // changes whenever an entry is entered or released
};

enum class ObjectSymbolKind { method, constant };

// The group of a built-in name of the type, spelled starting with first.
BuiltinKind BuiltinKindOf(uint8_t type, uint8_t first);

void LoadAutoSymbols();
void CopyName();
void EnterSymbol(uint8_t type, uint32_t value);
void EnterAndListSymbol(uint8_t type, uint32_t value);
Symbol FindSymbol();
Symbol FindSymbol(SymbolName name);
// The table offset of the entry a lookup of name finds.
std::optional<uint32_t> FindSymbolOffset(SymbolName name);
// Length of the name read, 0 when the element does not start with a word character.
uint32_t ReadSymbolName();
Symbol FindLocalLabel();
Symbol FindObjectSymbol(ObjectSymbolKind kind, uint32_t file_number);
// Cuts the table back to fill bytes (releases a method's locals).
void SetSymbolFill(uint32_t fill);
// The name of the entry at `offset`.
SymbolName EntryName(uint32_t offset);

}  // namespace compiler
