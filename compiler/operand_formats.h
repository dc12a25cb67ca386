// How the bytecodes' operands are laid out: packed numbers, branch distances,
// the constant pushes, the opcode families that carry an operand in the opcode
// itself, string addresses and sub-operations. The compiler writes by these and
// the simulator reads by them, so that each format is stated once.
#pragma once

#include <cstdint>

#include "compiler/bytecode.h"

namespace compiler {

// ---- packed numbers: 7 bits a byte, least significant first, bit 7 set on
// every byte but the last; at most three bytes, of which 17 bits are written.

inline constexpr uint32_t kPackedMaxBytes = 3;
inline constexpr uint32_t kPackedMask = 0x1FFFF;

// The largest number that `bytes` bytes hold (the last byte holds the rest).
constexpr int64_t PackedLimit(uint32_t bytes) {
  return bytes >= kPackedMaxBytes ? kPackedMask : (1 << (7 * bytes)) - 1;
}

constexpr uint32_t PackedLength(uint32_t value) {
  uint32_t v = value & kPackedMask;
  return v <= PackedLimit(1) ? 1 : v <= PackedLimit(2) ? 2 : 3;
}

// Writes `value` in `length` bytes through emit(uint8_t).
template <class Emit>
void WritePacked(uint32_t value, uint32_t length, Emit&& emit) {
  uint32_t v = value & kPackedMask;
  for (uint32_t i = 1; i < length; ++i, v >>= 7) emit(static_cast<uint8_t>((v & 0x7F) | 0x80));
  emit(static_cast<uint8_t>(v & 0x7F));
}

// Reads a packed number through next(), which gives each following byte.
template <class Next>
uint32_t ReadPacked(Next&& next) {
  uint32_t value = 0;
  for (uint32_t shift = 0; shift < 7 * kPackedMaxBytes; shift += 7) {
    uint8_t b = next();
    value |= static_cast<uint32_t>(b & 0x7F) << shift;
    if (!(b & 0x80)) break;
  }
  return value;
}

// ---- branches: a packed distance counted from the operand's own end; a
// forward opcode adds it, its backward partner (the opcode after it) subtracts.

constexpr bool IsJump(uint8_t opcode) { return opcode >= bc_jump && opcode <= bc_jump_back_if_not_zero; }

constexpr bool BranchesBack(uint8_t opcode) {
  if (IsJump(opcode)) return (opcode - bc_jump) & 1;
  return opcode == bc_repeat_count_next;  // REPEAT count's top; its end and the CASE branches go forward
}

constexpr uint32_t BranchTarget(uint32_t operand_end, uint32_t distance, bool back) {
  return back ? operand_end - distance : operand_end + distance;
}

constexpr int64_t BranchDistance(int64_t operand_end, int64_t target, bool back) {
  return back ? operand_end - target : target - operand_end;
}

// ---- constant pushes: the opcode says the form, a big-endian operand of
// ConstantOperandBytes follows.

constexpr bool IsConstantPush(uint8_t opcode) { return opcode >= bc_push_minus_one && opcode <= bc_push_long; }

constexpr uint32_t ConstantOperandBytes(uint8_t opcode) {
  if (opcode <= bc_push_one) return 0;
  if (opcode <= bc_push_bit_pattern) return 1;
  return opcode == bc_push_long ? 4 : 2;
}

// The bit-pattern form: 2^n, less one with bit 6, inverted with bit 5.
inline constexpr uint8_t kBitPatternEnd = 128;  // codes from here on repeat earlier patterns

constexpr uint32_t BitPattern(uint8_t code) {
  uint32_t pattern = 1u << (code & 31);
  if (code & 64) pattern -= 1;
  if (code & 32) pattern = ~pattern;
  return pattern;
}

constexpr uint32_t ConstantValue(uint8_t opcode, uint32_t operand) {
  switch (opcode) {
    case bc_push_byte_plus_256:
      return 256 + operand;
    case bc_push_inverted_byte:
    case bc_push_inverted_word:
      return ~operand;
    case bc_push_bit_pattern:
      return BitPattern(static_cast<uint8_t>(operand));
    case bc_push_byte:
    case bc_push_word:
    case bc_push_long:
      return operand;
    default:
      return static_cast<uint32_t>(opcode - bc_push_zero);  // -1, 0 and 1
  }
}

struct ConstantForm {
  uint8_t opcode;
  uint32_t operand;
};

// The shortest form that pushes `value`.
constexpr ConstantForm ShortestConstantForm(uint32_t value) {
  int32_t s = static_cast<int32_t>(value);
  if (s >= -1 && s <= 1) return {static_cast<uint8_t>(bc_push_zero + s), 0};
  if (value <= 255) return {bc_push_byte, value};
  if (value <= 511) return {bc_push_byte_plus_256, value - 256};
  if (s >= -256 && s <= -2) return {bc_push_inverted_byte, ~value};
  for (uint8_t code = 0; code < kBitPatternEnd; ++code)
    if (BitPattern(code) == value) return {bc_push_bit_pattern, code};
  if (value <= 0xFFFF) return {bc_push_word, value};
  if (~value <= 0xFFFF) return {bc_push_inverted_word, ~value};
  return {bc_push_long, value};
}

// ---- operands in the opcode: the access (0 read, 1 write, 2 modify), a near
// local's number, a memory access's size (0 byte, 1 word, 2 long)

inline constexpr uint32_t kNearLocals = 8;
inline constexpr uint8_t kNearLocalEnd = bc_local_read + 3 * kNearLocals;

constexpr uint8_t NearLocalOpcode(uint8_t access, uint32_t number) {
  return static_cast<uint8_t>(bc_local_read + kNearLocals * access + number);
}
constexpr bool IsNearLocal(uint8_t opcode) { return opcode >= bc_local_read && opcode < kNearLocalEnd; }
constexpr uint8_t NearLocalAccess(uint8_t opcode) { return (opcode - bc_local_read) / kNearLocals; }
constexpr uint32_t NearLocalNumber(uint8_t opcode) { return (opcode - bc_local_read) % kNearLocals; }

// bc_memory and bc_memory_field: three sizes for each access.
constexpr uint8_t MemoryOpcode(uint8_t family, uint8_t access, uint8_t size) {
  return static_cast<uint8_t>(family + 3 * access + size);
}
constexpr uint8_t MemoryAccess(uint8_t family, uint8_t opcode) { return (opcode - family) / 3; }
constexpr uint8_t MemorySize(uint8_t family, uint8_t opcode) { return (opcode - family) % 3; }

// ---- a string's address in the object: two bytes after bc_string, the high
// one marked with bit 7.

inline constexpr uint8_t kStringAddressMark = 0x80;

constexpr uint8_t StringAddressHigh(uint32_t address) {
  return static_cast<uint8_t>(kStringAddressMark | ((address >> 8) & 0xFF));
}
constexpr uint8_t StringAddressLow(uint32_t address) { return static_cast<uint8_t>(address & 0xFF); }
constexpr uint32_t StringAddress(uint8_t high, uint8_t low) { return static_cast<uint32_t>(high & 0x7F) << 8 | low; }

// ---- sub-operations: an operator or built-in applied in place is its
// bytecode times four, plus one of the forms below.

enum : uint8_t { sub_in_place = 0, sub_operator_statement = 1, sub_operator_value = 3 };

constexpr uint8_t InPlace(uint8_t bytecode) { return static_cast<uint8_t>(bytecode * 4); }
constexpr uint8_t InPlaceOperator(uint8_t sub) { return sub >> 2; }
constexpr uint8_t InPlaceForm(uint8_t sub) { return sub & 3; }

}  // namespace compiler
