// Each bytecode run from its bytes: the reference path, and the one the
// decoder falls back to for the bytecodes it leaves undecoded.
#include "sim/bytecodes.h"

#include <algorithm>
#include <vector>

namespace sim {

void NoOperator(FaultPlace place, uint8_t opcode) {
  Fail(place, "not simulated: bytecode " + Hex(opcode, 2) + " as an operator");
}

namespace {

// A maximal-length 32-bit feedback polynomial; RNDF steps forward, RNDR back.
constexpr uint32_t kRandomTaps = 0x80200003;

// Method pointers: the body and the variables, in 16-byte units from the
// first of each, and the method number.
constexpr uint32_t kPointerUnitBits = 13;
constexpr uint32_t kPointerUnitMask = (1u << kPointerUnitBits) - 1;
// The body takes bits 0 to 12, the variables bits 13 to 25 and the method bits 26 to 31, which is
// why 63 is the highest method number.
constexpr uint32_t kPointerMethodShift = 2 * kPointerUnitBits;
constexpr uint32_t kMaxPointedMethod = 63;

// StepMove computes these values from opcode distances, so their order must stay that of the move
// and fill bytecodes.
enum Space : uint8_t { space_reg, space_aux, space_loc, space_hub };

// Finds the root rounded down, one binary digit per pass from the top. For 10, the pass with bit 4
// leaves x = 6 and root = 4, and the pass with bit 1 leaves x = 1 and root = 3.
uint32_t IntegerSqrt(uint32_t x) {
  uint32_t root = 0;
  for (uint32_t bit = 1u << 30; bit != 0; bit >>= 2) {
    if (x >= root + bit) {
      x -= root + bit;
      root = (root >> 1) + bit;
    } else {
      root >>= 1;
    }
  }
  return root;
}

uint32_t RandomForward(uint32_t x) { return (x >> 1) ^ ((x & 1) ? kRandomTaps : 0); }
// The taps include the top bit, so a set top bit shows that the forward step applied them and had
// shifted out a 1. Forward takes 1 to 0x80200003, and this takes it back to 1; 0 stays 0 both
// ways.
uint32_t RandomReverse(uint32_t x) { return (x & 0x80000000) ? ((x ^ kRandomTaps) << 1) | 1 : x << 1; }

uint32_t FetchPacked(Core& c) {
  return ReadPacked([&c] { return Fetch(c); });
}

// The target of the branch `opcode`, whose operand comes next.
uint32_t FetchBranch(Core& c, uint8_t opcode) {
  uint32_t distance = FetchPacked(c);
  // The distance counts from the byte after the operand, so the operand must be fetched before
  // c.pc is read.
  return BranchTarget(c.pc, distance, BranchesBack(opcode));
}

uint32_t FetchConstant(Core& c, uint8_t opcode) {
  uint32_t operand = 0;
  // The operand's bytes come most significant first: 0x12, 0x34 gives 0x1234. With no operand
  // bytes it stays 0.
  for (uint32_t i = ConstantOperandBytes(opcode); i > 0; --i) operand = operand << 8 | Fetch(c);
  return ConstantValue(opcode, operand);
}

Target Register(const Core& c, uint32_t number) { return {true, 2, CheckedRegister(c, number), false, 0, 0}; }

// The bounds were pushed after the variable's base: the lower one last.
Target WithField(const Core& c, Target t, uint32_t hi, uint32_t lo) {
  // Bit numbers wrap to 0 to 31 before they are compared, so an upper bound of 33 counts as 1.
  hi &= 31;
  lo &= 31;
  if (hi < lo) NotSimulated(c, "a bit field whose upper bit number is below its lower one");
  t.field = true;
  t.hi = hi;
  t.lo = lo;
  return t;
}

// The base callable makes the target from the number under the two bounds, which lets registers
// and locals share this pop order.
template <class Base>
Target PopField(Core& c, Base base) {
  uint32_t lo = Pop(c);
  uint32_t hi = Pop(c);
  return WithField(c, base(Pop(c)), hi, lo);
}

// ---- variables

// The locals below 8 have bytecodes of their own, the hot path of most methods.
void StepNearLocal(Core& c, uint8_t op) {
  Target local = LocalTarget(c, NearLocalNumber(op));
  // Looks at the next byte without consuming it; the range test keeps the look inside hub memory.
  if (op == bc_address_of_address && c.pc < kHubSize && c.hub[c.pc] == 0) NotSimulated(c, "@@");
  Access(c, local, NearLocalAccess(op));
}

void StepMemory(Core& c, uint8_t op) {
  uint8_t family = op < bc_memory_field ? bc_memory : bc_memory_field;
  uint8_t access = MemoryAccess(family, op), size = MemorySize(family, op);
  // Plain reads and writes take a direct path without building a target. The other accesses, and
  // those to a bit field, go through Access.
  if (family == bc_memory && access == 0) return ReadMemory(c, size);
  if (family == bc_memory && access == 1) return WriteMemory(c, size);
  if (family == bc_memory) return Access(c, Hub(c, Pop(c), size), access);
  uint32_t lo = Pop(c);
  uint32_t hi = Pop(c);
  Access(c, WithField(c, Hub(c, Pop(c), size), hi, lo), access);
}

void StepVariable(Core& c, uint8_t op) {
  auto reg = [&c](uint32_t n) { return Register(c, n); };
  auto local = [&c](uint32_t n) { return LocalTarget(c, n); };
  // The three bytecodes of a family follow each other, and the distance from the first is the
  // access number: 0 reads and 1 writes, as in StepMemory.
  if (op >= bc_register && op < bc_register + 3) return Access(c, Register(c, Pop(c)), op - bc_register);
  if (op >= bc_register_field && op < bc_register_field + 3) return Access(c, PopField(c, reg), op - bc_register_field);
  if (op >= bc_local_far && op < bc_local_far + 3) return Access(c, LocalTarget(c, Fetch(c)), op - bc_local_far);
  if (op >= bc_local_indexed && op < bc_local_indexed + 3) {
    uint32_t n = Fetch(c);
    return Access(c, IndexedLocal(c, n), op - bc_local_indexed);
  }
  if (op >= bc_local_field && op < bc_local_field + 3) return Access(c, PopField(c, local), op - bc_local_field);
  if (op >= bc_memory && op < bc_local_address) return StepMemory(c, op);
  if (op >= bc_scale_index && op < bc_scale_index + 3) return ScaleIndex(c, op - bc_scale_index);
  switch (op) {
    case bc_string: {
      // The high byte is fetched in a statement of its own because C++ does not fix the order in
      // which arguments are evaluated.
      uint8_t high = Fetch(c);
      return Push(c, c.obj + StringAddress(high, Fetch(c)));
    }
    case bc_local_address:
      return Push(c, LocalAddress(c, FetchPacked(c)));
    case bc_var_address:
      return Push(c, c.var + FetchPacked(c));
    case bc_object_address:
      return Push(c, c.obj + FetchPacked(c));
    default:
      NotSimulated(c, "bytecode " + Hex(op, 2));
  }
}

// ---- operators and built-in functions

void Quotient64(Core& c, uint8_t op) {
  // The dividend's high long was pushed first, then its low long, then the divisor.
  uint32_t divisor = Pop(c);
  uint32_t low = Pop(c);
  uint32_t high = Pop(c);
  uint64_t dividend = static_cast<uint64_t>(high) << 32 | low;
  if (divisor == 0) Fail(c, "Divide by zero");
  bool is_signed = op == bc_quo64 || op == bc_rem64;
  bool remainder = op == bc_rem64 || op == bc_rem64u;
  if (!is_signed) {
    uint64_t q = dividend / divisor;
    // Only a quotient can overflow, since a remainder is below the divisor. A dividend of
    // 0x100000000 fails when divided by 1, but by 2 gives 0x80000000, which fits.
    if (!remainder && q > 0xFFFFFFFF) Fail(c, "Division overflow");
    return Push(c, static_cast<uint32_t>(remainder ? dividend % divisor : q));
  }
  // Wide enough that no quotient of 64 by 32 bits traps.
  __int128 n = static_cast<int64_t>(dividend);
  __int128 d = Signed(divisor);
  __int128 q = n / d;
  if (!remainder && (q > INT32_MAX || q < INT32_MIN)) Fail(c, "Division overflow");
  // C++ division truncates toward zero, so the remainder takes the dividend's sign: -7 by 2 leaves
  // -1.
  Push(c, static_cast<uint32_t>(static_cast<int64_t>(remainder ? n % d : q)));
}

void StepOperator(Core& c, uint8_t op) {
  if (IsBinaryOperator(op)) return Binary(c, OperatorFor(c, op));
  if (IsUnaryOperator(op)) return Unary(c, OperatorFor(c, op));
  if (IsConstantPush(op)) return Push(c, FetchConstant(c, op));
  switch (op) {
    // ModifyInPlace computes these three on a variable; as operators on stack values they are
    // refused.
    case bc_sqrt:
      NotSimulated(c, "SQRT in an expression");
    case bc_rndf:
      NotSimulated(c, "RNDF in an expression");
    case bc_rndr:
      NotSimulated(c, "RNDR in an expression");
    case bc_quo64:
    case bc_quo64u:
    case bc_rem64:
    case bc_rem64u:
      return Quotient64(c, op);
    case bc_negb: {
      uint32_t negate = Pop(c);
      uint32_t v = Pop(c);
      // Unsigned subtraction wraps, so 0x80000000 negates to itself without signed overflow.
      return Push(c, negate ? 0u - v : v);
    }
    case bc_muxb: {
      uint32_t bits = Pop(c);
      uint32_t mask = Pop(c);
      uint32_t v = Pop(c);
      // Mask bits select from the new bits, the others keep v: v = 0xF0, mask = 0x3C and bits =
      // 0xFF give 0xC0 | 0x3C = 0xFC.
      return Push(c, (v & ~mask) | (bits & mask));
    }
    default:
      NotSimulated(c, "bytecode " + Hex(op, 2));
  }
}

// ---- moves and fills

// One long of a long-addressed space: registers, aux, the frame's locals, hub memory.
uint32_t SpaceCell(const Core& c, uint8_t space, uint64_t base, uint64_t i) {
  switch (space) {
    case space_reg:
      // The 64-bit sum is capped at the register count before it is narrowed. Otherwise base
      // 0xFFFFFFFF with i = 2 would wrap round to register 1.
      return CheckedRegister(c, static_cast<uint32_t>(std::min<uint64_t>(base + i, kRegisterCount)));
    case space_aux:
      if (base + i >= kAuxCount) Fail(c, "aux long " + std::to_string(base + i) + " is outside aux memory");
      return static_cast<uint32_t>(base + i);
    case space_loc:
      return LocalAddress(c, base + i);
    default:
      // The hub base is a byte address while i counts longs. The local and hub cases both return
      // hub addresses, which ReadCell and WriteCell rely on.
      CheckRange(c, base + 4 * i, 4);
      return static_cast<uint32_t>(base + 4 * i);
  }
}

// The cell must come from SpaceCell for the same space, which has checked it; the aux array is
// indexed here without another test.
uint32_t ReadCell(const Core& c, uint8_t space, uint32_t cell) {
  if (space == space_reg) return ReadRegister(c, cell);
  if (space == space_aux) return c.store->aux[cell];
  return LoadLong(c, cell);
}

void WriteCell(Core& c, uint8_t space, uint32_t cell, uint32_t value) {
  if (space == space_reg) WriteRegister(c, cell, value);
  else if (space == space_aux) c.store->aux[cell] = value;
  else Store(c, cell, 2, value);
}

// Moves copy as if through a buffer, so overlapping ranges come out whole.
void MoveLongs(Core& c, uint8_t from, uint8_t to) {
  uint32_t count = Pop(c);
  uint32_t source = Pop(c);
  uint32_t destination = Pop(c);
  // Zero has to leave here, because count - 1ull would wrap to the largest 64-bit number. The
  // addresses of an empty move are not checked.
  if (count == 0) return;
  // Testing the last long of both ranges first makes an overlong count fail before the buffer is
  // allocated and before anything is written.
  SpaceCell(c, from, source, count - 1ull);
  SpaceCell(c, to, destination, count - 1ull);
  std::vector<uint32_t> values(count);
  for (uint32_t i = 0; i < count; ++i) values[i] = ReadCell(c, from, SpaceCell(c, from, source, i));
  for (uint32_t i = 0; i < count; ++i) WriteCell(c, to, SpaceCell(c, to, destination, i), values[i]);
}

void FillLongs(Core& c, uint8_t space) {
  uint32_t count = Pop(c);
  uint32_t value = Pop(c);
  uint32_t destination = Pop(c);
  if (count == 0) return;
  // The last long is checked first, so a fill that runs past the end fails before its first write.
  SpaceCell(c, space, destination, count - 1ull);
  for (uint32_t i = 0; i < count; ++i) WriteCell(c, space, SpaceCell(c, space, destination, i), value);
}

// BYTE, WORD, LONG and WIDE (32 bytes) units of hub memory.
uint32_t UnitBytes(uint8_t unit) { return unit == 3 ? 32 : 1u << unit; }

void MoveHub(Core& c, uint8_t unit) {
  // Widened before the multiplication: 0x8000000 units of 32 bytes make 0x100000000, which in 32
  // bits would wrap to 0 and pass for an empty move.
  uint64_t bytes = static_cast<uint64_t>(Pop(c)) * UnitBytes(unit);
  uint32_t source = Pop(c);
  uint32_t destination = Pop(c);
  if (bytes == 0) return;
  CheckRange(c, source, bytes);
  CheckRange(c, destination, bytes);
  // The copy below writes to c.hub directly instead of through Store, so the changed range is
  // reported here.
  NoteCodeWrite(c, destination, bytes);
  std::memmove(c.hub + destination, c.hub + source, bytes);
}

void FillHub(Core& c, uint8_t unit) {
  uint32_t count = Pop(c);
  uint32_t value = Pop(c);
  uint32_t destination = Pop(c);
  if (count == 0) return;
  // A WIDE unit is filled as eight longs that each hold the value: a count of 2 gives 2 * 32 / 4 =
  // 16 stores. For the smaller units the number of stores equals the count.
  uint32_t size = unit == 3 ? 2 : unit;
  uint32_t step = 1u << size;
  uint64_t units = static_cast<uint64_t>(count) * UnitBytes(unit) / step;
  CheckRange(c, destination, units * step);
  for (uint64_t i = 0; i < units; ++i) Store(c, destination + i * step, static_cast<uint8_t>(size), value);
}

void StepMove(Core& c, uint8_t op) {
  // The distance from the first move encodes both spaces, four destinations for each source: 1 is
  // registers to aux, 4 is aux to registers. The tests that follow need the groups in ascending
  // opcode order.
  if (op < bc_bytemove) return MoveLongs(c, (op - bc_reg2reg) / 4, (op - bc_reg2reg) % 4);
  if (op < bc_regfill) return MoveHub(c, op - bc_bytemove);
  if (op < bc_bytefill) return FillLongs(c, op - bc_regfill);
  FillHub(c, op - bc_bytefill);
}

// ---- calls

uint32_t Descriptor(const Core& c, uint64_t obj, uint64_t var) {
  const MachineStore& m = *c.store;
  // Leaves the method number 0 for CompletePointer to add. A body 0x40 bytes and variables 0x20
  // bytes past their starts give 4 | 2 << 13 = 0x4004; method 3 then makes it 0x0C004004.
  uint64_t body = (obj - m.object_start) / 16;
  uint64_t vars = (var - m.var_start) / 16;
  // An address below its start would wrap in the unsigned subtraction, so it is compared directly
  // as well.
  if (obj < m.object_start || var < m.var_start || body > kPointerUnitMask || vars > kPointerUnitMask)
    Fail(c, "a method pointer to an object beyond what a pointer holds");
  return static_cast<uint32_t>(body | vars << kPointerUnitBits);
}

void CompletePointer(Core& c, uint64_t method) {
  if (method > kMaxPointedMethod) Fail(c, "a method pointer to method " + std::to_string(method) + ", beyond the 63rd");
  Push(c, Pop(c) | static_cast<uint32_t>(method) << kPointerMethodShift);
}

void CallPointer(Core& c, uint32_t pointer) {
  const MachineStore& m = *c.store;
  // Undoes the packing of Descriptor and CompletePointer. The method number needs no mask because
  // it occupies the topmost bits.
  Call(c, m.object_start + 16ull * (pointer & kPointerUnitMask),
       m.var_start + 16ull * ((pointer >> kPointerUnitBits) & kPointerUnitMask), pointer >> kPointerMethodShift);
}

// Drops frames from the top until one is active and of a kind that traps, then leaves through it
// with the value. If none is left, the whole run ends as aborted.
void Abort(Core& c, uint32_t value) {
  while (c.depth > 0 && !(c.frames[c.depth - 1].active && Traps(c.frames[c.depth - 1].kind))) --c.depth;
  if (c.depth > 0) return Leave(c, value);
  EndRun(c, RunEnd::aborted, value);
}

// A call's operands: each byte plus, with an index, a value from the stack.
uint64_t Indexed(Core& c, bool indexed) {
  // The sum is kept in 64 bits so that a huge index cannot wrap round to a small, valid number.
  uint64_t n = Fetch(c);
  return indexed ? n + static_cast<uint64_t>(Pop(c)) : n;
}

void StepCall(Core& c, uint8_t op) {
  if (op >= bc_frame_statement && op <= bc_frame_trap_value) return OpenFrame(c, op);
  if (op >= bc_call_object && op < bc_call_own) {
    // The object's index was pushed after the method's.
    uint64_t entry = Indexed(c, (op - bc_call_object) & 2);
    // Separate statements fix the order: the object's byte precedes the method's in the code. Of
    // the two low opcode bits, 2 marks an indexed object and 1 an indexed method.
    uint64_t method = Indexed(c, (op - bc_call_object) & 1);
    return CallObject(c, entry, method);
  }
  switch (op) {
    case bc_call_own:
    case bc_call_own + 1:
      return Call(c, c.obj, c.var, Indexed(c, op == bc_call_own + 1));
    case bc_call_pointer:
      return CallPointer(c, Pop(c));
    case bc_return:
    case bc_return + 1:
      return ReturnBytecode(c, op == bc_return + 1);
    case bc_abort:
      // An abort without a value passes on the long at the frame's base.
      return Abort(c, LoadLong(c, c.fp));
    case bc_abort + 1:
      return Abort(c, Pop(c));
    case bc_pointer_own:
      return Push(c, Descriptor(c, c.obj, c.var));
    case bc_pointer_object:
    case bc_pointer_object_indexed: {
      uint64_t obj, var;
      SubObject(c, Indexed(c, op == bc_pointer_object_indexed), obj, var);
      return Push(c, Descriptor(c, obj, var));
    }
    case bc_pointer_method:
    case bc_pointer_method + 1:
      return CompletePointer(c, Indexed(c, op == bc_pointer_method + 1));
    default:
      NotSimulated(c, "bytecode " + Hex(op, 2));
  }
}

// ---- CASE and LOOKUP

uint64_t RangeLength(uint32_t a, uint32_t b) {
  // The bounds may run either way: 5 to 2 has length 4. Widening to 64 bits keeps the full signed
  // range, 0x100000000 values, from overflowing.
  return static_cast<uint64_t>(std::abs(static_cast<int64_t>(Signed(b)) - Signed(a))) + 1;
}

// The stack holds the end's address, the index and the running base.
void LookupFound(Core& c, uint32_t value) {
  // Read before the drop, which discards it along with the index and the base.
  uint32_t end = Peek(c, 2);
  Drop(c, 3);
  Push(c, value);
  c.pc = end;
}

void LookupValue(Core& c) {
  uint32_t v = Pop(c);
  // The base is the position of the item just popped. With index 3 and base 1, two items pass,
  // each raising the base by one, and the third is the result.
  if (Peek(c, 1) == Peek(c, 0)) return LookupFound(c, v);
  Poke(c, 0, Peek(c, 0) + 1);
}

void LookupRange(Core& c) {
  uint32_t b = Pop(c);
  uint32_t a = Pop(c);
  // The position within the range, counted from 0. With base 1, index 3 and the range 10 to 7, it
  // is 2, below the length 4, and stepping down from 10 gives 8. A miss moves the base past the
  // whole range.
  int64_t position = static_cast<int64_t>(Signed(Peek(c, 1))) - Signed(Peek(c, 0));
  uint64_t length = RangeLength(a, b);
  if (position >= 0 && static_cast<uint64_t>(position) < length) {
    int64_t direction = Signed(a) <= Signed(b) ? 1 : -1;
    return LookupFound(c, static_cast<uint32_t>(Signed(a) + direction * position));
  }
  Poke(c, 0, Peek(c, 0) + static_cast<uint32_t>(length));
}

void LookdownValue(Core& c) {
  uint32_t v = Pop(c);
  // In a lookdown the middle long is the value sought and the running base is the answer, the
  // reverse of a lookup.
  if (v == Peek(c, 1)) return LookupFound(c, Peek(c, 0));
  Poke(c, 0, Peek(c, 0) + 1);
}

void LookdownRange(Core& c) {
  uint32_t b = Pop(c);
  uint32_t a = Pop(c);
  uint32_t index = Peek(c, 1);
  // The answer is the base plus the distance from the range's first bound: seeking 7 in 5 to 9
  // with base 4 gives 6.
  if (InRange(index, a, b))
    return LookupFound(c,
                       Peek(c, 0) + static_cast<uint32_t>(std::abs(static_cast<int64_t>(Signed(index)) - Signed(a))));
  Poke(c, 0, Peek(c, 0) + static_cast<uint32_t>(RangeLength(a, b)));
}

void StepCase(Core& c, uint8_t op) {
  switch (op) {
    case bc_case_value:
      CaseValue(c, FetchBranch(c, op));
      return;
    case bc_case_range:
      CaseRange(c, FetchBranch(c, op));
      return;
    case bc_case_done:
      return CaseDone(c);
    case bc_lookup_value:
      return LookupValue(c);
    case bc_lookup_value + 1:
      return LookupRange(c);
    case bc_lookup_value + 2:
      return LookdownValue(c);
    case bc_lookup_value + 3:
      return LookdownRange(c);
    default:  // bc_lookup_end
      // LookupFound jumps away on a match, so here nothing matched: the same three longs are
      // dropped and the result is 0.
      Drop(c, 3);
      return Push(c, 0);
  }
}

// ---- branches and the rest

void StepBranch(Core& c, uint8_t op) {
  // The operand is consumed before the branch is decided, so one that is not taken goes on at the
  // following bytecode.
  uint32_t target = FetchBranch(c, op);
  switch (op) {
    case bc_jump:
    case bc_jump_back:
      c.pc = target;
      return;
    case bc_repeat_count:
      return RepeatCount(c, target);
    case bc_repeat_count_next:
      return RepeatCountNext(c, target);
    default:
      JumpIf(c, target, BranchOnZero(op));
  }
}

uint32_t StringEnd(const Core& c, uint32_t address) {
  // Returns the address of the zero byte itself, so the size excludes it and an empty string has
  // size 0.
  for (uint32_t a = address;; ++a)
    if (Load(c, a, 0) == 0) return a;
}

uint32_t StringCompare(const Core& c, uint32_t a, uint32_t b) {
  for (;; ++a, ++b) {
    uint32_t x = Load(c, a, 0);
    // Equality is tested before the end, so a string that is only the start of the other differs
    // at its zero byte.
    if (x != Load(c, b, 0)) return 0;
    if (x == 0) return kTrue;
  }
}

void StepOther(Core& c, uint8_t op) {
  switch (op) {
    case bc_strsize: {
      uint32_t start = Pop(c);
      return Push(c, StringEnd(c, start) - start);
    }
    case bc_strcomp: {
      uint32_t b = Pop(c);
      return Push(c, StringCompare(c, Pop(c), b));
    }
    case bc_conditional: {
      // Both choices are already on the stack, above the condition, so this picks a value and does
      // not skip any evaluation.
      uint32_t otherwise = Pop(c);
      uint32_t then = Pop(c);
      return Push(c, Pop(c) != 0 ? then : otherwise);
    }
    case bc_single_bit: {
      // Doubles the bit number to serve as both bounds of a field: bit 5 becomes the field 5 to 5.
      uint32_t bit = Pop(c);
      Push(c, bit);
      return Push(c, bit);
    }
    case bc_drop:
      return Drop(c, Fetch(c));
    default:
      NotSimulated(c, "bytecode " + Hex(op, 2));
  }
}

}  // namespace

void ModifyInPlace(Core& c, const Target& t, uint8_t sub, uint32_t old) {
  uint8_t op = InPlaceOperator(sub);
  switch (InPlaceForm(sub)) {
    case sub_in_place:
      // These three come before the unary test because they are computed here and not through
      // Operate. A sub-operation that fits no case breaks out to the refusal at the end.
      if (op == bc_sqrt) return Write(c, t, IntegerSqrt(old));
      if (op == bc_rndf) return Write(c, t, RandomForward(old));
      if (op == bc_rndr) return Write(c, t, RandomReverse(old));
      if (!IsUnaryOperator(op)) break;
      return Write(c, t, Operate(c, OperatorFor(c, op), old, 0));
    case sub_operator_statement: {
      uint32_t b = Pop(c);
      return Write(c, t, Operate(c, OperatorFor(c, op), old, b));
    }
    case sub_operator_value: {
      uint32_t b = Pop(c);
      Write(c, t, Operate(c, OperatorFor(c, op), old, b));
      // Reads the variable back instead of pushing the computed number, so the result is what its
      // size or bit field kept.
      return Push(c, Read(c, t));
    }
    default:
      break;
  }
  NotSimulated(c, "sub-operation " + Hex(sub, 2));
}

// Picks the group by opcode range. Whatever no range claims falls through to StepOperator, which
// refuses what it does not know.
void Step(Core& c, uint8_t op) {
  if (IsNearLocal(op)) return StepNearLocal(c, op);
  if (op >= bc_register && op < bc_jump) return StepVariable(c, op);
  if (op >= bc_reg2reg && op < bc_register) return StepMove(c, op);
  if (op >= bc_jump && op <= bc_repeat_count_next) return StepBranch(c, op);
  if (op >= bc_frame_statement && op < bc_case_value) return StepCall(c, op);
  if (op >= bc_case_value && op <= bc_lookup_end) return StepCase(c, op);
  if (op >= bc_strsize) return StepOther(c, op);
  StepOperator(c, op);
}

void StepOne(Core& c) {
  // Fetching moves c.pc, so the bytecode's own address is kept separately.
  c.op_pc = c.pc;
  // Tested before counting and fetching, so at the limit c.pc still points to the bytecode that
  // has not run.
  if (c.steps == c.limit) Pause(c);
  ++c.steps;
  Step(c, Fetch(c));
}

}  // namespace sim
