// Complete Lumo objects from files on disk: instances, shared and distilled
// bodies, constants and methods of sub-objects, and a broken child object file.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/builder/builder_support.h"

namespace {

using namespace builder_support;

// kTop reads LIMIT as counter#LIMIT and doubles it, so changing the 10 here also changes the bytes
// that the constant test looks for. The one long of variables gives instances something of their
// own to keep.
constexpr char kCounter[] =
    "CON\n"
    "  LIMIT = 10\n"
    "VAR\n"
    "  long count\n"
    "PUB get(n)\n"
    "  count += n\n"
    "  result := count <# LIMIT\n";

// Twin and Other differ only in their file names.
constexpr char kTwin[] =
    "PUB get(n)\n"
    "  result := n * 3\n";

// The OBJ order fixes the object table: the three counters take entries 0 to 2, twin is 3 and
// spare is 4. The table indexes and call bytes in the tests follow from it.
constexpr char kTop[] =
    "CON\n"
    "  total = counter#LIMIT * 2\n"
    "OBJ\n"
    "  counter[3] : \"Counter\"\n"
    "  twin : \"Twin\"\n"
    "  spare : \"Other\"\n"
    "PUB main | x\n"
    "  x := counter.get[1](5)\n"
    "  result := total + twin.get(2) + spare.get(x)\n";

// Reads four bytes as a little-endian value, highest byte first, so 14 00 00 00 in hex gives 20.
// The cast stops a char above 127 from spreading its sign into the upper bits. The string must
// reach at least to at + 3.
uint32_t Long(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

class CompleteObjects : public ::testing::Test {
 protected:
  // Writes sources only, so whatever object, documentation or listing file a test finds was made
  // by its own runs.
  void SetUp() override {
    WriteSource(dir / "Counter.lumo", kCounter);
    WriteSource(dir / "Twin.lumo", kTwin);
    WriteSource(dir / "Other.lumo", kTwin);
    WriteSource(dir / "Top.lumo", kTop);
  }
  // Runs the compiler as a separate process; the --list option is there for Top.lst, which some
  // tests read.
  RunResult CompileTop() { return RunVornc({"--list", dir / "Top.lumo"}); }

  TempDir dir;
};

// The object table of the top object: one entry per instance.
struct Entry {
  uint32_t body_units;
  uint32_t var_units;
};

// The low half of the long is the place of the body and the high half that of the variables. Entry
// 3 is read at byte 4 + 8 + 12 = 24. The offsets hold only while the top object has a single
// method.
Entry TableEntry(const std::string& obj, int index) {
  constexpr size_t kBody = 4;        // after the file header
  constexpr size_t kFirstEntry = 8;  // body header and one method entry
  uint32_t entry = Long(obj, kBody + kFirstEntry + 4 * index);
  return {entry & 0xFFFF, entry >> 16};
}

TEST_F(CompleteObjects, InstancesShareOneBodyWithTheirOwnVariables) {
  RunResult run = CompileTop();
  ASSERT_EQ(run.exit_code, 0) << run.err;
  std::string obj = ReadBytes(dir / "Top.obj");
  uint32_t sum = 0;
  for (char c : obj) sum += static_cast<uint8_t>(c);
  // The bytes of an object file, added up, must leave 0x30 in the low eight bits.
  EXPECT_EQ(sum % 256, 0x30u);
  uint32_t body_header = Long(obj, 4);
  // Three counters, one twin and one spare make five. The first entry at long 2 is byte 8 of the
  // body, which is what TableEntry assumes.
  EXPECT_EQ(body_header >> 24, 5u) << "object-table entries";
  EXPECT_EQ((body_header >> 16) & 0xFF, 2u) << "first entry, in longs";
  Entry first = TableEntry(obj, 0);
  for (int i = 1; i < 3; ++i) {
    // The three instances point to one body, while their variables lie two units of 16 bytes
    // apart: with the first at unit n, the others are at n + 2 and n + 4.
    EXPECT_EQ(TableEntry(obj, i).body_units, first.body_units);
    EXPECT_EQ(TableEntry(obj, i).var_units, first.var_units + 2 * i) << "a counter's 32 bytes of variables";
  }
  for (const char* child : {"Counter", "Twin", "Other"}) {
    EXPECT_TRUE(Exists(dir / (std::string(child) + ".obj"))) << child;
    EXPECT_TRUE(Exists(dir / (std::string(child) + ".TXT"))) << child;
  }
}

// Twin.lumo and Other.lumo hold the same text, so their two entries must end up at one body.
// Counter serves as the counter-check: its body differs and has to stay separate.
TEST_F(CompleteObjects, IdenticalBodiesAreDistilledIntoOne) {
  ASSERT_EQ(CompileTop().exit_code, 0);
  std::string obj = ReadBytes(dir / "Top.obj");
  EXPECT_EQ(TableEntry(obj, 3).body_units, TableEntry(obj, 4).body_units) << "Twin and Other";
  EXPECT_NE(TableEntry(obj, 0).body_units, TableEntry(obj, 3).body_units) << "Counter and Twin";
  std::string listing = ReadBytes(dir / "Top.lst");
  // The label is looked for first, because the next check passes only if a text is absent and
  // would also pass if the line were not in the listing at all.
  EXPECT_NE(listing.find("Distilled wides: "), std::string::npos);
  EXPECT_EQ(listing.find("Distilled wides:       0"), std::string::npos) << "something was removed";
}

TEST_F(CompleteObjects, ConstantsAndMethodsOfSubObjectsAreUsed) {
  ASSERT_EQ(CompileTop().exit_code, 0);
  std::string obj = ReadBytes(dir / "Top.obj");
  // The value 2 x 10 = 20 is hex 14, followed by three zero bytes. The length of 10 is given
  // because the string would otherwise end at the first zero: five letters, one byte and a
  // four-byte long.
  EXPECT_NE(obj.find(std::string("TOTAL\x10\x14\0\0\0", 10)), std::string::npos) << "total = 2 x LIMIT";
  // Entries are counted from the body header, so header and one method put the first object at 2.
  // The counters take 2 to 4, twin 5 and spare 6.
  EXPECT_NE(obj.find("\xCE\x02\x01"), std::string::npos) << "counter.get[1] calls entry 2, method 1";
  EXPECT_NE(obj.find("\xCD\x05\x01"), std::string::npos) << "twin.get";
  EXPECT_NE(obj.find("\xCD\x06\x01"), std::string::npos) << "spare.get";
  std::string listing = ReadBytes(dir / "Top.lst");
  EXPECT_NE(listing.find("NAME: GET"), std::string::npos) << "imported methods are listed";
}

TEST_F(CompleteObjects, BrokenChildObjectFileIsNamed) {
  ASSERT_EQ(CompileTop().exit_code, 0);
  // Without its source the child can only come from the object file that the first run left.
  fs::remove(dir / "Counter.lumo");
  const std::string counter = ReadBytes(dir / "Counter.obj");
  std::string corrupted = counter;
  // Flipping this bit moves the byte sum by 64 up or down and leaves the length unchanged; the
  // second variant keeps its bytes but loses its latter half.
  corrupted[counter.size() / 2] ^= 0x40;
  for (const std::string& broken : {corrupted, counter.substr(0, counter.size() / 2)}) {
    WriteBytes(dir / "Counter.obj", broken);
    RunResult run = CompileTop();
    EXPECT_EQ(run.exit_code, 1);
    // The error is placed in the parent, which asked for the object. The name in the message comes
    // from the OBJ block with an upper-case extension, not from the directory.
    EXPECT_NE(FirstLine(run.err).find("Top.lumo:"), std::string::npos) << run.err;
    EXPECT_NE(FirstLine(run.err).find("error: Invalid object file: Counter.OBJ"), std::string::npos) << run.err;
    EXPECT_EQ(ReadBytes(dir / "Counter.obj"), broken) << "the file is left as it was";
  }
}

}  // namespace
