// The symbol hash index: chained buckets over the entries of the symbol table,
// so that a lookup does not walk the table.
//
// Invariant: for every spelling in the table the index holds exactly one entry,
// the first of that spelling (the one a walk from the start finds), and none at
// or past the table's fill; the newest indexed entry heads its bucket's chain.
// A lookup through it therefore gives what walking the table gives.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

namespace compiler {

// A name with its suffix bytes.
struct SymbolName {
  const uint8_t* bytes;
  uint32_t length;
};

inline bool SameName(SymbolName a, SymbolName b) {
  return a.length == b.length && std::memcmp(a.bytes, b.bytes, a.length) == 0;
}

inline constexpr uint32_t kSymbolBuckets = 16384;
inline constexpr uint32_t kMaxIndexedSymbols = 32768 / 3;  // the smallest entry has three bytes

struct SymbolIndex {
  std::array<uint16_t, kSymbolBuckets> bucket_head;  // entry number + 1, 0 = empty
  std::array<uint16_t, kMaxIndexedSymbols> entry_next;
  std::array<uint16_t, kMaxIndexedSymbols> entry_offset;
  uint32_t indexed_count;  // entries in the index, in the order entered
};

void ClearSymbolIndex();
// A new entry at `offset`, the newest of the table.
void IndexSymbol(uint32_t offset);
// The table has been cut back to `fill` bytes.
void UnindexFrom(uint32_t fill);
// The offset of the first entry spelled so.
std::optional<uint32_t> IndexedSymbol(SymbolName name);

}  // namespace compiler
