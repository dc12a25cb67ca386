// The ROM's bit cells as a text map and as contact scripts for the layout editor.
#include <array>
#include <charconv>

#include "rom/rom.h"

namespace rom {
namespace {

constexpr int kRowsPerGroup = 16;
constexpr char kMapRule[] = "       +-----------------";
constexpr int kMapLinesAfterBank = 3;
// The row below which the map draws a rule between the two halves of a bank.
constexpr int kMapHalfRow = 256;

// Layout coordinates in thousandths, so the 512 row steps add up exactly.
constexpr int kFirstRowY = 1172070;
constexpr int kFirstColumnX = 4475;
constexpr int kOddColumnStep = 2910;
constexpr int kEvenColumnStep = 2270;
constexpr int kRowStep = 1950;
constexpr int kGroupStep = 3840;
constexpr int kHalfStep = 117160;
constexpr int kLastRowOfFirstHalf = 255;
// Added to a row's y for a 1 and subtracted for a 0, so the contact's place alone tells the bit.
constexpr int kBitOffset = 725;
constexpr int kContactHalfSize = 110;
constexpr double kThousandths = 1000.0;
constexpr int kLakerPrecision = 15;

std::string TwoDigits(int value) { return {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)}; }

char MapCell(const builder::ImageBuffer& image, int bank, int row, int column) {
  if (!CellExists(row, column)) return ' ';
  return CellBit(image, bank, row, column) ? '.' : '\'';
}

void WriteMapRow(const builder::ImageBuffer& image, int bank, int row, TextWriter& editor) {
  // Row 35 is labelled C02B03: 35 / 16 = 2 is its group, also the bit number CellBit reads, and 3
  // its row in the group.
  std::string line = "C" + TwoDigits(row / kRowsPerGroup) + "B" + TwoDigits(row % kRowsPerGroup) + " | ";
  for (int column = 0; column < kColumns; ++column) line += MapCell(image, bank, row, column);
  editor.LakerString(line);
}

void WriteMapBank(const builder::ImageBuffer& image, int bank, TextWriter& editor) {
  editor.LakerString("MEM_RAM[" + std::to_string(bank) + "]");
  editor.LakerString("         ____WORDLINE____");
  editor.LakerString("         0123456789ABCDEF");
  editor.LakerString(kMapRule);
  for (int row = kRows - 1; row >= 0; --row) {
    WriteMapRow(image, bank, row, editor);
    if (row == kMapHalfRow) editor.LakerString(kMapRule);
  }
  editor.Insert(kMapRule);
  // The rule went in without a line end, so the first return ends it and the other two leave blank
  // lines.
  for (int i = 0; i < kMapLinesAfterBank; ++i) editor.Insert("\r");
}

std::string Coordinate(int thousandths) { return LakerNumber(thousandths / kThousandths); }

// The centre's y comes before its x, here and in the script. A centre of 1172795, 4475 gives the
// corners (1172.685,4.365) and (1172.905,4.585).
void WriteContact(int centre_y, int centre_x, TextWriter& editor) {
  editor.LakerString("lakerCreateRect -layerName Contact_05 -point (" + Coordinate(centre_y - kContactHalfSize) + "," +
                     Coordinate(centre_x - kContactHalfSize) + ") (" + Coordinate(centre_y + kContactHalfSize) + "," +
                     Coordinate(centre_x + kContactHalfSize) + ")");
}

int NextRowY(int y, int row) {
  // Row 255 also ends a group, so this test must come first. From row 0 at 1172070, 480 plain
  // steps, 30 group steps and one half step bring row 511 to 3710.
  if (row == kLastRowOfFirstHalf) return y - kHalfStep;
  return y - (row % kRowsPerGroup == kRowsPerGroup - 1 ? kGroupStep : kRowStep);
}

}  // namespace

bool CellExists(int row, int column) {
  // Column 15 has no cells and column 14 only rows 0 to 7 of each group, so the longs from 14 * 64
  // + 8 * 4 = 928 on, bytes 0xE80 to 0xFFF, lie outside the array.
  return column != kColumns - 1 && !(column == kColumns - 2 && row % kRowsPerGroup >= kRowsPerGroup / 2);
}

bool CellBit(const builder::ImageBuffer& image, int bank, int row, int column) {
  // Column, row within the group and bank choose the long; the group chooses the bit. Bank 1, row
  // 35, column 2 is long 128 + 12 + 1 = 141, at byte 564, bit 2.
  uint32_t number = column * kBanks * kRowsPerGroup + (row % kRowsPerGroup) * kBanks + bank;
  return (builder::LittleEndianLong(image.data() + 4 * number) >> (row / kRowsPerGroup)) & 1;
}

void WriteTextMap(const builder::ImageBuffer& image, TextWriter& editor) {
  for (int bank = 0; bank < kBanks; ++bank) WriteMapBank(image, bank, editor);
}

std::string LakerNumber(double value) {
  std::array<char, 64> text;
  auto result =
      std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::general, kLakerPrecision);
  return std::string(text.data(), result.ptr);
}

void WriteLakerScript(const builder::ImageBuffer& image, int bank, TextWriter& editor) {
  int y = kFirstRowY;
  for (int row = 0; row < kRows; ++row) {
    int x = kFirstColumnX;
    for (int column = 0; column < kColumns; ++column) {
      if (CellExists(row, column))
        WriteContact(CellBit(image, bank, row, column) ? y + kBitOffset : y - kBitOffset, x, editor);
      // x advances past missing cells too. The gaps alternate: columns 0, 1 and 2 stand at 4475,
      // 6745 and 9655.
      x += column % 2 ? kOddColumnStep : kEvenColumnStep;
    }
    y = NextRowY(y, row);
  }
}

}  // namespace rom
