// Random programs for tests that compare two ways of doing the same work:
// Lumo objects whose methods nest blocks around nested expressions, assembly,
// copies of either with a few characters changed, and layouts of blocks with
// NEXT and QUIT whose branches fall near the lengths where their operands
// change.
#pragma once

#include <cstdint>
#include <functional>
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

  // A method whose blocks (IF with ELSEIFs, CASE, and each form of REPEAT, with
  // NEXT and QUIT) nest up to four deep, with `pad(indent)` giving the lines at
  // every gap: before and after each statement, so that every branch reaches
  // over at least one pad. The pads only write y; RESULT traces the path taken.
  // The structure depends on the seed alone, whatever the pads.
  std::string Layout(const std::function<std::string(int indent)>& pad) {
    pad_ = &pad;
    marks_ = 0;
    blocks_left_ = 14;
    std::string text = "PUB main | x, y, n, k0, k1, k2, k3, k4\n";
    text += Line(1, "x := " + std::to_string(Below(8))) + Line(1, "n := 1") + pad(1);
    text += LayoutBody(1, 0, false);
    return text + Line(1, "RESULT := n");
  }

  // A loop holding a CASE or an IF with ELSEIF and ELSE, one of whose branches
  // leaves the loop by QUIT or NEXT, and perhaps the other kind of block after
  // it leaving by the other: a program of the shapes whose branches and label
  // addresses can cross their operands' limits in opposite directions in one
  // run. The pads, in bytes, go before the loop, after the exits (half as long
  // after the second) and after the blocks; the seed chooses the loop's form,
  // the blocks, the exits and what the blocks sit in.
  std::string ExitLayout(uint32_t lead, uint32_t inside, uint32_t after) {
    marks_ = 0;
    std::string text = "PUB main | x, y, n, k0, k1, k2, k3, k4\n" + Line(1, "n := 1") + PadOfBytes(1, lead);
    static const char* const loops[] = {"REPEAT 3", "REPEAT k0 FROM 1 TO 3", "REPEAT WHILE k0++ < 3", "REPEAT"};
    uint32_t loop = Below(std::size(loops));
    text += Line(1, loops[loop]) + Line(2, "k1++");
    int indent = 2;
    switch (Below(3)) {  // what holds the inner block
      case 0:
        break;
      case 1:
        text += Line(indent++, "IF n");
        break;
      default:
        text += Line(indent++, "REPEAT 1");
    }
    bool quit = Below(2), case_first = Below(2);
    text += ExitBlock(indent, case_first, quit ? "QUIT" : "NEXT", inside);
    if (Below(2)) text += ExitBlock(indent, !case_first, quit ? "NEXT" : "QUIT", inside / 2);
    text += PadOfBytes(2, after) + Mark(2);
    if (loop == 3) text += Line(1, "UNTIL k1 == 3");
    return text + Line(1, "RESULT := n * 10 + k1");
  }

  // A CASE on k1, or an IF on it with ELSEIF and ELSE, whose second branch
  // takes `exit` and then a pad of `pad` bytes.
  std::string ExitBlock(int indent, bool case_block, const std::string& exit, uint32_t pad) {
    if (case_block)
      return Line(indent, "CASE k1") + Line(indent + 1, "1:") + Mark(indent + 2) + Line(indent + 1, "2, 5..7:") +
             Line(indent + 2, exit) + PadOfBytes(indent + 2, pad) + Line(indent + 1, Below(2) ? "3:" : "OTHER:") +
             Mark(indent + 2);
    return Line(indent, "IF k1 == 1") + Mark(indent + 1) +
           Line(indent, Below(2) ? "ELSEIF k1 == 2" : "ELSEIFNOT k1 <> 2") + Line(indent + 1, exit) +
           PadOfBytes(indent + 1, pad) + Line(indent, "ELSE") + Mark(indent + 1);
  }

  // Pads that put branches near where their operands change length: a few bytes,
  // about 127, anything up to 180, and now and then about 16 KB.
  std::string NearLimitsPad(int indent, bool sixteen_k = true) {
    switch (Below(10)) {
      case 0:
      case 1:
      case 2:
        return PadLines(indent, Below(4), Below(2), 0);
      case 3:
      case 4:
      case 5:
      case 6:
        return PadLines(indent, 34 + Below(10), Below(4), 0);
      case 7:
      case 8:
        return PadLines(indent, Below(60), Below(3), 0);
      default:
        if (!sixteen_k || Below(12)) return PadLines(indent, Below(8), 0, 0);
        return PadLines(indent, Below(40), Below(3), 26 + Below(3));
    }
  }

  // A pad of `bytes` bytes of code; no statement takes one byte, so 1 gives 2.
  static std::string PadOfBytes(int indent, uint32_t bytes) {
    if (bytes == 1) bytes = 2;
    uint32_t twos = bytes % 3 == 1 ? 2 : bytes % 3 == 2 ? 1 : 0;
    return PadLines(indent, (bytes - 2 * twos) / 3, twos, 0);
  }

  // The same pad everywhere, 135 bytes: with the method starting after one,
  // every branch over a pad and every label address takes two bytes from the
  // second run on, so no length changes after it.
  static std::string EvenPad(int indent) { return PadLines(indent, 45, 0, 0); }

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

  // Lines of 3, 2 and about 600 bytes of code.
  static std::string PadLines(int indent, uint32_t threes, uint32_t twos, uint32_t big) {
    std::string text, spaces(2 * indent, ' ');
    for (uint32_t i = 0; i < threes; ++i) text += spaces + "y := 300\n";
    for (uint32_t i = 0; i < twos; ++i) text += spaces + "y := 1\n";
    for (uint32_t i = 0; i < big; ++i) {
      text += spaces + "y := $1234_5678";
      for (int term = 0; term < 99; ++term) text += " + $1234_5678";
      text += "\n";
    }
    return text;
  }

  std::string Mark(int indent) { return Line(indent, "n := n * 5 + " + std::to_string(++marks_ % 97)); }

  std::string Condition() {
    static const char* const conditions[] = {"n & 1", "n & 2", "(n & 4) == 0", "x == 3", "k1 & 1", "n & 8"};
    return conditions[Below(std::size(conditions))];
  }

  // A body: a mark, then statements, each followed by a pad.
  std::string LayoutBody(int indent, int depth, bool in_loop) {
    std::string text = Mark(indent) + (*pad_)(indent);
    for (int n = 1 + Below(3); n > 0; --n) text += LayoutStatement(indent, depth, in_loop) + (*pad_)(indent);
    return text;
  }

  std::string LayoutStatement(int indent, int depth, bool in_loop) {
    bool blocks = depth < 4 && blocks_left_ > 0;
    uint32_t kind = Below(blocks ? (in_loop ? 9 : 7) : (in_loop ? 3 : 1));
    if (!blocks && kind > 0) kind += 6;  // no more blocks: a mark or a loop exit
    else if (kind > 0 && kind < 7) --blocks_left_;
    std::string k = "k" + std::to_string(depth);
    switch (kind) {
      case 0:
        return Mark(indent);
      case 1: {
        std::string text =
            Line(indent, (Below(4) ? "IF " : "IFNOT ") + Condition()) + LayoutBody(indent + 1, depth + 1, in_loop);
        for (int n = Below(4); n > 0; --n)
          text += Line(indent, (Below(3) ? "ELSEIF " : "ELSEIFNOT ") + Condition()) +
                  LayoutBody(indent + 1, depth + 1, in_loop);
        if (Below(2)) text += Line(indent, "ELSE") + LayoutBody(indent + 1, depth + 1, in_loop);
        return text;
      }
      case 2: {
        if (depth > 2) return Mark(indent);  // three CASEs' label slots at most
        static const char* const items[] = {"0:", "1, 6:", "2..3:", "5..4:", "7, 0..1:", "3:"};
        std::string text = Line(indent, "CASE n & 7");
        for (int n = 1 + Below(4); n > 0; --n)
          text += Line(indent + 1, items[Below(std::size(items))]) + LayoutBody(indent + 2, depth + 1, in_loop);
        if (Below(2)) text += Line(indent + 1, "OTHER:") + LayoutBody(indent + 2, depth + 1, in_loop);
        return text;
      }
      case 3:
        return Line(indent, "REPEAT 2") + LayoutBody(indent + 1, depth + 1, true);
      case 4:
        return Line(indent, "REPEAT " + k + " FROM " + (Below(2) ? "1 TO 2" : "2 TO 1")) +
               LayoutBody(indent + 1, depth + 1, true);
      case 5:
        return Line(indent, k + " := 0") +
               Line(indent, Below(2) ? "REPEAT WHILE " + k + "++ < 2" : "REPEAT UNTIL " + k + "++ == 2") +
               LayoutBody(indent + 1, depth + 1, true);
      case 6: {
        // A plain loop: left by a QUIT at its top, or by a closing WHILE or UNTIL.
        std::string text = Line(indent, k + " := 0") + Line(indent, "REPEAT");
        if (Below(2))
          return text + Line(indent + 1, "IF ++" + k + " > 2") + Line(indent + 2, "QUIT") +
                 LayoutBody(indent + 1, depth + 1, true);
        return text + LayoutBody(indent + 1, depth + 1, true) +
               Line(indent, Below(2) ? "WHILE ++" + k + " < 2" : "UNTIL ++" + k + " == 2");
      }
      default: {
        std::string exit = Below(2) ? "NEXT" : "QUIT";
        if (Below(3)) return Line(indent, exit);
        return Line(indent, "IF " + Condition()) + Line(indent + 1, exit) + (*pad_)(indent + 1);
      }
    }
  }

  std::mt19937 random_;
  int statements_left_ = 0;
  const std::function<std::string(int)>* pad_ = nullptr;
  int marks_ = 0;
  int blocks_left_ = 0;
};

}  // namespace test_support
