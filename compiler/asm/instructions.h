// The instruction encoder: one assembly instruction line to its instruction
// long and the AUGS/AUGD prefixes that large immediates need.
#pragma once

#include "compiler/elements.h"

namespace compiler {

// True for a condition or an instruction, the two ways an instruction line starts.
bool IsInstructionStart(const Element& e);

// Reads the line after its first element, the condition or instruction name
// just read, through its end and appends the prefixes and the instruction long.
void AssembleInstruction(Element first);

}  // namespace compiler
