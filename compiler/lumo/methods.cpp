// PUB and PRI methods: the pass-1 header scan and the pass-2 method compile.
#include "compiler/lumo/methods.h"

#include "compiler/const_expr.h"
#include "compiler/elements.h"
#include "compiler/error.h"
#include "compiler/messages.h"
#include "compiler/object.h"
#include "compiler/state.h"
#include "compiler/lumo/statements.h"
#include "compiler/symbols.h"
#include "compiler/types.h"

namespace compiler {
namespace {

inline constexpr uint32_t kFrameBase = 4;  // longs of every frame before its parameters
inline constexpr uint32_t kOversizedArray = kMaxLocals + 1;

MethodState& Method() { return State().methods; }

// Made after every parameter and local.
void CheckLocalLimit() {
  if (Method().param_count + Method().local_count > kMaxLocals)
    Raise(msg_limit_of_15_parameters_plus_local_variables_exceeded);
}

// Pass 1 only checks that each header name is new; pass 2 enters them.
void ExpectNewName(const char* message) {
  if (GetElement().type != type_undefined) Raise(message);
}

void ScanParameters() {
  if (!CheckLeft()) return;
  do {
    ExpectNewName(msg_expected_a_unique_parameter_name);
    ++Method().param_count;
    CheckLocalLimit();
  } while (GetCommaOrRight());
}

void ScanResult() {
  if (!CheckColon()) return;
  Element result = GetElement();
  bool is_result_word = result.type == type_loc_long && result.value == 0;
  if (result.type != type_undefined && !is_result_word) Raise(msg_expected_a_unique_result_name);
}

// A count above the limit, or negative, counts as one long too many.
void ScanLocalArray() {
  --Method().local_count;
  uint32_t count = ResolveExp(0, true).value;
  Method().local_count += static_cast<uint8_t>(count > kMaxLocals ? kOversizedArray : count);
  CheckLocalLimit();
  ExpectRightB();
}

void ScanLocals() {
  if (!GetPipeOrEnd()) return;
  do {
    ExpectNewName(msg_expected_a_unique_variable_name);
    ++Method().local_count;
    CheckLocalLimit();
    if (CheckLeftB()) ScanLocalArray();
  } while (GetCommaOrEnd());
}

// Symbol, method-table entry (frame size only; the code offset comes in pass
// 2) and, for a PUB, its PUB/CON record.
void ScanMethodHeader(bool is_pub) {
  ExpectNewName(msg_expected_a_unique_subroutine_name);
  CopyName();
  if (Data().ObjLength >= kMethodTableLimit) Raise(msg_limit_of_256_subroutines_objects_exceeded);
  Method().param_count = 0;
  Method().local_count = 0;
  ScanParameters();
  ScanResult();
  ScanLocals();
  uint8_t params = Method().param_count;
  EnterAndListSymbol(type_sub, params * 256u + Data().ObjLength / 4);
  EmitLong((kFrameBase + params + Method().local_count) << 24);
  if (!is_pub) return;
  AddPubConName();
  AddPubConByte(params);
}

// True when at least one method of the kind was found.
bool ScanMethodSweep(uint8_t block) {
  bool found = false;
  ResetElement();
  while (FindBlock(block)) {
    ScanMethodHeader(block == block_pub);
    found = true;
  }
  return found;
}

// ---- pass 2

void EnterLocal(const char* message, uint32_t number) {
  if (GetElement().type != type_undefined) Raise(message);
  CopyName();
  EnterAndListSymbol(type_loc_long, number);
}

void EnterParameters() {
  if (!CheckLeft()) return;
  do {
    EnterLocal(msg_expected_a_unique_parameter_name, Method().next_local++);
  } while (GetCommaOrRight());
}

// A result name is a second name for local 0, which RESULT always denotes.
void EnterResult() {
  if (!CheckColon()) return;
  Element result = GetElement();
  if (result.type == type_loc_long && result.value == 0) return;
  BackElement();
  EnterLocal(msg_expected_a_unique_result_name, 0);
}

// Pass 1 checked the closing bracket of an array.
void EnterLocals() {
  if (!GetPipeOrEnd()) return;
  do {
    EnterLocal(msg_expected_a_unique_variable_name, Method().next_local);
    uint32_t size = 1;
    if (CheckLeftB()) {
      size = ResolveExp(0, true).value;
      GetElement();
    }
    Method().next_local += size;
  } while (GetCommaOrEnd());
}

// The entry is the one pass 1 emitted for this method number, which holds in
// an assembly-only compile too, where the table starts at offset 0.
void SetCodeOffset(uint32_t method, uint32_t code_offset) {
  uint8_t* entry = &Data().Obj[(method & 0xFF) * 4];
  for (uint32_t i = 0; i < 3; ++i) entry[i] |= static_cast<uint8_t>(code_offset >> (8 * i));
}

void CompileMethod() {
  uint32_t fill = State().symbols.symbol_fill;
  uint32_t code_offset = Data().ObjLength;
  uint32_t method = GetElement().value;
  Method().next_local = 1;
  EnterParameters();
  EnterResult();
  EnterLocals();
  SetCodeOffset(method, code_offset);
  CompileMethodBody();
  SetSymbolFill(fill);
}

void CompileMethodSweep(uint8_t block) {
  ResetElement();
  while (FindBlock(block)) CompileMethod();
}

}  // namespace

void ScanMethods() {
  if (!ScanMethodSweep(block_pub) && !Data().DatOnly) Raise(msg_no_pub_routines_found);
  ScanMethodSweep(block_pri);
}

void CompileMethods() {
  CompileMethodSweep(block_pub);
  CompileMethodSweep(block_pri);
}

}  // namespace compiler
