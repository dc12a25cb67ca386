// The element reader: turns the zero-terminated source into (type, value)
// elements, one per call, and the parse operations built on it.
#include "compiler/elements.h"

#include <algorithm>
#include <bit>
#include <optional>

#include "compiler/error.h"
#include "compiler/floats.h"
#include "compiler/listing.h"
#include "compiler/messages.h"
#include "compiler/operators.h"
#include "compiler/state.h"
#include "compiler/symbol_values.h"
#include "compiler/symbols.h"
#include "compiler/types.h"

namespace compiler {
namespace {

constexpr uint8_t kCR = 13;
constexpr uint32_t kMaxNameLength = 30;
constexpr uint32_t kNotADigit = 36;
constexpr uint32_t kMaxSignificantDigits = 9;
constexpr int32_t kMaxDecimalExponent = 255;
constexpr int32_t kMinPowerOfTen = -37;
constexpr int32_t kMaxPowerOfTen = 38;

ElementState& Reader() { return State().elements; }
uint8_t At(uint32_t pos) { return Data().Source[pos]; }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

uint32_t DigitValue(uint8_t c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  return kNotADigit;
}

uint8_t UpperCase(uint8_t c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

void Mark(uint32_t start, uint32_t finish) {
  Data().ErrorStart = start;
  Data().ErrorFinish = finish;
}

[[noreturn]] void Fail(uint32_t start, uint32_t finish, const char* message) {
  Mark(start, finish);
  Raise(message);
}

Element Finish(uint32_t start, uint32_t finish, uint8_t type, uint32_t value = 0) {
  Mark(start, finish);
  Reader().element_position = finish;
  return {type, value, false};
}

// The terminating 0 is never passed, so every further read returns it again.
Element EndOfSource(uint32_t pos) {
  Element end = Finish(pos, pos, type_end);
  end.end_of_source = true;
  return end;
}

SourceIndex& Index() { return Reader().source_index; }

void MarkDocComment(uint32_t start) {
  SourceIndex& index = Index();
  if (!index.recording) return;
  if (index.doc_comment_count == kMaxSourceMarks) {
    index.overflow = true;
    return;
  }
  index.doc_comments[index.doc_comment_count++] = start;
}

void MarkElement(uint32_t before, const Element& e) {
  SourceIndex& index = Index();
  if (index.mark_count == kMaxSourceMarks) {
    index.overflow = true;
    return;
  }
  index.marks[index.mark_count++] = {before, Data().ErrorStart, Data().ErrorFinish, e.type,
                                     static_cast<uint8_t>(e.value)};
}

// Called after each element of a read that extends the first one.
void ExtendIndex(uint32_t before, const Element& e) {
  SourceIndex& index = Index();
  index.recording = false;
  if (e.type == type_block || e.type == type_file) MarkElement(before, e);
  index.frontier = Reader().element_position;
  index.frontier_string_state = Reader().string_state;
  if (e.end_of_source) {
    index.end_before = before;
    index.end = Data().ErrorStart;
    index.complete = true;
  }
}

// A place to read again, with no saved element.
ElementState::Saved SavedPlace(uint32_t position, uint8_t string_state) {
  ElementState::Saved saved{};
  saved.position = position;
  saved.string_state = string_state;
  return saved;
}

void SaveForBack() {
  ElementState& reader = Reader();
  reader.back_ring[reader.back_index] = SavedPlace(reader.element_position, reader.string_state);
  reader.back_index = (reader.back_index + 1) % reader.back_ring.size();
}

// ---- comments

// The end of line that closes a comment starts at the comment's first quote.
Element ReadLineComment(uint32_t start) {
  uint32_t pos = start + 1;
  bool doc = At(pos) == '\'';
  if (doc) {
    Reader().doc_seen = true;
    MarkDocComment(start);
    ++pos;
  }
  for (; At(pos) != 0; ++pos) {
    if (doc && Reader().doc_copy) OutChar(At(pos));
    if (At(pos) == kCR) return Finish(start, pos + 1, type_end);
  }
  return EndOfSource(pos);
}

// Returns the position after the closing "}}"; single braces inside are text.
uint32_t SkipDocBlock(uint32_t pos) {
  Reader().doc_seen = true;
  MarkDocComment(pos);
  pos += 2;
  if (At(pos) == kCR) ++pos;
  for (;; ++pos) {
    uint8_t c = At(pos);
    if (c == 0) Fail(pos, pos, msg_expected_close_doc);
    if (c == '}' && At(pos + 1) == '}') return pos + 2;
    if (Reader().doc_copy) OutChar(c);
  }
}

// Returns the position after the brace that closes the outermost one.
uint32_t SkipNestedComment(uint32_t pos) {
  uint32_t depth = 0;
  for (;; ++pos) {
    uint8_t c = At(pos);
    if (c == 0) Fail(pos, pos, msg_expected_close_brace);
    if (c == '{') ++depth;
    if (c == '}' && --depth == 0) return pos + 1;
  }
}

uint32_t SkipBlockComment(uint32_t pos) { return At(pos + 1) == '{' ? SkipDocBlock(pos) : SkipNestedComment(pos); }

// ---- integers

struct Digits {
  uint32_t value;
  bool overflow;
};

// Reads digits of the base from pos, skipping underscores; the caller has
// checked that the first one is a digit.
Digits ReadDigits(uint32_t& pos, uint32_t base) {
  uint64_t value = 0;
  bool overflow = false;
  for (;; ++pos) {
    uint8_t c = At(pos);
    if (c == '_') continue;
    uint32_t digit = DigitValue(c);
    if (digit >= base) break;
    value = value * base + digit;
    overflow |= value > 0xFFFFFFFF;
    value &= 0xFFFFFFFF;
  }
  return {static_cast<uint32_t>(value), overflow};
}

// The whole number is read before an overflow is reported, so it is all marked.
Element ReadInteger(uint32_t start, uint32_t digits_at, uint32_t base) {
  uint32_t pos = digits_at;
  Digits digits = ReadDigits(pos, base);
  if (digits.overflow) Fail(start, pos, msg_constant_exceeds_32_bits);
  return Finish(start, pos, type_con, digits.value);
}

Element ReadPercent(uint32_t start) {
  if (At(start + 1) == '%') {
    if (DigitValue(At(start + 2)) >= 4) Fail(start, start + 2, msg_invalid_double_binary_number);
    return ReadInteger(start, start + 2, 4);
  }
  if (DigitValue(At(start + 1)) >= 2) Fail(start, start + 1, msg_invalid_binary_number);
  return ReadInteger(start, start + 1, 2);
}

Element ReadDollar(uint32_t start) {
  if (DigitValue(At(start + 1)) >= 16) return Finish(start, start + 1, type_here);
  return ReadInteger(start, start + 1, 16);
}

// ---- floating point

struct Mantissa {
  uint32_t digits;   // at most 9 significant digits
  int32_t exponent;  // decimal exponent that scales them
};

void AddMantissaDigit(Mantissa& m, uint32_t& kept, uint32_t digit, bool after_point) {
  if (digit == 0 && kept == 0) {  // a leading zero
    if (after_point) --m.exponent;
  } else if (kept < kMaxSignificantDigits) {
    m.digits = m.digits * 10 + digit;
    ++kept;
    if (after_point) --m.exponent;
  } else if (!after_point) {
    ++m.exponent;  // dropped, not rounded
  }
}

Mantissa ReadMantissa(uint32_t& pos) {
  Mantissa m{0, 0};
  uint32_t kept = 0;
  bool after_point = false;
  for (;; ++pos) {
    uint8_t c = At(pos);
    if (c == '_') continue;
    if (c == '.' && !after_point) {
      after_point = true;
      continue;
    }
    if (!IsDigit(c)) return m;
    AddMantissaDigit(m, kept, c - '0', after_point);
  }
}

int32_t ReadExponent(uint32_t start, uint32_t& pos) {
  if (At(pos) != 'E' && At(pos) != 'e') return 0;
  bool negative = At(++pos) == '-';
  if (negative || At(pos) == '+') ++pos;
  if (!IsDigit(At(pos))) Fail(start, pos, msg_floating_point_constant_must_be_within_pm_3_4e_38);
  int32_t exponent = 0;
  for (;; ++pos) {
    uint8_t c = At(pos);
    if (c == '_') continue;
    if (!IsDigit(c)) break;
    if (exponent <= kMaxDecimalExponent) exponent = exponent * 10 + (c - '0');
  }
  if (exponent > kMaxDecimalExponent) Fail(start, pos, msg_floating_point_constant_must_be_within_pm_3_4e_38);
  return negative ? -exponent : exponent;
}

// Exact conversion of a nonzero integer below 2^30, rounding half up at the
// 23rd fraction bit.
uint32_t IntegerToFloat(uint32_t n) {
  uint32_t exponent = std::bit_width(n) - 1;
  uint64_t word = (static_cast<uint64_t>(n) << (32 - exponent)) & 0xFFFFFFFF;
  word += 256;
  if (word > 0xFFFFFFFF) ++exponent;
  uint32_t fraction = static_cast<uint32_t>(word & 0xFFFFFFFF) >> 9;
  return (exponent + 127) << 23 | fraction;
}

// The number's extent is already marked, so a failure here marks it all.
void MultiplyOrFail(uint32_t& bits, int32_t power) {
  if (!FloatMul(bits, PowerOfTen(power), bits)) Raise(msg_floating_point_constant_must_be_within_pm_3_4e_38);
}

uint32_t ScaleByPowerOfTen(uint32_t bits, int32_t exponent) {
  for (; exponent < kMinPowerOfTen; exponent -= kMinPowerOfTen) MultiplyOrFail(bits, kMinPowerOfTen);
  if (exponent > kMaxPowerOfTen) Raise(msg_floating_point_constant_must_be_within_pm_3_4e_38);
  MultiplyOrFail(bits, exponent);
  return bits;
}

Element ReadFloat(uint32_t start) {
  uint32_t pos = start;
  Mantissa m = ReadMantissa(pos);
  m.exponent += ReadExponent(start, pos);
  Mark(start, pos);
  uint32_t bits = m.digits == 0 ? 0 : ScaleByPowerOfTen(IntegerToFloat(m.digits), m.exponent);
  return Finish(start, pos, type_con_float, bits);
}

// A decimal number becomes a float when its digits end at ".digit" or "E".
Element ReadDecimal(uint32_t start) {
  uint32_t pos = start;
  ReadDigits(pos, 10);
  uint8_t c = At(pos);
  if ((c == '.' && IsDigit(At(pos + 1))) || c == 'E' || c == 'e') return ReadFloat(start);
  return ReadInteger(start, start, 10);
}

// ---- names, strings and operators

Element ReadName(uint32_t start) {
  Reader().name_written = true;
  std::array<char, 32>& name = Reader().element_name;
  uint32_t pos = start;
  uint32_t length = 0;
  for (; IsWordChar(At(pos)); ++pos) {
    if (length == kMaxNameLength) Fail(start, pos + 1, msg_symbol_exceeds_30_characters);
    name[length++] = static_cast<char>(UpperCase(At(pos)));
  }
  name[length] = 0;
  Symbol symbol = FindSymbol();
  return Finish(start, pos, symbol.type, symbol.value);
}

// One character of a string; the first starts at the opening quote, the last
// ends after the closing one.
Element ReadStringChar(uint32_t start, uint32_t pos) {
  uint8_t c = At(pos);
  if (c == '"') Fail(start, pos + 1, msg_empty_string);
  if (c == kCR || c == 0) Fail(start, pos, msg_expected_a_terminating_quote);
  ++pos;
  bool last = At(pos) == '"';
  if (last) ++pos;
  Reader().string_state = last ? 0 : 1;
  return Finish(start, pos, type_con, c);
}

Element ContinueString(uint32_t pos) {
  if (Reader().string_state == 2) return ReadStringChar(pos, pos);
  Reader().string_state = 2;
  return Finish(pos, pos, type_comma);
}

// Longest match first; no operator is longer than two characters.
Element ReadOperator(uint32_t start) {
  Reader().name_written = true;
  std::array<char, 32>& name = Reader().element_name;
  name[0] = static_cast<char>(At(start));
  if (At(start + 1) > ' ') {
    name[1] = static_cast<char>(At(start + 1));
    name[2] = 0;
    Symbol pair = FindSymbol();
    if (pair.type != type_undefined) return Finish(start, start + 2, pair.type, pair.value);
  }
  name[1] = 0;
  Symbol single = FindSymbol();
  if (single.type == type_undefined) Fail(start, start + 1, msg_unrecognized_character);
  return Finish(start, start + 1, single.type, single.value);
}

Element ReadToken(uint32_t start) {
  uint8_t c = At(start);
  if (c == '\'') return ReadLineComment(start);
  if (c == '}') Fail(start, start + 1, msg_close_brace_must_be_preceeded_by_open_brace_to_form_a_comment);
  if (c == '%') return ReadPercent(start);
  if (c == '$') return ReadDollar(start);
  if (IsDigit(c)) return ReadDecimal(start);
  if (IsWordChar(c)) return ReadName(start);
  if (c == '"') return ReadStringChar(start, start + 1);
  return ReadOperator(start);
}

void Expect(uint8_t type, const char* message) {
  if (GetElement().type != type) Raise(message);
}

// True on `more`, false on `done`, an error on anything else.
bool GetEither(uint8_t more, uint8_t done, const char* message) {
  uint8_t type = GetElement().type;
  if (type != more && type != done) Raise(message);
  return type == more;
}

bool Check(uint8_t type) {
  if (GetElement().type == type) return true;
  BackElement();
  return false;
}

bool IsForbiddenInFilename(uint32_t c) {
  for (char forbidden : {'\\', '/', ':', '*', '?', '"', '<', '>', '|'})
    if (c == static_cast<uint32_t>(forbidden)) return true;
  return false;
}

void AppendFilenameChar(Filename& out) {
  Element e = GetElement();
  if (e.type != type_con) Raise(msg_invalid_filename_use_filename_in_quotes);
  if (e.value < 32 || e.value > 126 || IsForbiddenInFilename(e.value)) Raise(msg_invalid_filename_character);
  out.name[out.length++] = static_cast<char>(e.value);
  out.finish = Data().ErrorFinish;
  if (out.length > kMaxFilenameLength) Raise(msg_filename_too_long);
}

}  // namespace

// Every scan starts here; what earlier reads saved may belong to another text.
void ResetElement() {
  ElementState& reader = Reader();
  reader.element_position = 0;
  reader.string_state = 0;
  for (ElementState::Saved& slot : reader.back_ring) slot.replayable = false;
  if (reader.source_index.source != Data().Source) ForgetSourceIndex();
}

namespace {

Element ReadElement(uint32_t pos) {
  if (Reader().string_state != 0) return ContinueString(pos);
  for (;;) {
    uint8_t c = At(pos);
    if (c == 0) return EndOfSource(pos);
    if (c == kCR) return Finish(pos, pos + 1, type_end);
    if (c > ' ' && c != '{') return ReadToken(pos);
    pos = c == '{' ? SkipBlockComment(pos) : pos + 1;
  }
}

void SetElementName(const char* name) {
  std::array<char, 32>& element_name = Reader().element_name;
  for (uint32_t i = 0; (element_name[i] = name[i]) != 0; ++i) {
  }
}

// Leaves the reader as a read of every element up to this mark would.
Element JumpTo(const SourceMark& mark) {
  static constexpr const char* kDesignatorNames[] = {"CON", "VAR", "DAT", "OBJ", "PUB", "PRI", "DEV"};
  ElementState& reader = Reader();
  reader.element_position = mark.before;
  reader.string_state = 0;
  SaveForBack();
  reader.element_position = mark.finish;
  Mark(mark.start, mark.finish);
  SetElementName(mark.type == type_file ? "FILE" : kDesignatorNames[mark.value]);
  return {mark.type, mark.value, false};
}

Element JumpToEnd() {
  const SourceIndex& index = Index();
  Reader().element_position = index.end_before;
  Reader().string_state = 0;
  SaveForBack();
  Reader().element_position = index.end;
  Mark(index.end, index.end);
  return {type_end, 0, true};
}

// The first mark at or after the reader that `wanted` accepts (null at the end
// of the source), or nothing when the index cannot tell.
template <typename Wanted>
std::optional<const SourceMark*> FindIndexed(Wanted wanted) {
  const SourceIndex& index = Index();
  if (!index.complete || index.overflow || Reader().doc_copy) return std::nullopt;
  uint32_t from = Reader().element_position;
  auto first = index.marks.begin();
  auto last = first + index.mark_count;
  auto mark = std::lower_bound(first, last, from, [](const SourceMark& m, uint32_t pos) { return m.start < pos; });
  mark = std::find_if(mark, last, wanted);
  uint32_t until = mark == last ? index.end : mark->start;
  auto docs = index.doc_comments.begin();
  auto doc = std::lower_bound(docs, docs + index.doc_comment_count, from);
  if (doc != docs + index.doc_comment_count && *doc < until) Reader().doc_seen = true;
  return mark == last ? nullptr : &*mark;
}

// Reading is a function of the place, the string state and the symbol table, so a
// saved read of the same place can stand in for the scan. Copied documentation
// must be copied again, so nothing is replayed while copying.
bool CanReplay(const ElementState::Saved& slot, uint32_t pos) {
  return slot.replayable && slot.position == pos && slot.string_state == Reader().string_state &&
         slot.symbol_generation == State().symbols.generation && !Reader().doc_copy;
}

Element Replay(const ElementState::Saved& slot) {
  ElementState& reader = Reader();
  reader.element_position = slot.finish;
  reader.string_state = slot.string_state_after;
  if (slot.names_it) reader.element_name = slot.name;
  if (slot.saw_doc) reader.doc_seen = true;
  Mark(slot.start, slot.finish);
  return slot.element;
}

Element ReadAndSave(ElementState::Saved& slot, uint32_t pos) {
  ElementState& reader = Reader();
  SourceIndex& index = Index();
  slot.position = pos;
  slot.string_state = reader.string_state;
  slot.replayable = false;
  bool doc_seen_before = reader.doc_seen;
  reader.doc_seen = false;
  reader.name_written = false;
  index.recording = !index.complete && pos == index.frontier && reader.string_state == index.frontier_string_state;
  Element e = ReadElement(pos);
  if (index.recording) ExtendIndex(pos, e);
  slot.replayable = true;
  slot.symbol_generation = State().symbols.generation;
  slot.element = e;
  slot.start = Data().ErrorStart;
  slot.finish = reader.element_position;
  slot.string_state_after = reader.string_state;
  slot.names_it = reader.name_written;
  if (slot.names_it) slot.name = reader.element_name;
  slot.saw_doc = reader.doc_seen;
  reader.doc_seen = reader.doc_seen || doc_seen_before;
  return e;
}

}  // namespace

void ForgetSourceIndex() {
  SourceIndex& index = Index();
  index.mark_count = 0;
  index.doc_comment_count = 0;
  index.frontier = 0;
  index.frontier_string_state = 0;
  index.complete = false;
  index.overflow = false;
  index.source = Data().Source;
}

Element GetElement() {
  ElementState& reader = Reader();
  ElementState::Saved& slot = reader.back_ring[reader.back_index];
  reader.back_index = (reader.back_index + 1) % reader.back_ring.size();
  uint32_t pos = reader.element_position;
  if (CanReplay(slot, pos)) return Replay(slot);
  return ReadAndSave(slot, pos);
}

void BackElement() {
  ElementState& reader = Reader();
  reader.back_index = (reader.back_index + reader.back_ring.size() - 1) % reader.back_ring.size();
  reader.element_position = reader.back_ring[reader.back_index].position;
  reader.string_state = reader.back_ring[reader.back_index].string_state;
}

void ComputeColumn() {
  uint32_t at = Data().ErrorStart;
  uint32_t line = at;
  while (line > 0 && At(line - 1) != kCR) --line;
  uint32_t count = 0;
  for (uint32_t pos = line; pos < at; ++pos) count = At(pos) == '\t' ? (count | 7) + 1 : count + 1;
  Reader().element_column = count + 1;
}

bool FindBlock(uint8_t block) {
  auto wanted = [block](const SourceMark& m) { return m.type == type_block && m.value == block; };
  if (std::optional<const SourceMark*> mark = FindIndexed(wanted)) {
    if (!*mark) {
      JumpToEnd();
      return false;
    }
    JumpTo(**mark);
  } else {
    for (;;) {
      Element e = GetElement();
      if (e.end_of_source) return false;
      if (e.type == type_block && e.value == block) break;
    }
  }
  ComputeColumn();
  if (Reader().element_column != 1) Raise(msg_block_designator_must_be_in_first_column);
  return true;
}

Element FindFileOrBlock() {
  if (std::optional<const SourceMark*> mark = FindIndexed([](const SourceMark&) { return true; }))
    return *mark ? JumpTo(**mark) : JumpToEnd();
  for (;;) {
    Element e = GetElement();
    if (e.end_of_source || e.type == type_block || e.type == type_file) return e;
  }
}

void ExpectLeft() { Expect(type_left, msg_expected_left); }
void ExpectRight() { Expect(type_right, msg_expected_right); }
void ExpectLeftB() { Expect(type_leftb, msg_expected_leftb); }
void ExpectRightB() { Expect(type_rightb, msg_expected_rightb); }
void ExpectComma() { Expect(type_comma, msg_expected_comma); }
void ExpectPound() { Expect(type_pound, msg_expected_pound); }
void ExpectColon() { Expect(type_colon, msg_expected_colon); }
void ExpectDot() { Expect(type_dot, msg_expected_dot); }
void ExpectDotDot() { Expect(type_dotdot, msg_expected_dotdot); }
void ExpectFrom() { Expect(type_from, msg_expected_from); }
void ExpectTo() { Expect(type_to, msg_expected_to); }
void ExpectEnd() { Expect(type_end, msg_expected_end_of_line); }

bool GetCommaOrRight() { return GetEither(type_comma, type_right, msg_expected_comma_or_right); }
bool GetCommaOrEnd() { return GetEither(type_comma, type_end, msg_expected_comma_or_end_of_line); }
bool GetStepOrEnd() { return GetEither(type_step, type_end, msg_expected_step_or_end_of_line); }

bool GetPipeOrEnd() {
  Element e = GetElement();
  if (IsOperator(e, type_binary, oper_bit_or)) return true;
  if (e.type != type_end) Raise(msg_expected_pipe_or_end_of_line);
  return false;
}

bool CheckLeft() { return Check(type_left); }
bool CheckLeftB() { return Check(type_leftb); }
bool CheckComma() { return Check(type_comma); }
bool CheckPound() { return Check(type_pound); }
bool CheckColon() { return Check(type_colon); }
bool CheckDot() { return Check(type_dot); }
bool CheckDotDot() { return Check(type_dotdot); }
bool CheckAt() { return Check(type_at); }
bool CheckAtAt() { return Check(type_atat); }
bool CheckInc() { return Check(type_inc); }
bool CheckDec() { return Check(type_dec); }
bool CheckEnd() { return Check(type_end); }

void GetFilename(Filename& out) {
  GetElement();
  out.start = Data().ErrorStart;
  BackElement();
  out.length = 0;
  do {
    AppendFilenameChar(out);
  } while (Check(type_comma));
  out.name[out.length] = 0;
  Mark(out.start, out.finish);
}

}  // namespace compiler
