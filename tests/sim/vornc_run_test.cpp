// vornc --run as a user meets it: what it prints, its exit status, the pin trace
// it writes, and the options it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/builder/builder_support.h"

namespace {

using builder_support::ReadBytes;
using builder_support::RunVornc;
using builder_support::TempDir;
using builder_support::WriteSource;

// One table row: its options go between --run and the source path, and its description labels a
// failed check.
struct Case {
  const char* what;
  const char* source;
  std::vector<std::string> options;
  int exit_code;
  const char* out;
  // An empty string is a check too: the run must then leave standard error empty.
  const char* err;  // the start of standard error; the path is the source's
};

TEST(VorncRun, PrintsTheResultTheAbortOrTheRunErrorAtItsLine) {
  // The inputs row spans both ports: hexadecimal 30000000A puts 10 in the low 32 bits and 3 in the
  // high ones, so 13 shows that INA and INB each got their half.
  const Case cases[] = {
      {"a result", "PUB main\n  RESULT := -5\n", {}, 0, "result: -5\n", ""},
      {"an untrapped abort", "PUB main\n  f\nPRI f\n  ABORT 3\n", {}, 1, "aborted: 3\n", ""},
      {"a run error", "PUB main | x\n  x := 1\n  RESULT := 4 / (x - 1)\n", {}, 1, "", ":3:3: error: Divide by zero\n"},
      {"the step limit",
       "PUB main\n  REPEAT\n    RESULT++\n",
       {"--steps", "50"},
       1,
       "",
       ":3:5: error: step limit of 50 bytecodes reached\n"},
      {"the inputs", "PUB main\n  RESULT := INA + INB\n", {"--pins-in", "30000000A"}, 0, "result: 13\n", ""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::string file = dir / "Main.lumo";
    WriteSource(file, c.source);
    std::vector<std::string> args{"--run"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(file);
    builder_support::RunResult run = RunVornc(args);
    EXPECT_EQ(run.exit_code, c.exit_code) << c.what;
    EXPECT_EQ(run.out, c.out) << c.what;
    // The compared length is that of the path plus c.err, so text after it is ignored. A shorter
    // output gives a shorter substring, which fails the comparison and does not throw.
    if (*c.err) EXPECT_EQ(run.err.substr(0, file.size() + std::string(c.err).size()), file + c.err) << c.what;
    else EXPECT_EQ(run.err, "") << c.what;
  }
}

TEST(VorncRun, WritesThePinsAsAValueChangeDump) {
  TempDir dir;
  std::string file = dir / "Main.lumo";
  WriteSource(file, "PUB main\n  DIRA := 1\n  OUTA := 1\n  OUTA := 0\n");
  ASSERT_EQ(RunVornc({"--run", "--vcd", dir / "pins.vcd", file}).exit_code, 0);
  std::string vcd = ReadBytes(dir / "pins.vcd");
  for (const char* line : {"$var wire 1 p0 P0 $end\n", "$var wire 1 p63 P63 $end\n", "$enddefinitions $end\n",
                           "#0\n$dumpvars\nzp0\n", "\n0p0\n", "\n1p0\n"})
    EXPECT_NE(vcd.find(line), std::string::npos) << line;
  // z at the start, then 0 as an output, 1, 0 again; each change under a later time.
  size_t output = vcd.find("\n0p0\n"), high = vcd.find("\n1p0\n"), low = vcd.find("\n0p0\n", high);
  // find gives npos, the largest size_t, for a missing text. Without the first 0 this comparison
  // fails; without the 1 the search for low starts at npos and the next check fails.
  EXPECT_LT(output, high);
  EXPECT_NE(low, std::string::npos);
}

TEST(VorncRun, RefusesRunOptionsWithoutARunAndARunWithCompileOnlyOptions) {
  TempDir dir;
  std::string file = dir / "Main.lumo";
  WriteSource(file, "PUB main\n");
  const std::vector<std::vector<std::string>> refused = {
      {"--steps", "5", file},           {"--run", "--dat-only", file}, {"--run", "--pins-in", "XYZ", file},
      {"--run", "--steps", "-1", file}, {"--run", "--load", file},     {"--run"},
  };
  // Status 2 sets a refusal apart from the 1 that an abort or a run error gives.
  for (const std::vector<std::string>& args : refused) EXPECT_EQ(RunVornc(args).exit_code, 2) << args[0];
}

}  // namespace
