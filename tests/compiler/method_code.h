// Reads a compiled method's bytes back out of a finished object image.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/compiler/test_support.h"

namespace method_code {

using Bytes = std::vector<uint8_t>;

inline constexpr size_t kFileHeader = 4;

inline uint32_t BodyLong(const Bytes& obj, size_t body_offset) {
  size_t i = kFileHeader + body_offset;
  return obj[i] | obj[i + 1] << 8 | obj[i + 2] << 16 | uint32_t(obj[i + 3]) << 24;
}

// The code of method `number` (1 for the first PUB) up to the next method's
// code or the end of the object's own body, zero padding included.
inline Bytes MethodCode(const test_support::CompileRun& run, uint32_t number = 1) {
  Bytes obj = run.Obj();
  uint32_t header = BodyLong(obj, 0);
  uint32_t methods = ((header >> 16) & 0xFF) - 1;
  uint32_t start = BodyLong(obj, 4 * number) & 0xFFFFFF;
  uint32_t end = number < methods ? BodyLong(obj, 4 * (number + 1)) & 0xFFFFFF : (header & 0xFFFF) * 16;
  return Bytes(obj.begin() + kFileHeader + start, obj.begin() + kFileHeader + end);
}

inline std::string Hex(const Bytes& bytes) {
  std::string text;
  char byte[4];
  for (uint8_t b : bytes) {
    std::snprintf(byte, sizeof byte, "%02X ", b);
    text += byte;
  }
  return text;
}

// The method's code is `expected`, followed by nothing but padding.
inline ::testing::AssertionResult HasCode(const Bytes& code, const Bytes& expected) {
  bool match = code.size() >= expected.size() && std::equal(expected.begin(), expected.end(), code.begin());
  for (size_t i = expected.size(); match && i < code.size(); ++i) match = code[i] == 0;
  if (match) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "code " << Hex(code) << "\nwanted " << Hex(expected);
}

// Compiles a whole source and checks the first method's code.
inline ::testing::AssertionResult CompilesTo(const std::string& source, const Bytes& expected) {
  test_support::CompileRun run(source);
  if (!run.Both()) return ::testing::AssertionFailure() << run.Message() << " at \"" << run.Marked() << "\"";
  return HasCode(MethodCode(run), expected);
}

struct CodeCase {
  std::string source;
  Bytes code;
};

inline void ExpectCodes(const std::vector<CodeCase>& cases) {
  for (const CodeCase& c : cases) EXPECT_TRUE(CompilesTo(c.source, c.code)) << c.source;
}

}  // namespace method_code
