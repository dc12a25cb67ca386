// vornc --monitor: the serial line to standard output, standard input to the line.
#pragma once

#include <cstdint>
#include <string>

#include "serial/monitor.h"

namespace vornc {

struct MonitorOptions {
  std::string device;  // the path opened
  uint32_t baud = serial::kMonitorBaud;
  serial::LineEnd line_end = serial::LineEnd::cr;
};

// Copies what arrives to standard output as it arrives and sends standard input a
// line at a time with the chosen line end, until end of input or Ctrl+] typed on a
// terminal. A device that goes away is reported and opened again when it returns.
// The exit status: 0, or 1 when the device cannot be opened at the start.
int Monitor(const MonitorOptions& options);

}  // namespace vornc
