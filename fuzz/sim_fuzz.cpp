// Runs arbitrary programs in the simulator within a step bound, with the
// decoder and without it, and stops on any difference in what the two runs
// report. The first byte picks the mode: bit 0 clear compiles the rest as a
// source and runs what compiles; set, the rest is taken as an object image as
// it stands.
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "sim/machine.h"

namespace {

constexpr uint64_t kStepBound = 20000;

void RunBothWays(const CompilerData& data, sim::RunSettings settings) {
  settings.decode = false;
  sim::RunOutcome reference = sim::Run(data, settings);
  settings.decode = true;
  if (!(sim::Run(data, settings) == reference)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size == 0) return 0;
  CompilerData& data = fuzz_support::PreparedData();
  sim::RunSettings settings;
  settings.step_limit = kStepBound;
  settings.pins_in = 0x5A5A5A5A'A5A5A5A5;
  if (bytes[0] & 1) {
    std::memset(data.Obj, 0, kObjCapacity);
    data.ObjLength = static_cast<uint32_t>(std::min<size_t>(size - 1, kObjCapacity));
    std::memcpy(data.Obj, bytes + 1, data.ObjLength);
    RunBothWays(data, settings);
    return 0;
  }
  std::vector<uint8_t> source = fuzz_support::Terminated(bytes + 1, size - 1);
  data.DatOnly = 0;
  data.ObjFileCount = 0;
  data.Source = source.data();
  CompilePass1();
  if (data.Error || data.ObjFileCount != 0) return 0;  // sub-objects are the compile target's to try
  CompilePass2();
  if (data.Error) return 0;
  RunBothWays(data, settings);
  return 0;
}
