// vornc --bin: the download image the IDE writes after the same compile.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/builder/builder_support.h"

namespace {

using namespace builder_support;

constexpr size_t kImageSize = 0x80000;
constexpr size_t kLoaderSize = 2048;
constexpr uint32_t kObjectStart = 0x2220;

// Copying with memcpy works at any offset, aligned or not. The value comes out in the byte order
// of the host.
uint32_t LongAt(const std::string& bytes, size_t at) {
  uint32_t value;
  std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

// The Lumo image is named after the top file, wherever its sub-objects were compiled.
TEST(VorncBin, LumoImageNextToTheTopFile) {
  TempDir dir;
  std::string top = dir / "top/Main.lumo";
  WriteSource(top, "OBJ\n  s : \"Sub\"\nPUB main\n  s.go\n");
  WriteSource(dir / "lib/Sub.lumo", "PUB go\n  result := 7\n");
  // The sub-object lies in another directory and is found through -L. Its .obj is written beside
  // its own source, while only the top file gets an image.
  RunResult run = RunVornc({"--bin", "-L", dir / "lib", top});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(Exists(dir / "lib/Sub.obj"));
  EXPECT_FALSE(Exists(dir / "lib/Sub.BIN"));
  std::string obj = ReadBytes(dir / "top/Main.obj");
  std::string image = ReadBytes(dir / "top/Main.BIN");
  ASSERT_EQ(image.size(), kImageSize);
  // The casts to uint8_t keep a byte of 0x80 or more from being sign-extended and spoiling the
  // sum. The length counts units of 16 bytes.
  uint32_t code_length = 16 * (static_cast<uint8_t>(obj[2]) | static_cast<uint8_t>(obj[3]) << 8);
  ASSERT_GT(code_length, 0u);
  EXPECT_EQ(LongAt(image, 0x0E80), kObjectStart + code_length);
  EXPECT_EQ(LongAt(image, 0x0E84), kObjectStart);
  // The long at 8 is the first method entry: its low 17 bits are an offset from the object start,
  // its top byte is stored in the image as 255 minus itself.
  EXPECT_EQ(LongAt(image, 0x0E88), kObjectStart + (LongAt(obj, 8) & 0x1FFFF));
  EXPECT_EQ(LongAt(image, 0x0E8C), 255 - (LongAt(obj, 8) >> 24));
  EXPECT_EQ(image.substr(kObjectStart, code_length), obj.substr(4, code_length));
}

TEST(VorncBin, LoaderImageHoldsTheFirst2048Bytes) {
  TempDir dir;
  std::string source = dir / "Boot.lumo";
  std::string text = "DAT\n";
  // 530 longs are 2120 bytes, more than the 2048 the image holds, so the file must be cut short.
  for (int i = 0; i < 530; ++i) text += "        long " + std::to_string(i) + "\n";
  WriteSource(source, text);
  RunResult run = RunVornc({"--dat-only", "--bin", source});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  std::string obj = ReadBytes(dir / "Boot.obj");
  ASSERT_GT(obj.size(), kLoaderSize);
  EXPECT_EQ(ReadBytes(dir / "Boot.BIN"), obj.substr(0, kLoaderSize));
}

TEST(VorncBin, NoImageAfterAFailureOrWithALoad) {
  TempDir dir;
  std::string source = dir / "Bad.lumo";
  WriteSource(source, "DAT\n        long (\n");
  EXPECT_EQ(RunVornc({"--dat-only", "--bin", source}).exit_code, 1);
  EXPECT_FALSE(Exists(dir / "Bad.BIN"));
  // The same broken source would give exit code 1 if it were compiled; 2 shows that the option
  // pair itself is refused.
  RunResult load = RunVornc({"--load", "--bin", source});
  EXPECT_EQ(load.exit_code, 2);
  EXPECT_EQ(load.err.rfind("usage: vornc", 0), 0u);
}

}  // namespace
