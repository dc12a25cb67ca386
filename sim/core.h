// The machine a run works on: hub memory, the stack in it, the register file
// and pins, and the call frames. A Core is what the bytecodes touch while they
// run; the interpreter loops keep it in a local so that the compiler holds it
// in registers, which is why the helpers here are inline and every failure
// takes the core by value: its address never leaves the loop.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "compiler/compiler.h"
#include "sim/machine.h"

namespace sim {

inline constexpr uint32_t kFrameBookkeeping = 12;  // the three longs below a frame's result
inline constexpr uint32_t kFrameStart = kFrameBookkeeping + 4;
inline constexpr uint32_t kTrue = 0xFFFFFFFF;

// A call frame: opened by a frame bytecode, active once its call is made.
struct Frame {
  uint32_t start;  // the stack's top before the frame, restored when it ends
  uint8_t kind;    // the frame bytecode
  bool active;
  uint32_t return_pc;
  const void* resume;  // the decoded code at return_pc, when the decoder made the call
  uint32_t call_pc;    // the call bytecode, for the error's call stack
  uint32_t fp, obj, var;
};

// Every frame holds at least kFrameStart bytes of hub stack, so the stack's
// own end bounds how many there can be.
inline constexpr size_t kFrameCapacity = kHubSize / kFrameStart + 2;

// What a run owns besides its core.
struct MachineStore {
  std::unique_ptr<builder::ImageBuffer> hub = std::make_unique<builder::ImageBuffer>();
  std::unique_ptr<Frame[]> frames = std::make_unique_for_overwrite<Frame[]>(kFrameCapacity);
  uint32_t registers[kRegisterCount] = {};
  uint32_t aux[kAuxCount] = {};
  RunSettings settings;
  RunOutcome* outcome = nullptr;
  uint32_t object_start = 0, var_start = 0;
};

struct Core {
  uint8_t* hub;
  Frame* frames;
  MachineStore* store;
  const uint8_t* decoded_bytes;  // set at each code address that decoded ops were read from
  uint32_t floor;                // the stack's floor; code lies below it
  uint32_t pc, op_pc, sp, fp, obj, var;
  size_t depth;  // frames open
  uint64_t steps, limit;  // limit: where the run next pauses (SliceEnd)
  bool running;
  bool code_written;  // decoded code was written over: decode it again
};

// What a run error's report needs of the core where it was raised. The
// functions out of line take this or single fields, never the core itself.
struct FaultPlace {
  uint32_t op_pc, obj;
  uint64_t steps;
  size_t depth;
};

[[gnu::always_inline]] inline FaultPlace PlaceOf(const Core& c) { return {c.op_pc, c.obj, c.steps, c.depth}; }

struct RunFault {
  std::string message;
  FaultPlace place;
};

[[noreturn, gnu::cold, gnu::noinline]] void Fail(FaultPlace place, std::string message);
[[noreturn, gnu::cold, gnu::noinline]] void OutsideHub(FaultPlace place, uint64_t address);
[[noreturn, gnu::cold, gnu::noinline]] void StackOverrun(FaultPlace place);
[[noreturn, gnu::cold, gnu::noinline]] void StackEmpty(FaultPlace place);

[[noreturn, gnu::always_inline]] inline void Fail(const Core& c, std::string message) {
  Fail(PlaceOf(c), std::move(message));
}
[[noreturn, gnu::always_inline]] inline void NotSimulated(const Core& c, const std::string& what) {
  Fail(c, "not simulated: " + what);
}
[[noreturn, gnu::always_inline]] inline void OutsideHub(const Core& c, uint64_t address) {
  OutsideHub(PlaceOf(c), address);
}
[[noreturn, gnu::always_inline]] inline void StackOverrun(const Core& c) { StackOverrun(PlaceOf(c)); }
[[noreturn, gnu::always_inline]] inline void StackEmpty(const Core& c) { StackEmpty(PlaceOf(c)); }

std::string Hex(uint32_t value, int digits);

// Where a run that has made steps bytecodes pauses next: at the step limit, or
// sooner when it is watched (a stop, a progress to report).
uint64_t SliceEnd(const RunSettings& settings, uint64_t steps);
// At c.limit: the step limit's run error, the user's stop, or the next slice.
void Pause(Core& c);

// Runs out-of-line work on a copy of the core and takes the copy back, so that
// the loop's own core never has its address taken.
template <class Work>
[[gnu::always_inline]] inline void OutOfLine(Core& c, Work&& work) {
  Core copy = c;
  work(copy);
  c = copy;
}
[[gnu::always_inline]] inline int32_t Signed(uint32_t v) { return static_cast<int32_t>(v); }

// ---- hub memory

[[gnu::always_inline]] inline void CheckRange(const Core& c, uint64_t address, uint64_t bytes) {
  // The error names the first address outside, not the start of the range.
  if (address + bytes > kHubSize) [[unlikely]]
    OutsideHub(c, std::max<uint64_t>(address, kHubSize));
}

[[gnu::always_inline]] inline uint32_t LoadLong(const Core& c, uint64_t address) {
  CheckRange(c, address, 4);
  uint32_t v;
  std::memcpy(&v, c.hub + address, 4);
  return v;
}

// size 0 byte, 1 word, 2 long
[[gnu::always_inline]] inline uint32_t Load(const Core& c, uint64_t address, uint8_t size) {
  if (size == 2) return LoadLong(c, address);
  CheckRange(c, address, 1u << size);
  const uint8_t* p = c.hub + address;
  return size == 0 ? p[0] : p[0] | p[1] << 8;
}

// A write into bytes that decoded ops were read from makes them stale.
[[gnu::always_inline]] inline void NoteCodeWrite(Core& c, uint64_t address, uint64_t bytes) {
  if (!c.decoded_bytes) return;
  for (uint64_t a = address; a < address + bytes && a < c.floor; ++a)
    if (c.decoded_bytes[a]) c.code_written = true;
}

[[gnu::always_inline]] inline void Store(Core& c, uint64_t address, uint8_t size, uint32_t value) {
  CheckRange(c, address, 1u << size);
  if (address < c.floor) [[unlikely]]
    NoteCodeWrite(c, address, 1u << size);
  uint8_t* p = c.hub + address;
  if (size == 2) std::memcpy(p, &value, 4);
  else if (size == 1) p[0] = static_cast<uint8_t>(value), p[1] = static_cast<uint8_t>(value >> 8);
  else p[0] = static_cast<uint8_t>(value);
}

// ---- the code and the stack

[[gnu::always_inline]] inline uint8_t Fetch(Core& c) {
  if (c.pc >= kHubSize) [[unlikely]]
    OutsideHub(c, c.pc);
  return c.hub[c.pc++];
}

[[gnu::always_inline]] inline void Push(Core& c, uint32_t value) {
  if (c.sp > kHubSize - 4) [[unlikely]]
    StackOverrun(c);
  std::memcpy(c.hub + c.sp, &value, 4);
  c.sp += 4;
}

[[gnu::always_inline]] inline uint32_t Pop(Core& c) {
  if (c.sp < c.floor + 4) [[unlikely]]
    StackEmpty(c);
  c.sp -= 4;
  uint32_t value;
  std::memcpy(&value, c.hub + c.sp, 4);
  return value;
}

// Long n below the top (0 the top); the loop blocks keep their values there.
[[gnu::always_inline]] inline uint32_t Peek(const Core& c, uint32_t n) {
  if (c.sp < c.floor + 4 * (n + 1)) [[unlikely]]
    StackEmpty(c);
  uint32_t value;
  std::memcpy(&value, c.hub + c.sp - 4 * (n + 1), 4);
  return value;
}

[[gnu::always_inline]] inline void Poke(Core& c, uint32_t n, uint32_t value) {
  Peek(c, n);
  std::memcpy(c.hub + c.sp - 4 * (n + 1), &value, 4);
}

[[gnu::always_inline]] inline void Drop(Core& c, uint32_t longs) {
  if (c.sp < c.floor + 4ull * longs) [[unlikely]]
    StackEmpty(c);
  c.sp -= 4 * longs;
}

// Room on the stack, zeroed.
[[gnu::always_inline]] inline void Reserve(Core& c, uint32_t bytes) {
  if (c.sp > kHubSize - bytes) [[unlikely]]
    StackOverrun(c);
  std::memset(c.hub + c.sp, 0, bytes);
  c.sp += bytes;
}

[[gnu::always_inline]] inline uint32_t LocalAddress(const Core& c, uint64_t number) {
  uint64_t address = c.fp + 4 * number;
  CheckRange(c, address, 4);
  return static_cast<uint32_t>(address);
}

// ---- registers and pins

uint32_t CheckedRegister(FaultPlace place, uint32_t number);
uint32_t ReadRegister(const MachineStore& store, FaultPlace place, uint32_t number);
void WriteRegister(MachineStore& store, FaultPlace place, uint32_t number, uint32_t value);

[[gnu::always_inline]] inline uint32_t CheckedRegister(const Core& c, uint32_t number) {
  return CheckedRegister(PlaceOf(c), number);
}
[[gnu::always_inline]] inline uint32_t ReadRegister(const Core& c, uint32_t number) {
  return ReadRegister(*c.store, PlaceOf(c), number);
}
[[gnu::always_inline]] inline void WriteRegister(const Core& c, uint32_t number, uint32_t value) {
  WriteRegister(*c.store, PlaceOf(c), number, value);
}

// ---- frames

[[gnu::always_inline]] inline bool ResultUsed(uint8_t kind) {
  return kind == compiler::bc_frame_value || kind == compiler::bc_frame_trap_value;
}
[[gnu::always_inline]] inline bool Traps(uint8_t kind) {
  return kind == compiler::bc_frame_trap_statement || kind == compiler::bc_frame_trap_value;
}

// RESULT starts at 0; the three bookkeeping longs below it are the host's.
[[gnu::always_inline]] inline void OpenFrame(Core& c, uint8_t kind) {
  if (c.sp > kHubSize - kFrameStart) [[unlikely]]
    StackOverrun(c);
  Frame& frame = c.frames[c.depth++];
  frame.start = c.sp;
  frame.kind = kind;
  frame.active = false;
  std::memset(c.hub + c.sp + kFrameBookkeeping, 0, 4);
  c.sp += kFrameStart;
}

// Makes the call of method `method` of the object at obj with its variables
// at var, from the call bytecode at c.op_pc; the method runs from c.pc.
[[gnu::always_inline]] inline void Call(Core& c, uint64_t obj, uint64_t var, uint64_t method) {
  uint32_t entry = LoadLong(c, obj + 4 * method);
  if (c.depth == 0 || c.frames[c.depth - 1].active) [[unlikely]]
    Fail(c, "a call without a call frame");
  Frame& frame = c.frames[c.depth - 1];
  uint32_t frame_longs = entry >> 24;
  uint32_t arguments = (c.sp - frame.start - kFrameStart) / 4;
  if (frame_longs < 4 + arguments) [[unlikely]] {
    if (frame_longs < 4) Fail(c, "a call to the method entry " + Hex(entry, 8) + ", which holds no frame");
    Fail(c, "the call passes " + std::to_string(arguments) + " arguments to a method with room for " +
                std::to_string(frame_longs - 4));
  }
  CheckRange(c, var, 0);
  frame.active = true;
  frame.return_pc = c.pc;
  frame.resume = nullptr;
  frame.call_pc = c.op_pc;
  frame.fp = c.fp;
  frame.obj = c.obj;
  frame.var = c.var;
  Reserve(c, 4 * (frame_longs - 4 - arguments));
  c.fp = frame.start + kFrameBookkeeping;
  c.obj = static_cast<uint32_t>(obj);
  c.var = static_cast<uint32_t>(var);
  c.pc = static_cast<uint32_t>(obj + (entry & 0xFFFFFF));
}

[[gnu::always_inline]] inline void EndRun(Core& c, RunEnd end, uint32_t value) {
  c.store->outcome->end = end;
  c.store->outcome->value = value;
  c.running = false;
}

// Ends the top frame; frames opened for calls not yet made end with the method
// that opened them. The caller goes on at c.pc.
[[gnu::always_inline]] inline void Leave(Core& c, uint32_t value) {
  const Frame& frame = c.frames[--c.depth];
  c.sp = frame.start;
  if (c.depth == 0) return EndRun(c, RunEnd::returned, value);
  c.pc = frame.return_pc;
  c.fp = frame.fp;
  c.obj = frame.obj;
  c.var = frame.var;
  if (ResultUsed(frame.kind)) Push(c, value);
}

[[gnu::always_inline]] inline void Return(Core& c, uint32_t value) {
  while (!c.frames[c.depth - 1].active) --c.depth;
  Leave(c, value);
}

}  // namespace sim
