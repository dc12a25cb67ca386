// The output channel and the listing and documentation texts.
#include "compiler/listing.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "compiler/compiler.h"
#include "compiler/error.h"
#include "compiler/messages.h"
#include "compiler/state.h"
#include "compiler/types.h"

namespace compiler {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr uint32_t kDumpRun = 16;
constexpr uint32_t kUnitBytes = 16;
constexpr uint32_t kUnitFieldMask = 0x1FFF;

// The two digits of every byte.
constexpr std::array<std::array<uint8_t, 2>, 256> kHexPairs = [] {
  std::array<std::array<uint8_t, 2>, 256> pairs{};
  for (uint32_t b = 0; b < 256; ++b) pairs[b] = {uint8_t(kHexDigits[b >> 4]), uint8_t(kHexDigits[b & 0xF])};
  return pairs;
}();

// Text is composed in place and handed to the channel a line or a field at a
// time; each Put writes at `at` and returns the end.
template <int kDigits>
uint8_t* PutHex(uint8_t* at, uint32_t value) {
  if constexpr (kDigits % 2 == 1) *at++ = kHexDigits[(value >> 4 * (kDigits - 1)) & 0xF];
  for (int shift = 8 * (kDigits / 2 - 1); shift >= 0; shift -= 8)
    at = std::copy_n(kHexPairs[(value >> shift) & 0xFF].data(), 2, at);
  return at;
}

uint8_t* PutText(uint8_t* at, const char* text) {
  while (*text) *at++ = uint8_t(*text++);
  return at;
}

// What the channel takes whole when it has room; when it has not, byte by
// byte, so that it fills up to its limit before it fails.
void OutBytes(const uint8_t* bytes, uint32_t count) {
  OutputState& out = State().output;
  if (out.out_limit - out.out_length < count) {
    for (uint32_t i = 0; i < count; ++i) OutChar(bytes[i]);
    return;
  }
  if (out.keep) std::memcpy(out.out_buffer + out.out_length, bytes, count);
  out.out_length += count;
}

// Text the channel would only count is not composed: true when `count` bytes
// have been counted in its place.
bool CountedOnly(uint32_t count) {
  OutputState& out = State().output;
  if (out.keep) return false;
  if (out.out_limit - out.out_length < count) Raise(msg_list_is_too_large);
  out.out_length += count;
  return true;
}

template <int kDigits>
void OutHex(uint32_t value) {
  uint8_t text[kDigits];
  OutBytes(text, uint32_t(PutHex<kDigits>(text, value) - text));
}

// --- Listing -----------------------------------------------------------------

void WriteSummary() {
  const CompilerData& data = Data();
  OutCR();
  OutText("OBJ bytes: ");
  OutDec(data.ObjLength);
  OutCR();
  OutCR();
  OutText("_CLKMODE: ");
  OutHex2(data.ClockMode);
  OutCR();
  OutText("_CLKFREQ: ");
  OutHex8(data.ClockFreq);
  OutCR();
  OutCR();
}

// The offset and dash, a hex column per byte and one more, the characters, CR.
constexpr uint32_t DumpLineLength(uint32_t count) { return 6 + 3 * (kDumpRun + 1) + count + 1; }

void WriteDumpLine(uint32_t offset, uint32_t count) {
  if (CountedOnly(DumpLineLength(count))) return;
  const uint8_t* bytes = Data().Obj + offset;
  uint8_t line[DumpLineLength(kDumpRun)];
  uint8_t* at = PutHex<5>(line, offset);
  *at++ = '-';
  for (uint32_t i = 0; i < count; ++i) {
    *at++ = ' ';
    at = PutHex<2>(at, bytes[i]);
  }
  at = std::fill_n(at, 3 * (kDumpRun + 1 - count), ' ');
  for (uint32_t i = 0; i < count; ++i) *at++ = bytes[i] >= 32 && bytes[i] <= 126 ? bytes[i] : '.';
  *at++ = kCr;
  OutBytes(line, uint32_t(at - line));
}

void WriteDump() {
  uint32_t length = Data().ObjLength;
  for (uint32_t offset = 0; offset < length; offset += kDumpRun)
    WriteDumpLine(offset, length - offset < kDumpRun ? length - offset : kDumpRun);
}

// --- Documentation -----------------------------------------------------------

bool IsBlank(uint8_t c) { return c == ' ' || c == '\t'; }
bool EndsLine(uint8_t c) { return c == kCr || c == 0; }

uint32_t SkipBlanks(uint32_t pos) {
  while (IsBlank(Data().Source[pos])) ++pos;
  return pos;
}

struct Extent {
  uint32_t start;
  uint32_t finish;
};

// Reads the element after a PUB designator; the reader then goes on after it.
Extent ReadMethodName() {
  GetElement();
  return {Data().ErrorStart, Data().ErrorFinish};
}

// Hands every character of the signature line to put, read from the source
// text so that the name keeps its case.
template <typename Put>
void ForEachSignatureChar(Extent name, Put put) {
  const uint8_t* source = Data().Source;
  for (uint32_t i = name.start; i < name.finish; ++i) put(source[i]);
  uint32_t pos = SkipBlanks(name.finish);
  if (source[pos] == '(') {
    for (; !EndsLine(source[pos]); ++pos) {
      if (IsBlank(source[pos])) continue;
      put(source[pos]);
      if (source[pos] == ',') put(' ');
      if (source[pos] == ')') break;
    }
    if (source[pos] == ')') pos = SkipBlanks(pos + 1);
  }
  if (source[pos] != ':') return;
  put(' ');
  put(':');
  put(' ');
  pos = SkipBlanks(pos + 1);
  if (EndsLine(source[pos])) return;
  put(source[pos]);
  for (++pos; IsWordChar(source[pos]); ++pos) put(source[pos]);
}

void WritePubLine(Extent name) {
  OutText("PUB  ");
  ForEachSignatureChar(name, OutChar);
  OutCR();
}

uint32_t PubLineLength(Extent name) {
  uint32_t length = 5;
  ForEachSignatureChar(name, [&length](uint8_t) { ++length; });
  return length;
}

// Passes the blank and comment lines at the head; returns where the body starts.
uint32_t SkipHeadLines() {
  Element element;
  do element = GetElement();
  while (element.type == type_end && !element.end_of_source);
  return Data().ErrorStart;
}

void WriteInterfaceHeader() {
  OutText("Object \"");
  OutName(Data().SourceFileName, kFileNameSlot);
  OutText("\" Interface:");
  OutCR();
  OutCR();
}

void WriteInterfaceList(uint32_t body_start) {
  SeekReader({body_start, 0});
  while (FindBlock(block_pub)) WritePubLine(ReadMethodName());
}

void WriteSizeLine(const char* caption, uint32_t bytes) {
  OutText(caption);
  OutDec(bytes / 4);
  OutText(" Longs");
  OutCR();
}

// An assembly-only image has no file header to take the sizes from.
void WriteSizes() {
  const CompilerData& data = Data();
  uint32_t code_bytes = data.ObjLength;
  uint32_t var_bytes = State().blocks.var_size;
  if (!data.DatOnly) {
    code_bytes = ((data.Obj[2] | data.Obj[3] << 8) & kUnitFieldMask) * kUnitBytes;
    var_bytes = ((data.Obj[0] | data.Obj[1] << 8) & kUnitFieldMask) * kUnitBytes;
  }
  OutCR();
  WriteSizeLine("Program:  ", code_bytes);
  WriteSizeLine("Variable: ", var_bytes);
}

// With doc_copy set, the comments after each PUB follow its heading.
void WriteDetails(uint32_t body_start) {
  SeekReader({body_start, 0});
  while (FindBlock(block_pub)) {
    Extent name = ReadMethodName();
    OutCR();
    for (uint32_t i = PubLineLength(name); i > 0; --i) OutChar('_');
    OutCR();
    WritePubLine(name);
  }
}

}  // namespace

void SetOutput(uint8_t* buffer, uint32_t limit, bool keep) { State().output = {buffer, limit, 0, keep}; }

void OutChar(uint8_t c) {
  OutputState& out = State().output;
  if (out.out_length >= out.out_limit) Raise(msg_list_is_too_large);
  if (out.keep) out.out_buffer[out.out_length] = c;
  ++out.out_length;
}

void OutCR() { OutChar(kCr); }

void OutText(const char* text) { OutBytes(reinterpret_cast<const uint8_t*>(text), uint32_t(std::strlen(text))); }

void OutName(const char* name, uint32_t slot_size) {
  OutBytes(reinterpret_cast<const uint8_t*>(name), uint32_t(strnlen(name, slot_size)));
}

void OutHex2(uint32_t value) { OutHex<2>(value); }
void OutHex5(uint32_t value) { OutHex<5>(value); }
void OutHex8(uint32_t value) { OutHex<8>(value); }

// Six digit places with a separator place after the thousands digit; leading
// zeros and a separator that follows only them are spaces.
void OutDec(uint32_t value) {
  static constexpr uint32_t kPlaces[] = {100000, 10000, 1000, 100, 10};
  uint8_t text[7];
  uint8_t* at = text;
  bool digit_written = false;
  for (uint32_t place : kPlaces) {
    uint32_t digit = value / place % 10;
    digit_written = digit_written || digit != 0;
    *at++ = digit_written ? uint8_t('0' + digit) : ' ';
    if (place == 1000) *at++ = digit_written ? ',' : ' ';
  }
  *at++ = uint8_t('0' + value % 10);
  OutBytes(text, uint32_t(at - text));
}

void ListSymbol(uint8_t type, uint32_t value) {
  static constexpr char kType[] = "TYPE: ";
  static constexpr char kValue[] = "   VALUE: ";
  static constexpr char kName[] = "   NAME: ";
  constexpr uint32_t kFixedLength = sizeof kType - 1 + 2 + sizeof kValue - 1 + 8 + sizeof kName - 1 + 1;
  const auto& name = State().symbols.symbol_name;
  const uint32_t name_length = uint32_t(strnlen(name.data(), name.size()));
  if (CountedOnly(kFixedLength + name_length)) return;
  uint8_t line[kFixedLength + sizeof name];
  uint8_t* at = PutHex<2>(PutText(line, kType), type);
  at = PutHex<8>(PutText(at, kValue), value);
  at = std::copy_n(name.data(), name_length, PutText(at, kName));
  *at++ = kCr;
  OutBytes(line, uint32_t(at - line));
}

void WriteListing() {
  WriteSummary();
  WriteDump();
}

void WriteDocumentation() {
  ResetElement();
  ClearDocSeen();
  SetDocCopy(true);
  uint32_t body_start = SkipHeadLines();
  if (DocSeen()) OutCR();
  SetDocCopy(false);
  WriteInterfaceHeader();
  WriteInterfaceList(body_start);
  WriteSizes();
  SetDocCopy(true);
  if (DocSeen()) WriteDetails(body_start);
}

}  // namespace compiler
