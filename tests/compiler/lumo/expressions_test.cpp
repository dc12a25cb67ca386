/*
 * Compiles small methods and compares the exact bytes they produce, or the message and marked text
 * when they are refused. WithLocals fixes the surroundings of most statements: x is local 1, y is
 * local 2 and g is method 2, and the expected bytes rely on those numbers. Tests that depend on
 * the method table or the string pool write out their whole source. The last test switches a
 * shared cache setting and has to leave it on.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/cache/caches.h"
#include "compiler/messages.h"
#include "tests/compiler/method_code.h"
#include "tests/compiler/test_support.h"

namespace {

using method_code::Bytes;
using method_code::CodeCase;
using test_support::Refusal;
using namespace compiler;

// A method with locals x (1) and y (2), then one that takes two parameters.
std::string WithLocals(const std::string& body) { return "PUB f | x, y\n" + body + "\nPRI g(p, q)\n"; }

// Each row lists the bytes of its statement alone. The 0xD4 that ends a method is added here, so a
// row must not include it.
std::vector<CodeCase> LocalCases(const std::vector<std::pair<std::string, Bytes>>& rows) {
  std::vector<CodeCase> cases;
  for (const auto& [statement, code] : rows) {
    Bytes with_return = code;
    with_return.push_back(0xD4);
    cases.push_back({WithLocals("  " + statement), with_return});
  }
  return cases;
}

// Operands come before their operators. `x + y * 2` pushes x (0x89), y (0x8A) and 2 (0x55 0x02),
// multiplies with 0x39, adds with 0x37 and stores to x with 0x91. In `x * y << 1` the shift 0x31
// precedes 0x39, so a shift binds tighter than a multiplication. A minus before a literal folds
// into the constant, while `- y` takes an operator byte.
TEST(Expressions, OperatorsAndPrecedence) {
  method_code::ExpectCodes(LocalCases({
      {"x := -5", {0x57, 0x04, 0x91}},
      {"x := - y", {0x8A, 0x0F, 0x91}},
      {"x := x - -1", {0x89, 0x52, 0x38, 0x91}},
      {"x := -1.0", {0x5B, 0xBF, 0x80, 0x00, 0x00, 0x91}},
      {"x := + + y", {0x8A, 0x91}},
      {"x := x + y * 2", {0x89, 0x8A, 0x55, 0x02, 0x39, 0x37, 0x91}},
      {"x := x * y << 1", {0x89, 0x8A, 0x54, 0x31, 0x39, 0x91}},
      {"x := x - y - 1", {0x89, 0x8A, 0x38, 0x54, 0x38, 0x91}},
      {"x := (x - y) * 2", {0x89, 0x8A, 0x38, 0x55, 0x02, 0x39, 0x91}},
      {"x := NOT x == y", {0x89, 0x8A, 0x41, 0x0D, 0x91}},
      {"x := NOT x AND y", {0x89, 0x0D, 0x8A, 0x27, 0x91}},
      {"x := x ? y : x ? y : x", {0x89, 0x8A, 0x89, 0x8A, 0x89, 0xF7, 0xF7, 0x91}},
      {"x := |< y + >| x", {0x8A, 0x13, 0x89, 0x14, 0x37, 0x91}},
      {"x := || y", {0x8A, 0x10, 0x91}},
      {"x := !y", {0x8A, 0x0E, 0x91}},
      {"x := \"A\"", {0x55, 0x41, 0x91}},
      {"x := CONSTANT(2 + 3) * y", {0x55, 0x05, 0x8A, 0x39, 0x91}},
      // the resolver reads on past FLOAT(...): FLOAT(3) + 2.0 is one constant
      {"x := y * FLOAT(3) + 2.0", {0x8A, 0x5B, 0x40, 0xA0, 0x00, 0x00, 0x39, 0x91}},
      {"x := ROUND(2.5)", {0x55, 0x03, 0x91}},
      {"x := @@y", {0x8A, 0x97, 0x00, 0x91}},
  }));
}

// An in-place operator follows 0x99, the reference to x, and its byte depends on whether the value
// is used. `x += 1` ends in 0xDD as a statement, but in `y := x += 1` it is 0xDF, which leaves the
// sum for 0x92 to store in y. `x++` and `++x` share 0x14 as statements and differ as values, 0x18
// against 0x16.
TEST(Expressions, AssignmentsAndInPlaceOperators) {
  method_code::ExpectCodes(LocalCases({
      {"x += 1", {0x54, 0x99, 0xDD}},
      {"y := x += 1", {0x54, 0x99, 0xDF, 0x92}},
      {"x -= y", {0x8A, 0x99, 0xE1}},
      {"x <<= 2", {0x55, 0x02, 0x99, 0xC5}},
      {"x := y := 3", {0x55, 0x03, 0x9A, 0x02, 0x91}},
      {"x~", {0x53, 0x91}},
      {"x~~", {0x52, 0x91}},
      {"y := x~", {0x99, 0x08, 0x92}},
      {"y := x~~", {0x99, 0x0C, 0x92}},
      {"x++", {0x99, 0x14}},
      {"++x", {0x99, 0x14}},
      {"x--", {0x99, 0x1C}},
      {"--x", {0x99, 0x1C}},
      {"y := x++", {0x99, 0x18, 0x92}},
      {"y := ++x", {0x99, 0x16, 0x92}},
      {"y := x--", {0x99, 0x20, 0x92}},
      {"y := --x", {0x99, 0x1E, 0x92}},
      {"y := x!", {0x99, 0x10, 0x92}},
      {"x!", {0x99, 0x34}},  // the statement x! applies NOT in place, as compiled elsewhere
      {"!x", {0x99, 0x38}},
      {"-x", {0x99, 0x3C}},
      {"NOT x", {0x99, 0x34}},
      {"||x", {0x99, 0x40}},
      {"|<x", {0x99, 0x4C}},
      {">|x", {0x99, 0x50}},
      {"SQRT(x)", {0x99, 0x80}},
      {"RNDF(x)", {0x99, 0x8C}},
      {"RNDR(x)", {0x99, 0x90}},
      {"x := SQRT", {0x20, 0x91}},
  }));
}

// The first byte of a call gives its kind: 0xC9 drops the result and 0xCA keeps it, with 0xCB and
// 0xCC as the same pair after a backslash. The arguments follow, then 0xD1 and the method number.
// An index or a method pointer is pushed after the arguments, so `g[y](1, 2)` has 0x8A just before
// 0xD2.
TEST(Expressions, CallsPointersAndBuiltIns) {
  method_code::ExpectCodes(LocalCases({
      {"g(1, 2)", {0xC9, 0x54, 0x55, 0x02, 0xD1, 0x02}},
      {"x := g(1, 2)", {0xCA, 0x54, 0x55, 0x02, 0xD1, 0x02, 0x91}},
      {"g[y](1, 2)", {0xC9, 0x54, 0x55, 0x02, 0x8A, 0xD2, 0x02}},
      {"\\g(x, y)", {0xCB, 0x89, 0x8A, 0xD1, 0x02}},
      {"x := \\g(x, y)", {0xCC, 0x89, 0x8A, 0xD1, 0x02, 0x91}},
      {"f", {0xC9, 0xD1, 0x01}},
      {"~x", {0xC9, 0x89, 0xD3}},
      {"~x(1, y)", {0xC9, 0x54, 0x8A, 0x89, 0xD3}},
      {"x := ~y + 1", {0xCA, 0x8A, 0x54, 0x37, 0xD3, 0x91}},  // the pointer is the whole expression
      {"x := @g", {0xD8, 0xDB, 0x02, 0x91}},
      {"x := @g[y]", {0xD8, 0x8A, 0xDC, 0x02, 0x91}},
      {"x := STRSIZE(y)", {0x8A, 0xF5, 0x91}},
      {"x := STRCOMP(x, y)", {0x89, 0x8A, 0xF6, 0x91}},
      {"x := MUXB(x, y, 3)", {0x89, 0x8A, 0x55, 0x03, 0x4A, 0x91}},
      {"BYTEMOVE(x, y, 4)", {0x89, 0x8A, 0x55, 0x04, 0x6B}},
      {"WIDEFILL(x, y, 4)", {0x89, 0x8A, 0x55, 0x04, 0x75}},
  }));
}

// Code from body offset 8: the end label of LOOKUPZ is 21.
TEST(Expressions, LookupSettlesItsEndLabel) {
  // In the first case 0xBD lies at 8 and 0xE4 at 20, so the operand 0x15 (21) names the byte after
  // 0xE4. In the second, the string "AB" counts as two items, each closed by its own 0xE2.
  method_code::ExpectCodes({
      {"PUB f | x, y\n  x := LOOKUPZ(y: 5, 7..9)\n",
       {0xBD, 0x15, 0x8A, 0x53, 0x55, 0x05, 0xE0, 0x55, 0x07, 0x55, 0x09, 0xE1, 0xE4, 0x91, 0xD4}},
      {"PUB f | x, y\n  x := LOOKDOWN(y: \"AB\")\n",
       {0xBD, 0x13, 0x8A, 0x54, 0x55, 0x41, 0xE2, 0x55, 0x42, 0xE2, 0xE4, 0x91, 0xD4}},
  });
}

TEST(Expressions, StringPoolFollowsTheMethod) {
  // The operand of 0x87 holds the body offset of the string. The first case has code at offsets 8
  // to 12, so its string starts at 13 (0x0D). In the second, nine code bytes put the pool at 17
  // (0x11), and the next entry follows three bytes later at 20 (0x14).
  method_code::ExpectCodes({
      {"PUB main\n  RESULT := STRING(\"A\")\n", {0x87, 0x80, 0x0D, 0x90, 0xD4, 0x41, 0x00}},
      // the same text at two places gives two pool entries
      {"PUB main\n  RESULT := STRING(\"AB\")\n  RESULT := STRING(\"AB\")\n",
       {0x87, 0x80, 0x11, 0x90, 0x87, 0x80, 0x14, 0x90, 0xD4, 0x41, 0x42, 0x00, 0x41, 0x42, 0x00}},
      // a string inside a settled block is written once, at its key
      {"PUB main\n  IF RESULT\n    RESULT := STRING(1, 2)\n",
       {0x88, 0xC3, 0x04, 0x87, 0x80, 0x10, 0x90, 0xD4, 0x01, 0x02, 0x00}},
  });
}

// PUBs are numbered before PRIs, so q is method 65 and p63 is method 63, the 0x3F of the operand.
TEST(Expressions, MethodPointerLimit) {
  std::string source;
  for (int i = 1; i <= 64; ++i) source += "PUB p" + std::to_string(i) + "\n";
  test_support::CompileRun run(source + "PRI q\n  RESULT := @p63\n");
  ASSERT_TRUE(run.Both()) << run.Message();
  EXPECT_TRUE(method_code::HasCode(method_code::MethodCode(run, 65), {0xD8, 0xDB, 0x3F, 0x90, 0xD4}));
  test_support::ExpectRefusals(
      {{source + "PRI q\n  RESULT := @p64\n", msg_subroutine_pointed_to_must_be_1st_63rd_pub_pri, "p64"}});
}

// Equal texts are not shared, so each line uses up one more string constant.
std::string ManyStrings(int count) {
  std::string body;
  for (int i = 0; i < count; ++i) body += "  x := STRING(\"s\")\n";
  return body;
}

std::string DeepParentheses(int depth) { return "  x := " + std::string(depth, '(') + "1" + std::string(depth, ')'); }

// Each index is passed over before it is compiled, and compiled again inside.
std::string NestedIndices(int depth) {
  std::string text = "y";
  for (int i = 0; i < depth; ++i) text = "x[" + text + "]";
  return "  x := " + text;
}

std::string Repeated(const std::string& text, int count) {
  std::string result;
  for (int i = 0; i < count; ++i) result += text;
  return result;
}

TEST(Expressions, Errors) {
  test_support::ExpectRefusals({
      {WithLocals("  x"), msg_variable_needs_an_operator, "x"},
      {WithLocals("  x == 1"), msg_variable_needs_an_operator, "x"},
      {WithLocals("  x[1] = 2"), msg_variable_needs_an_operator, "]"},
      {WithLocals("  STRSIZE(x)"), msg_expected_an_instruction_or_variable, "STRSIZE"},
      {WithLocals("  ELSE"), msg_expected_an_instruction_or_variable, "ELSE"},
      {WithLocals("  x := BYTEMOVE(x, y, 1)"), msg_expected_an_expression_term, "BYTEMOVE"},
      {WithLocals("  x := "), msg_expected_an_expression_term},
      {WithLocals("  x := (1 + 2"), msg_expected_right},
      {WithLocals("  x := x ? 1"), msg_expected_colon},
      {WithLocals("  x := \"AB\""), msg_expected_end_of_line},
      {WithLocals("  x := STRING(0)"), msg_string_characters_must_range_from_1_to_255, "0"},
      {WithLocals("  x := STRING(1.0)"), msg_string_characters_must_range_from_1_to_255, "1.0"},
      {WithLocals("  x := STRING(1 2)"), msg_expected_comma_or_right, "2"},
      {WithLocals("  g(1)"), msg_expected_comma, ")"},
      {WithLocals("  g(1, 2, 3)"), msg_expected_right, ","},
      {WithLocals("  f()"), msg_expected_end_of_line, "("},
      {WithLocals("  \\x"), msg_expected_a_subroutine_object_name_or_tilde, "x"},
      {WithLocals("  x := @1"), msg_expected_a_variable, "1"},
      {WithLocals("  ++1"), msg_expected_a_variable, "1"},
      {WithLocals("  SQRT(1)"), msg_expected_a_variable, "1"},
      {WithLocals("  x := LOOKUP(y 1)"), msg_expected_colon, "1"},
      {WithLocals("  x := LOOKUP(y: 1; 2)"), msg_unrecognized_character, ";"},
      {WithLocals("  ~x(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16)"), msg_limit_of_15_parameters_exceeded, ","},
      {WithLocals(ManyStrings(257)), msg_too_many_string_constants, "("},
      {WithLocals(DeepParentheses(300)), msg_expression_is_too_complex},
  });
  // Fifteen arguments still compile, where the table above refuses sixteen. The pointer x (0x89)
  // is pushed last, just before 0xD3.
  method_code::ExpectCodes(
      {{WithLocals("  ~x(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15)"),
        {0xC9, 0x54, 0x55, 0x02, 0x55, 0x03, 0x55, 0x04, 0x55, 0x05, 0x55, 0x06, 0x55, 0x07, 0x55, 0x08, 0x55,
         0x09, 0x55, 0x0A, 0x55, 0x0B, 0x55, 0x0C, 0x55, 0x0D, 0x55, 0x0E, 0x55, 0x0F, 0x89, 0xD3, 0xD4}}});
}

// Passed-over expressions nested to any depth compile once each, to the bytes
// that compiling each of them again would give.
TEST(Expressions, NestedPassedOverExpressionsCompileToTheSameBytes) {
  auto targets = [](int depth) {
    std::string text = "0";
    for (int i = 0; i < depth; ++i) text = "x[" + text + "]";
    return "  " + text + " := y";
  };
  // Depth 2 gives `REPEAT !~!~59`, where each ~ takes the whole rest of the expression as its
  // pointer.
  auto pointer_calls = [](int depth) { return "  REPEAT " + Repeated("!~", depth) + "59"; };
  // Compiling an index twice per level can double the work each time, about 4096 times at depth
  // 12. That bounds the depth at which both settings can be compared.
  for (int depth = 1; depth <= 12; ++depth) {
    for (const std::string& body : {NestedIndices(depth), targets(depth), pointer_calls(depth)}) {
      compiler::Caches().passed_over = false;
      test_support::CompileRun each_again(WithLocals(body));
      bool compiled = each_again.Both();
      std::vector<uint8_t> expected = each_again.Obj();
      // The setting outlives this test, and a failed ASSERT returns at once. It is therefore put
      // back before the first ASSERT, with the outcome and the bytes already saved.
      compiler::Caches().passed_over = true;
      ASSERT_TRUE(compiled) << body << ": " << each_again.Message();
      test_support::CompileRun once(WithLocals(body));
      ASSERT_TRUE(once.Both()) << body << ": " << once.Message();
      EXPECT_EQ(once.Obj(), expected) << body;
    }
  }
  // At depth 40 only success is checked, since repeated compiling would be far too slow to supply
  // bytes to compare with.
  for (const std::string& body : {NestedIndices(40), targets(40), pointer_calls(40)}) {
    test_support::CompileRun deep(WithLocals(body));
    EXPECT_TRUE(deep.Both()) << body << ": " << deep.Message();
  }
}

}  // namespace
