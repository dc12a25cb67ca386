// The pin trace of a run as a value change dump, the text format that waveform
// viewers read. Time counts bytecodes.
#pragma once

#include <string>

#include "sim/machine.h"

namespace sim {

// Level of pin p in a port state: '1' or '0' where it is an output, 'z' where not.
char PinLevel(const PortState& state, uint32_t pin);

// What a trace of a run whose pin changes were cut says of the cut.
std::string PinsCutText(const RunOutcome& outcome);

// The pins as wires P0 to P63, from step 0 to the end of the run. Past a cut the
// pins are unknown ('x'), with the cut said in a comment.
std::string VcdText(const RunOutcome& outcome);

}  // namespace sim
