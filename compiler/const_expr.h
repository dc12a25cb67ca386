// The constant expression resolver.
#pragma once

#include <array>
#include <cstdint>

#include "compiler/element.h"

namespace compiler {

enum : uint8_t {
  exp_undefined_ok = 1,  // set by the caller
  exp_asm_context = 2,   // set by the caller: DAT value or assembly operand
  exp_unresolved = 4,    // set by the resolver: an undefined name was met
};

enum class ExpMode : uint8_t { none, integer, floating };

inline constexpr uint32_t kExpStackSize = 16;

struct ExprState {
  uint8_t exp_flags;
  ExpMode exp_mode;
  std::array<uint32_t, kExpStackSize> exp_stack;
  uint32_t exp_count;
  uint32_t exp_span_start;
  uint32_t exp_span_finish;
  uint32_t exp_depth;  // nested sub-expressions, bounded to protect the C++ stack
  bool exp_started;    // the expression's first element has been read
};

struct ExpResult {
  uint32_t value;
  bool is_float;
};

ExpResult ResolveExp(uint8_t flags, bool integer_only);
// The same, for an expression whose first element the caller has just read
// (its extent still marked, the reader standing after it).
ExpResult ResolveExpFrom(const Element& first, uint8_t flags, bool integer_only);
bool ExpUnresolved();  // the last ResolveExp met an undefined name
void RestoreExpSpan();

}  // namespace compiler
