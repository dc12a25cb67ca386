// What the compiler notes for tools while it compiles, when the host asked for
// it (CompilerData::Records): each hook costs one test of that pointer otherwise.
#pragma once

#include <cstdint>

#include "compiler/symbols.h"

namespace compiler {

// Pass 1 starts a new record.
void StartRecords();
// CopyName took the element just read as the name of the next entry.
void NoteCopiedName();
// The entry just made at `offset` of the symbol table.
void RecordDeclaration(uint32_t offset, uint8_t type, uint32_t value);
// The name at start..finish was looked up as `name` (suffix bytes included).
void RecordUse(SymbolName name, uint32_t start, uint32_t finish);
// A { } or {{ }} comment that the reader skipped.
void RecordComment(uint32_t start, uint32_t finish);
// After a compile, finished or failed: reads the source once more for its
// tokens and blocks, and gives each method its locals and documentation. The
// compile's results (error, marks) are left as they were.
void FinishRecords();

}  // namespace compiler
