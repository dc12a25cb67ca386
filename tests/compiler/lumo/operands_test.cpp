/*
 * Checks how operands are encoded: constants, accesses to locals, registers and memory, and the
 * variable-length operands of branches. The tables list the bytes of a single statement and the
 * loops add what closes the method. Several expected bytes depend on the declaration order in
 * WithVariables. The branch test instead builds bodies of an exact size, to reach the lengths
 * where an operand grows by a byte.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/messages.h"
#include "tests/compiler/method_code.h"
#include "tests/compiler/test_support.h"

namespace {

using method_code::Bytes;
using method_code::CodeCase;
using test_support::CompileRun;
using namespace compiler;

TEST(Operands, ConstantPushForms) {
  struct Row {
    std::string value;
    Bytes push;
  };
  // The shortest form that fits is used. 0x56 adds 256 to its byte, so 511 is 0xFF. 0x57 and 0x5A
  // hold the complement: -2 becomes 1, and -1000 becomes 999 (0x03E7). 0x58 packs values built
  // from a power of two: 512 is 2 to the 9th, giving 0x09, and $FFFF is one less than 2 to the
  // 16th, giving 0x40 + 16. Longer operands put the high byte first.
  const std::vector<Row> rows = {
      {"0", {0x53}},
      {"-1", {0x52}},
      {"1", {0x54}},
      {"255", {0x55, 0xFF}},
      {"256", {0x56, 0x00}},
      {"511", {0x56, 0xFF}},
      {"-2", {0x57, 0x01}},
      {"-256", {0x57, 0xFF}},
      {"512", {0x58, 0x09}},
      {"-257", {0x58, 0x28}},
      {"$8000_0000", {0x58, 0x1F}},
      {"$7FFF_FFFF", {0x58, 0x3F}},
      {"$FFFF", {0x58, 0x50}},
      {"65536", {0x58, 0x10}},
      {"1000", {0x59, 0x03, 0xE8}},
      {"-1000", {0x5A, 0x03, 0xE7}},
      {"PI", {0x5B, 0x40, 0x49, 0x0F, 0xDB}},
      {"$1234_5678", {0x5B, 0x12, 0x34, 0x56, 0x78}},
  };
  std::vector<CodeCase> cases;
  for (const Row& row : rows) {
    Bytes code = row.push;
    code.insert(code.end(), {0x90, 0xD4});
    cases.push_back({"PUB f\n  RESULT := " + row.value + "\n", code});
  }
  method_code::ExpectCodes(cases);
}

// Locals a..h are 1..8; i is 9. VAR longs: pad 0, buf 4, c 8, x 12.
std::string WithVariables(const std::string& statement) {
  // Keep the order of both lists: the offsets and local numbers in the expected bytes come from
  // it. Local h is the first that needs a separate number byte, 0xA0 0x08, where g is read by 0x8F
  // alone.
  return "VAR\n  long pad, buf, c, x\nPUB f | a, b, c2, d, e, f2, g, h, i\n  " + statement + "\n";
}

TEST(Operands, VariableAccess) {
  struct Row {
    std::string statement;
    Bytes code;
  };
  // A value to store is pushed first, then base, index and bitfield. With a bitfield, a local is
  // reached by its number: a[b][.0] pushes 1 (0x54) and b, then adds them. RESULT is number 0, so
  // RESULT[b][.0] needs no addition.
  const std::vector<Row> rows = {
      {"RESULT := g", {0x8F, 0x90}},
      {"RESULT := h", {0xA0, 0x08, 0x90}},
      {"h := 1", {0x54, 0xA1, 0x08}},
      {"h++", {0xA2, 0x08, 0x14}},
      {"RESULT := a[b]", {0x8A, 0xA3, 0x01, 0x90}},
      {"a[b] := 0", {0x53, 0x8A, 0xA4, 0x01}},
      {"RESULT := a[3..1]", {0x54, 0x55, 0x03, 0x54, 0xA6, 0x90}},
      {"RESULT := a[b][.0]", {0x54, 0x8A, 0x37, 0x53, 0xF8, 0xA6, 0x90}},
      {"a := RESULT[b][.0]", {0x8A, 0x53, 0xF8, 0xA6, 0x91}},
      {"OUTA[3] := 1", {0x54, 0x55, 0x08, 0x55, 0x03, 0x37, 0x77}},
      {"RESULT := REG[5]", {0x55, 0x05, 0x76, 0x90}},
      {"RESULT := OUTA[3..0]", {0x55, 0x08, 0x55, 0x03, 0x53, 0x79, 0x90}},
      {"OUTA[.2]~~", {0x52, 0x55, 0x08, 0x55, 0x02, 0xF8, 0x7A}},
      {"buf[i]++", {0xBC, 0x04, 0xA0, 0x09, 0xC0, 0xB1, 0x14}},
      {"RESULT := x[2][.3]", {0xBC, 0x0C, 0x55, 0x02, 0xC0, 0x55, 0x03, 0xF8, 0xB4, 0x90}},
      {"RESULT := LONG[a][b]", {0x89, 0x8A, 0xC0, 0xAB, 0x90}},
      {"BYTE[a] := 1", {0x54, 0x89, 0xAC}},
      {"WORD[a][b][4..1] += 2", {0x55, 0x02, 0x89, 0x8A, 0xBF, 0x55, 0x04, 0x54, 0xB9, 0xDD}},
      {"RESULT := @buf[a]", {0xBC, 0x04, 0x89, 0xC0, 0x90}},
      {"RESULT := @a[b]", {0xBB, 0x01, 0x8A, 0xBE, 0x90}},  // a byte-scaled index, as compiled elsewhere
      {"RESULT := @OUTA[a]", {0x55, 0x08, 0x89, 0x37, 0x90}},
      {"RESULT := @LONG[a][b]", {0x89, 0x8A, 0xC0, 0x90}},
  };
  std::vector<CodeCase> cases;
  for (const Row& row : rows) {
    Bytes code = row.code;
    code.push_back(0xD4);
    cases.push_back({WithVariables(row.statement), code});
  }
  method_code::ExpectCodes(cases);
}

// Needs the DAT assembler: label d is at body offset 8, after one method entry.
TEST(Operands, DatSymbolAccess) {
  method_code::ExpectCodes({{"DAT\nd long 5\nPUB f\n  RESULT := d\n", {0xBD, 0x08, 0xAB, 0x90, 0xD4}}});
}

// An IF's false branch skips a body of n bytes. Settling starts from
// three-byte operands, so a body of 127 keeps two bytes: its target lies 129
// bytes after the operand's start, which two bytes hold as 127.
TEST(Operands, BranchOperandLengths) {
  auto body_of = [](int bytes) {
    // Three-byte statements make up the remainder modulo 4 and four-byte ones the rest: 127 is 3 +
    // 31 * 4, and 125 is 3 * 3 + 29 * 4. Sizes of 1, 2 and 5 cannot be built this way and come out
    // longer.
    int threes = bytes % 4 ? 4 - bytes % 4 : 0;
    std::string body;
    for (int i = 0; i < threes; ++i) body += "    x := 100\n";                     // 55 64 91
    for (int i = 0; i < (bytes - 3 * threes) / 4; ++i) body += "    x := 1000\n";  // 59 03 E8 91
    return body;
  };
  // The opcode at `at` with its packed operand, whose bytes but the last carry bit 7.
  auto branch_at = [](const Bytes& code, size_t at) {
    size_t end = at + 1;
    while (code[end] & 0x80) ++end;
    return Bytes(code.begin() + at, code.begin() + end + 1);
  };
  auto branch_of = [&](int bytes) {
    CompileRun run("PUB f | x\n  IF x\n" + body_of(bytes));
    // EXPECT is used because an ASSERT returns without a value, which does not compile in a lambda
    // that returns bytes.
    EXPECT_TRUE(run.Both()) << run.Message();
    return branch_at(method_code::MethodCode(run), 1);
  };
  // The operand holds seven bits per byte, lowest first, so 0x80 0x01 is 128. The branch sits at
  // index 1, after the byte that pushes x.
  EXPECT_EQ(branch_of(126), (Bytes{0xC3, 0x7E}));
  EXPECT_EQ(branch_of(127), (Bytes{0xC3, 0xFF, 0x00}));
  EXPECT_EQ(branch_of(128), (Bytes{0xC3, 0x80, 0x01}));
  // A plain REPEAT branches back over its body and its own opcode.
  auto back_of = [&](int bytes) {
    CompileRun run("PUB f | x\n  REPEAT\n" + body_of(bytes));
    EXPECT_TRUE(run.Both()) << run.Message();
    return branch_at(method_code::MethodCode(run), bytes);
  };
  // The distance back also covers the operand itself. A body of 125 gives 125 + 1 + 1 = 127, which
  // one byte holds; 126 needs two operand bytes, giving 126 + 1 + 2 = 129, or 0x81 0x01.
  EXPECT_EQ(back_of(125), (Bytes{0xC2, 0x7F}));
  EXPECT_EQ(back_of(126), (Bytes{0xC2, 0x81, 0x01}));
}

TEST(Operands, Errors) {
  // A local takes one index, and a second bracket can only be a bitfield, hence the demand for
  // `..` in a[1][2].
  test_support::ExpectRefusals({
      {WithVariables("BYTE 5 := 1"), msg_expected_leftb, "5"},
      {WithVariables("RESULT := a[1][2]"), msg_expected_dotdot, "]"},
      {WithVariables("RESULT := a[1"), msg_expected_rightb},
      {WithVariables("RESULT := @a[1..0]"), msg_bitfield_not_allowed_for_at},
      {WithVariables("RESULT := @buf[.1]"), msg_bitfield_not_allowed_for_at},
  });
}

}  // namespace
