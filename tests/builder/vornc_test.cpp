/*
 * Runs the vornc command line program as a user would and checks its exit code, its messages and
 * the files it leaves. A test builds a source tree in a temporary folder, either copied from the
 * fixtures or written in place, runs the program on it, and compares the output with exact text or
 * bytes. Exit code 2 stands for wrong usage and 1 for a failed compile, whose single error line
 * ExpectOneErrorLine checks. The last tests feed random bytes as source and as object file, where
 * the content of the message does not matter but its form does.
 */
#include <gtest/gtest.h>

#include <random>
#include <regex>

#include "tests/builder/builder_support.h"

namespace {

using namespace builder_support;

constexpr char kFixtures[] = FIXTURES_DIR;

// Text after the last line feed is dropped: "a\nb" gives only "a".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

// A failed run prints exactly one error line, first, and no sanitizer report.
void ExpectOneErrorLine(const RunResult& run, const std::string& context) {
  EXPECT_EQ(run.exit_code, 1) << context << run.err;
  // Path, line, column, then the message. It is static so that the pattern is built once for the
  // hundreds of runs that use it.
  static const std::regex error_line(R"(^.+:[0-9]+:[0-9]+: error: .+)");
  std::vector<std::string> lines = Lines(run.err);
  // Leaves this helper before lines[0] is read from an empty list; the calling test goes on.
  ASSERT_FALSE(lines.empty()) << context;
  EXPECT_TRUE(std::regex_match(lines[0], error_line)) << context << lines[0];
  size_t error_lines = 0;
  // The first line is counted too, so a total of 1 means that no later line is an error.
  for (const std::string& line : lines) error_lines += std::regex_match(line, error_line);
  EXPECT_EQ(error_lines, 1u) << context << run.err;
}

TEST(Vornc, UsageErrorsExitTwo) {
  // In order: no file, an unknown option, two files, an option without its folder, an option
  // without a file, and an unknown short option.
  const std::vector<std::vector<std::string>> cases = {
      {}, {"--bogus", "a.lumo"}, {"a.lumo", "b.lumo"}, {"-L"}, {"--list"}, {"-x"}};
  for (const auto& args : cases) {
    RunResult run = RunVornc(args);
    EXPECT_EQ(run.exit_code, 2) << testing::PrintToString(args);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(run.err.rfind("usage: vornc", 0), 0u) << run.err;
  }
  RunResult help = RunVornc({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_EQ(help.out.rfind("usage: vornc [--dat-only] [--list] [--bin] [--out DIR] [-L DIR] FILE", 0), 0u);
  // Every option the help explains stands in one of its usage lines.
  std::string usage = help.out.substr(0, help.out.find("\nCompiles"));
  std::smatch option;
  // Finds the option that begins an indented help line, then goes on in the text behind it. The
  // match points into rest, so it must be used before rest is replaced.
  for (std::string rest = help.out; std::regex_search(rest, option, std::regex("\n  (-[-a-zA-Z]+)"));
       rest = option.suffix())
    EXPECT_NE(usage.find(option[1].str()), std::string::npos) << option[1];
  RunResult version = RunVornc({"--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out.rfind("vornc ", 0), 0u);
}

class VorncTree : public testing::Test {
 protected:
  // Each test gets its own copy of the tree and may delete or add files in it.
  void SetUp() override { fs::copy(std::string(kFixtures) + "/tree", dir.Dir(), fs::copy_options::recursive); }
  RunResult Compile(std::vector<std::string> extra = {}) {
    extra.insert(extra.end(), {"-L", dir / "lib", dir / "Top.lumo"});
    return RunVornc(extra);
  }
  TempDir dir;
};

TEST_F(VorncTree, WritesObjectDocumentationAndListing) {
  RunResult run = Compile({"--list"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  for (const char* file : {"Top.obj", "Top.TXT", "Top.lst", "Child.obj", "Child.TXT", "lib/LibChild.obj"})
    EXPECT_TRUE(Exists(dir / file)) << file;
  std::string listing = ReadBytes(dir / "Top.lst");
  // An empty listing would pass the next check without showing anything.
  ASSERT_FALSE(listing.empty());
  EXPECT_EQ(std::regex_search(listing, std::regex("\r[^\n]|[^\r]\n")), false) << "lines end in CR LF";
  EXPECT_NE(ReadBytes(dir / "Top.TXT").find("Top.lumo"), std::string::npos);
}

TEST_F(VorncTree, ObjectOnlyChildIsLoadedUnchanged) {
  // Compiles the child alone first to get its object file. Its source and its documentation are
  // then removed, so a new Child.TXT would show that the child had been compiled again.
  ASSERT_EQ(RunVornc({dir / "Child.lumo"}).exit_code, 0);
  std::string child_obj = ReadBytes(dir / "Child.obj");
  fs::remove(dir / "Child.lumo");
  fs::remove(dir / "Child.TXT");
  RunResult run = Compile();
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(ReadBytes(dir / "Child.obj"), child_obj);
  EXPECT_FALSE(Exists(dir / "Child.TXT"));
}

// The error is the source's, as the user compiled that; the message names the file.
TEST_F(VorncTree, FailedWriteKeepsEarlierFilesAndReportsAtTheSource) {
  // A folder under the output's name makes the write fail for root as well.
  fs::create_directory(dir / "Top.obj");
  RunResult run = Compile();
  ExpectOneErrorLine(run, "write");
  EXPECT_EQ(FirstLine(run.err), dir / "Top.lumo" + ":1:1: error: " + dir / "Top.obj" + ": Is a directory");
  EXPECT_TRUE(Exists(dir / "Child.obj"));
}

// A build from a checkout nobody may write: every output in the output folder,
// the same bytes as beside the sources, and the tree left as it was.
TEST_F(VorncTree, OutWritesEveryOutputThereAndLeavesAReadOnlyTreeAsItWas) {
  std::optional<OrdinaryUser> user = FindOrdinaryUser();
  if (!user) GTEST_SKIP() << "no ordinary user to run as";
  TempDir build;
  OpenTo(build.Dir());
  std::string out = build.Dir() + "out/objects";  // made, with the folder on the way
  // Other users may list and enter these folders but create nothing in them. The iterator does not
  // visit the top folder itself, which is why it gets the same permissions after the loop.
  for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
    if (entry.is_directory())
      fs::permissions(entry.path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  // Without an output folder the same user fails on the first file to be written, which proves
  // that the tree really is closed to them.
  RunResult unwritable = RunVornc({"-L", dir / "lib", dir / "Top.lumo"}, &*user);
  EXPECT_EQ(unwritable.exit_code, 1);
  EXPECT_EQ(FirstLine(unwritable.err), dir / "Child.lumo" + ":1:1: error: " + dir / "Child.TXT: Permission denied");
  RunResult run = RunVornc({"--out", out, "--list", "--bin", "-L", dir / "lib", dir / "Top.lumo"}, &*user);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  std::vector<std::string> written;
  for (const auto& entry : fs::directory_iterator(out)) written.push_back(entry.path().filename().string());
  // A directory is read in no fixed order, so the names are sorted before they are compared.
  std::sort(written.begin(), written.end());
  // The listing and the image exist for the top file only; the children get an object and a
  // documentation file.
  EXPECT_EQ(written, (std::vector<std::string>{"Child.TXT", "Child.obj", "LibChild.TXT", "LibChild.obj", "Top.BIN",
                                               "Top.TXT", "Top.lst", "Top.obj"}));
  size_t tree_files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(dir.path())) tree_files += entry.is_regular_file();
  EXPECT_EQ(tree_files, 3u);  // the three sources
  fs::permissions(dir.path(), fs::perms::owner_all);
  fs::permissions(dir / "lib", fs::perms::owner_all);
  // Compiles beside the sources to have something to compare with. This must follow the count
  // above, since it adds files to the tree.
  ASSERT_EQ(Compile({"--bin"}).exit_code, 0);
  for (const char* file : {"Top.obj", "Child.obj", "Top.BIN"})
    EXPECT_EQ(ReadBytes(out + "/" + file), ReadBytes(dir / file)) << file;
  EXPECT_EQ(ReadBytes(out + "/LibChild.obj"), ReadBytes(dir / "lib/LibChild.obj"));
}

// Beside their sources two children of one name keep their own objects; in one
// output folder they would share one, and the parent would take the wrong one.
TEST(Vornc, TwoSourcesOfOneNameCannotShareTheOutputFolder) {
  TempDir dir;
  WriteSource(dir / "Top.lumo", "OBJ\n  a : \"Util\"\n  b : \"Lib\"\nPUB main\n");
  WriteSource(dir / "Util.lumo", "PUB one\n");
  // Lib is found through -L, and its own "Util" then means the one next to it in lib, not the one
  // beside Top.
  WriteSource(dir / "lib/Lib.lumo", "OBJ\n  u : \"Util\"\nPUB main\n");
  WriteSource(dir / "lib/Util.lumo", "PUB two\nPUB three\n");
  // The same tree compiles without --out, so the failure below comes from the shared folder alone.
  ASSERT_EQ(RunVornc({"-L", dir / "lib", dir / "Top.lumo"}).exit_code, 0);
  RunResult run = RunVornc({"--out", dir / "out", "-L", dir / "lib", dir / "Top.lumo"});
  ExpectOneErrorLine(run, "shared");
  EXPECT_EQ(FirstLine(run.err), dir / "lib/Util.lumo" + ":1:1: error: " + dir / "out/Util.obj" +
                                    " is the object file of " + dir / "Util.lumo" + " too");
}

TEST(Vornc, AnOutputFolderThatCannotBeMadeIsTheSourcesError) {
  TempDir dir;
  WriteSource(dir / "Top.lumo", "PUB main\n");
  WriteBytes(dir / "file", "");
  // The path leads through a regular file, so no folder can be made there, whoever runs the test.
  RunResult run = RunVornc({"--out", dir.Dir() + "file/out", dir / "Top.lumo"});
  ExpectOneErrorLine(run, "out");
  EXPECT_EQ(FirstLine(run.err), dir / "Top.lumo" + ":1:1: error: " + dir.Dir() + "file/out: Not a directory");
}

TEST(Vornc, ErrorLineCountsTabsAndUnderlinesTheExtent) {
  TempDir dir;
  fs::copy(std::string(kFixtures) + "/tab_error.lumo", dir / "Tab.lumo");
  RunResult run = RunVornc({dir / "Tab.lumo"});
  EXPECT_EQ(run.exit_code, 1);
  // The tab counts as 8 columns and "child : " takes 8 more, so the name starts at column 17. The
  // marker line repeats the tab to stay aligned at any tab width, and its 9 carets cover the 7
  // letters and both quotes.
  EXPECT_EQ(run.err, dir / "Tab.lumo" +
                         ":2:17: error: Cannot find .lumo or .obj file for Missing\n"
                         "\tchild : \"Missing\"\n"
                         "\t        ^^^^^^^^^\n");
  EXPECT_FALSE(Exists(dir / "Tab.obj"));
}

// A lone LF ends a line just as CR LF does.
TEST(Vornc, CompilerErrorsPointAtTheElementWhateverTheLineEnds) {
  const std::string source = "CON\n  x = 5\n  x = 6\nPUB main\n";
  for (bool linefeeds_only : {false, true}) {
    TempDir dir;
    std::string path = dir / "Dup.lumo";
    linefeeds_only ? WriteBytes(path, source) : WriteSource(path, source);
    RunResult run = RunVornc({path});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, path + ":3:3: error: Expected a unique constant name or \"#\"\n  x = 6\n  ^\n");
  }
}

TEST(Vornc, MissingFileGivesThePlatformMessage) {
  TempDir dir;
  RunResult run = RunVornc({dir / "Nope.lumo"});
  EXPECT_EQ(run.err, dir / "Nope.lumo" + ":1:1: error: " + dir / "Nope.lumo" + ": No such file or directory\n");
  EXPECT_EQ(run.exit_code, 1);
}

TEST(Vornc, DatOnlyCompilesWithoutMethods) {
  TempDir dir;
  WriteSource(dir / "Asm.lumo", "DAT\n  byte 1, 2, 3\n");
  RunResult full = RunVornc({dir / "Asm.lumo"});
  // The hint checked below is a line of its own that lacks the form of an error, so the count of
  // one still holds.
  ExpectOneErrorLine(full, "full compile");
  EXPECT_NE(FirstLine(full.err).find(": error: No PUB routines found"), std::string::npos);
  EXPECT_NE(
      full.err.find("\nvornc: hint: an assembly-only file (DAT blocks, no PUB method) compiles with --dat-only\n"),
      std::string::npos)
      << full.err;
  RunResult run = RunVornc({"--dat-only", dir / "Asm.lumo"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  std::string obj = ReadBytes(dir / "Asm.obj");
  // Three data bytes, filled up with zeros to 32.
  EXPECT_EQ(obj.size(), 32u);
  // The explicit length keeps the zero byte, at which a plain literal would end.
  EXPECT_EQ(obj.substr(0, 4), std::string("\x01\x02\x03\x00", 4));
}

constexpr int kRandomInputs = 150;

// The length runs from 0 to max_length - 1, so max_length must not be 0.
std::string RandomBytes(std::mt19937& random, size_t max_length) {
  std::string bytes(random() % max_length, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// Half of the inputs start like a source, so that they get past the first scans.
TEST(VorncRobustness, ArbitrarySourceBytesGiveOneClearError) {
  TempDir dir;
  // A fixed seed gives the same inputs on each run, so the number in a failure message is enough
  // to find the input again.
  std::mt19937 random(20240601);
  const char* prefixes[] = {"", "PUB main\r\n", "CON\r\n  x = ", "DAT\r\n  "};
  for (int i = 0; i < kRandomInputs; ++i) {
    // The prefixes take turns: inputs 0, 4, 8 and so on are random bytes alone.
    WriteBytes(dir / "Random.lumo", prefixes[i % 4] + RandomBytes(random, 400));
    RunResult run = RunVornc({dir / "Random.lumo"});
    // Random text may happen to compile, so success is accepted and only a failure has its message
    // checked.
    if (run.exit_code != 0) ExpectOneErrorLine(run, "input " + std::to_string(i) + ": ");
    EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
  }
}

TEST(VorncRobustness, ArbitrarySubObjectBytesGiveOneClearError) {
  TempDir dir;
  WriteSource(dir / "Parent.lumo", "OBJ\n  c : \"Child\"\nPUB main\n  c.start\n");
  std::mt19937 random(7);
  for (int i = 0; i < kRandomInputs; ++i) {
    WriteBytes(dir / "Child.obj", RandomBytes(random, 200));
    RunResult run = RunVornc({dir / "Parent.lumo"});
    // Unlike random source text, a random object file is never accepted: each run has to fail.
    ExpectOneErrorLine(run, "object " + std::to_string(i) + ": ");
    EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
  }
}

}  // namespace
