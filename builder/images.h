// Download images: the memory image the serial link sends, laid out from the
// compiled object, and the .BIN files written from it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "compiler/compiler.h"

namespace builder {

class OutputGuard;

inline constexpr uint32_t kImageSize = 0x80000;
inline constexpr uint32_t kLoaderImageSize = 2048;
inline constexpr uint32_t kInterpreterStart = 0x0E80;
inline constexpr uint32_t kInterpreterTableSize = 5024;
inline constexpr uint32_t kObjectStart = kInterpreterStart + kInterpreterTableSize;

// Words and longs as the chip stores them, low byte first.
inline uint32_t LittleEndianWord(const uint8_t* bytes) { return bytes[0] | bytes[1] << 8; }
inline uint32_t LittleEndianLong(const uint8_t* bytes) {
  return LittleEndianWord(bytes) | LittleEndianWord(bytes + 2) << 16;
}

// Byte i is the byte for hardware RAM address i.
using ImageBuffer = std::array<uint8_t, kImageSize>;

// The Lumo interpreter's bytes for addresses 0x0E80..0x221F; the first 16 are
// placeholders for the Lumo image's header longs.
extern const std::array<uint8_t, kInterpreterTableSize> kInterpreterTable;

// The .BIN file that the image of a compile from compile_root_file goes to.
std::string BinFile(const std::string& compile_root_file);
// The object as a boot-loadable program of 2,048 bytes, also written to the root's
// .BIN through the compile's guard. Throws FileError.
void ComposeRAMLoader(ImageBuffer& image, const CompilerData& data, const std::string& compile_root_file,
                      OutputGuard& guard);
// The object at address 0 of a cleared image; no file.
void ComposeRAMRaw(ImageBuffer& image, const CompilerData& data);
// The interpreter followed by the Lumo object.
void ComposeLumoImage(ImageBuffer& image, const CompilerData& data);
// The same, also written whole to the root's .BIN through the compile's guard. Throws FileError.
void ComposeRAMLumo(ImageBuffer& image, const CompilerData& data, const std::string& compile_root_file,
                    OutputGuard& guard);

}  // namespace builder
