// Every file vornc writes (.obj, .TXT, .lst, .BIN, the run's trace) against the
// files of the same command: sources, data files, what it wrote before, and
// devices and FIFOs, which are written as they stand and never replaced.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <future>

#include "tests/builder/builder_support.h"

namespace {

using namespace builder_support;

constexpr char kIsSource[] = ": is a source of this compile and is not overwritten";
constexpr char kProgram[] = "PUB main\n  RESULT := 7\n";

// Each case sets up a directory and runs vornc on it; arguments that do not start
// with "-" are names inside the directory. The sources must be left as they were.
struct GuardCase {
  const char* situation;
  std::vector<std::pair<std::string, std::string>> sources;  // name, text
  std::function<void(const TempDir&)> setup;
  std::vector<std::string> args;
  std::string refused;  // the output refused, or "" when the command succeeds
};

TEST(OutputGuard, NoOutputReplacesAFileTheCommandReadOrWrote) {
  const std::pair<std::string, std::string> parent{"Par.lumo", "OBJ\n  k : \"Kid\"\nPUB main\n  RESULT := k.f\n"};
  const std::pair<std::string, std::string> kid{"Kid.lumo", "PUB f\n  RESULT := 3\n"};
  const std::pair<std::string, std::string> program{"S.lumo", kProgram};
  auto link = [](const std::string& target, const std::string& name) {
    return [=](const TempDir& dir) { fs::create_symlink(target, dir / name); };
  };
  const GuardCase cases[] = {
      {"trace onto the program", {program}, nullptr, {"--run", "--vcd", "S.lumo", "S.lumo"}, "S.lumo"},
      {"trace onto another name of the program", {program}, nullptr, {"--run", "--vcd", "./S.lumo", "S.lumo"},
       "./S.lumo"},
      {"trace through a link onto the program", {program}, link("S.lumo", "t.vcd"),
       {"--run", "--vcd", "t.vcd", "S.lumo"}, "t.vcd"},
      {"trace onto a sub-object's source", {parent, kid}, nullptr, {"--run", "--vcd", "Kid.lumo", "Par.lumo"},
       "Kid.lumo"},
      {"trace onto the object just written", {program}, nullptr, {"--run", "--vcd", "S.obj", "S.lumo"}, "S.obj"},
      {"documentation file as a data file",
       {{"Top.lumo", "DAT\n  FILE \"Top.TXT\"\n"}, {"Top.TXT", "data"}},
       nullptr,
       {"--dat-only", "Top.lumo"},
       "Top.TXT"},
      {"listing as a data file",
       {{"Top.lumo", "DAT\n  FILE \"Top.lst\"\n"}, {"Top.lst", "data"}},
       nullptr,
       {"--dat-only", "--list", "Top.lumo"},
       "Top.lst"},
      {"image as a data file",
       {{"Top.lumo", "PUB main\nDAT\n  FILE \"Top.BIN\"\n"}, {"Top.BIN", "data"}},
       nullptr,
       {"--bin", "Top.lumo"},
       "Top.BIN"},
      {"a sub-object's own object file as its data file",
       {parent, {"Kid.lumo", "PUB f\nDAT\n  FILE \"Kid.obj\"\n"}, {"Kid.obj", "data"}},
       nullptr,
       {"Par.lumo"},
       "Kid.obj"},
      {"a trace beside the sources", {program}, nullptr, {"--run", "--vcd", "S.vcd", "S.lumo"}, ""},
  };
  for (const GuardCase& c : cases) {
    SCOPED_TRACE(c.situation);
    TempDir dir;
    for (const auto& [name, text] : c.sources) WriteSource(dir / name, text);
    if (c.setup) c.setup(dir);
    std::vector<std::string> args;
    for (const std::string& arg : c.args) args.push_back(arg.starts_with("-") ? arg : dir / arg);
    RunResult run = RunVornc(args);
    for (const auto& [name, text] : c.sources) EXPECT_EQ(ReadBytes(dir / name), OnDisk(text)) << name;
    if (c.refused.empty()) {
      EXPECT_EQ(run.exit_code, 0) << run.err;
      continue;
    }
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(FirstLine(run.err), dir / c.refused + ":1:1: error: " + dir / c.refused + kIsSource);
    EXPECT_EQ(run.out, "") << "the run is refused before it starts";
  }
}

// What a reader of a FIFO gets, read on a thread of its own while vornc writes.
std::future<std::string> ReadFifo(const std::string& path) {
  return std::async(std::launch::async, [path] { return ReadBytes(path); });
}

bool IsFifo(const std::string& path) { return fs::status(path).type() == fs::file_type::fifo; }

TEST(OutputGuard, AFifoIsWrittenAsItStandsAndNeverReplaced) {
  TempDir dir;
  WriteSource(dir / "S.lumo", kProgram);
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0644), 0);

  std::future<std::string> trace = ReadFifo(dir / "pipe");
  RunResult run = RunVornc({"--run", "--vcd", dir / "pipe", dir / "S.lumo"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "result: 7\n");
  EXPECT_EQ(trace.get().rfind("$comment", 0), 0u);

  // The listing through a link to the FIFO.
  fs::create_symlink("pipe", dir / "S.lst");
  std::future<std::string> listing = ReadFifo(dir / "pipe");
  run = RunVornc({"--list", dir / "S.lumo"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(listing.get().find("OBJ bytes:"), std::string::npos);
  EXPECT_TRUE(fs::is_symlink(dir / "S.lst"));

  // Nobody reads: an error at once, not a hang.
  run = RunVornc({"--run", "--vcd", dir / "pipe", dir / "S.lumo"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(FirstLine(run.err), dir / "S.lumo:1:1: error: " + dir / "pipe: " + std::strerror(ENXIO));
  EXPECT_TRUE(IsFifo(dir / "pipe"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Dir()), fs::directory_iterator()), 5)
      << "S.lumo, S.obj, S.TXT, S.lst and the FIFO, no temporary";
}

// Device nodes of the test's own, made as the system's /dev/null and /dev/full are,
// so that a fault replaces these and not the system's.
TEST(OutputGuard, ADeviceIsWrittenAsItStandsAndNeverReplaced) {
  TempDir dir;
  if (mknod((dir / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0 ||
      mknod((dir / "full").c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
    GTEST_SKIP() << "making a device node needs root";
  WriteSource(dir / "S.lumo", kProgram);
  fs::create_symlink("null", dir / "S.lst");
  auto is_device = [&](const char* name) { return fs::status(dir / name).type() == fs::file_type::character; };

  RunResult run = RunVornc({"--list", dir / "S.lumo"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(fs::is_symlink(dir / "S.lst"));
  EXPECT_TRUE(is_device("null"));

  run = RunVornc({"--run", "--vcd", dir / "full", dir / "S.lumo"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(FirstLine(run.err), dir / "S.lumo:1:1: error: " + dir / "full: " + std::strerror(ENOSPC));
  EXPECT_TRUE(is_device("full"));
}

// A trace of more pin changes than are kept says so, on standard error and inside
// the file, and marks the pins unknown from the cut on instead of holding them.
TEST(OutputGuard, ACutTraceSaysSo) {
  TempDir dir;
  WriteSource(dir / "S.lumo", "PUB main\n  DIRA := 1\n  REPEAT 600000\n    OUTA := 1\n    OUTA := 0\n");
  RunResult run = RunVornc({"--run", "--vcd", dir / "S.vcd", dir / "S.lumo"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err.rfind(dir / "S.vcd: warning: pin changes cut after 1000000 at bytecode ", 0), 0u) << run.err;
  std::string vcd = ReadBytes(dir / "S.vcd");
  size_t comment = vcd.find("$comment pin changes cut after 1000000 at bytecode ");
  ASSERT_NE(comment, std::string::npos);
  EXPECT_NE(vcd.find("\nxp0\n", comment), std::string::npos);
  EXPECT_EQ(vcd.find("\n1p0\n", comment), std::string::npos) << "no change after the cut";
}

}  // namespace
