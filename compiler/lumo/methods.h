// PUB and PRI methods: the pass-1 header scan and the pass-2 method compile.
#pragma once

#include <cstdint>

namespace compiler {

inline constexpr uint32_t kMaxLocals = 15;
inline constexpr uint32_t kMethodTableLimit = 1024;  // body header + 255 entries, in bytes

struct MethodState {
  uint8_t param_count;
  uint8_t local_count;
  uint32_t next_local;  // pass 2: the number the next parameter or local gets
};

// Pass 1: method numbers, symbols, method-table entries and PUB/CON records.
void ScanMethods();
// Pass 2: compiles every method body.
void CompileMethods();

}  // namespace compiler
