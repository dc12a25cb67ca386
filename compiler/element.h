// What the element reader returns for each element of the source.
#pragma once

#include <cstdint>

namespace compiler {

// Eight aligned bytes, so that it comes back from GetElement in one register.
struct Element {
  Element() = default;
  constexpr Element(uint8_t type, uint32_t value, bool end_of_source = false)
      : value(value), type(type), end_of_source(end_of_source) {}

  uint32_t value;
  uint8_t type;
  bool end_of_source;
};

}  // namespace compiler
