#include "platform/qt/bitmap_qt.h"

#include <QByteArray>
#include <QImage>
#include <algorithm>
#include <cstdlib>

#include "builder/files.h"
#include "builder/images.h"

namespace vorn_qt {
namespace {

constexpr size_t kBmpFileHeaderSize = 14;
constexpr size_t kBmpCoreHeaderSize = 12;
constexpr size_t kBmpInfoHeaderSize = 40;
constexpr uint32_t kBmpRgb = 0;
constexpr uint32_t kBmpBitFields = 3;
constexpr uint32_t kBmpAlphaBitFields = 6;
constexpr char kIncompleteBitmap[] = "incomplete bitmap: the file ends before the pixel data its header declares";

const uint8_t* At(const QByteArray& bytes, size_t at) {
  return reinterpret_cast<const uint8_t*>(bytes.constData()) + at;
}

uint32_t Word(const QByteArray& bytes, size_t at) { return builder::LittleEndianWord(At(bytes, at)); }

uint32_t Long(const QByteArray& bytes, size_t at) { return builder::LittleEndianLong(At(bytes, at)); }

uint64_t Magnitude(uint32_t field) {
  return static_cast<uint64_t>(std::abs(static_cast<int64_t>(static_cast<int32_t>(field))));
}

// QImage decodes a BMP that ends early without complaint and leaves the pixels it
// never read as whatever the memory held, so a BMP must hold all the pixel data
// its headers declare. Other formats report their own truncation.
bool IsIncompleteBmp(const QByteArray& bytes) {
  if (!bytes.startsWith("BM")) return false;
  const size_t size = static_cast<size_t>(bytes.size());
  if (size < kBmpFileHeaderSize + kBmpCoreHeaderSize) return true;
  const uint32_t header_size = Long(bytes, 14);
  uint64_t width, height, bits, compression = kBmpRgb, declared = 0;
  if (header_size == kBmpCoreHeaderSize) {
    width = Word(bytes, 18);
    height = Word(bytes, 20);
    bits = Word(bytes, 24);
  } else {
    if (header_size < kBmpInfoHeaderSize || size < kBmpFileHeaderSize + kBmpInfoHeaderSize) return true;
    width = Magnitude(Long(bytes, 18));
    height = Magnitude(Long(bytes, 22));  // negative: a top-down bitmap
    bits = Word(bytes, 28);
    compression = Long(bytes, 30);
    declared = Long(bytes, 34);
  }
  const uint64_t available = size - std::min<uint64_t>(size, Long(bytes, 10));
  if (compression != kBmpRgb && compression != kBmpBitFields && compression != kBmpAlphaBitFields)
    return declared > available;  // compressed data has only its declared size
  // Rows are padded to whole longs.
  const uint64_t row = (bits * width + 31) / 32 * 4;
  return height > 0 && (row > available || row * height > available);
}

}  // namespace

std::optional<rom::Bitmap> ReadBitmapFile(const std::string& path) {
  builder::InputFile file(path);
  QByteArray bytes(static_cast<qsizetype>(file.Size()), '\0');
  file.ReadExactly(reinterpret_cast<uint8_t*>(bytes.data()), static_cast<size_t>(bytes.size()));
  if (IsIncompleteBmp(bytes)) throw builder::FileError{path, 0, kIncompleteBitmap};
  QImage image;
  if (!image.loadFromData(bytes)) return std::nullopt;
  rom::Bitmap bitmap{image.width(), image.height(), {}};
  bitmap.pixels.reserve(static_cast<size_t>(bitmap.width) * bitmap.height);
  for (int y = 0; y < bitmap.height; ++y)
    for (int x = 0; x < bitmap.width; ++x) bitmap.pixels.push_back(image.pixel(x, y) & RGB_MASK);
  return bitmap;
}

}  // namespace vorn_qt
