// An editor stand-in that keeps what the ROM tools write, and a platform with
// bitmaps, made up or read from files.
#pragma once

#include <string>
#include <vector>

#include "platform/qt/bitmap_qt.h"
#include "rom/rom.h"
#include "tests/ide/editor_support.h"

namespace rom_test {

class RecordingWriter : public rom::TextWriter {
 public:
  void EditInsert(uint8_t c) override { text += static_cast<char>(c); }
  // The text cut at each carriage return; the part after the last one is a line too.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines(1);
    for (char c : text) {
      if (c == '\r') lines.emplace_back();
      else lines.back() += c;
    }
    return lines;
  }
  std::string text;
};

// An image with long number n set to value.
inline void SetLong(builder::ImageBuffer& image, uint32_t number, uint32_t value) {
  for (int i = 0; i < 4; ++i) image[4 * number + i] = static_cast<uint8_t>(value >> (8 * i));
}

constexpr int kFontWidth = 288;
constexpr int kFontHeight = 52;
constexpr uint32_t kWhite = 0xFFFFFF;

class BitmapPlatform : public editor_test::ScriptedPlatform {
 public:
  std::optional<rom::Bitmap> LoadBitmap(const std::string& path) override {
    loaded = path;
    return read_file ? vorn_qt::ReadBitmapFile(path) : bitmap;
  }
  std::optional<rom::Bitmap> bitmap =
      rom::Bitmap{kFontWidth, kFontHeight, std::vector<uint32_t>(kFontWidth* kFontHeight, kWhite)};
  bool read_file = false;
  std::string loaded;
};

}  // namespace rom_test
