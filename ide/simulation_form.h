// What "Run Top in Simulator" shows: how the run ended, how many bytecodes it
// took, and the pins that changed as waveforms over those bytecodes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/machine.h"

namespace ide {

struct PinWave {
  uint32_t pin;
  // The pin's level from each step on: '0', '1', or 'z' while it is no output.
  struct Change {
    uint64_t step;
    char level;
  };
  std::vector<Change> changes;
};

class TSimulationForm {
 public:
  // top_file: the file that was run; where: the source place of a failed run, ""
  // when not known.
  void FormActivate(const sim::RunOutcome& outcome, const std::string& top_file, const std::string& where);

  std::string caption;
  std::string file_label;
  std::string outcome_label;
  std::string steps_label;
  uint64_t end_step = 0;
  std::vector<PinWave> pins;  // only the pins whose level changed, by number
};

}  // namespace ide
