// The settled-block cache. Nested blocks are settled again in every run of
// their enclosing block; replaying a block's settled result keeps that from
// growing as 2^depth.
//
// Invariant: settling a block gives bytes and leaves the reader in a state that
// depend only on the source from where its routine starts reading, on the
// labels of enclosing blocks it reads, and on where its code starts. That start
// counts only through label addresses in the code, and through the lengths
// that branches to labels not yet set get in the first run, which depend only
// on where each branch stands: code without label addresses whose branches get
// the same such lengths all through it at two starts settles to the same bytes
// at either. An entry replays only when those inputs match, and then gives exactly
// the bytes, the reader state and the outer label reads that settling again
// would. A block holding a STRING (the string pool changes) or reading too many
// outer labels is not kept; entries hold only within the method that made them.
#pragma once

#include <array>
#include <cstdint>

#include "compiler/elements.h"

namespace compiler {

inline constexpr uint32_t kMaxLabelReads = 16;
inline constexpr uint32_t kSettledCacheSlots = 2048;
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

// The result of settling a block, replayed instead of settling it again.
struct SettledBlock {
  uint32_t generation;  // valid only within the method that made it
  uint32_t position;    // where the block's routine starts reading
  uint32_t start;
  uint32_t length;
  uint32_t arena_offset;
  BlockInputs inputs;
  SavedReader reader_after;
};

struct SettledCache {
  std::array<SettledBlock, kSettledCacheSlots> entries;
  std::array<uint8_t, kSettledArenaSize> bytes;
  uint32_t fill;
  uint32_t generation;
};

// A new method body: blocks of other methods do not apply.
void ForgetSettledBlocks();
// Replays the block whose routine starts at the reader, when it can.
bool ReplaySettled();
// Keeps the block whose routine started reading at `position` and whose code
// runs from `start` to the object's end.
void StoreSettled(uint32_t position, uint32_t start, const BlockInputs& inputs);

// The label slot was read: an input of every open block nested inside its owner.
void RecordLabelRead(LabelRead read);
// The code of every open block holds a label address.
void MarkAbsolute();
// The code of every open block holds a STRING.
void MarkUncacheable();

}  // namespace compiler
