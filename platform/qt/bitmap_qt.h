// Bitmap files read with QImage, for the platform's LoadBitmap.
#pragma once

#include <optional>
#include <string>

#include "rom/rom.h"

namespace vorn_qt {

std::optional<rom::Bitmap> ReadBitmapFile(const std::string& path);

}  // namespace vorn_qt
