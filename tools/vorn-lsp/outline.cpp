/*
 * Turns source text into an outline of the declared names with their extents, and finds the word
 * at an offset. A lexer cuts the whole text into tokens, with end_of_line tokens between lines;
 * the reader then goes line by line, changes block at a designator in the first column and
 * collects what the block declares. Lookups by name search the finished outline. The word
 * functions at the end use neither tokens nor outline: they scan the raw text around an offset, so
 * they find words inside comments and strings too.
 */
#include "tools/vorn-lsp/outline.h"

#include <cctype>
#include <unordered_set>

#include "compiler/compiler.h"

namespace lsp {
namespace {

bool IsNameStart(uint8_t c) { return std::isalpha(c) || c == '_'; }

enum class TokenKind { name, number, string, punctuation, end_of_line };

struct Token {
  TokenKind kind;
  Extent extent;
};

// Elements as the compiler's reader sees them; a comment or string left open runs
// to the end of the text.
class Lexer {
 public:
  explicit Lexer(const SourceText& text) : text_(text) {}

  std::vector<Token> Tokens() {
    std::vector<Token> tokens;
    for (;;) {
      SkipBlank();
      if (position_ >= text_.Size()) break;
      uint32_t start = position_;
      TokenKind kind = Read();
      tokens.push_back({kind, {start, position_}});
    }
    // Ends a last line that has no CR, and gives even an empty text one token. NextLine(i) - 1 is
    // therefore an end_of_line token for every valid index i, which the reader relies on.
    tokens.push_back({TokenKind::end_of_line, {position_, position_}});
    return tokens;
  }

 private:
  // Gives 0 past the end, so callers can look ahead without a bounds check.
  uint8_t At(uint32_t offset) const { return offset < text_.Size() ? text_[offset] : 0; }

  void SkipBlank() {
    for (;;) {
      uint8_t c = At(position_);
      // The size test must stay: At gives 0 past the end, which would count as blank. A CR is not
      // skipped, because Read makes it the token that ends the line.
      if (position_ < text_.Size() && c <= ' ' && c != kCr) {
        ++position_;
      } else if (c == '{') {
        SkipBlockComment();
      } else {
        return;
      }
    }
  }

  // A {{ comment ends at the first }} and does not nest. CRs inside either kind of comment give no
  // token, so code after the comment continues the line on which it began.
  void SkipBlockComment() {
    if (At(position_ + 1) == '{') {
      size_t end = text_.View().find("}}", position_ + 2);
      position_ = end == std::string_view::npos ? text_.Size() : static_cast<uint32_t>(end + 2);
      return;
    }
    // Single braces nest: in "{ a { b } c }" the depth goes 1, 2, 1, 0, and the comment ends at
    // the last brace.
    int depth = 0;
    while (position_ < text_.Size()) {
      uint8_t c = text_[position_++];
      if (c == '{') ++depth;
      if (c == '}' && --depth == 0) return;
    }
  }

  TokenKind Read() {
    uint8_t c = text_[position_];
    if (c == kCr) {
      ++position_;
      return TokenKind::end_of_line;
    }
    if (c == '\'') {
      while (position_ < text_.Size() && text_[position_] != kCr) ++position_;
      if (position_ == text_.Size()) return TokenKind::end_of_line;
      // position_ is at the CR now, so this call consumes it and returns end_of_line; a line
      // comment leaves no token of its own.
      return Read();
    }
    if (c == '"') {
      ++position_;
      while (position_ < text_.Size() && text_[position_] != '"' && text_[position_] != kCr) ++position_;
      // The scan also stops at a CR, which is left for the next Read, so an open quote does not
      // swallow the next line's declarations.
      if (At(position_) == '"') ++position_;
      return TokenKind::string;
    }
    bool number = std::isdigit(c) || (c == '$' && std::isxdigit(At(position_ + 1))) ||
                  (c == '%' && (std::isdigit(At(position_ + 1)) || At(position_ + 1) == '%'));
    if (number) {
      // Steps over the first character, or over both of %%. A point belongs to the number only
      // before a digit: 1.5 is one token, while 1..5 gives 1, two points and 5.
      position_ += c == '%' && At(position_ + 1) == '%' ? 2 : 1;
      while (IsWordChar(At(position_)) || (At(position_) == '.' && std::isdigit(At(position_ + 1)))) ++position_;
      return TokenKind::number;
    }
    if (IsNameStart(c)) {
      while (IsWordChar(At(position_))) ++position_;
      return TokenKind::name;
    }
    ++position_;
    return TokenKind::punctuation;
  }

  const SourceText& text_;
  uint32_t position_ = 0;
};

// The built-in names, which a DAT line may begin with without declaring a label.
const std::unordered_set<std::string>& BuiltinWords() {
  // Filled on the first call and kept. Lookups pass upper-case text, so an entry matches only if
  // the table spells it in upper case.
  static const std::unordered_set<std::string> words = [] {
    std::unordered_set<std::string> set;
    for (uint32_t i = 0; i < BuiltinNameCount(); ++i) set.emplace(GetBuiltinName(i).name);
    return set;
  }();
  return words;
}

enum class Block { none, con, var, dat, obj, pub, pri, dev };

// The comparison is exact, so the caller must pass the name in upper case.
std::optional<Block> BlockOf(std::string_view upper) {
  static constexpr std::pair<std::string_view, Block> kBlocks[] = {
      {"CON", Block::con}, {"VAR", Block::var}, {"DAT", Block::dat}, {"OBJ", Block::obj},
      {"PUB", Block::pub}, {"PRI", Block::pri}, {"DEV", Block::dev}};
  for (auto [name, block] : kBlocks)
    if (upper == name) return block;
  return std::nullopt;
}

// Good for one Read, which moves the outline out. The text must outlive the reader, since tokens
// hold only offsets into it.
class OutlineReader {
 public:
  explicit OutlineReader(const SourceText& text) : text_(text), tokens_(Lexer(text).Tokens()) {}

  Outline Read() {
    Block block = Block::none;
    // Points into outline_.symbols, where a push_back could leave it dangling. It stays valid
    // because ReadItems adds nothing in a PUB or PRI block, and the next designator uses and
    // clears it before anything is added.
    OutlineSymbol* method = nullptr;
    for (size_t line = 0; line < tokens_.size(); line = NextLine(line)) {
      const Token& first = tokens_[line];
      // Only a name in the first column can be a designator; an indented one is read as part of
      // the current block.
      if (first.kind == TokenKind::name &&
          text_.LineStart(text_.PositionOf(first.extent.start).line) == first.extent.start) {
        if (std::optional<Block> designator = BlockOf(UpperName(TextOf(first)))) {
          // Comments and blank lines leave no token but end_of_line, so those that trail the
          // method stay outside its extent.
          if (method) method->extent.finish = LastFinishBefore(line);
          method = nullptr;
          block = *designator;
          if (block == Block::pub || block == Block::pri) {
            method = ReadMethod(line, block == Block::pub);
          } else {
            // Declarations may follow the designator on its own line, as in "CON a = 1".
            ReadItems(block, line + 1, NextLine(line));
          }
          continue;
        }
      }
      ReadItems(block, line, NextLine(line));
    }
    if (method) method->extent.finish = LastFinishBefore(tokens_.size());
    return std::move(outline_);
  }

 private:
  std::string TextOf(const Token& token) const {
    return std::string(text_.View().substr(token.extent.start, token.extent.finish - token.extent.start));
  }
  bool Is(size_t index, char punctuation) const {
    return index < tokens_.size() && tokens_[index].kind == TokenKind::punctuation &&
           text_[tokens_[index].extent.start] == static_cast<uint8_t>(punctuation);
  }
  bool IsName(size_t index) const { return index < tokens_.size() && tokens_[index].kind == TokenKind::name; }

  size_t NextLine(size_t index) const {
    while (index < tokens_.size() && tokens_[index].kind != TokenKind::end_of_line) ++index;
    return index + 1;
  }
  uint32_t LastFinishBefore(size_t index) const {
    for (size_t i = std::min(index, tokens_.size()); i-- > 0;)
      if (tokens_[i].kind != TokenKind::end_of_line) return tokens_[i].extent.finish;
    return 0;
  }
  // Skips a bracketed count or index: [ ... ].
  size_t SkipBrackets(size_t index, size_t end) const {
    // Without a bracket at index nothing is skipped; with one left open, the rest of the line is.
    if (!Is(index, '[')) return index;
    int depth = 0;
    for (; index < end; ++index) {
      if (Is(index, '[')) ++depth;
      if (Is(index, ']') && --depth == 0) return index + 1;
    }
    return end;
  }
  // The first comma at bracket depth 0 from index, or end.
  size_t NextItem(size_t index, size_t end) const {
    int depth = 0;
    for (; index < end; ++index) {
      if (Is(index, '(') || Is(index, '[')) ++depth;
      if (Is(index, ')') || Is(index, ']')) --depth;
      // Returns the index after the comma: from a in "a[2, 3], b" that is b, since the inner comma
      // is at depth 1. Testing for <= 0 lets a stray closing bracket pass without hiding later
      // commas.
      if (depth <= 0 && Is(index, ',')) return index + 1;
    }
    return end;
  }

  OutlineSymbol Symbol(SymbolKind kind, size_t name_index, uint32_t finish) const {
    const Token& name = tokens_[name_index];
    return {kind, TextOf(name), name.extent, {name.extent.start, finish}, false, {}, {}};
  }

  void ReadItems(Block block, size_t begin, size_t next_line) {
    size_t end = next_line - 1;  // the end_of_line token
    // Besides skipping empty lines, this keeps tokens_[end - 1] below within the line.
    if (begin >= end) return;
    uint32_t line_finish = tokens_[end - 1].extent.finish;
    switch (block) {
      case Block::con:
        // In "#5, A, B" the first item starts with punctuation and gives nothing, while A and B
        // give a constant each.
        for (size_t i = begin; i < end; i = NextItem(i, end))
          if (IsName(i) && !Is(i + 1, '.') && !Is(i + 1, '#'))
            outline_.symbols.push_back(Symbol(SymbolKind::constant, i, tokens_[NextItem(i, end) - 1].extent.finish));
        break;
      case Block::var: {
        size_t i = begin;
        // A leading size word is not a variable: "LONG a, b[4]" gives a and b.
        if (IsName(i) && (UpperName(TextOf(tokens_[i])) == "BYTE" || UpperName(TextOf(tokens_[i])) == "WORD" ||
                          UpperName(TextOf(tokens_[i])) == "LONG"))
          ++i;
        // Each variable's extent is the whole line, which names its size.
        for (; i < end; i = NextItem(i, end))
          if (IsName(i)) {
            outline_.symbols.push_back(Symbol(SymbolKind::variable, i, line_finish));
            outline_.symbols.back().extent.start = tokens_[begin].extent.start;
          }
        break;
      }
      case Block::obj:
        if (IsName(begin)) {
          OutlineSymbol object = Symbol(SymbolKind::object, begin, line_finish);
          // Stepping over the count first keeps a string inside the brackets from being taken for
          // the file name.
          for (size_t i = SkipBrackets(begin + 1, end); i < end; ++i)
            if (tokens_[i].kind == TokenKind::string) {
              object.signature = TextOf(tokens_[i]);
              // Drops the opening quote, and the closing one only when present, so a name cut off
              // by the line end keeps its last character.
              object.signature =
                  object.signature.substr(1, object.signature.size() - 1 - (object.signature.back() == '"' ? 1 : 0));
              break;
            }
          outline_.symbols.push_back(std::move(object));
        }
        break;
      case Block::dat:
        // Only the first name on a line can be a label; a line that begins with a built-in name
        // declares none.
        if (IsName(begin) && !BuiltinWords().contains(UpperName(TextOf(tokens_[begin]))))
          outline_.symbols.push_back(Symbol(SymbolKind::label, begin, line_finish));
        break;
      default:
        break;
    }
  }

  // PUB name(a, b) : r | x, y[4]
  OutlineSymbol* ReadMethod(size_t designator, bool is_public) {
    // Set before the name is checked, so a PUB still without a name counts.
    if (is_public) outline_.has_pub = true;
    size_t end = NextLine(designator) - 1;
    size_t i = designator + 1;
    if (!IsName(i)) return nullptr;
    // This finish covers the heading only; Read moves it to the end of the block once it knows
    // where that is.
    OutlineSymbol method = Symbol(SymbolKind::method, i, tokens_[end - 1].extent.finish);
    method.extent.start = tokens_[designator].extent.start;
    method.is_public = is_public;
    method.signature = method.name;
    ++i;
    if (Is(i, '(')) {
      // The signature is rebuilt from tokens, so the source's spacing and comments do not reach
      // it: "Go( a,b ) :r | x" gives "Go(a, b) : r".
      method.signature += '(';
      for (++i; i < end && !Is(i, ')'); ++i) {
        if (IsName(i)) {
          method.children.push_back(Symbol(SymbolKind::parameter, i, tokens_[i].extent.finish));
          method.signature += TextOf(tokens_[i]);
        } else if (Is(i, ',')) {
          method.signature += ", ";
        }
      }
      method.signature += ')';
      ++i;
    }
    if (Is(i, ':') && IsName(i + 1)) {
      method.children.push_back(Symbol(SymbolKind::result, i + 1, tokens_[i + 1].extent.finish));
      method.signature += " : " + TextOf(tokens_[i + 1]);
      i += 2;
    }
    // Locals become children but stay out of the signature. NextItem steps over an array size such
    // as y[4].
    if (Is(i, '|'))
      for (++i; i < end; i = NextItem(i, end))
        if (IsName(i)) method.children.push_back(Symbol(SymbolKind::local, i, tokens_[i].extent.finish));
    outline_.symbols.push_back(std::move(method));
    return &outline_.symbols.back();
  }

  const SourceText& text_;
  std::vector<Token> tokens_;
  Outline outline_;
};

}  // namespace

std::string UpperName(std::string_view name) {
  std::string upper(name);
  // The cast is needed because toupper is undefined for most negative values, and a char above 127
  // may be negative.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Both ends of a method's extent count, so a cursor just after its last character still sees its
// names. Among duplicates the first declared wins. The result points into this outline and is null
// when nothing matches.
const OutlineSymbol* Outline::Find(std::string_view name, uint32_t offset) const {
  for (const OutlineSymbol& symbol : symbols)
    if (symbol.kind == SymbolKind::method && offset >= symbol.extent.start && offset <= symbol.extent.finish)
      for (const OutlineSymbol& child : symbol.children)
        if (SameName(child.name, name)) return &child;
  for (const OutlineSymbol& symbol : symbols)
    if (SameName(symbol.name, name)) return &symbol;
  return nullptr;
}

const OutlineSymbol* Outline::FindTop(std::string_view name, SymbolKind kind) const {
  for (const OutlineSymbol& symbol : symbols)
    if (symbol.kind == kind && SameName(symbol.name, name)) return &symbol;
  return nullptr;
}

Outline ReadOutline(const SourceText& text) { return OutlineReader(text).Read(); }

namespace {

// The object name that ends just before offset with "." or "#" between them.
void ReadQualifier(const SourceText& text, uint32_t offset, WordAt& word) {
  // Every early return leaves word as it was, so an empty object means unqualified.
  if (offset == 0) return;
  uint8_t qualifier = text[offset - 1];
  if (qualifier != '.' && qualifier != '#') return;
  uint32_t finish = offset - 1;
  // obj[i].method: step over the index.
  if (finish > 0 && text[finish - 1] == ']') {
    // Runs backwards, so ] opens and [ closes. For "leds[2].on" finish goes from 7 down to 4, and
    // the name before it is leds. A CR ends the search, as an index must stay on one line.
    int depth = 0;
    while (finish > 0) {
      uint8_t c = text[--finish];
      if (c == kCr) return;
      if (c == ']') ++depth;
      if (c == '[' && --depth == 0) break;
    }
  }
  uint32_t start = finish;
  while (start > 0 && IsWordChar(text[start - 1])) --start;
  if (start == finish || !IsNameStart(text[start])) return;
  word.object = std::string(text.View().substr(start, finish - start));
  word.qualifier = static_cast<char>(qualifier);
}

}  // namespace

std::optional<WordAt> FindWordAt(const SourceText& text, uint32_t offset) {
  // Grows both ways from offset, which may be inside the word or just past its end but not beyond
  // the text. A run that starts with a digit, such as 10, is no name.
  uint32_t start = offset;
  while (start > 0 && IsWordChar(text[start - 1])) --start;
  uint32_t finish = offset;
  while (finish < text.Size() && IsWordChar(text[finish])) ++finish;
  if (start == finish || !IsNameStart(text[start])) return std::nullopt;
  WordAt word{std::string(text.View().substr(start, finish - start)), {start, finish}, {}, 0};
  ReadQualifier(text, start, word);
  return word;
}

std::optional<WordAt> QualifierBefore(const SourceText& text, uint32_t offset) {
  // Unlike FindWordAt, takes only what stands before offset, and the name may be empty: "obj."
  // gives an empty name with object obj, "obj.me" gives me.
  uint32_t start = offset;
  while (start > 0 && IsWordChar(text[start - 1])) --start;
  WordAt word{std::string(text.View().substr(start, offset - start)), {start, offset}, {}, 0};
  ReadQualifier(text, start, word);
  if (word.object.empty()) return std::nullopt;
  return word;
}

}  // namespace lsp
