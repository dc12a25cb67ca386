// The object image: emitters, the PUB/CON list, and the pass-2 steps that
// import, place, distill and finish it.
#pragma once

#include <array>
#include <cstdint>

#include "compiler/compiler.h"

namespace compiler {

inline constexpr uint32_t kPubConListSize = 8192;
inline constexpr uint32_t kDistillTableBytes = 16384;

struct ObjectState {
  std::array<uint8_t, kPubConListSize> pubcon_list;
  uint32_t pubcon_length;
  std::array<uint32_t, kMaxObjFiles> obj_placement;
  std::array<uint32_t, kMaxObjFiles> obj_var_size;
  std::array<uint16_t, kDistillTableBytes / 2> distill_table;
  uint32_t distill_words;
  std::array<uint8_t, kObjCapacity> distill_buffer;
};

void EmitByte(uint8_t b);
// Appends `count` items of `size` bytes of value, low byte first, when all of
// them fit; false, with nothing appended, when they do not.
bool EmitItemsWhole(uint32_t count, uint32_t value, uint32_t size);
void EmitWord(uint16_t w);
void EmitLong(uint32_t l);
void ClearPubConList();
void AddPubConName();
void AddPubConByte(uint8_t b);
void ImportObjects();
void PlaceObjects();
void DistillObjects();
void FinishObject();

}  // namespace compiler
