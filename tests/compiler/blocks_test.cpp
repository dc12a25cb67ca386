/*
 * Compiles small programs made of CON, OBJ, DAT, DEV and VAR blocks and checks what they leave
 * behind: listed symbols, object bytes, file tables, clock settings, and the message and range of
 * an error. Tests of data that pass 1 already settles stop there, while listings and forward
 * references need both passes. Sub-objects need a step between the passes, which CompileWithChild
 * performs. WithPub adds a method to the blocks under test, so its symbol and table entry show up
 * in expected results.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "compiler/messages.h"
#include "tests/compiler/test_support.h"

namespace {

using test_support::CompileRun;

using test_support::ExpectRefusals;

// Listing lines of the declared symbols, in the order given.
void ExpectSymbolsListed(const std::string& source, const std::vector<std::string>& lines) {
  SCOPED_TRACE(source);
  CompileRun run(source);
  ASSERT_TRUE(run.Both()) << run.Message();
  std::string listing = run.Listing();
  size_t from = 0;
  for (const std::string& line : lines) {
    // The line end is part of the search, so NAME: A can't match a longer name that starts with A.
    // Searching on from the last hit enforces the order, and a miss leaves the position alone, so
    // later lines are still checked.
    size_t at = listing.find(line + "\r", from);
    EXPECT_NE(at, std::string::npos) << line;
    if (at != std::string::npos) from = at;
  }
}

// The method is joined on directly, so blocks must be empty or end with a newline.
std::string WithPub(const std::string& blocks) { return blocks + "PUB main\n"; }

TEST(ConBlock, EnumerationsAndDefinitions) {
  struct Case {
    std::string source;
    std::vector<std::string> lines;
  };
  // TYPE 4A marks the integer constants here and 4B the floating-point one, whose value is its bit
  // pattern: 1.5 is 3FC00000. A count advances the enumeration, so C[2] takes 2 and 3 and D
  // becomes 4, and a new CON starts again at 0.
  const std::vector<Case> cases = {
      {"CON #0, A, B\n  C[2], D\n",
       {"TYPE: 4A   VALUE: 00000000   NAME: A", "TYPE: 4A   VALUE: 00000001   NAME: B",
        "TYPE: 4A   VALUE: 00000002   NAME: C", "TYPE: 4A   VALUE: 00000004   NAME: D"}},
      {"CON #5, A\nCON B\n", {"TYPE: 4A   VALUE: 00000005   NAME: A", "TYPE: 4A   VALUE: 00000000   NAME: B"}},
      {"CON\n\n  X = $100, Y = 1.5\n",
       {"TYPE: 4A   VALUE: 00000100   NAME: X", "TYPE: 4B   VALUE: 3FC00000   NAME: Y"}},
      // A forward reference resolves in pass 2, after the method symbols of pass 1.
      {"CON A = B + 1\nCON B = 2\n",
       {"TYPE: 4A   VALUE: 00000002   NAME: B", "TYPE: 5B   VALUE: 00000001   NAME: MAIN",
        "TYPE: 4A   VALUE: 00000003   NAME: A"}},
      // An unresolved "#" suspends the enumeration in pass 1 only.
      {"CON #N, E\nCON N = 7\n", {"TYPE: 4A   VALUE: 00000007   NAME: N", "TYPE: 4A   VALUE: 00000007   NAME: E"}},
      // Pass 2 evaluates A = B again and finds the value pass 1 gave it.
      {"CON A = B, A = 2\nCON B = 2\n", {"TYPE: 4A   VALUE: 00000002   NAME: A"}},
  };
  for (const Case& c : cases) ExpectSymbolsListed(WithPub(c.source), c.lines);
}

TEST(ConBlock, PubConListHoldsPass1ConstantsThenPubsThenPass2Constants) {
  CompileRun run(WithPub("CON A = B + $0100, B = $0302\n"));
  ASSERT_TRUE(run.Both()) << run.Message();
  // The length is given because the text holds zero bytes, at which a plain C string would end.
  // The pieces stay separate literals since a hex escape takes in all hex digits that follow,
  // which would swallow the A. Values are stored low byte first: A is $0302 + $0100 = $0402.
  const std::string expected_list(
      "B\x10\x02\x03\x00\x00"
      "MAIN\x00"
      "A\x10\x02\x04\x00\x00",
      17);
  std::vector<uint8_t> obj = run.Obj();
  ASSERT_GE(obj.size(), expected_list.size());
  EXPECT_EQ(std::string(obj.end() - expected_list.size(), obj.end()), expected_list);
}

TEST(ConBlock, Errors) {
  // A repeated name is refused in pass 1 even with the same value. In pass 2 both value and type
  // must agree with what pass 1 stored: 2 clashes with A = 1, and 2.0 with the integer 2.
  ExpectRefusals({
      {WithPub("CON A = 1, A = 1\n"), compiler::msg_expected_a_unique_constant_name_or_pound, "A"},
      {WithPub("CON A = 1\nCON A = 1\n"), compiler::msg_expected_a_unique_constant_name_or_pound, "A"},
      {WithPub("CON 5 = 1\n"), compiler::msg_expected_a_unique_constant_name_or_pound, "5"},
      {WithPub("CON OUTA = 1\n"), compiler::msg_expected_a_unique_constant_name_or_pound, "OUTA"},
      {WithPub("CON A + 1\n"), compiler::msg_expected_equal_leftb_comma_or_end_of_line, "+"},
      {WithPub("CON A = 1 B = 2\n"), compiler::msg_expected_comma_or_end_of_line, "B"},
      // Pass 2 marks the name, not the expression it evaluated.
      {WithPub("CON A = B, A = 1\nCON B = 2\n"), compiler::msg_symbol_is_already_defined, "A"},
      {WithPub("CON A = B, A = 2\nCON B = 2.0\n"), compiler::msg_symbol_is_already_defined, "A"},
  });
}

TEST(ObjBlock, InstanceCounts) {
  struct Case {
    std::string count;
    bool dat_only;
    const char* message;
    std::string marked;
    uint32_t obj_length;
  };
  // The header and one method entry leave room for 254 instances.
  const std::vector<Case> cases = {
      {"[0]", false, compiler::msg_object_count_must_be_from_1_to_255, "0", 0},
      {"[256]", false, compiler::msg_object_count_must_be_from_1_to_255, "256", 0},
      {"", false, "", "", 12},
      {"[254]", false, "", "", 1024},
      {"[255]", false, compiler::msg_limit_of_256_subroutines_objects_exceeded, "\"c\"", 0},
      {"[255]", true, "", "", 1024},
  };
  // With a method, 254 instances take 4 + 4 + 254 * 4 = 1024 bytes, and one more is too many.
  // Assembly-only runs have no method entry, so 255 fit: 4 + 255 * 4 = 1024. For refused rows
  // obj_length isn't looked at.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count + (c.dat_only ? " assembly-only" : ""));
    CompileRun run(WithPub("OBJ x" + c.count + " : \"c\"\n"), c.dat_only);
    run.Pass1();
    EXPECT_EQ(run.Message(), c.message);
    if (c.message[0]) EXPECT_EQ(run.Marked(), c.marked);
    else EXPECT_EQ(run.data().ObjLength, c.obj_length);
  }
}

TEST(ObjBlock, FilesAreListedOnceWithTheExtentOfTheirFirstName) {
  const std::string source = WithPub("OBJ a : \"one\"\n  b[2] : \"two\"\nOBJ\n  c : \"one\"\n");
  CompileRun run(source);
  ASSERT_TRUE(run.Pass1()) << run.Message();
  const CompilerData& data = run.data();
  ASSERT_EQ(data.ObjFileCount, 2u);
  EXPECT_STREQ(data.ObjFileNames[0], "one");
  EXPECT_STREQ(data.ObjFileNames[1], "two");
  EXPECT_EQ(data.ObjFileNameStart[0], source.find("\"one\""));
  // The range includes both quotes, hence 5 for three letters, while the stored name has none.
  EXPECT_EQ(data.ObjFileNameFinish[0], source.find("\"one\"") + 5);
  EXPECT_EQ(data.ObjFileNameStart[1], source.find("\"two\""));
  // After the method entry: one long per instance holding its file number.
  const std::vector<uint8_t> entries = {0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
  std::vector<uint8_t> obj = run.Obj();
  ASSERT_EQ(obj.size(), 8 + entries.size());
  EXPECT_EQ(std::vector<uint8_t>(obj.begin() + 8, obj.end()), entries);
}

// The host's protocol: pass 1, every sub-object file given the image of
// child_source, pass 2.
bool CompileWithChild(const std::string& source, const std::string& child_source, std::string& listing) {
  CompileRun child(child_source);
  if (!child.Both()) return false;
  const std::vector<uint8_t> image = child.Obj();
  CompileRun run(source);
  if (!run.Pass1()) return false;
  CompilerData& data = run.data();
  // One copy of the image serves every file, so each gets offset 0 and the same length. Pass 1
  // must have run first because the loop relies on its ObjFileCount.
  std::copy(image.begin(), image.end(), data.ObjData);
  for (uint32_t i = 0; i < data.ObjFileCount; ++i) {
    data.ObjFileOffsets[i] = 0;
    data.ObjFileLengths[i] = image.size();
  }
  if (!run.Pass2()) return false;
  listing = run.Listing();
  return true;
}

TEST(ObjBlock, SymbolsIndexTheirFirstEntryAndFile) {
  std::string listing;
  ASSERT_TRUE(CompileWithChild(WithPub("OBJ a : \"one\"\n  b[2] : \"two\"\n  c : \"one\"\n"), "PUB go\n", listing))
      << GetCompilerData()->ErrorMessage;
  // The low byte is the index of the symbol's first long in the object and the next byte its file
  // number. Long 0 is the header and 1 the method, so a is at 2, b at 3 and 4 in file 1 ($103),
  // and c at 5, back in file 0.
  for (const char* line : {"TYPE: 57   VALUE: 00000002   NAME: A\r", "TYPE: 57   VALUE: 00000103   NAME: B\r",
                           "TYPE: 57   VALUE: 00000005   NAME: C\r"})
    EXPECT_NE(listing.find(line), std::string::npos) << line;
}

// count lines made from pattern, each '#' replaced by the line's number.
std::string NumberedLines(const std::string& pattern, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    for (char c : pattern) text += c == '#' ? std::to_string(i) : std::string(1, c);
    text += "\n";
  }
  return text;
}

TEST(ObjBlock, ThirtyThirdDistinctFileFails) {
  // Lines are numbered from 0, so 32 of them fill the table with f0 to f31 and the repeated f0
  // still fits; with 33, f32 is the one too many.
  CompileRun run(WithPub("OBJ\n" + NumberedLines("  o# : \"f#\"", 32) + "  again : \"f0\"\n"));
  ASSERT_TRUE(run.Pass1()) << run.Message();
  EXPECT_EQ(run.data().ObjFileCount, 32u);
  ExpectRefusals({{WithPub("OBJ\n" + NumberedLines("  o# : \"f#\"", 33)),
                   compiler::msg_limit_of_32_unique_objects_exceeded, "\"f32\""}});
}

TEST(ObjBlock, Errors) {
  // The method main is declared after the OBJ block, yet its name is already taken there, so
  // method names enter the symbol table before objects do.
  ExpectRefusals({
      {WithPub("OBJ x : \"c\"\n  x : \"d\"\n"), compiler::msg_expected_a_unique_object_name, "x"},
      {WithPub("OBJ main : \"c\"\n"), compiler::msg_expected_a_unique_object_name, "main"},
      {WithPub("OBJ x \"c\"\n"), compiler::msg_expected_colon, "\"c\""},
      {WithPub("OBJ x : \"c\" y\n"), compiler::msg_expected_end_of_line, "y"},
  });
}

TEST(DatFiles, DistinctNamesInOrderOfFirstUse) {
  CompileRun run(WithPub("DAT\n  FILE \"a.bin\"\n  BYTE 1\n  FILE \"b.bin\"\nDAT FILE \"a.bin\"\n"));
  ASSERT_TRUE(run.Pass1()) << run.Message();
  ASSERT_EQ(run.data().DatFileCount, 2u);
  EXPECT_STREQ(run.data().DatFileNames[0], "a.bin");
  EXPECT_STREQ(run.data().DatFileNames[1], "b.bin");
}

TEST(DatFiles, ThirtyThirdDistinctNameFails) {
  CompileRun run(WithPub("DAT\n" + NumberedLines("  FILE \"f#\"", 32) + "  FILE \"f0\"\n"));
  ASSERT_TRUE(run.Pass1()) << run.Message();
  EXPECT_EQ(run.data().DatFileCount, 32u);
  ExpectRefusals({{WithPub("DAT\n" + NumberedLines("  FILE \"f#\"", 33)),
                   compiler::msg_limit_of_32_unique_dat_files_exceeded, "\"f32\""}});
}

TEST(DevBlock, ListsAndErrors) {
  // Each list has its own limit of 32 and counts a repeated name once: a and f0 to f30 fill one, b
  // and the same f names fill the other, and the last line names a again.
  const std::string lists = "DEV PRECOMPILE \"a\"\n\n  ARCHIVE \"b\"\n" + NumberedLines("  PRECOMPILE \"f#\"", 31) +
                            NumberedLines("  ARCHIVE \"f#\"", 31) + "  PRECOMPILE \"a\"\n";
  CompileRun run(WithPub(lists));
  EXPECT_TRUE(run.Pass1()) << run.Message();
  ExpectRefusals({
      {WithPub("DEV FOO \"a\"\n"), compiler::msg_expected_precompile_or_archive, "FOO"},
      {WithPub("DEV PRECOMPILE \"a\" x\n"), compiler::msg_expected_end_of_line, "x"},
      {WithPub("DEV\n" + NumberedLines("  PRECOMPILE \"f#\"", 33)),
       compiler::msg_limit_of_32_unique_precompile_files_exceeded, "\"f32\""},
      {WithPub("DEV\n" + NumberedLines("  ARCHIVE \"f#\"", 33)),
       compiler::msg_limit_of_32_unique_archive_files_exceeded, "\"f32\""},
  });
}

TEST(VarBlock, LayoutAndRounding) {
  struct Case {
    std::string source;
    std::vector<std::string> lines;
    uint32_t var_units;  // file header bits 0-15: variable space in 16-byte units
  };
  // LONG c skips bytes 2 and 3 to reach a multiple of 4, and m[0] takes no space, so n shares its
  // offset. In these rows the unit count is one above the rounded-up size when there are
  // variables: 8 and 16 bytes both give 2, 33 bytes give 4.
  const std::vector<Case> cases = {
      {"VAR BYTE a, b\nVAR LONG c\n",
       {"TYPE: 50   VALUE: 00000000   NAME: A", "TYPE: 50   VALUE: 00000001   NAME: B",
        "TYPE: 52   VALUE: 00000004   NAME: C"},
       2},
      {"VAR WORD w[3]\n\n  BYTE b\n  LONG l, m[0], n\n",
       {"TYPE: 51   VALUE: 00000000   NAME: W", "TYPE: 50   VALUE: 00000006   NAME: B",
        "TYPE: 52   VALUE: 00000008   NAME: L", "TYPE: 52   VALUE: 0000000C   NAME: M",
        "TYPE: 52   VALUE: 0000000C   NAME: N"},
       2},
      {"VAR BYTE a[33]\n", {"TYPE: 50   VALUE: 00000000   NAME: A"}, 4},
      {"", {}, 0},
  };
  for (const Case& c : cases) {
    ExpectSymbolsListed(WithPub(c.source), c.lines);
    CompileRun run(WithPub(c.source));
    ASSERT_TRUE(run.Both()) << run.Message();
    EXPECT_EQ(run.Obj()[0] | run.Obj()[1] << 8, c.var_units) << c.source;
  }
}

TEST(VarBlock, Errors) {
  // The limit is 524288 bytes. A count that is negative or too large by itself is marked;
  // otherwise the total fails at the closing bracket, as in the last row, where b alone would fit
  // but starts at 4 after a.
  ExpectRefusals({
      {WithPub("VAR x\n"), compiler::msg_expected_byte_word_or_long, "x"},
      {WithPub("VAR BYTE OUTA\n"), compiler::msg_expected_a_unique_variable_name, "OUTA"},
      {WithPub("VAR LONG a\n  LONG a\n"), compiler::msg_expected_a_unique_variable_name, "a"},
      {WithPub("VAR LONG a b\n"), compiler::msg_expected_comma_or_end_of_line, "b"},
      {WithPub("VAR BYTE a[524289]\n"), compiler::msg_too_much_variable_space_is_declared, "524289"},
      {WithPub("VAR BYTE a[-1]\n"), compiler::msg_too_much_variable_space_is_declared, "-1"},
      {WithPub("VAR BYTE a[524288], b[1]\n"), compiler::msg_too_much_variable_space_is_declared, "]"},
      {WithPub("VAR BYTE a\n  LONG b[131072]\n"), compiler::msg_too_much_variable_space_is_declared, "]"},
  });
  // Exactly at the limit, 131072 * 4 = 524288. Only this one message is ruled out; the run may end
  // in another way.
  CompileRun full(WithPub("VAR LONG a[131072]\n"));
  full.Both();
  EXPECT_NE(full.Message(), compiler::msg_too_much_variable_space_is_declared);
}

TEST(ClockCheck, CompiledSettings) {
  struct Case {
    std::string items;
    uint8_t mode;
    uint32_t freq;
  };
  // The mode scales _XINFREQ: $408 turns 5 MHz into 80 MHz (times 16) and $84 turns 10 MHz into 20
  // MHz (times 2). _CLKFREQ is compiled as written, even 7.
  const std::vector<Case> cases = {
      {"", 0, 12000000},
      {"_DEBUG = 1", 0, 12000000},
      {"_CLKMODE = 1", 0, 12000000},
      {"_CLKMODE = 3", 0, 12000000},
      {"_CLKMODE = 2", 0x01, 20000},
      {"_CLKMODE = $408, _XINFREQ = 5_000_000", 0x6F, 80000000},
      {"_CLKMODE = $10, _CLKFREQ = 80_000_000", 0x32, 80000000},
      {"_CLKMODE = $84, _XINFREQ = 10_000_000", 0x64, 20000000},
      {"_CLKMODE = $84, _CLKFREQ = 7", 0x64, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.items);
    CompileRun run(WithPub(c.items.empty() ? "" : "CON " + c.items + "\n"));
    ASSERT_TRUE(run.Both()) << run.Message();
    EXPECT_EQ(run.data().ClockMode, c.mode);
    EXPECT_EQ(run.data().ClockFreq, c.freq);
  }
}

TEST(ClockCheck, ErrorsMarkTheFirstConDesignator) {
  struct Case {
    std::string items;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"_CLKMODE = 0", compiler::msg_invalid_clkmode_specified},
      {"_CLKMODE = 2048", compiler::msg_invalid_clkmode_specified},
      {"_CLKMODE = $05", compiler::msg_invalid_clkmode_specified},
      {"_CLKMODE = $0C, _CLKFREQ = 1", compiler::msg_invalid_clkmode_specified},
      {"_CLKMODE = $40, _CLKFREQ = 1", compiler::msg_invalid_clkmode_specified},
      {"_CLKMODE = $C4, _CLKFREQ = 1", compiler::msg_invalid_clkmode_specified},
      {"_CLKMODE = 2, _CLKFREQ = 20_000", compiler::msg_clkfreq_xinfreq_not_allowed_with_rcfast_rcslow},
      {"_CLKFREQ = 1000", compiler::msg_clkfreq_xinfreq_specified_without_clkmode},
      {"_XINFREQ = 1000", compiler::msg_clkfreq_xinfreq_specified_without_clkmode},
      {"_CLKMODE = 4, _CLKFREQ = 1, _XINFREQ = 1",
       compiler::msg_either_clkfreq_or_xinfreq_must_be_specified_but_not_both},
      {"_CLKMODE = 4", compiler::msg_clkfreq_or_xinfreq_must_be_specified},
      {"_CLKMODE = 1.0", compiler::msg_symbols_clkmode_clkfreq_xinfreq_can_only_be_used_as_integer_constants},
      {"_XINFREQ = 1.0", compiler::msg_symbols_clkmode_clkfreq_xinfreq_can_only_be_used_as_integer_constants},
      {"_DEBUG = 1.0", compiler::msg_symbol_debug_can_only_be_used_as_an_integer_constant},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.items);
    // With the method first, CON starts at offset 9, the length of the first line, and the error
    // range is empty at that point.
    CompileRun run("PUB main\nCON " + c.items + "\n");
    EXPECT_FALSE(run.Both());
    EXPECT_EQ(run.Message(), c.message);
    EXPECT_EQ(run.data().ErrorStart, 9u);
    EXPECT_EQ(run.data().ErrorFinish, 9u);
  }
}

TEST(ClockCheck, WithoutConBlockErrorsMarkTheEndOfTheSource) {
  // _CLKMODE exists here, but as a variable, which fails the check just as a floating-point
  // constant does. With no CON to point at, the empty range sits behind the last character.
  const std::string source = WithPub("VAR LONG _CLKMODE\n");
  CompileRun run(source);
  EXPECT_FALSE(run.Both());
  EXPECT_EQ(run.Message(), compiler::msg_symbols_clkmode_clkfreq_xinfreq_can_only_be_used_as_integer_constants);
  EXPECT_EQ(run.data().ErrorStart, source.size());
  EXPECT_EQ(run.data().ErrorFinish, source.size());
}

}  // namespace
