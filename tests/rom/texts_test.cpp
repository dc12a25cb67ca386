// The interpreter unit, and its way back into the table the build embeds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <regex>

#include "tests/builder/builder_support.h"
#include "tests/rom/rom_support.h"

namespace {

using rom_test::RecordingWriter;

// The first byte after the ROM area; the unit holds the object's bytes from here on.
constexpr uint32_t kStart = 0x0E80;

class InterpreterUnitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // As 13 is odd, the values repeat only after 256 bytes, so a line taken from a wrong nearby
    // address does not match.
    for (size_t i = 0; i < image->size(); ++i) (*image)[i] = static_cast<uint8_t>(i * 13 + 1);
  }
  // Clears the writer first, since it appends, so that a test can ask for several units in turn.
  std::vector<std::string> Unit(uint32_t obj_length) {
    editor.text.clear();
    rom::WriteInterpreterUnit(*image, obj_length, editor);
    return editor.Lines();
  }
  std::unique_ptr<builder::ImageBuffer> image = std::make_unique<builder::ImageBuffer>();
  RecordingWriter editor;
};

// Each value keeps its comma, the last one too, because the unit closes the list with a 0 of its
// own.
std::string Values(const builder::ImageBuffer& image, uint32_t from, uint32_t count) {
  std::string text;
  char value[8];
  for (uint32_t a = from; a < from + count; ++a) {
    std::snprintf(value, sizeof value, "$%02X,", image[a]);
    text += value;
  }
  return text;
}

// The end is the object's length, kStart + 33 = 0xEA1. The array runs up to and including it, so
// it has 34 elements: 33 bytes and the closing 0.
TEST_F(InterpreterUnitTest, SixteenValuesALineAndAShortLastLine) {
  std::vector<std::string> header = {"unit InterpreterUnit;", "interface", "const", "InterpreterEnd = $0EA1;",
                                     "InterpreterData: array [$E80..$0EA1] of byte = ("};
  std::vector<std::string> lines = Unit(kStart + 33);
  std::vector<std::string> expected = header;
  for (std::string data : {Values(*image, kStart, 16), Values(*image, kStart + 16, 16), Values(*image, kStart + 32, 1)})
    expected.push_back(data);
  for (const char* closing : {"0);", "implementation", "end.", ""}) expected.push_back(closing);
  EXPECT_EQ(lines, expected);

  // With 32 bytes the second line is full, and the closing must follow directly without an empty
  // data line: 5 heading lines, 2 of data and 4 at the end make 11.
  lines = Unit(kStart + 32);
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[6], Values(*image, kStart + 16, 16));
  EXPECT_EQ(lines[7], "0);");
}

// A length below kStart must not wrap around when the start is taken from it. The nine lines are
// the heading and the end alone, and the end address is still padded to four digits.
TEST_F(InterpreterUnitTest, ObjectWithinTheRomAreaGivesNoData) {
  for (uint32_t length : {0u, 5u, kStart}) {
    std::vector<std::string> lines = Unit(length);
    ASSERT_EQ(lines.size(), 9u) << length;
    EXPECT_EQ(lines[5], "0);");
  }
  EXPECT_EQ(Unit(0)[3], "InterpreterEnd = $0000;");
}

// The unit on disk, as the editor saves it, through the build's converter.
std::vector<uint8_t> TableFromUnit(const std::string& unit_text, const builder_support::TempDir& dir) {
  std::string crlf;
  for (char c : unit_text) crlf += c == '\r' ? std::string("\r\n") : std::string(1, c);
  builder_support::WriteBytes(dir / "InterpreterUnit.pas", crlf);
  std::string command = std::string("python3 '") + INTERPRETER_TABLE_SCRIPT + "' '" + (dir / "InterpreterUnit.pas") +
                        "' > '" + (dir / "table.inc") + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::string table = builder_support::ReadBytes(dir / "table.inc");
  std::vector<uint8_t> bytes;
  // Only two-digit upper-case hex values followed by a comma are taken, so other text in the table
  // is passed over.
  std::regex value("0x([0-9A-F]{2}),");
  for (auto it = std::sregex_iterator(table.begin(), table.end(), value); it != std::sregex_iterator(); ++it)
    bytes.push_back(static_cast<uint8_t>(std::stoi((*it)[1], nullptr, 16)));
  return bytes;
}

TEST_F(InterpreterUnitTest, RoundTripsIntoTheInterpreterTable) {
  builder_support::TempDir dir;
  // A full-size interpreter ends at 0x221F, where the closing 0 stands.
  for (uint32_t length : {kStart + 33, uint32_t{builder::kObjectStart - 1}}) {
    rom::WriteInterpreterUnit(*image, length, editor);
    std::vector<uint8_t> expected(image->begin() + kStart, image->begin() + length);
    // The converter's table has a fixed size, so the expected bytes are padded with zeros, which
    // also stand for the closing 0.
    expected.resize(builder::kInterpreterTableSize, 0);
    EXPECT_EQ(TableFromUnit(editor.text, dir), expected) << length;
    editor.text.clear();
  }
}

}  // namespace
