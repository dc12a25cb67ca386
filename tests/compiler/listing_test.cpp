/*
 * Checks the text written through the compiler's output channel: number formats, symbol lines, the
 * listing with its hex dump, and the generated documentation. The OutputChannel tests point the
 * shared compiler state at a local buffer with SetOutput, write, and read back as many bytes as
 * out_length reports. The documentation tests instead compile small sources and compare the text
 * of the whole run. Lines end in a carriage return alone.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/error.h"
#include "compiler/messages.h"
#include "compiler/state.h"
#include "tests/compiler/test_support.h"

namespace {

using compiler::Data;
using compiler::State;

// Gives each test a fresh 4096-byte buffer, attached to the global state before the test body
// runs.
class OutputChannel : public ::testing::Test {
 protected:
  void SetUp() override { compiler::SetOutput(buffer_.data(), uint32_t(buffer_.size())); }
  std::string Text() const { return {reinterpret_cast<const char*>(buffer_.data()), State().output.out_length}; }
  // Attaches the buffer again before writing, so one test can make several writes and see each
  // text on its own.
  template <typename Write>
  std::string Written(Write write) {
    SetUp();
    write();
    return Text();
  }
  std::vector<uint8_t> buffer_ = std::vector<uint8_t>(4096);
};

TEST_F(OutputChannel, DecimalIsSevenCharactersWithThousandsSeparator) {
  const std::pair<uint32_t, const char*> cases[] = {
      {0, "      0"},    {7, "      7"},     {999, "    999"},    {1000, "  1,000"},
      {1234, "  1,234"}, {10005, " 10,005"}, {100000, "100,000"}, {524288, "524,288"},
  };
  // The value is copied into a capture of its own, since a structured binding cannot be captured
  // directly before C++20.
  for (const auto& [value, text] : cases) EXPECT_EQ(Written([v = value] { compiler::OutDec(v); }), text) << value;
}

TEST_F(OutputChannel, HexadecimalKeepsTheLowDigitsInUpperCase) {
  EXPECT_EQ(Written([] { compiler::OutHex2(0x1AB); }), "AB");
  EXPECT_EQ(Written([] { compiler::OutHex5(0x123456); }), "23456");
  EXPECT_EQ(Written([] { compiler::OutHex8(0xFEDCBA9); }), "0FEDCBA9");
}

TEST_F(OutputChannel, FullChannelFailsWithoutWritingPastItsCapacity) {
  // Three characters fill the channel exactly and are accepted; the fourth aborts and leaves the
  // text as it was.
  compiler::SetOutput(buffer_.data(), 3);
  compiler::OutText("abc");
  EXPECT_THROW(compiler::OutCR(), compiler::CompileAbort);
  EXPECT_STREQ(Data().ErrorMessage, compiler::msg_list_is_too_large);
  EXPECT_EQ(Text(), "abc");
}

TEST_F(OutputChannel, SymbolLineShowsTypeValueAndNameWithSuffix) {
  // Seven bytes cover the five letters, the \x03 suffix and the closing zero.
  std::memcpy(State().symbols.symbol_name.data(), "MOTOR\x03", 7);
  compiler::ListSymbol(0x59, 0x12345);
  EXPECT_EQ(Text(), "TYPE: 59   VALUE: 00012345   NAME: MOTOR\x03\r");
}

TEST_F(OutputChannel, ListingSummaryAndDumpOfA20ByteImage) {
  CompilerData& data = Data();
  // The data holds a zero byte, so it is copied by count and not as a string. The second A is
  // written \x41 because a plain A after \x0D would be read as another hex digit.
  const char bytes[] = "ABCDEFGHIJKLMNOP\x0D\x41\x00\x7E";
  std::memcpy(data.Obj, bytes, 20);
  data.ObjLength = 20;
  data.ClockMode = 0x6F;
  data.ClockFreq = 80000000;
  compiler::WriteListing();
  // Bytes 0D and 00 appear as dots in the text column. The short row is padded so that this column
  // lines up: 12 missing bytes of 3 characters plus the usual 3 spaces make 13 * 3.
  EXPECT_EQ(Text(),
            "\rOBJ bytes:      20\r\r_CLKMODE: 6F\r_CLKFREQ: 04C4B400\r\r"
            "00000- 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50   ABCDEFGHIJKLMNOP\r"
            "00010- 0D 41 00 7E" +
                std::string(13 * 3, ' ') + ".A.~\r");
}

// A full dump line and a short one, a summary and a symbol line.
TEST_F(OutputChannel, AChannelThatKeepsNothingCountsWhatItWouldWrite) {
  std::memcpy(Data().Obj, "ABCDEFGHIJKLMNOPQRST", 20);
  Data().ObjLength = 20;
  std::memcpy(State().symbols.symbol_name.data(), "MOTOR\x03", 7);
  auto write = [] {
    compiler::ListSymbol(0x59, 0x12345);
    compiler::WriteListing();
  };
  // The length comes from a channel that stores its text, and serves as the reference for the
  // counting one.
  const uint32_t written = uint32_t(Written(write).size());
  compiler::SetOutput(buffer_.data(), uint32_t(buffer_.size()), false);
  write();
  EXPECT_EQ(State().output.out_length, written);
  // The capacity limit holds even when nothing is stored: one byte less than needed must abort.
  compiler::SetOutput(buffer_.data(), written - 1, false);
  EXPECT_THROW(write(), compiler::CompileAbort);
  EXPECT_STREQ(Data().ErrorMessage, compiler::msg_list_is_too_large);
}

// A length of 0 still prints the summary, with 12000000 shown as 00B71B00.
TEST_F(OutputChannel, EmptyImageHasNoDumpLines) {
  Data().ObjLength = 0;
  Data().ClockMode = 0;
  Data().ClockFreq = 12000000;
  compiler::WriteListing();
  EXPECT_EQ(Text(), "\rOBJ bytes:       0\r\r_CLKMODE: 00\r_CLKFREQ: 00B71B00\r\r");
}

// --- Documentation ---------------------------------------------------------

std::string Underscores(size_t n) { return std::string(n, '_'); }

// One source with its full documentation text; dat_only selects assembly-only compilation.
struct DocCase {
  const char* what;
  const char* source;
  bool dat_only;
  std::string expected;  // "#P" stands for the program size taken from the image header
};

TEST(Documentation, LayoutOfHeaderInterfaceSizesAndDetails) {
  const std::string header = "Object \"Demo.lumo\" Interface:\r\r";
  // Signatures are printed with their spacing tidied, without locals, and PRI methods are left
  // out. The rule above a method is as long as its signature: 18 for "PUB  go(a, b) : ok". Methods
  // get a detail section only when a documentation comment exists, and the nine longs of v are
  // reported as 16.
  const DocCase cases[] = {
      {"no documentation comments", "CON x = 1\nVAR long v[9]\nPUB go ( a ,b ) : ok | t\nPUB stop\nPRI hidden\n", false,
       header + "PUB  go(a, b) : ok\rPUB  stop\r\rProgram:  #P Longs\rVariable:      16 Longs\r"},
      {"head and method comments",
       "'' Demo object\n{{ Second\nline}}\nCON x = 1\nPUB go ( a ,b ) : ok | t\n'' starts it\nPUB stop\n"
       "'' the end\n",
       false,
       " Demo object\r Second\rline\r" + header + "PUB  go(a, b) : ok\rPUB  stop\r\rProgram:  #P Longs\r" +
           "Variable:       0 Longs\r" + "\r" + Underscores(18) + "\rPUB  go(a, b) : ok\r starts it\r" + "\r" +
           Underscores(9) + "\rPUB  stop\r the end\r"},
      {"assembly-only sizes from the image and var_size", "VAR\n long v[9]\nDAT\n byte 1\n", true,
       header + "\rProgram:        8 Longs\rVariable:      16 Longs\r"},
      {"only comments and blank lines", "'' only\n\n{ plain }\n", true,
       " only\r\r" + header + "\rProgram:        0 Longs\rVariable:       0 Longs\r"},
  };
  for (const DocCase& c : cases) {
    test_support::CompileRun run(c.source, c.dat_only);
    ASSERT_TRUE(run.Pass1()) << c.what << ": " << run.Message();
    // The interface heading quotes this name, so it is put in place before the second pass.
    std::strcpy(run.data().SourceFileName, "Demo.lumo");
    ASSERT_TRUE(run.Pass2()) << c.what << ": " << run.Message();
    std::string expected = c.expected;
    if (size_t at = expected.find("#P"); at != std::string::npos) {
      const uint8_t* obj = run.data().Obj;
      // The low 13 bits of this header word count units of 16 bytes, hence 4 longs each.
      uint32_t longs = ((obj[2] | obj[3] << 8) & 0x1FFF) * 4;
      // From 1000 on the size would be printed with a comma, which the plain %7u below does not
      // produce.
      ASSERT_LT(longs, 1000u);
      char number[8];
      std::snprintf(number, sizeof number, "%7u", longs);
      expected.replace(at, 2, number);
    }
    EXPECT_EQ(run.Documentation(), expected) << c.what;
  }
}

}  // namespace
