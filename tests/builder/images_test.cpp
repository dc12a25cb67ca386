/*
 * Checks the composers that lay a compiled object into a RAM image buffer, and the image files two
 * of them write. The fixture fills the buffer with 0xAA before each test, so a byte that a
 * composer fails to clear shows up as nonzero. A test gives the object a known byte pattern,
 * patches its header where the composer reads one, composes, and then compares buffer and file.
 */
#include "builder/images.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "builder/output_guard.h"
#include "tests/builder/builder_support.h"

namespace {

using namespace builder_support;

uint32_t LongAt(const builder::ImageBuffer& image, uint32_t address) {
  uint32_t value;
  std::memcpy(&value, image.data() + address, 4);
  return value;
}

std::string Bytes(const uint8_t* bytes, size_t count) {
  return std::string(reinterpret_cast<const char*>(bytes), count);
}

class Images : public testing::Test {
 protected:
  Images() { image->fill(0xAA); }  // leftovers of an earlier image

  // An object of length bytes, byte i being i * 7.
  void SetObject(uint32_t length) {
    data->ObjLength = length;
    for (uint32_t i = 0; i < length; ++i) data->Obj[i] = static_cast<uint8_t>(i * 7);
  }
  // A Lumo object header: code length in 16-byte units and the first method entry.
  void SetLumoHeader(uint16_t code_units, uint32_t method_entry) {
    // Low byte first. This overwrites pattern bytes, so it must run after SetObject, which would
    // write them back.
    data->Obj[2] = static_cast<uint8_t>(code_units);
    data->Obj[3] = static_cast<uint8_t>(code_units >> 8);
    std::memcpy(data->Obj + 8, &method_entry, 4);
  }
  bool AllZero(uint32_t from, uint32_t to) const {
    for (uint32_t i = from; i < to; ++i)
      if ((*image)[i] != 0) return false;
    return true;
  }

  TempDir dir;
  builder::OutputGuard guard;
  std::unique_ptr<CompilerData> data = std::make_unique<CompilerData>();
  std::unique_ptr<builder::ImageBuffer> image = std::make_unique<builder::ImageBuffer>();
};

TEST_F(Images, LumoImageIsInterpreterThenObjectBody) {
  SetObject(4 + 48);
  SetLumoHeader(3, 0x0B000024);
  builder::ComposeRAMLumo(*image, *data, dir / "Main.lumo", guard);
  EXPECT_TRUE(AllZero(0, builder::kInterpreterStart));
  // The end of the code: 3 units of 16 bytes are 48, counted from the body's start at 0x2220.
  EXPECT_EQ(LongAt(*image, 0x0E80), 0x2220u + 48);
  EXPECT_EQ(LongAt(*image, 0x0E84), 0x2220u);
  EXPECT_EQ(LongAt(*image, 0x0E88), 0x2220u + 0x24);
  // The entry's top byte, 0x0B, is stored as its complement: 255 - 11 = 244.
  EXPECT_EQ(LongAt(*image, 0x0E8C), 255u - 0x0B);
  // The table's first 16 bytes are left out because the four longs above take their place; 0x0E90
  // + 5008 is 0x2220, where the body begins.
  EXPECT_EQ(Bytes(image->data() + 0x0E90, 5008), Bytes(builder::kInterpreterTable.data() + 16, 5008));
  EXPECT_EQ(Bytes(image->data() + 0x2220, 48), Bytes(data->Obj + 4, 48));
  EXPECT_TRUE(AllZero(0x2220 + 48, builder::kImageSize));
  EXPECT_EQ(ReadBytes(dir / "Main.BIN"), Bytes(image->data(), builder::kImageSize));
}

TEST_F(Images, LumoImageWithoutCodeHoldsOnlyInterpreterAndHeader) {
  SetObject(16);
  SetLumoHeader(0, 0xF0010008);  // only bits 0..16 are the offset
  builder::ComposeRAMLumo(*image, *data, dir / "Main.lumo", guard);
  EXPECT_EQ(LongAt(*image, 0x0E80), 0x2220u);
  EXPECT_EQ(LongAt(*image, 0x0E84), 0x2220u);
  // 0xF0010008 masked to 17 bits is 0x10008; the top byte 0xF0 goes only into the next long.
  EXPECT_EQ(LongAt(*image, 0x0E88), 0x2220u + 0x10008);
  EXPECT_EQ(LongAt(*image, 0x0E8C), 255u - 0xF0);
  EXPECT_TRUE(AllZero(0x2220, builder::kImageSize));
}

TEST_F(Images, LoaderImageFileHoldsTheFirst2048Bytes) {
  SetObject(2100);
  builder::ComposeRAMLoader(*image, *data, dir / "sub/Boot.lumo", guard);
  EXPECT_EQ(ReadBytes(dir / "sub/Boot.BIN"), Bytes(data->Obj, 2048));
  EXPECT_EQ(Bytes(image->data(), 2100), Bytes(data->Obj, 2100));
  // A shorter object over the longer one: the 1948 zeros expected after its 100 bytes prove that
  // the old bytes were cleared.
  SetObject(100);
  guard.Clear();  // the next compile's
  builder::ComposeRAMLoader(*image, *data, dir / "sub/Boot.lumo", guard);
  EXPECT_EQ(ReadBytes(dir / "sub/Boot.BIN"), Bytes(data->Obj, 100) + std::string(1948, '\0'));
}

TEST_F(Images, RawImageClearsTheWholeBufferAndWritesNoFile) {
  SetObject(300);
  builder::ComposeRAMRaw(*image, *data);
  EXPECT_EQ(Bytes(image->data(), 300), Bytes(data->Obj, 300));
  EXPECT_TRUE(AllZero(300, builder::kImageSize));
  EXPECT_TRUE(fs::is_empty(dir.Dir()));
}

}  // namespace
