// The kernel's termios2, whose rate is a number: it cannot share a file with
// <termios.h>, which declares another struct termios.
#include "platform/posix/line_rate.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace posix {

bool SetLineRate(int fd, uint32_t baud) {
  termios2 line;
  if (baud == 0 || ioctl(fd, TCGETS2, &line) != 0) return false;
  line.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
  line.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  line.c_ispeed = baud;
  line.c_ospeed = baud;
  return ioctl(fd, TCSETS2, &line) == 0 && LineRate(fd) == baud;
}

std::optional<uint32_t> LineRate(int fd) {
  termios2 line;
  if (ioctl(fd, TCGETS2, &line) != 0) return std::nullopt;
  return line.c_ospeed;
}

}  // namespace posix
