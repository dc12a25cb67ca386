// The interpreter's bytecodes, each once and in byte order, and the
// sub-operation bytes that follow a modify access. Where a comment gives an
// addend, the name stands for the first byte of a family; operand_formats.h
// says how the operands are laid out.
#pragma once

#include <cstdint>

namespace compiler {

enum : uint8_t {
  // unary operators
  bc_not = 0x0D,
  bc_bit_not = 0x0E,
  bc_negate = 0x0F,
  bc_abs = 0x10,
  bc_decode = 0x13,  // |<
  bc_encode = 0x14,  // >|

  // SQRT, RNDF, RNDR
  bc_sqrt = 0x20,
  bc_rndf = 0x23,
  bc_rndr = 0x24,

  // binary operators; those below bc_less have an assignment form
  bc_logical_and = 0x27,
  bc_logical_or = 0x28,
  bc_logical_xor = 0x29,
  bc_and_not = 0x2A,
  bc_bit_and = 0x2B,
  bc_bit_or = 0x2C,
  bc_bit_xor = 0x2D,
  bc_rotate_right = 0x2E,
  bc_rotate_left = 0x2F,
  bc_shift_right = 0x30,
  bc_shift_left = 0x31,
  bc_shift_right_signed = 0x32,  // ~> copies bit 31 in
  bc_shift_left_signed = 0x33,   // <~ copies bit 0 in
  bc_reverse = 0x34,
  bc_limit_minimum = 0x35,  // #>
  bc_limit_maximum = 0x36,  // <#
  bc_add = 0x37,
  bc_subtract = 0x38,
  bc_multiply = 0x39,
  bc_multiply_high = 0x3A,  // **
  bc_divide = 0x3B,
  bc_remainder = 0x3C,
  bc_fraction = 0x3D,  // */
  bc_less = 0x3E,
  bc_greater = 0x3F,
  bc_not_equal = 0x40,
  bc_equal = 0x41,
  bc_less_equal = 0x42,
  bc_greater_equal = 0x43,

  // built-in functions
  bc_quo64 = 0x44,
  bc_quo64u = 0x45,
  bc_rem64 = 0x46,
  bc_rem64u = 0x47,
  bc_negb = 0x49,
  bc_muxb = 0x4A,

  // constant pushes, shortest form first
  bc_push_minus_one = 0x52,
  bc_push_zero = 0x53,
  bc_push_one = 0x54,
  bc_push_byte = 0x55,
  bc_push_byte_plus_256 = 0x56,
  bc_push_inverted_byte = 0x57,
  bc_push_bit_pattern = 0x58,
  bc_push_word = 0x59,
  bc_push_inverted_word = 0x5A,
  bc_push_long = 0x5B,

  // built-in statements
  bc_reg2reg = 0x5C,
  bc_reg2aux = 0x5D,
  bc_reg2loc = 0x5E,
  bc_reg2hub = 0x5F,
  bc_aux2reg = 0x60,
  bc_aux2aux = 0x61,
  bc_aux2loc = 0x62,
  bc_aux2hub = 0x63,
  bc_loc2reg = 0x64,
  bc_loc2aux = 0x65,
  bc_loc2loc = 0x66,
  bc_loc2hub = 0x67,
  bc_hub2reg = 0x68,
  bc_hub2aux = 0x69,
  bc_hub2loc = 0x6A,
  bc_bytemove = 0x6B,
  bc_wordmove = 0x6C,
  bc_longmove = 0x6D,
  bc_widemove = 0x6E,
  bc_regfill = 0x6F,
  bc_auxfill = 0x70,
  bc_locfill = 0x71,
  bc_bytefill = 0x72,
  bc_wordfill = 0x73,
  bc_longfill = 0x74,
  bc_widefill = 0x75,

  // variable access; the access is 0 read, 1 write, 2 modify
  bc_register = 0x76,            // + access
  bc_register_field = 0x79,      // + access
  bc_string = 0x87,              // then the string's address in two bytes
  bc_local_read = 0x88,          // + 8 × access + n, n below 8
  bc_address_of_address = 0x97,  // "@@", the same byte as the write of local 7
  bc_local_far = 0xA0,           // + access, then n
  bc_local_indexed = 0xA3,       // + access, then n
  bc_local_field = 0xA6,         // + access
  bc_memory = 0xA9,              // + 3 × access + size
  bc_memory_field = 0xB2,        // + 3 × access + size
  bc_local_address = 0xBB,
  bc_var_address = 0xBC,
  bc_object_address = 0xBD,
  bc_scale_index = 0xBE,  // + size

  // branches: a forward opcode, the backward one after it
  bc_jump = 0xC1,
  bc_jump_back = 0xC2,
  bc_jump_if_zero = 0xC3,
  bc_jump_back_if_zero = 0xC4,
  bc_jump_if_not_zero = 0xC5,
  bc_jump_back_if_not_zero = 0xC6,
  bc_repeat_count = 0xC7,
  bc_repeat_count_next = 0xC8,

  // call frames: the result used or not, with or without an abort trap
  bc_frame_statement = 0xC9,
  bc_frame_value = 0xCA,
  bc_frame_trap_statement = 0xCB,
  bc_frame_trap_value = 0xCC,

  // calls and returns
  bc_call_object = 0xCD,  // + 1 with a method index, + 2 with an object index
  bc_call_own = 0xD1,     // + 1 with a method index
  bc_call_pointer = 0xD3,
  bc_return = 0xD4,  // + 1 with a value
  bc_abort = 0xD6,   // + 1 with a value

  // method pointers
  bc_pointer_own = 0xD8,
  bc_pointer_object = 0xD9,
  bc_pointer_object_indexed = 0xDA,
  bc_pointer_method = 0xDB,  // + 1 with a method index

  // CASE, LOOKUP and LOOKDOWN
  bc_case_value = 0xDD,
  bc_case_range = 0xDE,
  bc_case_done = 0xDF,
  bc_lookup_value = 0xE0,  // + 2 for LOOKDOWN, + 1 for a range
  bc_lookup_end = 0xE4,

  bc_strsize = 0xF5,
  bc_strcomp = 0xF6,
  bc_conditional = 0xF7,
  bc_single_bit = 0xF8,
  bc_drop = 0xF9,
};

// Sub-operations: the byte after a modify access.
enum : uint8_t {
  sub_assign_value = 0x02,  // also the start of REPEAT ... FROM: the value stays
  sub_loop_step = 0x04,
  sub_clear_value = 0x08,
  sub_set_value = 0x0C,
  sub_bit_not_value = 0x10,
  sub_increment = 0x14,
  sub_pre_increment_value = 0x16,
  sub_post_increment_value = 0x18,
  sub_decrement = 0x1C,
  sub_pre_decrement_value = 0x1E,
  sub_post_decrement_value = 0x20,
};

}  // namespace compiler

// How the operands after these bytecodes are laid out.
#include "compiler/operand_formats.h"
