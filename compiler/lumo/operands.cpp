// Operand encodings and variable access: the constant-push forms, packed
// numbers, relative branches, and the two-step scan and emission of variables.
#include "compiler/lumo/operands.h"

#include "compiler/bytecode.h"
#include "compiler/error.h"
#include "compiler/lumo/expressions.h"
#include "compiler/messages.h"
#include "compiler/object.h"
#include "compiler/state.h"
#include "compiler/lumo/statements.h"
#include "compiler/types.h"

namespace compiler {
namespace {

// Keeps the low 17 bits of a DAT element's value, offsets 0 to 131071; Classify drops whatever the
// value carries above them.
constexpr uint32_t kDatOffsetMask = 0x1FFFF;

// The result is added to a base opcode, so the numbering of Access (read 0, write 1, modify 2)
// must match the order of the opcodes.
uint8_t Mode(Access access) { return static_cast<uint8_t>(access); }

// The length is the caller's choice and may exceed the shortest one, as when a settling block
// keeps its operand sizes.
void EmitPacked(int64_t value, uint32_t length) { WritePacked(static_cast<uint32_t>(value), length, EmitByte); }

// ---- variables

bool Classify(const Element& e, Variable& v) {
  // Each assignment replaces the whole Variable, so index and field flags left from earlier use
  // are cleared; the default case leaves it untouched.
  switch (e.type) {
    case type_loc_long:
      v = {VariableKind::local, 2, e.value};
      return true;
    case type_var_byte:
    case type_var_word:
    case type_var_long:
      // The size is the distance from the byte type, so byte, word and long types must stay
      // consecutive and in that order.
      v = {VariableKind::var, static_cast<uint8_t>(e.type - type_var_byte), e.value};
      return true;
    case type_dat_byte:
    case type_dat_word:
    case type_dat_long:
      v = {VariableKind::dat, static_cast<uint8_t>(e.type - type_dat_byte), e.value & kDatOffsetMask};
      return true;
    case type_size:
      // Here the element's value is the size itself. The address is 0 because it comes from the
      // bracket that follows, compiled at emission.
      v = {VariableKind::memory, static_cast<uint8_t>(e.value), 0};
      return true;
    case type_register:
      v = {VariableKind::reg, 2, e.value};
      return true;
    default:
      return false;
  }
}

void PassOverAddress() {
  ExpectLeftB();
  DryCompileExpression();
  ExpectRightB();
}

// After "[": either ".bit" or "hi..lo", then "]".
void PassOverField() {
  if (!CheckDot()) {
    DryCompileExpression();
    ExpectDotDot();
  }
  DryCompileExpression();
  ExpectRightB();
}

// Tells the bracket forms apart: x[.3] and x[7..4] are fields, x[i] is an index, and x[i][7..4] is
// both. Only an index may be followed by a second bracket, and that one must be a field.
void PassOverBrackets(Variable& v) {
  if (!CheckLeftB()) return;
  if (CheckDot()) {
    v.has_field = true;
    DryCompileExpression();
  } else {
    DryCompileExpression();
    v.has_field = CheckDotDot();
    v.has_index = !v.has_field;
    if (v.has_field) DryCompileExpression();
  }
  ExpectRightB();
  if (!v.has_index || !CheckLeftB()) return;
  v.has_field = true;
  PassOverField();
}

// The emission walks the brackets again, in source order.
void CompileBracketExpression() {
  ExpectLeftB();
  CompileExpression();
  ExpectRightB();
}

// Leaves the field on the stack for the access opcode after it: [7..4] compiles 7, then 4, while
// [.3] compiles 3 and adds bc_single_bit.
void CompileField() {
  ExpectLeftB();
  if (CheckDot()) {
    CompileExpression();
    EmitByte(bc_single_bit);
  } else {
    CompileExpression();
    ExpectDotDot();
    CompileExpression();
  }
  ExpectRightB();
}

// Registers and fields of locals add the index to a number; 0 needs no add.
void CompileNumberPlusIndex(const Variable& v) {
  // Number 5 with an index gives 5, the index and an add; number 0 with an index gives the index
  // alone; number 0 without one must still be pushed.
  bool add = v.address != 0 || !v.has_index;
  if (add) CompileConstant(v.address);
  if (!v.has_index) return;
  CompileBracketExpression();
  if (v.address != 0) EmitByte(bc_add);
}

void CompileLocal(const Variable& v, uint8_t m) {
  if (v.has_field) {
    CompileNumberPlusIndex(v);
    CompileField();
    EmitByte(bc_local_field + m);
  } else if (v.has_index) {
    CompileBracketExpression();
    EmitByte(bc_local_indexed + m);
    // One byte is enough: parameters and locals are limited to 15, so the numbers stay small.
    EmitByte(static_cast<uint8_t>(v.address));
  } else if (v.address < kNearLocals) {
    EmitByte(NearLocalOpcode(m, v.address));
  } else {
    EmitByte(bc_local_far + m);
    EmitByte(static_cast<uint8_t>(v.address));
  }
}

void CompileRegister(const Variable& v, uint8_t m) {
  CompileNumberPlusIndex(v);
  if (v.has_field) CompileField();
  EmitByte((v.has_field ? bc_register_field : bc_register) + m);
}

// The base address of a VAR, DAT or memory variable, with its scaled index.
void CompileMemoryBase(const Variable& v) {
  // The size word's own bracket holds the address and comes first in the source, so it must be
  // compiled before any index.
  if (v.kind == VariableKind::memory) {
    CompileBracketExpression();
  } else {
    EmitByte(v.kind == VariableKind::var ? bc_var_address : bc_object_address);
    CompilePacked(v.address);
  }
  if (!v.has_index) return;
  CompileBracketExpression();
  EmitByte(bc_scale_index + v.size);
}

void CompileMemory(const Variable& v, uint8_t m) {
  CompileMemoryBase(v);
  if (v.has_field) CompileField();
  EmitByte(MemoryOpcode(v.has_field ? bc_memory_field : bc_memory, m, v.size));
}

void CompileAccessAt(const Variable& v, uint8_t m) {
  switch (v.kind) {
    case VariableKind::local:
      return CompileLocal(v, m);
    case VariableKind::reg:
      return CompileRegister(v, m);
    // VAR, DAT and memory variables differ only in how their base address is pushed.
    default:
      return CompileMemory(v, m);
  }
}

// The local's address form adds a byte-scaled index.
void CompileLocalAddress(const Variable& v) {
  EmitByte(bc_local_address);
  CompilePacked(v.address);
  if (!v.has_index) return;
  CompileBracketExpression();
  EmitByte(bc_scale_index);
}

void CompileAddressAt(const Variable& v) {
  switch (v.kind) {
    case VariableKind::local:
      return CompileLocalAddress(v);
    case VariableKind::reg:
      return CompileNumberPlusIndex(v);
    default:
      return CompileMemoryBase(v);
  }
}

void GoTo(uint32_t position) { SeekReader({position, 0}); }

}  // namespace

bool ScanVariable(const Element& first, Variable& out) {
  if (!Classify(first, out)) return false;
  // Taken after Classify, which resets it, and before the brackets are passed over, since emission
  // starts again at the first bracket.
  out.position = ReaderPosition();
  if (out.kind == VariableKind::memory) PassOverAddress();
  PassOverBrackets(out);
  return true;
}

Variable ExpectVariable(const Element& first) {
  Variable v;
  if (!ScanVariable(first, v)) Raise(msg_expected_a_variable);
  return v;
}

// Can be called repeatedly for one scanned variable, as REPEAT ... FROM does: each call rereads
// the brackets from `position` and puts the reader back where it was. The sub-operation is used
// for modify alone.
void CompileVariable(const Variable& v, Access access, uint8_t sub_operation) {
  SourcePlace back = ReaderPlace();
  GoTo(v.position);
  CompileAccessAt(v, Mode(access));
  if (access == Access::modify) EmitByte(sub_operation);
  SeekReader(back);
}

void CompileAddress(const Variable& v) {
  if (v.has_field) Raise(msg_bitfield_not_allowed_for_at);
  SourcePlace back = ReaderPlace();
  GoTo(v.position);
  CompileAddressAt(v);
  SeekReader(back);
}

void CompileConstant(uint32_t value) {
  ConstantForm form = ShortestConstantForm(value);
  EmitByte(form.opcode);
  // High byte first: a two-byte operand 0x1234 goes out as 0x12, 0x34. A form without operand
  // bytes emits just its opcode.
  for (uint32_t i = ConstantOperandBytes(form.opcode); i-- > 0;) EmitByte(static_cast<uint8_t>(form.operand >> (8 * i)));
}

void CompilePacked(uint32_t value) { EmitPacked(value, PackedLength(value)); }

namespace {

struct BranchOperand {
  bool backward;
  int64_t value;
  uint32_t length;
};

// The shortest operand of at least `min_length` bytes that holds the distance
// from its own end.
BranchOperand BranchOperandAt(uint32_t opcode_at, uint32_t target, BranchDirection direction,
                              uint32_t min_length = 1) {
  // With by_target, a label at the opcode's own position counts as backward.
  bool backward =
      direction == BranchDirection::backward || (direction == BranchDirection::by_target && target <= opcode_at);
  // Each added byte moves the operand's end, so the distance is measured anew: for an opcode at
  // 100, a one-byte operand ends at 102 and a two-byte one at 103. The longest length is accepted
  // without a limit test, which ends the loop; `min_length` must not exceed it.
  for (uint32_t length = min_length;; ++length) {
    int64_t distance = BranchDistance(static_cast<int64_t>(opcode_at) + 1 + length, target, backward);
    if (length == kPackedMaxBytes || distance <= PackedLimit(length)) return {backward, distance, length};
  }
}

}  // namespace

void CompileBranch(uint8_t opcode, LabelRef label, BranchDirection direction) {
  uint32_t at = Data().ObjLength;
  // SizeOperand records the current object length as the opcode's place, so it must run before
  // anything is emitted. It may also lengthen the operand to its kept size, which is why the
  // distance is then computed again for the final length.
  uint32_t length = SizeOperand(label, BranchOperandAt(at, label.value, direction).length);
  BranchOperand operand = BranchOperandAt(at, label.value, direction, length);
  // Only by_target switches to the backward opcode, one above the forward one; callers with a
  // fixed direction pass the final opcode.
  EmitByte(direction == BranchDirection::by_target && operand.backward ? opcode + 1 : opcode);
  EmitPacked(operand.value, operand.length);
}

// Measures without registering an operand, so kept sizes have no effect on the answer.
uint32_t BranchOperandLength(uint32_t opcode_at, uint32_t target, BranchDirection direction) {
  return BranchOperandAt(opcode_at, target, direction).length;
}

// The operand is the label's object offset itself, not a distance, so its length depends on the
// label alone and any kept size.
void CompileLabelAddress(LabelRef label) {
  MarkAbsolute();
  uint32_t length = SizeOperand(label, PackedLength(label.value));
  EmitByte(bc_object_address);
  EmitPacked(label.value, length);
}

}  // namespace compiler
