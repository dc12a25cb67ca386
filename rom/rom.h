// ROM tools: the chip's ROM image composed from a compiled boot program, and the
// texts its design flow needs, written through the editor one character at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "builder/images.h"

namespace rom {

inline constexpr uint32_t kRomSize = 0x4000;
inline constexpr uint32_t kBackgroundSize = 0x20000;
inline constexpr uint32_t kObjectReadBufferSize = builder::kImageSize;
inline constexpr int kBanks = 4;
inline constexpr int kRows = 512;
inline constexpr int kColumns = 16;

inline constexpr char kBooterName[] = "ROM_Booter.lumo";
inline constexpr char kRomFileName[] = "ROM";
inline constexpr char kTextMapName[] = "ROMCODE.TXT";
inline constexpr char kInterpreterUnitName[] = "InterpreterUnit.pas";
inline constexpr char kFontBitmapName[] = "FONT_8_12.BMP";

// "ROMCODE0.ASC" .. "ROMCODE3.ASC".
std::string LakerFileName(int bank);

// The editor the texts go into.
class TextWriter {
 public:
  virtual ~TextWriter() = default;
  virtual void EditInsert(uint8_t c) = 0;
  void Insert(std::string_view text);
  // The text as one line.
  void LakerString(std::string_view text);
};

void InstallBackground(builder::ImageBuffer& image);
// Copies the object file's bytes from offset on into the image at the same addresses.
// Throws builder::FileError, also for a file larger than the object read buffer.
void InstallObj(builder::ImageBuffer& image, const std::string& obj_file, uint32_t offset);
// The booter's object at address 0 of a cleared background; its first 16,384 bytes
// are saved as the ROM file.
void ComposeROM(builder::ImageBuffer& image, const std::string& booter_obj, const std::string& rom_file);

// The ROM bit array in the first 4,096 bytes of the image.
bool CellExists(int row, int column);
bool CellBit(const builder::ImageBuffer& image, int bank, int row, int column);

void WriteTextMap(const builder::ImageBuffer& image, TextWriter& editor);
void WriteLakerScript(const builder::ImageBuffer& image, int bank, TextWriter& editor);
// A coordinate as the layout editor reads it: general format, 15 significant digits.
std::string LakerNumber(double value);
// The compiled interpreter's bytes from 0x0E80 up to obj_length as a Pascal unit.
void WriteInterpreterUnit(const builder::ImageBuffer& image, uint32_t obj_length, TextWriter& editor);

// A bitmap file's pixels as 0xRRGGBB colours, row after row from the top.
struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  uint32_t Pixel(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The font bitmap holds 4 rows of 32 glyph cells of 9 x 13 pixels.
inline constexpr int kFontBitmapWidth = 32 * 9;
inline constexpr int kFontBitmapHeight = 4 * 13;
bool FitsFontCells(const Bitmap& bitmap);

// The glyphs of a font bitmap that fits the cells as three blocks of "long" data.
void Make8x12Font(const Bitmap& bitmap, TextWriter& editor);

}  // namespace rom
