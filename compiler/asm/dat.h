// DAT block assembly.
#pragma once

#include <array>
#include <cstdint>

#include "compiler/const_expr.h"
#include "compiler/element.h"

namespace compiler {

inline constexpr uint32_t kCogStartOrg = 0x20;
inline constexpr uint32_t kCogRegisterLimit = 0x800;  // bytes of cog registers
inline constexpr uint32_t kCogLutLimit = 0x1000;      // bytes of cog and LUT together
inline constexpr uint32_t kHubLimit = 0x80000;
inline constexpr uint32_t kHubLabelMarker = 0xFFF;  // cog-address bits of a hub-mode label

struct DatState {
  uint8_t dat_sweep;  // 0 in the first sweep, 1 in the second
  bool hub_mode;
  uint32_t cog_org;
  uint32_t cog_limit;
  std::array<uint8_t, 2> local_scope;  // low and high 5-bit counters
  uint32_t dat_start;                  // ObjLength where every sweep restarts
  uint8_t dat_size;                    // size code a label takes: 0 byte, 1 word, 2 long
  bool label_pending;                  // the line carries a new label, its name in symbol_name
};

// Pass 2: assembles every DAT block into the object.
void AssembleDat();

// The address being assembled: the hub offset in hub mode, the cog address otherwise.
uint32_t DatHere();
bool DatFinalSweep();
// Data values and operands: forward references are allowed in the first sweep
// only and count as 0 there. Read as ResolveExpFrom reads: from the first
// element when just read, and leaving the element that ends the value read in
// `end` when given.
uint32_t ResolveDatValueFrom(const Element* first, ElementAhead* end, bool integer_only = true);

void EmitDatByte(uint8_t b);
void EmitDatItems(uint32_t count, uint32_t value, uint32_t size);
void EmitDatLong(uint32_t value);
void AlignCogLong();
// Defines the line's new label, if any, at the current address.
void DefineDatLabel(bool res_line = false);

}  // namespace compiler
