// The scans of DEV, CON, OBJ and VAR blocks, the FILE names of DAT blocks, and
// the clock check.
#include "compiler/blocks.h"

#include <bit>
#include <cstring>

#include "compiler/const_expr.h"
#include "compiler/elements.h"
#include "compiler/error.h"
#include "compiler/messages.h"
#include "compiler/lumo/methods.h"
#include "compiler/object.h"
#include "compiler/state.h"
#include "compiler/symbols.h"
#include "compiler/types.h"

namespace compiler {
namespace {

// Walks the source for one kind of block at a time and records what the blocks declare: constants,
// file names, object entries and the variable layout. Each scan resets the reader and lets
// FindBlock go from block to block; the designator that ends a block is put back so that FindBlock
// sees it. Results go into the shared Data() and State().blocks, and errors leave through Raise.
// ScanCon has a first pass that tolerates undefined names and a second that does not. Object
// counts, array sizes and the clock check use constants, so the CON scans have to come before
// them.
inline constexpr uint32_t kMaxObjCount = 255;
inline constexpr uint32_t kDefaultClockFreq = 12000000;
inline constexpr uint32_t kRcSlowClockFreq = 20000;
// Eleven bits, 0x7FF: bits 0 and 1 for the RC modes, 2 to 5 for the oscillator and 6 to 10 for the
// PLL factor.
inline constexpr uint32_t kMaxClockMode = 2047;

// ---- shared by the block scans

// Reads the first element of the block's next non-blank line; false when a
// block designator (left to be read again) or the end of the source ends it.
bool NextBlockLine(Element& first) {
  for (;;) {
    first = GetElement();
    if (first.type == type_block) {
      // Without this the caller's FindBlock would start behind the designator and miss a block of
      // the same kind that follows directly.
      BackElement();
      return false;
    }
    if (first.type != type_end) return true;
    // The end of the source also arrives as type_end, so without this test it would pass for a
    // blank line and the loop would read on.
    if (first.end_of_source) return false;
  }
}

// One list of distinct file names; the extents are optional.
template <typename Slots>
struct NameList {
  Slots& names;
  uint32_t& count;
  // Null when the list keeps no extents; finish is used only when start is set, so the two go
  // together.
  uint32_t* start;
  uint32_t* finish;
  uint32_t limit;
  const char* full_message;
};

// The file's number in the list, appending it when new.
template <typename Slots>
uint32_t EnterFileName(NameList<Slots> list, const Filename& file) {
  for (uint32_t i = 0; i < list.count; ++i)
    if (std::strcmp(&list.names[i][0], file.name.data()) == 0) return i;
  // Tested after the search, so a full list still accepts a name it already holds.
  if (list.count == list.limit) Raise(list.full_message);
  uint32_t number = list.count++;
  // The extra byte copies the terminating zero that strcmp relies on.
  std::memcpy(&list.names[number][0], file.name.data(), file.length + 1);
  if (list.start) {
    list.start[number] = file.start;
    list.finish[number] = file.finish;
  }
  return number;
}

// ---- DEV

NameList<decltype(DevFileList::names)> DevList(DevFileList& list, const char* full_message) {
  return {list.names, list.count, list.start.data(), list.finish.data(), kMaxDevFiles, full_message};
}

void ScanDevLine(const Element& first) {
  BlockState& blocks = State().blocks;
  if (first.type != type_precompile && first.type != type_archive) Raise(msg_expected_precompile_or_archive);
  Filename file;
  GetFilename(file);
  if (first.type == type_precompile)
    EnterFileName(DevList(blocks.precompile, msg_limit_of_32_unique_precompile_files_exceeded), file);
  else EnterFileName(DevList(blocks.archive, msg_limit_of_32_unique_archive_files_exceeded), file);
  ExpectEnd();
}

// ---- CON

struct ConScan {
  ConPass pass;
  uint8_t flags;  // for the resolver: pass 1 lets names stay undefined
  // False after a # or step expression that could not be resolved; enumerated names that follow
  // then stay undefined in this pass.
  bool enum_valid;
  uint32_t enum_counter;
};

// The name an item defines, as it read before the item was evaluated.
struct ConTarget {
  Symbol symbol;  // type_undefined for a new name, else the constant pass 1 defined
  uint32_t start;
  uint32_t finish;
};

void EnterConstant(uint8_t type, uint32_t value) {
  EnterAndListSymbol(type, value);
  AddPubConName();
  // A tag byte, 0x10 for an integer or 0x11 for a float, precedes the value, which goes out low
  // byte first: 0x12345678 becomes 78 56 34 12.
  AddPubConByte(type == type_con ? 0x10 : 0x11);
  for (int shift = 0; shift < 32; shift += 8) AddPubConByte(static_cast<uint8_t>(value >> shift));
}

// Defines a new name, or in pass 2 checks a name pass 1 defined against its
// value evaluated again.
void DefineConstant(const ConTarget& target, uint32_t value, bool is_float) {
  uint8_t type = is_float ? type_con_float : type_con;
  if (target.symbol.type == type_undefined) {
    EnterConstant(type, value);
    return;
  }
  // Catches a double definition that pass 1 could not see. With A = B, A = 5 and B = 6, pass 1
  // skips the first line and sets A to 5; pass 2 evaluates that line to 6 and raises.
  if (target.symbol.type != type || target.symbol.value != value) {
    // The reader has moved on through the expression, so the error extent is set back to the name.
    Data().ErrorStart = target.start;
    Data().ErrorFinish = target.finish;
    Raise(msg_symbol_is_already_defined);
  }
}

void Enumerate(ConScan& scan, const ConTarget& target, uint32_t step) {
  if (!scan.enum_valid) return;
  // The name takes the counter before the step is added: #4, A, B[2], C gives A 4, B 5 and C 7.
  DefineConstant(target, scan.enum_counter, false);
  scan.enum_counter += step;
}

void SetEnumeration(ConScan& scan) {
  ExpResult counter = ResolveExp(scan.flags, true);
  scan.enum_valid = !ExpUnresolved();
  scan.enum_counter = counter.value;
}

void ScanConAssignment(const ConScan& scan, const ConTarget& target) {
  ExpResult result = ResolveExp(scan.flags, false);
  if (!ExpUnresolved()) DefineConstant(target, result.value, result.is_float);
}

void ScanConStep(ConScan& scan, const ConTarget& target) {
  ExpResult step = ResolveExp(scan.flags, true);
  bool unresolved = ExpUnresolved();
  ExpectRightB();
  if (unresolved) scan.enum_valid = false;
  else Enumerate(scan, target, step.value);
}

void ScanConName(ConScan& scan, const Element& name) {
  bool redefinable = scan.pass == ConPass::second && (name.type == type_con || name.type == type_con_float);
  if (name.type != type_undefined && !redefinable) Raise(msg_expected_a_unique_constant_name_or_pound);
  ConTarget target{{name.type, name.value}, Data().ErrorStart, Data().ErrorFinish};
  // The name is kept now because what follows it, perhaps a whole expression, is read before the
  // name is entered.
  CopyName();
  Element next = GetElement();
  switch (next.type) {
    case type_equal:
      ScanConAssignment(scan, target);
      break;
    case type_leftb:
      ScanConStep(scan, target);
      break;
    case type_comma:
    case type_end:
      // Left for GetCommaOrEnd in ScanConBlock, which decides by it whether the line has another
      // item.
      BackElement();
      Enumerate(scan, target, 1);
      break;
    default:
      Raise(msg_expected_equal_leftb_comma_or_end_of_line);
  }
}

// One item; false when a block designator stands in its place.
bool ScanConItem(ConScan& scan) {
  Element first = GetElement();
  if (first.type == type_block) {
    BackElement();
    return false;
  }
  if (first.type == type_pound) SetEnumeration(scan);
  else ScanConName(scan, first);
  return true;
}

void ScanConBlock(ConScan& scan) {
  // Each block counts from 0 again, even when an unresolved # had stopped the enumeration in the
  // block before.
  scan.enum_valid = true;
  scan.enum_counter = 0;
  Element first;
  while (NextBlockLine(first)) {
    BackElement();
    while (ScanConItem(scan) && GetCommaOrEnd()) {
    }
  }
}

// ---- OBJ

uint32_t ReadObjCount() {
  if (!CheckLeftB()) return 1;
  uint32_t count = ResolveExp(0, true).value;
  // A negative count is a huge unsigned number here and fails the upper bound.
  if (count < 1 || count > kMaxObjCount) Raise(msg_object_count_must_be_from_1_to_255);
  ExpectRightB();
  return count;
}

uint32_t EnterObjFile(const Filename& file) {
  CompilerData& data = Data();
  NameList<decltype(data.ObjFileNames)> list{data.ObjFileNames,     data.ObjFileCount,
                                             data.ObjFileNameStart, data.ObjFileNameFinish,
                                             kMaxObjFiles,          msg_limit_of_32_unique_objects_exceeded};
  return EnterFileName(list, file);
}

// One object-table long per instance, holding the file number until the
// sub-objects are placed.
void EmitObjEntries(uint32_t count, uint32_t file_number) {
  for (uint32_t i = 0; i < count; ++i) {
    if (Data().ObjLength >= kMethodTableLimit) Raise(msg_limit_of_256_subroutines_objects_exceeded);
    EmitLong(file_number);
  }
  State().blocks.obj_instance_count += count;
}

void ScanObjLine(const Element& name) {
  if (name.type != type_undefined) Raise(msg_expected_a_unique_object_name);
  CopyName();
  uint32_t count = ReadObjCount();
  ExpectColon();
  Filename file;
  GetFilename(file);
  uint32_t file_number = EnterObjFile(file);
  // Combines the table index of the first instance with the file number: for ObjLength 8 and file
  // 3 the value is 8 / 4 + 256 * 3 = 770. It must be taken before EmitObjEntries extends the
  // table.
  EnterAndListSymbol(type_obj, Data().ObjLength / 4 + 256 * file_number);
  EmitObjEntries(count, file_number);
  ExpectEnd();
}

// ---- DAT

void ScanDatBlockFiles() {
  CompilerData& data = Data();
  NameList<decltype(data.DatFileNames)> list{
      data.DatFileNames, data.DatFileCount, nullptr, nullptr, kMaxDatFiles, msg_limit_of_32_unique_dat_files_exceeded};
  for (;;) {
    Element element = FindFileOrBlock();
    if (element.type == type_block) {
      BackElement();
      return;
    }
    if (element.end_of_source) return;
    if (element.type == type_file) {
      Filename file;
      GetFilename(file);
      EnterFileName(list, file);
    }
  }
}

// ---- VAR

void CheckVarSpace(uint32_t size) {
  if (size > kVarSpaceLimit) Raise(msg_too_much_variable_space_is_declared);
}

// The multiple must not be 0. RoundUp(13, 4) is 16 / 4 * 4 = 16, and an exact multiple stays as it
// is.
uint32_t RoundUp(uint32_t value, uint32_t multiple) { return (value + multiple - 1) / multiple * multiple; }

uint32_t ReadVarCount() {
  if (!CheckLeftB()) return 1;
  uint32_t count = ResolveExp(0, true).value;
  // Bounds the bare count before ScanVariable shifts it; 0x40000001 longs would wrap to 4 bytes
  // and slip through the later check.
  CheckVarSpace(count);
  ExpectRightB();
  return count;
}

void ScanVariable(uint32_t size_code) {
  if (GetElement().type != type_undefined) Raise(msg_expected_a_unique_variable_name);
  CopyName();
  uint32_t count = ReadVarCount();
  uint32_t& var_size = State().blocks.var_size;
  // Copied before the addition, because var_size is a reference to the running total.
  uint32_t offset = var_size;
  var_size += count << size_code;
  CheckVarSpace(var_size);
  // Needs the byte, word and long variable types to have consecutive codes in that order.
  EnterAndListSymbol(type_var_byte + size_code, offset);
}

void ScanVarLine(const Element& size) {
  if (size.type != type_size) Raise(msg_expected_byte_word_or_long);
  uint32_t& var_size = State().blocks.var_size;
  // Aligning once per line is enough, since the variables on it share one size. With 5 bytes used,
  // a LONG line starts at offset 8.
  var_size = RoundUp(var_size, 1u << size.value);
  do {
    ScanVariable(size.value);
  } while (GetCommaOrEnd());
}

// ---- clock

// Places the error extent for the clock checks: empty, at the first CON
// designator when there is one.
void PlaceClockErrorExtent() {
  ResetElement();
  if (FindBlock(block_con)) Data().ErrorFinish = Data().ErrorStart;
}

Symbol FindNamedSymbol(const char* name) {
  std::array<char, 32>& element_name = ElementName();
  // Overwrites the shared element name, so the name last read is lost; the new one must fit in 32
  // bytes with its zero.
  std::memcpy(element_name.data(), name, std::strlen(name) + 1);
  return FindSymbol();
}

bool Defined(const Symbol& symbol) { return symbol.type != type_undefined; }

Symbol FindClockSymbol(const char* name) {
  Symbol symbol = FindNamedSymbol(name);
  if (Defined(symbol) && symbol.type != type_con)
    Raise(msg_symbols_clkmode_clkfreq_xinfreq_can_only_be_used_as_integer_constants);
  return symbol;
}

// RCFAST (bit 0) keeps the defaults; RCSLOW alone runs at 20 kHz.
void CompileRcClock(uint32_t mode, bool has_freq) {
  if (mode & 0x7FC) Raise(msg_invalid_clkmode_specified);
  if (has_freq) Raise(msg_clkfreq_xinfreq_not_allowed_with_rcfast_rcslow);
  // Modes 1 and 3 end here with the defaults that CheckClock has set; only mode 2 goes on.
  if (mode & 1) return;
  Data().ClockMode = 0x01;
  Data().ClockFreq = kRcSlowClockFreq;
}

// One oscillator mode (bits 2..5) and at most one PLL factor (bits 6..10).
void CompileCrystalClock(uint32_t mode, const Symbol& clkfreq, const Symbol& xinfreq) {
  uint32_t oscillator = (mode >> 2) & 0xF;
  uint32_t pll = (mode >> 6) & 0x1F;
  if (!std::has_single_bit(oscillator) || (pll && !std::has_single_bit(pll))) Raise(msg_invalid_clkmode_specified);
  uint32_t pll_shift = pll ? std::countr_zero(pll) : 0;
  // The oscillator bit gives 0x22, 0x2A, 0x32 or 0x3A, and a PLL bit adds 0x41 to 0x45. For mode
  // 0x408 the oscillator is 2 and the PLL 16, so 0x2A + 0x41 + 4 makes 0x6F.
  uint32_t clock_mode = 0x22 + 8 * std::countr_zero(oscillator);
  if (pll) clock_mode += 0x41 + pll_shift;
  Data().ClockMode = static_cast<uint8_t>(clock_mode);
  if (!Defined(clkfreq) && !Defined(xinfreq)) Raise(msg_clkfreq_or_xinfreq_must_be_specified);
  // _CLKFREQ is taken as the final frequency, while _XINFREQ is multiplied by the PLL factor:
  // 5000000 with a shift of 4 gives 80000000.
  Data().ClockFreq = Defined(clkfreq) ? clkfreq.value : xinfreq.value << pll_shift;
}

void CompileClock() {
  Symbol mode = FindClockSymbol("_CLKMODE");
  Symbol clkfreq = FindClockSymbol("_CLKFREQ");
  Symbol xinfreq = FindClockSymbol("_XINFREQ");
  bool has_freq = Defined(clkfreq) || Defined(xinfreq);
  if (!Defined(mode) && !has_freq) return;
  if (!Defined(mode)) Raise(msg_clkfreq_xinfreq_specified_without_clkmode);
  if (Defined(clkfreq) && Defined(xinfreq)) Raise(msg_either_clkfreq_or_xinfreq_must_be_specified_but_not_both);
  if (mode.value < 1 || mode.value > kMaxClockMode) Raise(msg_invalid_clkmode_specified);
  // Either RC bit selects the RC path, which then rejects oscillator and PLL bits in the same
  // mode.
  if (mode.value & 3) CompileRcClock(mode.value, has_freq);
  else CompileCrystalClock(mode.value, clkfreq, xinfreq);
}

void CheckDebugSymbol() {
  Symbol debug = FindNamedSymbol("_DEBUG");
  if (Defined(debug) && debug.type != type_con) Raise(msg_symbol_debug_can_only_be_used_as_an_integer_constant);
}

}  // namespace

void ScanDev() {
  BlockState& blocks = State().blocks;
  blocks.precompile.count = 0;
  blocks.archive.count = 0;
  ResetElement();
  Element first;
  while (FindBlock(block_dev))
    while (NextBlockLine(first)) ScanDevLine(first);
}

void ScanCon(ConPass pass) {
  ConScan scan{pass, static_cast<uint8_t>(pass == ConPass::first ? exp_undefined_ok : 0), true, 0};
  ResetElement();
  while (FindBlock(block_con)) ScanConBlock(scan);
}

void ScanObj() {
  BlockState& blocks = State().blocks;
  // Noted before the first entry is emitted, so it marks where the object entries begin behind
  // what the table already holds.
  blocks.obj_table_start = Data().ObjLength;
  blocks.obj_instance_count = 0;
  Data().ObjFileCount = 0;
  ResetElement();
  Element first;
  while (FindBlock(block_obj))
    while (NextBlockLine(first)) ScanObjLine(first);
}

void ScanDatFiles() {
  Data().DatFileCount = 0;
  ResetElement();
  while (FindBlock(block_dat)) ScanDatBlockFiles();
}

void ScanVar() {
  uint32_t& var_size = State().blocks.var_size;
  var_size = 0;
  ResetElement();
  Element first;
  while (FindBlock(block_var))
    while (NextBlockLine(first)) ScanVarLine(first);
  var_size = RoundUp(var_size, 32);
  // Rounding changes the total, so the limit is applied to the final size as well.
  CheckVarSpace(var_size);
}

void CheckClock() {
  PlaceClockErrorExtent();
  // Set before CompileClock, which returns early and leaves these defaults in place when the
  // program defines no clock constants.
  Data().ClockMode = 0;
  Data().ClockFreq = kDefaultClockFreq;
  CompileClock();
  CheckDebugSymbol();
}

}  // namespace compiler
