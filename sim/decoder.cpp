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

// Two operands and an operator, perhaps with the conditional branch after them.
bool Decoder::DecodeFused(Op& op) {
  uint32_t second, binary, branch_end, target;
  if (!OperandAt(op.pc, second, op.operands[0]) || !OperandAt(second, binary, op.operands[1]) ||
      !(op.compute = BinaryAt(binary)))
    return false;
  op.at[0] = second;
  op.at[1] = binary;
  op.next_pc = binary + 1;
  op.kind = op_pair_binary;
  op.steps = 3;
  uint8_t code = 0;
  if (CodeByte(op.next_pc, code) && IsJump(code) && code > bc_jump_back && BranchAt(op.next_pc, branch_end, target)) {
    op.at[2] = op.next_pc;
    op.flag = BranchOnZero(code);
    op.target_pc = target;
    op.next_pc = branch_end;
    op.kind = op_pair_branch;
    op.steps = 4;
  }
  return true;
}

bool Decoder::DecodeFrame(Op& op, uint8_t code) {
  uint8_t method = 0;
  if (code >= bc_frame_statement && code <= bc_frame_trap_value) {
    op.kind = op_frame;
    op.small = code;
    return true;
  }
  if (code == bc_call_own && CodeByte(op.pc + 1, method)) {
    op.kind = op_call_own;
    op.small = method;
    op.next_pc = op.pc + 2;
    return true;
  }
  if (code == bc_return || code == bc_return + 1) {
    op.kind = op_return;
    op.flag = code == bc_return + 1;
    return true;
  }
  return false;
}

// Decodes the op at op.pc; true when the code after it is not reached from it.
bool Decoder::DecodeOne(Op& op) {
  const uint32_t p = op.pc;
  uint8_t code = 0, following = 0;
  CodeByte(p, code);
  op.next_pc = p + 1;
  op.steps = 1;
  if (DecodeFused(op)) return false;
  if (IsNearLocal(code) && code != bc_address_of_address) {  // "@@" shares the last write's byte
    uint8_t access = NearLocalAccess(code);
    op.small = static_cast<uint8_t>(NearLocalNumber(code));
    op.kind = access == 0 ? op_near_read : access == 1 ? op_near_write : op_near_modify;
    if (access < 2) return false;
    if (!CodeByte(p + 1, following)) return op.kind = op_step, true;
    op.value = following;
    op.next_pc = p + 2;
    return false;
  }
  if (IsConstantPush(code)) {
    uint32_t operand = 0;
    for (uint32_t i = 0; i < ConstantOperandBytes(code); ++i) {
      if (!CodeByte(p + 1 + i, following)) return op.kind = op_step, true;
      operand = operand << 8 | following;
    }
    op.value = ConstantValue(code, operand);
    op.next_pc = p + 1 + ConstantOperandBytes(code);
    op.kind = op_push;
    return false;
  }
  if ((op.compute = BinaryAt(p))) return op.kind = op_binary, false;
  if (BranchAt(p, op.next_pc, op.target_pc)) {
    op.flag = BranchOnZero(code);
    op.kind = code <= bc_jump_back ? op_jump : op_jump_if;
    return op.kind == op_jump;
  }
  if (DecodeFrame(op, code)) return op.kind == op_return;
  if (code == bc_var_address || code == bc_object_address) {
    op.kind = code == bc_var_address ? op_var_address : op_object_address;
    if (PackedAt(op.next_pc, op.value)) return false;
  }
  if (code >= bc_memory && code < bc_memory_field && MemoryAccess(bc_memory, code) < 2) {  // a modify needs Step
    op.small = MemorySize(bc_memory, code);
    op.kind = MemoryAccess(bc_memory, code) == 0 ? op_memory_read : op_memory_write;
    return false;
  }
  if (code >= bc_scale_index && code < bc_scale_index + 3) {
    op.small = code - bc_scale_index;
    op.kind = op_scale_index;
    return false;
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

// The two pushes and the operator, each counted and failing as its bytecode.
[[gnu::always_inline]] inline void PairBinary(Core& c, const Op* op) {
  Begin(c, op->pc);
  Push(c, OperandValue(c, op->operands[0]));
  Begin(c, op->at[0]);
  Push(c, OperandValue(c, op->operands[1]));
  Begin(c, op->at[1]);
  Binary(c, op->compute);
}

[[gnu::always_inline]] inline Op* GoTo(Decoder& d, Core& c, uint32_t pc) {
  c.pc = pc;
  return d.At(pc);
}

[[gnu::always_inline]] inline Op* Branch(Decoder& d, Core& c, Op* op) {
  if (JumpIf(c, op->target_pc, op->flag)) return d.At(op->target_pc);
  return op + 1;
}

[[gnu::always_inline]] inline Op* CallOwn(Decoder& d, Core& c, Op* op) {
  Begin(c, op->pc);
  c.pc = op->next_pc;
  Call(c, c.obj, c.var, op->small);
  c.frames[c.depth - 1].resume = op + 1;
  return d.At(c.pc);
}

[[gnu::always_inline]] inline Op* ReturnOp(Decoder& d, Core& c, Op* op) {
  Begin(c, op->pc);
  ReturnBytecode(c, op->flag);
  if (!c.running) return nullptr;
  const void* resume = c.frames[c.depth].resume;  // the frame just left
  return resume ? static_cast<Op*>(const_cast<void*>(resume)) : d.At(c.pc);
}

// A REPEAT ... FROM step goes back to the loop's top, or on.
[[gnu::always_inline]] inline Op* NearModify(Decoder& d, Core& c, Op* op) {
  c.pc = op->next_pc;
  Begin(c, op->pc);
  Modify(c, LocalTarget(c, op->small), static_cast<uint8_t>(op->value));
  return c.pc == op->next_pc ? op + 1 : d.At(c.pc);
}

// Writes into decoded code drop it, and the code after the write is decoded again.
[[gnu::always_inline]] inline Op* MemoryWrite(Decoder& d, Core& c, Op* op) {
  Begin(c, op->pc);
  WriteMemory(c, op->small);
  if (!c.code_written) [[likely]]
    return op + 1;
  d.DropAll(c);
  return GoTo(d, c, op->next_pc);
}

[[gnu::always_inline]] inline Op* Run(Decoder& d, Core& c, Op* op) {
  switch (op->kind) {
    case op_near_read:
      return Begin(c, op->pc), Access(c, LocalTarget(c, op->small), 0), op + 1;
    case op_near_write:
      return Begin(c, op->pc), Access(c, LocalTarget(c, op->small), 1), op + 1;
    case op_near_modify:
      return NearModify(d, c, op);
    case op_push:
      return Begin(c, op->pc), Push(c, op->value), op + 1;
    case op_binary:
      return Begin(c, op->pc), Binary(c, op->compute), op + 1;
    case op_pair_binary:
      return PairBinary(c, op), op + 1;
    case op_pair_branch:
      return PairBinary(c, op), Begin(c, op->at[2]), Branch(d, c, op);
    case op_jump:
      return Begin(c, op->pc), GoTo(d, c, op->target_pc);
    case op_jump_if:
      return Begin(c, op->pc), Branch(d, c, op);
    case op_frame:
      return Begin(c, op->pc), OpenFrame(c, op->small), op + 1;
    case op_call_own:
      return CallOwn(d, c, op);
    case op_return:
      return ReturnOp(d, c, op);
    case op_var_address:
      return Begin(c, op->pc), Push(c, c.var + op->value), op + 1;
    case op_object_address:
      return Begin(c, op->pc), Push(c, c.obj + op->value), op + 1;
    case op_memory_read:
      return Begin(c, op->pc), ReadMemory(c, op->small), op + 1;
    case op_memory_write:
      return MemoryWrite(d, c, op);
    case op_scale_index:
      return Begin(c, op->pc), ScaleIndex(c, op->small), op + 1;
    case op_link:
      return GoTo(d, c, op->target_pc);
    default:  // op_step
      return nullptr;
  }
}

}  // namespace

void RunDecoded(Core& shared) {
  Decoder d(shared);
  Core c = shared;  // held in registers: its address is never taken
  Op* op = d.At(c.pc);
  while (c.running) {
    // Through Step: code that is not decoded, and an op with more steps than are left.
    if (!op || op->kind == op_step || c.limit - c.steps < op->steps) {
      if (op) c.pc = op->pc;
      OutOfLine(c, StepOne);
      if (c.code_written) d.DropAll(c);
      op = c.running ? d.At(c.pc) : nullptr;
      continue;
    }
    op = Run(d, c, op);
    if (!op) op = d.At(c.pc);
  }
  shared = c;
}

}  // namespace sim
