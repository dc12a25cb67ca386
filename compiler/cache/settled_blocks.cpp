// The settled-block cache: entries by the place their routine starts reading,
// their bytes in one arena.
#include "compiler/cache/settled_blocks.h"

#include <array>
#include <cstring>

#include "compiler/cache/caches.h"
#include "compiler/compiler.h"
#include "compiler/lumo/expressions.h"
#include "compiler/lumo/operands.h"
#include "compiler/state.h"

namespace compiler {
namespace {

SettledCache& Cache() { return State().settled; }
NestState& Nest() { return State().nest; }
BytecodeState& Code() { return State().bytecode; }

SettledBlock& EntryFor(uint32_t position) { return Cache().entries[position % kSettledCacheSlots]; }

// The operand lengths of branches to a label not yet set, in each direction,
// from a branch standing at `at`.
std::array<uint32_t, 3> UnsetBranchLengths(uint32_t at) {
  return {BranchOperandLength(at, kUnsetLabel, BranchDirection::forward),
          BranchOperandLength(at, kUnsetLabel, BranchDirection::backward),
          BranchOperandLength(at, kUnsetLabel, BranchDirection::by_target)};
}

// As `at` grows, these lengths take each set of values over one stretch only,
// so lengths equal at both ends of the code hold all through it.
bool SameFirstRun(uint32_t start, uint32_t other_start, uint32_t length) {
  std::array<uint32_t, 3> lengths = UnsetBranchLengths(start);
  return UnsetBranchLengths(start + length) == lengths && UnsetBranchLengths(other_start) == lengths &&
         UnsetBranchLengths(other_start + length) == lengths;
}

// A block with label addresses or outer label reads must start exactly where it did before, and
// each outer label must still hold the value that was read. Other blocks may move, as long as
// their unset branches keep the same lengths.
bool InputsMatch(const SettledBlock& entry, uint32_t start) {
  if (entry.inputs.absolute || entry.inputs.read_count != 0) {
    if (start != entry.start) return false;
    for (uint32_t i = 0; i < entry.inputs.read_count; ++i)
      if (Nest().labels[entry.inputs.reads[i].slot] != entry.inputs.reads[i].value) return false;
    return true;
  }
  return SameFirstRun(entry.start, start, entry.length);
}

void AddRead(BlockInputs& inputs, LabelRead read) {
  // One value per slot is enough, so a repeated slot is dropped and the first value stays. A 17th
  // different slot makes the block uncacheable, because its list of inputs would be incomplete.
  for (uint32_t i = 0; i < inputs.read_count; ++i)
    if (inputs.reads[i].slot == read.slot) return;
  if (inputs.read_count == kMaxLabelReads) {
    inputs.uncacheable = true;
    return;
  }
  inputs.reads[inputs.read_count++] = read;
}

void MarkUncacheable() {
  for (uint32_t i = 0; i < Nest().block_count; ++i) Nest().blocks[i].inputs.uncacheable = true;
}

// Replaying the entry's STRINGs could not run out of strings or pool.
bool StringsFit(const SettledBlock& entry) {
  const BytecodeState& code = Code();
  // Each use is counted as if it were new to the pool, so a repeated STRING can refuse a replay
  // but not let one overflow. Subtracting from the limits keeps the sums from wrapping.
  return entry.use_count <= kMaxStrings - code.string_count && entry.string_bytes <= kStringPoolSize - code.pool_length;
}

void ReplayStrings(const SettledBlock& entry, uint32_t start) {
  const SettledCache& cache = Cache();
  for (uint32_t i = 0; i < entry.use_count; ++i) {
    StringUse use = cache.uses[entry.first_use + i];
    // Fields are kept relative to the block: one at 140 in a block starting at 100 is stored as
    // 40, and a replay at 250 puts it at 290.
    use.field += start;
    use.recorded = use.recorded && Code().string_record;
    RepeatString(use, &cache.bytes[use.bytes_offset]);
  }
}

// Moves the STRINGs of the block's last run from the log to the arena, after its code.
void StoreStrings(SettledBlock& entry, const BlockInputs& inputs) {
  SettledCache& cache = Cache();
  entry.first_use = cache.use_fill;
  for (uint32_t i = 0; i < entry.use_count; ++i) {
    StringUse use = cache.strings.uses[inputs.first_string + i];
    std::memcpy(&cache.bytes[cache.fill], &cache.strings.bytes[use.bytes_offset], use.length);
    // The offset pointed into the log, which later runs overwrite; from here on it points into the
    // arena. StoreSettled has already made sure that the bytes and uses fit.
    use.bytes_offset = cache.fill;
    use.field -= entry.start;
    cache.fill += use.length;
    cache.uses[cache.use_fill++] = use;
  }
}

}  // namespace

BlockInputs OpenInputs() {
  StringLog& log = Cache().strings;
  // Nested blocks append to the same log, so it can be emptied only when the outermost block
  // opens.
  if (Nest().block_count == 0) log.count = log.fill = 0;  // no enclosing block needs them
  BlockInputs inputs{};
  inputs.recording = Code().string_record;
  inputs.first_string = log.count;
  return inputs;
}

void BeginSettleRun() {
  StringLog& log = Cache().strings;
  uint32_t first = InnermostBlock().inputs.first_string;
  // Cuts the log back to where this block began. With first 3, count 5 and the use at 3 starting
  // at byte 40, fill returns to 40 and count to 3. The offset is taken before the count drops; if
  // nothing was logged since, fill is already right.
  if (first < log.count) log.fill = log.uses[first].bytes_offset;
  log.count = first;
}

void ForgetSettledBlocks() {
  // The string log is left alone, since StoreSettled can call this while open blocks, and the
  // entry being stored, still need their logged STRINGs.
  ++Cache().generation;
  Cache().fill = 0;
  Cache().use_fill = 0;
}

bool ReplaySettled() {
  if (!Caches().settled_blocks) return false;
  uint32_t position = ReaderPosition();
  const SettledBlock& entry = EntryFor(position);
  uint32_t start = Data().ObjLength;
  // Copied bytes would leave the source map without their places.
  if (Data().ObjSource) return false;
  if (entry.generation != Cache().generation || entry.position != position) return false;
  // This is the last test that can refuse. Nothing has been changed up to here, so after false the
  // caller can settle the block from the same state.
  if (!InputsMatch(entry, start) || entry.length > kObjCapacity - start || !StringsFit(entry)) return false;
  std::memcpy(&Data().Obj[start], &Cache().bytes[entry.arena_offset], entry.length);
  Data().ObjLength = start + entry.length;
  RestoreReader(entry.reader_after);
  ReplayStrings(entry, start);
  // The enclosing blocks now contain this code, so they take over its outer reads and its label
  // addresses as inputs. Without that, their own entries could replay after such a label had
  // changed or at another start.
  for (uint32_t i = 0; i < entry.inputs.read_count; ++i) RecordLabelRead(entry.inputs.reads[i]);
  if (entry.inputs.absolute) MarkAbsolute();
  return true;
}

void StoreSettled(uint32_t position, uint32_t start, const BlockInputs& inputs) {
  SettledCache& cache = Cache();
  const StringLog& log = cache.strings;
  uint32_t length = Data().ObjLength - start;
  uint32_t use_count = log.count - inputs.first_string;
  // Log bytes are contiguous, so the size runs from the first use's offset to fill: an offset of
  // 40 and a fill of 65 give 25 bytes.
  uint32_t string_bytes = use_count == 0 ? 0 : log.fill - log.uses[inputs.first_string].bytes_offset;
  if (!Caches().settled_blocks || inputs.uncacheable || (use_count != 0 && !inputs.recording)) return;
  // A block too large even for an empty arena is turned away first, so that it does not discard
  // the other entries for nothing.
  if (length + string_bytes > kSettledArenaSize || use_count > kSettledStringUses) return;
  if (length + string_bytes > kSettledArenaSize - cache.fill || use_count > kSettledStringUses - cache.use_fill)
    ForgetSettledBlocks();  // full: start afresh
  SettledBlock entry{cache.generation, position,     start, length,    cache.fill,
                     inputs,           SaveReader(), 0,     use_count, string_bytes};
  // The order matters: fill must pass the code before StoreStrings appends characters there, and
  // StoreStrings completes the entry before it is copied into its slot.
  std::memcpy(&cache.bytes[cache.fill], &Data().Obj[start], length);
  cache.fill += length;
  StoreStrings(entry, inputs);
  EntryFor(position) = entry;
}

void RecordLabelRead(LabelRead read) {
  NestState& nest = Nest();
  // A slot below a block's first slot belongs to an enclosing block. With open blocks starting at
  // slots 0, 4 and 8, a read of slot 5 is an input of the third only; to the second it is
  // internal.
  for (uint32_t i = 0; i < nest.block_count; ++i)
    if (nest.blocks[i].first_slot > read.slot) AddRead(nest.blocks[i].inputs, read);
}

void MarkAbsolute() {
  for (uint32_t i = 0; i < Nest().block_count; ++i) Nest().blocks[i].inputs.absolute = true;
}

void NoteString(StringUse use, const uint8_t* bytes) {
  StringLog& log = Cache().strings;
  if (Nest().block_count == 0) return;
  // The log is shared, so a STRING that does not fit would be missing from each open block's
  // range, and none of them may be kept.
  if (log.count == kStringLogUses || use.length > kStringLogBytes - log.fill) return MarkUncacheable();
  std::memcpy(&log.bytes[log.fill], bytes, use.length);
  use.bytes_offset = log.fill;
  log.fill += use.length;
  log.uses[log.count++] = use;
}

}  // namespace compiler
