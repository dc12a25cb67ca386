// The host's error types: what a command raises when a file operation fails, and
// the silent abort that ends a command after its error has been shown.
#pragma once

#include <string>

namespace builder {

// A failed file operation; its message is the platform's: file name and strerror
// text, or the reason given where no error number says what is wrong.
struct FileError {
  std::string path;
  int error_number;
  const char* reason = nullptr;
  std::string Message() const;
};

// The silent abort that ends a command after its error has been shown.
struct CommandAbort {};

}  // namespace builder
