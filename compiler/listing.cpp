// Placeholder until this piece is written.
#include "listing.h"

namespace compiler {

void SetOutput(uint8_t*, uint32_t) {}
void OutChar(uint8_t) {}
void OutCR() {}
void OutText(const char*) {}
void OutHex2(uint32_t) {}
void OutHex5(uint32_t) {}
void OutHex8(uint32_t) {}
void OutDec(uint32_t) {}
void ListSymbol(uint8_t, uint32_t) {}
void WriteListing() {}
void WriteDocumentation() {}

}  // namespace compiler
