// The settled-line cache. Both sweeps over the DAT blocks assemble every line;
// most lines come out of the first sweep already final, and the second need
// only step over them.
//
// Invariant: the two sweeps lay out the same bytes at the same addresses, and
// a label keeps the value the first sweep gave it. A line's assembly depends on
// its text, on the symbols it reads, on where it is assembled (the object
// length, the cog origin and limit, hub or cog mode), and on the sweep only
// where it asks which sweep it is or meets a name not yet defined (a forward
// reference, counted as 0 in the first sweep). A line that does neither, that
// carries no label and is no directive, and whose reads pass no documentation
// comment, gives in the second sweep exactly what it gave in the first: the
// same bytes, which the first sweep has already written to the same addresses,
// the same cog origin and size after it, and the reader after its end. An entry
// replays only where the second sweep stands at the same place of the source
// in the same layout state; a line that raised keeps no entry, and none is kept
// while the object records each byte's statement.
#pragma once

#include <array>
#include <cstdint>

#include "compiler/elements.h"

namespace compiler {

inline constexpr uint32_t kMaxSettledLines = 1u << 18;

// A line longer than 64 KB of text or of bytes is not kept.
struct SettledLine {
  uint32_t position;  // of the line's start, outside any string
  uint32_t obj_length;
  uint16_t text_length;  // to where the reader stands after the line
  uint16_t length;       // of the bytes the line lays out
  uint16_t cog_org;
  uint16_t cog_org_after;
  uint16_t cog_limit;
  std::array<uint8_t, 2> local_scope;
  uint8_t dat_size_after;
  bool hub_mode;
};

struct SettledLines {
  std::array<SettledLine, kMaxSettledLines> lines;  // in the order of the source
  uint32_t count;
  uint32_t next;  // the first line the second sweep has not passed
  bool final_sweep;
  bool line_open;         // the first sweep is assembling a line that may settle
  bool depends_on_sweep;  // the open line asked for its sweep or met an undefined name
  bool doc_seen_before;   // at the open line's start
  SettledLine open;
};

// The start of every sweep.
void StartSettledLines(bool final_sweep);
// In the first sweep, around a line that may settle: where it starts, and
// whether a documentation comment had been seen there.
void OpenSettledLine(SourcePlace start, bool doc_seen);
void CloseSettledLine();
// The open line asked which sweep it is or met a name not yet defined.
void LineDependsOnSweep();
// In the second sweep: steps over the line that starts at the reader's place
// when it settled; false when it must be assembled.
bool PassSettledLine();

}  // namespace compiler
