// The constant resolver's operator numbers: byte 0 of an operator row's value
// and the index into the resolver's operations. The numbers up to
// oper_last_float work in floating-point expressions too.
#pragma once

#include <cstdint>

namespace compiler {

enum : uint8_t {
  oper_negate = 0x00,  // the unary "-", which has no row of its own
  oper_abs = 0x01,     // ||
  oper_multiply = 0x02,
  oper_divide = 0x03,
  oper_add = 0x04,
  oper_subtract = 0x05,
  oper_limit_minimum = 0x06,  // #>
  oper_limit_maximum = 0x07,  // <#
  oper_less = 0x08,
  oper_greater = 0x09,
  oper_not_equal = 0x0A,
  oper_equal = 0x0B,
  oper_less_equal = 0x0C,
  oper_greater_equal = 0x0D,
  oper_not = 0x0E,
  oper_bit_not = 0x0F,  // !
  oper_encode = 0x10,   // >|
  oper_decode = 0x11,   // |<
  oper_rotate_right = 0x12,
  oper_rotate_left = 0x13,
  oper_shift_right = 0x14,
  oper_shift_left = 0x15,
  oper_shift_right_signed = 0x16,  // ~> copies bit 31 in
  oper_shift_left_signed = 0x17,   // <~ copies bit 0 in
  oper_reverse = 0x18,
  oper_and_not = 0x19,
  oper_bit_and = 0x1A,
  oper_bit_or = 0x1B,
  oper_bit_xor = 0x1C,
  oper_remainder = 0x1D,
  oper_multiply_high = 0x1E,  // **
  oper_fraction = 0x1F,       // */
  oper_logical_and = 0x20,
  oper_logical_or = 0x21,
  oper_logical_xor = 0x22,
  oper_count,
  oper_last_float = oper_not,
};

}  // namespace compiler
