// The expression compiler: precedence climbing over levels 0 (terms) to 12
// (the conditional), emitting each operator after its operands.
#include "compiler/lumo/expressions.h"

#include <algorithm>

#include "compiler/bytecode.h"
#include "compiler/const_expr.h"
#include "compiler/error.h"
#include "compiler/messages.h"
#include "compiler/object.h"
#include "compiler/lumo/operands.h"
#include "compiler/operators.h"
#include "compiler/cache/passed_over.h"
#include "compiler/state.h"
#include "compiler/lumo/statements.h"
#include "compiler/symbol_values.h"
#include "compiler/symbols.h"
#include "compiler/types.h"

namespace compiler {
namespace {

// A level is one above the precedence number it takes: level 0 is a bare term, level 1 adds the
// operators of precedence 0, which bind tightest, and level 12 adds the conditional. A smaller
// number therefore means a tighter binding throughout.
constexpr uint32_t kTopLevel = 12;
constexpr uint32_t kConditionalLevel = 11;
constexpr uint32_t kMaxTermDepth = 256;
constexpr uint32_t kMaxPointerArguments = 15;
constexpr uint32_t kMaxPointedMethod = 63;
constexpr uint32_t kFloatSign = 0x80000000;
constexpr uint32_t kLookupSlots = 1;

BytecodeState& Code() { return State().bytecode; }

// Method and object symbol values are packed. The low byte is the number emitted after the call
// bytecode; the second byte is a method's argument count, or the key by which an object's own
// symbols are looked up.
uint8_t LowByte(uint32_t value) { return value & 0xFF; }
uint8_t SecondByte(uint32_t value) { return (value >> 8) & 0xFF; }

// On a mismatch the element goes back, so the caller still finds it as the next one.
bool CheckEqual() {
  if (GetElement().type == type_equal) return true;
  BackElement();
  return false;
}

// A binary operator with an assignment form, when "=" follows it.
bool IsOperatorAssignment(const Element& e) {
  // Operators from bc_less upward have no assignment form. The "=" is tested last because a
  // successful test consumes it.
  return e.type == type_binary && OperatorBytecode(e.value) < bc_less && CheckEqual();
}

void CompileLevel(uint32_t level);
void CompileTerm();

// ---- source spots compiled later (indexes of calls, the pointer of "~")

struct Deferred {
  // False when no "[" was found; the mark is then meaningless and CompileDeferred emits nothing.
  bool present;
  SourcePlace mark;
};

// The place is taken before the dry compile moves the reader; braced initialisers run left to
// right. Afterwards the reader stands behind the expression, whose bytes have been discarded.
Deferred PassOverExpression() {
  Deferred spot{true, ReaderPlace()};
  DryCompileExpression();
  return spot;
}

Deferred PassOverIndex() {
  if (!CheckLeftB()) return {false, {}};
  Deferred spot = PassOverExpression();
  ExpectRightB();
  return spot;
}

// Jumps back to the marked expression, emits it at the current end of the object, then returns the
// reader to where it was. This lets an index written before the arguments be pushed after them.
void CompileDeferred(const Deferred& spot) {
  if (!spot.present) return;
  SourcePlace back = ReaderPlace();
  SeekReader(spot.mark);
  CompileExpression();
  SeekReader(back);
}

void CompileIndexExpression() {
  CompileExpression();
  ExpectRightB();
}

// ---- calls

void CompileArguments(uint32_t count) {
  // A method without parameters is called without parentheses, so nothing is read here and a
  // following "(" is left to the caller.
  if (count == 0) return;
  ExpectLeft();
  for (uint32_t i = 1; i <= count; ++i) {
    CompileExpression();
    if (i < count) ExpectComma();
    else ExpectRight();
  }
}

// Emits the frame byte, the arguments, the index if there is one, then the call. For a method
// value of 0x0203 it expects two arguments and ends with the byte 3; with an index the bytecode is
// bc_call_own + 1.
void CompileMethodCall(uint32_t method, uint8_t frame) {
  EmitByte(frame);
  Deferred index = PassOverIndex();
  CompileArguments(SecondByte(method));
  CompileDeferred(index);
  EmitByte(bc_call_own + index.present);
  EmitByte(LowByte(method));
}

// Source order is object index, method index, arguments; emitted order is arguments, method index,
// object index. Both indexes are passed over first, because the argument count is unknown until
// the method's name has been looked up.
void CompileObjectCall(uint32_t object, uint8_t frame) {
  EmitByte(frame);
  Deferred object_index = PassOverIndex();
  ExpectDot();
  uint32_t method = FindObjectSymbol(ObjectSymbolKind::method, SecondByte(object)).value;
  Deferred method_index = PassOverIndex();
  CompileArguments(SecondByte(method));
  CompileDeferred(method_index);
  CompileDeferred(object_index);
  // The two flags select one of four adjacent bytecodes: +1 for a method index, +2 for an object
  // index, +3 for both.
  EmitByte(bc_call_object + method_index.present + 2 * object_index.present);
  EmitByte(LowByte(object));
  EmitByte(LowByte(method));
}

// The pointer is a whole expression, compiled after the arguments.
void CompilePointerCall(uint8_t frame) {
  EmitByte(frame);
  Deferred pointer = PassOverExpression();
  if (CheckLeft()) {
    uint32_t count = 0;
    // Once "(" has been read at least one argument is required. The limit is tested before
    // compiling, so the sixteenth argument raises. The count itself is not emitted.
    do {
      if (++count > kMaxPointerArguments) Raise(msg_limit_of_15_parameters_exceeded);
      CompileExpression();
    } while (GetCommaOrRight());
  }
  CompileDeferred(pointer);
  EmitByte(bc_call_pointer);
}

// True when the element begins a call of the given frame.
bool CompileCall(const Element& e, uint8_t frame) {
  // A false result has emitted nothing and read nothing further, so the caller can go on to try
  // the element as something else.
  switch (e.type) {
    case type_obj:
      CompileObjectCall(e.value, frame);
      return true;
    case type_sub:
      CompileMethodCall(e.value, frame);
      return true;
    case type_tilde:
      CompilePointerCall(frame);
      return true;
    default:
      return false;
  }
}

void CompileAbortTrap(uint8_t frame) {
  if (!CompileCall(GetElement(), frame)) Raise(msg_expected_a_subroutine_object_name_or_tilde);
}

void CompileBuiltIn(uint32_t row) {
  CompileArguments(BuiltinArguments(row));
  EmitByte(BuiltinBytecode(row));
}

// ---- "@": method pointers and addresses

void CompilePointedMethod(uint32_t method) {
  // Shared by both pointer forms: the caller has already emitted the bytecode that says whose
  // method it is, and this adds the optional index, the method bytecode and its number.
  if (LowByte(method) > kMaxPointedMethod) Raise(msg_subroutine_pointed_to_must_be_1st_63rd_pub_pri);
  bool indexed = CheckLeftB();
  if (indexed) CompileIndexExpression();
  EmitByte(bc_pointer_method + indexed);
  EmitByte(LowByte(method));
}

// Unlike in a call, there are no arguments to wait for, so the object index is compiled where it
// stands, ahead of the bytecode that uses it.
void CompileObjectPointer(uint32_t object) {
  if (CheckLeftB()) {
    CompileIndexExpression();
    EmitByte(bc_pointer_object_indexed);
  } else {
    EmitByte(bc_pointer_object);
  }
  EmitByte(LowByte(object));
  ExpectDot();
  CompilePointedMethod(FindObjectSymbol(ObjectSymbolKind::method, SecondByte(object)).value);
}

void CompileAt() {
  Element e = GetElement();
  if (e.type == type_sub) {
    EmitByte(bc_pointer_own);
    return CompilePointedMethod(e.value);
  }
  if (e.type == type_obj) return CompileObjectPointer(e.value);
  CompileAddress(ExpectVariable(e));
}

// ---- LOOKUP and STRING

void CompileLookupRoutine() {
  // The flavour travels through the block's variant field, because CompileBlock is handed a
  // routine without arguments. Its low bit is the number the items count from; flavour / 2 selects
  // the bytecode pair. Flavour 3 pushes 1 and uses bc_lookup_value + 2 for a single item, + 3 for
  // a range.
  uint8_t flavour = InnermostBlock().variant;
  // The label is set behind bc_lookup_end, so this address, emitted ahead of the value and the
  // items, leads past the whole list.
  CompileLabelAddress(Label(0));
  ExpectLeft();
  CompileExpression();
  ExpectColon();
  CompileConstant(flavour % 2);  // the Z forms count from 0
  uint8_t item_op = bc_lookup_value + 2 * (flavour / 2);
  do {
    CompileExpression();
    bool range = CheckDotDot();
    if (range) CompileExpression();
    EmitByte(item_op + range);
  } while (GetCommaOrRight());
  EmitByte(bc_lookup_end);
  SetLabel(0);
}

void CompileLookup(uint32_t flavour) {
  // DryCompileExpression hands this counter over before and after an expression, so a change
  // between the two shows that a LOOKUP or STRING was compiled inside it.
  ++Code().side_effects;
  CompileBlock(BlockKind::lookup, kLookupSlots, 0, static_cast<uint8_t>(flavour), CompileLookupRoutine);
}

// Strings are found again by their key, so a repeated compile rewrites the
// same pool bytes in place. Only the last string cuts the pool back to its
// start: a string registered after it (the value's, when an index is compiled
// again after the value) keeps its characters.
uint32_t EnterString(uint32_t key) {
  BytecodeState& code = Code();
  for (uint32_t i = 0; i < code.string_count; ++i) {
    if (code.string_key[i] != key) continue;
    code.pool_write = code.string_start[i];
    if (i + 1 == code.string_count) code.pool_length = code.pool_write;
    return i;
  }
  if (code.string_count == kMaxStrings) Raise(msg_too_many_string_constants);
  uint32_t i = code.string_count++;
  code.string_key[i] = key;
  // A new string starts at the pool's end, not at pool_write, which may stand inside an earlier
  // string that was rewritten. Field 0 means that no address field has been noted yet.
  code.string_start[i] = code.pool_length;
  code.string_field[i] = 0;
  code.pool_write = code.pool_length;
  return i;
}

void AppendPoolByte(uint8_t b) {
  BytecodeState& code = Code();
  if (code.pool_write == kStringPoolSize) Raise(msg_too_many_string_constant_characters);
  code.string_pool[code.pool_write++] = b;
  // Rewriting an earlier string leaves pool_write below pool_length; taking the larger keeps the
  // strings behind it in the pool.
  code.pool_length = std::max(code.pool_length, code.pool_write);
}

// The string's characters are in the pool; its address field is at `field`.
void NoteField(uint32_t string, uint32_t key, uint32_t field, bool recorded) {
  // Must run after the last character has been appended, since the length is pool_write less the
  // start and includes the closing zero. In a dry compile the field is left alone, because its
  // offset would point into bytes about to be discarded.
  BytecodeState& code = Code();
  if (recorded) code.string_field[string] = field;
  uint32_t begin = code.string_start[string];
  NoteString({key, field, recorded, 0, code.pool_write - begin}, &code.string_pool[begin]);
}

void CompileString() {
  if (Code().string_allowed == 0) Raise(msg_string_not_allowed_here);
  ++Code().side_effects;
  ExpectLeft();
  // The offset of the "(" just read identifies this STRING, so compiling the same source again
  // finds the same entry.
  uint32_t key = Data().ErrorStart;
  uint32_t string = EnterString(key);
  do {
    ExpResult c = ResolveExp(0, false);
    // Zero is refused because it ends the string in the pool.
    if (c.is_float || c.value == 0 || c.value > 255) Raise(msg_string_characters_must_range_from_1_to_255);
    AppendPoolByte(static_cast<uint8_t>(c.value));
  } while (GetCommaOrRight());
  AppendPoolByte(0);
  EmitByte(bc_string);
  // With bc_string emitted, ObjLength is the offset of the high address byte that follows;
  // StringPoolEnd fills in both bytes there.
  NoteField(string, key, Data().ObjLength, Code().string_record);
  EmitByte(StringAddressHigh(0));  // the pool's end writes the address
  EmitByte(StringAddressLow(0));
}

// ---- terms

void CompileConstantTerm() {
  ExpectLeft();
  uint32_t value = ResolveExp(0, false).value;
  ExpectRight();
  CompileConstant(value);
}

// The resolver reads the whole constant expression from the keyword on.
void CompileConversionTerm() {
  // The keyword is put back because the resolver has to see it in order to apply the conversion.
  BackElement();
  CompileConstant(ResolveExp(0, false).value);
}

void CompileObjectTerm(uint32_t object) {
  // Without "#" this is a method call whose result is used; with it, a constant of the object is
  // folded in and no call is emitted.
  if (!CheckPound()) return CompileObjectCall(object, bc_frame_value);
  CompileConstant(FindObjectSymbol(ObjectSymbolKind::constant, SecondByte(object)).value);
}

void CompileModifyNext(uint8_t sub_operation) {
  CompileVariable(ExpectVariable(GetElement()), Access::modify, sub_operation);
}

// A variable read, or modified in place with the new value left on the stack.
void CompileVariableTerm(const Element& first) {
  // The variable is scanned first, but the code that accesses it is emitted last, after any
  // assigned value. The modify forms used here are the ones that leave a value, as the surrounding
  // expression needs one.
  Variable v;
  if (!ScanVariable(first, v)) Raise(msg_expected_an_expression_term);
  Element next = GetElement();
  switch (next.type) {
    case type_inc:
      return CompileVariable(v, Access::modify, sub_post_increment_value);
    case type_dec:
      return CompileVariable(v, Access::modify, sub_post_decrement_value);
    case type_tilde:
      return CompileVariable(v, Access::modify, sub_clear_value);
    case type_tiltil:
      return CompileVariable(v, Access::modify, sub_set_value);
    case type_assign:
      CompileExpression();
      return CompileVariable(v, Access::modify, sub_assign_value);
    default:
      break;
  }
  if (IsOperator(next, type_unary, oper_bit_not)) return CompileVariable(v, Access::modify, sub_bit_not_value);
  if (IsOperatorAssignment(next)) {
    CompileExpression();
    return CompileVariable(v, Access::modify, InPlace(OperatorBytecode(next.value)) + sub_operator_value);
  }
  // The element belongs to whatever follows the term, such as a binary operator, so it is returned
  // before the plain read.
  BackElement();
  CompileVariable(v, Access::read);
}

void CompileTermByKind(const Element& e) {
  switch (e.type) {
    case type_con:
    case type_con_float:
      return CompileConstant(e.value);
    case type_constant:
      return CompileConstantTerm();
    case type_float:
    case type_round:
    case type_trunc:
      return CompileConversionTerm();
    case type_string:
      return CompileString();
    case type_back:
      return CompileAbortTrap(bc_frame_trap_value);
    case type_obj:
      return CompileObjectTerm(e.value);
    case type_sub:
      return CompileMethodCall(e.value, bc_frame_value);
    case type_tilde:
      return CompilePointerCall(bc_frame_value);
    case type_lookup:
      return CompileLookup(e.value);
    case type_i_value:
      return CompileBuiltIn(e.value);
    case type_math:
      return EmitByte(BuiltinBytecode(e.value));
    case type_at:
      return CompileAt();
    case type_inc:
      return CompileModifyNext(sub_pre_increment_value);
    case type_dec:
      return CompileModifyNext(sub_pre_decrement_value);
    default:
      return CompileVariableTerm(e);
  }
}

// A "-" before a constant folds into it.
void CompileNegation() {
  // Unsigned subtraction wraps, so 5 becomes 0xFFFFFFFB and 0x80000000 stays itself. A float has
  // its sign bit flipped: 0x3F800000 becomes 0xBF800000. Anything else is negated at run time, as
  // a single term, before any binary operator after it applies.
  Element next = GetElement();
  if (next.type == type_con) return CompileConstant(0u - next.value);
  if (next.type == type_con_float) return CompileConstant(next.value ^ kFloatSign);
  BackElement();
  CompileTerm();
  EmitByte(bc_negate);
}

void CompileSignedTerm() {
  Element e = GetElement();
  while (IsOperator(e, type_binary, oper_add)) e = GetElement();
  if (IsOperator(e, type_binary, oper_subtract)) return CompileNegation();
  switch (e.type) {
    case type_atat:
      CompileTerm();
      EmitByte(bc_address_of_address);
      return EmitByte(0);
    case type_unary:
      // The operand takes the binary operators that bind tighter than the unary one: with
      // precedence 2 it includes those of precedence 0 and 1 and leaves the rest to the enclosing
      // level.
      CompileLevel(OperatorPrecedence(e.value));
      return EmitByte(OperatorBytecode(e.value));
    case type_left:
      CompileLevel(kTopLevel);
      return ExpectRight();
    default:
      return CompileTermByKind(e);
  }
}

void CompileTerm() {
  BytecodeState& code = Code();
  // The 257th nested term raises. The decrement below is not reached after an error, which is why
  // StringPoolBegin clears the depth.
  if (++code.term_depth > kMaxTermDepth) Raise(msg_expression_is_too_complex);
  code.term_reached = std::max(code.term_reached, code.term_depth);
  CompileSignedTerm();
  --code.term_depth;
}

// The condition has already been emitted. No branch is generated: both alternatives are evaluated
// and bc_conditional follows them, so a ? b : c becomes a, b, c, bc_conditional.
void CompileConditional() {
  CompileLevel(kTopLevel);
  ExpectColon();
  CompileLevel(kTopLevel);
  EmitByte(bc_conditional);
}

// After an operand, each level from 1 up to `level` takes the operators of its
// precedence that follow; the element that ends one level is the one the next
// level looks at, so it is read once, not once per level.
void CompileOperators(uint32_t level) {
  Element e = GetElement();
  for (uint32_t at = 1; at <= level;) {
    // Reached just when the caller asked for level 12. It returns without BackElement, because the
    // last alternative's own CompileLevel has already put back the element that ended it.
    if (e.type == type_question && at - 1 == kConditionalLevel) return CompileConditional();
    if (e.type != type_binary || OperatorPrecedence(e.value) != at - 1) {
      ++at;
      continue;
    }
    // The right operand is compiled one level tighter, and `at` does not advance after an
    // operator. In a - b - c the operand b stops at the second "-", which this loop then takes,
    // giving (a - b) - c.
    CompileLevel(at - 1);
    EmitByte(OperatorBytecode(e.value));
    e = GetElement();
  }
  BackElement();
}

void CompileLevel(uint32_t level) {
  CompileTerm();
  if (level > 0) CompileOperators(level);
}

// ---- simple statements

// Steps back so that the error marks the variable's last element.
[[noreturn]] void RaiseNeedsOperator() {
  // Expects exactly one element to have been read past the variable: the first step returns that
  // one, the second the variable's last, which is then read again to set the error position.
  BackElement();
  BackElement();
  GetElement();
  Raise(msg_variable_needs_an_operator);
}

// The counterpart of CompileVariableTerm for statements, using forms that leave no value behind.
// Clearing, setting and assigning become a pushed value followed by a write.
void CompileVariableStatement(const Element& first) {
  Variable v;
  if (!ScanVariable(first, v)) Raise(msg_expected_an_instruction_or_variable);
  Element next = GetElement();
  switch (next.type) {
    case type_inc:
      return CompileVariable(v, Access::modify, sub_increment);
    case type_dec:
      return CompileVariable(v, Access::modify, sub_decrement);
    case type_tilde:
      CompileConstant(0);
      return CompileVariable(v, Access::write);
    case type_tiltil:
      CompileConstant(0xFFFFFFFF);
      return CompileVariable(v, Access::write);
    case type_assign:
      CompileExpression();
      return CompileVariable(v, Access::write);
    default:
      break;
  }
  if (IsOperator(next, type_unary, oper_bit_not))
    return CompileVariable(v, Access::modify, InPlace(bc_not));  // the statement x! applies NOT
  // IsOperatorAssignment consumes the "=" when it succeeds and restores it when it fails, which
  // leaves the reader where RaiseNeedsOperator needs it.
  if (!IsOperatorAssignment(next)) RaiseNeedsOperator();
  CompileExpression();
  CompileVariable(v, Access::modify, InPlace(OperatorBytecode(next.value)) + sub_operator_statement);
}

bool ReplayKept() {
  BytecodeState& code = Code();
  uint32_t reached = 0;
  // The kept depth is relative to the expression's start, so it is added to the present depth. One
  // that reached 3 levels, replayed at depth 5, counts as 8, just as compiling it would have.
  if (!ReplayPassedOver(code.term_depth, kMaxTermDepth, reached)) return false;
  code.term_reached = std::max(code.term_reached, code.term_depth + reached);
  return true;
}

// As a statement the function takes a variable in parentheses and changes it in place.
void CompileMathStatement(uint32_t row) {
  ExpectLeft();
  Variable v = ExpectVariable(GetElement());
  ExpectRight();
  CompileVariable(v, Access::modify, InPlace(BuiltinBytecode(row)));
}

}  // namespace

// An expression compiled before from the same place is emitted again as it was.
void CompileExpression() {
  if (!ReplayKept()) CompileLevel(kTopLevel);
}

void CompileInstruction(const Element& first) {
  if (CompileCall(first, bc_frame_statement)) return;
  switch (first.type) {
    case type_back:
      return CompileAbortTrap(bc_frame_trap_statement);
    case type_math:
      return CompileMathStatement(first.value);
    case type_i_statement:
      return CompileBuiltIn(first.value);
    case type_inc:
      return CompileModifyNext(sub_increment);
    case type_dec:
      return CompileModifyNext(sub_decrement);
    case type_unary:
      return CompileModifyNext(InPlace(OperatorBytecode(first.value)));
    default:
      break;
  }
  // The minus sign is read as a binary operator, so the type_unary case above does not catch a
  // statement such as -x.
  if (IsOperator(first, type_binary, oper_subtract)) return CompileModifyNext(InPlace(bc_negate));
  CompileVariableStatement(first);
}

// The old flag is saved, not assumed true, so that a dry compile inside another leaves recording
// off when it ends.
DryMark BeginDry() {
  DryMark mark{Data().ObjLength, Code().string_record, State().nest.sized_count};
  Code().string_record = false;
  return mark;
}

void EndDry(DryMark mark) {
  // Moving the length back discards the bytes, and the next emission overwrites them. The reader
  // is not moved back, and strings entered meanwhile stay in the pool.
  Data().ObjLength = mark.length;
  Code().string_record = mark.record;
  State().nest.sized_count = mark.sized_count;
}

// Compiled once here and kept: the later compile of the same place replays it.
void DryCompileExpression() {
  DryCompile([] {
    if (ReplayKept()) return;
    BytecodeState& code = Code();
    PassOverStart start = StartPassingOver(code.side_effects);
    uint32_t outer_reached = code.term_reached;
    // The high-water mark is lowered to the current depth so that it measures this expression
    // alone. With depth 4, an outer mark of 9 and a deepest term at 6, the kept value is 2 and the
    // mark returns to 9.
    code.term_reached = code.term_depth;
    CompileLevel(kTopLevel);
    KeepPassedOver(start, code.side_effects, code.term_reached - code.term_depth);
    code.term_reached = std::max(outer_reached, code.term_reached);
  });
}

// Follows the same steps as CompileString without reading source. The closing zero is among the
// bytes, since NoteField counted it in the length.
void RepeatString(const StringUse& use, const uint8_t* bytes) {
  ++Code().side_effects;
  uint32_t string = EnterString(use.key);
  for (uint32_t i = 0; i < use.length; ++i) AppendPoolByte(bytes[i]);
  NoteField(string, use.key, use.field, use.recorded);
}

// Must run before a method's expressions are compiled: string offsets and keys belong to one
// method's pool, and StringPoolEnd writes out what has gathered since this call.
void StringPoolBegin() {
  BytecodeState& code = Code();
  code.string_allowed = 1;
  code.string_record = true;
  code.string_count = 0;
  code.pool_length = 0;
  code.pool_write = 0;
  code.term_depth = 0;  // an error may have left these raised in an earlier compile
  code.term_reached = 0;
  code.side_effects = 0;
}

// The pool follows the method's last bytecode; each field gets its string's
// object offset.
void StringPoolEnd() {
  BytecodeState& code = Code();
  for (uint32_t i = 0; i < code.string_count; ++i) {
    uint32_t field = code.string_field[i];
    if (field == 0) continue;  // met only in dry compiles
    // ObjLength is still the pool's base here, so every address must be written before the first
    // pool byte is emitted. With a length of 0x120 and a start of 6 the address is 0x126.
    uint32_t address = Data().ObjLength + code.string_start[i];
    Data().Obj[field] = StringAddressHigh(address);
    Data().Obj[field + 1] = StringAddressLow(address);
  }
  // The whole pool goes out, including strings without a field, because the starts used above are
  // offsets into the complete pool.
  for (uint32_t i = 0; i < code.pool_length; ++i) EmitByte(code.string_pool[i]);
}

// The count starts at 1, so one lowering makes CompileString raise. Each call needs its matching
// RestoreStringAllowed, or STRING stays refused until the next StringPoolBegin.
void LowerStringAllowed() { --Code().string_allowed; }
void RestoreStringAllowed() { ++Code().string_allowed; }

}  // namespace compiler
