/*
 * Turns typed settings into line ends and rates, and line ends back into names and bytes. One
 * table serves both directions.
 */
#include "serial/monitor.h"

#include <charconv>

namespace serial {
namespace {

struct LineEndText {
  LineEnd line_end;
  std::string_view name;
  std::string_view bytes;
};

constexpr LineEndText kLineEndTexts[] = {
    {LineEnd::cr, "cr", "\r"}, {LineEnd::lf, "lf", "\n"}, {LineEnd::crlf, "crlf", "\r\n"}};

const LineEndText& TextOf(LineEnd line_end) {
  for (const LineEndText& text : kLineEndTexts)
    if (text.line_end == line_end) return text;
  // A value missing from the table counts as cr.
  return kLineEndTexts[0];
}

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Only the first text is folded to lower case, so the second must already be.
  for (size_t i = 0; i < a.size(); ++i)
    if ((a[i] | 0x20) != b[i]) return false;
  return true;
}

}  // namespace

std::optional<LineEnd> ParseLineEnd(std::string_view text) {
  for (const LineEndText& entry : kLineEndTexts)
    if (SameLetters(text, entry.name)) return entry.line_end;
  return std::nullopt;
}

std::string_view LineEndName(LineEnd line_end) { return TextOf(line_end).name; }

std::string_view LineEndBytes(LineEnd line_end) { return TextOf(line_end).bytes; }

std::optional<uint32_t> ParseBaud(std::string_view text) {
  uint32_t baud = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, baud);
  // Trailing characters, as in "9600x", leave stop short of the end; overflow arrives as an error.
  if (text.empty() || error != std::errc() || stop != end || baud == 0) return std::nullopt;
  return baud;
}

}  // namespace serial
