/*
 * Checks the compiler's symbol table: the automatic symbols, the packed entries added behind them,
 * and the searches for plain, imported and local names. Entering takes its name from symbol_name
 * while searching takes it from the element buffer, so the helpers fill one or the other before
 * each call. Entries form a stack measured by symbol_fill: setting the fill back to an earlier
 * value releases what was entered since. The first entry of a name wins, and a plain linear walk
 * serves as the reference for the indexed search.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "compiler/error.h"
#include "compiler/messages.h"
#include "compiler/state.h"
#include "compiler/types.h"

namespace {

using namespace compiler;

// Clears the whole buffer first so that no tail of a longer earlier name survives behind a shorter
// one. A name may have at most 31 characters, which leaves a closing zero.
void SetName(std::array<char, 32>& buffer, const std::string& name) {
  buffer.fill(0);
  std::memcpy(buffer.data(), name.data(), name.size());
}

Symbol Lookup(const std::string& name) {
  SetName(ElementName(), name);
  return FindSymbol();
}

void Enter(const std::string& name, uint8_t type, uint32_t value) {
  SetName(State().symbols.symbol_name, name);
  EnterSymbol(type, value);
}

// The reference: the plain walk over the packed entries, first match wins.
Symbol LinearLookup(const std::string& name) {
  // The walk ends at symbol_fill, so bytes left over from released entries are not looked at.
  const SymbolState& table = State().symbols;
  for (uint32_t at = 0; at < table.symbol_fill;) {
    const uint8_t* entry = &table.symbol_table[at];
    // The first byte holds the name length in its low five bits and the number of value bytes in
    // its top three: 0x43 means three name characters and two value bytes. The type byte comes
    // last, so this entry takes 2 + 3 + 2 = 7 bytes.
    uint32_t length = entry[0] & 0x1F, value_bytes = entry[0] >> 5;
    if (length == name.size() && std::memcmp(entry + 1, name.data(), length) == 0) {
      uint32_t value = 0;
      // Value bytes are joined from the most significant down: 0x01, 0x00 gives 0x100. An entry
      // without value bytes leaves the value 0.
      for (uint32_t i = 0; i < value_bytes; ++i) value = value << 8 | entry[1 + length + i];
      return {entry[1 + length + value_bytes], value};
    }
    at += 2 + length + value_bytes;
  }
  return {type_undefined, 0};
}

// A source for the element reader that outlives the reads.
struct Source {
  explicit Source(const std::string& text) : text(text) {
    // The member is named through this because a plain text means the parameter, whose argument
    // may be a temporary that is gone before the reader gets to it.
    Data().Source = reinterpret_cast<const uint8_t*>(this->text.c_str());
    ResetElement();
  }
  std::string text;
};

// Takes a plain function pointer, so a lambda passed here can't capture anything. An empty result
// means that the operation did not abort.
std::string MessageOf(void (*operation)()) {
  try {
    operation();
    return "";
  } catch (const CompileAbort&) {
    return Data().ErrorMessage;
  }
}

class SymbolTable : public ::testing::Test {
 protected:
  // Tests leave their entries behind, one of them a full table, so each test depends on this load
  // to begin from the automatic symbols.
  void SetUp() override { LoadAutoSymbols(); }
};

// Ranges include their first index and exclude their second. Comparing type and position for each
// row catches a stray row outside its group as well as a foreign one inside it; the count also
// catches a table that ends before the range does.
TEST_F(SymbolTable, AutomaticRowsAreGroupedAndCounted) {
  const std::pair<uint8_t, std::pair<uint32_t, uint32_t>> groups[] = {
      {type_asm_cond, {136, 198}}, {type_asm_inst, {198, 401}}, {type_asm_effect, {401, 403}}};
  for (const auto& [type, range] : groups) {
    uint32_t count = 0;
    for (uint32_t i = 0; i < kAutoSymbols.size(); ++i) {
      bool inside = i >= range.first && i < range.second;
      EXPECT_EQ(kAutoSymbols[i].type == type, inside) << kAutoSymbols[i].name;
      count += kAutoSymbols[i].type == type;
    }
    EXPECT_EQ(count, range.second - range.first);
  }
  EXPECT_STREQ(kAutoSymbols.front().name, "(");
  EXPECT_STREQ(kAutoSymbols.back().name, "PI");
}

TEST_F(SymbolTable, EveryAutomaticRowIsFoundAsItsFirstSpelling) {
  for (const AutoSymbol& row : kAutoSymbols) {
    // Some spellings may occur in several rows, and the search must answer with the earliest. The
    // inner loop reaches the row itself at the latest, so a unique name is compared with its own
    // values.
    const AutoSymbol* first = &row;
    for (const AutoSymbol& earlier : kAutoSymbols) {
      if (std::strcmp(earlier.name, row.name) == 0) {
        first = &earlier;
        break;
      }
    }
    Symbol found = Lookup(row.name);
    EXPECT_EQ(found.type, first->type) << row.name;
    EXPECT_EQ(found.value, first->value) << row.name;
  }
}

TEST_F(SymbolTable, AutomaticRowsCarryTheirValues) {
  constexpr uint32_t wz = 1 << 9, wc = 1 << 10;
  // Shifts bind tighter than the ors: RDLONG is 0x168 | 0x400 | 0x200 | 0x3800 = 0x3F68. PI is
  // given as the bit pattern of a single-precision float, and MOVE stands for a name that is not
  // in the table.
  const std::tuple<std::string, uint8_t, uint32_t> rows[] = {
      {"ADD", type_asm_inst, 0x020 | wc | wz},
      {"SETBYTS", type_asm_inst, 0x12A},
      {"COGINIT", type_asm_inst, 0x19C | wc | 5 << 11},
      {"RDLONG", type_asm_inst, 0x168 | wc | wz | 7 << 11},
      {"GETCNT", type_asm_inst, 0x1A | 15 << 11},
      {"GETRND", type_asm_inst, 0x1B | wc | wz | 16 << 11},
      {"LOCKSET", type_asm_inst, 0x07 | wc | 17 << 11},
      {"WAITCNT", type_asm_inst, 9 | wc | 19 << 11},
      {"PUSHA", type_asm_inst, 20 << 11},
      {"POPB", type_asm_inst, 3 | wc | wz | 20 << 11},
      {"STALLI", type_asm_inst, 5 | 21 << 11},
      {"NOP", type_asm_inst, 22 << 11},
      {"AND", type_binary, 0x20 | 9 << 8 | 0x27 << 16},
      {"NOT", type_unary, 0x0E | 8 << 8 | 0x0D << 16},
      {"<=", type_binary, 0x0C | 7 << 8 | 0x42 << 16},
      {"IF_BE", type_asm_cond, 0xE},
      {"IF_NZ_AND_NC", type_asm_cond, 0x1},
      {"WC", type_asm_effect, 2},
      {"STRCOMP", type_i_value, 0xF6 | 2 << 8},
      {"WIDEFILL", type_i_statement, 0x75 | 3 << 8},
      {"ABORT", type_abortreturn, 0xD6},
      {"DEV", type_block, block_dev},
      {"IJMP3", type_register, 60},
      {"RESULT", type_loc_long, 0},
      {"NEGX", type_con, 0x80000000},
      {"PI", type_con_float, 0x40490FDB},
      {"MOVE", type_undefined, 0},
  };
  for (const auto& [name, type, value] : rows) {
    Symbol found = Lookup(name);
    EXPECT_EQ(found.type, type) << name;
    EXPECT_EQ(found.value, value) << name;
  }
}

TEST_F(SymbolTable, EntriesStoreOnlyTheSignificantValueBytesMostSignificantFirst) {
  // Leading zero bytes are dropped but later ones stay: 0x100 is stored as 0x01, 0x00 under the
  // header 2 << 5 | 3 = 0x43. A value of zero takes no bytes at all.
  const std::pair<uint32_t, std::vector<uint8_t>> cases[] = {
      {0, {0x03, 'A', 'B', 'C', type_con}},
      {0xFF, {0x23, 'A', 'B', 'C', 0xFF, type_con}},
      {0x100, {0x43, 'A', 'B', 'C', 0x01, 0x00, type_con}},
      {0x80000000, {0x83, 'A', 'B', 'C', 0x80, 0, 0, 0, type_con}},
  };
  for (const auto& [value, bytes] : cases) {
    uint32_t fill = State().symbols.symbol_fill;
    Enter("ABC", type_con, value);
    const uint8_t* entry = &State().symbols.symbol_table[fill];
    EXPECT_EQ(std::vector<uint8_t>(entry, entry + bytes.size()), bytes) << value;
    EXPECT_EQ(State().symbols.symbol_fill, fill + bytes.size());
    // Releases the entry so that the next ABC is not a duplicate of this one.
    SetSymbolFill(fill);
  }
}

TEST_F(SymbolTable, AcceptsAnEntryAtExactly32730BytesAndRefusesAbove) {
  auto fill = [] { return State().symbols.symbol_fill; };
  uint32_t serial = 0;
  // The value 0 adds no bytes, so the name alone sets the size. The serial number keeps the names
  // distinct, and the underscores pad them.
  auto enter_sized = [&](uint32_t size) {  // an entry of 2 + name length bytes
    std::string name = std::to_string(serial++);
    Enter(name + std::string(size - 2 - name.size(), '_'), type_con, 0);
  };
  while (kSymbolTableFullAt - fill() > 64) enter_sized(32);
  // The loop leaves 33 to 64 bytes. Halving that gives two entries of 16 to 32 bytes, which keeps
  // the names within 30 characters: 33 splits into 16 and 17.
  enter_sized((kSymbolTableFullAt - fill()) / 2);
  enter_sized(kSymbolTableFullAt - fill());
  ASSERT_EQ(fill(), kSymbolTableFullAt);

  // Fullness is judged by the fill before the entry, so this one may still reach past the mark.
  // The next one finds the fill above the mark and must leave no trace.
  Enter("LAST", type_con, 0x12345678);
  EXPECT_EQ(Lookup("LAST").value, 0x12345678u);
  EXPECT_EQ(Lookup("0" + std::string(29, '_')).type, type_con);
  EXPECT_EQ(MessageOf([] { Enter("MORE", type_con, 1); }), "Symbol table is full");
  EXPECT_EQ(Lookup("MORE").type, type_undefined);
}

TEST_F(SymbolTable, ReleasingLocalsRestoresEarlierSpellings) {
  Enter("X", type_con, 1);
  uint32_t before_method = State().symbols.symbol_fill;
  Enter("P", type_loc_long, 4);
  Enter("X", type_loc_long, 8);  // a duplicate stays hidden behind the first
  EXPECT_EQ(Lookup("P").type, type_loc_long);
  EXPECT_EQ(Lookup("X").type, type_con);
  SetSymbolFill(before_method);
  EXPECT_EQ(Lookup("P").type, type_undefined);
  EXPECT_EQ(Lookup("X").value, 1u);
  // P was released above, so it can be entered anew; a stale index entry would still answer with
  // the local.
  Enter("P", type_con, 2);
  EXPECT_EQ(Lookup("P").value, 2u);
}

TEST_F(SymbolTable, IndexAnswersLikeALinearWalk) {
  // The fixed seed makes a failing step repeatable.
  std::mt19937 random(12345);
  std::vector<std::string> pool = {"AND", "PI", "RESULT"};
  for (int i = 0; i < 60; ++i) pool.push_back("N" + std::to_string(i));
  for (int i = 0; i < 20; ++i) pool.push_back(pool[3 + i] + static_cast<char>(1 + i % 3));  // suffixed
  for (int i = 0; i < 10; ++i) pool.push_back(pool[3 + i] + "\x01\x02");
  const uint32_t after_load = State().symbols.symbol_fill;
  std::vector<uint32_t> marks;
  for (int step = 0; step < 4000; ++step) {
    uint32_t action = random() % 10;
    if (action < 6) {
      // About a third of the values are zero, which exercises entries without value bytes.
      Enter(pool[random() % pool.size()], type_con, random() % 3 == 0 ? 0 : random());
    } else if (action == 6) {
      marks.push_back(State().symbols.symbol_fill);
    } else if (action == 7 && !marks.empty()) {
      SetSymbolFill(marks.back());
      marks.pop_back();
    }
    // Stays well below the full mark, where Enter would abort. The saved marks must go too, since
    // they may lie above the lowered fill and would raise it over released bytes.
    if (State().symbols.symbol_fill > 30000) {
      SetSymbolFill(after_load);
      marks.clear();
    }
    const std::string& probe = pool[random() % pool.size()];
    Symbol indexed = Lookup(probe), walked = LinearLookup(probe);
    ASSERT_EQ(indexed.type, walked.type) << probe << " at step " << step;
    ASSERT_EQ(indexed.value, walked.value) << probe << " at step " << step;
  }
}

TEST_F(SymbolTable, ImportedSymbolsAreFoundOnlyWithTheirSuffix) {
  // The suffix character is the file number plus one: file 2 finds ABC with '\x03' and file 3 the
  // one with '\x04'. File 0 would need '\x01', which was not entered.
  Enter("ABC", type_con, 1);
  Enter(std::string("ABC") + '\x03', type_objcon, 5);
  Enter(std::string("ABC") + '\x04', type_objcon_float, 0x3F800000);
  Enter(std::string("RUN") + '\x03', type_objpub, 0x201);
  const std::tuple<std::string, ObjectSymbolKind, uint32_t, std::string> cases[] = {
      {"abc", ObjectSymbolKind::constant, 2, "type74:5"},
      {"ABC", ObjectSymbolKind::constant, 3, "type75:1065353216"},
      {"ABC", ObjectSymbolKind::constant, 0, "Expected a constant name"},
      {"RUN", ObjectSymbolKind::constant, 2, "Expected a constant name"},
      {"RUN", ObjectSymbolKind::method, 2, "type88:513"},
      {"ABC", ObjectSymbolKind::method, 2, "Expected a subroutine name"},
      {"5", ObjectSymbolKind::method, 2, "Expected a subroutine name"},
      {"5", ObjectSymbolKind::constant, 2, "Expected a constant name"},
  };
  for (const auto& [text, kind, file, expected] : cases) {
    Source source("#" + text);
    // Steps over the "#"; FindObjectSymbol reads the name behind it by itself. A symbol of the
    // wrong kind gives the same message as a missing one.
    GetElement();
    std::string result;
    try {
      Symbol found = FindObjectSymbol(kind, file);
      result = "type" + std::to_string(found.type) + ":" + std::to_string(found.value);
    } catch (const CompileAbort&) {
      result = Data().ErrorMessage;
    }
    EXPECT_EQ(result, expected) << text << " " << file;
  }
  EXPECT_EQ(Lookup("ABC").value, 1u);
}

TEST_F(SymbolTable, LocalLabelsOfTheSameSpellingDifferByScope) {
  std::array<uint8_t, 2>& scope = State().dat.local_scope;
  scope = {0, 0};
  Source first(":loop");
  GetElement();
  ASSERT_EQ(FindLocalLabel().type, type_undefined);
  // The name comes back in capitals with two scope characters appended. Scope bytes of 0 show up
  // as 1, since a zero would end the string early.
  EXPECT_EQ(std::string(ElementName().data()), "LOOP\x01\x01");
  CopyName();
  EnterSymbol(type_dat_long, 7);

  Source again(":LOOP");
  GetElement();
  EXPECT_EQ(FindLocalLabel().value, 7u);
  scope = {1, 0};
  Source other(":LOOP");
  GetElement();
  EXPECT_EQ(FindLocalLabel().type, type_undefined);
  EXPECT_EQ(Lookup("LOOP").type, type_undefined);

  // With the two scope characters, 29 letters make 31, the most that the five-bit length of an
  // entry can hold; 30 letters would need 32.
  Source longest(":" + std::string(29, 'L'));
  GetElement();
  EXPECT_EQ(FindLocalLabel().type, type_undefined);
  Source too_long(":" + std::string(30, 'L'));
  GetElement();
  EXPECT_EQ(MessageOf([] { FindLocalLabel(); }), "Symbol exceeds 30 characters");
  Source number(":5");
  GetElement();
  EXPECT_EQ(MessageOf([] { FindLocalLabel(); }), "Expected a local symbol");
}

TEST_F(SymbolTable, DeclaredSymbolsAreListedThenEntered) {
  std::vector<uint8_t> out(1000);
  SetOutput(out.data(), out.size());
  SetName(State().symbols.symbol_name, "COUNT");
  EnterAndListSymbol(type_con, 3);
  EXPECT_GT(State().output.out_length, 0u);
  EXPECT_EQ(Lookup("COUNT").value, 3u);
}

TEST(WordChars, AreLettersDigitsAndUnderscore) {
  std::string word;
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
  for (int c = 0; c < 256; ++c)
    if (IsWordChar(static_cast<uint8_t>(c))) word += static_cast<char>(c);
  EXPECT_EQ(word, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz");
}

}  // namespace
