/*
 * Checks what a complete compile makes of whole methods: the table entries, the numbering and
 * scope of locals, and the settling of nested blocks. The layout tests work out each entry or
 * branch from the bytes before it, so a change in code size moves the expected values. The last
 * test feeds damaged sources through both passes and asks only for an orderly end.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "compiler/messages.h"
#include "tests/compiler/method_code.h"
#include "tests/compiler/test_support.h"

namespace {

using method_code::Bytes;
using test_support::CompileRun;
using namespace compiler;

// Methods count from 1, so the first entry is the long at offset 4.
uint32_t Entry(const CompileRun& run, uint32_t number) { return method_code::BodyLong(run.Obj(), 4 * number); }

TEST(MethodCompile, EntriesPointAtEachMethodsCode) {
  // An entry holds the code offset in its low part and the frame size in its top byte. Three
  // entries end at 16, where main's single byte lies; sum starts at 17 (0x11) and, with five
  // bytes, puts h at 22 (0x16). The frame of sum is 4 plus a, b and t, which makes 7; the result r
  // adds nothing.
  CompileRun run("PRI h(x)\n  RESULT := x\nPUB main\nPUB sum(a, b) : r | t\n  r := a + b\n");
  ASSERT_TRUE(run.Both()) << run.Message();
  // main (1), sum (2), then h (3); code from body offset 16
  EXPECT_EQ(Entry(run, 1), 0x04000010u);
  EXPECT_EQ(Entry(run, 2), 0x07000011u);
  EXPECT_EQ(Entry(run, 3), 0x05000016u);
  EXPECT_TRUE(method_code::HasCode(method_code::MethodCode(run, 1), {0xD4}));
  EXPECT_TRUE(method_code::HasCode(method_code::MethodCode(run, 2), {0x89, 0x8A, 0x37, 0x90, 0xD4}));
  EXPECT_TRUE(method_code::HasCode(method_code::MethodCode(run, 3), {0x89, 0x90, 0xD4}));
}

TEST(MethodCompile, LocalsNumberedAndReleased) {
  // Parameters and locals share one numbering from 1, and arrays take one number per element. In
  // `f(p) | a[3], b`, p is 1, a is 2 to 4 and b is 5, stored with 0x95. An empty array takes none,
  // so b after a[0] is 1.
  method_code::ExpectCodes({
      {"PUB f : r\n  r := 1\n", {0x54, 0x90, 0xD4}},
      {"PUB f : RESULT\n  RESULT := 1\n", {0x54, 0x90, 0xD4}},
      {"PUB f | a[0], b\n  b := 1\n", {0x54, 0x91, 0xD4}},
      {"PUB f(p) | a[3], b\n  b := 1\n", {0x54, 0x95, 0xD4}},
      {"PUB a | x\n  x := 1\nPUB b | x\n  x := 2\n", {0x54, 0x91, 0xD4}},
  });
  test_support::ExpectRefusals({
      {"PUB f(a, a)\n", msg_expected_a_unique_parameter_name, "a"},
      {"PUB f(x) : x\n", msg_expected_a_unique_result_name, "x"},
      {"PUB f | x, x\n", msg_expected_a_unique_variable_name, "x"},
      {"PUB f(x) | x\n", msg_expected_a_unique_variable_name, "x"},
      {"PUB f : r | r\n", msg_expected_a_unique_variable_name, "r"},
      {"PUB a | x\nPUB b\n  x := 1\n", msg_expected_an_instruction_or_variable, "x"},
  });
}

// Pass 1 lays the table out from offset 0 when assembling only; the code
// offsets go to the entries it made.
TEST(MethodCompile, AssemblyOnlyLaysMethodsOutFromTheStart) {
  CompileRun run("PUB f\n  RESULT := 1\nPRI g\n", true);
  ASSERT_TRUE(run.Both()) << run.Message();
  // Two entries fill offsets 0 to 7, so f starts at 8 and g, after three bytes, at 11 (0x0B). The
  // resize below adds zeros up to 32 bytes.
  Bytes expected = {0x08, 0, 0, 0x04, 0x0B, 0, 0, 0x04, 0x54, 0x90, 0xD4, 0xD4};
  expected.resize(32);
  EXPECT_EQ(run.Obj(), expected);
}

// Bodies nested eight deep settle in bounded work, to the same bytes as
// nested shallower.
TEST(MethodCompile, EightNestedBlocksSettle) {
  std::string source = "PUB f | x\n";
  for (int depth = 1; depth <= 8; ++depth) source += std::string(2 * depth, ' ') + "IF x\n";
  source += std::string(18, ' ') + "x := 1\n";
  Bytes code;
  // All eight branches end at the same place. The innermost skips the two bytes of `x := 1`, and
  // each level outwards adds the three bytes of one more IF, up to 23.
  for (int depth = 1; depth <= 8; ++depth) code.insert(code.end(), {0x89, 0xC3, uint8_t(2 + 3 * (8 - depth))});
  code.insert(code.end(), {0x54, 0x91, 0xD4});
  method_code::ExpectCodes({{source, code}});
}

// Random and mutated method bodies end in success or a message, never in a
// crash, a hang or a sanitizer report.
TEST(MethodCompile, ArbitraryBodiesNeverCrash) {
  const std::string seed_body =
      "PUB f(p) : r | a[3], b\n  REPEAT a[1] FROM 1 TO 9 STEP 2\n    CASE b\n      1, 3..4: r := LOOKUPZ(b: 1, "
      "2..3)\n      OTHER: NEXT\n    IF p > 2\n      QUIT\n    ELSEIFNOT b\n      r := STRING(\"ab\") + @b[2]\n"
      "  REPEAT\n    b~\n  WHILE ++a[0] < 4 ? 1 : 2\n  \\f(~p(1, 2))\n  OUTA[3..1] := -1.0\n";
  const std::string alphabet = "abpr()[]:.,@#~\\+-*/<>=!|&^?\"'{} \n\t0123456789$%IFCASE";
  // The fixed seed repeats the same 1500 bodies on each run, so a failure can be reproduced.
  std::mt19937 random(7);
  for (int round = 0; round < 1500; ++round) {
    std::string body = seed_body;
    int edits = 1 + random() % 6;
    for (int e = 0; e < edits; ++e) {
      // At most six erasures are made on a much longer seed body, so the size used as divisor
      // stays above zero.
      size_t at = random() % body.size();
      char c = alphabet[random() % alphabet.size()];
      switch (random() % 3) {
        case 0:
          body[at] = c;
          break;
        case 1:
          body.insert(at, 1, c);
          break;
        default:
          body.erase(at, 1);
      }
    }
    CompileRun run(body);
    run.Both();
    if (run.data().Error) {
      EXPECT_NE(run.data().ErrorMessage, nullptr);
    }
  }
}

}  // namespace
