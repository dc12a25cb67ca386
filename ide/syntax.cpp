#include "ide/syntax.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "builder/compile.h"

namespace ide {
namespace {

constexpr uint8_t kLineEnd = 13;

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(uint8_t c) { return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
bool IsNameStart(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
uint8_t Upper(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c; }

// Where a name, a block, a Lumo word and the like would come first when a name has
// several kinds: AND is an operator before it is an instruction.
int Rank(SyntaxClass cls) {
  switch (cls) {
    case SyntaxClass::block:
      return 0;
    case SyntaxClass::word:
      return 1;
    case SyntaxClass::condition:
      return 2;
    default:
      return 3;
  }
}

std::optional<SyntaxClass> ClassOfKind(BuiltinKind kind) {
  switch (kind) {
    case BuiltinKind::block:
      return SyntaxClass::block;
    case BuiltinKind::keyword:
    case BuiltinKind::size:
    case BuiltinKind::operation:
    case BuiltinKind::operator_word:
    case BuiltinKind::constant:
    case BuiltinKind::register_name:
      return SyntaxClass::word;
    case BuiltinKind::instruction:
    case BuiltinKind::directive:
      return SyntaxClass::instruction;
    case BuiltinKind::condition:
    case BuiltinKind::effect:
      return SyntaxClass::condition;
    case BuiltinKind::punctuation:
    case BuiltinKind::operator_symbol:
      return std::nullopt;
  }
  return std::nullopt;
}

// The compiler's built-in names by their upper-case spelling.
class BuiltinWords {
 public:
  BuiltinWords() {
    for (uint32_t i = 0; i < BuiltinNameCount(); ++i) {
      const BuiltinName name = GetBuiltinName(i);
      const std::optional<SyntaxClass> cls = ClassOfKind(name.kind);
      if (!cls) continue;
      auto [entry, added] = classes_.emplace(std::string(name.name), *cls);
      if (!added && Rank(*cls) < Rank(entry->second)) entry->second = *cls;
      longest_ = std::max(longest_, name.name.size());
    }
  }
  SyntaxClass Find(const GapBuffer& text, uint32_t start, uint32_t end) const {
    if (end - start > longest_) return SyntaxClass::plain;
    std::array<char, 64> upper;
    for (uint32_t p = start; p < end; ++p) upper[p - start] = static_cast<char>(Upper(text.At(p)));
    auto found = classes_.find(std::string_view(upper.data(), end - start));
    return found == classes_.end() ? SyntaxClass::plain : found->second;
  }

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  std::unordered_map<std::string, SyntaxClass, Hash, std::equal_to<>> classes_;
  size_t longest_ = 0;
};

}  // namespace

SyntaxClass NameClass(const GapBuffer& text, uint32_t start, uint32_t end) {
  static const BuiltinWords words;
  return words.Find(text, start, end);
}

SyntaxClass SyntaxScanner::Next(const GapBuffer& text, uint32_t p) {
  const uint8_t c = text.At(p);
  if (c == kLineEnd) {
    to_line_end_ = in_string_ = false;
    return state_.block_depth > 0 ? SyntaxClass::comment
           : state_.doc_block     ? SyntaxClass::doc_comment
                                  : SyntaxClass::plain;
  }
  if (to_line_end_) return span_class_;
  if (in_string_) {
    in_string_ = c != '"';
    return SyntaxClass::string;
  }
  if (state_.doc_block) return InBlock(text, p);
  if (state_.block_depth > 0) return InBlock(text, p);
  return Start(text, p);
}

SyntaxClass SyntaxScanner::InBlock(const GapBuffer& text, uint32_t p) {
  const uint8_t c = text.At(p);
  if (state_.doc_block) {
    if (p == doc_closing_) state_.doc_block = false;
    else if (c == '}' && text.At(p + 1) == '}') doc_closing_ = p + 1;
    return SyntaxClass::doc_comment;
  }
  if (c == '{') ++state_.block_depth;
  else if (c == '}') --state_.block_depth;
  return SyntaxClass::comment;
}

SyntaxClass SyntaxScanner::Span(uint32_t end, SyntaxClass cls) {
  span_end_ = end;
  span_class_ = cls;
  return cls;
}

SyntaxClass SyntaxScanner::Start(const GapBuffer& text, uint32_t p) {
  const uint8_t c = text.At(p), next = text.At(p + 1);
  auto digits_while = [&](uint32_t q, auto is_digit) {
    while (is_digit(text.At(q)) || text.At(q) == '_') ++q;
    return q;
  };
  switch (c) {
    case '\'':
      to_line_end_ = true;
      span_class_ = next == '\'' ? SyntaxClass::doc_comment : SyntaxClass::comment;
      return span_class_;
    case '{':
      if (next == '{') {
        state_.doc_block = true;
        return Span(p + 2, SyntaxClass::doc_comment);
      }
      state_.block_depth = 1;
      return SyntaxClass::comment;
    case '"':
      in_string_ = true;
      return SyntaxClass::string;
    case '$':
      if (!IsHexDigit(next)) return SyntaxClass::plain;
      return Span(digits_while(p + 1, IsHexDigit), SyntaxClass::number);
    case '%':
      if (next == '%' && text.At(p + 2) >= '0' && text.At(p + 2) <= '3')
        return Span(digits_while(p + 2, [](uint8_t d) { return d >= '0' && d <= '3'; }), SyntaxClass::number);
      if (next == '0' || next == '1')
        return Span(digits_while(p + 1, [](uint8_t d) { return d == '0' || d == '1'; }), SyntaxClass::number);
      return SyntaxClass::plain;
  }
  if (IsDigit(c)) {
    uint32_t end = digits_while(p, IsDigit);
    if (text.At(end) == '.' && IsDigit(text.At(end + 1))) end = digits_while(end + 1, IsDigit);
    if (Upper(text.At(end)) == 'E') {
      uint32_t exponent = end + 1;
      if (text.At(exponent) == '+' || text.At(exponent) == '-') ++exponent;
      if (IsDigit(text.At(exponent))) end = digits_while(exponent, IsDigit);
    }
    return Span(end, SyntaxClass::number);
  }
  if (IsNameStart(c)) {
    uint32_t end = p + 1;
    while (IsWordChar(text.At(end))) ++end;
    return Span(end, names_ ? NameClass(text, p, end) : SyntaxClass::plain);
  }
  return SyntaxClass::plain;
}

SyntaxState SyntaxStates::At(const GapBuffer& text, uint32_t line_start) {
  if (line_start == last_position_) return last_state_;
  auto after = std::upper_bound(checkpoints_.begin(), checkpoints_.end(), line_start,
                                [](uint32_t p, const auto& checkpoint) { return p < checkpoint.first; });
  auto [position, state] = *std::prev(after);
  // Further on from the last answer, when that is nearer than the checkpoint.
  if (last_position_ > position && last_position_ < line_start) position = last_position_, state = last_state_;
  SyntaxScanner scanner(state, false);
  for (uint32_t p = position; p < line_start; ++p) {
    scanner.At(text, p);
    if (text.At(p) == kLineEnd && p + 1 - checkpoints_.back().first >= kCheckpointBytes &&
        p + 1 > checkpoints_.back().first)
      checkpoints_.emplace_back(p + 1, scanner.State());
  }
  last_position_ = line_start;
  last_state_ = scanner.State();
  return last_state_;
}

void SyntaxStates::TextChangedFrom(uint32_t p) {
  while (checkpoints_.size() > 1 && checkpoints_.back().first > p) checkpoints_.pop_back();
  if (last_position_ > p) last_position_ = 0, last_state_ = {};
}

}  // namespace ide
