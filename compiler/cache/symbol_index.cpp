// The symbol hash index over the table's entries.
#include "compiler/cache/symbol_index.h"

#include "compiler/state.h"

namespace compiler {
namespace {

// Finds names through hash buckets whose chains run from the newest entry to the oldest.
// IndexSymbol adds at the head of a chain and UnindexFrom takes entries off in reverse order, so
// both work without searching a chain for a predecessor.
constexpr uint16_t kNoEntry = 0;

SymbolIndex& Index() { return State().symbols.index; }

uint32_t Bucket(SymbolName name) {
  uint32_t hash = 2166136261u;  // FNV-1a
  for (uint32_t i = 0; i < name.length; ++i) hash = (hash ^ name.bytes[i]) * 16777619u;
  // The mask selects a bucket evenly only because kSymbolBuckets is a power of two.
  return hash & (kSymbolBuckets - 1);
}

}  // namespace

void ClearSymbolIndex() {
  SymbolIndex& index = Index();
  index.indexed_count = 0;
  index.bucket_head.fill(kNoEntry);
}

std::optional<uint32_t> IndexedSymbol(SymbolName name) {
  const SymbolIndex& index = Index();
  for (uint16_t entry = index.bucket_head[Bucket(name)]; entry != kNoEntry; entry = index.entry_next[entry - 1]) {
    uint16_t offset = index.entry_offset[entry - 1];
    if (SameName(EntryName(offset), name)) return offset;
  }
  return std::nullopt;
}

// Later duplicates stay out of the index, so it always yields the first entry.
void IndexSymbol(uint32_t offset) {
  SymbolIndex& index = Index();
  SymbolName name = EntryName(offset);
  if (IndexedSymbol(name)) return;
  uint32_t bucket = Bucket(name);
  uint32_t entry = index.indexed_count++;
  index.entry_offset[entry] = static_cast<uint16_t>(offset);
  index.entry_next[entry] = index.bucket_head[bucket];
  // Links hold the entry number plus one: entry 0 is stored as 1, which keeps it apart from
  // kNoEntry.
  index.bucket_head[bucket] = static_cast<uint16_t>(entry + 1);
}

void UnindexFrom(uint32_t fill) {
  SymbolIndex& index = Index();
  while (index.indexed_count > 0 && index.entry_offset[index.indexed_count - 1] >= fill) {
    uint32_t entry = --index.indexed_count;
    // The name is read back to find its bucket, so the bytes of the cut entries must still be
    // intact here.
    index.bucket_head[Bucket(EntryName(index.entry_offset[entry]))] = index.entry_next[entry];
  }
}

}  // namespace compiler
