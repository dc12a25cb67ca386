// Syntax colouring: the class of each character of the editor's text, by the
// language's own rules and the compiler's own word lists, and the comment state at
// line starts remembered so that a view far into a long text need not read it all.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "ide/gap_buffer.h"

namespace ide {

enum class SyntaxClass : uint8_t {
  plain,
  block,        // CON VAR OBJ PUB PRI DAT DEV
  word,         // Lumo's statements, sizes, operations, operator words, registers, constants
  instruction,  // TWAM instructions and directives
  condition,    // IF_... conditions and the WC WZ effects
  number,       // decimal, floating-point, $hexadecimal, %binary, %%base 4
  string,
  comment,      // ' to the line end, { } nested
  doc_comment,  // '' to the line end, {{ }}
};
inline constexpr int kSyntaxClassCount = 9;

// What a line start inherits from the lines before it: an open block comment (its
// depth) or an open documentation block.
struct SyntaxState {
  uint32_t block_depth = 0;
  bool doc_block = false;
  bool operator==(const SyntaxState&) const = default;
};

// Classifies the characters of a text in order, one line after another from a line
// start with the state the lines before it leave.
class SyntaxScanner {
 public:
  // names: whether names are looked up; a scan for the states alone needs not.
  explicit SyntaxScanner(SyntaxState state = {}, bool names = true) : state_(state), names_(names) {}
  // The class of the character at p, which must follow the one asked before. Inline
  // for the characters inside a token, which the display asks for most.
  SyntaxClass At(const GapBuffer& text, uint32_t p) { return p < span_end_ ? span_class_ : Next(text, p); }
  // The state at the start of the line after the last character asked.
  SyntaxState State() const { return state_; }

 private:
  SyntaxClass Next(const GapBuffer& text, uint32_t p);
  SyntaxClass Start(const GapBuffer& text, uint32_t p);
  SyntaxClass InBlock(const GapBuffer& text, uint32_t p);
  // Ends the current token at end (exclusive) with the class it has.
  SyntaxClass Span(uint32_t end, SyntaxClass cls);

  SyntaxState state_;
  uint32_t span_end_ = 0;  // the current token's end; its class holds until then
  SyntaxClass span_class_ = SyntaxClass::plain;
  bool to_line_end_ = false;  // a ' comment: its class holds up to the carriage return
  bool in_string_ = false;
  uint32_t doc_closing_ = UINT32_MAX;  // the second brace of a documentation block's end
  bool names_;
};

// The class of a name (letters in any case), from the compiler's table of built-in
// names; plain for any other name.
SyntaxClass NameClass(const GapBuffer& text, uint32_t start, uint32_t end);

// The state at line starts, remembered about every kCheckpointBytes, up to the
// first change to the text since.
class SyntaxStates {
 public:
  static constexpr uint32_t kCheckpointBytes = 16384;
  // The state at line_start, which must be the start of a line.
  SyntaxState At(const GapBuffer& text, uint32_t line_start);
  // The text changed at or after position p.
  void TextChangedFrom(uint32_t p);

 private:
  std::vector<std::pair<uint32_t, SyntaxState>> checkpoints_{{0, {}}};
  // The last answer, which the next repaint of the same view asks again.
  uint32_t last_position_ = 0;
  SyntaxState last_state_;
};

}  // namespace ide
