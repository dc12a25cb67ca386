/*
 * Checks the first scan of method headers, mostly by running pass 1 alone and reading the object
 * before code is added. At that point the entries hold frame sizes but no code offsets. Two tests
 * run both passes to see the symbol listing and the list of PUBs at the end of the object. PUBs
 * are placed ahead of PRIs throughout, whatever their order in the source.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/messages.h"
#include "tests/compiler/test_support.h"

namespace {

using test_support::CompileRun;

// The method-table longs that pass 1 laid out from the given offset.
std::vector<uint32_t> EntriesAfterPass1(CompileRun& run, size_t from) {
  // Call this after Pass1 and before any code is added, because everything from the given offset
  // to the end is read as entries. The start is 4 in a normal compile and 0 when assembling only.
  std::vector<uint8_t> obj = run.Obj();
  std::vector<uint32_t> entries;
  for (size_t i = from; i + 4 <= obj.size(); i += 4)
    entries.push_back(obj[i] | obj[i + 1] << 8 | obj[i + 2] << 16 | uint32_t(obj[i + 3]) << 24);
  // The longs are little-endian. The top byte is widened to unsigned before its shift, as 0x80 or
  // more would not fit a signed int.
  return entries;
}

// Names count from p0, so the sixteenth parameter is p15, the one marked in the error table.
std::string Parameters(int count) {
  std::string list;
  for (int i = 0; i < count; ++i) list += (i ? ", p" : "p") + std::to_string(i);
  return "(" + list + ")";
}

TEST(MethodScan, FrameSizesInPubThenPriOrder) {
  struct Case {
    std::string source;
    std::vector<uint32_t> entries;
  };
  // The top byte is 4 plus one for each parameter and local element, without the result. `f(a, b)
  // : r | x, y[3]` gives 4 + 2 + 1 + 3 = 10, or 0x0A. In the mixed case the order is b, d, a, c.
  const std::vector<Case> cases = {
      {"PUB main\n", {0x04000000}},
      {"PUB f(a, b) : r | x, y[3]\n", {0x0A000000}},
      {"PUB f : RESULT | a[0], b\n", {0x05000000}},
      {"PRI a(x)\nPUB b\nPRI c | l[2]\nPUB d(x, y)\n", {0x04000000, 0x06000000, 0x05000000, 0x06000000}},
      {"PUB f" + Parameters(15) + "\n", {0x13000000}},
      {"PUB f(a, a)\n", {0x06000000}},  // repeats are caught when the header is compiled
      {"CON N = 3\nPUB f | a[N + 1]\n", {0x08000000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    CompileRun run(c.source);
    ASSERT_TRUE(run.Pass1()) << run.Message();
    EXPECT_EQ(EntriesAfterPass1(run, 4), c.entries);
  }
}

TEST(MethodScan, SymbolsNumberPubsFirstAndCarryParameterCounts) {
  CompileRun run("PRI a(x)\nPUB b\nPRI c\nPUB d(x, y)\n");
  ASSERT_TRUE(run.Both()) << run.Message();
  const std::string listing = run.Listing();
  // The low byte of a value is the method number and the next byte its parameter count: 00000202
  // is method 2 with two parameters.
  const std::vector<std::string> lines = {
      "TYPE: 5B   VALUE: 00000001   NAME: B\r", "TYPE: 5B   VALUE: 00000202   NAME: D\r",
      "TYPE: 5B   VALUE: 00000103   NAME: A\r", "TYPE: 5B   VALUE: 00000004   NAME: C\r"};
  // Each search starts at the previous match, so the order of the lines is checked as well as
  // their presence.
  size_t from = 0;
  for (const std::string& line : lines) {
    size_t at = listing.find(line, from);
    ASSERT_NE(at, std::string::npos) << line;
    from = at;
  }
}

TEST(MethodScan, PubConListHoldsPubsWithTheirParameterCounts) {
  CompileRun run("PUB a(x, y)\nPRI b\nPUB c\n");
  ASSERT_TRUE(run.Both()) << run.Message();
  // The literal is split because "\x02C" would be read as a single hex escape. The length is given
  // because the text ends in a zero byte, which would otherwise be cut off.
  const std::string expected_list(
      "A\x02"
      "C\x00",
      4);
  std::vector<uint8_t> obj = run.Obj();
  // Guards the subtraction below, which would step before the start of a shorter object.
  ASSERT_GE(obj.size(), expected_list.size());
  EXPECT_EQ(std::string(obj.end() - expected_list.size(), obj.end()), expected_list);
}

TEST(MethodScan, AssemblyOnlyLaysEntriesOutFromTheStart) {
  // A PRI without any PUB passes here, though a normal compile refuses it.
  CompileRun run("PRI a(x)\nDAT\n", true);
  ASSERT_TRUE(run.Pass1()) << run.Message();
  EXPECT_EQ(EntriesAfterPass1(run, 0), std::vector<uint32_t>{0x05000000});
  CompileRun without_methods("DAT\n", true);
  EXPECT_TRUE(without_methods.Pass1()) << without_methods.Message();
}

TEST(MethodScan, Errors) {
  const std::vector<test_support::Refusal> cases = {
      {"PUB add\n", compiler::msg_expected_a_unique_subroutine_name, "add"},
      {"PUB main\nPRI main\n", compiler::msg_expected_a_unique_subroutine_name, "main"},
      {"CON k = 1\nPUB k\n", compiler::msg_expected_a_unique_subroutine_name, "k"},
      {"PUB f()\n", compiler::msg_expected_a_unique_parameter_name, ")"},
      {"PUB f(OUTA)\n", compiler::msg_expected_a_unique_parameter_name, "OUTA"},
      {"PUB f(a b)\n", compiler::msg_expected_comma_or_right, "b"},
      {"PUB f : OUTA\n", compiler::msg_expected_a_unique_result_name, "OUTA"},
      {"PUB f x\n", compiler::msg_expected_pipe_or_end_of_line, "x"},
      {"PUB f(a) b\n", compiler::msg_expected_pipe_or_end_of_line, "b"},
      {"PUB f | add\n", compiler::msg_expected_a_unique_variable_name, "add"},
      {"PUB f | a b\n", compiler::msg_expected_comma_or_end_of_line, "b"},
      {"PUB f | a[2\n", compiler::msg_expected_rightb, "\r"},
      {"PUB f" + Parameters(16) + "\n", compiler::msg_limit_of_15_parameters_plus_local_variables_exceeded, "p15"},
      {"PUB f" + Parameters(14) + " | a[2]\n", compiler::msg_limit_of_15_parameters_plus_local_variables_exceeded, "2"},
      {"PUB f" + Parameters(14) + " | a, b\n", compiler::msg_limit_of_15_parameters_plus_local_variables_exceeded, "b"},
      {"PUB f | a[-1]\n", compiler::msg_limit_of_15_parameters_plus_local_variables_exceeded, "-1"},
      {"PRI f\n", compiler::msg_no_pub_routines_found, ""},
  };
  // Only Pass1 runs, so each refusal has to come from the header scan. A repeated parameter name
  // is missing from the table because the scan lets it through.
  test_support::ExpectRefusals(
      [](const std::string& source) {
        CompileRun run(source);
        run.Pass1();
        return test_support::Outcome{run.Message(), run.Marked()};
      },
      cases);
}

TEST(MethodScan, TableHoldsAtMost255Entries) {
  std::string source;
  for (int i = 0; i < 255; ++i) source += "PUB m" + std::to_string(i) + "\n";
  CompileRun full(source);
  ASSERT_TRUE(full.Pass1()) << full.Message();
  // The 255 entries follow one leading long, so the table fills 256 longs, or 1024 bytes.
  EXPECT_EQ(full.data().ObjLength, 1024u);

  CompileRun over(source + "PRI extra\n");
  EXPECT_FALSE(over.Pass1());
  EXPECT_EQ(over.Message(), compiler::msg_limit_of_256_subroutines_objects_exceeded);
  EXPECT_EQ(over.Marked(), "extra");
}

}  // namespace
