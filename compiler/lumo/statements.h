// The statement compiler: the indentation-structured statements of a method
// body, the block-nest stack and its label slots, and the settling of blocks.
#pragma once

#include <array>
#include <cstdint>

#include "compiler/compiler.h"
#include "compiler/elements.h"
#include "compiler/cache/settled_blocks.h"
#include "compiler/lumo/operands.h"

namespace compiler {

inline constexpr uint32_t kMaxNestedBlocks = 8;
inline constexpr uint32_t kLabelSlots = 256;
// What a label holds before the run of its block that sets it: below 112 KB of
// object it gives forward branches three-byte operands.
inline constexpr uint32_t kUnsetLabel = 0x1FFF0;

// Branches and label addresses, numbered in the order of the code they end up
// in. Each takes two bytes at least with its opcode, and code passed over in a
// dry compile is compiled for real as well, so a method with more does not fit
// in an object.
inline constexpr uint32_t kMaxSizedOperands = 65536;

// Checks that every branch and label address of a settled block lands on its
// label. On in debug builds; the compiler's tests turn it on.
#ifdef NDEBUG
inline bool check_branch_landings = false;
#else
inline bool check_branch_landings = true;
#endif

// After this many runs without settling a block goes on keeping its operands'
// lengths even where no run came back to an earlier one's labels. Tests set it
// low to reach that way of settling, which no layout they search needs.
inline uint32_t keep_sizes_after_runs = UINT32_MAX;

enum class BlockKind : uint8_t { if_block, case_block, repeat, repeat_count, repeat_from, lookup };

struct NestBlock {
  BlockKind kind;
  uint8_t variant;  // IF: the first branch opcode; LOOKUP: its flavour 0 to 3
  uint32_t first_slot;
  uint32_t slot_count;
  uint32_t column;
  bool closing_test_found;  // a plain REPEAT ended in WHILE or UNTIL in an earlier run
  bool keeps_sizes;         // settling for ever: its operands keep the lengths they have grown to
  uint32_t statement;       // source offset of its keyword's statement
  uint32_t first_sized;     // the number of its first sized operand
  uint32_t kept_count;      // sized operands with a kept length
  BlockInputs inputs;
};

struct SizedOperand {
  uint32_t at;  // object offset of its opcode
  uint8_t slot;
  uint8_t length;
};

struct NestState {
  uint32_t statement_start;  // source offset of the statement being compiled
  std::array<NestBlock, kMaxNestedBlocks> blocks;
  uint32_t block_count;
  std::array<uint32_t, kLabelSlots> labels;
  uint32_t slots_used;
  uint32_t sized_count;    // the number the next sized operand takes
  uint32_t keeping_sizes;  // open blocks that keep sizes
  std::array<SizedOperand, kMaxSizedOperands> sized;  // the latest operand of each number
  // For each open block that keeps sizes, by nesting level: the operand lengths
  // of its previous run, from its first sized operand on.
  std::array<std::array<uint8_t, kMaxSizedOperands>, kMaxNestedBlocks> kept_lengths;
};

using BlockRoutine = void (*)();

void CompileMethodBody();
// Statements whose column is greater than `column`.
void CompileStatements(uint32_t column);

// Opens, settles and closes a block, or replays its earlier settled result.
void CompileBlock(BlockKind kind, uint32_t slots, uint32_t column, uint8_t variant, BlockRoutine routine);
NestBlock& InnermostBlock();
void SetLabel(uint32_t n);
LabelRef Label(uint32_t n);
// A branch or label address aimed at `label` is emitted at the object's end with
// an operand of `length` bytes at least; returns the length it takes.
uint32_t SizeOperand(LabelRef label, uint32_t length);

}  // namespace compiler
