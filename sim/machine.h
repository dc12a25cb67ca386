// The bytecode simulator: runs a compiled Lumo object in a model of the chip's
// hub memory and registers, counting time in bytecodes.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "builder/images.h"
#include "compiler/compiler.h"

namespace sim {

inline constexpr uint32_t kHubSize = builder::kImageSize;
inline constexpr uint64_t kDefaultStepLimit = 100'000'000;
inline constexpr uint32_t kRegisterCount = 512;  // register numbers run to $1FF
inline constexpr uint32_t kAuxCount = 512;
inline constexpr uint32_t kPinCount = 64;  // port A: pins 0 to 31, port B: 32 to 63
// A program that toggles pins for its whole run keeps this many changes.
inline constexpr size_t kMaxPinChanges = 1'000'000;

// How often each bytecode ran, and each pair of bytecodes in a row: what the
// decoder's choice of ops is made from (bench/bytecode_stats).
struct BytecodeCounts {
  uint64_t single[256] = {};
  uint64_t pairs[256][256] = {};
};

// A watched run looks at its stop and reports its progress every this many
// bytecodes: few enough that Stop answers at once even where each bytecode
// moves kilobytes (a BYTEFILL loop) or the build is a slow, checked one.
inline constexpr uint64_t kWatchedSlice = 65'536;
inline constexpr char kStoppedMessage[] = "run stopped by the user";

struct RunSettings {
  uint64_t step_limit = kDefaultStepLimit;
  uint64_t pins_in = 0;  // what INA (low half) and INB (high half) read
  // Set from another thread, it ends the run as a run error, kStoppedMessage, where it stands.
  const std::atomic<bool>* stop = nullptr;
  std::atomic<uint64_t>* progress = nullptr;  // bytecodes executed so far
  // Off, every bytecode runs from its bytes through the same rules, without the
  // decoder: the reference that the decoded run is compared with.
  bool decode = true;
  BytecodeCounts* counts = nullptr;  // counted when set, on the run without decoding
};

// Both ports as they stand after a write that changed them.
struct PortState {
  uint64_t step;
  uint64_t outputs;     // OUTB:OUTA
  uint64_t directions;  // DIRB:DIRA
  bool operator==(const PortState&) const = default;
};

enum class RunEnd { returned, aborted, failed };

// A bytecode of a running method: the object body it belongs to and its offset there.
struct CodePlace {
  uint32_t body;
  uint32_t offset;
  bool operator==(const CodePlace&) const = default;
};

struct RunOutcome {
  RunEnd end = RunEnd::failed;
  uint32_t value = 0;                 // the result, or the value of an ABORT that no frame trapped
  uint64_t steps = 0;                 // bytecodes executed
  std::string message;                // failed: what stopped the run
  std::vector<CodePlace> call_stack;  // failed: the failing bytecode, then each caller's call
  std::vector<PortState> pins;        // the state at step 0, then every change
  bool pins_cut = false;              // more than kMaxPinChanges changes
  uint64_t pins_cut_step = 0;         // pins_cut: the bytecode of the first change not kept
  bool operator==(const RunOutcome&) const = default;
};

// Lays the object out as for download (without the interpreter's code), gives
// it its variables and a stack, and calls its first PUB method.
RunOutcome Run(const CompilerData& data, const RunSettings& settings);

}  // namespace sim
