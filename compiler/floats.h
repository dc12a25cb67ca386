// The compiler's own single-precision routines. They round their own way (ties
// away from zero, one rounding bit), not as the host's floating-point unit does.
#pragma once

#include <cstdint>

namespace compiler {

// Each returns false on overflow (and, for FloatDiv, on a zero divisor).
bool FloatAdd(uint32_t a, uint32_t b, uint32_t& result);
bool FloatSub(uint32_t a, uint32_t b, uint32_t& result);
bool FloatMul(uint32_t a, uint32_t b, uint32_t& result);
bool FloatDiv(uint32_t a, uint32_t b, uint32_t& result);
uint32_t IntToFloat(int32_t n);
bool FloatRound(uint32_t x, int32_t& result);
bool FloatTrunc(uint32_t x, int32_t& result);
// Sign of FloatSub(a, b) as -1, 0 or 1; false when the subtraction overflows.
bool FloatCompare(uint32_t a, uint32_t b, int& result);

// Correctly rounded single-precision 10^e for e from -37 to 38.
uint32_t PowerOfTen(int e);

}  // namespace compiler
