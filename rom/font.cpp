// The 8 x 12 font bitmap as assembly data: each glyph's twelve lines as three longs.
#include <array>
#include <cstdio>

#include "rom/rom.h"

namespace rom {
namespace {

constexpr int kGlyphs = 128;
constexpr int kGlyphsPerRow = 32;
constexpr int kCellWidth = 9;
constexpr int kCellHeight = 13;
constexpr int kGlyphWidth = 8;
constexpr int kLinesPerPart = 4;
constexpr int kValuesPerLine = 8;
constexpr uint32_t kColourMask = 0xFFFFFF;
constexpr std::array<const char*, 3> kPartNames{"top", "middle", "bottom"};

// The mask drops the top byte, so 0xFF000000 is black as well.
bool IsBlack(const Bitmap& bitmap, int x, int y) { return (bitmap.Pixel(x, y) & kColourMask) == 0; }

// Glyph pixels start one pixel inside the cell; the leftmost one is bit 0.
uint32_t GlyphLine(const Bitmap& bitmap, int glyph, int line) {
  // Glyph 33 is the second cell of the second row: its pixels start at x = 10, y = 14. The last
  // glyph ends at 287, 51, the corner of a 288 x 52 bitmap.
  int left = kCellWidth * (glyph % kGlyphsPerRow) + 1;
  int y = kCellHeight * (glyph / kGlyphsPerRow) + 1 + line;
  uint32_t bits = 0;
  for (int b = 0; b < kGlyphWidth; ++b)
    if (IsBlack(bitmap, left + b, y)) bits |= 1u << b;
  return bits;
}

uint32_t GlyphValue(const Bitmap& bitmap, int glyph, int part) {
  uint32_t value = 0;
  for (int n = 0; n < kLinesPerPart; ++n) value |= GlyphLine(bitmap, glyph, kLinesPerPart * part + n) << (8 * n);
  return value;
}

void WritePart(const Bitmap& bitmap, int part, TextWriter& editor) {
  editor.Insert("\r");
  for (int glyph = 0; glyph < kGlyphs; ++glyph) {
    if (glyph % kValuesPerLine == 0) editor.Insert("\rlong  ");
    char value[16];
    std::snprintf(value, sizeof value, "$%08X", GlyphValue(bitmap, glyph, part));
    editor.Insert(value);
    // Eight values make a line, with no comma after the last; the part's name follows the block's
    // first line only.
    if (glyph % kValuesPerLine != kValuesPerLine - 1) editor.Insert(",");
    else if (glyph == kValuesPerLine - 1) editor.Insert(std::string("  '") + kPartNames[part]);
  }
}

}  // namespace

// Pixel checks no bounds, so this has to hold before Make8x12Font is called. A larger bitmap
// passes, and its top left corner is read.
bool FitsFontCells(const Bitmap& bitmap) {
  return bitmap.width >= kFontBitmapWidth && bitmap.height >= kFontBitmapHeight;
}

void Make8x12Font(const Bitmap& bitmap, TextWriter& editor) {
  for (int part = 0; part < static_cast<int>(kPartNames.size()); ++part) WritePart(bitmap, part, editor);
}

}  // namespace rom
