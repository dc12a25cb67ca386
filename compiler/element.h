// What the element reader returns for each element of the source.
#pragma once

#include <cstdint>

namespace compiler {

// Packed so that it comes back from GetElement in one register.
struct [[gnu::packed]] Element {
  uint8_t type;
  uint32_t value;
  bool end_of_source;
};

}  // namespace compiler
