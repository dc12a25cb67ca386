// The constant expression resolver: precedence climbing over levels 0 (terms)
// to 12 (the conditional), computing on a small value stack as it reads.
#include "compiler/const_expr.h"

#include <bit>
#include <cstring>
#include <utility>

#include "compiler/bytecode.h"
#include "compiler/compiler.h"
#include "compiler/error.h"
#include "compiler/floats.h"
#include "compiler/messages.h"
#include "compiler/operators.h"
#include "compiler/state.h"
#include "compiler/symbol_values.h"
#include "compiler/symbols.h"
#include "compiler/types.h"

namespace compiler {
namespace {

// Every binary precedence the top level may take lies below this. ParseLevel also compares against
// it to decide whether a "?" belongs to the level it is working on.
constexpr uint32_t kTopLevel = 12;
// Parentheses and unary operators need no stacked values, so only this bounds
// how deep a hostile text can drive the recursion.
constexpr uint32_t kMaxNesting = 256;

// All bits set, so that the bitwise operators give the right answer on truth values too: !kTrue is
// 0.
constexpr uint32_t kTrue = 0xFFFFFFFF;
constexpr uint32_t kFloatOne = 0x3F800000;
constexpr uint32_t kFloatSign = 0x80000000;
// Compared with the upper 12 bits of a label's value, after the shift in LabelAddress.
constexpr uint32_t kHubOnly = 0xFFF;  // cog-address bits of a label defined in hub mode
constexpr uint32_t kHubOffsetMask = 0xFFFFF;

ExprState& Expr() { return State().expr; }

struct Span {
  uint32_t start;
  uint32_t finish;
};

Span CurrentSpan() { return {Data().ErrorStart, Data().ErrorFinish}; }

void MarkSpan(Span span) {
  Data().ErrorStart = span.start;
  Data().ErrorFinish = span.finish;
}

bool AsmContext() { return Expr().exp_flags & exp_asm_context; }
// Set by AcceptUndefined and kept until the next resolve clears it, so one undefined name anywhere
// turns off computing for the rest of the expression.
bool Unresolved() { return Expr().exp_flags & exp_unresolved; }

// Every element of the expression passes here, just read.
Element Take(Element e) {
  // Only the first element sets the start of the expression's span. It relies on ErrorStart still
  // belonging to the element passed in.
  ExprState& x = Expr();
  if (!x.exp_started) {
    x.exp_started = true;
    x.exp_span_start = Data().ErrorStart;
  }
  return e;
}

Element ReadElement() { return Take(GetElement()); }

// ---- value stack

void Push(uint32_t value) {
  ExprState& x = Expr();
  // The stack fills when pending left operands pile up, as each operator that binds tighter keeps
  // one more value waiting below it.
  if (x.exp_count == kExpStackSize) Raise(msg_expression_is_too_complex);
  x.exp_stack[x.exp_count++] = value;
}

// Has no check for an empty stack: the grammar keeps the balance, since each term pushes exactly
// one value and each operator replaces its operands by one result.
uint32_t Pop() { return Expr().exp_stack[--Expr().exp_count]; }

// ---- mode rules

void DemandInteger() {
  // The first operand of a definite kind settles the mode and later ones must agree. In 1 + 2.0
  // the 1 makes the mode integer, and 2.0 is then refused by DemandFloat.
  if (Expr().exp_mode == ExpMode::floating) Raise(msg_integer_not_allowed_in_floating_point_expression);
  Expr().exp_mode = ExpMode::integer;
}

void DemandFloat() {
  if (Expr().exp_mode == ExpMode::integer) Raise(msg_floating_point_not_allowed_in_integer_expression);
  Expr().exp_mode = ExpMode::floating;
}

void CheckOperatorMode(uint8_t number) {
  // Operators up to oper_last_float exist in both tables and leave the mode as it is. The rest are
  // integer only, so they settle an open mode even before their right operand is read.
  if (number <= oper_last_float) return;
  if (Expr().exp_mode == ExpMode::floating) Raise(msg_integer_operator_not_allowed_in_floating_point_expression);
  Expr().exp_mode = ExpMode::integer;
}

void PushInteger(uint32_t value) {
  DemandInteger();
  Push(value);
}

void PushFloat(uint32_t value) {
  DemandFloat();
  Push(value);
}

// ---- integer operators, indexed by operator number (unary ones ignore b)

using Operation = uint32_t (*)(uint32_t a, uint32_t b);

int32_t Signed(uint32_t v) { return static_cast<int32_t>(v); }
uint32_t Truth(bool b) { return b ? kTrue : 0; }
uint32_t Logical(uint32_t v) { return Truth(v != 0); }

constexpr uint32_t kMostNegative = 0x80000000;
constexpr uint32_t kMinusOne = 0xFFFFFFFF;

void CheckDivisor(uint32_t b) {
  if (b == 0) Raise(msg_divide_by_zero);
}

// $80000000 by -1 would trap: the quotient wraps to $80000000, the remainder is 0.
bool QuotientWraps(uint32_t a, uint32_t b) { return a == kMostNegative && b == kMinusOne; }

// C++ division truncates toward zero, so -7 / 2 gives -3, and Remainder gives -1 for the same
// operands. The divisor check must come before the division.
uint32_t Quotient(uint32_t a, uint32_t b) {
  CheckDivisor(b);
  return QuotientWraps(a, b) ? kMostNegative : static_cast<uint32_t>(Signed(a) / Signed(b));
}

uint32_t Remainder(uint32_t a, uint32_t b) {
  CheckDivisor(b);
  return QuotientWraps(a, b) ? 0 : static_cast<uint32_t>(Signed(a) % Signed(b));
}

uint32_t FractionalQuotient(uint32_t a, uint32_t b) {
  CheckDivisor(b);
  if (a >= b) Raise(msg_division_overflow);
  return static_cast<uint32_t>((static_cast<uint64_t>(a) << 32) / b);
}

uint32_t ShiftInBitZero(uint32_t a, uint32_t b) {
  const uint32_t n = b & 31;
  // Fills the vacated low bits with copies of bit 0. For 5 <~ 2, 5 << 2 is 20 and the fill is 3,
  // giving 23. With n = 0 the fill is 0 and a comes back unchanged.
  return (a << n) | ((a & 1) ? (1u << n) - 1 : 0);
}

uint32_t ReverseLowBits(uint32_t a, uint32_t b) {
  // Unlike a shift count, b is capped at 32 and not taken modulo 32. Bits of a from n up are
  // dropped: %011 >< 3 gives %110, and a count of 0 gives 0.
  const uint32_t n = b < 32 ? b : 32;
  uint32_t reversed = 0;
  for (uint32_t i = 0; i < n; i++) reversed |= ((a >> i) & 1) << (n - 1 - i);
  return reversed;
}

// The position of each entry is its operator number, so the order must follow the numbering in
// operators.h. Shift counts are masked to 5 bits because C++ leaves a shift of a 32-bit value by
// 32 or more undefined. Arithmetic on unsigned values wraps, which signed overflow in C++ would
// not promise. The encode entry counts up to the highest set bit: 0 gives 0 and $10 gives 5.
constexpr std::array<Operation, oper_count> kIntegerOperations{
    [](uint32_t a, uint32_t) { return 0u - a; },                                                         // - (negate)
    [](uint32_t a, uint32_t) { return Signed(a) < 0 ? 0u - a : a; },                                     // ||
    [](uint32_t a, uint32_t b) { return a * b; },                                                        // *
    Quotient,                                                                                            // /
    [](uint32_t a, uint32_t b) { return a + b; },                                                        // +
    [](uint32_t a, uint32_t b) { return a - b; },                                                        // -
    [](uint32_t a, uint32_t b) { return Signed(a) >= Signed(b) ? a : b; },                               // #>
    [](uint32_t a, uint32_t b) { return Signed(a) <= Signed(b) ? a : b; },                               // <#
    [](uint32_t a, uint32_t b) { return Truth(Signed(a) < Signed(b)); },                                 // <
    [](uint32_t a, uint32_t b) { return Truth(Signed(a) > Signed(b)); },                                 // >
    [](uint32_t a, uint32_t b) { return Truth(a != b); },                                                // <>
    [](uint32_t a, uint32_t b) { return Truth(a == b); },                                                // ==
    [](uint32_t a, uint32_t b) { return Truth(Signed(a) <= Signed(b)); },                                // <=
    [](uint32_t a, uint32_t b) { return Truth(Signed(a) >= Signed(b)); },                                // >=
    [](uint32_t a, uint32_t) { return Truth(a == 0); },                                                  // NOT
    [](uint32_t a, uint32_t) { return ~a; },                                                             // !
    [](uint32_t a, uint32_t) { return static_cast<uint32_t>(std::bit_width(a)); },                       // >|
    [](uint32_t a, uint32_t) { return 1u << (a & 31); },                                                 // |<
    [](uint32_t a, uint32_t b) { return std::rotr(a, static_cast<int>(b & 31)); },                       // ->
    [](uint32_t a, uint32_t b) { return std::rotl(a, static_cast<int>(b & 31)); },                       // <-
    [](uint32_t a, uint32_t b) { return a >> (b & 31); },                                                // >>
    [](uint32_t a, uint32_t b) { return a << (b & 31); },                                                // <<
    [](uint32_t a, uint32_t b) { return static_cast<uint32_t>(Signed(a) >> (b & 31)); },                 // ~>
    ShiftInBitZero,                                                                                      // <~
    ReverseLowBits,                                                                                      // ><
    [](uint32_t a, uint32_t b) { return a & ~b; },                                                       // &!
    [](uint32_t a, uint32_t b) { return a & b; },                                                        // &
    [](uint32_t a, uint32_t b) { return a | b; },                                                        // |
    [](uint32_t a, uint32_t b) { return a ^ b; },                                                        // ^
    Remainder,                                                                                           // //
    [](uint32_t a, uint32_t b) { return static_cast<uint32_t>((static_cast<uint64_t>(a) * b) >> 32); },  // **
    FractionalQuotient,                                                                                  // */
    [](uint32_t a, uint32_t b) { return Logical(a) & Logical(b); },                                      // AND
    [](uint32_t a, uint32_t b) { return Logical(a) | Logical(b); },                                      // OR
    [](uint32_t a, uint32_t b) { return Logical(a) ^ Logical(b); },                                      // XOR
};
static_assert(kIntegerOperations.back() != nullptr, "too few integer operations");

// ---- floating-point operators 0 to 14

uint32_t Checked(bool ok, uint32_t result) {
  if (!ok) Raise(msg_floating_point_overflow);
  return result;
}

// Reduces a comparison to a sign below, equal to or above 0, from which the limit and relational
// entries of the table are all built. A comparison that FloatCompare refuses ends in the overflow
// error.
int Compare(uint32_t a, uint32_t b) {
  int sign = 0;
  Checked(FloatCompare(a, b, sign), 0);
  return sign;
}

// Truth in a floating-point expression is 1.0, not all bits set, so that the result is itself a
// usable float operand.
uint32_t FloatTruth(bool b) { return b ? kFloatOne : 0; }

template <bool (*Routine)(uint32_t, uint32_t, uint32_t&)>
uint32_t Arithmetic(uint32_t a, uint32_t b) {
  uint32_t result = 0;
  // Kept as a statement of its own: as arguments of one call, result could be copied before
  // Routine had filled it, because C++ does not fix the order in which arguments are evaluated.
  const bool ok = Routine(a, b, result);
  return Checked(ok, result);
}

// Indexed by the same operator numbers as the integer table, which is why the operators with a
// float form must hold the lowest numbers. Negation and absolute value only touch the sign bit and
// cannot overflow.
constexpr std::array<Operation, oper_last_float + 1> kFloatOperations{
    [](uint32_t a, uint32_t) { return a ^ kFloatSign; },                    // - (negate)
    [](uint32_t a, uint32_t) { return a & ~kFloatSign; },                   // ||
    Arithmetic<FloatMul>,                                                   // *
    Arithmetic<FloatDiv>,                                                   // /
    Arithmetic<FloatAdd>,                                                   // +
    Arithmetic<FloatSub>,                                                   // -
    [](uint32_t a, uint32_t b) { return Compare(a, b) >= 0 ? a : b; },      // #>
    [](uint32_t a, uint32_t b) { return Compare(a, b) <= 0 ? a : b; },      // <#
    [](uint32_t a, uint32_t b) { return FloatTruth(Compare(a, b) < 0); },   // <
    [](uint32_t a, uint32_t b) { return FloatTruth(Compare(a, b) > 0); },   // >
    [](uint32_t a, uint32_t b) { return FloatTruth(Compare(a, b) != 0); },  // <>
    [](uint32_t a, uint32_t b) { return FloatTruth(Compare(a, b) == 0); },  // ==
    [](uint32_t a, uint32_t b) { return FloatTruth(Compare(a, b) <= 0); },  // <=
    [](uint32_t a, uint32_t b) { return FloatTruth(Compare(a, b) >= 0); },  // >=
    [](uint32_t a, uint32_t) { return FloatTruth(a == 0); },                // NOT
};
static_assert(kFloatOperations.back() != nullptr, "too few floating-point operations");

// After an undefined name every operator stores 0: its operands mean nothing.
uint32_t Compute(uint8_t number, uint32_t a, uint32_t b) {
  // Must come before the table call. In 10 / name, with name undefined, the placeholder 0 would
  // otherwise raise a divide by zero that the real value might not cause.
  if (Unresolved()) return 0;
  if (Expr().exp_mode == ExpMode::floating) return kFloatOperations[number](a, b);
  return kIntegerOperations[number](a, b);
}

void ApplyUnary(uint8_t number) { Push(Compute(number, Pop(), 0)); }

void ApplyBinary(uint8_t number) {
  // The right operand was pushed last and so comes off first. For 10 - 3 the stack holds 10, 3,
  // which makes b 3 and a 10.
  const uint32_t b = Pop();
  const uint32_t a = Pop();
  Push(Compute(number, a, b));
}

// ---- grammar

// With `end` given, the element that ends the expression is left read there.
void ParseLevel(uint32_t level, const Element* first = nullptr, ElementAhead* end = nullptr);

void ParseNested(uint32_t level, ElementAhead* end = nullptr) {
  ExprState& x = Expr();
  // Counts the recursions whose level need not fall: parentheses, unary operators, conversions and
  // conditional branches. ParseBinaryOperand calls ParseLevel directly, since there the level
  // drops each time and bounds the depth by itself. An error skips the decrement, which does no
  // harm because each resolve starts the count at 0.
  if (++x.exp_depth > kMaxNesting) Raise(msg_expression_is_too_complex);
  ParseLevel(level, nullptr, end);
  x.exp_depth--;
}

// The condition is already on the stack when this starts. Both branches are parsed and computed,
// so an error in the branch not chosen still counts. For 1 ? 10 : 20 the stack holds 1, 10, 20 and
// ends as 10. Only the last branch gets end, because the element ending the first must go back to
// the reader for ExpectColon.
void ParseConditional(ElementAhead* end) {
  ParseNested(kTopLevel);
  ExpectColon();
  ParseNested(kTopLevel, end);
  const uint32_t otherwise = Pop();
  const uint32_t then = Pop();
  Push(Pop() != 0 ? then : otherwise);
}

// The right operand takes only the operators that bind tighter than this one.
void ParseBinaryOperand(uint8_t number, uint8_t precedence) {
  // Reading the right operand moves the error span on. Restoring the operator's span makes an
  // error from the computation, such as a division by zero, mark the operator. An operator of
  // equal precedence is left for the caller's loop, so 10 - 3 - 2 computes 10 - 3 first and gives
  // 5.
  const Span op = CurrentSpan();
  ParseLevel(precedence);
  MarkSpan(op);
  ApplyBinary(number);
}

// The operand takes the binary operators that bind tighter than this one. The mode is checked
// before the operand is read, so an integer-only operator in a floating-point expression is
// reported at the operator.
void ParseUnary(uint8_t number, uint8_t precedence) {
  CheckOperatorMode(number);
  ParseNested(precedence);
  ApplyUnary(number);
}

// Pushes a placeholder to keep the stack balanced and leaves the mode alone, since the name may
// turn out to be of either kind. Without exp_undefined_ok the name is an error at once.
void AcceptUndefined() {
  if (!(Expr().exp_flags & exp_undefined_ok)) Raise(msg_undefined_symbol);
  Push(0);
  Expr().exp_flags |= exp_unresolved;
}

void ParseUndefinedName() {
  AcceptUndefined();
  // A constant of an object not declared yet counts as one undefined name.
  if (CheckPound() && ReadSymbolName() == 0) Raise(msg_expected_a_constant_name);
}

// A RES label counts only in assembly context; elsewhere it falls through to the caller's error.
bool IsDatLabel(uint8_t type) {
  return (type >= type_dat_byte && type <= type_dat_long) || (type == type_dat_res && AsmContext());
}

// A label's value packs the cog address in the upper 12 bits and the hub offset in the lower 20.
// For $00510040, assembly context gives cog address 5, while "@" or any other context gives
// $10040. With $FFF on top there is no cog address, and the hub offset is used in both cases.
uint32_t LabelAddress(uint32_t value, bool hub_only) {
  const uint32_t cog = value >> 20;
  if (!hub_only && AsmContext() && cog != kHubOnly) return cog;
  return value & kHubOffsetMask;
}

// False when the element is neither a DAT label nor an undefined name.
bool PushLabelOrUndefined(uint8_t type, uint32_t value, bool hub_only) {
  if (IsDatLabel(type)) {
    PushInteger(LabelAddress(value, hub_only));
    return true;
  }
  if (type != type_undefined) return false;
  AcceptUndefined();
  return true;
}

[[noreturn]] void RaiseNoTerm() { Raise(msg_expected_a_constant_unary_operator_or_left); }

void ParseAddressOf() {
  // Passes hub_only, so the hub offset results even in assembly context, where the bare label
  // would give its cog address.
  const Element e = ReadElement();
  if (!PushLabelOrUndefined(e.type, e.value, true)) Raise(msg_expected_a_dat_symbol);
}

void ParseLocalLabel() {
  // Outside assembly context a colon cannot begin a term, so it is refused before any label is
  // looked up.
  if (!AsmContext()) RaiseNoTerm();
  const Symbol label = FindLocalLabel();
  if (!PushLabelOrUndefined(label.type, label.value, false)) RaiseNoTerm();
}

void ParseObjectConstant(uint32_t object) {
  const Span name = CurrentSpan();
  // An object's name alone has no constant value; it must be followed by "#" and a constant. The
  // span goes back to the name so that the error marks it.
  if (!CheckPound()) {
    MarkSpan(name);
    RaiseNoTerm();
  }
  // The object's number sits in bits 8 to 15 of the symbol's value, so $0203 selects 2.
  const Symbol constant = FindObjectSymbol(ObjectSymbolKind::constant, (object >> 8) & 0xFF);
  MarkSpan({name.start, Data().ErrorFinish});  // a mode error marks the whole term
  if (constant.type == type_con_float) PushFloat(constant.value);
  else PushInteger(constant.value);
}

void ParseHere() {
  if (!AsmContext()) Raise(msg_here_is_not_allowed_here);
  // In hub mode the current position is the length of the object so far; otherwise it is the cog
  // address being assembled.
  const DatState& dat = State().dat;
  PushInteger(dat.hub_mode ? Data().ObjLength : dat.cog_org);
}

void ParseRegister(uint32_t address) {
  if (!AsmContext()) Raise(msg_register_is_not_allowed_here);
  PushInteger(address);
}

// The argument of FLOAT, ROUND or TRUNC is a whole expression of the other kind.
void ParseConversionArgument(ExpMode inner, ExpMode after) {
  // The mode is assigned outright, not demanded, because the argument is independent of the
  // expression around it. The callers have already demanded the outer kind, so restoring it loses
  // nothing: in FLOAT(3) + 1.5 the 3 is read as an integer and the sum as a float.
  ExpectLeft();
  Expr().exp_mode = inner;
  ParseNested(kTopLevel);
  ExpectRight();
  Expr().exp_mode = after;
}

void ParseFloatTerm() {
  DemandFloat();
  ParseConversionArgument(ExpMode::integer, ExpMode::floating);
  Push(IntToFloat(static_cast<int32_t>(Pop())));
}

void ParseRoundTerm(bool round) {
  // Saved because by the time the conversion can overflow, the current span has moved on past the
  // argument.
  const Span word = CurrentSpan();
  DemandInteger();
  ParseConversionArgument(ExpMode::floating, ExpMode::integer);
  const uint32_t x = Pop();
  int32_t result = 0;
  if (!(round ? FloatRound(x, result) : FloatTrunc(x, result))) {
    MarkSpan(word);
    Raise(msg_floating_point_overflow);
  }
  Push(static_cast<uint32_t>(result));
}

void ParseParenthesised() {
  ParseNested(kTopLevel);
  ExpectRight();
}

// From its first element when the caller has read it.
void ParseTerm(const Element* first) {
  // An element handed in by the caller still goes through Take, so that it starts the expression's
  // span just as a freshly read one would.
  Element e = first ? Take(*first) : ReadElement();
  while (IsOperator(e, type_binary, oper_add)) e = ReadElement();
  // The reader delivers a minus sign as the binary operator, and only its position before a term
  // makes it a negation. Precedence 0 limits its operand to a single term.
  if (IsOperator(e, type_binary, oper_subtract)) return ParseUnary(oper_negate, 0);
  switch (e.type) {
    case type_unary:
      return ParseUnary(OperatorNumber(e.value), OperatorPrecedence(e.value));
    case type_left:
      return ParseParenthesised();
    case type_con:
      return PushInteger(e.value);
    case type_con_float:
      return PushFloat(e.value);
    case type_float:
      return ParseFloatTerm();
    case type_round:
      return ParseRoundTerm(true);
    case type_trunc:
      return ParseRoundTerm(false);
    case type_obj:
      return ParseObjectConstant(e.value);
    case type_here:
      return ParseHere();
    case type_register:
      return ParseRegister(e.value);
    case type_at:
      return ParseAddressOf();
    case type_colon:
      return ParseLocalLabel();
    case type_undefined:
      return ParseUndefinedName();
    default:
      // DAT labels cover a range of types and are therefore tested here and not in a case of their
      // own.
      if (!PushLabelOrUndefined(e.type, e.value, false)) RaiseNoTerm();
  }
}

// An expression at a level takes the operators whose precedence is below the
// level, those of one precedence from left to right; the conditional belongs to
// the top level alone. Climbing from the term up, each element is read once.
void ParseLevel(uint32_t level, const Element* first, ElementAhead* end) {
  ParseTerm(first);
  for (;;) {
    // Noted before each read, so that when the element turns out not to belong to the expression,
    // the expression's end is still known.
    const uint32_t before = ReaderPosition();
    const Element e = ReadElement();
    if (e.type == type_binary) {
      // Checked even when the operator belongs to an outer level.
      CheckOperatorMode(OperatorNumber(e.value));
      if (OperatorPrecedence(e.value) < level) {
        ParseBinaryOperand(OperatorNumber(e.value), OperatorPrecedence(e.value));
        continue;
      }
    } else if (e.type == type_question && level == kTopLevel) {
      return ParseConditional(end);  // conditionals nest to the right
    }
    // Without end the element is put back for the next reader. With end it is handed over together
    // with its span, which saves reading it twice; the caller must then carry on from there
    // through TakeAhead.
    if (!end) return BackElement();
    *end = {e, Data().ErrorStart, Data().ErrorFinish, before};
    return;
  }
}

}  // namespace

ExpResult ResolveExpFrom(const Element* first, uint8_t flags, bool integer_only, ElementAhead* end) {
  // There is one shared expression state, so a resolve must finish before the next begins. The
  // flags are masked so that a caller cannot start with the unresolved mark already set.
  ExprState& x = Expr();
  x.exp_flags = flags & (exp_undefined_ok | exp_asm_context);
  x.exp_mode = integer_only ? ExpMode::integer : ExpMode::none;
  x.exp_count = 0;
  x.exp_depth = 0;
  x.exp_started = false;
  ParseLevel(kTopLevel, first, end);
  // Where the element that ended the expression starts reading is its end.
  x.exp_span_finish = end ? end->before : ReaderPosition();
  // Leaves the whole expression marked, so that a caller who rejects the value, for example for
  // its range, reports the full text and not just its last element.
  RestoreExpSpan();
  return {Pop(), x.exp_mode == ExpMode::floating};
}

ExpResult ResolveExp(uint8_t flags, bool integer_only) { return ResolveExpFrom(nullptr, flags, integer_only); }

// Puts the error span back to the element's own, as if it had just been read, because resolving
// left it on the whole expression.
Element TakeAhead(const ElementAhead& ahead) {
  MarkSpan({ahead.start, ahead.finish});
  return ahead.element;
}

// Speaks of the latest resolve only, so it must be asked before another expression is resolved.
bool ExpUnresolved() { return Expr().exp_flags & exp_unresolved; }

namespace {

// Lies above every operator number, so it can mark bytes that name no operator.
constexpr uint8_t kNoOperator = 0xFF;

// Operator numbers by bytecode, from the operator rows of the automatic symbol table.
const std::array<uint8_t, 256>& OperatorNumbers() {
  // Built on the first call and kept from then on. Bytes with no operator row keep the fill value.
  static const std::array<uint8_t, 256> numbers = [] {
    std::array<uint8_t, 256> table;
    table.fill(kNoOperator);
    for (const AutoSymbol& row : kAutoSymbols)
      if (row.type == type_unary || row.type == type_binary)
        table[OperatorBytecode(row.value)] = OperatorNumber(row.value);
    table[bc_negate] = oper_negate;  // "-" before a term has no row of its own
    return table;
  }();
  return numbers;
}

// One operator for callers outside the compiler: the divisions refuse through
// the compile's error exit, and the compile's own message stays.
template <size_t N>
bool Apply(uint32_t a, uint32_t b, uint32_t& result, const char*& refused) {
  // Raise overwrites ErrorMessage, so the old one is saved and put back after the refusal has been
  // passed on. On refusal, result is left as the caller had it.
  const char* kept = Data().ErrorMessage;
  try {
    result = kIntegerOperations[N](a, b);
    return true;
  } catch (const CompileAbort&) {
    refused = Data().ErrorMessage;
    Data().ErrorMessage = kept;
    return false;
  }
}

// Makes one function per operator number. The number is part of each function's type arguments, so
// a plain function pointer can carry it without an extra parameter.
template <size_t... N>
constexpr std::array<IntegerOperator, oper_count> Appliers(std::index_sequence<N...>) {
  return {&Apply<N>...};
}

constexpr std::array<IntegerOperator, oper_count> kAppliers = Appliers(std::make_index_sequence<oper_count>());

}  // namespace

}  // namespace compiler

IntegerOperator IntegerOperatorFor(uint8_t bytecode) {
  using namespace compiler;
  // The table has 256 entries, so any byte is a valid index.
  const uint8_t number = OperatorNumbers()[bytecode];
  return number == kNoOperator ? nullptr : kAppliers[number];
}

int32_t RegisterNumber(const char* name) {
  using namespace compiler;
  // Compares the name exactly, including case, and takes register rows only, so a name of another
  // kind gives -1 as an unknown one does.
  for (const AutoSymbol& row : kAutoSymbols)
    if (row.type == type_register && std::strcmp(row.name, name) == 0) return static_cast<int32_t>(row.value);
  return -1;
}

namespace compiler {

// Can be called again after further elements have been read, to move the error span back over the
// latest expression. The stored span lasts until the next resolve.
void RestoreExpSpan() {
  Data().ErrorStart = Expr().exp_span_start;
  Data().ErrorFinish = Expr().exp_span_finish;
}

}  // namespace compiler
