// The compiler's module-level state: one object of fixed size, reset by pass 1
// and carried into pass 2.
#pragma once

#include "compiler/blocks.h"
#include "compiler/compiler.h"
#include "compiler/const_expr.h"
#include "compiler/asm/dat.h"
#include "compiler/elements.h"
#include "compiler/lumo/expressions.h"
#include "compiler/listing.h"
#include "compiler/lumo/methods.h"
#include "compiler/object.h"
#include "compiler/cache/passed_over.h"
#include "compiler/cache/reread.h"
#include "compiler/cache/settled_blocks.h"
#include "compiler/cache/settled_lines.h"
#include "compiler/cache/source_index.h"
#include "compiler/lumo/statements.h"
#include "compiler/symbols.h"

namespace compiler {

struct CompilerState {
  ElementState elements;
  SourceIndex source_index;
  RereadTable rereads;
  SymbolState symbols;
  ExprState expr;
  BlockState blocks;
  ObjectState object;
  OutputState output;
  DatState dat;
  MethodState methods;
  BytecodeState bytecode;
  NestState nest;
  SettledCache settled;
  SettledLines settled_lines;
  PassedOverCache passed_over;
};

// Defined once in compiler.cpp; inline accessors keep the reader's inner loops fast.
extern CompilerState compiler_state;
extern CompilerData compiler_data;
inline CompilerState& State() { return compiler_state; }
inline CompilerData& Data() { return compiler_data; }

}  // namespace compiler
