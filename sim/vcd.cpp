/*
 * Turns the recorded port states of a run into value change dump text. The header declares one
 * wire per pin, then each state kept is compared with the one last written, so that a pin gets a
 * line only when its level differs. The cut and the closing time mark come after the states.
 */
#include "sim/vcd.h"

namespace sim {
namespace {

std::string PinId(uint32_t pin) { return "p" + std::to_string(pin); }

void AppendChange(std::string& text, char level, uint32_t pin) {
  text += level;
  text += PinId(pin);
  text += '\n';
}

}  // namespace

char PinLevel(const PortState& state, uint32_t pin) {
  // Without its direction bit a pin is not driven and its output bit is ignored: directions 0b01
  // with outputs 0b11 give '1' for pin 0 and 'z' for pin 1.
  if (!((state.directions >> pin) & 1)) return 'z';
  return (state.outputs >> pin) & 1 ? '1' : '0';
}

std::string PinsCutText(const RunOutcome& outcome) {
  return "pin changes cut after " + std::to_string(kMaxPinChanges) + " at bytecode " +
         std::to_string(outcome.pins_cut_step) + "; the pins after it are not traced";
}

std::string VcdText(const RunOutcome& outcome) {
  std::string text = "$comment vorn simulator: one time unit is one bytecode $end\n$timescale 1 ns $end\n";
  text += "$scope module pins $end\n";
  for (uint32_t pin = 0; pin < kPinCount; ++pin)
    text += "$var wire 1 " + PinId(pin) + " P" + std::to_string(pin) + " $end\n";
  text += "$upscope $end\n$enddefinitions $end\n";
  // Null until a first state is written, which therefore lists all pins.
  const PortState* shown = nullptr;
  for (size_t i = 0; i < outcome.pins.size(); ++i) {
    const PortState& state = outcome.pins[i];
    // Several writes within one bytecode (a move or fill) show as their last.
    if (i + 1 < outcome.pins.size() && outcome.pins[i + 1].step == state.step) continue;
    text += "#" + std::to_string(state.step) + "\n";
    if (!shown) text += "$dumpvars\n";
    for (uint32_t pin = 0; pin < kPinCount; ++pin)
      if (!shown || PinLevel(*shown, pin) != PinLevel(state, pin)) AppendChange(text, PinLevel(state, pin), pin);
    if (!shown) text += "$end\n";
    shown = &state;
  }
  uint64_t last_time = shown ? shown->step : 0;
  if (outcome.pins_cut) {
    // A cut in the step last shown adds no second time mark.
    if (outcome.pins_cut_step > last_time) text += "#" + std::to_string(last_time = outcome.pins_cut_step) + "\n";
    text += "$comment " + PinsCutText(outcome) + " $end\n";
    for (uint32_t pin = 0; pin < kPinCount; ++pin) AppendChange(text, 'x', pin);
  }
  if (!shown || outcome.steps > last_time) text += "#" + std::to_string(outcome.steps) + "\n";
  return text;
}

}  // namespace sim
