/*
 * Splits a byte stream into protocol messages, frames outgoing ones and writes log lines without
 * waiting. Next gathers a header through ReadLine, then takes the body from the same buffer; both
 * call Fill once position_ has reached the buffer's end. Bytes behind a message stay buffered for
 * the next call, so one reader must serve the whole stream.
 */
#include "tools/vorn-lsp/transport.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cctype>
#include <charconv>
#include <optional>

namespace lsp {
namespace {

constexpr size_t kReadChunk = 65536;
constexpr std::string_view kContentLength = "content-length";

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool IsContentLength(std::string_view name) {
  return name.size() == kContentLength.size() &&
         std::equal(name.begin(), name.end(), kContentLength.begin(),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

}  // namespace

bool MessageReader::Fill() {
  // Drops the consumed bytes, so that the buffer does not grow with the stream. Offsets into
  // buffer_ taken before this call no longer hold; ReadLine searches again from position_.
  if (position_ > 0) {
    buffer_.erase(0, position_);
    position_ = 0;
  }
  size_t old_size = buffer_.size();
  buffer_.resize(old_size + kReadChunk);
  size_t got = read_(buffer_.data() + old_size, kReadChunk);
  buffer_.resize(old_size + got);
  return got > 0;
}

bool MessageReader::ReadLine(std::string& line, bool& too_long) {
  line.clear();
  for (;;) {
    size_t end = buffer_.find('\n', position_);
    size_t available = (end == std::string::npos ? buffer_.size() : end) - position_;
    if (line.size() < kMaxHeaderLine) line.append(buffer_, position_, std::min(available, kMaxHeaderLine));
    // The flag is set here and never cleared, so one long line spoils the whole header. The
    // carriage return counts: 1023 bytes before the line feed pass, 1024 do not.
    if (available > kMaxHeaderLine || line.size() >= kMaxHeaderLine) too_long = true;
    if (end != std::string::npos) {
      position_ = end + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return true;
    }
    position_ = buffer_.size();
    if (!Fill()) return false;
  }
}

ReadResult MessageReader::Next() {
  std::string line;
  bool too_long = false;
  bool any_line = false;
  std::string problem;
  std::optional<size_t> length;
  for (;;) {
    if (!ReadLine(line, too_long)) return {ReadStatus::end, {}};
    if (line.empty()) {
      if (!any_line) continue;  // stray line ends between messages
      break;
    }
    any_line = true;
    size_t colon = line.find(':');
    if (colon == std::string::npos) {
      problem = "header line without a colon";
      continue;
    }
    if (!IsContentLength(Trim(std::string_view(line).substr(0, colon)))) continue;
    std::string_view value = Trim(std::string_view(line).substr(colon + 1));
    size_t parsed = 0;
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), parsed);
    // The whole value must be digits: "12x" stops early, while an empty value, "-5" or a number
    // too big for size_t gives an error.
    if (error != std::errc{} || end != value.data() + value.size()) {
      problem = "Content-Length is not a number";
      continue;
    }
    length = parsed;
  }
  if (too_long) problem = "header line too long";
  // Without a length the body's extent is unknown, so nothing is skipped and the next call reads
  // on right after the empty line.
  if (!length) return {ReadStatus::bad_header, problem.empty() ? "no Content-Length" : problem};
  // A bad line beside a good Content-Length still has its body behind it: it is
  // skipped, so that the next header is read where it starts.
  bool too_large = *length > kMaxBodySize;
  bool keep = !too_large && problem.empty();
  std::string body;
  size_t remaining = *length;
  while (remaining > 0) {
    // Input that ends inside a body counts as the end; the part already read is dropped.
    if (position_ == buffer_.size() && !Fill()) return {ReadStatus::end, {}};
    size_t take = std::min(remaining, buffer_.size() - position_);
    if (keep) body.append(buffer_, position_, take);
    position_ += take;
    remaining -= take;
  }
  if (!problem.empty()) return {ReadStatus::bad_header, problem};
  if (too_large) return {ReadStatus::too_large, "message body above " + std::to_string(kMaxBodySize) + " bytes"};
  return {ReadStatus::message, std::move(body)};
}

std::string Frame(std::string_view body) {
  // The length counts bytes, not characters, as Next reads it.
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

void Log(std::string_view line) {
  // Up to PIPE_BUF bytes go into a pipe whole or not at all.
  std::string text = std::string(line.substr(0, PIPE_BUF - 1)) + "\n";
  pollfd target{STDERR_FILENO, POLLOUT, 0};
  // The timeout of 0 makes poll answer at once; an error state without POLLOUT also drops the
  // line.
  if (poll(&target, 1, 0) != 1 || !(target.revents & POLLOUT)) return;
  [[maybe_unused]] ssize_t written = write(STDERR_FILENO, text.data(), text.size());
}

}  // namespace lsp
