// The instruction encoder. An instruction row gives the opcode, the allowed
// effects and the operand class; one small encoder per class reads the
// operands into the long being built.
#include "compiler/asm/instructions.h"

#include <array>
#include <optional>

#include "compiler/const_expr.h"
#include "compiler/asm/dat.h"
#include "compiler/error.h"
#include "compiler/messages.h"
#include "compiler/operators.h"
#include "compiler/state.h"
#include "compiler/symbol_values.h"
#include "compiler/types.h"

namespace compiler {
namespace {

constexpr uint32_t kConditionMask = 0xF0000000;
constexpr uint32_t kConditionShift = 28;
constexpr uint32_t kNoCondition = 0xF0000000;
constexpr uint32_t kOpcodeShift = 19;
constexpr uint32_t kFieldMask = 0x1FF;  // D, S and the 9-bit opcode
constexpr uint32_t kDShift = 9;
constexpr uint32_t kImmediateS = 1u << 18;  // I
constexpr uint32_t kImmediateD = 1u << 19;  // L
constexpr uint32_t kRelative = 1u << 20;    // R of the address form
constexpr uint32_t kAddressMask = 0xFFFFF;
constexpr uint32_t kPointerSelectShift = 21;  // W of LOC and CALLD
constexpr uint32_t kEffectShift = 19;
constexpr uint32_t kSelectorShift = 19;
constexpr uint32_t kAugmentShift = 9;  // a prefix carries bits 31..9

constexpr OperandClass kFirstSubOpcodeClass = OperandClass::reg_only;

constexpr uint32_t kSharedOpcode = 0x1AC;  // opcode field of the sub-opcode classes
constexpr uint32_t kAugs = 0x1E0;
constexpr uint32_t kAugd = 0x1F0;
constexpr uint32_t kRegisterJump = 0x0AA00000;  // JMP and CALLD through registers
constexpr uint32_t kRegisterCall = 0x0D600000;  // CALL, CALLA, CALLB through a register
constexpr uint32_t kCallOpcode = 0x1B4;         // CALLA and CALLB follow four apart
constexpr uint32_t kCallSubOpcode = 0x29;       // S of the register CALL; CALLA, CALLB follow
constexpr uint32_t kEventS = 0x23;              // S of the POLL and WAIT instructions
constexpr uint32_t kRandomDefaultD = 0x1FA;
constexpr uint32_t kBothEffects = static_cast<uint32_t>(Effects::wcwz);

constexpr uint32_t kPtraAddress = 24;
constexpr uint32_t kPtrbAddress = 28;
constexpr uint32_t kFirstPointerRegister = 6;  // PTRA, PTRB, ADRA, ADRB are registers 6 to 9
constexpr uint32_t kPointerRegisterCount = 4;
constexpr uint32_t kPointerExpression = 0x100;  // S bit 8 marks a PTRA/PTRB expression
constexpr uint32_t kPointerB = 0x80;
constexpr uint32_t kPointerIndexMask = 0x1F;

constexpr int32_t kRelativeMin = -0x400;
constexpr int32_t kRelativeMax = 0x3FC;

// PUSHA, PUSHB, POPA, POPB by pattern number.
constexpr std::array<uint32_t, 4> kStackPatterns{0x0C640161, 0x0C6401E1, 0x0B44015F, 0x0B4401DF};
constexpr uint32_t kFirstPopPattern = 2;
// RETI0, RETI1, RETI2, (none), ALLOWI, STALLI by pattern number.
constexpr std::array<uint32_t, 6> kFixedPatterns{0x0AB80000, 0x0AB8000A, 0x0AB8000C, 0, 0x0D600027, 0x0D600227};

// The expression operators that are instructions too; the operator row wins the lookup.
struct OperatorInstruction {
  uint8_t type;
  uint8_t number;
  uint32_t row;
};
constexpr std::array<OperatorInstruction, 4> kOperatorInstructions{{
    {type_unary, oper_not, InstructionValue(OperandClass::reg_source, 0x0C4, Effects::wcwz)},
    {type_binary, oper_logical_and, InstructionValue(OperandClass::reg_source, 0x0A4, Effects::wcwz)},
    {type_binary, oper_logical_or, InstructionValue(OperandClass::reg_source, 0x0A8, Effects::wcwz)},
    {type_binary, oper_logical_xor, InstructionValue(OperandClass::reg_source, 0x0AC, Effects::wcwz)},
}};

struct Encoding {
  uint32_t word;     // the instruction long being built
  uint32_t row;      // the instruction row value
  uint32_t effects;  // the effects allowed
};

template <typename T, size_t N>
const T& RowEntry(const std::array<T, N>& table, uint32_t index) {
  if (index >= N) Raise(msg_internal);  // a malformed instruction row
  return table[index];
}

uint32_t Opcode(const Encoding& e) { return InstructionOpcode(e.row); }
uint32_t Condition(const Encoding& e) { return e.word & kConditionMask; }
void SetD(Encoding& e, uint32_t value) { e.word |= (value & kFieldMask) << kDShift; }
void SetS(Encoding& e, uint32_t value) { e.word |= value & kFieldMask; }

std::optional<uint32_t> InstructionRow(const Element& e) {
  if (e.type == type_asm_inst) return uint32_t{e.value};  // a copy: the member is unaligned
  for (const OperatorInstruction& op : kOperatorInstructions)
    if (IsOperator(e, op.type, op.number)) return op.row;
  return std::nullopt;
}

// Peeks at the next element's type without consuming it.
uint8_t NextType() {
  const uint8_t type = GetElement().type;
  BackElement();
  return type;
}

// ---- operand forms

// An operand whose first element a caller has already read to tell the forms
// apart goes on from it. An expression ends where an element does not continue
// it, so reading one reads the element after it too: the operand hands that on
// (After) for the next read to take, instead of backing over it to be read again.
// After is empty where the reader stands before the next element.
using After = std::optional<ElementAhead>;

Element ReadAfter(const After& after) { return after ? TakeAhead(*after) : GetElement(); }

void ExpectCommaAfter(const After& after) {
  if (ReadAfter(after).type != type_comma) Raise(msg_expected_comma);
}

struct Operand {
  uint32_t value;
  ElementAhead after;
};

Operand ReadValue(const Element* first = nullptr) {
  Operand operand;
  operand.value = ResolveDatValueFrom(first, &operand.after);
  return operand;
}

Operand ReadRegister(const Element* first = nullptr) {
  Operand reg = ReadValue(first);
  if (reg.value % 4 != 0) Raise(msg_register_address_must_be_long_aligned);
  if (reg.value / 4 > kFieldMask) Raise(msg_register_cannot_exceed_1ff);
  reg.value /= 4;
  return reg;
}

Operand ReadImmediate(const Element& first) {
  const Operand value = ReadValue(&first);
  if (value.value > kFieldMask) Raise(msg_constant_must_be_from_0_to_511);
  return value;
}

// Appended at once, so the prefix stands before the instruction and moves here.
void EmitPrefix(const Encoding& e, uint32_t opcode, uint32_t value) {
  EmitDatLong(Condition(e) | opcode << kOpcodeShift | value >> kAugmentShift);
}

// reg, #n or ##n: an immediate sets flag, and ##n first appends its prefix.
Operand ReadRegOrImmediate(Encoding& e, uint32_t flag, uint32_t prefix, const Element& first) {
  if (first.type != type_pound) return ReadRegister(&first);
  e.word |= flag;
  const Element second = GetElement();
  if (second.type != type_pound) return ReadImmediate(second);
  const Operand value = ReadValue();
  EmitPrefix(e, prefix, value.value);
  return {value.value & kFieldMask, value.after};
}

After ReadSource(Encoding& e, const Element& first) {
  const Operand source = ReadRegOrImmediate(e, kImmediateS, kAugs, first);
  SetS(e, source.value);
  return source.after;
}

After ReadSource(Encoding& e) { return ReadSource(e, GetElement()); }

After ReadDestination(Encoding& e) {
  const Operand destination = ReadRegister();
  SetD(e, destination.value);
  return destination.after;
}

After ReadImmediateDestination(Encoding& e) {
  const Operand destination = ReadRegOrImmediate(e, kImmediateD, kAugd, GetElement());
  SetD(e, destination.value);
  return destination.after;
}

// @t: a long offset from the long after the instruction, checked once addresses are final.
After ReadRelative(Encoding& e) {
  const Operand target = ReadValue();
  e.word |= kImmediateS;
  if (!DatFinalSweep()) {
    SetS(e, target.value);
    return target.after;
  }
  const int32_t offset = static_cast<int32_t>(target.value - (DatHere() + 4));
  if (offset % 4 != 0) Raise(msg_relative_address_is_not_aligned_with_instruction);
  if (offset < kRelativeMin || offset > kRelativeMax) Raise(msg_relative_address_is_out_of_range);
  SetS(e, static_cast<uint32_t>(offset / 4));
  return target.after;
}

// @@t: a 20-bit byte offset split between an AUGS prefix and S; here is still
// the prefix's address, hence the 8.
After ReadPrefixedRelative(Encoding& e) {
  const Operand target = ReadValue();
  e.word |= kImmediateS;
  const uint32_t offset = (DatFinalSweep() ? target.value - (DatHere() + 8) : target.value) & kAddressMask;
  EmitPrefix(e, kAugs, offset);
  SetS(e, offset);
  return target.after;
}

After ReadBranch(Encoding& e) {
  const Element first = GetElement();
  if (first.type == type_atat) return ReadPrefixedRelative(e);
  if (first.type == type_at) return ReadRelative(e);
  const Operand reg = ReadRegister(&first);
  SetS(e, reg.value);
  return reg.after;
}

// #t (absolute) or @t (relative to the next long) as a 20-bit field; nothing,
// with nothing read, when neither follows.
std::optional<ElementAhead> ReadAddress(Encoding& e) {
  if (CheckPound()) {
    const Operand address = ReadValue();
    e.word |= address.value & kAddressMask;
    return address.after;
  }
  if (!CheckAt()) return std::nullopt;
  const Operand target = ReadValue();
  e.word |= kRelative | ((target.value - (DatHere() + 4)) & kAddressMask);
  return target.after;
}

After ReadSelector(Encoding& e, const After& after, uint32_t limit, const char* message) {
  ExpectCommaAfter(after);
  ExpectPound();
  const Operand selector = ReadValue();
  if (selector.value > limit) Raise(message);
  e.word |= selector.value << kSelectorShift;
  return selector.after;
}

// ---- PTRA/PTRB expressions

enum class Update { none, increment, decrement };

struct PointerShape {
  uint32_t bits;  // S before an index
  Update update;
};

struct IndexRange {
  int32_t low;
  int32_t high;
  const char* message;
};

// By Update: a decrement's index is stored negated.
constexpr std::array<IndexRange, 3> kIndexRanges{{
    {-16, 15, msg_ptra_ptrb_index_constant_must_range_from_minus_16_to_15},
    {0, 15, msg_ptra_ptrb_index_constant_must_range_from_0_to_15},
    {0, 16, msg_ptra_ptrb_index_constant_must_range_from_0_to_16},
}};

bool IsPointerRegister(const Element& e) {
  return e.type == type_register && (e.value == kPtraAddress || e.value == kPtrbAddress);
}

PointerShape WithRegister(PointerShape shape, const Element& reg) {
  shape.bits |= kPointerExpression | (reg.value == kPtrbAddress ? kPointerB : 0);
  return shape;
}

PointerShape PreUpdate(uint8_t type) {
  return type == type_inc ? PointerShape{0x41, Update::increment} : PointerShape{0x5F, Update::decrement};
}

PointerShape PostUpdate(uint8_t type) {
  if (type == type_inc) return {0x61, Update::increment};
  if (type == type_dec) return {0x7F, Update::decrement};
  BackElement();  // no update: the element belongs to what follows
  return {0x00, Update::none};
}

// ++PTRx, --PTRx, PTRx++, PTRx-- or PTRx, from its first element, as S bits
// 8..0 and the update kind; nothing when the operand has none of these shapes,
// and then the reader stands after the first element again.
std::optional<PointerShape> ReadPointerShape(Element& first) {
  if (first.type == type_inc || first.type == type_dec) {
    const Element reg = GetElement();
    if (IsPointerRegister(reg)) return WithRegister(PreUpdate(first.type), reg);
    BackElement();
    BackElement();
    first = GetElement();  // read again, so that its own extent is marked
    return std::nullopt;
  }
  if (!IsPointerRegister(first)) return std::nullopt;
  return WithRegister(PostUpdate(GetElement().type), first);
}

uint32_t ReadPointerIndex(Update update) {
  const Operand value = ReadValue();
  if (ReadAfter(value.after).type != type_rightb) Raise(msg_expected_rightb);
  const int32_t index = static_cast<int32_t>(value.value);
  const IndexRange& range = kIndexRanges[static_cast<size_t>(update)];
  if (index < range.low || index > range.high) {
    RestoreExpSpan();
    Raise(range.message);
  }
  return static_cast<uint32_t>(update == Update::decrement ? -index : index) & kPointerIndexMask;
}

bool ReadPointer(Encoding& e, Element& first) {
  const auto shape = ReadPointerShape(first);
  if (!shape) return false;
  uint32_t s = shape->bits;
  if (CheckLeftB()) s = (s & ~kPointerIndexMask) | ReadPointerIndex(shape->update);
  e.word |= kImmediateS;
  SetS(e, s);
  return true;
}

After ReadPointerOrSource(Encoding& e) {
  Element first = GetElement();
  if (ReadPointer(e, first)) return std::nullopt;
  return ReadSource(e, first);
}

// LOC and CALLD with an address: the register chooses W.
After ReadPointerAddress(Encoding& e, uint32_t reg) {
  const uint32_t select = reg - kFirstPointerRegister;
  if (select < kPointerRegisterCount) {
    e.word |= select << kPointerSelectShift;
  } else if (DatFinalSweep()) {
    RestoreExpSpan();  // mark the register, not the "#" or "@" after it
    Raise(msg_register_must_be_ptra_ptrb_adra_adrb);
  }
  const std::optional<ElementAhead> after = ReadAddress(e);
  if (!after) Raise(msg_expected_pound_or_at);
  return after;
}

// ---- operand classes

// Each returns the element after its operands when it has read it.

// D, a comma, then S.
template <After (*kDestination)(Encoding&), After (*kSource)(Encoding&)>
After EncodeTwo(Encoding& e) {
  ExpectCommaAfter(kDestination(e));
  return kSource(e);
}

constexpr auto EncodeRegSource = EncodeTwo<ReadDestination, ReadSource>;

After EncodeNibble(Encoding& e) { return ReadSelector(e, EncodeRegSource(e), 7, msg_selector_must_be_0_to_7); }
After EncodeByte(Encoding& e) { return ReadSelector(e, EncodeRegSource(e), 3, msg_selector_must_be_0_to_3); }
After EncodeWord(Encoding& e) { return ReadSelector(e, EncodeRegSource(e), 1, msg_selector_must_be_0_to_1); }

// @end: D counts the longs strictly between the REP and end, minus one.
After ReadRepeatEnd(Encoding& e) {
  const Operand end = ReadValue();
  e.word |= kImmediateD;
  if (!DatFinalSweep()) return end.after;
  if (end.value % 4 != 0) Raise(msg_cog_lut_address_must_be_long_aligned);
  if (end.value >= kCogLutLimit) Raise(msg_cog_lut_address_must_be_below_400);
  const int64_t longs = (static_cast<int64_t>(end.value) - DatHere()) / 4 - 2;
  if (longs < 0 || longs > kFieldMask) Raise(msg_rep_block_end_is_out_of_range);
  SetD(e, static_cast<uint32_t>(longs));
  return end.after;
}

After EncodeRepeat(Encoding& e) {
  if (State().dat.hub_mode) Raise(msg_rep_not_allowed_in_orgh_mode);
  ExpectCommaAfter(CheckAt() ? ReadRepeatEnd(e) : ReadImmediateDestination(e));
  return ReadSource(e);
}

// The register forms of JMP, CALL and CALLD are other instructions, which take both effects.
void BecomeRegisterForm(Encoding& e, uint32_t pattern) {
  e.word = Condition(e) | pattern;
  e.effects = kBothEffects;
}

After EncodeJump(Encoding& e) {
  if (const std::optional<ElementAhead> after = ReadAddress(e)) return after;
  BecomeRegisterForm(e, kRegisterJump);
  const Operand reg = ReadRegister();
  SetS(e, reg.value);
  return reg.after;
}

After EncodeCall(Encoding& e) {
  if (const std::optional<ElementAhead> after = ReadAddress(e)) return after;
  const uint32_t sub_opcode = kCallSubOpcode + (Opcode(e) - kCallOpcode) / 4;
  BecomeRegisterForm(e, kRegisterCall);
  const After after = ReadDestination(e);
  SetS(e, sub_opcode);
  return after;
}

After EncodeCallD(Encoding& e) {
  const Operand reg = ReadRegister();
  ExpectCommaAfter(reg.after);
  const uint8_t next = NextType();
  if (next == type_pound || next == type_at) return ReadPointerAddress(e, reg.value);
  BecomeRegisterForm(e, kRegisterJump);
  SetD(e, reg.value);
  const Operand source = ReadRegister();
  SetS(e, source.value);
  return source.after;
}

After EncodeLoc(Encoding& e) {
  const Operand reg = ReadRegister();
  ExpectCommaAfter(reg.after);
  return ReadPointerAddress(e, reg.value);
}

After EncodeAugment(Encoding& e) {
  ExpectPound();
  const Operand value = ReadValue();
  e.word |= value.value >> kAugmentShift;
  return value.after;
}

After EncodeNoOperands(Encoding&) { return std::nullopt; }

After EncodeRandom(Encoding& e) {
  if (NextType() != type_asm_effect) return ReadDestination(e);
  SetD(e, kRandomDefaultD);
  return std::nullopt;
}

After EncodeImmediateD(Encoding& e) {
  const Operand destination = ReadRegOrImmediate(e, kImmediateS, kAugd, GetElement());
  SetD(e, destination.value);
  return destination.after;
}

After EncodeEvent(Encoding& e) {
  e.word = Condition(e) | kSharedOpcode << kOpcodeShift | kEventS;
  SetD(e, Opcode(e));
  return std::nullopt;
}

After EncodeStack(Encoding& e) {
  const uint32_t pattern = Opcode(e);
  e.word = Condition(e) | RowEntry(kStackPatterns, pattern);
  return pattern < kFirstPopPattern ? ReadImmediateDestination(e) : ReadDestination(e);
}

After EncodeFixed(Encoding& e) {
  e.word = Condition(e) | RowEntry(kFixedPatterns, Opcode(e));
  return std::nullopt;
}

After EncodeNop(Encoding& e) {
  e.word = 0;  // whatever the condition
  return std::nullopt;
}

// Indexed by operand class, in the order of OperandClass.
constexpr std::array kEncoders{
    EncodeRegSource,                                           // reg_source
    EncodeNibble,                                              // nibble
    EncodeByte,                                                // byte
    EncodeWord,                                                // word
    EncodeTwo<ReadDestination, ReadBranch>,                    // reg_branch
    EncodeTwo<ReadImmediateDestination, ReadSource>,           // dest_source
    EncodeTwo<ReadImmediateDestination, ReadBranch>,           // dest_branch
    EncodeTwo<ReadDestination, ReadPointerOrSource>,           // reg_pointer
    EncodeTwo<ReadImmediateDestination, ReadPointerOrSource>,  // dest_pointer
    EncodeRepeat,                                              // repeat
    EncodeJump,                                                // jump
    EncodeCall,                                                // call
    EncodeCallD,                                               // call_d
    EncodeLoc,                                                 // loc
    EncodeAugment,                                             // augment
    ReadDestination,                                           // reg_only
    EncodeRandom,                                              // random
    EncodeImmediateD,                                          // immediate_d
    EncodeNoOperands,                                          // no_operands
    EncodeEvent,                                               // event
    EncodeStack,                                               // stack
    EncodeFixed,                                               // fixed
    EncodeNop,                                                 // nop
};
static_assert(kEncoders.size() == kOperandClassCount, "one encoder for each operand class");

// ---- effects

void ApplyEffect(Encoding& e, const Element& effect) {
  if (!(e.effects & effect.value)) Raise(msg_this_effect_is_not_allowed_for_this_instruction);
  e.word |= effect.value << kEffectShift;
}

void ReadEffects(Encoding& e, const After& after) {
  Element effect = ReadAfter(after);
  if (effect.type == type_end) return;
  if (effect.type != type_asm_effect) Raise(msg_expected_an_assembly_effect_or_end_of_line);
  for (;;) {
    ApplyEffect(e, effect);
    if (!GetCommaOrEnd()) return;
    effect = GetElement();
    if (effect.type != type_asm_effect) Raise(msg_expected_an_assembly_effect);
  }
}

// The opcode goes into bits 27..19, or for the sub-opcode classes into S.
uint32_t BaseWord(uint32_t row) {
  const uint32_t opcode = InstructionOpcode(row);
  if (InstructionClass(row) < kFirstSubOpcodeClass) return opcode << kOpcodeShift;
  return kSharedOpcode << kOpcodeShift | opcode;
}

}  // namespace

bool IsInstructionStart(const Element& e) { return e.type == type_asm_cond || InstructionRow(e); }

void AssembleInstruction(Element name) {
  Encoding e{kNoCondition, 0, 0};
  if (name.type == type_asm_cond) {
    e.word = (name.value & 0xF) << kConditionShift;
    name = GetElement();
  }
  const std::optional<uint32_t> row = InstructionRow(name);
  if (!row) Raise(msg_expected_an_assembly_instruction);
  e.row = *row;
  e.effects = InstructionEffects(*row);
  e.word |= BaseWord(*row);
  ReadEffects(e, RowEntry(kEncoders, static_cast<uint32_t>(InstructionClass(*row)))(e));
  EmitDatLong(e.word);
}

}  // namespace compiler
