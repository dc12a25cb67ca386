// The font bitmap as assembly data.
#include <gtest/gtest.h>

#include "ide/rom_commands.h"
#include "tests/builder/builder_support.h"
#include "tests/rom/rom_support.h"

namespace {

using rom_test::BitmapPlatform;
using rom_test::kWhite;
using rom_test::RecordingWriter;
// The sheet is 32 glyphs across and 4 down, each in a cell of 9 by 13 pixels: a frame line at the
// left and top, then 8 by 12 glyph pixels.
constexpr int kWidth = rom_test::kFontWidth;
constexpr int kHeight = rom_test::kFontHeight;

class FontTest : public ::testing::Test {
 protected:
  void Black(int x, int y) { platform.bitmap->pixels[y * kWidth + x] = 0; }
  std::vector<std::string> Font() {
    rom::Make8x12Font(ide::LoadFontBitmap(platform, dir / "FONT_8_12.BMP"), editor);
    return editor.Lines();
  }
  // The value of glyph g in block part (0 top, 1 middle, 2 bottom).
  static std::string Value(const std::vector<std::string>& lines, int part, int glyph) {
    const std::string& line = lines[2 + 17 * part + glyph / 8];
    return line.substr(6 + 10 * (glyph % 8), 9);
  }
  BitmapPlatform platform;
  RecordingWriter editor;
  builder_support::TempDir dir;
};

TEST_F(FontTest, AllWhiteGivesThreeBlocksOfZeros) {
  std::vector<std::string> lines = Font();
  std::string zeros = "long  $00000000";
  for (int i = 0; i < 7; ++i) zeros += ",$00000000";
  std::vector<std::string> expected = {""};
  for (const char* part : {"top", "middle", "bottom"}) {
    expected.push_back("");
    expected.push_back(zeros + "  '" + part);
    for (int line = 1; line < 16; ++line) expected.push_back(zeros);
  }
  EXPECT_EQ(lines, expected);
}

TEST_F(FontTest, EachBlackPixelIsOneBitOfItsGlyphLine) {
  Black(9 + 1, 1);                                      // glyph 1, top line, leftmost pixel
  Black(8, 1 + 5);                                      // glyph 0, line 5, rightmost pixel
  Black(9 * 31 + 8, 13 * 3 + 12);                       // glyph 127, its last pixel
  Black(0, 0);                                          // the cells' frame is no glyph pixel
  platform.bitmap->pixels[13 * kWidth + 1] = 0x010000;  // glyph 32, nearly black
  std::vector<std::string> lines = Font();
  EXPECT_EQ(Value(lines, 0, 1), "$00000001");
  EXPECT_EQ(Value(lines, 1, 0), "$00008000");
  EXPECT_EQ(Value(lines, 2, 127), "$80000000");
  EXPECT_EQ(Value(lines, 0, 0), "$00000000");
  EXPECT_EQ(Value(lines, 0, 32), "$00000000");
}

TEST_F(FontTest, UnreadableOrSmallBitmapIsReportedAndEndsTheCommand) {
  platform.bitmap.reset();
  EXPECT_THROW(Font(), builder::FileError);  // no such file
  // The platform still returns no bitmap whatever the file holds. What changes is that the file
  // now exists, which turns the file error into an abort with a message.
  builder_support::WriteBytes(dir / "FONT_8_12.BMP", "not a picture");
  EXPECT_THROW(Font(), builder::CommandAbort);
  // One column too few is enough for refusal.
  platform.bitmap = rom::Bitmap{kWidth - 1, kHeight, std::vector<uint32_t>((kWidth - 1) * kHeight, kWhite)};
  EXPECT_THROW(Font(), builder::CommandAbort);
  // Three calls fail but two messages are expected, and the editor must stay empty after all of
  // them.
  ASSERT_EQ(platform.errors.size(), 2u);
  EXPECT_NE(platform.errors[1].find("288 x 52"), std::string::npos) << platform.errors[1];
  EXPECT_EQ(editor.text, "");
}

TEST_F(FontTest, FixtureFontReadsThroughTheDesktopsBitmapReader) {
  platform.read_file = true;
  std::filesystem::copy_file(FIXTURES_DIR "/rom/FONT_8_12.BMP", dir / "font_8_12.bmp");
  std::vector<std::string> lines = Font();
  EXPECT_EQ(platform.loaded, dir / "font_8_12.bmp");  // found without regard to case
  for (int part = 0; part < 3; ++part) {
    EXPECT_EQ(Value(lines, part, ' '), "$00000000");
    EXPECT_EQ(Value(lines, part, 127), "$FFFFFFFF");
  }
  // The fixture's H: posts in pixels 2 and 6, the bar on line 4.
  EXPECT_EQ(Value(lines, 0, 'H') + Value(lines, 1, 'H') + Value(lines, 2, 'H'), "$22222200$2222223E$00000022");
}

}  // namespace
