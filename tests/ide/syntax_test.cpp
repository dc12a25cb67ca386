// The colouring's classes, by the language's rules and the compiler's own names, and
// the remembered line-start states against a reading from the text's start.
#include "ide/syntax.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ide::GapBuffer;
using ide::SyntaxClass;

// The text with its lines ended by CR, as the editor holds it.
struct Text {
  explicit Text(std::string source) : bytes(source.begin(), source.end()) {
    for (uint8_t& c : bytes)
      if (c == '\n') c = 13;
    bytes.resize(bytes.size() + 4);
    buffer.Attach(bytes.data(), static_cast<uint32_t>(bytes.size()), static_cast<uint32_t>(bytes.size() - 4));
  }
  std::vector<uint8_t> bytes;
  GapBuffer buffer;
};

// One letter a character: . plain, B block, W Lumo word, I instruction, C condition
// or effect, N number, S string, c comment, d documentation. Blanks and line ends
// take whatever class they fall in: expected shows them as they are.
void ExpectClasses(const std::string& source, const std::string& expected, ide::SyntaxState state = {}) {
  Text text(source);
  ide::SyntaxScanner scanner(state);
  std::string letters;
  for (uint32_t p = 0; p < text.buffer.Length(); ++p) {
    const char letter = ".BWICNScd"[static_cast<int>(scanner.At(text.buffer, p))];
    letters += source[p] == ' ' || source[p] == '\n' ? source[p] : letter;
  }
  EXPECT_EQ(letters, expected) << source;
}

TEST(Syntax, ClassesFollowTheLanguage) {
  struct Case {
    const char* source;
    const char* classes;
  };
  const Case cases[] = {
      {"PUB main", "BBB ...."},
      {"pub Main", "BBB ...."},  // names in any case
      {"  REPEAT x", "  WWWWWW ."},
      {"long byte", "WWWW WWWW"},
      {"OUTA[.3] := NOT 1", "WWWW..N. .. WWW N"},
      {"  mov x, #5 wc", "  III .. .N CC"},
      {"if_c jmp #a", "CCCC III .."},
      {"123_456 $1F_ff %1010 %%0123", "NNNNNNN NNNNNN NNNNN NNNNNN"},
      {"1.5e-3 2E5 1..5", "NNNNNN NNN N..N"},
      {"$ %2 %%4", ". .N ..N"},  // $ alone, % and %% before a digit of no such number
      {"x1 _a", ".. .."},
      {"s := \"a 'b\" ' rest", ". .. SS SSS c cccc"},
      {"a '' doc", ". dd ddd"},
      {"{ a { b } c } d", "c c c c c c c ."},
      {"{{ a } b }} c", "dd d d d dd ."},
      {"\"open\nx", "SSSSS\n."},  // a string ends at its line's end
  };
  for (const Case& c : cases) ExpectClasses(c.source, c.classes);
}

TEST(Syntax, BlockCommentsCarryOverLineEnds) {
  Text text("{ one\n{ two }\nstill } CON\n{{\n}\n}} VAR\n");
  ide::SyntaxScanner scanner;
  std::vector<ide::SyntaxState> at_line_starts{scanner.State()};
  for (uint32_t p = 0; p < text.buffer.Length(); ++p) {
    scanner.At(text.buffer, p);
    if (text.buffer.At(p) == 13) at_line_starts.push_back(scanner.State());
  }
  const std::vector<ide::SyntaxState> expected = {{0, false}, {1, false}, {1, false}, {0, false},
                                                  {0, true},  {0, true},  {0, false}};
  EXPECT_EQ(at_line_starts, expected);
  ExpectClasses("still } CON", "ccccc c BBB", {1, false});
  ExpectClasses("}} VAR", "dd BBB", {0, true});
}

// The remembered states answer as a reading from the start does, however the view
// jumps and wherever the text changes.
TEST(Syntax, RememberedStatesMatchAReadingFromTheStart) {
  std::string source;
  for (int i = 0; i < 6000; ++i)
    source += i % 7 == 0 ? "{ open\n" : i % 7 == 3 ? "x } ' {\n" : "  mov a, #\"{\" '' }\n";
  Text text(source);
  auto reference = [&](uint32_t line_start) {
    ide::SyntaxScanner scanner;
    for (uint32_t p = 0; p < line_start; ++p) scanner.At(text.buffer, p);
    return scanner.State();
  };
  auto line_start_near = [&](uint32_t p) {
    while (p > 0 && text.buffer.At(p - 1) != 13) --p;
    return p;
  };
  ide::SyntaxStates states;
  const uint32_t length = text.buffer.Length();
  for (uint32_t p : {length - 1, 5u, length / 2, length / 3, length - 1, 40000u, 0u, length / 2 + 100}) {
    const uint32_t start = line_start_near(p);
    EXPECT_EQ(states.At(text.buffer, start), reference(start)) << start;
  }
  // A brace typed early in the text changes every state after it.
  const uint32_t edit = line_start_near(length / 4);
  text.buffer.Insert(edit, '{');
  states.TextChangedFrom(text.buffer.TakeChangedFrom());
  for (uint32_t p : {length / 2, length - 1, edit + 1}) {
    const uint32_t start = line_start_near(p);
    EXPECT_EQ(states.At(text.buffer, start), reference(start)) << start;
  }
}

}  // namespace
