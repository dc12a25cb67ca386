/*
 * Checks what GetElement makes of source text: types, values, marked extents and error messages,
 * along with the operations built on it, such as backing up, finding a block, reading a filename
 * and copying documentation. A Reader puts its text into the global Source and resets the
 * position. The compiler's functions then work on that shared state without being handed the
 * Reader, so the one under test must be the last one built and still alive. ReadAll turns a text
 * into one string through Describe, which lets many cases be plain rows of source and expected
 * text.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "compiler/error.h"
#include "compiler/floats.h"
#include "compiler/state.h"
#include "compiler/types.h"
#include "tests/compiler/test_support.h"

namespace {

using namespace compiler;

std::string TypeName(uint8_t type) {
  switch (type) {
    case type_undefined:
      return "undefined";
    case type_con:
      return "con";
    case type_con_float:
      return "float";
    case type_end:
      return "end";
    case type_comma:
      return "comma";
    case type_here:
      return "here";
    case type_dot:
      return "dot";
    case type_dotdot:
      return "dotdot";
    case type_equal:
      return "equal";
    case type_binary:
      return "binary";
    case type_unary:
      return "unary";
    case type_block:
      return "block";
    case type_asm_inst:
      return "inst";
    default:
      return "type" + std::to_string(type);
  }
}

// Operators show just the low byte of their value. Other types show it in hex and leave out a 0,
// except that integer constants are decimal and floats print their bits even when 0, as float:0.
std::string Describe(const Element& e) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%x", e.value);
  if (e.type == type_con) return "con " + std::to_string(e.value);
  if (e.type == type_binary || e.type == type_unary) return TypeName(e.type) + ":" + std::to_string(e.value & 0xFF);
  if (e.type == type_con_float || e.value != 0) return TypeName(e.type) + ":" + hex;
  return TypeName(e.type);
}

// Holds a source in an exactly sized heap block, so that the sanitizer sees
// any read past its terminating 0.
class Reader {
 public:
  explicit Reader(const std::string& text) : length_(text.size()), bytes_(new uint8_t[text.size() + 1]) {
    for (size_t i = 0; i < text.size(); ++i) bytes_[i] = text[i] == '\n' ? '\r' : text[i];
    bytes_[length_] = 0;
    Data().Source = bytes_.get();
    LoadAutoSymbols();
    ResetElement();
    SetDocCopy(false);
  }

  std::string Marked() const {
    const CompilerData& data = Data();
    std::string marked(reinterpret_cast<const char*>(bytes_.get()) + data.ErrorStart,
                       data.ErrorFinish - data.ErrorStart);
    for (char& c : marked)
      if (c == '\r') c = '\n';
    return marked;
  }

  // Every element up to the end of the source, or "error: message [marked]".
  std::string ReadAll() {
    std::string out;
    try {
      // A string gives at most a character and a comma per source byte, so a reader that moves on
      // ends within this bound. One that stays in place is reported instead of looping forever.
      for (size_t count = 0; count <= 2 * length_ + 2; ++count) {
        Element e = GetElement();
        // The end of the source is left out of the text, but line ends before it do appear, as
        // end.
        if (e.end_of_source) return out;
        out += (out.empty() ? "" : " ") + Describe(e);
      }
      return "no end of source";
    } catch (const CompileAbort&) {
      return "error: " + std::string(Data().ErrorMessage) + " [" + Marked() + "]";
    }
  }

  // The marked extent of each element in turn, the end of source included.
  std::vector<std::string> Marks() {
    std::vector<std::string> marks;
    for (size_t count = 0; count <= 2 * length_ + 2; ++count) {
      bool end = GetElement().end_of_source;
      marks.push_back(Marked());
      if (end) break;
    }
    return marks;
  }

 private:
  size_t length_;
  std::unique_ptr<uint8_t[]> bytes_;
};

struct ReadCase {
  std::string source;
  std::string expected;
};

TEST(ElementReader, ReadsEachKindOfElement) {
  const std::string name30(30, 'Q');
  // An underscore may stand between digits but not before them, so $_1 is a $ followed by a name.
  // %%33 has two bits per digit: 3 * 4 + 3 = 15. A string comes out as its characters with commas
  // between them. Line breaks inside braces give no end element, while a ' comment still leaves
  // the end of its line.
  const ReadCase cases[] = {
      {"", ""},
      {"4_294_967_295 0", "con 4294967295 con 0"},
      {"$1F $ab $_1", "con 31 con 171 here undefined"},
      {"$ x", "here undefined"},
      {"%%33 %1_0 %%0", "con 15 con 2 con 0"},
      {"1..3", "con 1 dotdot con 3"},
      {"1.x", "con 1 dot undefined"},
      {"1.5.3", "float:3fc00000 dot con 3"},
      {"12abc", "con 12 undefined"},
      {"\"AB\"", "con 65 comma con 66"},
      {"\"A\" \" \" \"'{\"", "con 65 con 32 con 39 comma con 123"},
      {"<= =< < = <>", "binary:12 binary:12 binary:8 equal binary:10"},
      {"#>x || |<", "binary:6 undefined unary:1 unary:17"},
      {"and Or xor NOT", "binary:32 binary:33 binary:34 unary:14"},
      {"a\nb", "undefined end undefined"},
      {"x ' comment\ny", "undefined end undefined"},
      {"x '' doc\ny", "undefined end undefined"},
      {"x ' comment at the end", "undefined"},
      {"{ a {b} \n c } x", "undefined"},
      {"{{ doc { }} x", "undefined"},
      {"\t\x01\x1f\n x\x7f", "error: Unrecognized character [\x7f]"},
      {"con Dat MOV", "block block:2 inst:6c0"},
      {name30, "undefined"},
  };
  for (const ReadCase& c : cases) EXPECT_EQ(Reader(c.source).ReadAll(), c.expected) << c.source;
}

TEST(ElementReader, FailsWithMessageAndExtent) {
  const std::string name31(31, 'N');
  // An exponent of 256 is refused even when the digits are zero, whereas 0.0e200 in the float test
  // below reads as 0. A wrong binary digit marks the prefix alone. A symbol that is too long is
  // marked up to its 31st character, the one that breaks the limit.
  const std::vector<test_support::Refusal> cases = {
      {"x 4294967296 y", "Constant exceeds 32 bits", "4294967296"},
      {"$1_0000_0000", "Constant exceeds 32 bits", "$1_0000_0000"},
      {"%2", "Invalid binary number", "%"},
      {"%%4", "Invalid double-binary number", "%%"},
      {"%", "Invalid binary number", "%"},
      {"\"\"", "Empty string", "\"\""},
      {"\"AB\nx", "Expected a terminating quote", ""},
      {"\"", "Expected a terminating quote", "\""},
      {"1e39", "Floating-point constant must be within +/- 3.4e+38", "1e39"},
      {"1e256", "Floating-point constant must be within +/- 3.4e+38", "1e256"},
      {"0.0e256", "Floating-point constant must be within +/- 3.4e+38", "0.0e256"},
      {"2E+x", "Floating-point constant must be within +/- 3.4e+38", "2E+"},
      {"5e", "Floating-point constant must be within +/- 3.4e+38", "5e"},
      {"x }", "\"}\" must be preceeded by \"{\" to form a comment", "}"},
      {"{ a {b} ", "Expected \"}\"", ""},
      {"{{ doc } ", "Expected \"}}\"", ""},
      {"a ;", "Unrecognized character", ";"},
      {"\x80", "Unrecognized character", "\x80"},
      {name31 + "X", "Symbol exceeds 30 characters", name31},
  };
  test_support::ExpectRefusals(
      [](const std::string& source) {
        Reader reader(source);
        const std::string read = reader.ReadAll();
        // A text that reads without an error returns its elements as the message, so the failed
        // comparison shows what was read.
        if (read.rfind("error: ", 0) != 0) return test_support::Outcome{"read without an error: " + read, ""};
        return test_support::Outcome{Data().ErrorMessage, reader.Marked()};
      },
      cases);
}

uint32_t Mul(uint32_t a, uint32_t b) {
  uint32_t product = 0;
  EXPECT_TRUE(FloatMul(a, b, product));
  return product;
}

TEST(ElementReader, FloatLiteralsKeepNineDigitsAndRoundHalfUp) {
  struct FloatCase {
    std::string source;
    uint32_t bits;
  };
  // Digits past the ninth just raise the power of ten: 1234567891.0 is 123456789, as 0x4CEB79A3,
  // times 10. Fractions become whole numbers first: 1_0.2_5E+1 is 1025 times 10^-1, and 3.4e38 is
  // 34 times 10^37. 1e-40 is scaled in two steps, 10^-37 and then 10^-3. The expected bits use the
  // compiler's own FloatMul and PowerOfTen, so they carry the same rounding.
  const FloatCase cases[] = {
      {"1.5", 0x3FC00000},
      {"0.0e200", 0},
      {"000.000", 0},
      {"16777217.0", 0x4B800001},  // the half rounds up
      {"33554431.0", 0x4C000000},  // and carries into the exponent
      {"1234567891.0", Mul(0x4CEB79A3, PowerOfTen(1))},
      {"4294967296.0", Mul(0x4DCCCCCD, PowerOfTen(1))},
      {"0.05", Mul(0x40A00000, PowerOfTen(-2))},
      {"1_0.2_5E+1", Mul(0x44802000, PowerOfTen(-1))},
      {"1e-40", Mul(Mul(0x3F800000, PowerOfTen(-37)), PowerOfTen(-3))},
      {"3.4e38", Mul(0x42080000, PowerOfTen(37))},
  };
  for (const FloatCase& c : cases) {
    char expected[16];
    std::snprintf(expected, sizeof expected, "%x", c.bits);
    EXPECT_EQ(Reader(c.source).ReadAll(), std::string("float:") + expected) << c.source;
  }
}

TEST(ElementReader, MarksEachElementAndItsLeadingExceptions) {
  Reader reader("\"AB\" 'c\n  x\t");
  // The opening quote belongs to the extent of the first character and the closing quote to that
  // of the last, while the comma between them marks nothing. A comment is part of the extent of
  // the line end after it.
  EXPECT_EQ(reader.Marks(), (std::vector<std::string>{"\"A", "", "B\"", "'c\n", "x", ""}));
  Reader back("ab");
  GetElement();
  GetElement();
  EXPECT_EQ(Data().ErrorStart, 2u);
  EXPECT_EQ(Data().ErrorFinish, 2u);
}

TEST(ElementReader, EndOfSourceIsReturnedOnEveryFurtherRead) {
  Reader reader("x");
  GetElement();
  for (int i = 0; i < 3; ++i) {
    Element e = GetElement();
    EXPECT_TRUE(e.end_of_source);
    EXPECT_EQ(e.type, type_end);
    // Further reads must not step past the terminating 0, so the position stays at 1, the length
    // of the text.
    EXPECT_EQ(ReaderPosition(), 1u);
  }
}

TEST(ElementReader, BackElementRereadsUpToFourElementsInsideStrings) {
  Reader reader("\"ABC\"");
  std::string first, again;
  // The four reads cover A, a comma, B and a comma, so backing up has to restore a place within
  // the string, and C must still follow after the reread.
  for (int i = 0; i < 4; ++i) first += Describe(GetElement()) + " ";
  for (int i = 0; i < 4; ++i) BackElement();
  for (int i = 0; i < 4; ++i) again += Describe(GetElement()) + " ";
  EXPECT_EQ(first, "con 65 comma con 66 comma ");
  EXPECT_EQ(again, first);
  EXPECT_EQ(Describe(GetElement()), "con 67");
}

// Every byte value after each character that opens a construct.
TEST(ElementReader, ArbitraryBytesGiveAnElementOrAnError) {
  const std::string openers[] = {"", "\"", "\"a", "%", "%%", "$", "1", "1.", "1e", "1e+", "{", "{{", "''", "a", "<"};
  for (const std::string& opener : openers) {
    // 0 is left out because it ends the source. An error message is as good as an element here;
    // the check fails just when the end is not reached.
    for (int byte = 1; byte < 256; ++byte) {
      std::string source = opener + static_cast<char>(byte);
      for (const std::string& text : {source, source + source}) {
        std::string result = Reader(text).ReadAll();
        EXPECT_NE(result, "no end of source") << opener << " " << byte;
      }
    }
  }
}

TEST(ElementReader, ElementColumnCountsTabsToMultiplesOfEight) {
  // Columns count from 1. In the fourth case the tab after column 2 leads to column 9. In the last
  // the count restarts after the line end: 8 for the tab, 1 for the space, so x is in column 10.
  const std::pair<std::string, uint32_t> cases[] = {{"x", 1},     {"  x", 3},          {"\tx", 9},
                                                    {"ab\tx", 9}, {"abcdefgh\tx", 17}, {"q\n\t x", 10}};
  for (const auto& [source, column] : cases) {
    Reader reader(source);
    Element e;
    // Reads past other names, such as ab, up to the one starting with X. Names are held in upper
    // case although the source has x.
    do e = GetElement();
    while (e.type != type_undefined || ElementName()[0] != 'X');
    EXPECT_EQ(ElementColumn(), column) << source;
  }
}

TEST(ElementReader, FindBlockSkipsToItsDesignatorInTheFirstColumn) {
  // The quoted PUB and the DAT in mid-line are passed over. The line end is at offset 15, so the
  // designator starts at 16. The second search begins behind it and finds none.
  Reader found("CON x \"PUB\" DAT\nPUB a");
  EXPECT_TRUE(FindBlock(block_pub));
  EXPECT_EQ(Data().ErrorStart, 16u);
  EXPECT_FALSE(FindBlock(block_pub));

  Reader indented("CON\n  PUB x");
  EXPECT_THROW(FindBlock(block_pub), CompileAbort);
  EXPECT_STREQ(Data().ErrorMessage, "Block designator must be in first column");
  EXPECT_EQ(indented.Marked(), "PUB");
}

struct ParseCase {
  std::string source;
  bool (*operation)();
  std::string expected;  // "yes", "no", or the message
};

std::string RunParse(const ParseCase& c) {
  Reader reader(c.source);
  try {
    return c.operation() ? "yes" : "no";
  } catch (const CompileAbort&) {
    return Data().ErrorMessage;
  }
}

// Lets the void Expect functions share a table with those returning bool: returning at all counts
// as yes, and a failure shows through the exception RunParse catches.
template <void (*expect)()>
bool Succeeds() {
  expect();
  return true;
}

TEST(ElementReader, ParseOperationsAcceptTheirElementOrFail) {
  // An answer of no means the second alternative was read, a ) or the end of the line. || is a
  // single element, not two pipes, so GetPipeOrEnd refuses it.
  const ParseCase cases[] = {
      {"(", Succeeds<ExpectLeft>, "yes"},
      {")", Succeeds<ExpectLeft>, "Expected \"(\""},
      {"]", Succeeds<ExpectRightB>, "yes"},
      {"..", Succeeds<ExpectDotDot>, "yes"},
      {".", Succeeds<ExpectDotDot>, "Expected \"..\""},
      {"from", Succeeds<ExpectFrom>, "yes"},
      {"x", Succeeds<ExpectTo>, "Expected TO"},
      {"", Succeeds<ExpectEnd>, "yes"},
      {"x", Succeeds<ExpectEnd>, "Expected end of line"},
      {",", GetCommaOrRight, "yes"},
      {")", GetCommaOrRight, "no"},
      {"]", GetCommaOrRight, "Expected \",\" or \")\""},
      {"\n", GetCommaOrEnd, "no"},
      {"step", GetStepOrEnd, "yes"},
      {"to", GetStepOrEnd, "Expected STEP or end of line"},
      {"|", GetPipeOrEnd, "yes"},
      {"", GetPipeOrEnd, "no"},
      {"||", GetPipeOrEnd, "Expected \"|\" or end of line"},
      {"@@", CheckAtAt, "yes"},
      {"@", CheckAtAt, "no"},
      {"++", CheckInc, "yes"},
      {"--", CheckInc, "no"},
  };
  for (const ParseCase& c : cases) EXPECT_EQ(RunParse(c), c.expected) << c.source;
}

TEST(ElementReader, CheckBacksOverAnElementItDoesNotWant) {
  Reader reader("x(");
  EXPECT_FALSE(CheckLeft());
  EXPECT_EQ(GetElement().type, type_undefined);
  EXPECT_TRUE(CheckLeft());
}

std::string ReadFilename(const std::string& source, Filename& name) {
  Reader reader(source);
  try {
    GetFilename(name);
    std::string marked = reader.Marked();
    return marked + " then " + Describe(GetElement());
  } catch (const CompileAbort&) {
    return Data().ErrorMessage;
  }
}

TEST(ElementReader, GetFilenameReadsAQuotedNameOfUpTo253Characters) {
  Filename name;
  EXPECT_EQ(ReadFilename(" \"a b.x\" y", name), "\"a b.x\" then undefined");
  EXPECT_STREQ(name.name.data(), "a b.x");
  EXPECT_EQ(name.length, 5u);
  // The extent takes in both quotes, from offset 1 up to but not including 8, while length counts
  // the name alone.
  EXPECT_EQ(name.start, 1u);
  EXPECT_EQ(name.finish, 8u);

  const std::string longest(253, 'f');
  EXPECT_EQ(ReadFilename("\"" + longest + "\"", name), "\"" + longest + "\" then end");
  EXPECT_EQ(name.length, 253u);
  EXPECT_EQ(ReadFilename("\"" + longest + "g\"", name), "Filename too long");
  EXPECT_EQ(ReadFilename("\"c:x\"", name), "Invalid filename character");
  EXPECT_EQ(ReadFilename("\"a\tb\"", name), "Invalid filename character");
  EXPECT_EQ(ReadFilename("name", name), "Invalid filename, use \"FilenameInQuotes\"");
}

TEST(ElementReader, DocumentationCommentsAreCopiedOnlyWhileDocCopyIsSet) {
  std::vector<uint8_t> out(100);
  // Of the two line ends between one and two, a single one is copied; the one before }} is kept,
  // and the inner braces stay as text. The ' comment is not copied, but its line end gives the
  // second end element.
  Reader reader("'' one\n{{\ntwo {x}\n}}{{three}}' four\nz");
  // The Reader's constructor switches copying off, so the copy flag has to be set after it.
  SetOutput(out.data(), out.size());
  SetDocCopy(true);
  ClearDocSeen();
  EXPECT_EQ(reader.ReadAll(), "end end undefined");
  EXPECT_EQ(std::string(out.begin(), out.begin() + State().output.out_length), " one\rtwo {x}\rthree");
  EXPECT_TRUE(DocSeen());

  // Copying is off again through the constructor, yet the comment must still be noticed: DocSeen
  // is set while the output stays empty.
  Reader quiet("''x\n");
  SetOutput(out.data(), out.size());
  ClearDocSeen();
  EXPECT_EQ(quiet.ReadAll(), "end");
  EXPECT_EQ(State().output.out_length, 0u);
  EXPECT_TRUE(DocSeen());
}

}  // namespace
