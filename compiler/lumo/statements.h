// The statement compiler: the indentation-structured statements of a method
// body, the block-nest stack and its label slots, and the settling of blocks.
#pragma once

#include <array>
#include <cstdint>

#include "compiler/elements.h"
#include "compiler/cache/settled_blocks.h"

namespace compiler {

inline constexpr uint32_t kMaxNestedBlocks = 8;
inline constexpr uint32_t kLabelSlots = 256;
// What a label holds before the run of its block that sets it: below 112 KB of
// object it gives forward branches three-byte operands.
inline constexpr uint32_t kUnsetLabel = 0x1FFF0;

enum class BlockKind : uint8_t { if_block, case_block, repeat, repeat_count, repeat_from, lookup };

struct NestBlock {
  BlockKind kind;
  uint8_t variant;  // IF: the first branch opcode; LOOKUP: its flavour 0 to 3
  uint32_t first_slot;
  uint32_t slot_count;
  uint32_t column;
  bool closing_test_found;  // a plain REPEAT ended in WHILE or UNTIL in an earlier run
  BlockInputs inputs;
};

struct NestState {
  uint32_t statement_start;  // source offset of the statement being compiled
  std::array<NestBlock, kMaxNestedBlocks> blocks;
  uint32_t block_count;
  std::array<uint32_t, kLabelSlots> labels;
  uint32_t slots_used;
};

using BlockRoutine = void (*)();

void CompileMethodBody();
// Statements whose column is greater than `column`.
void CompileStatements(uint32_t column);

// Opens, settles and closes a block, or replays its earlier settled result.
void CompileBlock(BlockKind kind, uint32_t slots, uint32_t column, uint8_t variant, BlockRoutine routine);
NestBlock& InnermostBlock();
void SetLabel(uint32_t n);
uint32_t LabelValue(uint32_t n);

}  // namespace compiler
