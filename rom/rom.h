// ROM tools: the chip's ROM image composed from a compiled boot program, and the
// texts its design flow needs, written through the editor one character at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "images.h"
#include "platform.h"

namespace rom {

inline constexpr uint32_t kRomSize = 0x4000;
inline constexpr uint32_t kBackgroundSize = 0x20000;
inline constexpr uint32_t kObjectReadBufferSize = build::kImageSize;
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

void InstallBackground(build::ImageBuffer& image);
// Copies the object file's bytes from offset on into the image at the same addresses.
// Throws build::FileError, also for a file larger than the object read buffer.
void InstallObj(build::ImageBuffer& image, const std::string& obj_file, uint32_t offset);
// The booter's object at address 0 of a cleared background; its first 16,384 bytes
// are saved as the ROM file.
void ComposeROM(build::ImageBuffer& image, const std::string& booter_obj, const std::string& rom_file);

// The ROM bit array in the first 4,096 bytes of the image.
bool CellExists(int row, int column);
bool CellBit(const build::ImageBuffer& image, int bank, int row, int column);

void WriteTextMap(const build::ImageBuffer& image, TextWriter& editor);
void WriteLakerScript(const build::ImageBuffer& image, int bank, TextWriter& editor);
// A coordinate as the layout editor reads it: general format, 15 significant digits.
std::string LakerNumber(double value);
// The compiled interpreter's bytes from 0x0E80 up to obj_length as a Pascal unit.
void WriteInterpreterUnit(const build::ImageBuffer& image, uint32_t obj_length, TextWriter& editor);

// The glyphs of the font bitmap as three blocks of "long" data. A bitmap the platform
// cannot read, or one too small for the glyph cells, is reported and aborts.
void Make8x12Font(ide::Platform& platform, const std::string& bitmap_file, TextWriter& editor);

}  // namespace rom
