// The statement compiler: walks a method body by columns, lays out IF, CASE
// and REPEAT with their branches, and settles every block until its labels
// stop moving.
#include "compiler/lumo/statements.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "compiler/bytecode.h"
#include "compiler/compiler.h"
#include "compiler/elements.h"
#include "compiler/error.h"
#include "compiler/lumo/expressions.h"
#include "compiler/messages.h"
#include "compiler/object.h"
#include "compiler/lumo/operands.h"
#include "compiler/operand_formats.h"
#include "compiler/cache/passed_over.h"
#include "compiler/cache/settled_blocks.h"
#include "compiler/state.h"
#include "compiler/types.h"

namespace compiler {
namespace {

constexpr uint32_t kIfSlots = 19;
constexpr uint32_t kCaseSlots = 65;
constexpr uint32_t kRepeatSlots = 3;
constexpr uint32_t kLastFalseLabel = 18;  // IF, sixteen ELSEIFs and ELSE
constexpr uint32_t kMaxCases = 64;
constexpr uint32_t kMaxBlockSlots = kCaseSlots;

// Labels of a REPEAT block.
enum : uint32_t { label_next = 0, label_quit = 1, label_top = 2 };
// Labels of IF, CASE and LOOKUP blocks.
enum : uint32_t { label_end = 0 };

constexpr uint8_t kQuitOperator = 1;  // the value of QUIT among type_nextquit
constexpr uint32_t kCaseStackLongs = 2;
constexpr uint32_t kRepeatFromStackLongs = 4;

NestState& Nest() { return State().nest; }


// ---- the block-nest stack

void OpenBlock(BlockKind kind, uint32_t slots, uint32_t column, uint8_t variant) {
  NestState& nest = Nest();
  if (nest.block_count == kMaxNestedBlocks) Raise(msg_limit_of_8_nested_blocks_exceeded);
  if (nest.slots_used + slots >= kLabelSlots) Raise(msg_blocknest_stack_overflow);
  nest.blocks[nest.block_count] = {kind,  variant, nest.slots_used, slots, column, false, false, nest.statement_start,
                                   nest.sized_count, 0, OpenInputs()};
  ++nest.block_count;
  for (uint32_t i = 0; i < slots; ++i) nest.labels[nest.slots_used + i] = kUnsetLabel;
  nest.slots_used += slots;
}

void CloseBlock() {
  NestState& nest = Nest();
  const NestBlock& block = nest.blocks[--nest.block_count];
  if (block.keeps_sizes) --nest.keeping_sizes;
  nest.slots_used -= block.slot_count;
}

// What a run of a block leaves that the next run reads: its labels.
struct SettleState {
  uint32_t length;
  bool closing_test_found;
  std::array<uint32_t, kMaxBlockSlots> labels;
  bool operator==(const SettleState&) const = default;
};

SettleState TakeSettleState(const NestBlock& block) {
  SettleState state{Data().ObjLength, block.closing_test_found, {}};
  std::copy_n(&Nest().labels[block.first_slot], block.slot_count, state.labels.begin());
  return state;
}

// From the next run on, each operand of the block keeps at least the length it
// had in the last one.
void KeepSizes(NestBlock& block) {
  NestState& nest = Nest();
  block.kept_count = nest.sized_count - block.first_sized;
  std::array<uint8_t, kMaxSizedOperands>& kept = nest.kept_lengths[&block - nest.blocks.data()];
  for (uint32_t i = 0; i < block.kept_count; ++i) kept[i] = nest.sized[block.first_sized + i].length;
}

[[noreturn]] void MisplacedOperand(const SizedOperand& operand, uint32_t lands, uint32_t label) {
  std::fprintf(stderr, "vorn compiler: the operand at object offset %u lands on %u, its label is at %u\n", operand.at,
               lands, label);
  std::abort();
}

// The settled code's branches and label addresses aimed at the block's labels
// hold them.
void CheckLandings(const NestBlock& block) {
  const NestState& nest = Nest();
  const uint8_t* obj = Data().Obj;
  for (uint32_t n = block.first_sized; n < nest.sized_count; ++n) {
    const SizedOperand& operand = nest.sized[n];
    if (operand.slot < block.first_slot || operand.slot >= block.first_slot + block.slot_count) continue;
    uint32_t label = nest.labels[operand.slot];
    uint32_t next = operand.at + 1;
    uint32_t value = ReadPacked([&] { return obj[next++]; });
    uint8_t opcode = obj[operand.at];
    uint32_t lands =
        opcode == bc_object_address ? value : BranchTarget(next, value, BranchesBack(opcode));
    if (next - operand.at - 1 != operand.length || lands != label) MisplacedOperand(operand, lands, label);
  }
}

// Labels keep their values between runs, so forward branches use the previous
// run's targets; the block is settled when a run leaves every label where the
// one before left it. A block that would run for ever instead (its runs come
// back to labels an earlier run left, found by Brent's cycle search) goes on
// with each operand keeping the length it has grown to: lengths then only grow,
// and once none grows the labels stay.
void SettleBlock(BlockRoutine routine) {
  NestState& nest = Nest();
  NestBlock& block = InnermostBlock();
  SourcePlace start = ReaderPlace();
  uint32_t start_length = Data().ObjLength;
  SettleState previous = TakeSettleState(block);
  previous.length = 0;  // the first run is compared with no code at all
  SettleState cycle_mark = previous;
  uint32_t cycle_span = 1;
  uint32_t since_mark = 0;
  for (uint32_t run = 1;; ++run) {
    SeekReader(start);
    Data().ObjLength = start_length;
    nest.statement_start = block.statement;
    nest.sized_count = block.first_sized;
    BeginSettleRun();
    routine();
    SettleState after = TakeSettleState(block);
    if (after == previous) break;
    previous = after;
    if (block.keeps_sizes) {
      KeepSizes(block);
    } else if (after == cycle_mark || run >= keep_sizes_after_runs) {
      block.keeps_sizes = true;
      ++nest.keeping_sizes;
    } else if (++since_mark == cycle_span) {
      cycle_mark = after;
      cycle_span *= 2;
      since_mark = 0;
    }
  }
  nest.statement_start = block.statement;
  if (check_branch_landings) CheckLandings(block);
}

LabelRef OuterLabel(const NestBlock& block, uint32_t n) {
  uint32_t slot = block.first_slot + n;
  RecordLabelRead({slot, Nest().labels[slot]});
  return {slot, Nest().labels[slot]};
}

// ---- IF

bool IsElseBranch(const Element& e, uint32_t column) {
  bool keyword = e.type == type_elseif || e.type == type_elseifnot || e.type == type_else;
  return keyword && !e.end_of_source && ElementColumn() >= column;
}

void CompileIfRoutine() {
  const NestBlock& block = InnermostBlock();
  uint8_t branch = block.variant;
  uint32_t false_label = 1;
  for (;;) {
    CompileExpression();
    ExpectEnd();
    CompileBranch(branch, Label(false_label), BranchDirection::forward);
    CompileStatements(block.column);
    Element e = GetElement();
    uint32_t keyword = Data().ErrorStart;
    if (!IsElseBranch(e, block.column)) {
      BackElement();
      break;
    }
    CompileBranch(bc_jump, Label(label_end), BranchDirection::forward);
    SetLabel(false_label++);
    Nest().statement_start = keyword;  // an ELSEIF's condition is its own line's
    if (e.type == type_else) {
      ExpectEnd();
      CompileStatements(block.column);
      break;
    }
    if (false_label == kLastFalseLabel) Raise(msg_limit_of_16_elseif_elseifnots_exceeded);
    branch = e.type == type_elseif ? bc_jump_if_zero : bc_jump_if_not_zero;
  }
  SetLabel(false_label);
  SetLabel(label_end);
}

// ---- CASE

// Reads the first element of the next case item; false, stepping back, where
// the items end.
bool NextCaseItem(uint32_t case_column, Element& first, uint32_t& column) {
  do {
    first = GetElement();
  } while (first.type == type_end && !first.end_of_source);
  bool item = !first.end_of_source && first.type != type_block && (column = ElementColumn()) > case_column;
  if (!item) BackElement();
  return item;
}

void CompileCaseValues(uint32_t item) {
  do {
    CompileExpression();
    bool range = CheckDotDot();
    if (range) CompileExpression();
    CompileBranch(range ? bc_case_range : bc_case_value, Label(item), BranchDirection::forward);
  } while (CheckComma());
}

void DryCompileBody(uint32_t column) {
  DryCompile([column] { CompileStatements(column); });
}

struct CaseTests {
  uint32_t items;
  bool has_other;
  SourcePlace other;
};

// The first sweep: every value's test, and the bodies passed over.
CaseTests CompileCaseTests(uint32_t case_column) {
  CaseTests tests{};
  Element first;
  uint32_t column = 0;
  while (NextCaseItem(case_column, first, column)) {
    if (tests.has_other) Raise(msg_other_must_be_last_case);
    if (first.type == type_other) {
      tests.has_other = true;
      BackElement();
      tests.other = ReaderPlace();
      GetElement();
    } else {
      if (++tests.items > kMaxCases) Raise(msg_limit_of_64_cases_exceeded);
      Nest().statement_start = Data().ErrorStart;  // the values are their item's line
      BackElement();
      CompileCaseValues(tests.items);
    }
    ExpectColon();
    DryCompileBody(column);
  }
  return tests;
}

void CompileOtherBody(SourcePlace other) {
  SeekReader(other);
  GetElement();
  uint32_t column = ElementColumn();
  ExpectColon();
  CompileStatements(column);
}

// The second sweep: each item's body behind its label.
void CompileCaseBodies(uint32_t case_column) {
  Element first;
  uint32_t column = 0;
  for (uint32_t item = 0; NextCaseItem(case_column, first, column);) {
    if (first.type == type_other) {
      ExpectColon();
      DryCompileBody(column);
      continue;
    }
    BackElement();
    ++item;
    DryCompile([item] { CompileCaseValues(item); });
    SetLabel(item);
    ExpectColon();
    CompileStatements(column);
    EmitByte(bc_case_done);
  }
}

void CompileCaseRoutine() {
  uint32_t column = InnermostBlock().column;
  CompileLabelAddress(Label(label_end));
  CompileExpression();
  ExpectEnd();
  SourcePlace items = ReaderPlace();
  CaseTests tests = CompileCaseTests(column);
  Nest().statement_start = InnermostBlock().statement;
  if (tests.items == 0) Raise(msg_no_cases_encountered);
  if (tests.has_other) CompileOtherBody(tests.other);
  EmitByte(bc_case_done);
  SeekReader(items);
  CompileCaseBodies(column);
  SetLabel(label_end);
}

// ---- REPEAT

bool IsClosingTest(const Element& e, uint32_t column) {
  bool keyword = e.type == type_while || e.type == type_until;
  return keyword && !e.end_of_source && ElementColumn() >= column;
}

void CompilePlainLoop(NestBlock& block) {
  SetLabel(label_top);
  if (!block.closing_test_found) SetLabel(label_next);
  CompileStatements(block.column);
  Element e = GetElement();
  uint32_t keyword = Data().ErrorStart;
  if (!IsClosingTest(e, block.column)) {
    BackElement();
    CompileBranch(bc_jump_back, Label(label_top), BranchDirection::backward);
  } else {
    block.closing_test_found = true;
    Nest().statement_start = keyword;  // the closing test is its own line's
    SetLabel(label_next);
    CompileExpression();
    ExpectEnd();
    uint8_t branch = e.type == type_while ? bc_jump_back_if_not_zero : bc_jump_back_if_zero;
    CompileBranch(branch, Label(label_top), BranchDirection::backward);
  }
  SetLabel(label_quit);
}

void CompileTopTestLoop(const NestBlock& block, bool until) {
  SetLabel(label_next);
  CompileExpression();
  ExpectEnd();
  CompileBranch(until ? bc_jump_if_not_zero : bc_jump_if_zero, Label(label_quit), BranchDirection::forward);
  CompileStatements(block.column);
  CompileBranch(bc_jump_back, Label(label_next), BranchDirection::backward);
  SetLabel(label_quit);
}

void CompileCountLoop(const NestBlock& block) {
  CompileExpression();
  ExpectEnd();
  CompileBranch(bc_repeat_count, Label(label_quit), BranchDirection::forward);
  SetLabel(label_top);
  CompileStatements(block.column);
  SetLabel(label_next);
  CompileBranch(bc_repeat_count_next, Label(label_top), BranchDirection::backward);
  SetLabel(label_quit);
}

// The bounds and the loop variable refuse STRING: the variable is compiled
// twice, which would cut the string pool back.
void CompileLoopBound(const Variable* loop_variable) {
  CompileExpression();
  if (loop_variable) CompileVariable(*loop_variable, Access::modify, sub_assign_value);
}

void CompileFromLoop(const NestBlock& block) {
  CompileLabelAddress(Label(label_top));
  LowerStringAllowed();
  Variable x = ExpectVariable(GetElement());
  ExpectFrom();
  CompileLoopBound(&x);
  ExpectTo();
  CompileLoopBound(nullptr);
  if (GetStepOrEnd()) {
    CompileLoopBound(nullptr);
    ExpectEnd();
  } else {
    CompileConstant(1);
  }
  RestoreStringAllowed();
  SetLabel(label_top);
  CompileStatements(block.column);
  SetLabel(label_next);
  LowerStringAllowed();
  CompileVariable(x, Access::modify, sub_loop_step);
  RestoreStringAllowed();
  SetLabel(label_quit);
}

// An expression ending the line is a count; anything after it makes it the
// variable of REPEAT ... FROM.
bool IsCountLoop() {
  SourcePlace start = ReaderPlace();
  DryCompileExpression();
  bool count = GetElement().type == type_end;
  SeekReader(start);
  return count;
}

void CompileRepeatRoutine() {
  NestBlock& block = InnermostBlock();
  Element e = GetElement();
  if (e.type == type_end) return CompilePlainLoop(block);
  if (e.type == type_while || e.type == type_until) return CompileTopTestLoop(block, e.type == type_until);
  BackElement();
  if (IsCountLoop()) {
    block.kind = BlockKind::repeat_count;
    return CompileCountLoop(block);
  }
  block.kind = BlockKind::repeat_from;
  CompileFromLoop(block);
}

// ---- NEXT, QUIT, RETURN, ABORT

struct LoopExit {
  const NestBlock* loop;
  uint32_t drop;  // longs the enclosing blocks keep on the stack
  uint8_t quit_opcode;
};

LoopExit FindLoop(bool quit) {
  LoopExit exit{nullptr, 0, bc_jump};
  for (uint32_t i = Nest().block_count; i-- > 0;) {
    const NestBlock& block = Nest().blocks[i];
    switch (block.kind) {
      case BlockKind::case_block:
        exit.drop += kCaseStackLongs;
        continue;
      case BlockKind::if_block:
      case BlockKind::lookup:
        continue;
      case BlockKind::repeat_from:
        if (quit) exit.drop += kRepeatFromStackLongs;
        break;
      case BlockKind::repeat_count:
        exit.quit_opcode = bc_jump_if_not_zero;
        break;
      case BlockKind::repeat:
        break;
    }
    exit.loop = &block;
    return exit;
  }
  Raise(msg_this_instruction_is_only_allowed_within_a_repeat_block);
}

void CompileNextQuit(bool quit) {
  LoopExit exit = FindLoop(quit);
  if (exit.drop != 0) {
    EmitByte(bc_drop);
    EmitByte(static_cast<uint8_t>(exit.drop));
  }
  if (quit) CompileBranch(exit.quit_opcode, OuterLabel(*exit.loop, label_quit), BranchDirection::forward);
  else CompileBranch(bc_jump, OuterLabel(*exit.loop, label_next), BranchDirection::by_target);
}

// The value forms are the plain opcode plus one.
void CompileReturnAbort(uint8_t opcode) {
  bool plain = GetElement().type == type_end;
  BackElement();
  if (!plain) CompileExpression();
  EmitByte(plain ? opcode : opcode + 1);
}

void CompileStatement(const Element& e, uint32_t column) {
  switch (e.type) {
    case type_if:
      return CompileBlock(BlockKind::if_block, kIfSlots, column, bc_jump_if_zero, CompileIfRoutine);
    case type_ifnot:
      return CompileBlock(BlockKind::if_block, kIfSlots, column, bc_jump_if_not_zero, CompileIfRoutine);
    case type_case:
      return CompileBlock(BlockKind::case_block, kCaseSlots, column, 0, CompileCaseRoutine);
    case type_repeat:
      return CompileBlock(BlockKind::repeat, kRepeatSlots, column, 0, CompileRepeatRoutine);
    case type_nextquit:
      CompileNextQuit(e.value == kQuitOperator);
      break;
    case type_abortreturn:
      CompileReturnAbort(static_cast<uint8_t>(e.value));
      break;
    default:
      CompileInstruction(e);
      break;
  }
  ExpectEnd();
}

}  // namespace

void CompileMethodBody() {
  NestState& nest = Nest();
  nest.block_count = 0;
  nest.slots_used = 0;
  nest.sized_count = 0;
  nest.keeping_sizes = 0;
  ForgetSettledBlocks();
  ForgetPassedOver();
  nest.statement_start = Data().ErrorStart;  // the header: the closing RETURN belongs to it
  StringPoolBegin();
  CompileStatements(0);
  EmitByte(bc_return);
  StringPoolEnd();
}

// Each statement's bytes take its source place; a block's own bytes after its
// body take the block statement's again.
void CompileStatements(uint32_t column) {
  NestState& nest = Nest();
  const uint32_t enclosing = nest.statement_start;
  for (;;) {
    Element e = GetElement();
    if (e.end_of_source) break;
    if (e.type == type_end) continue;
    uint32_t statement_column = 0;
    if (e.type == type_block || (statement_column = ElementColumn()) <= column) {
      BackElement();
      break;
    }
    nest.statement_start = Data().ErrorStart;
    CompileStatement(e, statement_column);
  }
  nest.statement_start = enclosing;
}

// Inside a block that keeps sizes, the kept lengths are one more input of
// settling: the settled-block cache neither replays nor keeps there.
void CompileBlock(BlockKind kind, uint32_t slots, uint32_t column, uint8_t variant, BlockRoutine routine) {
  if (Nest().keeping_sizes == 0 && ReplaySettled()) return;
  uint32_t position = ReaderPosition();
  uint32_t start = Data().ObjLength;
  OpenBlock(kind, slots, column, variant);
  SettleBlock(routine);
  BlockInputs inputs = InnermostBlock().inputs;
  CloseBlock();
  if (Nest().keeping_sizes == 0) StoreSettled(position, start, inputs);
}

NestBlock& InnermostBlock() { return Nest().blocks[Nest().block_count - 1]; }

void SetLabel(uint32_t n) { Nest().labels[InnermostBlock().first_slot + n] = Data().ObjLength; }

LabelRef Label(uint32_t n) {
  uint32_t slot = InnermostBlock().first_slot + n;
  return {slot, Nest().labels[slot]};
}

uint32_t SizeOperand(LabelRef label, uint32_t length) {
  NestState& nest = Nest();
  if (nest.sized_count == kMaxSizedOperands) Raise(msg_object_exceeds_128k);
  uint32_t n = nest.sized_count++;
  for (uint32_t level = 0; nest.keeping_sizes != 0 && level < nest.block_count; ++level) {
    const NestBlock& block = nest.blocks[level];
    uint32_t i = n - block.first_sized;
    if (block.keeps_sizes && i < block.kept_count) length = std::max<uint32_t>(length, nest.kept_lengths[level][i]);
  }
  nest.sized[n] = {Data().ObjLength, static_cast<uint8_t>(label.slot), static_cast<uint8_t>(length)};
  return length;
}

}  // namespace compiler
