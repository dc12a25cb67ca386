// The serial monitor's settings, shared by vornc --monitor and the editor's
// terminal window: the line ends a typed line is sent with, and the rates.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace serial {

// The rate a monitor opens the line at unless told otherwise.
inline constexpr uint32_t kMonitorBaud = 115200;
// The rates offered for choosing; any other positive rate the driver takes works too.
inline constexpr std::array<uint32_t, 14> kStandardRates = {1200,   2400,   4800,   9600,   19200,   38400,   57600,
                                                            115200, 230400, 460800, 921600, 1000000, 2000000, 3000000};
// A monitor that lost its device tries to open it again this often.
inline constexpr uint64_t kReopenIntervalMs = 500;

// What a sent line ends with: a carriage return alone by default, as the chip's
// serial programs read it.
enum class LineEnd { cr, lf, crlf };
inline constexpr std::array<LineEnd, 3> kLineEnds = {LineEnd::cr, LineEnd::lf, LineEnd::crlf};

// "cr", "lf" or "crlf" (any case).
std::optional<LineEnd> ParseLineEnd(std::string_view text);
std::string_view LineEndName(LineEnd line_end);
std::string_view LineEndBytes(LineEnd line_end);
// A rate in bits per second: decimal digits, above 0, at most 4 billion.
std::optional<uint32_t> ParseBaud(std::string_view text);

}  // namespace serial
