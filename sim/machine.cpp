// A run: the image laid out, the first method called, the program run by the
// decoder or bytecode by bytecode, and what it ended with.
#include "sim/machine.h"

#include <algorithm>
#include <bit>

#include "sim/bytecodes.h"
#include "sim/decoder.h"

namespace sim {
namespace {

static_assert(std::endian::native == std::endian::little, "hub longs are copied as host longs");

constexpr uint32_t kInterpreterHeader = builder::kInterpreterStart;
constexpr uint32_t kHeaderLongs = 16;  // the four header longs stay; the interpreter's code does not

// The program's own frame, with its first PUB method's parameters reading 0.
void Start(Core& c, uint32_t var_size) {
  MachineStore& m = *c.store;
  m.object_start = LoadLong(c, kInterpreterHeader + 4);
  m.var_start = LoadLong(c, kInterpreterHeader);
  c.floor = m.var_start + var_size;
  if (c.floor + kFrameStart > kHubSize) Fail(c, "the variables do not fit in hub memory");
  c.sp = c.floor;
  c.obj = m.object_start;
  c.var = m.var_start;
  OpenFrame(c, bc_frame_value);
  c.frames[0].active = true;
  c.fp = c.frames[0].start + kFrameBookkeeping;
  uint32_t frame_longs = 255 - (LoadLong(c, kInterpreterHeader + 12) & 0xFF);
  Reserve(c, 4 * (frame_longs > 4 ? frame_longs - 4 : 0));
  c.pc = LoadLong(c, kInterpreterHeader + 8);
}

// The reference: each bytecode from its bytes.
void RunBytecodes(Core& c, BytecodeCounts* counts) {
  uint8_t previous = 0;
  while (c.running) {
    if (counts && c.pc < kHubSize) {
      uint8_t op = c.hub[c.pc];
      ++counts->single[op];
      if (c.steps > 0) ++counts->pairs[previous][op];
      previous = op;
    }
    StepOne(c);
  }
}

// The failing bytecode, then each caller's call.
std::vector<CodePlace> CallStack(const FaultPlace& place, const Frame* frames) {
  std::vector<CodePlace> stack{{place.obj, place.op_pc - place.obj}};
  for (size_t i = place.depth; i-- > 1;)
    if (frames[i].active) stack.push_back({frames[i].obj, frames[i].call_pc - frames[i].obj});
  return stack;
}

}  // namespace

RunOutcome Run(const CompilerData& data, const RunSettings& settings) {
  MachineStore store;
  builder::ComposeLumoImage(*store.hub, data);
  std::fill(store.hub->begin() + kInterpreterHeader + kHeaderLongs, store.hub->begin() + builder::kObjectStart, 0);
  store.settings = settings;
  RunOutcome outcome;
  outcome.pins.push_back({0, 0, 0});
  store.outcome = &outcome;
  Core c{};
  c.hub = store.hub->data();
  c.frames = store.frames.get();
  c.store = &store;
  c.limit = SliceEnd(settings, 0);
  c.running = true;
  try {
    Start(c, 16 * (data.Obj[0] | data.Obj[1] << 8));
    if (settings.decode && !settings.counts) RunDecoded(c);
    else RunBytecodes(c, settings.counts);
  } catch (const RunFault& fault) {
    outcome.end = RunEnd::failed;
    outcome.message = fault.message;
    outcome.call_stack = CallStack(fault.place, c.frames);
    c.steps = fault.place.steps;
  }
  outcome.steps = c.steps;
  return outcome;
}

}  // namespace sim
