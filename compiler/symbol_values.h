// How a symbol's value packs what its row says: an operator's number,
// precedence and bytecode; a built-in's bytecode and argument count; an
// instruction's opcode, allowed effects and operand class.
#pragma once

#include <cstddef>
#include <cstdint>

#include "compiler/elements.h"

namespace compiler {

// ---- operators (type_unary, type_binary): bytes 0 to 2

constexpr uint32_t OperatorValue(uint8_t number, uint8_t precedence, uint8_t bytecode) {
  return number | precedence << 8 | bytecode << 16;
}
constexpr uint8_t OperatorNumber(uint32_t value) { return value & 0xFF; }
constexpr uint8_t OperatorPrecedence(uint32_t value) { return (value >> 8) & 0xFF; }
constexpr uint8_t OperatorBytecode(uint32_t value) { return (value >> 16) & 0xFF; }
// True when the element is the operator of this type and number.
inline bool IsOperator(const Element& e, uint8_t type, uint8_t number) {
  return e.type == type && OperatorNumber(e.value) == number;
}

// ---- built-ins (type_i_value, type_i_statement, type_math): bytes 0 and 1

constexpr uint32_t BuiltinValue(uint8_t arguments, uint8_t bytecode) { return bytecode | arguments << 8; }
constexpr uint8_t BuiltinBytecode(uint32_t value) { return value & 0xFF; }
constexpr uint8_t BuiltinArguments(uint32_t value) { return (value >> 8) & 0xFF; }

// ---- instruction rows (type_asm_inst): opcode in bits 8..0, effects in
// bits 10..9, operand class from bit 11

// The operands an instruction reads, each class with its own encoder. D is a
// register, "D/#D" a register or an immediate, likewise for S. From reg_only
// on, the row's opcode is a sub-opcode or a pattern number.
enum class OperandClass : uint8_t {
  reg_source,    // D, S/#S
  nibble,        // D, S/#S, #0..7
  byte,          // D, S/#S, #0..3
  word,          // D, S/#S, #0..1
  reg_branch,    // D, S/@rel/@@rel
  dest_source,   // D/#D, S/#S
  dest_branch,   // D/#D, S/@rel/@@rel
  reg_pointer,   // D, S/#S or a PTRA/PTRB expression
  dest_pointer,  // D/#D, S/#S or a PTRA/PTRB expression
  repeat,        // @end or D/#D, S/#S
  jump,          // #address, @address or a register
  call,          // #address, @address or a register
  call_d,        // a register, then #address, @address or a register
  loc,           // PTRA/PTRB/ADRA/ADRB, #address or @address
  augment,       // #value
  reg_only,      // D
  random,        // D, or nothing before an effect
  immediate_d,   // D/#D
  no_operands,
  event,  // none: the sub-opcode goes into D
  stack,  // D/#D to push, D to pop
  fixed,  // none: the row names a whole instruction
  nop,
};
inline constexpr size_t kOperandClassCount = static_cast<size_t>(OperandClass::nop) + 1;

// The effects an instruction allows, bit 0 WZ and bit 1 WC as in the effect rows.
enum class Effects : uint8_t { none = 0, wz = 1, wc = 2, wcwz = 3 };

constexpr uint32_t InstructionValue(OperandClass operand_class, uint32_t opcode, Effects effects) {
  return opcode | static_cast<uint32_t>(effects) << 9 | static_cast<uint32_t>(operand_class) << 11;
}
constexpr uint32_t InstructionOpcode(uint32_t row) { return row & 0x1FF; }
constexpr uint32_t InstructionEffects(uint32_t row) { return (row >> 9) & 3; }
// A class past the last one is possible in a malformed row; the encoder checks it.
constexpr OperandClass InstructionClass(uint32_t row) { return static_cast<OperandClass>((row >> 11) & 0x1F); }

}  // namespace compiler
