// Random programs for tests that compare two ways of doing the same work:
// Lumo objects whose methods nest blocks around nested expressions, assembly,
// and copies of either with a few characters changed.
#pragma once

#include <cstdint>
#include <iterator>
#include <random>
#include <string>

namespace test_support {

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

}  // namespace test_support
