// The compiler's own single-precision arithmetic. Values are worked on
// unpacked: sign, biased exponent (unbounded) and a 30-bit significand whose
// leading one weighs bit 29, six bits finer than the stored fraction.
#include "compiler/floats.h"

#include <array>
#include <bit>
#include <cstddef>
#include <utility>

namespace compiler {
namespace {

constexpr int kSignificandTop = 29;
constexpr uint32_t kLeadingOne = 1u << kSignificandTop;
constexpr int kExponentBias = 127;
constexpr int kExponentOverflow = 255;
constexpr int kFractionBits = 23;
constexpr uint32_t kFractionMask = (1u << kFractionBits) - 1;
constexpr uint32_t kSignBit = 0x80000000;

struct Unpacked {
  uint32_t sign;  // 0 or 1
  int exponent;
  uint32_t significand;
};

Unpacked FloatUnpack(uint32_t x) {
  Unpacked u{x >> 31, static_cast<int>((x >> kFractionBits) & 0xFF), (x & kFractionMask) << 6};
  if (u.exponent != 0) {
    u.significand |= kLeadingOne;
  } else if (u.significand != 0) {
    // Subnormal: normalise, paying for each shift with the exponent.
    u.exponent = 1;
    while (!(u.significand & kLeadingOne)) {
      u.significand <<= 1;
      u.exponent--;
    }
  }
  return u;
}

// False on overflow. Rounds once, half away from zero, at 24 significant bits.
bool FloatPack(uint32_t magnitude, int exponent, uint32_t sign, uint32_t& result) {
  if (magnitude == 0) {
    result = 0;
    return true;
  }
  const int leading = std::bit_width(magnitude) - 1;
  exponent += leading - kSignificandTop;
  // The bits after the leading one, left-aligned in 32 bits.
  uint32_t fraction = static_cast<uint32_t>(static_cast<uint64_t>(magnitude) << (32 - leading));
  const uint32_t rounded = fraction + (1u << (31 - kFractionBits));
  if (rounded < fraction) exponent++;
  fraction = rounded >> (32 - kFractionBits);
  if (exponent >= kExponentOverflow) return false;
  if (exponent <= 0) {
    const int shift = 1 - exponent;
    const uint32_t with_one = fraction | (1u << kFractionBits);
    fraction = shift > kFractionBits ? 0 : with_one >> shift;
    exponent = 0;
  }
  result = (sign << 31) | (static_cast<uint32_t>(exponent) << kFractionBits) | fraction;
  return true;
}

int64_t SignedSignificand(const Unpacked& u) { return u.sign ? -static_cast<int64_t>(u.significand) : u.significand; }

// floor(2 * |x|) for 1 <= |x| < 2^31, exactly.
uint64_t TwiceMagnitude(const Unpacked& u) {
  const int shift = u.exponent - kExponentBias + 1 - kSignificandTop;
  return shift >= 0 ? static_cast<uint64_t>(u.significand) << shift : u.significand >> -shift;
}

constexpr int kConvertibleTop = kExponentBias + 30;  // |x| below 2^31

// Round and truncate differ only in the half added before halving.
bool FloatToInteger(uint32_t x, bool round, int32_t& result) {
  const Unpacked u = FloatUnpack(x);
  if (u.exponent > kConvertibleTop) return false;
  uint32_t magnitude = 0;
  if (u.exponent >= kExponentBias) magnitude = static_cast<uint32_t>((TwiceMagnitude(u) + (round ? 1 : 0)) >> 1);
  else if (u.exponent == kExponentBias - 1) magnitude = round ? 1 : 0;
  result = static_cast<int32_t>(u.sign ? 0u - magnitude : magnitude);
  return true;
}

constexpr int kMaxAlignShift = 24;  // beyond this the smaller addend is dropped

constexpr int kPowerOfTenLow = -37;
constexpr std::array<uint32_t, 76> kPowersOfTen{
    0x02081CEA, 0x03AA2425, 0x0554AD2E, 0x0704EC3D, 0x08A6274C, 0x0A4FB11F, 0x0C01CEB3, 0x0DA24260, 0x0F4AD2F8,
    0x10FD87B6, 0x129E74D2, 0x14461206, 0x15F79688, 0x179ABE15, 0x19416D9A, 0x1AF1C901, 0x1C971DA0, 0x1E3CE508,
    0x1FEC1E4A, 0x219392EF, 0x233877AA, 0x24E69595, 0x26901D7D, 0x283424DC, 0x29E12E13, 0x2B8CBCCC, 0x2D2FEBFF,
    0x2EDBE6FF, 0x3089705F, 0x322BCC77, 0x33D6BF95, 0x358637BD, 0x3727C5AC, 0x38D1B717, 0x3A83126F, 0x3C23D70A,
    0x3DCCCCCD, 0x3F800000, 0x41200000, 0x42C80000, 0x447A0000, 0x461C4000, 0x47C35000, 0x49742400, 0x4B189680,
    0x4CBEBC20, 0x4E6E6B28, 0x501502F9, 0x51BA43B7, 0x5368D4A5, 0x551184E7, 0x56B5E621, 0x58635FA9, 0x5A0E1BCA,
    0x5BB1A2BC, 0x5D5E0B6B, 0x5F0AC723, 0x60AD78EC, 0x6258D727, 0x64078678, 0x65A96816, 0x6753C21C, 0x69045951,
    0x6AA56FA6, 0x6C4ECB8F, 0x6E013F39, 0x6FA18F08, 0x7149F2CA, 0x72FC6F7C, 0x749DC5AE, 0x76453719, 0x77F684DF,
    0x799A130C, 0x7B4097CE, 0x7CF0BDC2, 0x7E967699,
};

}  // namespace

bool FloatAdd(uint32_t a, uint32_t b, uint32_t& result) {
  Unpacked x = FloatUnpack(a);
  Unpacked y = FloatUnpack(b);
  if (x.exponent < y.exponent) std::swap(x, y);
  const int distance = x.exponent - y.exponent;
  // Arithmetic shift: a negative addend rounds toward minus infinity.
  const int64_t smaller = distance > kMaxAlignShift ? 0 : SignedSignificand(y) >> distance;
  const int64_t sum = SignedSignificand(x) + smaller;
  const uint32_t magnitude = static_cast<uint32_t>(sum < 0 ? -sum : sum);
  return FloatPack(magnitude, x.exponent, sum < 0 ? 1 : 0, result);
}

bool FloatSub(uint32_t a, uint32_t b, uint32_t& result) { return FloatAdd(a, b ^ kSignBit, result); }

bool FloatMul(uint32_t a, uint32_t b, uint32_t& result) {
  const Unpacked x = FloatUnpack(a);
  const Unpacked y = FloatUnpack(b);
  const uint64_t product = static_cast<uint64_t>(x.significand) * y.significand;
  const uint32_t significand = static_cast<uint32_t>(product >> 32) << 3;
  return FloatPack(significand, x.exponent + y.exponent - kExponentBias, x.sign ^ y.sign, result);
}

bool FloatDiv(uint32_t a, uint32_t b, uint32_t& result) {
  const Unpacked x = FloatUnpack(a);
  const Unpacked y = FloatUnpack(b);
  if (y.significand == 0) return false;
  // The 30 quotient bits of a restoring division; the remainder is dropped.
  const uint64_t quotient = (static_cast<uint64_t>(x.significand) << kSignificandTop) / y.significand;
  return FloatPack(static_cast<uint32_t>(quotient), x.exponent - y.exponent + kExponentBias, x.sign ^ y.sign, result);
}

uint32_t IntToFloat(int32_t n) {
  const uint32_t sign = n < 0 ? 1 : 0;
  const uint32_t magnitude = sign ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
  // Packing normalises: the exponent given is that of a leading one at bit 29.
  uint32_t result = 0;
  FloatPack(magnitude, kExponentBias + kSignificandTop, sign, result);  // below 2^32: cannot overflow
  return result;
}

bool FloatRound(uint32_t x, int32_t& result) { return FloatToInteger(x, true, result); }
bool FloatTrunc(uint32_t x, int32_t& result) { return FloatToInteger(x, false, result); }

bool FloatCompare(uint32_t a, uint32_t b, int& result) {
  uint32_t difference = 0;
  if (!FloatSub(a, b, difference)) return false;
  const int32_t as_signed = static_cast<int32_t>(difference);
  result = as_signed < 0 ? -1 : (as_signed > 0 ? 1 : 0);
  return true;
}

uint32_t PowerOfTen(int e) { return kPowersOfTen[static_cast<std::size_t>(e - kPowerOfTenLow)]; }

}  // namespace compiler
