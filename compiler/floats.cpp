// Placeholder until this piece is written.
#include "floats.h"

namespace compiler {

bool FloatAdd(uint32_t, uint32_t, uint32_t&) { return false; }
bool FloatSub(uint32_t, uint32_t, uint32_t&) { return false; }
bool FloatMul(uint32_t, uint32_t, uint32_t&) { return false; }
bool FloatDiv(uint32_t, uint32_t, uint32_t&) { return false; }
uint32_t IntToFloat(int32_t) { return 0; }
bool FloatRound(uint32_t, int32_t&) { return false; }
bool FloatTrunc(uint32_t, int32_t&) { return false; }
bool FloatCompare(uint32_t, uint32_t, int&) { return false; }
uint32_t PowerOfTen(int) { return 0; }

}  // namespace compiler
