/*
 * Assembles small DAT blocks in memory and checks the bytes, the error message with the text it
 * marks, or the symbol listing. Most tests hand tables of source lines to ExpectLayouts or
 * ExpectRefusals, which go through Assemble, and Finish then collects the result of both compiler
 * passes into an Outcome. Tests that need other blocks around DAT, or have to act between the
 * passes, drive a CompileRun themselves. Expected bytes leave out trailing zeros, as Finish
 * removes them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tests/compiler/test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Outcome {
  std::string message;
  // The piece of source text that the error points at.
  std::string marked;
  Bytes bytes;  // the image without its zero padding to 32 bytes
  std::string listing;
};

// Call this after the passes have run. Zeros that end the data are removed together with the
// padding: LONG 7 becomes just {7}, and an image of zeros becomes empty.
Outcome Finish(test_support::CompileRun& run) {
  Outcome out{run.Message(), run.Marked(), run.Obj(), run.Listing()};
  while (!out.bytes.empty() && out.bytes.back() == 0) out.bytes.pop_back();
  return out;
}

// Assembles an assembly-only source made of one DAT block.
Outcome Assemble(const std::string& lines) {
  test_support::CompileRun run("DAT\n" + lines + "\n", /*dat_only=*/true);
  // The result can be ignored here because a failure shows up as a message in the Outcome.
  run.Both();
  return Finish(run);
}

struct Laid {
  std::string lines;
  Bytes bytes;
};

void ExpectLayouts(const std::vector<Laid>& cases) {
  for (const Laid& c : cases) {
    const Outcome out = Assemble(c.lines);
    EXPECT_EQ(out.message, "") << c.lines;
    EXPECT_EQ(out.bytes, c.bytes) << c.lines;
  }
}

// Assembled as above, each case fails with its message and marks its text (when given).
void ExpectRefusals(const std::vector<test_support::Refusal>& cases) {
  test_support::ExpectRefusals([](const std::string& lines) { return Assemble(lines); }, cases);
}

TEST(Dat, DataLists) {
  // Values are cut to the element's size: 300 is $12C, so BYTE keeps $2C. A repeat count of 0
  // emits nothing, a label may be used before its line, and a LONG after a single BYTE follows
  // directly, without alignment.
  ExpectLayouts({
      {" BYTE $1FF", {0xFF}},
      {" BYTE 300", {0x2C}},
      {" WORD 1[3]\n BYTE $FF", {1, 0, 1, 0, 1, 0, 0xFF}},
      {" LONG 1.0", {0, 0, 0x80, 0x3F}},
      {" BYTE \"AB\", 7[0], 9", {'A', 'B', 9}},
      {" WORD \"A\", $1234", {'A', 0, 0x34, 0x12}},
      {" LONG x\nx LONG 7", {4, 0, 0, 0, 7}},
      {" BYTE 1\n LONG 1[2]", {1, 1, 0, 0, 0, 1}},
  });
}

TEST(Dat, AddressCounters) {
  // After ORG, $ is the cog address in bytes, and a bare ORG starts at $20. RES counts longs and
  // emits nothing: from $800, RES $1FF moves on by $7FC to $FFC. An instruction is aligned to a
  // long, so NOP after one byte leaves three zeros, whereas LONG is not. FIT counts longs after
  // ORG but bytes in hub mode.
  ExpectLayouts({
      // Each sweep starts in hub mode, whatever mode the last one ended in.
      {" BYTE 1, 2, 3, 4\n LONG $\n ORG $10\n LONG $", {1, 2, 3, 4, 4, 0, 0, 0, 0x10}},
      {" ORG\n LONG $", {0x20}},
      {" ORG 0\n BYTE 1\n LONG 2", {1, 2}},
      {" ORG 0\n BYTE 1\n NOP\n BYTE 5", {1, 0, 0, 0, 0, 0, 0, 0, 5}},
      {" ORG 0\n RES 4\n LONG $", {0x10}},
      {" ORG 0\n RES\n LONG $", {4}},
      {" ORG 0\n BYTE 1\n ORGF 6\n BYTE 2", {1, 0, 0, 0, 0, 0, 2}},
      {" ORG $800\n RES $1FF\n LONG $", {0xFC, 0x0F}},
      {" ORG 0, $10\n LONG 1[4]\n FIT", {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}},
      {" ORG 0\n LONG 1\n FIT 1", {1}},
      {" ORG 0\n FIT $40000000", {}},
      {" BYTE 9\n ORGH $10\n BYTE 1", {9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
      {" BYTE 1[5]\n FIT 5", {1, 1, 1, 1, 1}},
  });
  // Too long for the table: $80 ones, zeros up to $100, then the 2, which makes $101 bytes.
  const Outcome padded = Assemble(" BYTE 1[$80]\n ORGH $100\n BYTE 2");
  ASSERT_EQ(padded.bytes.size(), 0x101u);
  EXPECT_EQ(padded.bytes[0x7F], 1);
  EXPECT_EQ(padded.bytes[0x80], 0);
  EXPECT_EQ(padded.bytes[0x100], 2);
}

TEST(Dat, DirectiveChecks) {
  // After ORG 0 the limit is $800 bytes. RES $200 reaches it exactly and only the LONG behind it
  // fails, while RES $201 fails itself. RES $40000000 would be 2^32 bytes, which 32-bit arithmetic
  // turns into 0, and it must still be refused. Origins and repeat counts cannot use a label
  // defined further down, though data can.
  ExpectRefusals({
      {" RES 1", "RES is not allowed in ORGH mode", "RES"},
      {" ORGF 4", "ORGF is not allowed in ORGH mode", "ORGF"},
      {" ORG $1004", "Cog origin exceeds $400 limit", "$1004"},
      {" ORG $10, $8", "Cog origin exceeds limit", "$8"},
      {" ORG 2", "Cog/LUT address must be long-aligned", "2"},
      {" ORG 0, 6", "Cog/LUT address must be long-aligned", "6"},
      {" ORG 0, $1004", "Cog origin exceeds $400 limit"},
      {" ORG 0 5", "Expected end of line", "5"},
      {" ORG 0\n RES $200\n LONG $", "Cog origin exceeds limit"},
      {" ORG 0\n RES $201", "Cog origin exceeds limit"},
      {" ORG 0\n RES $40000000", "Cog origin exceeds limit"},
      {" ORG $FFC, $1000\n LONG 1, 2", "Cog origin exceeds limit"},
      {" ORG 0\n LONG 1, 2\n FIT 1", "Origin exceeds FIT limit"},
      {" BYTE 1[5]\n FIT 4", "Origin exceeds FIT limit"},
      {" ORG 0\n LONG 1\n ORGF 2", "Origin already exceeds target"},
      {" ORG 0\n ORGF $804", "Cog origin exceeds limit"},
      {" BYTE 0[$80]\n ORGH $40", "Hub origin already exceeds target", "$40"},
      {" ORGH $80001", "Hub origin exceeds $80000 limit"},
      {" ORG x\nx", "Undefined symbol", "x"},
      {" BYTE 0[n]\nn BYTE 1", "Undefined symbol", "n"},
      {" ORG 0\n RES x\nx", "Undefined symbol", "x"},
      {"x ORG 0", "This directive cannot be preceded by a symbol", "ORG"},
      {"x ORGH", "This directive cannot be preceded by a symbol"},
      {" ORG 0\nx ORGF 4", "This directive cannot be preceded by a symbol"},
      {"x FIT", "This directive cannot be preceded by a symbol"},
  });
}

// A label's value: hub offset in bits 19..0, cog address (or $FFF in hub mode) above.
TEST(Dat, LabelValuesAndSizes) {
  // A label alone on its line takes the size of the element before it, or byte size when there is
  // none. For x NOP after one byte, 00400004 is cog address 4 above hub offset 4, both taken after
  // the alignment. Cog address $1000 does not fit the upper 12 bits and reads as 0.
  const struct {
    const char* lines;
    const char* listed;
  } cases[] = {
      {"x\n", "TYPE: 53   VALUE: FFF00000   NAME: X"},
      {" BYTE 1\nx LONG 2", "TYPE: 55   VALUE: FFF00001   NAME: X"},
      {" WORD 5\nx", "TYPE: 54   VALUE: FFF00002   NAME: X"},
      {" NOP\nx", "TYPE: 55   VALUE: FFF00004   NAME: X"},
      {" ORG 0\n BYTE 1\nx NOP", "TYPE: 55   VALUE: 00400004   NAME: X"},
      {" LONG 0[3]\n ORG $40\nx RES 2", "TYPE: 56   VALUE: 0400000C   NAME: X"},
      {" ORG $1000\nx RES 0", "TYPE: 56   VALUE: 00000000   NAME: X"},
  };
  for (const auto& c : cases) {
    const Outcome out = Assemble(c.lines);
    EXPECT_EQ(out.message, "") << c.lines;
    EXPECT_NE(out.listing.find(c.listed), std::string::npos) << c.lines << "\n" << out.listing;
  }
  // Operands read the cog address; @ and code outside DAT read the hub offset.
  ExpectLayouts({{" LONG 0\n ORG 8\nx LONG x, @x", {0, 0, 0, 0, 8, 0, 0, 0, 4}}});
}

TEST(Dat, LabelRules) {
  // Each global label opens a scope for the local labels after it.
  ExpectLayouts({
      {"a LONG :x\n:x LONG 5\nb LONG :x\n:x LONG 6", {4, 0, 0, 0, 5, 0, 0, 0, 12, 0, 0, 0, 6}},
      {" LONG 0\n:long LONG :long", {0, 0, 0, 0, 4}},
      {":" + std::string(29, 'L') + " BYTE 1", {1}},
  });
  // The colon counts towards a name's length: with 29 letters it makes the 30 characters allowed,
  // with 30 letters one too many. The misaligned LONG is refused only because it carries a label;
  // without one, the same layout assembles.
  ExpectRefusals({
      {"x LONG 1\nx LONG 2", "Symbol is already defined", "x"},
      {"a\n:l LONG 1\n:l LONG 2", "Symbol is already defined"},
      {":" + std::string(30, 'L') + " BYTE 1", "Symbol exceeds 30 characters"},
      {":, BYTE 1", "Expected a local symbol", ","},
      {" ORG 0\n BYTE 1\nx LONG 2", "Cog label must be long-aligned", "LONG"},
      {" 5", "Expected a unique name, BYTE, WORD, LONG, or assembly instruction", "5"},
      {" LONG 1 2", "Expected \",\" or end of line", "2"},
      {" LONG 1[2", "Expected \"]\""},
      {" LONG later", "Undefined symbol", "later"},
  });
}

// A constant's name gets a different message from a repeated label, which is reported as already
// defined.
TEST(Dat, KnownNameCannotStartLine) {
  test_support::CompileRun run("CON\n k = 1\nDAT\nk LONG 1\n", true);
  run.Both();
  EXPECT_EQ(run.Message(), "Expected a unique name, BYTE, WORD, LONG, or assembly instruction");
  EXPECT_EQ(run.Marked(), "k");
}

TEST(Dat, LimitOf1024GlobalLabels) {
  std::string lines;
  // 1023 labels pass, and the one added after them is refused.
  for (int i = 0; i < 1023; ++i) lines += "L" + std::to_string(i) + "\n";
  EXPECT_EQ(Assemble(lines).message, "");
  EXPECT_EQ(Assemble(lines + "LAST\n").message, "Limit of 1024 DAT symbols exceeded");
}

TEST(Dat, BlocksFormOneStream) {
  // The CON block in between resets nothing: the second DAT goes on in cog mode at address 4,
  // which is the value of $ there.
  test_support::CompileRun run("DAT\n ORG 0\n LONG 1\nCON\n k = 5\nDAT LONG $, k\n", true);
  ASSERT_TRUE(run.Both()) << run.Message();
  EXPECT_EQ(Finish(run).bytes, (Bytes{1, 0, 0, 0, 4, 0, 0, 0, 5}));
}

// FILE data comes from the bytes the host placed between the passes.
class DatFile : public ::testing::Test {
 protected:
  test_support::CompileRun run{"DAT\nx FILE \"one.bin\"\n FILE \"two\"\n BYTE 9\n", true};

  void SetUp() override {
    ASSERT_TRUE(run.Pass1());
    CompilerData& data = run.data();
    // The first pass only collects the file names. The contents must be in place before the second
    // pass, so the test puts them there as the host would.
    ASSERT_EQ(data.DatFileCount, 2u);
    const uint8_t contents[] = {1, 2, 3, 4, 5};
    // Both files lie in one buffer, divided by offset and length: bytes 0 to 2 are the first file,
    // 3 and 4 the second.
    std::memcpy(data.DatData, contents, sizeof contents);
    data.DatFileOffsets[0] = 0;
    data.DatFileLengths[0] = 3;
    data.DatFileOffsets[1] = 3;
    data.DatFileLengths[1] = 2;
  }
};

TEST_F(DatFile, EmitsTheFileBytes) {
  ASSERT_TRUE(run.Pass2()) << run.Message();
  EXPECT_EQ(Finish(run).bytes, (Bytes{1, 2, 3, 4, 5, 9}));
  EXPECT_NE(run.Listing().find("TYPE: 53   VALUE: FFF00000   NAME: X"), std::string::npos);
}

TEST_F(DatFile, UnknownNameIsRefused) {
  // Hides the second name after the first pass has recorded it, so that the lookup in the second
  // pass fails.
  run.data().DatFileCount = 1;
  EXPECT_FALSE(run.Pass2());
  EXPECT_EQ(run.Message(), "Internal DAT file not found");
  EXPECT_EQ(run.Marked(), "\"two\"");
}

TEST_F(DatFile, PlacementOutsideDatDataIsRefused) {
  // With its length of 2, the file would now end one byte past kObjCapacity.
  run.data().DatFileOffsets[1] = kObjCapacity - 1;
  EXPECT_FALSE(run.Pass2());
  EXPECT_EQ(run.Message(), "Internal");
}

TEST(Dat, AdversarialTextsEndWithAnError) {
  // Nesting this deep must run into the expression limit and be reported, not use up the stack.
  const std::string deep = " LONG " + std::string(2000, '(') + "1" + std::string(2000, ')');
  // Repeat counts near 2^32 overflow 32 bits once multiplied by the element size, so the limits
  // must hold without relying on that product.
  ExpectRefusals({
      {" BYTE 0[$FFFFFFFF]", "Object exceeds 128k"},
      {" LONG 1[$FFFFFFFF], 2[$FFFFFFFF]", "Object exceeds 128k"},
      {" ORGH $80000\n BYTE 1", "Object exceeds 128k"},
      {" ORG 0\n WORD 0[$FFFFFFFF]", "Cog origin exceeds limit"},
      {" ORG $800\n ORGF $1000\n NOP", "Cog origin exceeds limit"},
      {deep, "Expression is too complex"},
  });
  // The origin may stand exactly at the limit; the table above shows that one more byte is
  // refused.
  EXPECT_EQ(Assemble(" ORGH $80000").message, "");
}

// Random lines from assembler vocabulary must never crash, hang or pass silently wrong.
TEST(Dat, RandomTextGivesResultOrMessage) {
  const char* words[] = {"ORG",  "ORGH", "ORGF",  "RES", "FIT", "BYTE", "WORD",      "LONG",  "MOV", "JMP",
                         "REP",  "LOC",  "CALLD", "#",   "##",  "@",    "@@",        ",",     "[",   "]",
                         "PTRA", "++",   "--",    "WC",  "WZ",  "$",    "$FFFFFFFF", "$1000", "4",   "x",
                         ":y",   "\n",   "IF_Z",  "(",   ")",   "-",    "\"s\"",     "FILE",  "NOP", "1.5"};
  // The fixed seed makes the same 400 texts on each run.
  std::mt19937 random(6);
  for (int i = 0; i < 400; ++i) {
    std::string lines;
    for (int n = 0; n < 24; ++n) lines += std::string(words[random() % std::size(words)]) + " ";
    const Outcome out = Assemble(lines);
    if (out.message.empty()) {
      // 524288 is $80000, the highest hub origin that ORGH accepts. A text that assembles is
      // checked for nothing but this size.
      EXPECT_LE(out.bytes.size(), 524288u) << lines;
    }
  }
}

}  // namespace
