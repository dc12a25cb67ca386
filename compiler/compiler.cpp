// The two pass drivers, the shared record and the single error exit.
#include "compiler/compiler.h"

#include "compiler/error.h"
#include "compiler/records.h"
#include "compiler/cache/source_index.h"
#include "compiler/state.h"

namespace compiler {

// Holds the compiler's global state and runs the two passes in a fixed order. RunGuarded wraps
// each pass, and Raise leaves one from any depth by throwing CompileAbort, with the outcome left
// in the shared record.
CompilerData compiler_data;
CompilerState compiler_state;

namespace {

void FinishPass() {
  CompilerData& data = Data();
  data.ErrorStart = 0;
  data.ErrorFinish = 0;
  data.Error = 0;
}

void RunPass1() {
  CompilerData& data = Data();
  ForgetSourceIndex();
  LoadAutoSymbols();
  StartRecords();
  ClearPubConList();
  data.ListLength = 0;
  data.DocLength = 0;
  SetDocCopy(false);
  data.ObjLength = data.DatOnly ? 0 : 4;  // the first long is the body header
  SetOutput(data.ListBuffer, data.ListLimit, !data.SkipListing);
  ScanDev();
  ScanCon(ConPass::first);
  ScanMethods();
  ScanObj();
  ScanDatFiles();
}

void RunPass2() {
  CompilerData& data = Data();
  ImportObjects();
  ScanCon(ConPass::second);
  ScanVar();
  AssembleDat();
  CompileMethods();
  PlaceObjects();
  if (!data.DatOnly) {
    DistillObjects();
    FinishObject();
  }
  CheckClock();
  WriteListing();
  // Taken before SetOutput turns to the documentation buffer, because the same out_length then
  // serves for DocLength.
  data.ListLength = data.SkipListing ? 0 : State().output.out_length;
  SetOutput(data.DocBuffer, data.DocLimit);
  WriteDocumentation();
  data.DocLength = State().output.out_length;
}

template <typename Pass>
void RunGuarded(Pass pass) {
  // Set in advance, so an aborted pass returns with the error standing; only FinishPass clears it,
  // along with the marked extent.
  Data().Error = 1;
  try {
    pass();
  } catch (const CompileAbort&) {
    return;
  }
  FinishPass();
}

}  // namespace

void Raise(const char* message) {
  // Only the pointer is kept, so the message must outlive the pass.
  Data().ErrorMessage = message;
  throw CompileAbort{};
}

}  // namespace compiler

CompilerData* GetCompilerData() { return &compiler::Data(); }

void CompilePass1() {
  compiler::RunGuarded(compiler::RunPass1);
  if (compiler::Data().Error) compiler::FinishRecords();  // no pass 2 follows
}

void CompilePass2() {
  compiler::RunGuarded(compiler::RunPass2);
  compiler::FinishRecords();
}

void FinishToolRecords() { compiler::FinishRecords(); }
