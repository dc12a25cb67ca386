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

// The element that ended an expression, left read for the caller's next read
// instead of backed over: what that read finds and marks.
struct ElementAhead {
  Element element;
  uint32_t start;
  uint32_t finish;
  uint32_t before;  // where that read starts
};

ExpResult ResolveExp(uint8_t flags, bool integer_only);
// The same, from the expression's first element when the caller has just read
// it (its extent still marked, the reader standing after it), and with `end`
// given, leaving the element that ended the expression read, to be taken with
// TakeAhead before anything else reads. Either way the expression's extent is
// marked afterwards.
ExpResult ResolveExpFrom(const Element* first, uint8_t flags, bool integer_only, ElementAhead* end = nullptr);
// The element ahead, with its extent marked as reading it again would.
Element TakeAhead(const ElementAhead& ahead);
bool ExpUnresolved();  // the last ResolveExp met an undefined name
void RestoreExpSpan();

}  // namespace compiler
