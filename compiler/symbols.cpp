// Placeholder until this piece is written.
#include "symbols.h"

namespace compiler {

const std::array<AutoSymbol, kAutoSymbolCount> kAutoSymbols{};

void LoadAutoSymbols() {}
void CopyName() {}
void EnterSymbol(uint8_t, uint32_t) {}
void EnterAndListSymbol(uint8_t, uint32_t) {}
Symbol FindSymbol() { return {}; }
uint32_t ReadSymbolName() { return 0; }
Symbol FindLocalLabel() { return {}; }
Symbol FindObjectSymbol(ObjectSymbolKind, uint32_t) { return {}; }
void SetSymbolFill(uint32_t) {}
bool IsWordChar(uint8_t) { return false; }

}  // namespace compiler
