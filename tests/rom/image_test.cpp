// Composing the ROM from the booter's object file.
#include <gtest/gtest.h>

#include <memory>

#include "builder/files.h"
#include "rom/rom.h"
#include "tests/builder/builder_support.h"

namespace {

using builder_support::ReadBytes;
using builder_support::TempDir;
using builder_support::WriteBytes;

// The bytes run from 1 to 251 and are never 0, so the zero fill cannot pass for copied data. They
// repeat only after 251 bytes, so a copy shifted by a few places shows up.
std::string Pattern(size_t size, int seed) {
  std::string bytes(size, 0);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + seed) % 251 + 1);
  return bytes;
}

class ComposeTest : public ::testing::Test {
 protected:
  // The fill is not zero, so cleared bytes can be told from untouched ones.
  void SetUp() override { image->fill(0xAA); }
  std::unique_ptr<builder::ImageBuffer> image = std::make_unique<builder::ImageBuffer>();
  TempDir dir;
};

// The zeros reach up to 0x20000 in the image, well past the 16384 bytes written to the ROM file,
// and the 0x60000 bytes above keep their old content.
TEST_F(ComposeTest, BooterFillsTheStartAndZerosTheRestOfTheBackground) {
  std::string booter = Pattern(1000, 3);
  WriteBytes(dir / "ROM_Booter.obj", booter);
  rom::ComposeROM(*image, dir / "ROM_Booter.obj", dir / "ROM");
  std::string rom = ReadBytes(dir / "ROM");
  ASSERT_EQ(rom.size(), 16384u);
  EXPECT_EQ(rom.substr(0, 1000), booter);
  EXPECT_EQ(rom.substr(1000), std::string(16384 - 1000, 0));
  EXPECT_EQ(std::count(image->begin() + 1000, image->begin() + 0x20000, 0), 0x20000 - 1000);
  EXPECT_EQ(std::count(image->begin() + 0x20000, image->end(), 0xAA), 0x60000);
}

// The offset counts in both the file and the image: bytes 100 to 299 of the file land at 100 to
// 299, and the bytes on either side stay as they were. An offset of 400 is past the end of the
// 300-byte file, so nothing is copied and nothing is thrown.
TEST_F(ComposeTest, InstallObjCopiesOnlyFromTheOffsetToTheFileEnd) {
  WriteBytes(dir / "part.obj", Pattern(300, 5));
  rom::InstallObj(*image, dir / "part.obj", 100);
  EXPECT_EQ((*image)[99], 0xAA);
  EXPECT_EQ(std::string(image->begin() + 100, image->begin() + 300), Pattern(300, 5).substr(100));
  EXPECT_EQ((*image)[300], 0xAA);
  rom::InstallObj(*image, dir / "part.obj", 400);
  EXPECT_EQ((*image)[400], 0xAA);
}

// The limit is inclusive. Checking the last byte shows that the full buffer was copied and not one
// byte less.
TEST_F(ComposeTest, ObjectFillingTheReadBufferInstallsAndOneByteMoreIsRefused) {
  WriteBytes(dir / "full.obj", Pattern(rom::kObjectReadBufferSize, 1));
  rom::InstallObj(*image, dir / "full.obj", 0);
  EXPECT_EQ((*image)[rom::kObjectReadBufferSize - 1],
            static_cast<uint8_t>(Pattern(rom::kObjectReadBufferSize, 1).back()));
  WriteBytes(dir / "big.obj", Pattern(rom::kObjectReadBufferSize + 1, 1));
  EXPECT_THROW(rom::InstallObj(*image, dir / "big.obj", 0), builder::FileError);
}

// The booter is read before the ROM is created, so a missing booter leaves no ROM file behind.
TEST_F(ComposeTest, MissingBooterOrUnwritableRomEndsWithTheFileError) {
  EXPECT_THROW(rom::ComposeROM(*image, dir / "absent.obj", dir / "ROM"), builder::FileError);
  EXPECT_FALSE(builder_support::Exists(dir / "ROM"));
  WriteBytes(dir / "ROM_Booter.obj", "x");
  // A file where the ROM's directory should be.
  EXPECT_THROW(rom::ComposeROM(*image, dir / "ROM_Booter.obj", dir / "ROM_Booter.obj" + "/ROM"), builder::FileError);
}

}  // namespace
