// The compiler's module-level state: one object of fixed size, reset by pass 1
// and carried into pass 2.
#pragma once

#include "blocks.h"
#include "compiler.h"
#include "const_expr.h"
#include "dat.h"
#include "elements.h"
#include "listing.h"
#include "methods.h"
#include "object.h"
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
};

CompilerState& State();
CompilerData& Data();

}  // namespace compiler
