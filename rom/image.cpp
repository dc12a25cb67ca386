/*
 * Lays a compiled booter over a zeroed background and saves the start of the image as the ROM
 * file, so ROM bytes the object does not reach are 0.
 */
#include <algorithm>
#include <vector>

#include "builder/files.h"
#include "rom/rom.h"

namespace rom {

void InstallBackground(builder::ImageBuffer& image) { std::fill_n(image.begin(), kBackgroundSize, 0); }

void InstallObj(builder::ImageBuffer& image, const std::string& obj_file, uint32_t offset) {
  std::vector<uint8_t> read_buffer(kObjectReadBufferSize);
  size_t size = builder::ReadFileInto(obj_file, read_buffer.data(), read_buffer.size());
  // An offset at or past the end of the file copies nothing.
  if (offset < size) std::copy(read_buffer.begin() + offset, read_buffer.begin() + size, image.begin() + offset);
}

void ComposeROM(builder::ImageBuffer& image, const std::string& booter_obj, const std::string& rom_file) {
  InstallBackground(image);
  InstallObj(image, booter_obj, 0);
  builder::SaveFile(rom_file, image.data(), kRomSize);
}

}  // namespace rom
