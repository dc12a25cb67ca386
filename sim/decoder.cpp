#include "sim/decoder.h"

#include <algorithm>

namespace sim {

// ---- decoding: only code below the stack's floor is decoded, so that pushes
// never touch it; a write into decoded bytes drops all decoded code, which is
// decoded again from the bytes as written.

Decoder::Decoder(Core& c)
    : hub_(c.hub),
      floor_(c.floor),
      decoded_(std::make_unique<Op*[]>(c.floor)),
      covered_(std::make_unique<uint8_t[]>(c.floor)) {
  c.decoded_bytes = covered_.get();
}

void Decoder::DropAll(Core& c) {
  std::fill_n(decoded_.get(), floor_, nullptr);
  std::fill_n(covered_.get(), floor_, 0);
  chunk_ = 0;
  chunk_used_ = 0;
  c.code_written = false;
  for (size_t i = 0; i < c.depth; ++i) c.frames[i].resume = nullptr;
}

// A byte of code: none at or above the floor, where nothing is decoded.
bool Decoder::CodeByte(uint32_t address, uint8_t& byte) const {
  if (address >= floor_) return false;
  byte = hub_[address];
  return true;
}

// A packed operand at p; p ends after it.
bool Decoder::PackedAt(uint32_t& p, uint32_t& value) const {
  bool whole = true;
  value = ReadPacked([&] {
    uint8_t b = 0;
    whole = whole && CodeByte(p++, b);
    return b;
  });
  return whole;
}

// A jump at `at`: its target, counted from its operand's end.
bool Decoder::BranchAt(uint32_t at, uint32_t& next, uint32_t& target) const {
  uint8_t op = 0;
  uint32_t p = at + 1, distance;
  if (!CodeByte(at, op) || !IsJump(op) || !PackedAt(p, distance)) return false;
  next = p;
  target = BranchTarget(p, distance, BranchesBack(op));
  return true;
}

// A near local's read or a constant push of at most one operand byte.
bool Decoder::OperandAt(uint32_t at, uint32_t& next, Operand& operand) const {
  uint8_t op = 0;
  if (!CodeByte(at, op)) return false;
  if (IsNearLocal(op) && NearLocalAccess(op) == 0) {
    operand = {true, NearLocalNumber(op)};
    next = at + 1;
    return true;
  }
  if (!IsConstantPush(op) || ConstantOperandBytes(op) > 1) return false;
  uint8_t byte = 0;
  if (ConstantOperandBytes(op) == 1 && !CodeByte(at + 1, byte)) return false;
  operand = {false, ConstantValue(op, byte)};
  next = at + 1 + ConstantOperandBytes(op);
  return true;
}

IntegerOperator Decoder::BinaryAt(uint32_t at) const {
  uint8_t op = 0;
  if (!CodeByte(at, op) || !IsBinaryOperator(op)) return nullptr;
  return Operators()[op];
}

// One or two operands and an operator, perhaps with the conditional branch
// that tests the result.
bool Decoder::DecodeOperands(Op& op) {
  uint32_t next = op.pc, branch_end, target;
  for (op.count = 0; op.count < 2 && OperandAt(next, next, op.operands[op.count]); ++op.count)
    if (op.count == 0) op.at[0] = next;
  if (op.count == 0 || !(op.compute = BinaryAt(next))) return false;
  op.at[op.count - 1] = next;
  op.next_pc = next + 1;
  op.kind = op_operands_binary;
  op.steps = op.count + 1;
  uint8_t code = 0;
  if (CodeByte(op.next_pc, code) && IsJump(code) && code > bc_jump_back && BranchAt(op.next_pc, branch_end, target)) {
    op.at[op.count] = op.next_pc;
    op.flag = BranchOnZero(code);
    op.target_pc = target;
    op.next_pc = branch_end;
    op.kind = op_operands_branch;
    ++op.steps;
  }
  return true;
}

// A read, write or modify of memory at `at`, its size and sub-operation into op.
bool Decoder::DecodeMemory(Op& op, uint32_t at, uint32_t& next) {
  uint8_t code = 0;
  if (!CodeByte(at, code) || code < bc_memory || code >= bc_memory_field) return false;
  op.access = MemoryAccess(bc_memory, code);
  op.small = MemorySize(bc_memory, code);
  next = at + 1;
  return op.access < 2 || CodeByte(next++, op.sub);
}

// "v" or "v[i]" of a VAR or DAT variable: the address, the index and its
// scaling, and the access.
bool Decoder::DecodeAddressMemory(Op& op) {
  uint8_t code = 0, scale = 0;
  uint32_t p = op.pc + 1, index_end = 0;
  if (!CodeByte(op.pc, code) || (code != bc_var_address && code != bc_object_address) || !PackedAt(p, op.value))
    return false;
  op.flag = code == bc_var_address;
  op.count = OperandAt(p, index_end, op.operands[0]) && CodeByte(index_end, scale) && scale >= bc_scale_index &&
             scale < bc_scale_index + 3;
  op.at[0] = p;
  op.at[1] = index_end;
  op.at[2] = op.count ? index_end + 1 : p;
  op.scale = scale - bc_scale_index;
  if (!DecodeMemory(op, op.at[2], op.next_pc)) return false;
  op.kind = op_address_memory;
  op.steps = op.count ? 4 : 2;
  return true;
}

// Locals beyond the near ones, and indexed.
bool Decoder::DecodeAccess(Op& op, uint8_t code) {
  uint32_t p = op.pc;
  uint8_t n = 0;
  if (code < bc_local_far || code >= bc_local_field || !CodeByte(p + 1, n)) return false;
  op.flag = code >= bc_local_indexed;
  op.access = (code - bc_local_far) % 3;
  op.value = n;
  op.next_pc = p + 2;
  op.kind = op_local_access;
  return op.access < 2 || CodeByte(op.next_pc++, op.sub);
}

// Branches, REPEAT count, CASE and the drop of a QUIT.
bool Decoder::DecodeFlow(Op& op, uint8_t code) {
  uint32_t p = op.pc + 1;
  if (code == bc_case_done) return op.kind = op_case_done, true;
  if (code == bc_drop) {
    uint8_t longs = 0;
    if (!CodeByte(p, longs)) return false;
    op.value = longs;
    op.next_pc = p + 1;
    return op.kind = op_drop, true;
  }
  bool branch = (code >= bc_jump && code <= bc_repeat_count_next) || code == bc_case_value || code == bc_case_range;
  uint32_t distance;
  if (!branch || !PackedAt(p, distance)) return false;
  op.next_pc = p;
  op.target_pc = BranchTarget(p, distance, BranchesBack(code));
  op.flag = BranchOnZero(code);
  if (code <= bc_jump_back) op.kind = op_jump;
  else if (code <= bc_jump_back_if_not_zero) op.kind = op_jump_if;
  else if (code == bc_repeat_count) op.kind = op_repeat_count;
  else if (code == bc_repeat_count_next) op.kind = op_repeat_count_next;
  else op.kind = code == bc_case_value ? op_case_value : op_case_range;
  return true;
}

bool Decoder::DecodeCall(Op& op, uint8_t code) {
  uint8_t entry = 0, method = 0;
  if (code >= bc_frame_statement && code <= bc_frame_trap_value) return op.small = code, op.kind = op_frame, true;
  if (code == bc_return || code == bc_return + 1) return op.flag = code == bc_return + 1, op.kind = op_return, true;
  if (code == bc_call_own && CodeByte(op.pc + 1, method)) {
    op.small = method;
    op.next_pc = op.pc + 2;
    return op.kind = op_call_own, true;
  }
  if (code < bc_call_object || code >= bc_call_own || !CodeByte(op.pc + 1, entry) || !CodeByte(op.pc + 2, method))
    return false;
  op.access = code - bc_call_object;
  op.value = entry;
  op.small = method;
  op.next_pc = op.pc + 3;
  return op.kind = op_call_object, true;
}

// Decodes the op at op.pc; true when the code after it is not reached from it.
bool Decoder::DecodeOne(Op& op) {
  const uint32_t p = op.pc;
  uint8_t code = 0, following = 0;
  CodeByte(p, code);
  op.next_pc = p + 1;
  op.steps = 1;
  if (DecodeOperands(op) || DecodeAddressMemory(op) || DecodeFlow(op, code) || DecodeCall(op, code) ||
      DecodeAccess(op, code))
    return op.kind == op_jump || op.kind == op_return || op.kind == op_case_done;
  op.steps = 1;
  op.next_pc = p + 1;
  if (IsNearLocal(code) && code != bc_address_of_address) {  // "@@" shares the last write's byte
    op.access = NearLocalAccess(code);
    op.small = static_cast<uint8_t>(NearLocalNumber(code));
    op.kind = op.access == 0 ? op_near_read : op.access == 1 ? op_near_write : op_near_modify;
    if (op.access < 2) return false;
    op.next_pc = p + 2;
    if (CodeByte(p + 1, op.sub)) {
      if (op.sub == sub_increment) op.kind = op_near_increment;
      if (op.sub == sub_loop_step) op.kind = op_near_loop_step;
      return false;
    }
    op.kind = op_step;
    op.next_pc = p + 1;
    return true;
  }
  if (IsConstantPush(code)) {
    uint32_t operand = 0;
    for (uint32_t i = 0; i < ConstantOperandBytes(code); ++i) {
      if (!CodeByte(p + 1 + i, following)) return op.kind = op_step, true;
      operand = operand << 8 | following;
    }
    op.value = ConstantValue(code, operand);
    op.next_pc = p + 1 + ConstantOperandBytes(code);
    return op.kind = op_push, false;
  }
  if ((op.compute = BinaryAt(p))) return op.kind = op_binary, false;
  if (IsUnaryOperator(code) && (op.compute = Operators()[code])) return op.kind = op_unary, false;
  if (code == bc_var_address || code == bc_object_address || code == bc_local_address) {
    op.kind = code == bc_var_address      ? op_var_address
              : code == bc_object_address ? op_object_address
                                          : op_local_address;
    if (PackedAt(op.next_pc, op.value)) return false;
  }
  uint32_t next = p + 1;
  if (DecodeMemory(op, p, next)) return op.next_pc = next, op.kind = op_memory, false;
  if (code >= bc_scale_index && code < bc_scale_index + 3) {
    op.small = code - bc_scale_index;
    return op.kind = op_scale_index, false;
  }
  op.kind = op_step;
  op.next_pc = p + 1;
  return true;  // Step finds where it goes
}

Op* Decoder::NewOp() {
  if (chunk_ == 0 || chunk_used_ == kChunkOps) {
    if (++chunk_ > chunks_.size()) chunks_.push_back(std::make_unique_for_overwrite<Op[]>(kChunkOps));
    chunk_used_ = 0;
  }
  Op* op = &chunks_[chunk_ - 1][chunk_used_++];
  *op = Op{};
  return op;
}

// A stretch of ops from `start` (not yet decoded), kept together in a chunk,
// to the first that does not go on to the next, or to a link to code already
// decoded or after kStretchOps.
Op* Decoder::Decode(uint32_t start) {
  if (chunk_used_ + kStretchOps + 1 > kChunkOps) chunk_used_ = kChunkOps;
  Op* const first = NewOp();
  Op* op = first;
  for (uint32_t p = start;; p = op->next_pc, op = NewOp()) {
    op->pc = p;
    if (op != first && (op - first == kStretchOps || p >= floor_ || decoded_[p])) {
      op->kind = op_link;
      op->target_pc = p;
      break;
    }
    bool ends = DecodeOne(*op);
    decoded_[p] = op;
    if (op->kind != op_step)  // Step reads its bytes as they are
      std::fill(covered_.get() + p, covered_.get() + op->next_pc, 1);
    if (ends) break;
  }
  return first;
}

// ---- running the ops: each handler gives the op to run next, or none to go
// on at c.pc through Step.

namespace {

[[gnu::always_inline]] inline uint32_t OperandValue(Core& c, const Operand& operand) {
  return operand.local ? Read(c, LocalTarget(c, operand.value)) : operand.value;
}

// The pushes and the operator, each counted and failing as its bytecode.
[[gnu::always_inline]] inline void OperandsBinary(Core& c, const Op* op) {
  Begin(c, op->pc);
  Push(c, OperandValue(c, op->operands[0]));
  if (op->count == 2) {
    Begin(c, op->at[0]);
    Push(c, OperandValue(c, op->operands[1]));
  }
  Begin(c, op->at[op->count - 1]);
  Binary(c, op->compute);
}

// After a bytecode that may have set c.pc (from op->next_pc) or written into decoded code.
[[gnu::always_inline]] inline Op* After(Decoder& d, Core& c, Op* op) {
  if (c.code_written) [[unlikely]]
    d.DropAll(c);
  else if (c.pc == op->next_pc) [[likely]] return op + 1;
  return d.At(c.pc);
}

// The op at a branch's target, kept in the branch: both go when decoded code is dropped.
[[gnu::always_inline]] inline Op* TargetOp(Decoder& d, Op* op) {
  if (!op->target) op->target = d.At(op->target_pc);
  return op->target;
}

[[gnu::always_inline]] inline Op* Branch(Decoder& d, Op* op, bool taken) { return taken ? TargetOp(d, op) : op + 1; }

// The op a call goes to, kept with the address it was found at.
[[gnu::always_inline]] inline Op* Called(Decoder& d, Core& c, Op* op) {
  c.frames[c.depth - 1].resume = op + 1;
  if (!op->target || c.pc != op->target_pc) {
    op->target = d.At(c.pc);
    op->target_pc = c.pc;
  }
  return op->target;
}

[[gnu::always_inline]] inline Op* CallObjectOp(Decoder& d, Core& c, Op* op) {
  Begin(c, op->pc);
  c.pc = op->next_pc;
  uint64_t entry = op->access & 2 ? op->value + static_cast<uint64_t>(Pop(c)) : op->value;
  uint64_t method = op->access & 1 ? op->small + static_cast<uint64_t>(Pop(c)) : op->small;
  CallObject(c, entry, method);
  return Called(d, c, op);
}

[[gnu::always_inline]] inline Op* ReturnOp(Decoder& d, Core& c, Op* op) {
  Begin(c, op->pc);
  ReturnBytecode(c, op->flag);
  if (!c.running) return nullptr;
  const void* resume = c.frames[c.depth].resume;  // the frame just left
  return resume ? static_cast<Op*>(const_cast<void*>(resume)) : d.At(c.pc);
}

// Memory at the address on the stack; a write may land in decoded code, and a
// REPEAT ... FROM step goes back to the loop's top.
[[gnu::always_inline]] inline Op* Memory(Decoder& d, Core& c, Op* op) {
  c.pc = op->next_pc;
  if (op->access == 0) return ReadMemory(c, op->small), op + 1;
  if (op->access == 1) WriteMemory(c, op->small);
  else Modify(c, Hub(c, Pop(c), op->small), op->sub);
  return After(d, c, op);
}

[[gnu::always_inline]] inline Op* AddressMemory(Decoder& d, Core& c, Op* op) {
  Begin(c, op->pc);
  Push(c, (op->flag ? c.var : c.obj) + op->value);
  if (op->count) {
    Begin(c, op->at[0]);
    Push(c, OperandValue(c, op->operands[0]));
    Begin(c, op->at[1]);
    ScaleIndex(c, op->scale);
  }
  Begin(c, op->at[2]);
  return Memory(d, c, op);
}

[[gnu::always_inline]] inline Op* LocalAccess(Decoder& d, Core& c, Op* op, const Target& t) {
  c.pc = op->next_pc;
  AccessWith(c, t, op->access, op->sub);
  return After(d, c, op);
}

// A near local's modify with the sub-operation kSub, known here.
template <uint8_t kSub>
[[gnu::always_inline]] inline Op* NearModifyWith(Decoder& d, Core& c, Op* op) {
  Begin(c, op->pc);
  c.pc = op->next_pc;
  Modify(c, LocalTarget(c, op->small), kSub);
  return After(d, c, op);
}

[[gnu::always_inline]] inline Op* NearWrite(Core& c, Op* op) {
  Begin(c, op->pc);
  Target local = LocalTarget(c, op->small);
  Write(c, local, Pop(c));
  return op + 1;
}

[[gnu::always_inline]] inline Op* OperandsBranch(Decoder& d, Core& c, Op* op) {
  OperandsBinary(c, op);
  Begin(c, op->at[op->count]);
  return Branch(d, op, JumpIf(c, op->target_pc, op->flag));
}

[[gnu::always_inline]] inline Op* LocalAccessOp(Decoder& d, Core& c, Op* op) {
  Begin(c, op->pc);
  return LocalAccess(d, c, op, op->flag ? IndexedLocal(c, op->value) : LocalTarget(c, op->value));
}

// The handler of each kind of op but op_step: its name (the kind without
// "op_") and the op to run next.
#define VORN_HANDLERS(X)                                                                                           \
  X(near_read, (Begin(c, op->pc), Push(c, Read(c, LocalTarget(c, op->small))), op + 1))                            \
  X(near_write, NearWrite(c, op))                                                                                  \
  X(near_modify, (Begin(c, op->pc), LocalAccess(d, c, op, LocalTarget(c, op->small))))                             \
  X(near_increment, NearModifyWith<sub_increment>(d, c, op))                                                       \
  X(near_loop_step, NearModifyWith<sub_loop_step>(d, c, op))                                                       \
  X(local_access, LocalAccessOp(d, c, op))                                                                         \
  X(push, (Begin(c, op->pc), Push(c, op->value), op + 1))                                                          \
  X(unary, (Begin(c, op->pc), Unary(c, op->compute), op + 1))                                                      \
  X(binary, (Begin(c, op->pc), Binary(c, op->compute), op + 1))                                                    \
  X(operands_binary, (OperandsBinary(c, op), op + 1))                                                              \
  X(operands_branch, OperandsBranch(d, c, op))                                                                     \
  X(jump, (Begin(c, op->pc), c.pc = op->target_pc, TargetOp(d, op)))                                               \
  X(jump_if, (Begin(c, op->pc), Branch(d, op, JumpIf(c, op->target_pc, op->flag))))                                \
  X(repeat_count, (Begin(c, op->pc), c.pc = op->next_pc, RepeatCount(c, op->target_pc), After(d, c, op)))          \
  X(repeat_count_next, (Begin(c, op->pc), c.pc = op->next_pc, RepeatCountNext(c, op->target_pc), After(d, c, op))) \
  X(case_value, (Begin(c, op->pc), Branch(d, op, CaseValue(c, op->target_pc))))                                    \
  X(case_range, (Begin(c, op->pc), Branch(d, op, CaseRange(c, op->target_pc))))                                    \
  X(case_done, (Begin(c, op->pc), CaseDone(c), d.At(c.pc)))                                                        \
  X(frame, (Begin(c, op->pc), OpenFrame(c, op->small), op + 1))                                                    \
  X(call_own, (Begin(c, op->pc), c.pc = op->next_pc, Call(c, c.obj, c.var, op->small), Called(d, c, op)))          \
  X(call_object, CallObjectOp(d, c, op))                                                                           \
  X(return, ReturnOp(d, c, op))                                                                                    \
  X(var_address, (Begin(c, op->pc), Push(c, c.var + op->value), op + 1))                                           \
  X(object_address, (Begin(c, op->pc), Push(c, c.obj + op->value), op + 1))                                        \
  X(local_address, (Begin(c, op->pc), Push(c, LocalAddress(c, op->value)), op + 1))                                \
  X(memory, (Begin(c, op->pc), Memory(d, c, op)))                                                                  \
  X(address_memory, AddressMemory(d, c, op))                                                                       \
  X(scale_index, (Begin(c, op->pc), ScaleIndex(c, op->small), op + 1))                                             \
  X(drop, (Begin(c, op->pc), Drop(c, op->value), op + 1))                                                          \
  X(link, (c.pc = op->target_pc, TargetOp(d, op)))

}  // namespace

// Each op goes straight on to the next one's handler; Step runs code that is
// not decoded, and an op with more steps than are left.
void RunDecoded(Core& shared) {
#define VORN_NEXT(next)                                  \
  do {                                                   \
    op = (next);                                         \
    if (op && c.limit - c.steps >= op->steps) [[likely]] \
      goto* handlers[op->kind];                          \
    goto step;                                           \
  } while (0)
#define VORN_HANDLER_ADDRESS(name, next) handlers[op_##name] = &&name##_op;
#define VORN_HANDLER(name, next) name##_op : VORN_NEXT(next);
  const void* handlers[op_kind_count];
  handlers[op_step] = &&step;
  VORN_HANDLERS(VORN_HANDLER_ADDRESS)
  Decoder d(shared);
  Core c = shared;  // held in registers: its address is never taken
  Op* op;
  VORN_NEXT(d.At(c.pc));
  VORN_HANDLERS(VORN_HANDLER)
step:
  if (c.running) {
    if (op) c.pc = op->pc;
    OutOfLine(c, StepOne);
    if (c.code_written) d.DropAll(c);
    if (c.running) VORN_NEXT(d.At(c.pc));
  }
  shared = c;
#undef VORN_HANDLER
#undef VORN_HANDLER_ADDRESS
#undef VORN_NEXT
}
#undef VORN_HANDLERS

}  // namespace sim
