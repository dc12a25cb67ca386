// The statement compiler: walks a method body by columns, lays out IF, CASE
// and REPEAT with their branches, and settles every block until its size
// stops changing.
#include "compiler/lumo/statements.h"

#include "compiler/bytecode.h"
#include "compiler/compiler.h"
#include "compiler/elements.h"
#include "compiler/error.h"
#include "compiler/lumo/expressions.h"
#include "compiler/messages.h"
#include "compiler/object.h"
#include "compiler/lumo/operands.h"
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
// A settling block needs only a few runs; one that keeps changing has label
// addresses past the 17 bits that packed numbers hold.
constexpr uint32_t kMaxSettleRuns = 256;

// Labels of a REPEAT block.
enum : uint32_t { label_next = 0, label_quit = 1, label_top = 2 };
// Labels of IF, CASE and LOOKUP blocks.
enum : uint32_t { label_end = 0 };

constexpr uint8_t kQuitOperator = 1;  // the value of QUIT among type_nextquit
constexpr uint32_t kCaseStackLongs = 2;
constexpr uint32_t kRepeatFromStackLongs = 4;

NestState& Nest() { return State().nest; }

uint32_t BlockLabel(const NestBlock& block, uint32_t n) { return Nest().labels[block.first_slot + n]; }

// ---- the block-nest stack

void OpenBlock(BlockKind kind, uint32_t slots, uint32_t column, uint8_t variant) {
  NestState& nest = Nest();
  if (nest.block_count == kMaxNestedBlocks) Raise(msg_limit_of_8_nested_blocks_exceeded);
  if (nest.slots_used + slots >= kLabelSlots) Raise(msg_blocknest_stack_overflow);
  nest.blocks[nest.block_count] = {kind, variant, nest.slots_used, slots, column, false, OpenInputs()};
  ++nest.block_count;
  for (uint32_t i = 0; i < slots; ++i) nest.labels[nest.slots_used + i] = kUnsetLabel;
  nest.slots_used += slots;
}

void CloseBlock() {
  NestState& nest = Nest();
  nest.slots_used -= nest.blocks[--nest.block_count].slot_count;
}

// Labels keep their values between runs, so forward branches use the
// previous run's targets.
void SettleBlock(BlockRoutine routine) {
  SourcePlace start = ReaderPlace();
  uint32_t start_length = Data().ObjLength;
  uint32_t previous_length = 0;
  for (uint32_t run = 0;; ++run) {
    if (run == kMaxSettleRuns) Raise(msg_object_exceeds_128k);
    SeekReader(start);
    Data().ObjLength = start_length;
    BeginSettleRun();
    routine();
    if (Data().ObjLength == previous_length) return;
    previous_length = Data().ObjLength;
  }
}

uint32_t OuterLabel(const NestBlock& block, uint32_t n) {
  uint32_t slot = block.first_slot + n;
  RecordLabelRead({slot, Nest().labels[slot]});
  return Nest().labels[slot];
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
    CompileBranch(branch, LabelValue(false_label), BranchDirection::forward);
    CompileStatements(block.column);
    Element e = GetElement();
    if (!IsElseBranch(e, block.column)) {
      BackElement();
      break;
    }
    CompileBranch(bc_jump, LabelValue(label_end), BranchDirection::forward);
    SetLabel(false_label++);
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
    CompileBranch(range ? bc_case_range : bc_case_value, LabelValue(item), BranchDirection::forward);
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
  CompileLabelAddress(LabelValue(label_end));
  CompileExpression();
  ExpectEnd();
  SourcePlace items = ReaderPlace();
  CaseTests tests = CompileCaseTests(column);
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
  if (!IsClosingTest(e, block.column)) {
    BackElement();
    CompileBranch(bc_jump_back, LabelValue(label_top), BranchDirection::backward);
  } else {
    block.closing_test_found = true;
    SetLabel(label_next);
    CompileExpression();
    ExpectEnd();
    uint8_t branch = e.type == type_while ? bc_jump_back_if_not_zero : bc_jump_back_if_zero;
    CompileBranch(branch, LabelValue(label_top), BranchDirection::backward);
  }
  SetLabel(label_quit);
}

void CompileTopTestLoop(const NestBlock& block, bool until) {
  SetLabel(label_next);
  CompileExpression();
  ExpectEnd();
  CompileBranch(until ? bc_jump_if_not_zero : bc_jump_if_zero, LabelValue(label_quit), BranchDirection::forward);
  CompileStatements(block.column);
  CompileBranch(bc_jump_back, LabelValue(label_next), BranchDirection::backward);
  SetLabel(label_quit);
}

void CompileCountLoop(const NestBlock& block) {
  CompileExpression();
  ExpectEnd();
  CompileBranch(bc_repeat_count, LabelValue(label_quit), BranchDirection::forward);
  SetLabel(label_top);
  CompileStatements(block.column);
  SetLabel(label_next);
  CompileBranch(bc_repeat_count_next, LabelValue(label_top), BranchDirection::backward);
  SetLabel(label_quit);
}

// The bounds and the loop variable refuse STRING: the variable is compiled
// twice, which would cut the string pool back.
void CompileLoopBound(const Variable* loop_variable) {
  CompileExpression();
  if (loop_variable) CompileVariable(*loop_variable, Access::modify, sub_assign_value);
}

void CompileFromLoop(const NestBlock& block) {
  CompileLabelAddress(LabelValue(label_top));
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

void CompileBlock(BlockKind kind, uint32_t slots, uint32_t column, uint8_t variant, BlockRoutine routine) {
  if (ReplaySettled()) return;
  uint32_t position = ReaderPosition();
  uint32_t start = Data().ObjLength;
  OpenBlock(kind, slots, column, variant);
  SettleBlock(routine);
  BlockInputs inputs = InnermostBlock().inputs;
  CloseBlock();
  StoreSettled(position, start, inputs);
}

NestBlock& InnermostBlock() { return Nest().blocks[Nest().block_count - 1]; }

void SetLabel(uint32_t n) { Nest().labels[InnermostBlock().first_slot + n] = Data().ObjLength; }

uint32_t LabelValue(uint32_t n) { return BlockLabel(InnermostBlock(), n); }

}  // namespace compiler
