// The replay of a re-read element: a table of what the reads from each place
// found, so that reading a place again (after BackElement, or in the next run
// of a block being settled) need not scan the text and look names up again.
//
// Invariant: reading is a function of the place it starts at (position and
// string state), of the symbol table names are looked up in, and of whether
// documentation comments are copied. A record that a complete read from a place
// left, under the same table generation and while nothing is copied, gives
// exactly what reading that place again would give: the element, its extent,
// the place after it, whether it wrote a name (the element's own text in upper
// case, for a name or an operator) and whether it passed a documentation
// comment, and the column the element starts in. Copied documentation must be copied again, so
// nothing is replayed while copying; a read that failed leaves no record.
// Records hold only within the scan that made them.
#pragma once

#include <array>
#include <cstdint>

#include "compiler/cache/caches.h"
#include "compiler/element.h"

namespace compiler {

inline constexpr uint32_t kRereadSlots = 4096;

// Small, so that the table stays in the nearer caches.
struct RereadRecord {
  uint32_t epoch;  // 0: never written
  uint32_t position;
  uint32_t symbol_generation;  // the table the element was looked up in
  uint32_t start;
  uint32_t finish;
  uint32_t column;  // of the element's start, once asked for; 0 before
  Element element;
  uint8_t string_state;
  uint8_t string_state_after;
  bool names_it;  // the read left its text, in upper case, in the element name
  bool saw_doc;
};

struct RereadTable {
  std::array<RereadRecord, kRereadSlots> records;
  uint32_t epoch = 1;
};

inline void ForgetRereads(RereadTable& table) {
  if (++table.epoch == 0) table.epoch = 1;  // 0 marks a record never written
}

inline RereadRecord& RecordFor(RereadTable& table, uint32_t position) { return table.records[position % kRereadSlots]; }

inline bool CanReplay(const RereadTable& table, const RereadRecord& record, uint32_t position, uint8_t string_state,
                      uint32_t symbol_generation, bool doc_copy) {
  return Caches().reread && record.epoch == table.epoch && record.position == position &&
         record.string_state == string_state && record.symbol_generation == symbol_generation && !doc_copy;
}

}  // namespace compiler
