/*
 * Checks how a constant expression resolves to a 32-bit value, an integer or float mode and a
 * marked extent, and which message and extent a refused one leaves. Most tests hand a text to the
 * fixture's Resolve, which points the global Source at it, runs ResolveExp and turns either the
 * result or the thrown CompileAbort into an Outcome for comparison. Symbols and DAT state are
 * global too, so they have to be set before the text is resolved. The tests of the extent also
 * read on afterwards, to check where the reader stops.
 */
#include "compiler/const_expr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "compiler/error.h"
#include "compiler/messages.h"
#include "compiler/state.h"
#include "compiler/types.h"
#include "tests/compiler/test_support.h"

namespace {

using namespace compiler;

struct Outcome {
  uint32_t value = 0;
  bool is_float = false;
  bool unresolved = false;
  std::string message;  // "" when resolved without error
  std::string marked;   // the text between ErrorStart and ErrorFinish
};

class ConstExpr : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadAutoSymbols();
    // In hub mode $ gives ObjLength, otherwise cog_org. The state outlives a test, so it is set
    // afresh here in case an earlier test changed it.
    State().dat.hub_mode = true;
    State().dat.cog_org = 0x20;
    // With this scope, :loop finds the symbol stored as LOOP followed by two bytes of 1.
    State().dat.local_scope = {0, 0};
    Data().ObjLength = 0;
  }

  // Name may carry suffix bytes (object number, local scope).
  static void Define(const std::string& name, uint8_t type, uint32_t value) {
    auto& buffer = State().symbols.symbol_name;
    // Clearing first keeps the tail of a longer, earlier name out of this one. The name must be
    // shorter than the buffer, so that a 0 still follows it.
    buffer.fill(0);
    std::memcpy(buffer.data(), name.data(), name.size());
    EnterSymbol(type, value);
  }

  Outcome Resolve(const std::string& text, uint8_t flags = 0, bool integer_only = false) {
    // The reader works through a raw pointer, so the fixture holds the text and a test can go on
    // reading after this returns.
    source_ = text;
    Data().Source = reinterpret_cast<const uint8_t*>(source_.c_str());
    ResetElement();
    Outcome out;
    try {
      const ExpResult result = ResolveExp(flags, integer_only);
      out.value = result.value;
      out.is_float = result.is_float;
      out.unresolved = ExpUnresolved();
    } catch (const CompileAbort&) {
      out.message = Data().ErrorMessage;
    }
    // The extent has a meaning either way: the whole expression after success, the offending
    // element after an abort.
    out.marked = source_.substr(Data().ErrorStart, Data().ErrorFinish - Data().ErrorStart);
    return out;
  }

  void ExpectValue(const std::string& text, uint32_t value, bool is_float, uint8_t flags = 0) {
    const Outcome out = Resolve(text, flags);
    EXPECT_EQ(out.message, "") << text << " marked " << out.marked;
    EXPECT_EQ(out.value, value) << text << std::hex << " got " << out.value;
    EXPECT_EQ(out.is_float, is_float) << text;
  }

  void ExpectError(const std::string& text, const char* message, const std::string& marked, uint8_t flags = 0,
                   bool integer_only = false) {
    ExpectRefusals({{text, message, marked}}, flags, integer_only);
  }
  // Each case, resolved with these flags, fails with its message and marks its text.
  void ExpectRefusals(const std::vector<test_support::Refusal>& cases, uint8_t flags = 0, bool integer_only = false) {
    test_support::ExpectRefusals([&](const std::string& text) { return Resolve(text, flags, integer_only); }, cases);
  }

  std::string source_;
};

constexpr uint8_t kAsm = exp_asm_context;
constexpr uint8_t kLater = exp_undefined_ok;

struct IntCase {
  const char* text;
  uint32_t value;
};

// Comparisons and logical operators give -1 or 0, comparisons and limits are signed, and shift and
// rotate counts wrap at 32, so 1 << 33 is 2.
TEST_F(ConstExpr, IntegerOperatorsAndPrecedence) {
  const IntCase cases[] = {
      {"3 + 4 * 2", 11},
      {"2 * 3 << 1", 12},
      {"7 & 3 | 8", 11},
      {"5 - 3 - 1", 1},
      {"1 + 2 * 3 - 4 / 2", 5},
      {"(1 + 2) * 3", 9},
      {"-1 >> 28", 15},  // unary minus takes a single term
      {"+ + 5", 5},
      {"- -5", 5},
      {"-5 // 3", static_cast<uint32_t>(-2)},
      {"-7 / 2", static_cast<uint32_t>(-3)},
      {"$80000000 / -1", 0x80000000},
      {"$80000000 // -1", 0},
      {"$80000000 ** 4", 2},
      {"1 */ 4", 0x40000000},
      {"|| -5", 5},
      {"|| NEGX", 0x80000000},
      {"10 #> 3 <# 5", 5},
      {"-3 #> 2", 2},
      {"-1 > 1", 0},
      {"2 < 3", 0xFFFFFFFF},
      {"2 =< 2", 0xFFFFFFFF},
      {"3 <> 3", 0},
      {">| 0", 0},
      {">| 1", 1},
      {">| $80000000", 32},
      {"|< 33", 2},
      {"1 << 33", 2},
      {"1 -> 1", 0x80000000},
      {"1 <- 33", 2},
      {"-8 ~> 1", static_cast<uint32_t>(-4)},
      {"3 <~ 2", 15},
      {"2 <~ 2", 8},
      {"$0F >< 8", 0xF0},
      {"$12345678 >< 40", 0x1E6A2C48},
      {"5 >< 0", 0},
      {"$F0 &! $30", 0xC0},
      {"6 ^ 3", 5},
      {"!0", 0xFFFFFFFF},
      {"5 AND 3", 0xFFFFFFFF},
      {"1 OR 0 XOR 1", 0},
      {"NOT 7", 0},
      {"NOT 0", 0xFFFFFFFF},
      {"NOT 1 == 2", 0xFFFFFFFF},  // NOT takes the comparison
      {"NOT 0 AND 0", 0},          // but not AND
      {"1 + 2 ? 3 : 4", 3},
      {"0 ? 1 : 0 ? 2 : 3", 3},
      {"1 ? 2 : 3 + 4", 2},
      {"0 ? 2 : 3 + 4", 7},
      {"TRUE + POSX", 0x7FFFFFFE},
  };
  for (const IntCase& c : cases) ExpectValue(c.text, c.value, false);
}

TEST_F(ConstExpr, FloatingPointExpressions) {
  // Truth is 1.0 here, not -1, and is judged from the bits: -0.0 counts as true, so NOT gives 0
  // and the conditional takes its first branch. 16777217 lies halfway between two representable
  // values and goes up to 16777218, where rounding to even would give 0x4B800000.
  const IntCase cases[] = {
      {"FLOAT(3) / 2.0", 0x3FC00000},
      {"1.5 + 2.25", 0x40700000},
      {"1.0 < 2.0", 0x3F800000},
      {"1.0 > 2.0", 0},
      {"2.0 #> 3.0", 0x40400000},
      {"FLOAT(16777217)", 0x4B800001},
      {"FLOAT(-2 * 3)", 0xC0C00000},
      {"-0.0", 0x80000000},
      {"|| -2.0", 0x40000000},
      {"NOT 0.0", 0x3F800000},
      {"NOT -0.0", 0},
      {"-0.0 ? 1.0 : 2.0", 0x3F800000},
      {"PI", 0x40490FDB},
  };
  for (const IntCase& c : cases) ExpectValue(c.text, c.value, true);
  // ROUND takes halves away from zero, while TRUNC drops the fraction. In the last row 7 / 2.0 is
  // 3.5, which rounds to 4 and is then doubled as an integer.
  const IntCase conversions[] = {
      {"ROUND(2.5)", 3},  {"ROUND(-2.5)", static_cast<uint32_t>(-3)}, {"TRUNC(-2.7)", static_cast<uint32_t>(-2)},
      {"ROUND(0.49)", 0}, {"ROUND(FLOAT(7) / 2.0) * 2", 8},
  };
  for (const IntCase& c : conversions) ExpectValue(c.text, c.value, false);
  EXPECT_EQ(Resolve("ROUND(1.5)", 0, true).value, 2u) << "ROUND gives an integer term";
}

TEST_F(ConstExpr, ErrorsMarkTheOffendingElement) {
  ExpectRefusals({
      {"1.5 + 2", msg_integer_not_allowed_in_floating_point_expression, "2"},
      {"2 + 1.5", msg_floating_point_not_allowed_in_integer_expression, "1.5"},
      {"1.0 >> 1", msg_integer_operator_not_allowed_in_floating_point_expression, ">>"},
      {"1.0 + 2.0 & 1", msg_integer_operator_not_allowed_in_floating_point_expression, "&"},
      {"1.0 + !1", msg_integer_operator_not_allowed_in_floating_point_expression, "!"},
      {"!1.0", msg_floating_point_not_allowed_in_integer_expression, "1.0"},
      {"1.0 + ROUND(1.0)", msg_integer_not_allowed_in_floating_point_expression, "ROUND"},
      {"1 + FLOAT(1)", msg_floating_point_not_allowed_in_integer_expression, "FLOAT"},
      {"ROUND(3)", msg_integer_not_allowed_in_floating_point_expression, "3"},
      {"1 / 0", msg_divide_by_zero, "/"},
      {"1 // 0", msg_divide_by_zero, "//"},
      {"1 */ 0", msg_divide_by_zero, "*/"},
      {"5 */ 5", msg_division_overflow, "*/"},
      {"TRUNC(2147483648.0)", msg_floating_point_overflow, "TRUNC"},
      {"1.0 / 0.0", msg_floating_point_overflow, "/"},
      {"3.0e38 * 10.0", msg_floating_point_overflow, "*"},
      {"3.0e38 > -3.0e38", msg_floating_point_overflow, ">"},
      {"3.0e38 #> -3.0e38", msg_floating_point_overflow, "#>"},
      {"ROUND 2.5", msg_expected_left, "2.5"},
      {"(1 + 2 3", msg_expected_right, "3"},
      {"FLOAT(1 2", msg_expected_right, "2"},
      {"1 ? 2 3", msg_expected_colon, "3"},
      {"* 3", msg_expected_a_constant_unary_operator_or_left, "*"},
      {"1 + )", msg_expected_a_constant_unary_operator_or_left, ")"},
      {"later + 1", msg_undefined_symbol, "later"},
      {"later#K", msg_undefined_symbol, "later"},
      {"@later", msg_undefined_symbol, "later"},
      {"$", msg_here_is_not_allowed_here, "$"},
      {"OUTA", msg_register_is_not_allowed_here, "OUTA"},
      {":loop", msg_expected_a_constant_unary_operator_or_left, ":"},
  });
  ExpectError("@ 5", msg_expected_a_dat_symbol, "5", kAsm);
  ExpectError("later#5", msg_expected_a_constant_name, "5", kLater);
  ExpectError("1.5", msg_floating_point_not_allowed_in_integer_expression, "1.5", 0, true);
}

TEST_F(ConstExpr, UndefinedNamesStoreZeroFromThenOn) {
  struct Case {
    const char* text;
    uint32_t value;
    bool is_float;
  };
  // later + 1 gives 0, not 1. As a condition the undefined name counts as 0, so 9 is chosen over
  // 5. The mode is still tracked: later + 1.5 is a float although its value is 0.
  const Case cases[] = {
      {"later + 1", 0, false},         {"later / 0", 0, false},  // nothing is computed, so nothing faults
      {"later ? 5 : 9", 9, false},                               // conditionals still select
      {"1 ? 2 * 3 : later", 6, false},                           // computed before the name was read
      {"later + 1.5", 0, true},        {"later#K + 1", 0, false}, {"@later", 0, false}, {"FLOAT(later) + 0.5", 0, true},
  };
  for (const Case& c : cases) {
    const Outcome out = Resolve(c.text, kLater);
    EXPECT_EQ(out.message, "") << c.text;
    EXPECT_TRUE(out.unresolved) << c.text;
    EXPECT_EQ(out.value, c.value) << c.text;
    EXPECT_EQ(out.is_float, c.is_float) << c.text;
  }
  // FLOAT, ROUND and TRUNC are terms: they still compute, and still fail.
  ExpectError("later + ROUND(1.0e10)", msg_floating_point_overflow, "ROUND", kLater);
  // An integer operator fixes the mode even when only undefined names came before.
  ExpectError("later >> 1.0", msg_floating_point_not_allowed_in_integer_expression, "1.0", kLater);
  EXPECT_FALSE(Resolve("1", kLater).unresolved) << "each call starts resolved";
}

TEST_F(ConstExpr, DatLabelsRegistersAndHere) {
  // A label's value holds a cog address in its top 12 bits and an offset in the low 20. In
  // assembly context the plain name gives the cog address, 0x40; elsewhere, or after @, the offset
  // 0x123 is used.
  Define("COGLBL", type_dat_long, (0x040u << 20) | 0x123);
  // With 0xFFF on top, the plain name gives the low part, 0x456, in assembly context as well.
  Define("HUBLBL", type_dat_byte, (0xFFFu << 20) | 0x456);
  // Both RESLBL and @RESLBL are refused outside assembly context. Inside it, RESLBL + 4 is 0x80 +
  // 4 = 0x84, and @RESLBL is 0x10.
  Define("RESLBL", type_dat_res, (0x080u << 20) | 0x010);
  Define("LOOP\x01\x01", type_dat_long, (0x010u << 20) | 0x200);
  const struct {
    const char* text;
    uint8_t flags;
    uint32_t value;
  } cases[] = {
      {"COGLBL", kAsm, 0x40},  {"COGLBL", 0, 0x123},  {"@COGLBL", kAsm, 0x123},
      {"HUBLBL", kAsm, 0x456}, {"HUBLBL", 0, 0x456},  {"RESLBL + 4", kAsm, 0x84},
      {"@RESLBL", kAsm, 0x10}, {":loop", kAsm, 0x10}, {"OUTA", kAsm, 8},
  };
  for (const auto& c : cases) ExpectValue(c.text, c.value, false, c.flags);
  ExpectError("RESLBL", msg_expected_a_constant_unary_operator_or_left, "RESLBL", 0);
  ExpectError("@RESLBL", msg_expected_a_dat_symbol, "RESLBL", 0);
  ExpectError(":next", msg_undefined_symbol, "next", kAsm);
  EXPECT_TRUE(Resolve(":next", kAsm | kLater).unresolved);

  // In hub mode $ follows ObjLength, so $ + 1 is 0x31. Once hub_mode is off, cog_org decides and
  // the 0x30 no longer matters.
  Data().ObjLength = 0x30;
  ExpectValue("$ + 1", 0x31, false, kAsm);
  State().dat.hub_mode = false;
  State().dat.cog_org = 0x24;
  ExpectValue("$", 0x24, false, kAsm);
}

TEST_F(ConstExpr, ObjectConstants) {
  // The value carries object number 2 above its low byte. That object's constants are stored under
  // their name plus a byte of 3, the number plus one.
  Define("CHILD", type_obj, 2u << 8);
  Define("K\x03", type_objcon, 42);
  Define("F\x03", type_objcon_float, 0x3F800000);
  ExpectValue("CHILD#K + 1", 43, false);
  ExpectValue("CHILD#F * 2.0", 0x40000000, true);
  ExpectError("CHILD#Q", msg_expected_a_constant_name, "Q", 0);
  ExpectError("CHILD + 1", msg_expected_a_constant_unary_operator_or_left, "CHILD", 0);
  ExpectError("1 + CHILD#F", msg_floating_point_not_allowed_in_integer_expression, "CHILD#F", 0);
}

TEST_F(ConstExpr, SpanCoversTheWholeExpressionAndReaderStopsAfterIt) {
  const Outcome out = Resolve("  3 + (4) , 5");
  EXPECT_EQ(out.marked, "3 + (4)");
  EXPECT_EQ(GetElement().type, type_comma);
  // Reads the 5 and so moves the extent away; otherwise the check after RestoreExpSpan could pass
  // on marks that were still in place.
  GetElement();
  RestoreExpSpan();
  EXPECT_EQ(source_.substr(Data().ErrorStart, Data().ErrorFinish - Data().ErrorStart), "3 + (4)");
}

// What the caller sees after an expression and the element that follows it:
// read whole and then read on, or read from a first element the caller read
// with the element after it handed back.
struct ReadOn {
  uint32_t value;
  std::string span;
  uint8_t next_type;
  std::string next_marked;
  uint32_t position_after_next;
  bool operator==(const ReadOn&) const = default;
};

TEST_F(ConstExpr, ReadFromItsFirstElementAndHandingOnTheNextIsReadingWholeAndReadingOn) {
  const char* texts[] = {"3 + (4) , 5", "  7\r",         "1 ? 2 ? 3 : 4 : 5 ,",
                         "-(2 * 3) ]",  "!later << 2 )", "(1 + 2) * 3 <> 4 {c} , 9"};
  for (const char* text : texts) {
    source_ = text;
    Data().Source = reinterpret_cast<const uint8_t*>(source_.c_str());
    auto marked = [this] { return source_.substr(Data().ErrorStart, Data().ErrorFinish - Data().ErrorStart); };
    ResetElement();
    ReadOn whole;
    whole.value = ResolveExp(exp_undefined_ok, true).value;
    whole.span = marked();
    whole.next_type = GetElement().type;
    whole.next_marked = marked();
    whole.position_after_next = ReaderPosition();

    // The same text is now read from a first element taken by the caller. ResolveExpFrom leaves
    // the element that ended the expression in end, and TakeAhead delivers it in place of a
    // GetElement call. The comparison requires it to bring back that element's extent and the
    // reader position too.
    ResetElement();
    const Element first = GetElement();
    ElementAhead end;
    ReadOn handed;
    handed.value = ResolveExpFrom(&first, exp_undefined_ok, true, &end).value;
    handed.span = marked();
    handed.next_type = TakeAhead(end).type;
    handed.next_marked = marked();
    handed.position_after_next = ReaderPosition();
    EXPECT_EQ(handed, whole) << text;
  }
}

// Sixteen pending values are allowed, a seventeenth is not.
std::string RightNested(int numbers) {
  // RightNested(3) is 1+(2+(3)). No sum can be formed until the innermost number is read, so all
  // the numbers are pending at once. For 16 the result is 16 * 17 / 2 = 136.
  std::string text, closing;
  for (int i = 1; i < numbers; i++) {
    text += std::to_string(i) + "+(";
    closing += ")";
  }
  return text + std::to_string(numbers) + closing;
}

TEST_F(ConstExpr, ValueStackAndNestingLimits) {
  ExpectValue(RightNested(16), 136, false);
  ExpectError(RightNested(17), msg_expression_is_too_complex, "17");
  // Parentheses alone leave no value pending, so 200 levels pass where 17 nested numbers fail.
  ExpectValue(std::string(200, '(') + "7" + std::string(200, ')'), 7, false);
  std::string pluses;
  // A unary plus must not count as nesting: ten thousand of them pass, while as many minuses are
  // refused below.
  for (int i = 0; i < 10000; i++) pluses += "+ ";
  ExpectValue(pluses + "1", 1, false);
  // Pathological nesting is refused, not allowed to exhaust the C++ stack.
  EXPECT_EQ(Resolve(std::string(10000, '(') + "1").message, msg_expression_is_too_complex);
  EXPECT_EQ(Resolve(std::string(10000, '!') + "1").message, msg_expression_is_too_complex);
  std::string negations;
  for (int i = 0; i < 10000; i++) negations += "- ";
  EXPECT_EQ(Resolve(negations + "1").message, msg_expression_is_too_complex);
}

}  // namespace
