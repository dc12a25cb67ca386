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
// would. A block reading too many outer labels is not kept; entries hold only
// within the method that made them. Settling ends when a run leaves the
// block's labels where the run before left them, or, for a block that would
// settle for ever, goes on with its operands kept at the lengths they grew to
// in its own earlier runs: both follow from the same inputs. The lengths an
// enclosing block keeps are one input more, so inside such a block nothing is
// replayed or kept.
//
// A STRING's bytes do not depend on the string pool, but it changes the pool.
// Every run of a block meets the same STRINGs with the same characters, and
// meeting them again rewrites the same pool bytes in place, so settling a block
// changes the pool as its last run's STRINGs alone would. An entry keeps those
// (from a block opened while string fields are recorded) and replays them onto
// the pool as it stands, when they cannot overflow it.
#pragma once

#include <array>
#include <cstdint>

#include "compiler/elements.h"

namespace compiler {

inline constexpr uint32_t kMaxLabelReads = 16;
inline constexpr uint32_t kSettledCacheSlots = 2048;
inline constexpr uint32_t kSettledArenaSize = 2 * 1024 * 1024;
inline constexpr uint32_t kSettledStringUses = 4096;
inline constexpr uint32_t kStringLogUses = 2048;
inline constexpr uint32_t kStringLogBytes = 32 * 1024;

struct LabelRead {
  uint32_t slot;
  uint32_t value;
};

// What a block's settled code depends on besides its source text.
struct BlockInputs {
  bool absolute;          // holds a label address: its bytes depend on where it starts
  bool uncacheable;       // too many outer reads or STRINGs
  bool recording;         // string fields were recorded when it opened
  uint32_t first_string;  // in the string log, where its current run began
  uint32_t read_count;
  std::array<LabelRead, kMaxLabelReads> reads;  // labels of enclosing blocks
};

// A STRING met: where its characters went in the pool is looked up again by
// its key when it is replayed.
struct StringUse {
  uint32_t key;
  uint32_t field;  // object offset of its address field; in an entry, from the block's start
  bool recorded;   // the field was noted
  uint32_t bytes_offset;
  uint32_t length;  // of its characters and their ending 0
};

// The STRINGs of the open blocks' current runs, in the order they were met.
struct StringLog {
  std::array<StringUse, kStringLogUses> uses;
  std::array<uint8_t, kStringLogBytes> bytes;
  uint32_t count;
  uint32_t fill;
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
  uint32_t first_use;  // its STRINGs, in the cache's uses
  uint32_t use_count;
  uint32_t string_bytes;
};

struct SettledCache {
  std::array<SettledBlock, kSettledCacheSlots> entries;
  std::array<uint8_t, kSettledArenaSize> bytes;  // code, then the characters of its STRINGs
  std::array<StringUse, kSettledStringUses> uses;
  uint32_t fill;
  uint32_t use_fill;
  uint32_t generation;
  StringLog strings;
};

// The inputs of a block being opened, before anything is read.
BlockInputs OpenInputs();
// A settling run of the innermost block begins: STRINGs of its earlier runs
// are superseded.
void BeginSettleRun();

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
// A STRING was met (or replayed) inside the open blocks, its characters at `bytes`.
void NoteString(StringUse use, const uint8_t* bytes);

}  // namespace compiler
