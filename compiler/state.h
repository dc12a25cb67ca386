// The compiler's module-level state: one object of fixed size, reset by pass 1
// and carried into pass 2.
#pragma once

#include "blocks.h"
#include "compiler.h"
#include "const_expr.h"
#include "dat.h"
#include "elements.h"
#include "expressions.h"
#include "listing.h"
#include "methods.h"
#include "object.h"
#include "statements.h"
#include "symbols.h"

namespace compiler {

struct CompilerState {
  ElementState elements;
  SymbolState symbols;
  ExprState expr;
  BlockState blocks;
  ObjectState object;
  OutputState output;
  DatState dat;
  MethodState methods;
  BytecodeState bytecode;
  NestState nest;
};

// Defined once in compiler.cpp; inline accessors keep the reader's inner loops fast.
extern CompilerState compiler_state;
extern CompilerData compiler_data;
inline CompilerState& State() { return compiler_state; }
inline CompilerData& Data() { return compiler_data; }

}  // namespace compiler
