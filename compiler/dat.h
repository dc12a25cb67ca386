// DAT block assembly.
#pragma once

#include <array>
#include <cstdint>

namespace compiler {

struct DatState {
  uint8_t dat_sweep;  // 0 in the first sweep, 1 in the second
  bool hub_mode;
  uint32_t cog_org;
  uint32_t cog_limit;
  std::array<uint8_t, 2> local_scope;  // low and high 5-bit counters
};

// Pass 2: assembles every DAT block into the object.
void AssembleDat();

}  // namespace compiler
