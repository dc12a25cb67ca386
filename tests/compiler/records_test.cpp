// What the compiler records for tools: declarations, uses, tokens, blocks and
// documentation, read from its own tables; and that recording changes no byte.
#include <gtest/gtest.h>

#include <map>

#include "compiler/cache/caches.h"
#include "tests/compiler/test_support.h"

namespace {

using test_support::CompileRun;

// Compiles one small source with tool records switched on and checks what was recorded against the
// source text itself. Record runs both passes and returns the records, the object bytes and the
// source together. Text then turns a recorded extent back into characters, and Find looks a
// declaration up by its upper-case name. The tests take declarations, documentation, uses, then
// tokens and blocks in turn. The last one compiles the same source again without records, and
// again with the caches off, to compare the results. Editing the source shifts the counts and
// indexes the tests expect.
constexpr char kSource[] =
    "CON\n"
    "  LIMIT = 10\n"
    "  RATE = 1.5e3\n"
    "VAR\n"
    "  long count\n"
    "  word small\n"
    "PUB twice(x) : r | t\n"
    "'' Doubles x.\n"
    "'' Twice as much.\n"
    "  t := x + LIMIT\n"
    "  r := t * 2 + count  ' counted\n"
    "PRI helper\n"
    "{{ Helps. }}\n"
    "  count := twice(3)\n"
    "DAT\n"
    "table   long 1, 2\n"
    ":loop   jmp #:loop\n";

// The records of a compile of source, with the object image it made.
struct Recorded {
  ToolRecords records;
  std::vector<uint8_t> obj;
  std::string text;
};

Recorded Record(const std::string& source, bool with_records = true) {
  Recorded out;
  CompileRun run(source);
  // The compiler writes through this pointer during the passes, so it has to be set before Both()
  // runs.
  GetCompilerData()->Records = with_records ? &out.records : nullptr;
  EXPECT_TRUE(run.Both()) << run.Message();
  // The pointer leads into a local of this function and the compiler data outlives it, so it is
  // cleared before returning. A failed EXPECT above doesn't return early, so this line is still
  // reached.
  GetCompilerData()->Records = nullptr;
  out.obj = run.Obj();
  // Keeps the text with its "\n", although the compiler saw "\r". The swap is one character for
  // one, so recorded offsets fit both.
  out.text = source;
  return out;
}

std::string Text(const Recorded& r, SourceExtent extent) {
  return r.text.substr(extent.start, extent.finish - extent.start);
}

// Returns the first symbol with that exact name, or null. The pointer leads into r, so r must
// outlive it.
const DeclaredSymbol* Find(const Recorded& r, const std::string& name) {
  for (const DeclaredSymbol& symbol : r.records.symbols)
    if (symbol.name == name) return &symbol;
  return nullptr;
}

TEST(ToolRecordsTest, DeclarationsHaveTheirKindValueExtentAndMethod) {
  Recorded r = Record(kSource);
  struct Case {
    const char* name;
    DeclaredKind kind;
    uint32_t value;
    const char* owner;
  };
  // A value of ~0u means the value is not checked. RATE holds the bits of a 32-bit float: 1.5e3 is
  // 1500.0, or 0x44BB8000. The result, parameter and local of twice number 0, 1 and 2.
  for (const Case& c : {Case{"LIMIT", DeclaredKind::constant, 10, nullptr},
                        Case{"RATE", DeclaredKind::float_constant, 0x44BB8000, nullptr},
                        Case{"COUNT", DeclaredKind::variable, 0, nullptr},
                        Case{"TWICE", DeclaredKind::pub_method, 1, nullptr},
                        Case{"HELPER", DeclaredKind::pri_method, 2, nullptr},
                        Case{"X", DeclaredKind::parameter, 1, "TWICE"},
                        Case{"R", DeclaredKind::result, 0, "TWICE"},
                        Case{"T", DeclaredKind::local, 2, "TWICE"},
                        Case{"TABLE", DeclaredKind::dat_label, ~0u, nullptr},
                        Case{"LOOP", DeclaredKind::local_label, ~0u, nullptr}}) {
    const DeclaredSymbol* symbol = Find(r, c.name);
    ASSERT_NE(symbol, nullptr) << c.name;
    EXPECT_EQ(symbol->kind, c.kind) << c.name;
    if (c.value != ~0u) EXPECT_EQ(symbol->value, c.value) << c.name;
    std::string written = Text(r, symbol->extent);
    for (char& ch : written) ch = static_cast<char>(std::toupper(ch));
    // The extent must cover the bare name as written, so for ":loop" it leaves out the colon.
    EXPECT_EQ(written, c.name);
    if (c.owner) EXPECT_EQ(r.records.symbols.at(static_cast<size_t>(symbol->owner)).name, c.owner) << c.name;
  }
  EXPECT_EQ(Find(r, "TWICE")->parameter_count, 1u);
  EXPECT_EQ(Find(r, "SMALL")->size, 2);
}

TEST(ToolRecordsTest, MethodsKeepTheDocumentationRightAfterTheirHeader) {
  Recorded r = Record(kSource);
  const DeclaredSymbol* twice = Find(r, "TWICE");
  ASSERT_EQ(twice->documentation.size(), 2u);
  // Documentation extents leave out the '' or {{ }} marks but keep the spaces inside them.
  EXPECT_EQ(Text(r, twice->documentation[0]), " Doubles x.");
  EXPECT_EQ(Text(r, twice->documentation[1]), " Twice as much.");
  const DeclaredSymbol* helper = Find(r, "HELPER");
  ASSERT_EQ(helper->documentation.size(), 1u);
  EXPECT_EQ(Text(r, helper->documentation[0]), " Helps. ");
}

TEST(ToolRecordsTest, UsesNameTheirDeclarations) {
  Recorded r = Record(kSource);
  // The declaration itself counts as a use: count has 3, from its VAR line, the sum in twice and
  // the assignment in helper.
  std::map<std::string, std::vector<std::string>> uses;  // declaration -> the texts of its uses
  for (const SymbolUse& use : r.records.uses) uses[r.records.symbols[use.symbol].name].push_back(Text(r, use.extent));
  EXPECT_EQ(uses["LIMIT"].size(), 2u);  // declared and used once
  EXPECT_EQ(uses["COUNT"].size(), 3u);
  EXPECT_EQ(uses["TWICE"].size(), 2u);
  EXPECT_EQ(uses["X"].size(), 2u);
  EXPECT_EQ(uses["T"].size(), 3u);
  EXPECT_EQ(uses["LOOP"].size(), 2u);
}

TEST(ToolRecordsTest, TokensAndBlocksCoverTheSource) {
  Recorded r = Record(kSource);
  ASSERT_EQ(r.records.blocks.size(), 5u);
  EXPECT_EQ(r.records.blocks[0].kind, SourceBlockKind::con);
  EXPECT_EQ(r.records.blocks[3].kind, SourceBlockKind::pri);
  EXPECT_EQ(r.records.blocks.back().extent.finish, r.text.size());
  // Keyed by text, so for a repeated token such as count the last one's kind is kept.
  std::map<std::string, TokenKind> kinds;
  for (const SourceToken& token : r.records.tokens) kinds[Text(r, token.extent)] = token.kind;
  EXPECT_EQ(kinds["1.5e3"], TokenKind::number);
  EXPECT_EQ(kinds["' counted"], TokenKind::comment);
  EXPECT_EQ(kinds["'' Doubles x."], TokenKind::doc_comment);
  EXPECT_EQ(kinds["{{ Helps. }}"], TokenKind::doc_comment);
  EXPECT_EQ(kinds["count"], TokenKind::symbol);
  EXPECT_EQ(kinds["jmp"], TokenKind::builtin);
  // Tokens must come in source order without overlapping; gaps between them are allowed.
  for (size_t i = 1; i < r.records.tokens.size(); ++i)
    EXPECT_LE(r.records.tokens[i - 1].extent.finish, r.records.tokens[i].extent.start) << i;
}

TEST(ToolRecordsTest, RecordingChangesNoByteAndTheCachesNoRecord) {
  std::string source = kSource;
  Recorded with = Record(source);
  EXPECT_EQ(with.obj, Record(source, false).obj);
  compiler::CacheSwitches saved = compiler::Caches();
  compiler::Caches() = {false, false, false, false, false, false};
  Recorded without_caches = Record(source);
  // Restored before the ASSERT below, which would leave the test early and keep the caches off for
  // later tests.
  compiler::Caches() = saved;
  ASSERT_EQ(with.records.uses.size(), without_caches.records.uses.size());
  for (size_t i = 0; i < with.records.uses.size(); ++i) {
    EXPECT_EQ(with.records.uses[i].extent.start, without_caches.records.uses[i].extent.start);
    // Symbols are compared by index, so the declarations must also be recorded in the same order
    // in both runs.
    EXPECT_EQ(with.records.uses[i].symbol, without_caches.records.uses[i].symbol);
  }
  EXPECT_EQ(with.records.tokens.size(), without_caches.records.tokens.size());
}

}  // namespace
