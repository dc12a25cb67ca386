// The element reader: turns the zero-terminated source into (type, value)
// elements, one per call, and the parse operations built on it.
#include "compiler/elements.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <string_view>

#include "compiler/cache/source_index.h"
#include "compiler/compiler.h"
#include "compiler/error.h"
#include "compiler/floats.h"
#include "compiler/listing.h"
#include "compiler/messages.h"
#include "compiler/operators.h"
#include "compiler/state.h"
#include "compiler/symbol_values.h"
#include "compiler/records.h"
#include "compiler/symbols.h"
#include "compiler/types.h"

namespace compiler {
namespace {

constexpr uint32_t kMaxNameLength = 30;
constexpr uint32_t kNotADigit = 36;
constexpr uint32_t kMaxSignificantDigits = 9;
constexpr int32_t kMaxDecimalExponent = 255;
constexpr int32_t kMinPowerOfTen = -37;
constexpr int32_t kMaxPowerOfTen = 38;

ElementState& Reader() { return State().elements; }
uint8_t At(uint32_t pos) { return Data().Source[pos]; }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

constexpr uint8_t UpperCase(uint8_t c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

// Character tables for the inner loops, made from the rules above.
template <typename Rule>
constexpr std::array<uint8_t, 256> CharacterTable(Rule rule) {
  std::array<uint8_t, 256> table{};
  for (uint32_t c = 0; c < 256; ++c) table[c] = rule(static_cast<uint8_t>(c));
  return table;
}

constexpr std::array<uint8_t, 256> kDigitValues = CharacterTable([](uint8_t c) -> uint8_t {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  return kNotADigit;
});
// A name's characters in upper case; 0 for a character that ends a name.
constexpr std::array<uint8_t, 256> kNameCharacters =
    CharacterTable([](uint8_t c) -> uint8_t { return IsWordChar(c) ? UpperCase(c) : 0; });

uint32_t DigitValue(uint8_t c) { return kDigitValues[c]; }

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
  Reader().at.position = finish;
  return {type, value, false};
}

// The terminating 0 is never passed, so every further read returns it again.
Element EndOfSource(uint32_t pos) {
  Element end = Finish(pos, pos, type_end);
  end.end_of_source = true;
  return end;
}

// Leaves the place of the read about to be skipped for BackElement.
void SaveForBack() {
  ElementState& reader = Reader();
  reader.back_ring[reader.back_index] = {reader.at, ++reader.reads};
  reader.back_index = (reader.back_index + 1) % reader.back_ring.size();
}

// ---- comments

// The end of line that closes a comment starts at the comment's first quote.
Element ReadLineComment(uint32_t start) {
  uint32_t pos = start + 1;
  bool doc = At(pos) == '\'';
  if (doc) {
    Reader().doc_seen = true;
    IndexDocComment(start);
    ++pos;
  }
  for (; At(pos) != 0; ++pos) {
    if (doc && Reader().doc_copy) OutChar(At(pos));
    if (At(pos) == kCr) return Finish(start, pos + 1, type_end);
  }
  return EndOfSource(pos);
}

// Returns the position after the closing "}}"; single braces inside are text.
uint32_t SkipDocBlock(uint32_t pos) {
  Reader().doc_seen = true;
  IndexDocComment(pos);
  pos += 2;
  if (At(pos) == kCr) ++pos;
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
  const uint8_t* const source = Data().Source;
  for (;; ++pos) {
    uint8_t c = source[pos];
    uint32_t digit = DigitValue(c);
    if (digit >= base) {
      if (c == '_') continue;
      break;
    }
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

// The words a scan for designators must look up: CON, VAR, DAT, OBJ, PUB,
// PRI, DEV and FILE.
bool CouldBeDesignator(const std::array<char, 32>& name, uint32_t length) {
  static constexpr std::string_view kWords[] = {"CON", "VAR", "DAT", "OBJ", "PUB", "PRI", "DEV", "FILE"};
  if (length != 3 && length != 4) return false;
  std::string_view spelled(name.data(), length);
  for (std::string_view word : kWords)
    if (spelled == word) return true;
  return false;
}

// A scan for designators asks nothing of other names, and the automatic
// designators come first in the table, so no later entry can change them:
// there other names are left unlooked-up, as undefined.
Element ReadName(uint32_t start) {
  Reader().name_written = true;
  std::array<char, 32>& name = Reader().element_name;
  const uint8_t* const source = Data().Source;
  uint32_t pos = start;
  uint32_t length = 0;
  for (uint8_t c; (c = kNameCharacters[source[pos]]) != 0; ++pos) {
    if (length == kMaxNameLength) Fail(start, pos + 1, msg_symbol_exceeds_30_characters);
    name[length++] = static_cast<char>(c);
  }
  name[length] = 0;
  if (Reader().scanning && !CouldBeDesignator(name, length)) return Finish(start, pos, type_undefined);
  const SymbolName spelled{reinterpret_cast<const uint8_t*>(name.data()), length};
  Symbol symbol = FindSymbol(spelled);
  if (Data().Records) RecordUse(spelled, start, pos);
  return Finish(start, pos, symbol.type, symbol.value);
}

// One character of a string; the first starts at the opening quote, the last
// ends after the closing one.
Element ReadStringChar(uint32_t start, uint32_t pos) {
  uint8_t c = At(pos);
  if (c == '"') Fail(start, pos + 1, msg_empty_string);
  if (c == kCr || c == 0) Fail(start, pos, msg_expected_a_terminating_quote);
  ++pos;
  bool last = At(pos) == '"';
  if (last) ++pos;
  Reader().at.string_state = last ? 0 : 1;
  return Finish(start, pos, type_con, c);
}

Element ContinueString(uint32_t pos) {
  if (Reader().at.string_state == 2) return ReadStringChar(pos, pos);
  Reader().at.string_state = 2;
  return Finish(pos, pos, type_comma);
}

// Longest match first; no operator is longer than two characters.
Element ReadOperator(uint32_t start) {
  Reader().name_written = true;
  std::array<char, 32>& name = Reader().element_name;
  const uint8_t first = At(start), second = At(start + 1);
  name[0] = static_cast<char>(first);
  if (second > ' ') {
    Symbol pair = FindOperator(first, second);
    if (pair.type != type_undefined) {
      name[1] = static_cast<char>(second);
      name[2] = 0;
      return Finish(start, start + 2, pair.type, pair.value);
    }
  }
  name[1] = 0;
  Symbol single = FindOperator(first);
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
  reader.at = {0, 0};
  ForgetRereads(State().rereads);
  ForgetSourceIndexOfOtherText();
}

namespace {

Element ReadElement(uint32_t pos) {
  if (Reader().at.string_state != 0) return ContinueString(pos);
  const uint8_t* const source = Data().Source;
  for (;;) {
    uint8_t c = source[pos];
    if (c == ' ') {  // most of what lies between elements
      ++pos;
      continue;
    }
    if (c > ' ' && c != '{') return ReadToken(pos);
    if (c == 0) return EndOfSource(pos);
    if (c == kCr) return Finish(pos, pos + 1, type_end);
    if (c != '{') {
      ++pos;
      continue;
    }
    uint32_t comment = pos;
    pos = SkipBlockComment(pos);
    if (Data().Records) RecordComment(comment, pos);
  }
}

void SetElementName(const char* name) {
  std::array<char, 32>& element_name = Reader().element_name;
  for (uint32_t i = 0; (element_name[i] = name[i]) != 0; ++i) {
  }
}

// Leaves the reader as a read of every element up to this mark would.
Element JumpTo(const NextMark& next) {
  static constexpr const char* kDesignatorNames[] = {"CON", "VAR", "DAT", "OBJ", "PUB", "PRI", "DEV"};
  ElementState& reader = Reader();
  const SourceMark& mark = *next.mark;
  if (next.doc_between) reader.doc_seen = true;
  reader.at = {mark.before, 0};
  SaveForBack();
  reader.at.position = mark.finish;
  Mark(mark.start, mark.finish);
  if (mark.type == type_end) return {type_end, 0, true};
  SetElementName(mark.type == type_file ? "FILE" : kDesignatorNames[mark.value]);
  return {mark.type, mark.value, false};
}

// Copied documentation must be copied again, so the index is no help then.
std::optional<NextMark> FindIndexed(std::optional<uint8_t> block) {
  if (Reader().doc_copy) return std::nullopt;
  return FindNextMark(Reader().at.position, block);
}

// The element name a read of a name or operator from `start` to `finish` leaves.
void SpellElementName(uint32_t start, uint32_t finish) {
  std::array<char, 32>& name = Reader().element_name;
  const uint8_t* const source = Data().Source;
  for (uint32_t i = 0; i < finish - start; ++i) name[i] = static_cast<char>(UpperCase(source[start + i]));
  name[finish - start] = 0;
}

Element Replay(const RereadRecord& record) {
  ElementState& reader = Reader();
  reader.at = {record.finish, record.string_state_after};
  if (record.names_it) SpellElementName(record.start, record.finish);
  if (record.saw_doc) reader.doc_seen = true;
  Mark(record.start, record.finish);
  return record.element;
}

// `record` is null for a scan, which leaves names unlooked-up: see ReadName.
Element ReadAndKeep(RereadRecord* record) {
  ElementState& reader = Reader();
  const SourcePlace from = reader.at;
  if (record) record->epoch = 0;
  const bool doc_seen_before = reader.doc_seen;
  reader.doc_seen = false;
  reader.name_written = false;
  StartIndexedRead(from);
  const Element e = ReadElement(from.position);
  FinishIndexedRead(from.position, e, Data().ErrorStart, Data().ErrorFinish, reader.at);
  if (record)
    *record = {State().rereads.epoch,
               from.position,
               State().symbols.generation,
               Data().ErrorStart,
               reader.at.position,
               0,
               e,
               from.string_state,
               reader.at.string_state,
               reader.name_written,
               reader.doc_seen};
  reader.doc_seen = reader.doc_seen || doc_seen_before;
  return e;
}

}  // namespace

Element GetElement() {
  ElementState& reader = Reader();
  reader.back_ring[reader.back_index] = {reader.at, ++reader.reads};
  reader.back_index = (reader.back_index + 1) % reader.back_ring.size();
  RereadTable& rereads = State().rereads;
  RereadRecord& record = RecordFor(rereads, reader.at.position);
  if (CanReplay(rereads, record, reader.at.position, reader.at.string_state, State().symbols.generation,
                reader.doc_copy))
    return Replay(record);
  return ReadAndKeep(reader.scanning ? nullptr : &record);
}

void BackElement() {
  ElementState& reader = Reader();
  reader.back_index = (reader.back_index + reader.back_ring.size() - 1) % reader.back_ring.size();
  reader.at = reader.back_ring[reader.back_index].place;
}

SavedReader SaveReader() {
  const ElementState& reader = Reader();
  return {reader.at, reader.back_ring, reader.back_index, reader.reads, Data().ErrorStart, Data().ErrorFinish};
}

namespace {

constexpr uint32_t kBackSlots = std::tuple_size_v<decltype(ElementState::back_ring)>;

// The slots of a ring, oldest first.
std::array<uint32_t, kBackSlots> WritingOrder(const decltype(ElementState::back_ring)& ring) {
  std::array<uint32_t, kBackSlots> order;
  for (uint32_t i = 0; i < kBackSlots; ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&ring](uint32_t a, uint32_t b) { return ring[a].stamp < ring[b].stamp; });
  return order;
}

}  // namespace

// Restored slots are stamped anew, in their order, as if written now.
void RestoreReader(const SavedReader& saved) {
  ElementState& reader = Reader();
  reader.at = saved.at;
  reader.back_ring = saved.back_ring;
  for (uint32_t i : WritingOrder(saved.back_ring)) reader.back_ring[i].stamp = ++reader.reads;
  reader.back_index = saved.back_index;
  Mark(saved.error_start, saved.error_finish);
}

void RepeatReads(const SavedReader& before, const SavedReader& after) {
  ElementState& reader = Reader();
  uint32_t shift = (reader.back_index + kBackSlots - before.back_index) % kBackSlots;
  for (uint32_t i : WritingOrder(after.back_ring)) {
    if (after.back_ring[i].stamp <= before.reads) continue;
    BackSlot& slot = reader.back_ring[(i + shift) % kBackSlots];
    slot = after.back_ring[i];
    slot.stamp = ++reader.reads;
  }
  reader.back_index = static_cast<uint8_t>((after.back_index + shift) % kBackSlots);
  reader.at = after.at;
  Mark(after.error_start, after.error_finish);
}

SourcePlace ReaderPlace() { return Reader().at; }

uint32_t ReaderPosition() { return Reader().at.position; }

void SeekReader(SourcePlace place) { Reader().at = place; }

namespace {

uint32_t ColumnAt(uint32_t at) {
  uint32_t line = at;
  bool tabs = false;
  for (; line > 0 && At(line - 1) != kCr; --line) tabs |= At(line - 1) == '\t';
  if (!tabs) return at - line + 1;
  int count = 0;
  for (uint32_t pos = line; pos < at; ++pos) count = NextColumn(count, At(pos));
  return static_cast<uint32_t>(count) + 1;
}

}  // namespace

// Statements ask for the column of each line's first element in every run of
// their blocks: the record of the read that found the element keeps it.
uint32_t ElementColumn() {
  uint32_t at = Data().ErrorStart;
  const ElementState& reader = Reader();
  SourcePlace from = reader.back_ring[(reader.back_index + kBackSlots - 1) % kBackSlots].place;
  RereadTable& rereads = State().rereads;
  RereadRecord& record = RecordFor(rereads, from.position);
  if (!CanReplay(rereads, record, from.position, from.string_state, State().symbols.generation, false) ||
      record.start != at)
    return ColumnAt(at);
  if (record.column == 0) record.column = ColumnAt(at);
  return record.column;
}

std::array<char, 32>& ElementName() { return Reader().element_name; }

void SetDocCopy(bool copy) { Reader().doc_copy = copy; }

void ClearDocSeen() { Reader().doc_seen = false; }

bool DocSeen() { return Reader().doc_seen; }

namespace {

// Reads on to the element `wanted` accepts, or to the end of the source.
template <typename Wanted>
Element ScanFor(Wanted wanted) {
  struct Scanning {
    Scanning() { Reader().scanning = true; }
    ~Scanning() { Reader().scanning = false; }
  } scanning;
  for (;;) {
    Element e = GetElement();
    if (e.end_of_source || wanted(e)) return e;
  }
}

}  // namespace

bool FindBlock(uint8_t block) {
  if (std::optional<NextMark> next = FindIndexed(block)) {
    if (JumpTo(*next).end_of_source) return false;
  } else if (ScanFor([block](const Element& e) { return e.type == type_block && e.value == block; }).end_of_source) {
    return false;
  }
  if (ElementColumn() != 1) Raise(msg_block_designator_must_be_in_first_column);
  return true;
}

Element FindFileOrBlock() {
  if (std::optional<NextMark> next = FindIndexed(std::nullopt)) return JumpTo(*next);
  return ScanFor([](const Element& e) { return e.type == type_block || e.type == type_file; });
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
