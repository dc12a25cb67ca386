/*
 * Feeds raw 32-bit float patterns to the routines of compiler/floats.h and compares the results
 * bit for bit, without using the host's own float arithmetic. Most tests walk a table whose rows
 * hold operands, a success flag and the expected output, and the output is compared only when
 * success is expected. The tables pin down ties rounding away from zero, subnormals, signed zeros
 * and refusal on overflow. Powers of ten are instead checked against exact 128-bit integers.
 */
#include "compiler/floats.h"

#include <gtest/gtest.h>

namespace {

using compiler::FloatAdd;
using compiler::FloatDiv;
using compiler::FloatMul;
using compiler::FloatSub;

using FloatOp = bool (*)(uint32_t, uint32_t, uint32_t&);

// When ok is false the row expects a refusal, and its result is only a filler that is not
// compared.
struct BinaryCase {
  const char* what;
  FloatOp op;
  uint32_t a, b;
  bool ok;
  uint32_t result;
};

// The patterns of 1.0, the largest finite value and 2^-126, the smallest value with a full 24-bit
// significand.
constexpr uint32_t kOne = 0x3F800000;
constexpr uint32_t kMax = 0x7F7FFFFF;
constexpr uint32_t kSmallestNormal = 0x00800000;

TEST(Floats, ArithmeticBitPatterns) {
  // 0x33800000 is 2^-24, half of the last place of 1.0, so the tie gives 0x3F800001 where
  // ties-to-even would leave 1.0. Subnormal products are cut off instead: half of 0x00800003 is
  // 0x00400001.5 in last places and becomes 0x00400001. 0x73000000 is half of the last place of
  // kMax, so rounding carries out of the exponent range and the sum is refused.
  const BinaryCase cases[] = {
      {"1 + 2", FloatAdd, kOne, 0x40000000, true, 0x40400000},
      {"tie rounds away from zero", FloatAdd, kOne, 0x33800000, true, 0x3F800001},
      {"addend beyond 24 places is dropped", FloatAdd, kOne, 0x33000000, true, kOne},
      {"borrow renormalises", FloatAdd, kOne, 0xB3800000, true, 0x3F7FFFFF},
      {"x - x is +0", FloatSub, 0xC0A00000, 0xC0A00000, true, 0},
      {"-1 + 1 is +0", FloatAdd, 0xBF800000, kOne, true, 0},
      {"negative sum", FloatSub, kOne, 0x40400000, true, 0xC0000000},
      {"rounding carry overflows", FloatAdd, kMax, 0x73000000, false, 0},
      {"max + max", FloatAdd, kMax, kMax, false, 0},
      {"subnormal + subnormal", FloatAdd, 0x00000001, 0x00000001, true, 0x00000002},
      {"subnormals sum to normal", FloatAdd, 0x00400000, 0x00400000, true, kSmallestNormal},
      {"2 * 3", FloatMul, 0x40000000, 0x40400000, true, 0x40C00000},
      {"product tie rounds away from zero", FloatMul, 0x3F800800, 0x3F800800, true, 0x3F801001},
      {"-0 * 5 is +0", FloatMul, 0x80000000, 0x40A00000, true, 0},
      {"subnormal product", FloatMul, kSmallestNormal, 0x3F000000, true, 0x00400000},
      {"subnormal product truncates", FloatMul, 0x00800003, 0x3F000000, true, 0x00400001},
      {"subnormal operand", FloatMul, 0x00000001, 0x4B000000, true, kSmallestNormal},
      {"underflow keeps the sign", FloatMul, 0x80000001, 0x00000001, true, 0x80000000},
      {"3e38 * 10 overflows", FloatMul, 0x7F61B1E6, 0x41200000, false, 0},
      {"1 / 3", FloatDiv, kOne, 0x40400000, true, 0x3EAAAAAB},
      {"3 / -2", FloatDiv, 0x40400000, 0xC0000000, true, 0xBFC00000},
      {"divide by +0", FloatDiv, kOne, 0, false, 0},
      {"divide by -0", FloatDiv, kOne, 0x80000000, false, 0},
      {"max / smallest normal", FloatDiv, kMax, kSmallestNormal, false, 0},
      {"subnormal quotient", FloatDiv, kSmallestNormal, 0x40000000, true, 0x00400000},
  };
  for (const BinaryCase& c : cases) {
    uint32_t result = 0;
    const bool ok = c.op(c.a, c.b, result);
    EXPECT_EQ(ok, c.ok) << c.what;
    // A wrong flag has already been reported above, so the value is compared only where both sides
    // agree that there is one.
    if (ok && c.ok) {
      EXPECT_EQ(result, c.result) << c.what << std::hex << " got " << result;
    }
  }
}

TEST(Floats, IntToFloatRoundsHalfAwayAt24Bits) {
  // Above 2^24 neighbouring floats are 2 apart, so 16777217 is a tie and goes up to 16777218, and
  // the negative case mirrors it. INT32_MAX needs 31 bits and rounds up to 2^31, while INT32_MIN
  // is a power of two and exact.
  const std::pair<int32_t, uint32_t> cases[] = {
      {0, 0},
      {1, kOne},
      {-1, 0xBF800000},
      {3, 0x40400000},
      {16777216, 0x4B800000},
      {16777217, 0x4B800001},  // 16777218.0
      {16777219, 0x4B800002},  // 16777220.0
      {-16777217, 0xCB800001},
      {INT32_MAX, 0x4F000000},
      {INT32_MIN, 0xCF000000},
  };
  for (const auto& [n, bits] : cases) EXPECT_EQ(compiler::IntToFloat(n), bits) << n;
}

// Rounding takes halves away from zero and truncation goes towards zero, so -2.5 gives -3 and -2.
// Both refuse a magnitude of 2^31 or more, including -2^31, although that one would fit an
// int32_t.
TEST(Floats, RoundAndTrunc) {
  struct Case {
    uint32_t x;
    bool ok;
    int32_t round, trunc;
  };
  const Case cases[] = {
      {0x40200000, true, 3, 2},                    // 2.5
      {0xC0200000, true, -3, -2},                  // -2.5
      {0xC02CCCCD, true, -3, -2},                  // -2.7
      {0x3EFAE148, true, 0, 0},                    // 0.49
      {0x3F000000, true, 1, 0},                    // 0.5
      {0xBF000000, true, -1, 0},                   // -0.5
      {0x80000000, true, 0, 0},                    // -0.0
      {0x00000001, true, 0, 0},                    // subnormal
      {0x4EFFFFFF, true, 2147483520, 2147483520},  // largest below 2^31
      {0xCEFFFFFF, true, -2147483520, -2147483520},
      {0x4F000000, false, 0, 0},  // 2^31
      {0xCF000000, false, 0, 0},  // -2^31
      {0x7F800000, false, 0, 0},  // infinity bits
  };
  for (const Case& c : cases) {
    int32_t rounded = 0, truncated = 0;
    EXPECT_EQ(compiler::FloatRound(c.x, rounded), c.ok) << std::hex << c.x;
    EXPECT_EQ(compiler::FloatTrunc(c.x, truncated), c.ok) << std::hex << c.x;
    if (c.ok) {
      EXPECT_EQ(rounded, c.round) << std::hex << c.x;
      EXPECT_EQ(truncated, c.trunc) << std::hex << c.x;
    }
  }
}

// Comparison fails when the difference of the operands overflows, even if their order is obvious.
TEST(Floats, CompareIsTheSignOfTheDifference) {
  struct Case {
    uint32_t a, b;
    bool ok;
    int sign;
  };
  const Case cases[] = {
      {kOne, 0x40000000, true, -1},       {0x40000000, kOne, true, 1},
      {0xC0000000, 0xC0000000, true, 0},  {0x80000000, 0, true, 0},  // -0 equals +0
      {0x7F61B1E6, 0xFF61B1E6, false, 0},                            // 3e38 > -3e38 overflows
  };
  for (const Case& c : cases) {
    // 2 lies outside -1 to 1, so a success that leaves sign unwritten is caught.
    int sign = 2;
    EXPECT_EQ(compiler::FloatCompare(c.a, c.b, sign), c.ok) << std::hex << c.a << " " << c.b;
    if (c.ok) {
      EXPECT_EQ(sign, c.sign) << std::hex << c.a << " " << c.b;
    }
  }
}

// Exact check of the non-negative powers: |value - 10^e| is at most half a unit.
TEST(Floats, PowersOfTenAreCorrectlyRounded) {
  using u128 = unsigned __int128;
  // 10^38 is below 2^127, so even its double fits in 128 bits.
  for (int e = 0; e <= 38; e++) {
    const uint32_t bits = compiler::PowerOfTen(e);
    // Puts back the implicit leading bit, which is right because these powers are all normal
    // numbers.
    const u128 significand = (bits & 0x7FFFFF) | 0x800000;
    const int scale = static_cast<int>(bits >> 23) - 150;  // value = significand * 2^scale
    u128 exact = 1;
    for (int i = 0; i < e; i++) exact *= 10;
    // Compare 2 * value and 2 * exact in units of 2^min(scale, 0).
    const int shift = scale < 0 ? -scale : 0;
    const u128 twice_exact = (exact << shift) * 2;
    const u128 twice_value = (significand << (scale + shift)) * 2;
    // One last place of the value, in the same units. Both sides were doubled so that half a unit
    // needs no fraction. For 10^11 the scale is 13 and the significand 12207031, which is 2048
    // short; doubled, that is 4096 against a unit of 8192.
    const u128 unit = u128{1} << (scale + shift);
    // The operands are unsigned, so the smaller is subtracted from the larger to avoid wrapping.
    const u128 error = twice_exact > twice_value ? twice_exact - twice_value : twice_value - twice_exact;
    EXPECT_LE(error, unit) << "10^" << e;
  }
  // Negative powers are not integers and cannot use the exact check, so a few are pinned by their
  // bit patterns.
  EXPECT_EQ(compiler::PowerOfTen(-1), 0x3DCCCCCDu);
  EXPECT_EQ(compiler::PowerOfTen(-10), 0x2EDBE6FFu);
  EXPECT_EQ(compiler::PowerOfTen(-37), 0x02081CEAu);
  EXPECT_EQ(compiler::PowerOfTen(38), 0x7E967699u);
}

}  // namespace
