// What the ROM tools need of the desktop: the font bitmap, read and checked.
#pragma once

#include <string>

#include "ide/platform.h"
#include "rom/rom.h"

namespace ide {

// The bitmap file (found without regard to case) if it fits the font's glyph cells;
// otherwise the error is shown and the command aborts.
rom::Bitmap LoadFontBitmap(Platform& platform, const std::string& bitmap_file);

}  // namespace ide
