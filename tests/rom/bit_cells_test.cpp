// The text map and the layout scripts of the ROM's bit cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "tests/rom/rom_support.h"

namespace {

using rom_test::RecordingWriter;
using rom_test::SetLong;

constexpr char kRule[] = "       +-----------------";
// One bank takes 4 heading lines, 512 row lines, a rule after each half of the rows and 2 blank
// lines: 4 + 512 + 2 + 2 = 520.
constexpr int kMapLinesPerBank = 520;
// Half of a bank's 512 rows have 15 cells and half have 14, so 256 * 15 + 256 * 14 = 7424.
constexpr int kCellsPerBank = 7424;

class BitCellsTest : public ::testing::Test {
 protected:
  std::unique_ptr<builder::ImageBuffer> image = std::make_unique<builder::ImageBuffer>();
  RecordingWriter editor;
};

// Rows come highest first, labelled with row / 16 after the C and row % 16 after the B, so row 511
// is C31B15. A dot is a one bit and a quote a zero. A column without a cell is left blank, which
// is why B15 rows end in two blanks and B00 rows in one.
TEST_F(BitCellsTest, MapStartsEachBankWithItsTopRowAndDrawsTheHalves) {
  // Long 60 is column 0 * 64 + (511 % 16) * 4 + bank 0, and its bit 31 is 511 / 16. Adding 128
  // moves two columns on, adding 1 moves to the next bank.
  SetLong(*image, 60, 0x80000000);   // bank 0, row 511, column 0
  SetLong(*image, 188, 0x80000000);  // column 2
  SetLong(*image, 61, 0x80000000);   // bank 1
  rom::WriteTextMap(*image, editor);
  std::vector<std::string> lines = editor.Lines();
  // The text ends in a carriage return, so Lines() gives one empty line beyond the four banks.
  ASSERT_EQ(lines.size(), 4u * kMapLinesPerBank + 1);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5),
            (std::vector<std::string>{"MEM_RAM[0]", "         ____WORDLINE____", "         0123456789ABCDEF", kRule,
                                      "C31B15 | .'.'''''''''''  "}));
  EXPECT_EQ(lines[259], "C16B00 | ''''''''''''''' ");
  EXPECT_EQ(lines[260], kRule);
  EXPECT_EQ(lines[261], "C15B15 | ''''''''''''''  ");
  EXPECT_EQ(lines[516], "C00B00 | ''''''''''''''' ");
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 517, lines.begin() + 521),
            (std::vector<std::string>{kRule, "", "", "MEM_RAM[1]"}));
  EXPECT_EQ(lines[kMapLinesPerBank + 4], "C31B15 | .'''''''''''''  ");
  EXPECT_EQ(lines.back(), "");
}

TEST_F(BitCellsTest, AllZeroRomMapsEveryExistingCellAsZero) {
  rom::WriteTextMap(*image, editor);
  EXPECT_EQ(std::count(editor.text.begin(), editor.text.end(), '\''), 4 * kCellsPerBank);
  EXPECT_EQ(std::count(editor.text.begin(), editor.text.end(), '.'), 0);
}

TEST_F(BitCellsTest, CellsCoverTheFirst3712BytesBitByBit) {
  int cells = 0;
  // One counter for each bit of 0xE80 = 3712 bytes. The highest cell uses long 14 * 64 + 7 * 4 + 3
  // = 927 and bit 31, which is index 927 * 32 + 31 = 29695, the last counter.
  std::vector<int> hits(0xE80 * 8, 0);
  for (int bank = 0; bank < rom::kBanks; ++bank)
    for (int row = 0; row < rom::kRows; ++row)
      for (int column = 0; column < rom::kColumns; ++column) {
        if (!rom::CellExists(row, column)) continue;
        ++cells;
        int long_number = column * 64 + (row % 16) * 4 + bank;
        // This is the one bit set in the whole image, so a true CellBit must have read exactly
        // this place. The long is cleared again below to keep that so for the next cell.
        SetLong(*image, long_number, 1u << (row / 16));
        ASSERT_TRUE(rom::CellBit(*image, bank, row, column));
        SetLong(*image, long_number, 0);
        ++hits[long_number * 32 + row / 16];
      }
  EXPECT_EQ(cells, 4 * kCellsPerBank);
  EXPECT_TRUE(std::all_of(hits.begin(), hits.end(), [](int n) { return n == 1; }));
}

TEST(LakerNumber, GeneralFormatWithoutTrailingZeros) {
  struct Case {
    double value;
    const char* text;
  };
  for (const Case& c : {Case{1172.685, "1172.685"}, Case{4.365, "4.365"}, Case{5.0, "5"}, Case{646.47, "646.47"},
                        Case{1.0 / 3, "0.333333333333333"}})
    EXPECT_EQ(rom::LakerNumber(c.value), c.text) << c.value;
}

// The line of the first contact of a row: 14 cells a row, 15 in the rows with column 14.
size_t FirstContactLine(int row) {
  // For row 16 the sum is 8 * 15 + 8 * 14 = 232, counted from 0.
  size_t line = 0;
  for (int before = 0; before < row; ++before) line += before % 16 < 8 ? 15 : 14;
  return line;
}

std::string Contact(const std::string& y1, const std::string& x1, const std::string& y2, const std::string& x2) {
  return "lakerCreateRect -layerName Contact_05 -point (" + y1 + "," + x1 + ") (" + y2 + "," + x2 + ")";
}

// Unlike the map, the script starts with row 0. Its last contact is row 511, column 13, because
// that row has no column 14.
TEST_F(BitCellsTest, LakerScriptPlacesOneContactPerCell) {
  rom::WriteLakerScript(*image, 0, editor);
  std::vector<std::string> lines = editor.Lines();
  ASSERT_EQ(lines.size(), kCellsPerBank + 1u);
  EXPECT_EQ(lines.back(), "");
  EXPECT_EQ(lines[0], Contact("1171.235", "4.365", "1171.455", "4.585"));
  EXPECT_EQ(lines[kCellsPerBank - 1], Contact("2.875", "37.715", "3.095", "37.935"));
}

// Both contacts lie 0.725 from the row's y of 1172.07, the one bit above and the zero bit below,
// so the bottom edge moves by 1.45. Bank 1 reads long 1, which is still zero. The writer appends,
// so its text is cleared between the scripts.
TEST_F(BitCellsTest, LakerContactSitsAboveTheRowForAOneBit) {
  SetLong(*image, 0, 1);
  rom::WriteLakerScript(*image, 0, editor);
  EXPECT_EQ(editor.Lines()[0], Contact("1172.685", "4.365", "1172.905", "4.585"));
  editor.text.clear();
  rom::WriteLakerScript(*image, 1, editor);
  EXPECT_EQ(editor.Lines()[0], Contact("1171.235", "4.365", "1171.455", "4.585"));
}

// The rows' y and the columns' x less the contact's half size and the zero bit's offset.
TEST_F(BitCellsTest, LakerRowAndColumnCoordinates) {
  rom::WriteLakerScript(*image, 2, editor);
  std::vector<std::string> lines = editor.Lines();
  struct Row {
    int row;
    const char* bottom;  // y - 0.725 - 0.11
  };
  for (const Row& r : {Row{0, "1171.235"}, Row{1, "1169.285"}, Row{15, "1141.985"}, Row{16, "1138.145"},
                       Row{255, "645.635"}, Row{256, "528.475"}, Row{511, "2.875"}})
    EXPECT_TRUE(lines[FirstContactLine(r.row)].starts_with("lakerCreateRect -layerName Contact_05 -point (" +
                                                           std::string(r.bottom) + ","))
        << lines[FirstContactLine(r.row)];
  // The steps alternate between 2.27 and 2.91, so a single pitch would not give these values.
  const char* columns[] = {"4.365",  "6.635",  "9.545",  "11.815", "14.725", "16.995", "19.905", "22.175",
                           "25.085", "27.355", "30.265", "32.535", "35.445", "37.715", "40.625"};
  // Row 0 has all 15 columns, so the script's first 15 lines are its columns in order.
  for (int column = 0; column < 15; ++column)
    EXPECT_NE(lines[column].find(std::string(",") + columns[column] + ")"), std::string::npos) << column;
}

}  // namespace
