// Bitmap files read with QImage, for the platform's LoadBitmap.
#pragma once

#include <optional>
#include <string>

#include "platform.h"

namespace vorn_qt {

std::optional<ide::Bitmap> ReadBitmapFile(const std::string& path);

}  // namespace vorn_qt
