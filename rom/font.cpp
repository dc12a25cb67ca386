// The 8 x 12 font bitmap as assembly data: each glyph's twelve lines as three longs.
#include <array>
#include <cstdio>

#include "compile.h"
#include "files.h"
#include "rom.h"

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
// The last glyph cell's right and bottom edges.
constexpr int kBitmapWidth = kGlyphsPerRow * kCellWidth;
constexpr int kBitmapHeight = kGlyphs / kGlyphsPerRow * kCellHeight;

bool IsBlack(const ide::Bitmap& bitmap, int x, int y) { return (bitmap.Pixel(x, y) & kColourMask) == 0; }

// Glyph pixels start one pixel inside the cell; the leftmost one is bit 0.
uint32_t GlyphLine(const ide::Bitmap& bitmap, int glyph, int line) {
  int left = kCellWidth * (glyph % kGlyphsPerRow) + 1;
  int y = kCellHeight * (glyph / kGlyphsPerRow) + 1 + line;
  uint32_t bits = 0;
  for (int b = 0; b < kGlyphWidth; ++b)
    if (IsBlack(bitmap, left + b, y)) bits |= 1u << b;
  return bits;
}

uint32_t GlyphValue(const ide::Bitmap& bitmap, int glyph, int part) {
  uint32_t value = 0;
  for (int n = 0; n < kLinesPerPart; ++n) value |= GlyphLine(bitmap, glyph, kLinesPerPart * part + n) << (8 * n);
  return value;
}

void WritePart(const ide::Bitmap& bitmap, int part, TextWriter& editor) {
  editor.Insert("\r");
  for (int glyph = 0; glyph < kGlyphs; ++glyph) {
    if (glyph % kValuesPerLine == 0) editor.Insert("\rlong  ");
    char value[16];
    std::snprintf(value, sizeof value, "$%08X", GlyphValue(bitmap, glyph, part));
    editor.Insert(value);
    if (glyph % kValuesPerLine != kValuesPerLine - 1) editor.Insert(",");
    else if (glyph == kValuesPerLine - 1) editor.Insert(std::string("  '") + kPartNames[part]);
  }
}

[[noreturn]] void BitmapError(ide::Platform& platform, const std::string& text) {
  platform.ShowError(text);
  throw build::CommandAbort{};
}

ide::Bitmap LoadFontBitmap(ide::Platform& platform, const std::string& bitmap_file) {
  std::string path = build::FindFile(bitmap_file).value_or(bitmap_file);
  std::optional<ide::Bitmap> bitmap = platform.LoadBitmap(path);
  if (!bitmap) {
    // A missing or unreadable file gets the platform's own message.
    build::InputFile probe(path);
    BitmapError(platform, path + ": not a bitmap this desktop can read");
  }
  if (bitmap->width < kBitmapWidth || bitmap->height < kBitmapHeight)
    BitmapError(platform, path + ": smaller than the " + std::to_string(kBitmapWidth) + " x " +
                              std::to_string(kBitmapHeight) + " pixels of 128 glyph cells");
  return *std::move(bitmap);
}

}  // namespace

void Make8x12Font(ide::Platform& platform, const std::string& bitmap_file, TextWriter& editor) {
  ide::Bitmap bitmap = LoadFontBitmap(platform, bitmap_file);
  for (int part = 0; part < static_cast<int>(kPartNames.size()); ++part) WritePart(bitmap, part, editor);
}

}  // namespace rom
