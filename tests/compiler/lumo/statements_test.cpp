#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "compiler/lumo/statements.h"
#include "compiler/messages.h"
#include "tests/compiler/method_code.h"
#include "tests/compiler/program_generator.h"
#include "tests/compiler/test_support.h"

namespace {

using method_code::CodeCase;
using test_support::Refusal;
using namespace compiler;
using test_support::CompileRun;

TEST(Statements, BlockLayouts) {
  method_code::ExpectCodes({
      {"PUB f\n", {0xD4}},
      {"PUB f | x\n  IF x\n    x := 1\n", {0x89, 0xC3, 0x02, 0x54, 0x91, 0xD4}},
      {"PUB f(x)\n  CASE x\n    1: RESULT := 5\n    OTHER: RESULT := 7\n",
       {0xBD, 0x16, 0x89, 0x54, 0xDD, 0x04, 0x55, 0x07, 0x90, 0xDF, 0x55, 0x05, 0x90, 0xDF, 0xD4}},
      {"PUB g | i\n  REPEAT i FROM 1 TO 3\n    OUTA := i\n",
       {0xBD, 0x10, 0x54, 0x99, 0x02, 0x55, 0x03, 0x54, 0x89, 0x55, 0x08, 0x77, 0x99, 0x04, 0xD4}},
      {"PUB f\n  REPEAT 3\n    OUTA~\n", {0x55, 0x03, 0xC7, 0x06, 0x53, 0x55, 0x08, 0x77, 0xC8, 0x06, 0xD4}},
      {"PUB f\n  RETURN\n", {0xD4, 0xD4}},
      {"PUB f\n  RETURN 5\n", {0x55, 0x05, 0xD5, 0xD4}},
      {"PUB f(x)\n  ABORT x\n", {0x89, 0xD7, 0xD4}},
      {"PUB f\n  ABORT\n", {0xD6, 0xD4}},
  });
}

bool Contains(const method_code::Bytes& code, const method_code::Bytes& part) {
  return std::search(code.begin(), code.end(), part.begin(), part.end()) != code.end();
}

TEST(Statements, LoopExits) {
  method_code::ExpectCodes({
      // NEXT at the loop's top counts as behind it
      {"PUB f\n  REPEAT\n    NEXT\n", {0xC2, 0x02, 0xC2, 0x04, 0xD4}},
      {"PUB f\n  REPEAT 10\n    QUIT\n    NEXT\n", {0x55, 0x0A, 0xC7, 0x06, 0xC5, 0x04, 0xC1, 0x00, 0xC8, 0x06, 0xD4}},
      // a closing WHILE moves NEXT's target forward after the first run
      {"PUB f | x\n  REPEAT\n    NEXT\n    x++\n  WHILE x\n", {0xC1, 0x02, 0x99, 0x14, 0x89, 0xC6, 0x07, 0xD4}},
      {"PUB f | x\n  REPEAT UNTIL x\n    x++\n", {0x89, 0xC5, 0x04, 0x99, 0x14, 0xC2, 0x07, 0xD4}},
      {"PUB f | x\n  REPEAT x\n", {0x89, 0xC7, 0x02, 0xC8, 0x02, 0xD4}},
      {"PUB f | i\n  REPEAT i FROM 0 TO 9\n", {0xBD, 0x10, 0x53, 0x99, 0x02, 0x55, 0x09, 0x54, 0x99, 0x04, 0xD4}},
  });
  CompileRun run("PUB f | i\n  REPEAT i FROM 1 TO 10\n    CASE i\n      1: QUIT\n      2: NEXT\n");
  ASSERT_TRUE(run.Both()) << run.Message();
  method_code::Bytes code = method_code::MethodCode(run);
  EXPECT_TRUE(Contains(code, {0xF9, 0x06, 0xC1})) << method_code::Hex(code);
  EXPECT_TRUE(Contains(code, {0xF9, 0x02, 0xC1})) << method_code::Hex(code);
}

std::string Repeated(const std::string& line, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += line;
  return text;
}

std::string Nested(const std::vector<std::string>& heads) {
  std::string text = "PUB f | x\n";
  for (size_t i = 0; i < heads.size(); ++i) text += std::string(2 * i + 2, ' ') + heads[i] + "\n";
  return text + std::string(2 * heads.size() + 2, ' ') + "x := 1\n";
}

std::string CaseItems(int count) {
  std::string text = "PUB f | x\n  CASE x\n";
  for (int i = 0; i < count; ++i) text += "    " + std::to_string(i) + ": x := 1\n";
  return text;
}

TEST(Statements, Limits) {
  const std::string elseifs = Repeated("  ELSEIF x\n    x := 1\n", 16);
  CompileRun sixteen("PUB f | x\n  IF x\n    x := 1\n" + elseifs + "  ELSE\n    x := 2\n");
  EXPECT_TRUE(sixteen.Both()) << sixteen.Message();
  CompileRun cases(CaseItems(64));
  EXPECT_TRUE(cases.Both()) << cases.Message();
  CompileRun eight(Nested({"IF x", "REPEAT", "CASE x", "1:", "REPEAT 3", "IFNOT x", "REPEAT x FROM 1 TO 2", "IF x"}));
  EXPECT_TRUE(eight.Both()) << eight.Message();
  test_support::ExpectRefusals({
      {"PUB f | x\n  IF x\n    x := 1\n" + elseifs + "  ELSEIF x\n", msg_limit_of_16_elseif_elseifnots_exceeded},
      {CaseItems(65), msg_limit_of_64_cases_exceeded, "64"},
      {Nested({"CASE x", "1:", "CASE x", "1:", "CASE x", "1:", "CASE x"}), msg_blocknest_stack_overflow},
      {Nested({"IF x", "IF x", "IF x", "IF x", "IF x", "IF x", "IF x", "IF x", "IF x"}),
       msg_limit_of_8_nested_blocks_exceeded},
      {Nested({"IF x", "IF x", "IF x", "IF x", "IF x", "IF x", "IF x", "IF x"}) + std::string(18, ' ') +
           "x := LOOKUP(x: 1)\n",
       msg_limit_of_8_nested_blocks_exceeded},
  });
}

TEST(Statements, Errors) {
  test_support::ExpectRefusals({
      {"PUB f | x\n  IF x\n    x := 1\n  ELSE\n    x := 2\n  ELSEIF x\n", msg_expected_an_instruction_or_variable,
       "ELSEIF"},
      {"PUB f | x\n  CASE x\n    OTHER: x := 1\n", msg_no_cases_encountered},
      {"PUB f | x\n  CASE x\n    OTHER: x := 1\n    1: x := 2\n", msg_other_must_be_last_case, "1"},
      {"PUB f | x\n  CASE x\n    1 x := 2\n", msg_expected_colon, "x"},
      {"PUB f | x\n  NEXT\n", msg_this_instruction_is_only_allowed_within_a_repeat_block, "NEXT"},
      {"PUB f | x\n  IF x\n    QUIT\n", msg_this_instruction_is_only_allowed_within_a_repeat_block, "QUIT"},
      {"PUB f | x\n  IF x 1\n", msg_expected_end_of_line, "1"},
      {"PUB f | x\n  REPEAT 1 FROM 1 TO 2\n", msg_expected_a_variable, "1"},
      {"PUB f | x\n  REPEAT x TO 2\n", msg_expected_from, "TO"},
      {"PUB f | x\n  REPEAT x FROM 1 STEP 2\n", msg_expected_to, "STEP"},
      {"PUB f | x\n  REPEAT x FROM 1 TO 2 3\n", msg_expected_step_or_end_of_line, "3"},
      {"PUB f | x\n  REPEAT x FROM STRSIZE(STRING(\"A\")) TO 2\n", msg_string_not_allowed_here, "STRING"},
      {"PUB f | x\n  REPEAT x FROM 1 TO 2 STEP STRSIZE(STRING(\"A\"))\n", msg_string_not_allowed_here, "STRING"},
      {"PUB f | x[2]\n  REPEAT x[STRSIZE(STRING(\"A\"))] FROM 1 TO 2\n", msg_string_not_allowed_here, "STRING"},
  });
  CompileRun body_string("PUB f | x\n  REPEAT x FROM 1 TO 2\n    x := STRING(\"A\")\n");
  EXPECT_TRUE(body_string.Both()) << body_string.Message();
}

TEST(Statements, FirstColumnBlocks) {
  method_code::ExpectCodes({{"PUB f | x\nIF x\n  x := 1\nELSE\n  x := 2\n",
                             {0x89, 0xC3, 0x04, 0x54, 0x91, 0xC1, 0x03, 0x55, 0x02, 0x91, 0xD4}}});
}

// Every compiler test checks that the branches and label addresses of each
// settled block land on their labels, as debug builds do.
const bool branch_landings_checked = (compiler::check_branch_landings = true);

void ExpectCompiles(const std::string& source) {
  CompileRun run(source);
  EXPECT_TRUE(run.Both()) << run.Message() << "\n" << source;
}

// Loops left from a CASE or an ELSEIF, with pads swept byte by byte where their
// branches and label addresses reach the limits of one-byte operands: the sizes
// come back after a run with labels moved, or keep changing for ever. Every
// layout compiles, with its labels in place.
TEST(Statements, LoopExitLayoutsSettleWithEveryLabelInPlace) {
  ASSERT_TRUE(branch_landings_checked);
  for (uint32_t seed = 0; seed < 16; ++seed)
    for (uint32_t lead : {0u, 3u})
      for (uint32_t inside = 92; inside < 124; ++inside)
        for (uint32_t after = 0; after < 24; after += 4)
          ExpectCompiles(test_support::Generator(seed).ExitLayout(lead, inside, after));
}

// Blocks nested four deep with NEXT and QUIT, and pads that put their branches
// near both limits, of one-byte and of two-byte operands.
TEST(Statements, GeneratedLayoutsSettleWithEveryLabelInPlace) {
  ASSERT_TRUE(branch_landings_checked);
  test_support::Generator pads(7);
  for (uint32_t seed = 0; seed < 400; ++seed)
    ExpectCompiles(test_support::Generator(seed).Layout(
        [&](int indent) { return pads.NearLimitsPad(indent, seed % 16 == 0); }));
}

// A block that would settle for ever keeps its operands at the lengths they
// grew to. Here every block does so from its second run on: the layouts still
// settle, with every label in place.
TEST(Statements, LayoutsSettleWithEveryLabelInPlaceWhenBlocksKeepSizes) {
  ASSERT_TRUE(branch_landings_checked);
  compiler::keep_sizes_after_runs = 2;
  for (uint32_t seed = 0; seed < 16; ++seed)
    for (uint32_t inside = 96; inside < 112; ++inside)
      ExpectCompiles(test_support::Generator(seed).ExitLayout(seed % 4, inside, seed % 12));
  test_support::Generator pads(9);
  for (uint32_t seed = 0; seed < 100; ++seed)
    ExpectCompiles(test_support::Generator(seed).Layout([&](int indent) { return pads.NearLimitsPad(indent, false); }));
  compiler::keep_sizes_after_runs = UINT32_MAX;
}

}  // namespace
