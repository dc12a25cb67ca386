/*
 * Runs the vornc command against boards started on numbered ports and judges it by exit code,
 * error output and the files left behind. A board leaves the memory it received in a .ram file,
 * which is compared with the object file the compiler wrote. Exit code 0 means success, 1 a failed
 * compile or link, and 2 a wrong use of the options.
 */
#include <gtest/gtest.h>

#include "tests/serial/board_support.h"

namespace {

using namespace board_support;

using VorncLink = BoardsTest;

TEST_F(VorncLink, LoadCompilesAssemblyOnlyAndSendsTheRawImage) {
  StartBoard(3, {"--version", "167"});
  std::string source = dir / "src/Blink.lumo";
  WriteSource(source, "DAT\n        org\nstart   long 1, 2, 3\n");
  RunResult run = RunVornc({"--load", "--port", "3", source});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::string obj = ReadBytes(dir / "src/Blink.obj");
  ASSERT_FALSE(obj.empty());
  std::string ram = Received(Output(3) + ".ram");
  // The dump is 0x40000 bytes, 256 KB, however small the program: the object file comes first and
  // zeros must fill the rest.
  ASSERT_EQ(ram.size(), 0x40000u);
  EXPECT_EQ(ram.substr(0, obj.size()), obj);
  EXPECT_EQ(ram.find_first_not_of('\0', obj.size()), std::string::npos);
  EXPECT_FALSE(Exists(dir / "src/Blink.BIN"));
}

TEST_F(VorncLink, ReportsWithTheDialogsMessages) {
  StartBoard(2, {"--version", "146"});
  // With no port given, the search itself has to arrive at COM2.
  RunResult found = RunVornc({"--hardware"});
  EXPECT_EQ(found.exit_code, 0);
  EXPECT_EQ(found.err,
            "Hardware found on COM2.\n\n"
            "Rotorix 2 - Meridane Rotorix 1-2-3 FPGA -A7 (12/16 Cogs 512KB/512KB Hub RAM, Static 50MHz)\n");
  std::string source = dir / "Blink.lumo";
  WriteSource(source, "DAT\n        long 7\n");
  RunResult loaded = RunVornc({"--load", "--port", "2", source});
  EXPECT_EQ(loaded.exit_code, 0) << loaded.err;
  EXPECT_EQ(loaded.err, "");
  StartBoard(5, {"--version", "32"});
  RunResult invalid = RunVornc({"--load", "--port", "5", source});
  EXPECT_EQ(invalid.exit_code, 1);
  EXPECT_EQ(invalid.err, "Invalid Hardware Version 32 Found on COM5.\n");
}

TEST_F(VorncLink, NoHardwareExitsOne) {
  // Port 4 is asked for, yet the message speaks of the whole range.
  RunResult run = RunVornc({"--hardware", "--port", "4"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "No hardware found on COM1 through COM9.\n");
}

// No board is started here, so a search made before the compile would show up as the "No hardware"
// message.
TEST_F(VorncLink, CompileErrorEndsTheLoadBeforeAnySearch) {
  std::string source = dir / "Bad.lumo";
  WriteSource(source, "DAT\n        long (\n");
  RunResult run = RunVornc({"--load", source});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find("Bad.lumo:2:"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("No hardware"), std::string::npos) << run.err;
}

TEST(VorncLinkUsage, LinkOptionsAreChecked) {
  // Ports run from 1 to 9, so 0 and 10 are refused. The other cases leave out a file or a port
  // number, or combine options that do not go together.
  const std::vector<std::vector<std::string>> cases = {{"--load"},
                                                       {"--hardware", "a.lumo"},
                                                       {"--port", "3", "a.lumo"},
                                                       {"--load", "--port", "0", "a.lumo"},
                                                       {"--load", "--port", "10", "a.lumo"},
                                                       {"--load", "--port"},
                                                       {"--load", "--list", "a.lumo"},
                                                       {"--load", "--hardware", "a.lumo"},
                                                       {"--hardware", "--dat-only"}};
  for (const auto& args : cases) EXPECT_EQ(RunVornc(args).exit_code, 2) << testing::PrintToString(args);
}

}  // namespace
