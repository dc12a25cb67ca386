/*
 * Tests compiling a tree of sources with CompileOrchestration on real files under a temporary
 * directory. The fixture is itself the progress sink and the error reporter, so a compile leaves
 * its status lines, its error reports and the source text an error marks in the fixture's fields,
 * where the test reads them. A test writes its files, calls Compile and then checks Message, the
 * fields and the files on disk. Compile clears the status lines and reports first, so those are of
 * the last compile.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "builder/compile.h"
#include "tests/builder/builder_support.h"

namespace {

using namespace builder_support;

constexpr char kNesting[] = "Object nesting exceeds 16 levels - illegal circular reference may exist";
constexpr char kObjLimit[] = "Obj files exceed 64k";
constexpr char kDatLimit[] = "DAT files exceed 64k";
constexpr uint32_t kHalfArea = 262144;

// Numbers the sub-objects in the order given: {"A", "B"} becomes o0 : "A" and o1 : "B". A name's
// position in the list is therefore the index that Loaded takes for it.
std::string ObjBlock(const std::vector<std::string>& names) {
  std::string text = "OBJ\n";
  for (size_t i = 0; i < names.size(); ++i) text += "  o" + std::to_string(i) + " : \"" + names[i] + "\"\n";
  return text;
}

std::string Parent(const std::vector<std::string>& names) { return ObjBlock(names) + "PUB main\n"; }

// Runs change as the parent is loaded again for its second pass, after its
// children have compiled: a file deleted or edited in the middle of the compile.
class ChangingBuffer : public builder::PlainTextBuffer {
 public:
  void LoadEditorFile(const std::string& path) override {
    // change runs before the load, so an edit of the parent itself is what the second pass reads.
    // The count is not reset, so later loads do not run it again.
    if (path == parent && ++parent_loads == 2) change();
    PlainTextBuffer::LoadEditorFile(path);
  }
  std::string parent;
  std::function<void()> change;
  int parent_loads = 0;
};

class Orchestration : public testing::Test, public builder::ProgressSink, public builder::ErrorReporter {
 protected:
  void ShowStatus(std::string_view text) override { statuses.emplace_back(text); }
  void ReportError(const builder::ErrorReport& report) override {
    reports.push_back(report);
    if (report.source) {
      auto* text = reinterpret_cast<const char*>(report.source);
      size_t length = std::strlen(text);
      // The range is half open: start 5 and finish 10 mark five characters. substr throws for a
      // start past the end, so the start is held to the length of the text.
      marked = std::string(text, length)
                   .substr(std::min<size_t>(report.error_start, length), report.error_finish - report.error_start);
    }
  }

  // Compiles root with the top file directory top/, the current one cur/ and the library lib/.
  bool Compile(const std::string& root, builder::SearchFrom start = builder::SearchFrom::top, bool dat_only = false) {
    statuses.clear();
    reports.clear();
    orchestration.SetDirectories(dir / "top/Top.lumo", dir / "cur/Cur.lumo", dir / "lib");
    try {
      orchestration.CompileTree(root, start, dat_only);
      return true;
    } catch (const builder::CommandAbort&) {
      // The abort itself gives no details here; the error must have come through ReportError
      // before it, exactly once.
      EXPECT_EQ(reports.size(), 1u);
      return false;
    }
  }
  std::string Message() const { return reports.empty() ? "" : reports.back().message; }
  // Leaves only the object file of a compiled source.
  std::string MakeObjOnly(const std::string& stem, const std::string& text = "PUB main\n") {
    // The compile writes the object and documentation files beside the source. With the source
    // gone, a later search for the name can find the object alone, and the bytes returned let a
    // test check with Loaded that it was linked.
    WriteSource(dir / (stem + ".lumo"), text);
    EXPECT_TRUE(Compile(dir / (stem + ".lumo"))) << Message();
    fs::remove(dir / (stem + ".lumo"));
    fs::remove(dir / (stem + ".TXT"));
    return ReadBytes(dir / (stem + ".obj"));
  }
  std::string Loaded(int index) const {
    return std::string(reinterpret_cast<const char*>(data.ObjData + data.ObjFileOffsets[index]),
                       data.ObjFileLengths[index]);
  }

  TempDir dir;
  CompilerData& data = *GetCompilerData();
  inline static builder::TextAreas areas{*GetCompilerData()};
  ChangingBuffer buffer;
  builder::CompileOrchestration orchestration{buffer, *this, *this};
  std::vector<std::string> statuses;
  std::vector<builder::ErrorReport> reports;
  std::string marked;
};

TEST_F(Orchestration, SetDirectoriesEndsEachWithADelimiter) {
  orchestration.SetDirectories("", "/a/Cur.lumo", "/lib");
  EXPECT_EQ(orchestration.TopFileDirectory(), "<none>");
  EXPECT_EQ(orchestration.CurrentFileDirectory(), "/a/");
  EXPECT_EQ(orchestration.LibraryFileDirectory(), "/lib/");
  orchestration.SetDirectories("/t/Top.lumo", "/a/Cur.lumo", "/lib/");
  EXPECT_EQ(orchestration.TopFileDirectory(), "/t/");
  EXPECT_EQ(orchestration.LibraryFileDirectory(), "/lib/");
}

// RuleA to RuleF take the places in search order: top, current and library directory, in each a
// source and then an object file. Both has the two kinds in one directory, Shadow an object in
// top/ and a source in cur/.
TEST_F(Orchestration, RulesFindSourcesAndObjectFilesInOrder) {
  std::string rule_b = MakeObjOnly("top/RuleB"), rule_d = MakeObjOnly("cur/RuleD");
  std::string rule_f = MakeObjOnly("lib/RuleF"), shadow = MakeObjOnly("top/Shadow");
  for (const char* source : {"top/RuleA", "cur/RuleC", "lib/RuleE", "top/Both", "cur/Shadow"})
    WriteSource(dir / (std::string(source) + ".lumo"), "PUB main\n");
  WriteBytes(dir / "top/Both.obj", "stale");
  WriteSource(dir / "top/Top.lumo", Parent({"RuleA", "RuleB", "RuleC", "RuleD", "RuleE", "RuleF", "Both", "Shadow"}));

  ASSERT_TRUE(Compile(dir / "top/Top.lumo")) << Message();
  // Only compiled sources get a status line, so the four sub-objects linked from a ready object
  // file are absent.
  EXPECT_EQ(statuses, (std::vector<std::string>{"TOP.LUMO", "RULEA.LUMO", "RULEC.LUMO", "RULEE.LUMO", "BOTH.LUMO"}));
  for (const char* written : {"top/RuleA.obj", "top/RuleA.TXT", "cur/RuleC.obj", "lib/RuleE.obj", "top/Top.obj"})
    EXPECT_TRUE(Exists(dir / written)) << written;
  EXPECT_NE(ReadBytes(dir / "top/Both.obj"), "stale");  // source wins over object in one directory
  EXPECT_FALSE(Exists(dir / "cur/Shadow.obj"));         // an earlier directory wins
  EXPECT_EQ(Loaded(1), rule_b);
  EXPECT_EQ(Loaded(3), rule_d);
  EXPECT_EQ(Loaded(5), rule_f);
  EXPECT_EQ(Loaded(7), shadow);
  EXPECT_STREQ(data.SourceFileName, "Top.lumo");
}

TEST_F(Orchestration, NamesMatchFilesCaseInsensitively) {
  WriteSource(dir / "top/child.LUMO", "PUB main\n");
  WriteSource(dir / "top/Top.lumo", Parent({"Child"}));
  ASSERT_TRUE(Compile(dir / "top/Top.lumo")) << Message();
  EXPECT_EQ(statuses, (std::vector<std::string>{"TOP.LUMO", "CHILD.LUMO"}));
  // The object file takes its name from the source on disk, not from the spelling in the OBJ
  // block.
  EXPECT_TRUE(Exists(dir / "top/child.obj"));
}

TEST_F(Orchestration, CurrentFileCompileNeverSearchesTheTopDirectory) {
  WriteSource(dir / "top/Sub.lumo", "PUB main\n");
  WriteSource(dir / "cur/Cur.lumo", Parent({"Sub"}));
  EXPECT_FALSE(Compile(dir / "cur/Cur.lumo", builder::SearchFrom::current));
  EXPECT_EQ(Message(), "Cannot find .lumo or .obj file for Sub");
  EXPECT_EQ(reports.back().path, dir / "cur/Cur.lumo");
  EXPECT_EQ(marked, "\"Sub\"");
}

TEST_F(Orchestration, LibraryObjectsSearchOnlyTheLibrary) {
  WriteSource(dir / "top/Grand.lumo", "PUB main\n");
  WriteSource(dir / "lib/LibChild.lumo", Parent({"Grand"}));
  WriteSource(dir / "top/Top.lumo", Parent({"LibChild"}));
  EXPECT_FALSE(Compile(dir / "top/Top.lumo"));
  EXPECT_EQ(Message(), "Cannot find .lumo or .obj file for Grand");
  EXPECT_EQ(reports.back().path, dir / "lib/LibChild.lumo");  // the file in which the error lies
}

TEST_F(Orchestration, SubObjectNamesAreCutTo32Characters) {
  // 26 letters and 10 digits make 36 characters, so the cut name ends in 5. The first compile
  // fails with the cut name in its message, the second finds the file that bears it.
  const std::string name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", cut = name.substr(0, 32);
  WriteSource(dir / "top/Top.lumo", Parent({name}));
  EXPECT_FALSE(Compile(dir / "top/Top.lumo"));
  EXPECT_EQ(Message(), "Cannot find .lumo or .obj file for " + cut);
  WriteSource(dir / ("top/" + cut + ".lumo"), "PUB main\n");
  EXPECT_TRUE(Compile(dir / "top/Top.lumo")) << Message();
  EXPECT_TRUE(Exists(dir / ("top/" + cut + ".obj")));
}

TEST_F(Orchestration, CircularReferenceStopsAtTheSeventeenthFile) {
  WriteSource(dir / "top/A.lumo", Parent({"B"}));
  WriteSource(dir / "top/B.lumo", Parent({"A"}));
  EXPECT_FALSE(Compile(dir / "top/A.lumo"));
  EXPECT_EQ(Message(), kNesting);
  // Files load as A, B, A, B and so on, so the seventeenth is an A. Its status line is shown
  // before the nesting is refused, while the error is reported in the file that names it.
  EXPECT_EQ(statuses.size(), 17u);
  EXPECT_EQ(reports.back().path, dir / "top/B.lumo");  // the sixteenth file, which names A again
  EXPECT_EQ(reports.back().error_start, 0u);
}

TEST_F(Orchestration, SixteenLevelsCompile) {
  // Writes L1 to Ln, each naming the next and the last naming none. The call with 17 rewrites L16
  // to name L17; object files left by the first call do not matter, as a source wins over an
  // object in its directory.
  auto chain = [&](int levels) {
    for (int level = 1; level <= levels; ++level)
      WriteSource(dir / ("top/L" + std::to_string(level) + ".lumo"),
                  level < levels ? Parent({"L" + std::to_string(level + 1)}) : "PUB main\n");
    return Compile(dir / "top/L1.lumo");
  };
  EXPECT_TRUE(chain(16)) << Message();
  EXPECT_EQ(orchestration.NestingDepth(), 0);
  EXPECT_FALSE(chain(17));
  EXPECT_EQ(Message(), kNesting);
}

TEST_F(Orchestration, ObjectFilesMayFillTheAreaExactly) {
  WriteSource(dir / "top/Top.lumo", Parent({"A", "B"}));
  WriteBytes(dir / "top/A.obj", std::string(kHalfArea, '\0'));
  WriteBytes(dir / "top/B.obj", std::string(kHalfArea, '\0'));
  Compile(dir / "top/Top.lumo");  // the images are not valid objects; only the limit matters here
  // Whether the compile succeeds is left open, so only this one message is ruled out: 262144 +
  // 262144 bytes just fit. One byte more in B must bring it.
  EXPECT_NE(Message(), kObjLimit);
  WriteBytes(dir / "top/B.obj", std::string(kHalfArea + 1, '\0'));
  EXPECT_FALSE(Compile(dir / "top/Top.lumo"));
  EXPECT_EQ(Message(), kObjLimit);
  EXPECT_EQ(reports.back().path, dir / "top/Top.lumo");
}

TEST_F(Orchestration, DataFilesMayFillTheAreaExactly) {
  WriteSource(dir / "top/Top.lumo", "DAT\n  FILE \"a.bin\"\n  FILE \"b.bin\"\n");
  WriteBytes(dir / "top/a.bin", std::string(kHalfArea, 'a'));
  WriteBytes(dir / "lib/b.bin", std::string(kHalfArea, 'b'));
  Compile(dir / "top/Top.lumo", builder::SearchFrom::top, true);
  EXPECT_NE(Message(), kDatLimit);
  WriteBytes(dir / "lib/b.bin", std::string(kHalfArea + 1, 'b'));
  EXPECT_FALSE(Compile(dir / "top/Top.lumo", builder::SearchFrom::top, true));
  EXPECT_EQ(Message(), kDatLimit);
}

TEST_F(Orchestration, DataFileFoundWhereTheSearchLeadsIsLoaded) {
  WriteSource(dir / "top/Top.lumo", "DAT\n  FILE \"d.bin\"\n");
  WriteBytes(dir / "cur/d.bin", "bytes");
  ASSERT_TRUE(Compile(dir / "top/Top.lumo", builder::SearchFrom::top, true)) << Message();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.DatData), data.DatFileLengths[0]), "bytes");
  fs::remove(dir / "cur/d.bin");
  EXPECT_FALSE(Compile(dir / "top/Top.lumo", builder::SearchFrom::top, true));
  // When the search finds nothing, the message names the path in the library, the last directory
  // tried.
  EXPECT_EQ(Message(), "Failure reading file " + dir / "lib/d.bin");
}

// The header words count 16-byte units; variable space grows in steps that a probe
// compile of the smallest array shows.
TEST_F(Orchestration, RuntimeMemoryCheckCountsBytes) {
  auto compile_var = [&](uint32_t longs) {
    WriteSource(dir / "top/Top.lumo", "VAR\n  long a[" + std::to_string(longs) + "]\nPUB main\n");
    return Compile(dir / "top/Top.lumo");
  };
  ASSERT_TRUE(compile_var(1)) << Message();
  std::string obj = ReadBytes(dir / "top/Top.obj");
  ASSERT_GE(obj.size(), 4u);
  // Only the low byte of each header word is read, which holds the whole value while it is below
  // 256.
  uint32_t var_step = static_cast<uint8_t>(obj[0]), code_units = static_cast<uint8_t>(obj[2]);
  ASSERT_GT(var_step, 0u);
  // (32768 - 16) / 16 gives 2047 units for variables and code together. With 5 code units and a
  // step of 4, 2042 units are left, rounded down to 2040, and at four longs a unit 8160 longs fit.
  uint32_t fitting_units = ((32768 - 16) / 16 - code_units) / var_step * var_step;
  EXPECT_TRUE(compile_var(4 * fitting_units)) << Message();
  EXPECT_FALSE(compile_var(4 * fitting_units + 1));
  // One long more takes a whole further step. In the same example the need is 16 * 2049 + 16 =
  // 32800 bytes, 32 over the limit, and the message says 8 longs.
  uint32_t excess = 16 * (fitting_units + var_step + code_units) + 16 - 32768;
  EXPECT_EQ(Message(), "Object exceeds runtime memory limit by " + std::to_string(excess / 4) + " longs");
  EXPECT_TRUE(Compile(dir / "top/Top.lumo", builder::SearchFrom::top, true))
      << Message();  // assembly-only is not checked
}

TEST_F(Orchestration, UnreadableSourceEndsWithThePlatformMessage) {
  EXPECT_FALSE(Compile(dir / "top/Missing.lumo"));
  EXPECT_TRUE(reports.back().platform_error);
  EXPECT_EQ(reports.back().path, dir / "top/Missing.lumo");
  EXPECT_EQ(Message(), dir / "top/Missing.lumo" + ": " + std::strerror(ENOENT));
}

// The error is the source's; the platform's message names the file not written.
TEST_F(Orchestration, FailedWriteIsReportedAtTheSourceWithTheTargetName) {
  WriteSource(dir / "top/Top.lumo", "PUB main\n");
  // A directory at the target's name makes replacing it fail, even for root.
  fs::create_directory(dir / "top/Top.obj");
  EXPECT_FALSE(Compile(dir / "top/Top.lumo"));
  EXPECT_TRUE(reports.back().platform_error);
  EXPECT_EQ(reports.back().path, dir / "top/Top.lumo");
  EXPECT_EQ(Message().rfind(dir / "top/Top.obj: ", 0), 0u);
  EXPECT_TRUE(Exists(dir / "top/Top.TXT"));
  EXPECT_TRUE(fs::is_directory(dir / "top/Top.obj"));
}

// The outputs are written together but replace the old files in order.
TEST_F(Orchestration, FailedDocumentationFileLeavesTheOldObjectFile) {
  WriteSource(dir / "top/Top.lumo", "PUB main\n");
  WriteBytes(dir / "top/Top.obj", "old");
  // The documentation file comes first, so its failure stops the save before the object file is
  // replaced. The three entries counted at the end are Top.lumo, Top.obj and the directory
  // Top.TXT.
  fs::create_directory(dir / "top/Top.TXT");
  EXPECT_FALSE(Compile(dir / "top/Top.lumo"));
  EXPECT_EQ(Message().rfind(dir / "top/Top.TXT: ", 0), 0u);
  EXPECT_EQ(ReadBytes(dir / "top/Top.obj"), "old");
  // No temporary is left beside them.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "top"), fs::directory_iterator()), 3);
}

TEST_F(Orchestration, SubObjectDeletedBetweenThePassesIsNamed) {
  WriteSource(dir / "top/Top.lumo", Parent({"Child"}));
  WriteSource(dir / "top/Child.lumo", "PUB main\n");
  buffer.parent = dir / "top/Top.lumo";
  // The child's object has been written by now, so it is removed between being made and being
  // linked.
  buffer.change = [this] { fs::remove(dir / "top/Child.obj"); };
  EXPECT_FALSE(Compile(dir / "top/Top.lumo"));
  // The object loaded is the one the child's compile wrote.
  EXPECT_EQ(Message(), "Failure reading file " + dir / "top/Child.obj");
  EXPECT_EQ(reports.back().path, dir / "top/Top.lumo");
  EXPECT_FALSE(Exists(dir / "top/Top.obj"));
}

TEST_F(Orchestration, ParentNamingOtherSubObjectsOnItsSecondPassIsReported) {
  WriteSource(dir / "top/Top.lumo", Parent({"Child"}));
  WriteSource(dir / "top/Child.lumo", "PUB main\n");
  // Other exists, so the error comes from the changed list and not from a failed search.
  WriteSource(dir / "top/Other.lumo", "PUB main\n");
  buffer.parent = dir / "top/Top.lumo";
  buffer.change = [this] { WriteSource(dir / "top/Top.lumo", Parent({"Other"})); };
  EXPECT_FALSE(Compile(dir / "top/Top.lumo"));
  EXPECT_EQ(Message(), dir / "top/Top.lumo" + " changed during the compile");
  EXPECT_FALSE(Exists(dir / "top/Top.obj"));
}

// A stale object whose name differs only in case sorts first among the matches;
// the object linked is still the one the child's compile wrote.
TEST_F(Orchestration, ChildCompiledFromSourceIsLinkedFromTheFileItsCompileWrote) {
  WriteSource(dir / "top/kid.lumo", "PUB main\nPUB fresh\n");
  WriteBytes(dir / "top/KID.obj", "stale");
  WriteSource(dir / "top/Top.lumo", Parent({"Kid"}));
  ASSERT_TRUE(Compile(dir / "top/Top.lumo")) << Message();
  EXPECT_EQ(Loaded(0), ReadBytes(dir / "top/kid.obj"));
  EXPECT_EQ(ReadBytes(dir / "top/KID.obj"), "stale");
}

TEST_F(Orchestration, DiskFullWhileSavingKeepsTheOldObjectFile) {
  WriteSource(dir / "top/Top.lumo", "PUB main\n");
  ASSERT_TRUE(Compile(dir / "top/Top.lumo")) << Message();
  const std::string old_obj = ReadBytes(dir / "top/Top.obj");
  WriteSource(dir / "top/Top.lumo", "PUB main\nPUB more\n");
  // A file size limit stands in for a full disk, even for root.
  rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  // Writing past the limit raises SIGXFSZ, which by default kills the process; ignored, it lets
  // the write fail with EFBIG.
  signal(SIGXFSZ, SIG_IGN);
  // Just the soft limit drops to 2 bytes. The hard limit stays, so the soft one can be raised
  // again without privileges.
  rlimit small = {2, saved.rlim_max};
  setrlimit(RLIMIT_FSIZE, &small);
  // The result is kept and checked after the limit is restored, as a failed check's own output
  // could otherwise hit the limit.
  bool compiled = Compile(dir / "top/Top.lumo");
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_FALSE(compiled);
  EXPECT_TRUE(reports.back().platform_error);
  EXPECT_EQ(Message(), dir / "top/Top.TXT: " + std::strerror(EFBIG));
  EXPECT_EQ(ReadBytes(dir / "top/Top.obj"), old_obj);
}

}  // namespace
