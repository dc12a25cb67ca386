// Operand encodings of the bytecode (constants, packed numbers, branches) and
// the access code of variables.
#pragma once

#include <cstdint>

#include "compiler/elements.h"

namespace compiler {

enum class VariableKind : uint8_t { local, var, dat, memory, reg };
enum class Access : uint8_t { read = 0, write = 1, modify = 2 };
enum class BranchDirection : uint8_t { forward, backward, by_target };

// A scanned variable; its index and field are compiled later from `position`.
struct Variable {
  VariableKind kind;
  uint8_t size;      // 0 byte, 1 word, 2 long (VAR, DAT, memory)
  uint32_t address;  // local number, VAR or DAT offset, register number
  bool has_index = false;
  bool has_field = false;
  uint32_t position = 0;
};

// Classifies the element just read and passes over its brackets; false when
// it begins no variable.
bool ScanVariable(const Element& first, Variable& out);
// As ScanVariable, failing with "Expected a variable" when there is none.
Variable ExpectVariable(const Element& first);
void CompileVariable(const Variable& v, Access access, uint8_t sub_operation = 0);
void CompileAddress(const Variable& v);

void CompileConstant(uint32_t value);
void CompilePacked(uint32_t value);
// A label of an open block: its slot on the block-nest stack and the value it holds.
struct LabelRef {
  uint32_t slot;
  uint32_t value;
};

void CompileBranch(uint8_t opcode, LabelRef label, BranchDirection direction);
// The operand bytes of a branch whose opcode goes at `opcode_at`.
uint32_t BranchOperandLength(uint32_t opcode_at, uint32_t target, BranchDirection direction);
void CompileLabelAddress(LabelRef label);

}  // namespace compiler
