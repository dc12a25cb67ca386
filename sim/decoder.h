// The decoder: the common bytecodes read once into ops (operands read ahead,
// operators looked up, a few common sequences fused into one op), and the
// loop that runs them. Each op calls the rules of bytecodes.h, one call for
// each bytecode it stands for, so that it fails where the bytecode does; the
// bytecodes it does not decode run through Step. What is decoded and fused
// follows bench/bytecode_stats.txt: the bytecodes and pairs that take the
// largest shares over the examples, the benchmark suite, the tests' programs
// and generated ones (locals, constants, operators and the branches that test
// them, VAR and DAT arrays, REPEAT, CASE, frames, calls and returns).
#pragma once

#include <memory>
#include <vector>

#include "sim/bytecodes.h"

namespace sim {

enum OpKind : uint8_t {
  op_step,  // one bytecode through Step
  op_link,  // no bytecode: on to the stretch decoded at target_pc
  op_near_read,
  op_near_write,
  op_near_modify,
  op_near_increment,  // the common modifies of a near local, each its own op so
  op_near_loop_step,  // that each branches in its own place
  op_local_access,  // a far or an indexed local
  op_push,
  op_unary,
  op_binary,
  op_operands_binary,  // one or two operands, each a near local or a constant, and an operator
  op_operands_branch,  // the same, and the conditional branch that tests the result
  op_jump,
  op_jump_if,
  op_repeat_count,
  op_repeat_count_next,
  op_case_value,
  op_case_range,
  op_case_done,
  op_frame,
  op_call_own,
  op_call_object,
  op_return,
  op_var_address,
  op_object_address,
  op_local_address,
  op_memory,          // a read, write or modify of hub memory at an address from the stack
  op_address_memory,  // a VAR or object address, perhaps an operand as a scaled index, and the memory access
  op_scale_index,
  op_drop,
  op_kind_count
};

// An operand of a fused op: a near local's number, or a constant.
struct Operand {
  bool local;
  uint32_t value;
};

struct Op {
  OpKind kind;
  uint8_t steps;   // the bytecodes it stands for
  uint8_t small;   // a local's number, a memory size, a frame's bytecode, a call's method
  uint8_t access;  // 0 read, 1 write, 2 modify; an object call's indexes
  uint8_t sub;     // a modify's sub-operation
  uint8_t count;   // operands fused
  uint8_t scale;   // a fused index's scale
  bool flag;       // a branch taken on zero, a return with a value, an indexed local, a VAR address
  uint32_t pc;     // its first bytecode
  uint32_t next_pc;
  uint32_t target_pc;  // a branch's, or where a call went last
  Op* target;          // the op at target_pc, once looked up
  uint32_t value;      // a constant, an address's offset, a local's number
  uint32_t at[3];      // the fused bytecodes after the first
  Operand operands[2];
  IntegerOperator compute;
};

class Decoder {
 public:
  explicit Decoder(Core& c);

  // The op for the code at pc, decoded now if it was not yet; none at or
  // above the floor, where code runs through Step.
  Op* At(uint32_t pc) {
    if (pc >= floor_) return nullptr;
    Op* op = decoded_[pc];
    return op ? op : Decode(pc);
  }

  // Every decoded op goes, after a write into bytes they were read from.
  void DropAll(Core& c);

 private:
  static constexpr uint32_t kStretchOps = 64;  // decoded at one go, then a link
  static constexpr uint32_t kChunkOps = 4096;

  Op* Decode(uint32_t start);
  bool DecodeOne(Op& op);
  bool DecodeOperands(Op& op);
  bool DecodeAddressMemory(Op& op);
  bool DecodeMemory(Op& op, uint32_t at, uint32_t& next);
  bool DecodeAccess(Op& op, uint8_t code);
  bool DecodeFlow(Op& op, uint8_t code);
  bool DecodeCall(Op& op, uint8_t code);
  bool CodeByte(uint32_t address, uint8_t& byte) const;
  bool PackedAt(uint32_t& p, uint32_t& value) const;
  bool BranchAt(uint32_t at, uint32_t& next, uint32_t& target) const;
  bool OperandAt(uint32_t at, uint32_t& next, Operand& operand) const;
  IntegerOperator BinaryAt(uint32_t at) const;
  Op* NewOp();

  const uint8_t* hub_;
  uint32_t floor_;
  std::unique_ptr<Op*[]> decoded_;
  std::unique_ptr<uint8_t[]> covered_;  // the core's decoded_bytes
  std::vector<std::unique_ptr<Op[]>> chunks_;
  size_t chunk_ = 0;  // chunks in use
  uint32_t chunk_used_ = 0;
};

// Runs the core's program through decoded ops until it ends.
void RunDecoded(Core& c);

}  // namespace sim
