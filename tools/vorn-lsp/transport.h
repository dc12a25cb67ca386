// The protocol's framing: each message is a header of "Name: value" lines, an
// empty line, and a body of Content-Length bytes.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace lsp {

// Beyond these a message is refused (and its body skipped), so that no input can
// make the server hold unbounded memory.
inline constexpr size_t kMaxBodySize = 64 * 1024 * 1024;
inline constexpr size_t kMaxHeaderLine = 1024;

enum class ReadStatus { message, bad_header, too_large, end };

struct ReadResult {
  ReadStatus status;
  std::string body;  // the message, or what was wrong with the header
};

class MessageReader {
 public:
  // read fills up to count bytes and returns how many; 0 means the input has ended.
  using ReadFunction = std::function<size_t(char* bytes, size_t count)>;
  explicit MessageReader(ReadFunction read) : read_(std::move(read)) {}

  // The next message, or what went wrong; after a bad header reading goes on with
  // the next header.
  ReadResult Next();

 private:
  bool Fill();
  // One header line without its line end; false at the end of the input.
  bool ReadLine(std::string& line, bool& too_long);

  ReadFunction read_;
  std::string buffer_;
  size_t position_ = 0;
};

std::string Frame(std::string_view body);

// Writes a line to standard error only when it can go at once: an editor that
// never reads the server's errors must not stop the server when the pipe fills.
// Lines that would wait are dropped.
void Log(std::string_view line);

}  // namespace lsp
