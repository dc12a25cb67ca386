// Bitmap files read with QImage, for the platform's LoadBitmap.
#pragma once

#include <optional>
#include <string>

#include "rom/rom.h"

namespace vorn_qt {

// No value for a file QImage cannot decode; throws builder::FileError for a file
// that cannot be read or whose pixel data is incomplete.
std::optional<rom::Bitmap> ReadBitmapFile(const std::string& path);

}  // namespace vorn_qt
