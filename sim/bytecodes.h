// What the bytecodes mean: each rule once, as inline functions of the core.
// Step runs any bytecode from its bytes; the decoder's ops call the same
// functions with the operands they read ahead of time.
#pragma once

#include <algorithm>
#include <array>

#include "sim/core.h"

namespace sim {

using namespace compiler;  // the bytecodes and their operand formats

using OperatorTable = std::array<IntegerOperator, 256>;

[[gnu::always_inline]] inline const OperatorTable& Operators() {
  static const OperatorTable table = [] {
    OperatorTable t;
    for (uint32_t op = 0; op < t.size(); ++op) t[op] = IntegerOperatorFor(static_cast<uint8_t>(op));
    return t;
  }();
  return table;
}

// Runs the bytecode `opcode`, whose operands follow at c.pc.
void Step(Core& c, uint8_t opcode);

// Counts one more bytecode, the one at c.pc, and runs it.
void StepOne(Core& c);

[[gnu::always_inline]] inline bool BranchOnZero(uint8_t opcode) {
  return opcode == bc_jump_if_zero || opcode == bc_jump_back_if_zero;
}
[[gnu::always_inline]] inline bool IsBinaryOperator(uint8_t opcode) {
  return opcode >= bc_logical_and && opcode <= bc_greater_equal;
}
[[gnu::always_inline]] inline bool IsUnaryOperator(uint8_t opcode) {
  return opcode == bc_not || opcode == bc_bit_not || opcode == bc_negate || opcode == bc_abs || opcode == bc_decode ||
         opcode == bc_encode;
}

// The bytecode at c.op_pc counts as the next step.
[[gnu::always_inline]] inline void Begin(Core& c, uint32_t pc) {
  c.op_pc = pc;
  ++c.steps;
}

// ---- operators

[[gnu::always_inline]] inline uint32_t Operate(Core& c, IntegerOperator compute, uint32_t a, uint32_t b) {
  uint32_t result;
  const char* refused;
  if (!compute(a, b, result, refused)) [[unlikely]]
    Fail(c, refused);
  return result;
}

[[noreturn, gnu::cold, gnu::noinline]] void NoOperator(FaultPlace place, uint8_t opcode);

[[gnu::always_inline]] inline IntegerOperator OperatorFor(const Core& c, uint8_t opcode) {
  IntegerOperator compute = Operators()[opcode];
  if (!compute) [[unlikely]]
    NoOperator(PlaceOf(c), opcode);
  return compute;
}

[[gnu::always_inline]] inline void Binary(Core& c, IntegerOperator compute) {
  uint32_t b = Pop(c);
  uint32_t a = Pop(c);
  Push(c, Operate(c, compute, a, b));
}

// ---- where a read, write or modify lands: hub memory of a size, or a
// register, perhaps only a bit field of it

struct Target {
  bool reg;
  uint8_t size;  // hub: 0 byte, 1 word, 2 long
  uint32_t where;
  bool field;
  uint32_t hi, lo;
};

[[gnu::always_inline]] inline Target Hub(const Core& c, uint64_t address, uint8_t size) {
  CheckRange(c, address, 1u << size);
  return {false, size, static_cast<uint32_t>(address), false, 0, 0};
}

// The local number wraps at 32 bits, as an index added to it does.
[[gnu::always_inline]] inline Target LocalTarget(const Core& c, uint32_t number) {
  return Hub(c, LocalAddress(c, number), 2);
}

[[gnu::always_inline]] inline uint32_t FieldMask(const Target& t) {
  return t.hi - t.lo == 31 ? kTrue : ((1u << (t.hi - t.lo + 1)) - 1) << t.lo;
}

[[gnu::always_inline]] inline uint32_t Read(Core& c, const Target& t) {
  uint32_t whole = t.reg ? ReadRegister(c, t.where) : Load(c, t.where, t.size);
  return t.field ? (whole & FieldMask(t)) >> t.lo : whole;
}

[[gnu::always_inline]] inline void Write(Core& c, const Target& t, uint32_t value) {
  if (t.field) {
    uint32_t whole = t.reg ? ReadRegister(c, t.where) : Load(c, t.where, t.size);
    value = (whole & ~FieldMask(t)) | ((value << t.lo) & FieldMask(t));
  }
  if (t.reg) WriteRegister(c, t.where, value);
  else Store(c, t.where, t.size, value);
}

// REPEAT ... FROM keeps the top's address, the first value, the last value
// and the step on the stack; the variable runs from the first toward the last.
[[gnu::always_inline]] inline void LoopStep(Core& c, const Target& t, uint32_t old) {
  int32_t step = Signed(Peek(c, 0));
  int32_t last = Signed(Peek(c, 1));
  int32_t first = Signed(Peek(c, 2));
  uint32_t top = Peek(c, 3);
  bool up = first <= last;
  int64_t next = static_cast<int64_t>(Signed(old)) + (up ? step : -static_cast<int64_t>(step));
  Write(c, t, static_cast<uint32_t>(next));
  bool inside = up ? next >= first && next <= last : next <= first && next >= last;
  if (inside) c.pc = top;
  else Drop(c, 4);
}

// Operators and built-ins applied in place.
void ModifyInPlace(Core& c, const Target& t, uint8_t sub, uint32_t old);

// The modify access with its sub-operation `sub`.
[[gnu::always_inline]] inline void Modify(Core& c, const Target& t, uint8_t sub) {
  uint32_t old = Read(c, t);
  switch (sub) {
    case sub_assign_value: {
      uint32_t v = Pop(c);
      Write(c, t, v);
      return Push(c, v);
    }
    case sub_loop_step:
      return LoopStep(c, t, old);
    case sub_clear_value:
      Write(c, t, 0);
      return Push(c, old);
    case sub_set_value:
      Write(c, t, kTrue);
      return Push(c, old);
    case sub_bit_not_value:
      Write(c, t, ~old);
      return Push(c, old);
    case sub_increment:
      return Write(c, t, old + 1);
    case sub_pre_increment_value:
      Write(c, t, old + 1);
      return Push(c, Read(c, t));
    case sub_post_increment_value:
      Write(c, t, old + 1);
      return Push(c, old);
    case sub_decrement:
      return Write(c, t, old - 1);
    case sub_pre_decrement_value:
      Write(c, t, old - 1);
      return Push(c, Read(c, t));
    case sub_post_decrement_value:
      Write(c, t, old - 1);
      return Push(c, old);
    default:
      break;
  }
  if (InPlaceForm(sub) == sub_operator_statement && IsBinaryOperator(InPlaceOperator(sub))) {
    uint32_t b = Pop(c);
    return Write(c, t, Operate(c, OperatorFor(c, InPlaceOperator(sub)), old, b));
  }
  OutOfLine(c, [t, sub, old](Core& copy) { ModifyInPlace(copy, t, sub, old); });
}

// mode 0 read, 1 write, 2 modify with the sub-operation `sub`.
[[gnu::always_inline]] inline void AccessWith(Core& c, const Target& t, uint32_t mode, uint8_t sub) {
  if (mode == 0) return Push(c, Read(c, t));
  if (mode == 1) return Write(c, t, Pop(c));
  Modify(c, t, sub);
}

// A modify's sub-operation follows the bytecode.
[[gnu::always_inline]] inline void Access(Core& c, const Target& t, uint32_t mode) {
  AccessWith(c, t, mode, mode == 2 ? Fetch(c) : 0);
}

// bc_local_indexed: the local n plus an index from the stack.
[[gnu::always_inline]] inline Target IndexedLocal(Core& c, uint32_t n) {
  return LocalTarget(c, static_cast<uint32_t>(n + Pop(c)));
}

// ---- the bytecodes the decoder runs from its ops

[[gnu::always_inline]] inline void ReadMemory(Core& c, uint8_t size) {
  uint32_t address = Pop(c);
  Push(c, Load(c, address, size));
}

[[gnu::always_inline]] inline void WriteMemory(Core& c, uint8_t size) {
  uint32_t address = Pop(c);
  CheckRange(c, address, 1u << size);
  Store(c, address, size, Pop(c));
}

[[gnu::always_inline]] inline void Unary(Core& c, IntegerOperator compute) {
  uint32_t a = Pop(c);
  Push(c, Operate(c, compute, a, 0));
}

[[gnu::always_inline]] inline void ScaleIndex(Core& c, uint8_t size) {
  uint32_t index = Pop(c);
  Push(c, Pop(c) + (index << size));
}

// True when the branch is taken.
[[gnu::always_inline]] inline bool JumpIf(Core& c, uint32_t target, bool on_zero) {
  if ((Pop(c) == 0) != on_zero) return false;
  c.pc = target;
  return true;
}

[[gnu::always_inline]] inline void RepeatCount(Core& c, uint32_t end) {
  if (Peek(c, 0) != 0) return;
  Drop(c, 1);
  c.pc = end;
}

[[gnu::always_inline]] inline void RepeatCountNext(Core& c, uint32_t top) {
  Poke(c, 0, Peek(c, 0) - 1);
  if (Peek(c, 0) != 0) c.pc = top;
  else Drop(c, 1);
}

// CASE keeps the value tested on the stack; a match branches to its statements.
[[gnu::always_inline]] inline bool CaseValue(Core& c, uint32_t target) {
  uint32_t v = Pop(c);
  if (v != Peek(c, 0)) return false;
  c.pc = target;
  return true;
}

// A range a..b holds the values between its bounds, in either order.
[[gnu::always_inline]] inline bool InRange(uint32_t v, uint32_t a, uint32_t b) {
  int32_t low = std::min(Signed(a), Signed(b));
  int32_t high = std::max(Signed(a), Signed(b));
  return Signed(v) >= low && Signed(v) <= high;
}

[[gnu::always_inline]] inline bool CaseRange(Core& c, uint32_t target) {
  uint32_t b = Pop(c);
  uint32_t a = Pop(c);
  if (!InRange(Peek(c, 0), a, b)) return false;
  c.pc = target;
  return true;
}

// The end of a CASE: the value goes, and on at the address below it.
[[gnu::always_inline]] inline void CaseDone(Core& c) {
  Drop(c, 1);
  c.pc = Pop(c);
}

// An object-table entry: the body's and the variables' offsets in 16-byte units.
[[gnu::always_inline]] inline void SubObject(const Core& c, uint64_t entry_number, uint64_t& obj, uint64_t& var) {
  uint32_t entry = LoadLong(c, c.obj + 4 * entry_number);
  obj = c.obj + 16ull * (entry & 0xFFFF);
  var = c.var + 16ull * (entry >> 16);
}

[[gnu::always_inline]] inline void CallObject(Core& c, uint64_t entry_number, uint64_t method) {
  uint64_t obj, var;
  SubObject(c, entry_number, obj, var);
  Call(c, obj, var, method);
}

// bc_return, with or without a value.
[[gnu::always_inline]] inline void ReturnBytecode(Core& c, bool with_value) {
  Return(c, with_value ? Pop(c) : LoadLong(c, c.fp));
}

}  // namespace sim
