// The settled-line cache: the first sweep's lines in source order, stepped
// over by the second.
#include "compiler/cache/settled_lines.h"

#include <limits>

#include "compiler/cache/caches.h"
#include "compiler/compiler.h"
#include "compiler/state.h"

namespace compiler {
namespace {

// Keeps the layout before and after each first-sweep line that gave a sweep-independent result,
// then uses it to move the second sweep past that line. StartSettledLines selects the sweep.
// OpenSettledLine and CloseSettledLine bracket a line and append its entry, and PassSettledLine
// consumes entries through the cursor `next`. That cursor only moves forward, so entries must be
// added in ascending source position.
constexpr uint32_t kMaxKept = std::numeric_limits<uint16_t>::max();

SettledLines& Lines() { return State().settled_lines; }

bool Fits(uint32_t value) { return value <= kMaxKept; }

// Where a line is assembled, in an entry's terms.
SettledLine LayoutHere(uint32_t position) {
  const DatState& dat = State().dat;
  SettledLine here{};
  here.position = position;
  here.obj_length = Data().ObjLength;
  here.cog_org = static_cast<uint16_t>(dat.cog_org);
  here.cog_limit = static_cast<uint16_t>(dat.cog_limit);
  here.local_scope = dat.local_scope;
  here.hub_mode = dat.hub_mode;
  return here;
}

bool LayoutFits() { return Fits(State().dat.cog_org) && Fits(State().dat.cog_limit); }

bool SameLayout(const SettledLine& a, const SettledLine& b) {
  return a.position == b.position && a.obj_length == b.obj_length && a.cog_org == b.cog_org &&
         a.cog_limit == b.cog_limit && a.local_scope == b.local_scope && a.hub_mode == b.hub_mode;
}

}  // namespace

void StartSettledLines(bool final_sweep) {
  SettledLines& lines = Lines();
  // The second sweep keeps the count, since the entries of the first are what it replays.
  if (!final_sweep) lines.count = 0;
  lines.next = 0;
  lines.final_sweep = final_sweep;
  lines.line_open = false;
}

void OpenSettledLine(SourcePlace start, bool doc_seen) {
  SettledLines& lines = Lines();
  // LayoutFits is asked before LayoutHere narrows the cog values to 16 bits; a cog_org of 65536
  // would otherwise be stored as 0 and match a wrong place.
  lines.line_open = Caches().settled_lines && !lines.final_sweep && Data().ObjSource == nullptr &&
                    start.string_state == 0 && lines.count < kMaxSettledLines && LayoutFits();
  if (!lines.line_open) return;
  lines.depends_on_sweep = false;
  lines.doc_seen_before = doc_seen;
  lines.open = LayoutHere(start.position);
}

void CloseSettledLine() {
  SettledLines& lines = Lines();
  if (!lines.line_open) return;
  // Cleared before the checks, so a line that is refused below is closed as well.
  lines.line_open = false;
  const SourcePlace end = ReaderPlace();
  const uint32_t length = Data().ObjLength - lines.open.obj_length;
  const DatState& dat = State().dat;
  // A documentation comment counts against the line only if the flag was still clear when the line
  // opened. LayoutFits is asked again because the line may have moved cog_org.
  if (lines.depends_on_sweep || (DocSeen() && !lines.doc_seen_before) || end.string_state != 0 ||
      !Fits(end.position - lines.open.position) || !Fits(length) || !LayoutFits())
    return;
  // In bounds because OpenSettledLine opens a line only while there is room.
  SettledLine& line = lines.lines[lines.count++];
  line = lines.open;
  line.text_length = static_cast<uint16_t>(end.position - line.position);
  line.length = static_cast<uint16_t>(length);
  line.cog_org_after = static_cast<uint16_t>(dat.cog_org);
  line.dat_size_after = dat.dat_size;
}

void LineDependsOnSweep() { Lines().depends_on_sweep = true; }

bool PassSettledLine() {
  SettledLines& lines = Lines();
  const SourcePlace at = ReaderPlace();
  if (!lines.final_sweep || at.string_state != 0 || !LayoutFits()) return false;
  while (lines.next < lines.count && lines.lines[lines.next].position < at.position) ++lines.next;
  if (lines.next == lines.count) return false;
  const SettledLine& line = lines.lines[lines.next];
  // On a mismatch `next` stays put, and a later call from further on skips this entry.
  if (!SameLayout(line, LayoutHere(at.position))) return false;
  ++lines.next;
  // Only these three values are moved on, so a line that changes cog_limit, local_scope or
  // hub_mode must not be left to settle.
  Data().ObjLength += line.length;
  DatState& dat = State().dat;
  dat.cog_org = line.cog_org_after;
  dat.dat_size = line.dat_size_after;
  SeekReader({line.position + line.text_length, 0});
  return true;
}

}  // namespace compiler
