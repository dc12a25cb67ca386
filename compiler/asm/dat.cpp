// DAT block assembly: two sweeps over every DAT block. The first defines the
// labels and tolerates forward references; the second lays out the same bytes
// at the same addresses with every value resolved.
#include "compiler/asm/dat.h"

#include <cstring>

#include "compiler/compiler.h"
#include "compiler/const_expr.h"
#include "compiler/elements.h"
#include "compiler/error.h"
#include "compiler/asm/instructions.h"
#include "compiler/messages.h"
#include "compiler/object.h"
#include "compiler/cache/settled_lines.h"
#include "compiler/state.h"
#include "compiler/symbols.h"
#include "compiler/types.h"

namespace compiler {
namespace {

constexpr uint8_t kScopeCount = 32;  // each half of local_scope counts 0 to 31
constexpr uint32_t kHubOffsetMask = 0xFFFFF;
constexpr uint32_t kCogAddressMask = 0xFFF;
constexpr uint32_t kCogShift = 20;

enum : uint8_t { size_byte = 0, size_word = 1, size_long = 2 };

DatState& Dat() { return State().dat; }

// Origins, RES, FIT and repeat counts decide the layout, so both sweeps must
// know them: they never refer forward.
uint32_t ResolveLayoutValue() { return ResolveExp(exp_asm_context, true).value; }

// An optional operand is absent when the line ends here; the end stays unread.
bool AtLineEnd() {
  const bool end = CheckEnd();
  if (end) BackElement();
  return end;
}

void RequireLongAligned(uint32_t address) {
  if (address % 4 != 0) Raise(msg_cog_lut_address_must_be_long_aligned);
}

// ---- labels

void AdvanceLocalScope() {
  std::array<uint8_t, 2>& scope = Dat().local_scope;
  if (++scope[0] < kScopeCount) return;
  scope[0] = 0;
  if (++scope[1] < kScopeCount) return;
  scope[1] = 0;
  Raise(msg_limit_of_1024_dat_symbols_exceeded);
}

bool IsDatLabel(uint8_t type) { return type >= type_dat_byte && type <= type_dat_res; }

// Labels are defined in the first sweep; the second meets them again as known.
void TakeLabel(uint8_t type) {
  if (type == type_undefined) {
    CopyName();
    Dat().label_pending = true;
  } else if (!DatFinalSweep()) {
    Raise(msg_symbol_is_already_defined);
  }
}

// True when the line starts with a label, which has then been read.
bool ReadLabel(const Element& first) {
  if (first.type == type_colon) {
    TakeLabel(FindLocalLabel().type);
    return true;
  }
  if (first.type != type_undefined && !IsDatLabel(first.type)) return false;
  AdvanceLocalScope();  // every global label opens a scope, new or known
  TakeLabel(first.type);
  return true;
}

// ---- data

// After its "[".
uint32_t ReadRepeatCount() {
  const uint32_t count = ResolveLayoutValue();
  ExpectRightB();
  return count;
}

// Each value's reading reads the element after it too: a repeat count's "[",
// a comma or the end.
void AssembleData(uint8_t size_code) {
  Dat().dat_size = size_code;
  DefineDatLabel();
  Element first = GetElement();
  if (first.type == type_end) return;
  const bool integer_only = size_code != size_long;
  for (;;) {
    ElementAhead end;
    const uint32_t value = ResolveDatValueFrom(&first, &end, integer_only);
    Element next = TakeAhead(end);
    const bool repeated = next.type == type_leftb;
    EmitDatItems(repeated ? ReadRepeatCount() : 1, value, 1u << size_code);
    if (repeated) next = GetElement();
    if (next.type != type_comma && next.type != type_end) Raise(msg_expected_comma_or_end_of_line);
    if (next.type == type_end) return;
    first = GetElement();
  }
}

uint32_t FindDatFile(const Filename& file) {
  const CompilerData& data = Data();
  for (uint32_t i = 0; i < data.DatFileCount; ++i)
    if (std::strncmp(data.DatFileNames[i], file.name.data(), kFileNameSlot) == 0) return i;
  Raise(msg_internal_dat_file_not_found);
}

void AssembleFile() {
  Dat().dat_size = size_byte;
  DefineDatLabel();
  Filename file;
  GetFilename(file);
  const CompilerData& data = Data();
  const uint32_t number = FindDatFile(file);
  const uint32_t offset = data.DatFileOffsets[number];
  const uint32_t length = data.DatFileLengths[number];
  // A file the host placed outside DatData cannot be read safely.
  if (offset > kObjCapacity || length > kObjCapacity - offset) Raise(msg_internal);
  for (uint32_t i = 0; i < length; ++i) EmitDatByte(data.DatData[offset + i]);
  ExpectEnd();
}

// ---- directives

void AssembleOrgh() {
  Dat().hub_mode = true;
  if (AtLineEnd()) return;
  const uint32_t origin = ResolveLayoutValue();
  if (origin > kHubLimit) Raise(msg_hub_origin_exceeds_80000_limit);
  if (Data().ObjLength > origin) Raise(msg_hub_origin_already_exceeds_target);
  while (Data().ObjLength < origin) EmitDatByte(0);
}

uint32_t ReadOrgLimit(uint32_t origin) {
  const uint32_t limit = ResolveLayoutValue();
  RequireLongAligned(limit);
  if (origin > limit) Raise(msg_cog_origin_exceeds_limit);
  if (limit > kCogLutLimit) Raise(msg_cog_origin_exceeds_400_limit);
  return limit;
}

void AssembleOrg() {
  uint32_t origin = kCogStartOrg;
  uint32_t limit = kCogRegisterLimit;
  if (!AtLineEnd()) {
    origin = ResolveLayoutValue();
    RequireLongAligned(origin);
    if (origin > kCogLutLimit) Raise(msg_cog_origin_exceeds_400_limit);
    limit = origin >= kCogRegisterLimit ? kCogLutLimit : kCogRegisterLimit;  // LUT code
    if (CheckComma()) limit = ReadOrgLimit(origin);
  }
  DatState& dat = Dat();
  dat.cog_org = origin;
  dat.cog_limit = limit;
  dat.hub_mode = false;
}

void AssembleOrgf() {
  if (Dat().hub_mode) Raise(msg_orgf_is_not_allowed_in_orgh_mode);
  const uint32_t target = ResolveLayoutValue();
  if (target > Dat().cog_limit) Raise(msg_cog_origin_exceeds_limit);
  if (Dat().cog_org > target) Raise(msg_origin_already_exceeds_target);
  while (Dat().cog_org < target) EmitDatByte(0);
}

void AssembleRes() {
  if (Dat().hub_mode) Raise(msg_res_is_not_allowed_in_orgh_mode);
  AlignCogLong();
  DefineDatLabel(true);
  const uint32_t count = AtLineEnd() ? 1 : ResolveLayoutValue();
  // Summed wide: a huge count must not wrap the address back into range.
  const uint64_t end = Dat().cog_org + 4ull * count;
  if (end > Dat().cog_limit) Raise(msg_cog_origin_exceeds_limit);
  Dat().cog_org = static_cast<uint32_t>(end);
}

void AssembleFit() {
  const DatState& dat = Dat();
  const uint32_t fit_default = dat.hub_mode ? kHubLimit : dat.cog_limit / 4;
  const uint32_t limit = AtLineEnd() ? fit_default : ResolveLayoutValue();
  // Outside hub mode the limit counts longs; widened so that it cannot wrap.
  const uint64_t reach = dat.hub_mode ? limit : 4ull * limit;
  if (DatHere() > reach) Raise(msg_origin_exceeds_fit_limit);
}

struct Directive {
  void (*assemble)();
  bool takes_label;
};

// Indexed by the directive's symbol value: ORGH, ORG, ORGF, RES, FIT.
constexpr std::array<Directive, 5> kDirectives{{
    {AssembleOrgh, false},
    {AssembleOrg, false},
    {AssembleOrgf, false},
    {AssembleRes, true},
    {AssembleFit, false},
}};

void AssembleDirective(uint32_t number) {
  if (number >= kDirectives.size()) Raise(msg_internal);
  const Directive& directive = kDirectives[number];
  Dat().dat_size = size_long;
  if (Dat().label_pending && !directive.takes_label) Raise(msg_this_directive_cannot_be_preceded_by_a_symbol);
  directive.assemble();
  ExpectEnd();
}

// ---- lines, blocks and sweeps

// The label stands at the instruction itself: after the padding, before any
// prefix. Defining it cannot change what the first element, a known name, is.
void AssembleInstructionLine(const Element& first) {
  Dat().dat_size = size_long;
  AlignCogLong();
  DefineDatLabel();
  AssembleInstruction(first);
}

// Data and instruction lines without a label may settle in the first sweep.
template <typename Assemble>
void AssembleSettling(bool labelled, SourcePlace start, bool doc_seen, Assemble assemble) {
  if (!labelled) OpenSettledLine(start, doc_seen);
  assemble();
  CloseSettledLine();
}

void AssembleLine(Element first, SourcePlace start, bool doc_seen) {
  Dat().label_pending = false;
  const bool labelled = ReadLabel(first);
  if (labelled) first = GetElement();
  switch (first.type) {
    case type_end:
      return DefineDatLabel();  // a label alone takes the last size
    case type_size:
      return AssembleSettling(labelled, start, doc_seen, [&first] { AssembleData(static_cast<uint8_t>(first.value)); });
    case type_file:
      return AssembleFile();
    case type_asm_dir:
      return AssembleDirective(first.value);
  }
  if (!IsInstructionStart(first)) Raise(msg_expected_a_unique_name_byte_word_long_or_assembly_instruction);
  AssembleSettling(labelled, start, doc_seen, [&first] { AssembleInstructionLine(first); });
}

void AssembleBlock() {
  for (;;) {
    if (PassSettledLine()) continue;
    const SourcePlace start = ReaderPlace();
    const bool doc_seen = DocSeen();
    const Element first = GetElement();
    if (first.type == type_block) return BackElement();
    if (first.end_of_source) return;
    // A blank or comment line settles as it is: all it does is move the reader on.
    if (first.type == type_end) AssembleSettling(false, start, doc_seen, [] {});
    else AssembleLine(first, start, doc_seen);
  }
}

void StartSweep(uint8_t sweep) {
  DatState& dat = Dat();
  dat.dat_sweep = sweep;
  Data().ObjLength = dat.dat_start;
  dat.hub_mode = true;
  dat.cog_org = kCogStartOrg;
  dat.cog_limit = kCogRegisterLimit;
  dat.dat_size = size_byte;
  dat.local_scope = {0, 0};
  dat.label_pending = false;
  StartSettledLines(sweep == 1);
  ResetElement();
}

}  // namespace

void AssembleDat() {
  Dat().dat_start = Data().ObjLength;
  for (uint8_t sweep = 0; sweep < 2; ++sweep) {
    StartSweep(sweep);
    while (FindBlock(block_dat)) AssembleBlock();
  }
}

uint32_t DatHere() { return Dat().hub_mode ? Data().ObjLength : Dat().cog_org; }

bool DatFinalSweep() {
  LineDependsOnSweep();
  return Dat().dat_sweep == 1;
}

namespace {

// Only a name not yet defined makes the sweep matter here.
uint32_t Placeholder(const ExpResult& result) {
  if (!ExpUnresolved()) return result.value;
  LineDependsOnSweep();
  return 0;  // a placeholder never trips a range check
}

uint8_t DatValueFlags() { return Dat().dat_sweep == 1 ? exp_asm_context : exp_asm_context | exp_undefined_ok; }

}  // namespace

uint32_t ResolveDatValueFrom(const Element* first, ElementAhead* end, bool integer_only) {
  return Placeholder(ResolveExpFrom(first, DatValueFlags(), integer_only, end));
}

void EmitDatByte(uint8_t b) {
  EmitByte(b);
  DatState& dat = Dat();
  if (!dat.hub_mode && ++dat.cog_org > dat.cog_limit) Raise(msg_cog_origin_exceeds_limit);
}

// Every byte either lands or raises at the end of the image or of cog memory,
// so even a count of billions ends at once. Items that fit both land at once.
void EmitDatItems(uint32_t count, uint32_t value, uint32_t size) {
  DatState& dat = Dat();
  const uint64_t bytes = uint64_t{count} * size;
  if ((dat.hub_mode || dat.cog_org + bytes <= dat.cog_limit) && EmitItemsWhole(count, value, size)) {
    if (!dat.hub_mode) dat.cog_org += static_cast<uint32_t>(bytes);
    return;
  }
  for (uint32_t item = 0; item < count; ++item)
    for (uint32_t i = 0; i < size; ++i) EmitDatByte(static_cast<uint8_t>(value >> (8 * i)));
}

void EmitDatLong(uint32_t value) { EmitDatItems(1, value, 4); }

void AlignCogLong() {
  while (!Dat().hub_mode && Dat().cog_org % 4 != 0) EmitDatByte(0);
}

void DefineDatLabel(bool res_line) {
  DatState& dat = Dat();
  if (!dat.label_pending) return;
  dat.label_pending = false;
  uint32_t cog = kHubLabelMarker;
  if (!dat.hub_mode) {
    if (dat.cog_org % 4 != 0) Raise(msg_cog_label_must_be_long_aligned);
    cog = dat.cog_org & kCogAddressMask;  // $1000 stores 0
  }
  const uint32_t value = cog << kCogShift | (Data().ObjLength & kHubOffsetMask);
  const uint8_t type = res_line ? uint8_t{type_dat_res} : static_cast<uint8_t>(type_dat_byte + dat.dat_size);
  EnterAndListSymbol(type, value);
}

}  // namespace compiler
