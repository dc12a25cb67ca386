// The passed-over expression cache: records by the place their expression
// starts, their bytes in one arena.
#include "compiler/cache/passed_over.h"

#include <cstring>

#include "compiler/cache/caches.h"
#include "compiler/compiler.h"
#include "compiler/object.h"
#include "compiler/state.h"

namespace compiler {
namespace {

PassedOverCache& Cache() { return State().passed_over; }

PassedOverExpression& EntryFor(uint32_t position) { return Cache().entries[position % kPassedOverSlots]; }

}  // namespace

void ForgetPassedOver() {
  // Raising the generation makes each stored record stale at once, with no need to clear the
  // slots, so the arena can be refilled from 0.
  ++Cache().generation;
  Cache().fill = 0;
}

PassOverStart StartPassingOver(uint32_t side_effects) {
  return {SaveReader(), Data().ObjLength, side_effects, DocSeen()};
}

void KeepPassedOver(const PassOverStart& start, uint32_t side_effects, uint32_t term_depth) {
  PassedOverCache& cache = Cache();
  // Assumes the expression's bytes are still at the end of the object: call this before they are
  // dropped, or the unsigned difference wraps.
  uint32_t length = Data().ObjLength - start.obj_length;
  // A changed count means a STRING or LOOKUP was met inside. A documentation flag already set at
  // the start could hide a comment passed inside, so either flag refuses the record.
  if (!Caches().passed_over || side_effects != start.side_effects || start.doc_seen || DocSeen()) return;
  if (length > kPassedOverArenaSize) return;
  if (length > kPassedOverArenaSize - cache.fill) ForgetPassedOver();  // full: start afresh
  // Places 1024 apart share a slot, so position 1029 overwrites the record of position 5. The
  // generation and fill are read here, after any fresh start above.
  EntryFor(start.reader.at.position) = {cache.generation, start.reader.at, State().symbols.generation,
                                        length,           cache.fill,      term_depth,
                                        start.reader,     SaveReader(),    ElementName()};
  std::memcpy(&cache.bytes[cache.fill], &Data().Obj[start.obj_length], length);
  cache.fill += length;
}

bool ReplayPassedOver(uint32_t term_depth, uint32_t depth_limit, uint32_t& reached) {
  if (!Caches().passed_over) return false;
  SourcePlace place = ReaderPlace();
  const PassedOverExpression& entry = EntryFor(place.position);
  if (entry.generation != Cache().generation || entry.place.position != place.position ||
      entry.place.string_state != place.string_state || entry.symbol_generation != State().symbols.generation)
    return false;
  // Depths add up: a record that reached 3 terms, replayed from depth 6, needs a limit of at least
  // 9. A refusal comes before anything is emitted.
  if (term_depth + entry.term_depth > depth_limit || entry.length > kObjCapacity - Data().ObjLength) return false;
  for (uint32_t i = 0; i < entry.length; ++i) EmitByte(Cache().bytes[entry.arena_offset + i]);
  RepeatReads(entry.before, entry.after);
  ElementName() = entry.name;
  reached = entry.term_depth;
  return true;
}

}  // namespace compiler
