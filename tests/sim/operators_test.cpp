// Random integer expressions over locals, simulated, against the constant
// resolver's value of the same expression written with literals.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "tests/sim/sim_support.h"

namespace {

constexpr int kExpressions = 3000;
constexpr int kLocals = 8;
// The root is at depth 0 and depth 4 is always a leaf, so at most four operators nest.
constexpr int kMaxDepth = 4;

const char* const kBinary[] = {"->", "<-", ">>", "<<", "~>", "<~", "><",  "&!", "&",  "|",
                               "^",  "*",  "/",  "//", "**", "*/", "+",   "-",  "#>", "<#",
                               "<",  ">",  "<>", "==", "=<", "=>", "AND", "OR", "XOR"};
const char* const kUnary[] = {"-", "!", "||", "|<", ">|", "NOT"};
// Edges where operators tend to differ: shift counts around 32, the sign boundary, and both sides
// of the 16-bit limit.
const uint32_t kExtremes[] = {0,          1,          2,          3,          31,         32,         33,
                              0x7FFFFFFF, 0x80000000, 0x80000001, 0xFFFFFFFF, 0xFFFFFFFE, 0x0000FFFF, 0x00010000};

// The tested language writes hexadecimal with a dollar sign, so 65536 becomes $10000. The longest
// text is nine characters, well within the buffer.
std::string Hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "$%X", v);
  return text;
}

// Values and expressions draw from one random stream, so an added, dropped or reordered draw
// changes every later case. With a fixed seed the same programs come up on each run.
class Generator {
 public:
  explicit Generator(uint32_t seed) : random_(seed) {}

  uint32_t Value() {
    // Half the values are extremes, a third are full 32-bit numbers and a sixth lie below 64,
    // which keeps useful shift counts and small divisors frequent.
    if (random_() % 2) return kExtremes[random_() % std::size(kExtremes)];
    return random_() % 3 ? static_cast<uint32_t>(random_()) : random_() % 64;
  }

  // The same tree twice: over the locals and over their values.
  void Expression(int depth, const std::vector<uint32_t>& values, std::string& locals, std::string& literals) {
    // Of ten picks, 0 and 1 give a leaf, 2 and 3 a unary operator, 4 the conditional and 5 to 9 a
    // binary operator.
    uint32_t pick = random_() % 10;
    if (depth == kMaxDepth || pick < 2) {
      uint32_t local = random_() % kLocals;
      locals += "v" + std::to_string(local);
      literals += Hex(values[local]);
      return;
    }
    // Each subtree is drawn once and written to both strings, which keeps the two texts the same
    // in shape. Every operation is put in parentheses, so precedence plays no part in the
    // comparison.
    std::string a_loc, a_lit, b_loc, b_lit;
    if (pick < 4) {
      const char* op = kUnary[random_() % std::size(kUnary)];
      Expression(depth + 1, values, a_loc, a_lit);
      locals += std::string("(") + op + " (" + a_loc + "))";
      literals += std::string("(") + op + " (" + a_lit + "))";
      return;
    }
    Expression(depth + 1, values, a_loc, a_lit);
    Expression(depth + 1, values, b_loc, b_lit);
    if (pick == 4) {
      std::string c_loc, c_lit;
      Expression(depth + 1, values, c_loc, c_lit);
      locals += "(" + a_loc + " ? " + b_loc + " : " + c_loc + ")";
      literals += "(" + a_lit + " ? " + b_lit + " : " + c_lit + ")";
      return;
    }
    const char* op = kBinary[random_() % std::size(kBinary)];
    locals += "(" + a_loc + " " + op + " " + b_loc + ")";
    literals += "(" + a_lit + " " + op + " " + b_lit + ")";
  }

  std::mt19937 random_;
};

TEST(Operators, SimulatedExpressionsEqualTheResolversValues) {
  Generator generator(19);
  int refused = 0;
  for (int i = 0; i < kExpressions; ++i) {
    std::vector<uint32_t> values;
    std::string header = "PUB main | v0";
    std::string body;
    for (int v = 0; v < kLocals; ++v) {
      values.push_back(generator.Value());
      if (v) header += ", v" + std::to_string(v);
      body += "  v" + std::to_string(v) + " := " + Hex(values[v]) + "\n";
    }
    std::string locals, literals;
    generator.Expression(0, values, locals, literals);
    // The literal form is worked out inside CONSTANT by the compiler; the other program computes
    // the same tree at run time from assigned locals.
    sim_support::Run constant = sim_support::RunSource("PUB main\n  RESULT := CONSTANT(" + literals + ")\n");
    sim_support::Run simulated = sim_support::RunSource(header + "\n" + body + "  RESULT := " + locals + "\n");
    ASSERT_EQ(simulated.compile_error, "") << locals;
    if (!constant.compile_error.empty()) {
      // The resolver refuses a division; the run stops at the same one.
      ++refused;
      EXPECT_EQ(simulated.outcome.end, sim::RunEnd::failed) << literals;
      EXPECT_EQ(simulated.outcome.message, constant.compile_error) << literals;
      continue;
    }
    ASSERT_EQ(constant.outcome.end, sim::RunEnd::returned) << literals;
    ASSERT_EQ(simulated.outcome.end, sim::RunEnd::returned) << locals << "\n" << simulated.outcome.message;
    EXPECT_EQ(simulated.outcome.value, constant.outcome.value) << literals;
  }
  // Both kinds of outcome were met often enough to mean something.
  EXPECT_GT(refused, kExpressions / 50);
  // For 3000 expressions the refusals must lie above 60 and below 1500. Changes to the operator
  // list or to the spread of values can move the count out of these bounds.
  EXPECT_LT(refused, kExpressions / 2);
}

// Operators in place (x op= v, and the unary statements) compute the same.
TEST(Operators, InPlaceFormsComputeAsTheOperators) {
  struct Case {
    const char* body;
    int32_t result;
  };
  // The remainder takes the sign of the dividend, so -7 // 2 is -1. An assignment inside an
  // expression yields the new value: x <<= 4 gives 16, and adding the x it has just changed gives
  // 32. Encoding 16 gives 5, one more than the number of its highest bit.
  const Case cases[] = {
      {"x := 7\n  x *= 6\n  RESULT := x", 42},   {"x := -7\n  x //= 2\n  RESULT := x", -1},
      {"x := 1\n  RESULT := (x <<= 4) + x", 32}, {"x := 5\n  -x\n  RESULT := x", -5},
      {"x := 5\n  !x\n  RESULT := x", -6},       {"x := -9\n  ||x\n  RESULT := x", 9},
      {"x := 4\n  |<x\n  RESULT := x", 16},      {"x := 16\n  >|x\n  RESULT := x", 5},
      {"x := 3\n  NOT x\n  RESULT := x", 0},     {"x := 3\n  x AND= 0\n  RESULT := x", 0},
  };
  for (const Case& c : cases) {
    // The prefix indents only the first statement; the later lines of a body bring their own two
    // spaces.
    sim_support::Run run = sim_support::RunSource(std::string("PUB main | x\n  ") + c.body + "\n");
    ASSERT_EQ(run.compile_error, "") << c.body;
    ASSERT_EQ(run.outcome.end, sim::RunEnd::returned) << c.body << run.outcome.message;
    EXPECT_EQ(static_cast<int32_t>(run.outcome.value), c.result) << c.body;
  }
}

}  // namespace
