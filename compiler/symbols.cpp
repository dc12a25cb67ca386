// The symbol table: packed entries back to back, first entry of a spelling
// wins. The hash index beside it answers lookups without walking the table.
#include "compiler/symbols.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <optional>

#include "compiler/cache/caches.h"
#include "compiler/error.h"
#include "compiler/messages.h"
#include "compiler/records.h"
#include "compiler/state.h"
#include "compiler/types.h"

namespace compiler {
namespace {

constexpr uint32_t kMaxNameLength = 31;  // the header's 5-bit length field

SymbolState& Table() { return State().symbols; }

using Name = SymbolName;

// Names are short: a plain loop beats a library call on every lookup.
Name NameIn(const std::array<char, 32>& buffer) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(buffer.data());
  uint32_t length = 0;
  while (length < kMaxNameLength && bytes[length] != 0) ++length;
  // The name points into the buffer and is not a copy: after the buffer changes, as when a suffix
  // is appended, it must be taken again.
  return {bytes, length};
}

// Zero takes no bytes at all and 0x1234 takes two. Four is the most, which fits the three header
// bits left above the name length.
uint32_t ValueByteCount(uint32_t value) {
  uint32_t count = 0;
  for (; value != 0; value >>= 8) ++count;
  return count;
}

// An entry is a header byte, the name, the value and a type byte. Header 0x45 means 5 name
// characters and 2 value bytes, so 9 bytes in total.
uint32_t EntrySize(uint32_t offset) {
  uint8_t header = Table().symbol_table[offset];
  return 2 + (header & 0x1F) + (header >> 5);
}

Symbol SymbolAt(uint32_t offset) {
  const uint8_t* entry = &Table().symbol_table[offset];
  uint32_t length = entry[0] & 0x1F;
  uint32_t value_bytes = entry[0] >> 5;
  const uint8_t* value_at = entry + 1 + length;
  uint32_t value = 0;
  // The value is stored high byte first, and the type byte comes right after it.
  for (uint32_t i = 0; i < value_bytes; ++i) value = value << 8 | value_at[i];
  return {value_at[value_bytes], value};
}

// The first entry spelled so: the table walked from the start.
std::optional<uint32_t> WalkedSymbol(Name name) {
  for (uint32_t offset = 0; offset < Table().symbol_fill; offset += EntrySize(offset))
    if (SameName(EntryName(offset), name)) return offset;
  return std::nullopt;
}


void EnterAutoSymbol(const AutoSymbol& row) {
  std::array<char, 32>& name = Table().symbol_name;
  std::strncpy(name.data(), row.name, name.size() - 1);
  // strncpy adds no terminator when the name fills the space it was given.
  name.back() = 0;
  EnterSymbol(row.type, row.value);
}

// Appends the suffix bytes and the terminator after a name of `length` characters.
void AppendSuffix(uint32_t length, std::initializer_list<uint8_t> suffix) {
  std::array<char, 32>& name = ElementName();
  for (uint8_t byte : suffix) name[length++] = static_cast<char>(byte);
  name[length] = 0;
}

Symbol FindObjectMethod() {
  Symbol symbol = FindSymbol();
  if (symbol.type != type_objpub) Raise(msg_expected_a_subroutine_name);
  return symbol;
}

// Hands an object's constant back under the plain constant types, so the caller need not tell it
// from one of its own.
Symbol FindObjectConstant() {
  Symbol symbol = FindSymbol();
  if (symbol.type == type_objcon) return {type_con, symbol.value};
  if (symbol.type == type_objcon_float) return {type_con_float, symbol.value};
  Raise(msg_expected_a_constant_name);
}

}  // namespace

std::optional<uint32_t> FindSymbolOffset(Name name) {
  return Caches().symbol_index ? IndexedSymbol(name) : WalkedSymbol(name);
}

void LoadAutoSymbols() {
  SymbolState& table = Table();
  table.symbol_fill = 0;
  // The index holds offsets into the table, so it must be emptied along with it, before the first
  // new entry is written.
  ClearSymbolIndex();
  for (const AutoSymbol& row : kAutoSymbols) EnterAutoSymbol(row);
}

// Keeps the name apart from the element buffer, which the next element read may overwrite before
// EnterSymbol is called.
void CopyName() {
  Table().symbol_name = ElementName();
  NoteCopiedName();
}

// Does not look for an earlier entry of the same spelling; a duplicate is stored but stays hidden
// behind the first.
void EnterSymbol(uint8_t type, uint32_t value) {
  SymbolState& table = Table();
  Name name = NameIn(table.symbol_name);
  uint32_t value_bytes = ValueByteCount(value);
  // Tested before anything is written and without regard to this entry's size, so the limit has to
  // leave room for the largest one: 2 + 31 + 4 = 37 bytes.
  if (table.symbol_fill > kSymbolTableFullAt) Raise(msg_symbol_table_is_full);
  uint32_t offset = table.symbol_fill;
  uint8_t* entry = &table.symbol_table[offset];
  *entry++ = static_cast<uint8_t>(name.length + 32 * value_bytes);
  entry = std::copy_n(name.bytes, name.length, entry);
  for (uint32_t i = value_bytes; i-- > 0;) *entry++ = static_cast<uint8_t>(value >> (8 * i));
  *entry = type;
  table.symbol_fill += 2 + name.length + value_bytes;
  ++table.generation;
  // The entry must be complete by now, since RecordDeclaration reads its name back from the table.
  IndexSymbol(offset);
  RecordDeclaration(offset, type, value);
}

void EnterAndListSymbol(uint8_t type, uint32_t value) {
  ListSymbol(type, value);
  EnterSymbol(type, value);
}

Symbol FindSymbol() { return FindSymbol(NameIn(ElementName())); }

// An unknown name is no error here: it comes back as type_undefined with value 0, and the caller
// decides whether to raise.
Symbol FindSymbol(SymbolName name) {
  std::optional<uint32_t> offset = FindSymbolOffset(name);
  if (!offset) return {type_undefined, 0};
  return SymbolAt(*offset);
}

// Returns 0 when the next element is not a name. Otherwise the name stays in the element buffer,
// ready for AppendSuffix.
uint32_t ReadSymbolName() {
  GetElement();
  Name name = NameIn(ElementName());
  if (name.length == 0 || !IsWordChar(name.bytes[0])) return 0;
  return name.length;
}

Symbol FindLocalLabel() {
  constexpr uint32_t kMaxLocalLabelLength = 29;  // leaves room for two suffix bytes
  uint32_t length = ReadSymbolName();
  if (length == 0) Raise(msg_expected_a_local_symbol);
  if (length > kMaxLocalLabelLength) Raise(msg_symbol_exceeds_30_characters);
  const std::array<uint8_t, 2>& scope = State().dat.local_scope;
  // Adding one keeps a scope byte of 0 from acting as the terminator. At the longest, 29
  // characters plus 2 suffix bytes put the terminator at index 31, the buffer's last.
  AppendSuffix(length, {static_cast<uint8_t>(scope[0] + 1), static_cast<uint8_t>(scope[1] + 1)});
  RecordUse(NameIn(ElementName()), Data().ErrorStart, Data().ErrorFinish);
  return FindSymbol();
}

Symbol FindObjectSymbol(ObjectSymbolKind kind, uint32_t file_number) {
  uint32_t length = ReadSymbolName();
  bool method = kind == ObjectSymbolKind::method;
  if (length == 0) Raise(method ? msg_expected_a_subroutine_name : msg_expected_a_constant_name);
  AppendSuffix(length, {static_cast<uint8_t>(file_number + 1)});
  // Comes after the suffix is in place, because the table spells the entry with it, while the
  // error marks still give the extent of the bare name in the source.
  RecordUse(NameIn(ElementName()), Data().ErrorStart, Data().ErrorFinish);
  return method ? FindObjectMethod() : FindObjectConstant();
}

// Cuts the table back to an entry boundary. The dropped entries leave the index while the fill
// still covers them, and later entries then reuse their offsets.
void SetSymbolFill(uint32_t fill) {
  SymbolState& table = Table();
  UnindexFrom(fill);
  table.symbol_fill = fill;
  ++table.generation;
}

// The result points into the table, so it lasts until that entry is overwritten.
SymbolName EntryName(uint32_t offset) {
  const uint8_t* entry = &Table().symbol_table[offset];
  return {entry + 1, static_cast<uint32_t>(entry[0] & 0x1F)};
}

}  // namespace compiler
