// The passed-over expression cache. An expression that is passed over (an
// index, an assignment target, the pointer of "~") is compiled again later, and
// in nested ones each level would double the work; each is compiled once and
// its result kept.
//
// Invariant: compiling an expression gives bytes and leaves the reader in a
// state that depend only on the place where it starts and on the symbol table.
// An expression holding no STRING (the string pool changes) and no LOOKUP (a
// block, with label addresses) emits bytes that do not depend on where they go
// and changes nothing but those bytes and the reader. A record of such a
// compile that raised no error and passed no documentation comment — its bytes,
// what it did to the reader, the name it left and the depth of terms it
// reached — stands in for compiling it again from the same place under the
// same symbol table, wherever the bytes fit and the terms stay within their
// limit. Records hold only within the method that made them.
#pragma once

#include <array>
#include <cstdint>

#include "compiler/elements.h"

namespace compiler {

inline constexpr uint32_t kPassedOverSlots = 1024;
inline constexpr uint32_t kPassedOverArenaSize = 256 * 1024;

struct PassedOverExpression {
  uint32_t generation;  // valid only within the method that made it
  SourcePlace place;
  uint32_t symbol_generation;
  uint32_t length;
  uint32_t arena_offset;
  uint32_t term_depth;  // nested terms it reached
  SavedReader before;
  SavedReader after;
  std::array<char, 32> name;  // the element name it left
};

struct PassedOverCache {
  std::array<PassedOverExpression, kPassedOverSlots> entries;
  std::array<uint8_t, kPassedOverArenaSize> bytes;
  uint32_t fill;
  uint32_t generation;
};

// What the cache needs to know of a compile about to start.
struct PassOverStart {
  SavedReader reader;
  uint32_t obj_length;
  uint32_t side_effects;  // STRINGs and LOOKUPs met so far
  bool doc_seen;
};

// A new method body: records of other methods do not apply.
void ForgetPassedOver();
PassOverStart StartPassingOver(uint32_t side_effects);
// Keeps the compile that started at `start` and reached `term_depth` nested terms.
void KeepPassedOver(const PassOverStart& start, uint32_t side_effects, uint32_t term_depth);
// Emits the kept bytes of the expression at the reader and moves it past them,
// when a record applies from `term_depth` with `depth_limit`; returns the
// nested terms the record reached, or nothing.
bool ReplayPassedOver(uint32_t term_depth, uint32_t depth_limit, uint32_t& reached);

}  // namespace compiler
