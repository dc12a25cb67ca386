// The statement compiler: the indentation-structured statements of a method
// body, the block-nest stack and its label slots, and the settling of blocks.
#pragma once

#include <array>
#include <cstdint>

#include "compiler/elements.h"

namespace compiler {

inline constexpr uint32_t kMaxNestedBlocks = 8;
inline constexpr uint32_t kLabelSlots = 256;

enum class BlockKind : uint8_t { if_block, case_block, repeat, repeat_count, repeat_from, lookup };

inline constexpr uint32_t kMaxLabelReads = 16;
inline constexpr uint32_t kSettledCacheSlots = 4096;
inline constexpr uint32_t kSettledArenaSize = 2 * 1024 * 1024;

struct LabelRead {
  uint32_t slot;
  uint32_t value;
};

// What a block's settled code depends on besides its source text.
struct BlockInputs {
  bool absolute;     // holds a label address: its bytes depend on where it starts
  bool uncacheable;  // holds a STRING (pool side effects), or too many outer reads
  uint32_t read_count;
  std::array<LabelRead, kMaxLabelReads> reads;  // labels of enclosing blocks
};

// Where the element reader stood after a block.
struct ReaderPlace {
  uint32_t element_position;
  uint8_t string_state;
  decltype(ElementState::back_ring) back_ring;
  uint8_t back_index;
  uint32_t error_start;
  uint32_t error_finish;
};

// The result of settling a block, replayed instead of settling it again.
struct SettledBlock {
  uint32_t generation;  // valid only within the method that made it
  uint32_t position;    // where the block's routine starts reading
  uint32_t start;
  uint32_t length;
  uint32_t arena_offset;
  BlockInputs inputs;
  ReaderPlace reader_after;
};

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
  // Nested blocks are settled again in every run of their enclosing block;
  // replaying a settled result keeps that from growing as 2^depth.
  std::array<SettledBlock, kSettledCacheSlots> settled;
  std::array<uint8_t, kSettledArenaSize> settled_bytes;
  uint32_t settled_fill;
  uint32_t generation;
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
// The code of every open block holds a label address.
void MarkAbsolute();
// The code of every open block holds a STRING.
void MarkUncacheable();

}  // namespace compiler
