/*
 * Tests how an object image is built: bytes are emitted, sub-object files are imported, their
 * bodies are placed behind the parent's own part, identical bodies are merged, and a header long,
 * a checksum and the published names complete the image. The fixture drives these steps directly
 * on the compiler's shared Data and State, with hand-made images as sub-objects, in the order
 * ImportObjects, PlaceObjects, DistillObjects, FinishObject. The tests at the end run whole
 * compiles and put the sub-object's bytes in place between the two passes. Lengths and offsets in
 * the headers are counted in units of 16 bytes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "compiler/error.h"
#include "compiler/messages.h"
#include "compiler/state.h"
#include "tests/compiler/test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;
using compiler::Data;
using compiler::State;

// Overwrites four existing bytes, low byte first; it does not grow the vector, so at + 4 must lie
// within it.
void PutLong(Bytes& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(value >> (8 * i));
}

uint32_t GetLong(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

// Adds in unsigned int and keeps the low eight bits, which is the checksum's modulo-256
// arithmetic.
uint8_t Sum(const uint8_t* p, size_t n) { return uint8_t(std::accumulate(p, p + n, 0u)); }

// A body of own_bytes filled with fill, its object table at long 1.
Bytes MakeBody(uint32_t own_bytes, uint8_t fill, const std::vector<uint32_t>& table = {}) {
  // own_bytes must be a multiple of 16 and leave room for the table, since the length is stored in
  // units and the entries overwrite the fill.
  Bytes body(own_bytes, fill);
  // Own length in units, the table's position in longs from bit 16, the entry count from bit 24:
  // 32 bytes with one entry give 2 | 1 << 16 | 1 << 24.
  PutLong(body, 0, own_bytes / 16 | 1 << 16 | uint32_t(table.size()) << 24);
  for (size_t j = 0; j < table.size(); ++j) PutLong(body, 4 + 4 * j, table[j]);
  return body;
}

// A finished object file around body.
Bytes MakeImage(const Bytes& body, uint32_t var_bytes, const Bytes& list = {}) {
  Bytes image(4, 0);
  // Variable units go in the low half and code units in the high half.
  PutLong(image, 0, var_bytes / 16 | uint32_t(body.size() / 16) << 16);
  image.insert(image.end(), body.begin(), body.end());
  image.push_back(0);
  image.insert(image.end(), list.begin(), list.end());
  // Computed last because it covers the published list behind it as well. The byte still holds 0
  // here, so it adds nothing to the sum it completes to 0x30.
  image[4 + body.size()] = uint8_t(0x30 - Sum(image.data(), image.size()));
  return image;
}

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Runs one compiler step; returns the message it raised, or "".
template <typename Step>
std::string Raised(Step step) {
  // Other exceptions pass through and fail the test. The message is copied into a string, so a
  // later step that reuses the buffers cannot change what was returned.
  try {
    step();
  } catch (const compiler::CompileAbort&) {
    return Data().ErrorMessage;
  }
  return "";
}

// Gives the steps a fresh state per test. Data and State outlive a test, so tests that loop over
// cases call SetUp again before each case.
class ObjectImage : public ::testing::Test {
 protected:
  void SetUp() override {
    // Sized before its address is handed out, since a later reallocation would leave ListBuffer
    // dangling.
    list_.assign(1 << 16, 0);
    data_.ListBuffer = list_.data();
    data_.ListLimit = uint32_t(list_.size());
    data_.DatOnly = 0;
    data_.ObjLength = 0;
    data_.ObjFileCount = 0;
    compiler::LoadAutoSymbols();
    compiler::SetOutput(data_.ListBuffer, data_.ListLimit);
    compiler::ClearPubConList();
    State().blocks.obj_table_start = 0;
    State().blocks.obj_instance_count = 0;
    State().blocks.var_size = 0;
  }

  // Packs the images end to end in ObjData and records where each one starts. The index in the
  // vector is the file number that StartParent's entries refer to.
  void LoadSubObjects(const std::vector<Bytes>& images) {
    uint32_t offset = 0;
    data_.ObjFileCount = uint32_t(images.size());
    for (size_t i = 0; i < images.size(); ++i) {
      std::copy(images[i].begin(), images[i].end(), data_.ObjData + offset);
      data_.ObjFileOffsets[i] = offset;
      data_.ObjFileLengths[i] = uint32_t(images[i].size());
      std::snprintf(data_.ObjFileNames[i], kFileNameSlot, "sub%zu", i);
      offset += uint32_t(images[i].size());
    }
  }

  // This object's own part: the header long, one table entry per file
  // number given, then a little code.
  void StartParent(const std::vector<uint32_t>& instance_files) {
    // The first four bytes are reserved here and filled in by PlaceObjects, which also replaces
    // the file numbers in the table with offsets. With two instances the own part is 4 + 8 + 4 =
    // 16 bytes.
    data_.ObjLength = 4;
    State().blocks.obj_table_start = 4;
    for (uint32_t f : instance_files) compiler::EmitLong(f);
    State().blocks.obj_instance_count = uint32_t(instance_files.size());
    for (char c : std::string("code")) compiler::EmitByte(uint8_t(c));
  }

  // Copies the image, so the result stays valid when later steps rewrite Obj.
  Bytes Obj() const { return {data_.Obj, data_.Obj + data_.ObjLength}; }
  uint32_t ObjLong(uint32_t at) const { return GetLong(data_.Obj + at); }
  std::string Listing() const { return {reinterpret_cast<const char*>(list_.data()), State().output.out_length}; }

  CompilerData& data_ = Data();
  Bytes list_;
};

TEST_F(ObjectImage, EmittersAppendLittleEndianUpToTheCapacity) {
  compiler::EmitByte(0x11);
  compiler::EmitWord(0x3322);
  compiler::EmitLong(0x77665544);
  EXPECT_EQ(Obj(), (Bytes{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}));

  // The last free byte can still be written. The byte after it raises the error and leaves
  // ObjLength where it was.
  data_.ObjLength = kObjCapacity - 1;
  EXPECT_EQ(Raised([] { compiler::EmitByte(1); }), "");
  EXPECT_EQ(Raised([] { compiler::EmitByte(1); }), compiler::msg_object_exceeds_128k);
  EXPECT_EQ(data_.ObjLength, kObjCapacity);
}

TEST_F(ObjectImage, PubConListHolds8192Bytes) {
  for (uint32_t i = 0; i < compiler::kPubConListSize; ++i) compiler::AddPubConByte(uint8_t(i));
  EXPECT_EQ(Raised([] { compiler::AddPubConByte(0); }), compiler::msg_pub_con_list_overflow);
}

TEST_F(ObjectImage, TwoInstancesOfOneFileShareItsBodyWithTheirOwnVariables) {
  LoadSubObjects({MakeImage(MakeBody(32, 0xAB), 48)});
  compiler::ImportObjects();
  StartParent({0, 0});
  // Stands for the parent's own variables, which come before those of the instances.
  State().blocks.var_size = 32;
  compiler::PlaceObjects();

  // The own part of 16 bytes is padded to 32 and the shared body adds 32 once.
  ASSERT_EQ(data_.ObjLength, 64u);
  EXPECT_EQ(ObjLong(0), 2u | 1u << 16 | 2u << 24);  // own length 2 units, table at long 1, 2 entries
  EXPECT_EQ(ObjLong(4), 2u | 2u << 16);             // body at unit 2, variables at unit 2
  EXPECT_EQ(ObjLong(8), 2u | 5u << 16);             // same body, variables after the first's 48 bytes
  // 32 bytes of the parent's own and 48 for each of the two instances.
  EXPECT_EQ(State().blocks.var_size, 128u);
}

TEST_F(ObjectImage, BodyHeaderOfAnObjectWithoutSubObjectsCountsNoEntries) {
  struct Case {
    uint32_t table_start;  // just after the method table
    uint32_t header;
  };
  const Case cases[] = {
      {12, 2 | 3 << 16},  // two methods
      {1024, 64},         // a full method table: index 256 must not reach the count
  };
  for (const Case& c : cases) {
    // The previous case left its header and lengths in the shared state.
    SetUp();
    data_.ObjLength = c.table_start;
    State().blocks.obj_table_start = c.table_start;
    compiler::PlaceObjects();
    EXPECT_EQ(ObjLong(0), c.header) << c.table_start;
    EXPECT_EQ(data_.Obj[3], 0) << c.table_start;
  }
}

TEST_F(ObjectImage, AssemblyOnlyImageIsPaddedWithoutHeader) {
  data_.DatOnly = 1;
  for (uint8_t b : {9, 8, 7, 6, 5}) compiler::EmitByte(b);
  compiler::PlaceObjects();
  // Five bytes are padded with zeros to 32, and the first emitted byte stays at offset 0.
  Bytes expected(32, 0);
  std::memcpy(expected.data(), "\x09\x08\x07\x06\x05", 5);
  EXPECT_EQ(Obj(), expected);
}

TEST_F(ObjectImage, VariableSpaceOfInstancesIsLimited) {
  // Five instances of 0x1FFF units need 655280 bytes together, though a single one fits the header
  // field.
  LoadSubObjects({MakeImage(MakeBody(32, 0), 0x1FFF * 16)});
  compiler::ImportObjects();
  data_.DatOnly = 1;  // keeps the 13-bit check out of the way
  StartParent({0, 0, 0, 0, 0});
  EXPECT_EQ(Raised(compiler::PlaceObjects), compiler::msg_too_much_variable_space_is_declared);
}

// Two files with identical bodies are placed twice and distilled to one.
TEST_F(ObjectImage, DistillerMergesIdenticalBodiesAndRelinks) {
  LoadSubObjects({MakeImage(MakeBody(32, 0x5A), 16), MakeImage(MakeBody(32, 0x5A), 16)});
  compiler::ImportObjects();
  StartParent({0, 1});
  compiler::PlaceObjects();
  // 32 bytes of own part, then the two bodies at units 2 and 4.
  ASSERT_EQ(data_.ObjLength, 96u);
  compiler::DistillObjects();

  EXPECT_EQ(data_.ObjLength, 64u);
  // Both entries now point at unit 2, but the variable offsets stay apart: merging shares code,
  // not variables.
  EXPECT_EQ(ObjLong(4), 2u | 0u << 16);
  EXPECT_EQ(ObjLong(8), 2u | 1u << 16);
  // A wide is 32 bytes, the amount the image shrank by.
  EXPECT_EQ(Listing(), "\rDistilled wides:       1\r");
}

TEST_F(ObjectImage, DistillerKeepsDifferentBodiesAndNestedOnes) {
  Bytes leaf = MakeBody(32, 0x11);
  // A child whose own sub-object lies 2 units after it.
  Bytes nested = Concat(MakeBody(32, 0x22, {2}), leaf);
  LoadSubObjects({MakeImage(nested, 16), MakeImage(MakeBody(32, 0x12), 16)});
  compiler::ImportObjects();
  StartParent({0, 1});
  compiler::PlaceObjects();
  compiler::DistillObjects();

  ASSERT_EQ(data_.ObjLength, 128u);
  EXPECT_EQ(ObjLong(4) & 0xFFFF, 2u);       // nested child at 32
  // The nested pair takes 64 bytes, 4 units from unit 2, so the next file starts at unit 6.
  EXPECT_EQ(ObjLong(8) & 0xFFFF, 6u);       // the other file after the nested pair
  EXPECT_EQ(ObjLong(32 + 4) & 0xFFFF, 2u);  // leaf relative to its parent
  EXPECT_EQ(Listing(), "\rDistilled wides:       0\r");
}

TEST_F(ObjectImage, DistillerMergesIdenticalLeavesUnderDifferentParents) {
  Bytes leaf = MakeBody(32, 0x33);
  Bytes a = Concat(MakeBody(32, 0x01, {2}), leaf);
  Bytes b = Concat(MakeBody(32, 0x02, {2}), leaf);
  LoadSubObjects({MakeImage(a, 0), MakeImage(b, 0)});
  compiler::ImportObjects();
  StartParent({0, 1});
  compiler::PlaceObjects();
  compiler::DistillObjects();

  // Root, a, b, one leaf: the leaf is kept after b and both parents reach it.
  ASSERT_EQ(data_.ObjLength, 128u);
  // The root's entries count from the start of the image: a at 32, b at 64, the leaf at 96.
  EXPECT_EQ(ObjLong(4) & 0xFFFF, 2u);
  EXPECT_EQ(ObjLong(8) & 0xFFFF, 4u);
  // The leaf lies at unit 6, a at unit 2 and b at unit 4, so the same leaf is 4 from a and 2 from
  // b. Relinking has to work out the distance per parent.
  EXPECT_EQ(ObjLong(32 + 4) & 0xFFFF, 4u);
  EXPECT_EQ(ObjLong(64 + 4) & 0xFFFF, 2u);
  // Byte 8 lies past the header and any single table entry, so it shows the body's fill.
  EXPECT_EQ(data_.Obj[96 + 8], 0x33);
  EXPECT_EQ(Listing(), "\rDistilled wides:       1\r");
}

TEST_F(ObjectImage, FinishedImageSumsTo30AndImportsBackAsASubObject) {
  LoadSubObjects({MakeImage(MakeBody(32, 0x5A), 16)});
  compiler::ImportObjects();
  StartParent({0});
  compiler::PlaceObjects();
  compiler::DistillObjects();
  // Replaces the total that PlaceObjects left, so that the header's variable field has a known
  // value, 64 / 16 = 4.
  State().blocks.var_size = 64;
  compiler::FinishObject();

  Bytes image = Obj();
  // FinishObject puts a header long in front of the 64 bytes of code and a checksum byte behind
  // them.
  ASSERT_EQ(image.size(), 4u + 64u + 1u);
  EXPECT_EQ(GetLong(image.data()), 4u | 4u << 16);
  EXPECT_EQ(Sum(image.data(), image.size()), 0x30);

  LoadSubObjects({image});
  EXPECT_EQ(Raised(compiler::ImportObjects), "");
  for (size_t i = 0; i < image.size(); ++i) {
    Bytes corrupt = image;
    // Raising a byte by one shifts the sum by one even when 0xFF wraps to 0, so damage at any
    // position, the checksum itself included, has to be noticed.
    ++corrupt[i];
    LoadSubObjects({corrupt});
    EXPECT_EQ(Raised(compiler::ImportObjects), "Invalid object file: sub0.OBJ") << "byte " << i;
  }
}

TEST_F(ObjectImage, FinishAppendsThePubConList) {
  data_.ObjLength = 32;
  for (uint8_t b : Bytes{'G', 'O', 0x02}) compiler::AddPubConByte(b);
  compiler::FinishObject();
  ASSERT_EQ(data_.ObjLength, 4u + 32u + 1u + 3u);
  // The list starts at 37, after the header long, the 32 bytes of code and the checksum.
  EXPECT_EQ(Bytes(data_.Obj + 37, data_.Obj + 40), (Bytes{'G', 'O', 0x02}));
  EXPECT_EQ(Sum(data_.Obj, data_.ObjLength), 0x30);
}

// A full image cannot state more than 0x1FFF units in its 13-bit fields.
TEST_F(ObjectImage, FullImageBeyond13BitUnitsFails) {
  struct Case {
    const char* what;
    uint8_t dat_only;
    uint32_t body_bytes;
    uint32_t var_bytes;
    void (*step)();
    const char* message;
  };
  // 0x2000 needs a fourteenth bit and would spill out of its field. The assembly-only case passes
  // PlaceObjects because that image gets no body header to hold a length.
  const Case cases[] = {
      {"largest body", 0, 0x1FFF * 16, 0, compiler::FinishObject, ""},
      {"body one unit over", 0, 0x2000 * 16, 0, compiler::FinishObject, compiler::msg_object_exceeds_128k},
      {"variables one unit over", 0, 32, 0x2000 * 16, compiler::FinishObject, compiler::msg_object_exceeds_128k},
      {"own length over", 0, 0x2000 * 16, 0, compiler::PlaceObjects, compiler::msg_object_exceeds_128k},
      {"assembly-only may be large", 1, 0x4000 * 16, 0, compiler::PlaceObjects, ""},
  };
  for (const Case& c : cases) {
    SetUp();
    data_.DatOnly = c.dat_only;
    // Setting the length alone is enough, as these checks depend on sizes and not on the bytes.
    data_.ObjLength = c.body_bytes;
    State().blocks.var_size = c.var_bytes;
    EXPECT_EQ(Raised(c.step), c.message) << c.what;
  }
}

TEST_F(ObjectImage, SubObjectPlacedBeyond13BitUnitsFails) {
  Bytes body = MakeBody(2048, 0);
  LoadSubObjects({MakeImage(body, 0), MakeImage(MakeBody(2048, 1), 0)});
  compiler::ImportObjects();
  StartParent({0, 1});
  // 129040 bytes pad to 129056, unit 8066, where the first body still fits. The second would start
  // 2048 bytes later at unit 8194, above 8191.
  data_.ObjLength = 0x1FFF * 16 - 2048 + 32;  // own part and first body fit, the second would not
  EXPECT_EQ(Raised(compiler::PlaceObjects), compiler::msg_object_exceeds_128k);
}

// Sets byte at so that the image sums to 0x30 again.
Bytes Resummed(Bytes image, size_t at) {
  // The old checksum must be cleared first, or it would be counted in the new sum.
  image[at] = 0;
  image[at] = uint8_t(0x30 - Sum(image.data(), image.size()));
  return image;
}

Bytes WithHeaderLong(Bytes image, size_t at, uint32_t value) {
  PutLong(image, at, value);
  return image;
}

TEST_F(ObjectImage, InvalidSubObjectImagesAreRejectedByName) {
  const Bytes body = MakeBody(32, 0);
  // File 0 is always this valid image, so the error has to name the second file and not just the
  // first one loaded.
  const Bytes good = MakeImage(body, 0);
  // Behind the header long and the 32-byte body.
  const size_t checksum_at = 4 + 32;
  struct Case {
    const char* what;
    Bytes image;
  };
  // Apart from the empty image and the one with its checksum off by one, the images sum to 0x30,
  // so it is the length, field and list checks that must reject them.
  const Case cases[] = {
      {"empty", {}},
      {"three bytes summing to 0x30", {0x10, 0x10, 0x10}},
      {"header without checksum byte", {0x30, 0, 0, 0}},
      {"checksum off by one",
       [&] {
         Bytes b = good;
         ++b[checksum_at];
         return b;
       }()},
      {"variable size bit 13", Resummed(WithHeaderLong(good, 0, 0x2000 | 2 << 16), checksum_at)},
      {"code length bit 29", Resummed(WithHeaderLong(good, 0, 0x20020000), checksum_at)},
      {"code length past the image", Resummed(WithHeaderLong(good, 0, 3 << 16), checksum_at)},
      {"body own length past its code", MakeImage(WithHeaderLong(body, 0, 3 | 1 << 16), 0)},
      {"object table past own length", MakeImage(WithHeaderLong(body, 0, 2 | 1 << 16 | 8 << 24), 0)},
      {"object table over the body header", MakeImage(WithHeaderLong(body, 0, 2 | 0 << 16 | 1 << 24), 0)},
      {"sub-object past its code", MakeImage(MakeBody(32, 0, {2}), 0)},
      {"name without marker", MakeImage(body, 0, {'G', 'O'})},
      {"marker without name", MakeImage(body, 0, {0x02})},
      {"unknown marker", MakeImage(body, 0, {'G', 'O', 0x12})},
      {"constant short of its value", MakeImage(body, 0, {'K', 0x10, 1, 2, 3})},
      {"name of 31 characters", MakeImage(body, 0, Concat(Bytes(31, 'N'), {0x00}))},
      {"name with a non-word character", MakeImage(body, 0, {'G', '-', 'O', 0x00})},
  };
  for (const Case& c : cases) {
    SetUp();
    LoadSubObjects({good, c.image});
    // Must follow LoadSubObjects, which writes its own names into the slots.
    std::strcpy(data_.ObjFileNames[1], "Motor");
    EXPECT_EQ(Raised(compiler::ImportObjects), "Invalid object file: Motor.OBJ") << c.what;
    // The message is composed in the list buffer, and the output length counts its text and one
    // byte more.
    EXPECT_EQ(data_.ErrorMessage, reinterpret_cast<const char*>(data_.ListBuffer)) << c.what;
    EXPECT_EQ(State().output.out_length, std::strlen("Invalid object file: Motor.OBJ") + 1) << c.what;
  }
}

TEST_F(ObjectImage, ImportEntersPublishedNamesWithTheFileSuffix) {
  // A method name ends in its parameter count; 0x10 and 0x11 instead introduce a four-byte
  // constant, low byte first, integer or float.
  Bytes list = {'S',  'T',  'A',  'R',  'T',  0x02, 'S',  't',  'o',  'p',  0x00, 'K',
                0x10, 0x78, 0x56, 0x34, 0x12, 'F',  0x11, 0x00, 0x00, 0x80, 0x3F};
  LoadSubObjects({MakeImage(MakeBody(32, 0), 0), MakeImage(MakeBody(32, 0), 0, list)});
  ASSERT_EQ(Raised(compiler::ImportObjects), "");
  // The names belong to file 1 and get the suffix \x02, the file number plus one, which keeps
  // equal names from different files apart. Methods are numbered in list order: START is number 1
  // with two parameters, hence 0201. "Stop" is entered in upper case.
  EXPECT_EQ(Listing(),
            "TYPE: 58   VALUE: 00000201   NAME: START\x02\r"
            "TYPE: 58   VALUE: 00000002   NAME: STOP\x02\r"
            "TYPE: 59   VALUE: 12345678   NAME: K\x02\r"
            "TYPE: 5A   VALUE: 3F800000   NAME: F\x02\r");
}

Bytes RandomBytes(std::mt19937& random, size_t n) {
  Bytes bytes(n);
  // One byte in four is drawn from 0 to 7, since small numbers are more likely to pass as lengths,
  // offsets and counts.
  for (uint8_t& b : bytes) b = uint8_t(random() % 4 ? random() : random() % 8);  // small values often
  return bytes;
}

// A checksummed image with random bodies that often pass the import, so that
// the distiller meets arbitrary nested content.
Bytes PlausibleImage(std::mt19937& random) {
  // At least two units, so that the modulus code_units - 1 below is never zero and the two
  // possible table entries fit the body.
  uint32_t code_units = 2 + random() % 6;
  Bytes body = RandomBytes(random, code_units * 16);
  uint32_t count = random() % 3;
  // The own length lies between 2 units and the whole code, and the rest can serve as nested
  // content.
  PutLong(body, 0, (2 + random() % (code_units - 1)) | 1 << 16 | count << 24);
  // The offset stays within the code but may be 0, the body itself, or point into the middle of
  // another body. The upper half is arbitrary.
  for (uint32_t j = 0; j < count; ++j) PutLong(body, 4 + 4 * j, random() % code_units | random() << 16);
  return MakeImage(body, random() % 0x800 * 16, random() % 4 ? Bytes{} : RandomBytes(random, random() % 8));
}

// Arbitrary bytes as a sub-object: a clear error or a usable image, and
// whatever nested content passes the import, the distiller stays inside its
// buffers (the sanitizers check that) and ends.
TEST_F(ObjectImage, ArbitraryBytesNeverBreakImportOrDistiller) {
  // The fixed seed makes a failing round repeatable.
  std::mt19937 random(1234);
  for (int round = 0; round < 3000; ++round) {
    SetUp();
    Bytes image = round % 2 ? PlausibleImage(random) : RandomBytes(random, random() % 96);
    LoadSubObjects({image});
    std::string message = Raised(compiler::ImportObjects);
    if (!message.empty()) {
      EXPECT_EQ(message, "Invalid object file: sub0.OBJ");
      // A rejected image leaves nothing to place.
      continue;
    }
    StartParent({0, 0});
    message = Raised([] {
      compiler::PlaceObjects();
      compiler::DistillObjects();
      compiler::FinishObject();
    });
    // An image that passed the import may still nest in a way the distiller cannot follow; no
    // other error is accepted.
    EXPECT_TRUE(message.empty() || message == compiler::msg_object_distiller_overflow) << message;
  }
}

TEST_F(ObjectImage, DistillerRefusesNestedBodiesItCannotFollow) {
  struct Case {
    const char* what;
    Bytes child;  // the body at 32, below the root
  };
  const Case cases[] = {
      {"sub-object past the image", MakeBody(32, 0, {4})},
      {"sub-object that is itself", MakeBody(32, 0, {0})},
      {"255 sub-objects that are all itself", MakeBody(1056, 0, std::vector<uint32_t>(255, 0))},
      {"own length past the image", WithHeaderLong(MakeBody(32, 0), 0, 5 | 1 << 16)},
      {"object table past own length", WithHeaderLong(MakeBody(32, 0), 0, 2 | 1 << 16 | 200u << 24)},
  };
  for (const Case& c : cases) {
    SetUp();
    Bytes root = Concat(MakeBody(32, 0, {2}), c.child);
    // Written straight into Obj, because the import would turn away some of these bodies before
    // the distiller saw them.
    std::memcpy(data_.Obj, root.data(), root.size());
    data_.ObjLength = uint32_t(root.size());
    EXPECT_EQ(Raised(compiler::DistillObjects), compiler::msg_object_distiller_overflow) << c.what;
  }
}

// --- Whole compiles --------------------------------------------------------

Bytes CompileChild(const std::string& source) {
  test_support::CompileRun run(source);
  // An ASSERT cannot be used in a function that returns a value, so a failed compile is reported
  // and the object is returned all the same.
  EXPECT_TRUE(run.Both()) << run.Message();
  return run.Obj();
}

// Fills slot 0 and must run between the passes: Pass1 finds out which files the source names, and
// Pass2 reads their bytes.
void GiveSubObject(CompilerData& data, const Bytes& image) {
  std::memcpy(data.ObjData, image.data(), image.size());
  data.ObjFileOffsets[0] = 0;
  data.ObjFileLengths[0] = uint32_t(image.size());
}

TEST(ObjectCompile, FinishedObjectSumsTo30AndHasNoObjectEntries) {
  test_support::CompileRun run("PUB go\n");
  ASSERT_TRUE(run.Both()) << run.Message();
  Bytes obj = run.Obj();
  ASSERT_GE(obj.size(), 8u);
  EXPECT_EQ(Sum(obj.data(), obj.size()), 0x30);
  // The image's header long comes first, so the body header occupies bytes 4 to 7.
  EXPECT_EQ(obj[7], 0);  // the body header's object-table count
}

TEST(ObjectCompile, TwoInstancesOfOneSubObjectShareItsBody) {
  Bytes child = CompileChild("VAR\n long x[3]\nPUB run\n x := 1\n");
  const std::string parent = "OBJ\n a[2] : \"kid\"\nPUB go\n";
  test_support::CompileRun run(parent);
  ASSERT_TRUE(run.Pass1()) << run.Message();
  ASSERT_EQ(run.data().ObjFileCount, 1u);
  GiveSubObject(run.data(), child);
  ASSERT_TRUE(run.Pass2()) << run.Message();

  Bytes obj = run.Obj();
  uint32_t body_header = GetLong(obj.data() + 4);
  // The body header gives the table's place in longs from the body's start, which itself lies 4
  // bytes into the image.
  uint32_t table = 4 + 4 * ((body_header >> 16) & 0xFF);
  ASSERT_EQ(body_header >> 24, 2u);
  uint32_t first = GetLong(obj.data() + table), second = GetLong(obj.data() + table + 4);
  EXPECT_EQ(first & 0xFFFF, second & 0xFFFF);
  uint32_t child_var_units = GetLong(child.data()) & 0x1FFF;
  EXPECT_EQ((second >> 16) - (first >> 16), child_var_units);
  // The instances already share one body when it is placed, so the distiller finds nothing to
  // merge.
  EXPECT_NE(run.Listing().find("\rDistilled wides:       0\r"), std::string::npos);
}

TEST(ObjectCompile, InvalidSubObjectReplacesTheListing) {
  test_support::CompileRun run("OBJ\n a : \"Kid\"\nPUB go\n");
  ASSERT_TRUE(run.Pass1()) << run.Message();
  // Three bytes are too short for a header and checksum. The error names the file as the OBJ block
  // spells it.
  GiveSubObject(run.data(), Bytes{1, 2, 3});
  EXPECT_FALSE(run.Pass2());
  EXPECT_EQ(run.Message(), "Invalid object file: Kid.OBJ");
  // The failed import composes its message in the list buffer, so no listing may be reported from
  // there.
  EXPECT_EQ(run.data().ListLength, 0u);
}

}  // namespace
