// The line rate of a terminal device, any rate the driver takes, not only the
// ones termios has a constant for.
#pragma once

#include <cstdint>
#include <optional>

namespace posix {

// Sets input and output to baud bits per second, leaving the other settings as
// they are; false when the driver refuses the rate or changes it.
bool SetLineRate(int fd, uint32_t baud);
// The output rate the line is set to, as the driver reports it.
std::optional<uint32_t> LineRate(int fd);

}  // namespace posix
