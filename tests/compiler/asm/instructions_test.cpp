/*
 * Checks the machine code and the error reports that the compiler gives for assembly instructions
 * in a DAT block. The tests hold tables of short source lines, and each row goes through
 * AssembleCog, which compiles it as a program of its own and returns the message, the marked text
 * and the image as longs. ExpectEncodings demands an empty message and the exact longs, while
 * ExpectRefusals checks the message and the marked text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/compiler/test_support.h"

namespace {

using Longs = std::vector<uint32_t>;

struct Outcome {
  std::string message;
  std::string marked;
  Longs longs;  // the image without its zero padding to 32 bytes
};

// Assembles lines in cog mode at address 0 (so register 1 is written 4).
Outcome AssembleCog(const std::string& lines, const std::string& mode = " ORG 0\n") {
  test_support::CompileRun run("DAT\n" + mode + lines + "\n", /*dat_only=*/true);
  run.Both();
  Outcome out{run.Message(), run.Marked(), {}};
  const std::vector<uint8_t> obj = run.Obj();
  // Longs are read in little-endian order. Zero longs at the end are then dropped, and that takes
  // real code as well as padding: a final NOP encodes to 0 and would vanish, so rows that check
  // one put LONG -1 after it.
  for (size_t i = 0; i + 4 <= obj.size(); i += 4)
    out.longs.push_back(obj[i] | obj[i + 1] << 8 | obj[i + 2] << 16 | uint32_t(obj[i + 3]) << 24);
  while (!out.longs.empty() && out.longs.back() == 0) out.longs.pop_back();
  return out;
}

struct Encoded {
  const char* lines;
  Longs longs;
};

void ExpectEncodings(const std::vector<Encoded>& cases, const std::string& mode = " ORG 0\n") {
  for (const Encoded& c : cases) {
    const Outcome out = AssembleCog(c.lines, mode);
    EXPECT_EQ(out.message, "") << c.lines;
    EXPECT_EQ(out.longs, c.longs) << c.lines;
  }
}

TEST(Instructions, WorkedExamples) {
  // Register operands are byte addresses and are divided by 4: in ADD $10, #5 the $10 becomes
  // register 4, shifted left nine bits to $800, and the literal 5 joins it unchanged as $805. A ##
  // value is split over two longs, $12345 into $91 (value >> 9) and $145 (low nine bits). DJNZ
  // back to loop counts from the next instruction, so 0 - 12 bytes is -3 longs, stored as $1FD.
  ExpectEncodings({
      {" ADD $10, #5", {0xF1040805}},
      {" IF_Z MOV 8, 12", {0xA6000403}},
      {" ADD 4, 8 WC, WZ", {0xF1180202}},
      {" SUBX 4, 8", {0xF1A00202}},
      {" MOV 4, ##$12345", {0xFF000091, 0xF6040345}},
      {" DJNZ 4, @@t\nt NOP\n LONG -1", {0xFF000000, 0xF9CC0200, 0, 0xFFFFFFFF}},
      {" RDLONG 4, PTRA++", {0xFB440361}},
      {" WRLONG #5, --PTRB[2]", {0xFC6C0BDE}},
      {" RDLONG 4, --PTRA[16]", {0xFB440350}},
      {"loop NOP\n NOP\n DJNZ 4, @loop", {0, 0, 0xF9CC03FD}},
      {" JMP #$100", {0xFD800100}},
      {" JMP 8 WC", {0xFAB00002}},
      {" CALL 8", {0xFD600429}},
      {" CALLD 4, 8", {0xFAA00202}},
      {" LOC PTRB, #$400", {0xFEA00400}},
      {" REP @e, #3\n NOP\n NOP\ne", {0xFCDC0203}},
      {" PUSHA #5", {0xFC6C0B61}},
      {" POPA 8", {0xFB44055F}},
      {" RETI1", {0xFAB8000A}},
      {" ALLOWI", {0xFD600027}},
      {" WAITCNT", {0xFD601223}},
      {" GETRND WC", {0xFD73F41B}},
      {" SETNIB 4, 8, #5", {0xF8280202}},
      {" AUGS #$12345678", {0xFF091A2B}},
      {" IF_C NOP\n LONG -1", {0, 0xFFFFFFFF}},
      {" MOV 4, #t\nt NOP\n LONG -1", {0xF6040204, 0, 0xFFFFFFFF}},
  });
}

TEST(Instructions, OperatorNamesAndConditions) {
  ExpectEncodings({
      {" NOT 4, 8", {0xF6200202}},
      {" AND 4, #1 WZ", {0xF52C0201}},
      {" OR 4, 8", {0xF5400202}},
      {" XOR 4, 8 WC", {0xF5700202}},
      {" IF_1010 MOV 4, 8", {0xA6000202}},
      {" IF_NEVER MOV 4, 8", {0x06000202}},
      {" IF_NOT_00 MOV 4, 8", {0xE6000202}},
  });
}

TEST(Instructions, OperandClasses) {
  // The low five bits of a pointer operand are a signed index: ++PTRA[15] ends in %01111,
  // PTRA[-16] in %10000 and PTRB-- in %11111, which is -1. Where both operands use ##, the
  // destination's prefix long comes first.
  ExpectEncodings({
      {" GETBYTE 4, 8, #3", {0xF8F80202}},
      {" GETWORD 4, 8, #1", {0xF9380202}},
      {" TJZ 4, 8", {0xF9E00202}},
      {" WRLUT ##$12345, ##$6789A", {0xFF800091, 0xFF00033C, 0xFC2E8A9A}},
      {" JP #3, @t\nt", {0xFC0C0600}},
      {" RDBYTE 4, PTRB", {0xFB040380}},
      {" RDLONG 4, PTRA[-16]", {0xFB440310}},
      {" RDLONG 4, ++PTRA[15]", {0xFB44034F}},
      {" RDLONG 4, PTRB--", {0xFB4403FF}},
      {" RDLONG 4, 8", {0xFB400202}},
      {" WRBYTE 4, #7", {0xFC440207}},
      {" REP #2, #3", {0xFCDC0403}},
      {" JMP @t\nt", {0xFD900000}},
      {" CALLA 8", {0xFD60042A}},
      {" CALLB #$12345", {0xFDE12345}},
      {" CALLD PTRA, #$10", {0xFE000010}},
      {" CALLD ADRB, @t\nt", {0xFE700000}},
      {" AUGD #$400", {0xFF800002}},
      {" LOCKNEW 4 WC", {0xFD700204}},
      {" GETRND 8", {0xFD60041B}},
      {" SETQ ##$400", {0xFF800002, 0xFD640016}},
      {" COGID 4 WZ", {0xFD680201}},
      {" RET", {0xFD60002D}},
      {" POLLINT WC", {0xFD700023}},
      {" PUSHB 8", {0xFC6405E1}},
      {" POPB 8 WC", {0xFB5405DF}},
      {" STALLI", {0xFD600227}},
      {" IF_Z RETI0", {0xAAB80000}},
  });
}

TEST(Instructions, HubModeUsesHubOffsets) {
  // An empty mode leaves out ORG, and instructions then need no alignment: behind BYTE 1 the bytes
  // of MOV 4, 8 (02 02 00 F6) start at offset 1, and F6 falls into the second long.
  ExpectEncodings({{" LONG 0\n JMP @t\nt", {0, 0xFD900000}}, {" BYTE 1\n MOV 4, 8", {0x00020201, 0xF6}}}, "");
}

// Assembled as above, each case fails with its message and marks its text (when given).
void ExpectRefusals(const std::vector<test_support::Refusal>& cases) {
  // The lambda supplies the default mode, which would be lost if AssembleCog itself were passed,
  // as default arguments are no part of a function's type.
  test_support::ExpectRefusals([](const std::string& lines) { return AssembleCog(lines); }, cases);
}

TEST(Instructions, OperandErrors) {
  ExpectRefusals({
      {" MOV 6, #1", "Register address must be long-aligned", "6"},
      {" MOV $800, #1", "Register cannot exceed $1FF", "$800"},
      {" MOV 4, #512", "Constant must be from 0 to 511", "512"},
      {" MOV 4, #-1", "Constant must be from 0 to 511"},
      {" MOV 4", "Expected \",\""},
      {" SETBYTE 4, 8, #4", "Selector must be 0 to 3"},
      {" SETNIB 4, 8, #8", "Selector must be 0 to 7"},
      {" SETWORD 4, 8, #2", "Selector must be 0 to 1"},
      {" SETNIB 4, 8, 5", "Expected \"#\"", "5"},
      {" AUGS 5", "Expected \"#\"", "5"},
      {" RDLONG 4, PTRA[16]", "PTRA/PTRB index constant must range from -16 to 15", "16"},
      {" RDLONG 4, ++PTRA[8 * 2]", "PTRA/PTRB index constant must range from 0 to 15", "8 * 2"},
      {" RDLONG 4, PTRA--[17]", "PTRA/PTRB index constant must range from 0 to 16", "17"},
      {" RDLONG 4, PTRA[1", "Expected \"]\""},
      {" LOC 4, #0", "Register must be PTRA/PTRB/ADRA/ADRB", "4"},
      {" LOC PTRA, 8", "Expected \"#\" or \"@\"", "8"},
      {" IF_Z 5", "Expected an assembly instruction", "5"},
      {" IF_Z", "Expected an assembly instruction"},
      {" MOV 4, #later", "Undefined symbol", "later"},
      // An operand that only starts like a pointer expression is read again as a source.
      {" RDLONG 4, --5", "Expected a constant, unary operator, or \"(\"", "--"},
      {" DJNZ 4, 5 + 1", "Register address must be long-aligned", "5 + 1"},
  });
}

TEST(Instructions, BranchAndRepeatRanges) {
  // REP stores the block length less one, as two NOPs gave 1 in the worked example, so a block
  // that ends right behind REP would need -1 and is refused.
  ExpectRefusals({
      {" DJNZ 4, @t\n ORGF $404\nt NOP", "Relative address is out of range"},
      {" DJNZ 4, @10", "Relative address is not aligned with instruction"},
      {" ORG $400\n DJNZ 4, @0", "Relative address is out of range"},
      {" REP @e, #3\ne NOP", "REP block end is out of range"},
      {" REP @6, #3", "Cog/LUT address must be long-aligned"},
      {" REP @$1000, #3", "Cog/LUT address must be below $400"},
  });
  // The branch offset is nine signed bits, in longs from the next instruction, so these are the
  // farthest targets: $400 - 4 is 255 longs ($0FF), and 4 - $404 is -256 ($100).
  const Outcome far = AssembleCog(" DJNZ 4, @t\n ORGF $400\nt NOP");
  EXPECT_EQ(far.message, "");
  EXPECT_EQ(far.longs.front(), 0xF9CC02FFu);
  const Outcome back = AssembleCog(" ORG $400\n DJNZ 4, @4");
  EXPECT_EQ(back.message, "");
  EXPECT_EQ(back.longs.front(), 0xF9CC0300u);
  EXPECT_EQ(AssembleCog(" REP @1, #1", "").message, "REP not allowed in ORGH mode");
}

TEST(Instructions, EffectRules) {
  // JMP takes WC with a register, as encoded above, but not with a literal, and COGINIT takes WC
  // but not WZ.
  ExpectRefusals({
      {" SETBYTS 4, 8 WC", "This effect is not allowed for this instruction", "WC"},
      {" COGINIT 4, 8 WZ", "This effect is not allowed for this instruction"},
      {" JMP #8 WC", "This effect is not allowed for this instruction"},
      {" NOP WC", "This effect is not allowed for this instruction"},
      {" ADD 4, 8 WC WZ", "Expected \",\" or end of line", "WZ"},
      {" ADD 4, 8 WC,", "Expected an assembly effect"},
      {" ADD 4, 8 WC, 5", "Expected an assembly effect", "5"},
      {" ADD 4, 8 5", "Expected an assembly effect or end of line", "5"},
      {" GETRND", "Expected a constant, unary operator, or \"(\""},
  });
  ExpectEncodings({
      {" COGINIT 4, 8 WC", {0xFCF00202}},
      {" CALLD 4, 8 WC, WZ", {0xFAB80202}},
      {" ADD 4, 8 WZ, WZ", {0xF1080202}},
  });
}

}  // namespace
