// PUB and PRI methods: the pass-1 header scan and the pass-2 method compile.
#include "methods.h"

#include "const_expr.h"
#include "elements.h"
#include "error.h"
#include "messages.h"
#include "object.h"
#include "state.h"
#include "symbols.h"
#include "types.h"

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

}  // namespace

void ScanMethods() {
  if (!ScanMethodSweep(block_pub) && !Data().DatOnly) Raise(msg_no_pub_routines_found);
  ScanMethodSweep(block_pri);
}

void CompileMethods() {}

}  // namespace compiler
