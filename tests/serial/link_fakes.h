// Stand-ins for the link's clock and display, where nothing may wait or be shown.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "serial/serial.h"

namespace link_fakes {

// Each reading of the clock moves it on by a millisecond.
class SteppingTicks : public serial::TickSource {
 public:
  uint64_t Milliseconds() override { return now_++; }

 private:
  uint64_t now_ = 0;
};

class NoDisplay : public serial::LinkDisplay {
 public:
  void ShowProgress(std::string_view) override {}
  void ShowStatus(std::string_view) override {}
  void HideProgress() override {}
  void ShowError(const std::string&) override {}
  void ShowInformation(const std::string&) override {}
};

}  // namespace link_fakes
