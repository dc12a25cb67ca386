// Placeholder until this piece is written.
#include "object.h"

namespace compiler {

void EmitByte(uint8_t) {}
void EmitWord(uint16_t) {}
void EmitLong(uint32_t) {}
void ClearPubConList() {}
void AddPubConName() {}
void AddPubConByte(uint8_t) {}
void ImportObjects() {}
void PlaceObjects() {}
void DistillObjects() {}
void FinishObject() {}

}  // namespace compiler
