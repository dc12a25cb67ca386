#include "platform/qt/bitmap_qt.h"

#include <QFile>
#include <QImage>

namespace vorn_qt {

std::optional<rom::Bitmap> ReadBitmapFile(const std::string& path) {
  QImage image;
  if (!image.load(QFile::decodeName(path.c_str()))) return std::nullopt;
  rom::Bitmap bitmap{image.width(), image.height(), {}};
  bitmap.pixels.reserve(static_cast<size_t>(bitmap.width) * bitmap.height);
  for (int y = 0; y < bitmap.height; ++y)
    for (int x = 0; x < bitmap.width; ++x) bitmap.pixels.push_back(image.pixel(x, y) & RGB_MASK);
  return bitmap;
}

}  // namespace vorn_qt
