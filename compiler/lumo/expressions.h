// The expression compiler: expressions, terms, simple statements and each
// method's string pool, compiled to stack bytecode.
#pragma once

#include <array>
#include <cstdint>

#include "compiler/elements.h"
#include "compiler/cache/settled_blocks.h"

namespace compiler {

inline constexpr uint32_t kMaxStrings = 256;
inline constexpr uint32_t kStringPoolSize = 32768;

struct BytecodeState {
  uint8_t string_allowed;  // STRING is refused while this is 0
  bool string_record;      // clear during a dry compile: no address fields noted
  uint32_t string_count;
  std::array<uint32_t, kMaxStrings> string_key;    // source offset of the "(" after STRING
  std::array<uint32_t, kMaxStrings> string_start;  // in the pool
  std::array<uint32_t, kMaxStrings> string_field;  // object offset of the address field, 0 = none
  uint32_t pool_length;
  uint32_t pool_write;  // where the string being entered puts its next character
  std::array<uint8_t, kStringPoolSize> string_pool;
  uint32_t term_depth;    // nested terms, bounded to protect the C++ stack
  uint32_t term_reached;  // the deepest term_depth of the running expression
  uint32_t side_effects;  // STRINGs and LOOKUPs compiled: see passed_over.h
};

void CompileExpression();
// The statement's first element has been read.
void CompileInstruction(const Element& first);

struct DryMark {
  uint32_t length;
  bool record;
  uint32_t sized_count;
};
DryMark BeginDry();
void EndDry(DryMark mark);
// Compiles the construct for its errors and reader movement, then discards its bytes.
template <typename Construct>
void DryCompile(Construct construct) {
  DryMark mark = BeginDry();
  construct();
  EndDry(mark);
}

// Passes over an expression that is compiled again later.
void DryCompileExpression();

// A STRING of a replayed block enters the pool as compiling it did.
void RepeatString(const StringUse& use, const uint8_t* bytes);

void StringPoolBegin();
void StringPoolEnd();
// REPEAT ... FROM refuses STRING in its loop header.
void LowerStringAllowed();
void RestoreStringAllowed();

}  // namespace compiler
