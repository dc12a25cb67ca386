// The settled-block cache: entries by the place their routine starts reading,
// their bytes in one arena.
#include "compiler/settled_blocks.h"

#include <array>
#include <cstring>

#include "compiler/caches.h"
#include "compiler/compiler.h"
#include "compiler/operands.h"
#include "compiler/state.h"

namespace compiler {
namespace {

SettledCache& Cache() { return State().settled; }
NestState& Nest() { return State().nest; }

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

bool InputsMatch(const SettledBlock& entry, uint32_t start) {
  // Outer label reads tie a block to its start even when it holds no label address, since a
  // branch's operand depends on where the branch stands as well as on its label. Only a block with
  // neither may be replayed at another start.
  if (entry.inputs.absolute || entry.inputs.read_count != 0) {
    if (start != entry.start) return false;
    for (uint32_t i = 0; i < entry.inputs.read_count; ++i)
      if (Nest().labels[entry.inputs.reads[i].slot] != entry.inputs.reads[i].value) return false;
    return true;
  }
  return SameFirstRun(entry.start, start, entry.length);
}

void AddRead(BlockInputs& inputs, LabelRead read) {
  // A slot is listed once, with the value first read, so the limit counts different labels:
  // sixteen are kept, and a seventeenth makes the block uncacheable.
  for (uint32_t i = 0; i < inputs.read_count; ++i)
    if (inputs.reads[i].slot == read.slot) return;
  if (inputs.read_count == kMaxLabelReads) {
    inputs.uncacheable = true;
    return;
  }
  inputs.reads[inputs.read_count++] = read;
}

}  // namespace

void ForgetSettledBlocks() {
  ++Cache().generation;
  Cache().fill = 0;
}

bool ReplaySettled() {
  if (!Caches().settled_blocks) return false;
  uint32_t position = ReaderPosition();
  const SettledBlock& entry = EntryFor(position);
  uint32_t start = Data().ObjLength;
  // Copied bytes would leave the source map without their places.
  if (Data().ObjSource) return false;
  if (entry.generation != Cache().generation || entry.position != position) return false;
  if (!InputsMatch(entry, start) || entry.length > kObjCapacity - start) return false;
  std::memcpy(&Data().Obj[start], &Cache().bytes[entry.arena_offset], entry.length);
  Data().ObjLength = start + entry.length;
  RestoreReader(entry.reader_after);
  for (uint32_t i = 0; i < entry.inputs.read_count; ++i) RecordLabelRead(entry.inputs.reads[i]);
  if (entry.inputs.absolute) MarkAbsolute();
  return true;
}

void StoreSettled(uint32_t position, uint32_t start, const BlockInputs& inputs) {
  SettledCache& cache = Cache();
  uint32_t length = Data().ObjLength - start;
  if (!Caches().settled_blocks || inputs.uncacheable || length > kSettledArenaSize) return;
  if (length > kSettledArenaSize - cache.fill) ForgetSettledBlocks();  // full: start afresh
  EntryFor(position) = {cache.generation, position, start, length, cache.fill, inputs, SaveReader()};
  std::memcpy(&cache.bytes[cache.fill], &Data().Obj[start], length);
  cache.fill += length;
}

void RecordLabelRead(LabelRead read) {
  NestState& nest = Nest();
  // A slot below a block's first_slot belongs to a block outside it. With open blocks starting at
  // slots 0, 4 and 9, a read of slot 5 is an input of the third alone.
  for (uint32_t i = 0; i < nest.block_count; ++i)
    if (nest.blocks[i].first_slot > read.slot) AddRead(nest.blocks[i].inputs, read);
}

void MarkAbsolute() {
  for (uint32_t i = 0; i < Nest().block_count; ++i) Nest().blocks[i].inputs.absolute = true;
}

void MarkUncacheable() {
  for (uint32_t i = 0; i < Nest().block_count; ++i) Nest().blocks[i].inputs.uncacheable = true;
}

}  // namespace compiler
