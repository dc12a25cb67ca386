// A document as the compiler reads it: 8-bit characters, lines ending in a carriage
// return alone; and the mapping between its offsets and protocol positions (lines
// and UTF-16 code units).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lsp {

struct Position {
  uint32_t line = 0;
  uint32_t character = 0;
};

class SourceText {
 public:
  SourceText() : SourceText(std::vector<uint8_t>{}) {}
  // The editor's text as the protocol sends it, in UTF-8. Characters up to 255 become
  // their byte; any other becomes kForeignCharacter, which the compiler refuses
  // outside comments and strings, so no position moves.
  static SourceText FromUtf8(std::string_view text);
  // Editor text as builder::StripLinefeeds leaves a file: one character per byte.
  static SourceText FromBytes(std::vector<uint8_t> bytes);

  // Zero-terminated, as the compiler wants it.
  const uint8_t* Data() const { return bytes_.data(); }
  uint32_t Size() const { return static_cast<uint32_t>(bytes_.size() - 1); }
  std::string_view View() const { return {reinterpret_cast<const char*>(bytes_.data()), Size()}; }
  uint8_t operator[](uint32_t offset) const { return bytes_[offset]; }

  // The text with the characters from start to finish replaced by insert's.
  SourceText Replaced(uint32_t start, uint32_t finish, const SourceText& insert) const;

  Position PositionOf(uint32_t offset) const;
  // Positions past the end of a line or of the text are clamped to it.
  uint32_t OffsetOf(Position position) const;
  uint32_t LineStart(uint32_t line) const;
  uint32_t LineCount() const { return static_cast<uint32_t>(line_starts_.size()); }

  static constexpr uint8_t kForeignCharacter = 0x7F;

 private:
  explicit SourceText(std::vector<uint8_t> bytes, std::vector<uint32_t> wide = {});
  uint32_t LineOf(uint32_t offset) const;
  uint32_t WideBefore(uint32_t offset) const;

  std::vector<uint8_t> bytes_;
  std::vector<uint32_t> line_starts_;
  // Offsets of the characters that take two UTF-16 units (beyond the basic plane).
  std::vector<uint32_t> wide_;
};

// Bytes 128..255 of the source are the characters U+0080..U+00FF.
std::string Latin1ToUtf8(std::string_view bytes);

}  // namespace lsp
