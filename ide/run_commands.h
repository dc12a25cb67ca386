// What the Run menu's downloads need besides the dialogs: the desktop's tick
// counter as the serial link's clock, and the loader key.
#pragma once

#include <cstdint>
#include <string>

#include "ide/platform.h"
#include "serial/hmac.h"
#include "serial/serial.h"

namespace ide {

class PlatformTicks : public serial::TickSource {
 public:
  explicit PlatformTicks(Platform& platform) : platform_(platform) {}
  uint64_t Milliseconds() override;

 private:
  Platform& platform_;
  uint32_t last_ = 0;
  uint64_t wraps_ = 0;
};

// Set once when the main window is created.
serial::LoaderKey StartUpLoaderKey();

// The caption of the port item, naming the port the downloads start from.
std::string ChangePortCaption(const serial::SerialLink& link);

}  // namespace ide
