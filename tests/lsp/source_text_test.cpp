#include "tools/vorn-lsp/source_text.h"

#include <gtest/gtest.h>

namespace {

using lsp::Position;
using lsp::SourceText;

TEST(SourceTextTest, UnitsOfTheProtocolMapToSourceBytes) {
  // Tab is one unit; é (U+00E9) is one byte and one unit; U+1F600 is one byte and two units.
  SourceText text = SourceText::FromUtf8("a\tb\r\n\xC3\xA9x\n\xF0\x9F\x98\x80y\rz");
  EXPECT_EQ(text.View(), std::string_view("a\tb\r\xE9x\r\x7Fy\rz"));
  struct Case {
    uint32_t offset;
    Position position;
  };
  for (Case c : {Case{0, {0, 0}}, Case{2, {0, 2}}, Case{3, {0, 3}}, Case{4, {1, 0}}, Case{5, {1, 1}}, Case{7, {2, 0}},
                 Case{8, {2, 2}}, Case{10, {3, 0}}, Case{11, {3, 1}}}) {
    Position position = text.PositionOf(c.offset);
    EXPECT_EQ(position.line, c.position.line) << c.offset;
    EXPECT_EQ(position.character, c.position.character) << c.offset;
    EXPECT_EQ(text.OffsetOf(c.position), c.offset) << c.offset;
  }
  // Inside a surrogate pair, past a line's end and past the last line: clamped.
  EXPECT_EQ(text.OffsetOf({2, 1}), 7u);
  EXPECT_EQ(text.OffsetOf({0, 99}), 3u);
  EXPECT_EQ(text.OffsetOf({9, 0}), text.Size());
}

TEST(SourceTextTest, EveryByteFromAFileIsOneCharacter) {
  std::vector<uint8_t> bytes;
  for (int b = 128; b < 256; ++b) bytes.push_back(static_cast<uint8_t>(b));
  bytes.push_back(13);
  bytes.push_back('x');
  SourceText text = SourceText::FromBytes(bytes);
  EXPECT_EQ(text.PositionOf(127).character, 127u);
  EXPECT_EQ(text.PositionOf(129).line, 1u);
  // What the client sends back for those characters is the same bytes.
  std::string utf8 = lsp::Latin1ToUtf8(text.View());
  EXPECT_EQ(SourceText::FromUtf8(utf8).View(), text.View());
}

TEST(SourceTextTest, BrokenUtf8AndNulKeepTheirPlaces) {
  SourceText text = SourceText::FromUtf8(std::string("a\xFF\xC3z\0b", 6));
  EXPECT_EQ(text.Size(), 6u);
  EXPECT_EQ(text[4], ' ');  // a NUL would end the compiler's source
  EXPECT_EQ(text.PositionOf(5).character, 5u);
}

}  // namespace
