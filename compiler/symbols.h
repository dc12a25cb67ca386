// The symbol table: the automatic rows followed by every declared symbol,
// packed back to back; first entry wins.
#pragma once

#include <array>
#include <cstdint>

#include "compiler/compiler.h"
#include "compiler/symbol_index.h"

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

struct SymbolState {
  std::array<uint8_t, kSymbolTableSize> symbol_table;
  uint32_t symbol_fill;
  std::array<char, 32> symbol_name;
  SymbolIndex index;
  uint32_t generation;  // changes whenever an entry is entered or released
};

enum class ObjectSymbolKind { method, constant };

void LoadAutoSymbols();
void CopyName();
void EnterSymbol(uint8_t type, uint32_t value);
void EnterAndListSymbol(uint8_t type, uint32_t value);
Symbol FindSymbol();
// Length of the name read, 0 when the element does not start with a word character.
uint32_t ReadSymbolName();
Symbol FindLocalLabel();
Symbol FindObjectSymbol(ObjectSymbolKind kind, uint32_t file_number);
// Cuts the table back to fill bytes (releases a method's locals).
void SetSymbolFill(uint32_t fill);
// The name of the entry at `offset`.
SymbolName EntryName(uint32_t offset);

}  // namespace compiler
