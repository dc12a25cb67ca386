/*
 * Turns editor text into the compiler's 8-bit form and maps offsets in it to lines and UTF-16
 * columns and back. Every way of making a text ends in the private constructor, which adds the
 * terminator and finds the line starts, so Replaced builds a new object instead of patching
 * tables. The lookups are binary searches, so line_starts_ and wide_ must stay ascending.
 */
#include "tools/vorn-lsp/source_text.h"

#include <algorithm>

#include "compiler/compiler.h"

namespace lsp {
namespace {

constexpr uint8_t kLf = 10;

// The length of the UTF-8 sequence that starts with lead, 1 for a stray byte.
uint32_t SequenceLength(uint8_t lead) {
  // 0xF5 and above fail here and fall to the next test, which gives them 1; 0xC0 and 0xC1 could
  // only start overlong forms and also count as stray.
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC2) return 2;
  return 1;
}

}  // namespace

SourceText::SourceText(std::vector<uint8_t> bytes, std::vector<uint32_t> wide)
    : bytes_(std::move(bytes)), wide_(std::move(wide)) {
  bytes_.push_back(0);
  line_starts_.push_back(0);
  // The bound leaves out the terminator. A text that ends in a carriage return gets a last, empty
  // line starting at Size().
  for (uint32_t i = 0; i + 1 < bytes_.size(); ++i)
    if (bytes_[i] == kCr) line_starts_.push_back(i + 1);
}

SourceText SourceText::FromUtf8(std::string_view text) {
  std::vector<uint8_t> bytes;
  std::vector<uint32_t> wide;
  bytes.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    uint8_t lead = static_cast<uint8_t>(text[i]);
    uint32_t length = SequenceLength(lead);
    bool complete = i + length <= text.size();
    for (uint32_t k = 1; complete && k < length; ++k) complete = (static_cast<uint8_t>(text[i + k]) & 0xC0) == 0x80;
    if (lead < 0x80 || !complete || length == 1) {
      // A line feed ends a line unless it completes a CR LF; a NUL would end the source.
      if (lead == kLf) {
        // After a carriage return nothing is added, because that byte has already ended the line.
        if (i == 0 || text[i - 1] != '\r') bytes.push_back(kCr);
      } else {
        bytes.push_back(lead == 0 ? ' ' : lead < 0x80 ? lead : kForeignCharacter);
      }
      ++i;
      continue;
    }
    // The shift leaves the lead's payload bits: for C3 A9 the mask is 0x1F, giving 3, and the next
    // byte makes 3 << 6 | 0x29 = 0xE9.
    uint32_t code = lead & (0x7F >> length);
    for (uint32_t k = 1; k < length; ++k) code = code << 6 | (static_cast<uint8_t>(text[i + k]) & 0x3F);
    if (code > 0xFFFF) wide.push_back(static_cast<uint32_t>(bytes.size()));
    bytes.push_back(code <= 0xFF ? static_cast<uint8_t>(code) : kForeignCharacter);
    i += length;
  }
  return SourceText(std::move(bytes), std::move(wide));
}

SourceText SourceText::Replaced(uint32_t start, uint32_t finish, const SourceText& insert) const {
  start = std::min(start, Size());
  finish = std::clamp(finish, start, Size());
  std::vector<uint8_t> bytes;
  bytes.reserve(Size() - (finish - start) + insert.Size());
  bytes.insert(bytes.end(), bytes_.begin(), bytes_.begin() + start);
  bytes.insert(bytes.end(), insert.bytes_.begin(), insert.bytes_.end() - 1);
  bytes.insert(bytes.end(), bytes_.begin() + finish, bytes_.end() - 1);
  std::vector<uint32_t> wide;
  for (uint32_t at : wide_)
    if (at < start) wide.push_back(at);
  for (uint32_t at : insert.wide_) wide.push_back(at + start);
  // With start 2, finish 5 and one character inserted, a wide character at 7 moves to 5. Kept
  // head, insert, then shifted tail leaves the offsets ascending.
  for (uint32_t at : wide_)
    if (at >= finish) wide.push_back(at - finish + start + insert.Size());
  return SourceText(std::move(bytes), std::move(wide));
}

SourceText SourceText::FromBytes(std::vector<uint8_t> bytes) { return SourceText(std::move(bytes)); }

uint32_t SourceText::LineOf(uint32_t offset) const {
  return static_cast<uint32_t>(std::upper_bound(line_starts_.begin(), line_starts_.end(), offset) -
                               line_starts_.begin()) -
         1;
}

uint32_t SourceText::WideBefore(uint32_t offset) const {
  return static_cast<uint32_t>(std::lower_bound(wide_.begin(), wide_.end(), offset) - wide_.begin());
}

uint32_t SourceText::LineStart(uint32_t line) const { return line < line_starts_.size() ? line_starts_[line] : Size(); }

Position SourceText::PositionOf(uint32_t offset) const {
  offset = std::min(offset, Size());
  uint32_t line = LineOf(offset);
  uint32_t start = line_starts_[line];
  return {line, offset - start + WideBefore(offset) - WideBefore(start)};
}

uint32_t SourceText::OffsetOf(Position position) const {
  if (position.line >= line_starts_.size()) return Size();
  uint32_t offset = line_starts_[position.line];
  uint32_t units = 0;
  auto wide = std::lower_bound(wide_.begin(), wide_.end(), offset);
  while (offset < Size() && bytes_[offset] != kCr) {
    uint32_t width = wide != wide_.end() && *wide == offset ? 2 : 1;
    // A position between the two units of a wide character stays in front of it.
    if (units + width > position.character) break;
    units += width;
    if (width == 2) ++wide;
    ++offset;
  }
  return offset;
}

std::string Latin1ToUtf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (char c : bytes) {
    uint8_t byte = static_cast<uint8_t>(c);
    if (byte < 0x80) {
      text += c;
    } else {
      text += static_cast<char>(0xC0 | byte >> 6);
      text += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return text;
}

}  // namespace lsp
