// The speed caches stand in for work without changing its result: generated
// programs compile to the same bytes, listing, documentation and errors with
// each cache off as with all of them on.
#include "compiler/cache/caches.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/compiler/test_support.h"

namespace {

using compiler::CacheSwitches;
using test_support::CompileRun;

class Generator {
 public:
  explicit Generator(uint32_t seed) : random_(seed) {}

  // An object with constants, variables, data, and methods whose bodies nest
  // blocks up to six deep around nested expressions.
  std::string Lumo() {
    std::string text = "'' generated object\nCON\n  K0 = 3\n";
    for (int i = 1; i < 4; ++i) text += "  K" + std::to_string(i) + " = K" + std::to_string(i - 1) + " * 2 + 1\n";
    text += "VAR\n  long g0, g1[4]\n  byte bb[8]\n";
    text += "PRI helper(p, q) : r\n  r := p + q\n";
    int methods = 1 + Below(3);
    for (int m = 0; m < methods; ++m) {
      text += "PUB m" + std::to_string(m) + " | a, b, i, t[3]\n'' method " + std::to_string(m) + "\n";
      statements_left_ = 12;
      text += Statements(1, 0);
    }
    text += "DAT\nd0 long 1, 2, K1\nd1 byte \"ab\", 0\n";
    return text;
  }

  // Labels, local labels, instructions with effects and conditions, branches, data.
  std::string Assembly() {
    static const char* const rows[] = {"add %s, #5",
                                       "mov %s, %s",
                                       "rdlong %s, ptra++ wc",
                                       "wrlong #5, --ptrb[2]",
                                       "djnz %s, @%l",
                                       "jmp #%l",
                                       "if_z sub %s, ##$12345",
                                       "long 1, 2, %l",
                                       "byte 1[4]",
                                       "cmp %s, #7 wc,wz",
                                       "long $, %l - $",
                                       "' comment",
                                       "'' documentation",
                                       ""};
    std::string text = "DAT\n        org 0\n";
    int labels = 1 + Below(30);
    for (int label = 0; label < labels; ++label) {
      text += "L" + std::to_string(label) + (Below(3) ? "\n" : "  nop\n");
      text += ":loc0\n";  // every scope has one, so any may refer to it
      int lines = Below(12);
      for (int n = 0, locals = 1; n < lines; ++n) {
        if (Below(6) == 0) text += ":loc" + std::to_string(locals++) + "\n";
        std::string row = rows[Below(std::size(rows))];
        std::string line = "        ";
        for (size_t i = 0; i < row.size(); ++i) {
          if (row[i] != '%') {
            line += row[i];
          } else if (row[++i] == 's') {
            line += std::to_string(Below(16) * 4);
          } else {
            line += Below(4) ? "L" + std::to_string(Below(labels)) : ":loc0";
          }
        }
        text += line + "\n";
      }
    }
    return text;
  }

  // A copy with a few characters replaced, inserted or removed.
  std::string Mutated(std::string text) {
    static const std::string alphabet = "abi()[]:.,@#~+-*/<>=|&^?\"'{} \n0123456789$%IF";
    for (int edits = 1 + Below(3); edits > 0; --edits) {
      size_t at = Below(text.size());
      char c = alphabet[Below(alphabet.size())];
      switch (Below(3)) {
        case 0:
          text[at] = c;
          break;
        case 1:
          text.insert(at, 1, c);
          break;
        default:
          text.erase(at, 1);
      }
    }
    return text;
  }

 private:
  uint32_t Below(size_t n) { return static_cast<uint32_t>(random_() % n); }

  std::string Variable(int depth) {
    switch (Below(depth > 2 ? 3 : 6)) {
      case 0:
        return "a";
      case 1:
        return "b";
      case 2:
        return "g0";
      case 3:
        return "t[" + Expression(depth + 1) + "]";
      case 4:
        return "g1[" + Expression(depth + 1) + "]";
      default:
        return "bb[" + Expression(depth + 2) + "]";
    }
  }

  std::string Term(int depth) {
    switch (Below(depth > 2 ? 3 : 8)) {
      case 0:
        return std::to_string(Below(300));
      case 1:
        return "K" + std::to_string(Below(4));
      case 2:
        return Variable(depth);
      case 3:
        return "(" + Expression(depth + 1) + ")";
      case 4:
        return "-(" + Expression(depth + 1) + ")";
      case 5:
        return "helper(" + Expression(depth + 1) + ", " + Expression(depth + 1) + ")";
      case 6:
        return "@g1[" + Expression(depth + 1) + "]";
      default:
        return Expression(depth + 1) + " ? " + Term(depth + 1) + " : " + Term(depth + 1);
    }
  }

  std::string Expression(int depth) {
    static const char* const operators[] = {" + ", " - ", " * ", " / ",  " & ", " | ",
                                            " ^ ", " < ", " > ", " == ", " <> "};
    std::string text = Term(depth);
    for (int n = Below(depth > 1 ? 2 : 3); n > 0; --n) text += operators[Below(std::size(operators))] + Term(depth);
    return text;
  }

  // STRINGs change the method's string pool, also from within a LOOKUP and
  // from an assignment target that is passed over and compiled again.
  std::string StringOrLookup() {
    static const char* const rows[] = {"a := LOOKUPZ(b: 1, 2..3, K2)", "t[1] := STRING(\"xy\")",
                                       "t[LOOKUP(b: STRING(\"p\"), 2)] := STRING(\"ab\", K1 + 60)",
                                       "helper(STRING(K2 + 50, \"q\"), b)"};
    return rows[Below(std::size(rows))];
  }

  std::string Line(int indent, const std::string& text) { return std::string(2 * indent, ' ') + text + "\n"; }

  std::string Statements(int indent, int depth) {
    std::string text;
    for (int n = 1 + Below(depth < 2 ? 3 : 2); n > 0; --n) text += Statement(indent, depth);
    return text;
  }

  // Blocks nest up to six deep while the method's budget of statements lasts;
  // CASE, with its 65 label slots, only in the outer three.
  std::string Statement(int indent, int depth) {
    bool block = depth < 6 && statements_left_-- > 0;
    switch (Below(block ? (depth < 3 ? 10 : 9) : 4)) {
      case 0:
        return Line(indent, Variable(0) + " := " + Expression(0));
      case 1:
        return Line(indent, Variable(0) + (Below(2) ? "++" : " += " + Expression(1)));
      case 2:
        return Line(indent, "helper(" + Expression(0) + ", " + Expression(1) + ")");
      case 3:
        return Line(indent, StringOrLookup());
      case 4:
      case 5: {
        std::string text = Line(indent, "IF " + Expression(0)) + Statements(indent + 1, depth + 1);
        if (Below(2)) text += Line(indent, "ELSEIF " + Expression(0)) + Statements(indent + 1, depth + 1);
        if (Below(2)) text += Line(indent, "ELSE") + Statements(indent + 1, depth + 1);
        return text;
      }
      case 9: {
        std::string text = Line(indent, "CASE " + Expression(1));
        for (int item = 1 + Below(3); item > 0; --item)
          text += Line(indent + 1, std::to_string(item) + ", " + std::to_string(item + 5) + "..9:") +
                  Statements(indent + 2, depth + 1);
        if (Below(2)) text += Line(indent + 1, "OTHER:") + Statements(indent + 2, depth + 1);
        return text;
      }
      case 6:
        return Line(indent, "REPEAT i FROM " + Expression(1) + " TO " + Expression(1)) +
               Statements(indent + 1, depth + 1) + (Below(3) ? "" : Line(indent + 1, "QUIT"));
      case 7:
        return Line(indent, "REPEAT WHILE " + Expression(1)) + Statements(indent + 1, depth + 1) +
               (Below(3) ? "" : Line(indent + 1, "NEXT"));
      default:
        return Line(indent, "REPEAT " + Expression(2)) + Statements(indent + 1, depth + 1);
    }
  }

  std::mt19937 random_;
  int statements_left_ = 0;
};

struct Outcome {
  int error;
  std::string message;
  uint32_t error_start, error_finish;
  std::vector<uint8_t> obj;
  std::string listing, documentation;

  bool operator==(const Outcome&) const = default;
};

Outcome Compile(const std::string& source, bool dat_only, const CacheSwitches& switches) {
  compiler::Caches() = switches;
  CompileRun run(source, dat_only);
  run.Both();
  compiler::Caches() = CacheSwitches{};
  const CompilerData& data = run.data();
  return {data.Error, run.Message(), data.ErrorStart, data.ErrorFinish, run.Obj(), run.Listing(), run.Documentation()};
}

std::vector<std::pair<const char*, CacheSwitches>> EachCacheOff() {
  CacheSwitches source_index, reread, symbol_index, settled_blocks, settled_lines, passed_over;
  source_index.source_index = false;
  reread.reread = false;
  symbol_index.symbol_index = false;
  settled_blocks.settled_blocks = false;
  settled_lines.settled_lines = false;
  passed_over.passed_over = false;
  return {{"source index off", source_index},   {"reread off", reread},
          {"symbol index off", symbol_index},   {"settled blocks off", settled_blocks},
          {"settled lines off", settled_lines}, {"passed over off", passed_over}};
}

// Returns how many of the programs compiled without an error.
int ExpectSameWithEachCacheOff(const std::vector<std::string>& programs, bool dat_only) {
  int compiled = 0;
  for (const std::string& source : programs) {
    Outcome cached = Compile(source, dat_only, CacheSwitches{});
    compiled += cached.error == 0;
    for (const auto& [what, switches] : EachCacheOff()) {
      Outcome uncached = Compile(source, dat_only, switches);
      EXPECT_EQ(uncached.message, cached.message) << what << "\n" << source;
      EXPECT_TRUE(uncached == cached) << what << "\n" << source;
    }
  }
  return compiled;
}

TEST(Caches, GeneratedLumoCompilesTheSameWithEachCacheOff) {
  Generator generate(2024);
  std::vector<std::string> valid, mutated;
  for (int i = 0; i < 120; ++i) valid.push_back(generate.Lumo());
  for (int i = 0; i < 80; ++i) mutated.push_back(generate.Mutated(generate.Lumo()));
  // Most generated programs compile, so the comparison covers real code.
  EXPECT_GT(ExpectSameWithEachCacheOff(valid, false), 100);
  ExpectSameWithEachCacheOff(mutated, false);
}

// Past 112 KB of object, branches to labels not yet set get shorter operands in
// a block's first run: blocks settled across and within that stretch, up to the
// object's 128 KB.
TEST(Caches, NestedBlocksFarIntoTheObjectSettleTheSameWithTheCacheOff) {
  Generator generate(99);
  CacheSwitches settled_blocks_off;
  settled_blocks_off.settled_blocks = false;
  for (uint32_t code_at : {0x17F00u, 0x1B000u, 0x1BF80u, 0x1D000u, 0x1E800u}) {
    std::string source = generate.Lumo();
    source += "DAT\n  byte 0[" + std::to_string(code_at) + "]\n";
    Outcome cached = Compile(source, false, CacheSwitches{});
    Outcome uncached = Compile(source, false, settled_blocks_off);
    EXPECT_EQ(uncached.message, cached.message) << code_at;
    EXPECT_TRUE(uncached == cached) << code_at;
    EXPECT_EQ(cached.error, 0) << code_at << ": " << cached.message;
  }
}

// A STRING in each of blocks nested seven deep, each block met in every run
// of the blocks around it; the pool fills up (or runs over) deep inside.
TEST(Caches, StringsInDeeplyNestedBlocksCompileTheSameWithEachCacheOff) {
  std::vector<std::string> programs;
  for (int characters : {1, 60, 250, 300}) {
    std::string text = "PUB m | a, b, t[3]\n";
    std::function<void(int)> nest = [&](int depth) {
      std::string indent(2 * depth + 2, ' ');
      text += indent + "t[1] := STRING(\"" + std::string(characters, 'a' + depth) + "\", " +
              std::to_string(65 + depth) + ")\n";
      if (depth == 6) return;
      text += indent + "IF a > " + std::to_string(depth) + "\n";
      nest(depth + 1);
      text += indent + (depth % 2 ? "REPEAT WHILE b\n" : "ELSE\n");
      nest(depth + 1);
    };
    nest(0);
    programs.push_back(text);
  }
  EXPECT_EQ(ExpectSameWithEachCacheOff(programs, false), 3);  // the longest strings run over the pool
}

TEST(Caches, GeneratedAssemblyCompilesTheSameWithEachCacheOff) {
  Generator generate(77);
  std::vector<std::string> valid, mutated;
  for (int i = 0; i < 200; ++i) valid.push_back(generate.Assembly());
  for (int i = 0; i < 100; ++i) mutated.push_back(generate.Mutated(generate.Assembly()));
  EXPECT_GT(ExpectSameWithEachCacheOff(valid, true), 180);
  ExpectSameWithEachCacheOff(mutated, true);
}

}  // namespace
