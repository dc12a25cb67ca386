/*
 * Lays a compiled object out in the caller's image buffer: alone at address 0, for the raw and
 * loader forms, or behind the interpreter table with the table's header longs filled in. The forms
 * that also write a .BIN compose the image first and then hand it to the guard, so when the guard
 * throws, the buffer already holds the new layout.
 */
#include "builder/images.h"

#include <algorithm>
#include <cstring>

#include "builder/files.h"
#include "builder/output_guard.h"

namespace builder {
namespace {

// Made from the unit that the ROM tools' Compose Interpreter writes (see data/).
constexpr uint8_t kInterpreterBytes[] = {
#include "builder/data/interpreter_table.inc"
};
static_assert(sizeof(kInterpreterBytes) == kInterpreterTableSize, "the table covers 0x0E80..0x221F");
static_assert(kInterpreterBytes[kInterpreterTableSize - 1] == 0, "the table ends in its closing 0");

constexpr uint32_t kBodyOffset = 4;
constexpr uint32_t kFirstMethodEntryOffset = 8;

void StoreLong(ImageBuffer& image, uint32_t address, uint32_t value) {
  for (int i = 0; i < 4; ++i) image[address + i] = static_cast<uint8_t>(value >> (8 * i));
}

void CopyObject(ImageBuffer& image, const CompilerData& data) {
  std::memcpy(image.data(), data.Obj, std::min(data.ObjLength, kImageSize));
}

}  // namespace

std::string BinFile(const std::string& compile_root_file) { return ChangeExt(compile_root_file, "BIN"); }

const std::array<uint8_t, kInterpreterTableSize> kInterpreterTable = std::to_array(kInterpreterBytes);

void ComposeRAMLoader(ImageBuffer& image, const CompilerData& data, const std::string& compile_root_file,
                      OutputGuard& guard) {
  // Only the 2,048 bytes that are saved get cleared; beyond them the buffer keeps its old content
  // except where a longer object covers it.
  std::fill_n(image.begin(), kLoaderImageSize, 0);
  CopyObject(image, data);
  guard.Save(BinFile(compile_root_file), image.data(), kLoaderImageSize);
}

void ComposeRAMRaw(ImageBuffer& image, const CompilerData& data) {
  image.fill(0);
  CopyObject(image, data);
}

void ComposeLumoImage(ImageBuffer& image, const CompilerData& data) {
  // The word counts units of 16 bytes, so it can describe up to 1,048,560 bytes, more than the
  // image holds; the copy below is therefore bounded.
  uint32_t code_length = 16 * LittleEndianWord(data.Obj + 2);
  uint32_t method_entry = LittleEndianLong(data.Obj + kFirstMethodEntryOffset);
  image.fill(0);
  std::copy(kInterpreterTable.begin(), kInterpreterTable.end(), image.begin() + kInterpreterStart);
  // These longs overwrite the placeholders, so they must follow the table copy. With a length word
  // of 3 and a method entry of 0x02000010 they become 0x2220 + 48 = 0x2250, 0x2220, 0x2230 and 255
  // - 2 = 253.
  StoreLong(image, kInterpreterStart, kObjectStart + code_length);
  StoreLong(image, kInterpreterStart + 4, kObjectStart);
  StoreLong(image, kInterpreterStart + 8, kObjectStart + (method_entry & 0x1FFFF));
  StoreLong(image, kInterpreterStart + 12, 255 - (method_entry >> 24));
  // The compile's memory limit keeps the code far below both buffers' ends.
  uint32_t copied = std::min({code_length, kImageSize - kObjectStart, kObjCapacity - kBodyOffset});
  std::memcpy(image.data() + kObjectStart, data.Obj + kBodyOffset, copied);
}

void ComposeRAMLumo(ImageBuffer& image, const CompilerData& data, const std::string& compile_root_file,
                    OutputGuard& guard) {
  ComposeLumoImage(image, data);
  guard.Save(BinFile(compile_root_file), image.data(), kImageSize);
}

}  // namespace builder
