#include "ide/simulation_form.h"

#include "builder/files.h"
#include "sim/vcd.h"

namespace ide {

void TSimulationForm::FormActivate(const sim::RunOutcome& outcome, const std::string& top_file,
                                   const std::string& where) {
  caption = "Simulator - " + builder::FilePart(top_file);
  file_label = "Top file: " + top_file;
  switch (outcome.end) {
    case sim::RunEnd::returned:
      outcome_label = "Result: " + std::to_string(static_cast<int32_t>(outcome.value));
      break;
    case sim::RunEnd::aborted:
      outcome_label = "Aborted: " + std::to_string(static_cast<int32_t>(outcome.value));
      break;
    case sim::RunEnd::failed:
      outcome_label = "Stopped: " + (where.empty() ? "" : where + ": ") + outcome.message;
      break;
  }
  steps_label = "Bytecodes: " + std::to_string(outcome.steps);
  if (outcome.pins_cut) steps_label += " (pin changes cut after " + std::to_string(sim::kMaxPinChanges) + ")";
  end_step = outcome.steps;
  pins.clear();
  if (outcome.pins.empty()) return;
  for (uint32_t pin = 0; pin < sim::kPinCount; ++pin) {
    PinWave wave{pin, {{0, sim::PinLevel(outcome.pins.front(), pin)}}};
    for (const sim::PortState& state : outcome.pins) {
      char level = sim::PinLevel(state, pin);
      if (level == wave.changes.back().level) continue;
      // Several writes in one bytecode: the last one counts.
      if (wave.changes.back().step == state.step) wave.changes.pop_back();
      if (wave.changes.empty() || wave.changes.back().level != level) wave.changes.push_back({state.step, level});
    }
    if (wave.changes.size() > 1) pins.push_back(std::move(wave));
  }
}

}  // namespace ide
