/*
 * Keeps a text in a block supplied by the caller, as two pieces with the free bytes, the gap,
 * between them. Positions count text only: p lies at buffer_[p] before gap_start_ and at buffer_[p
 * + GapSize()] from there on. Edits first move the gap to their position, while searching,
 * counting and slicing read both pieces and leave it in place. Edits and Attach then pass the
 * first affected position to Changed.
 */
#include "ide/gap_buffer.h"

#include <algorithm>
#include <cstring>

namespace ide {

void GapBuffer::Attach(uint8_t* storage, uint32_t capacity, uint32_t length, uint32_t gap_start) {
  buffer_ = storage;
  buffer_size_ = capacity;
  text_length_ = length;
  gap_start_ = gap_start;
  Changed(0);
}

void GapBuffer::MoveGap(uint32_t p) {
  // Only the bytes between the old and new gap positions move, and memmove is needed because
  // source and target may overlap. With the gap at 4 and 90 bytes wide, moving to 2 carries bytes
  // 2 and 3 to 92 and 93.
  if (p < gap_start_) std::memmove(buffer_ + p + GapSize(), buffer_ + p, gap_start_ - p);
  else if (p > gap_start_) std::memmove(buffer_ + gap_start_, buffer_ + gap_start_ + GapSize(), p - gap_start_);
  gap_start_ = p;
}

bool GapBuffer::Insert(uint32_t p, uint8_t b) {
  if (Full()) return false;
  MoveGap(p);
  buffer_[gap_start_++] = b;
  ++text_length_;
  Changed(p);
  return true;
}

bool GapBuffer::Insert(uint32_t p, std::string_view bytes) {
  // All or nothing: bytes that do not fit leave the text and the gap unchanged.
  if (bytes.size() > GapSize()) return false;
  MoveGap(p);
  std::memcpy(buffer_ + gap_start_, bytes.data(), bytes.size());
  gap_start_ += static_cast<uint32_t>(bytes.size());
  text_length_ += static_cast<uint32_t>(bytes.size());
  Changed(p);
  return true;
}

std::string GapBuffer::Slice(uint32_t start, uint32_t end) const {
  std::string slice;
  slice.reserve(end - start);
  const char* bytes = reinterpret_cast<const char*>(buffer_);
  if (start < gap_start_) slice.append(bytes + start, std::min(end, gap_start_) - start);
  // With the gap at 4, Slice(2, 7) takes 2 and 3 above and 4 to 6 here. Start must not exceed end.
  if (end > gap_start_) {
    uint32_t from = std::max(start, gap_start_);
    slice.append(bytes + from + GapSize(), end - from);
  }
  return slice;
}

// Searched a piece at a time, on each side of the gap.
std::optional<uint32_t> GapBuffer::FindBefore(uint32_t p, uint8_t b) const {
  if (p > gap_start_) {
    // The piece behind the gap is searched first because it holds the nearer matches; p itself is
    // excluded.
    const void* found = memrchr(buffer_ + gap_start_ + GapSize(), b, p - gap_start_);
    if (found) return static_cast<uint32_t>(static_cast<const uint8_t*>(found) - buffer_ - GapSize());
    p = gap_start_;
  }
  const void* found = memrchr(buffer_, b, p);
  if (!found) return std::nullopt;
  return static_cast<uint32_t>(static_cast<const uint8_t*>(found) - buffer_);
}

uint32_t GapBuffer::FindFrom(uint32_t p, uint8_t b) const {
  if (p < gap_start_) {
    const void* found = std::memchr(buffer_ + p, b, gap_start_ - p);
    if (found) return static_cast<uint32_t>(static_cast<const uint8_t*>(found) - buffer_);
    p = gap_start_;
  }
  // Here p may equal the text length, which searches nothing and returns that length, the result
  // for not found.
  const void* found = std::memchr(buffer_ + p + GapSize(), b, text_length_ - p);
  return found ? static_cast<uint32_t>(static_cast<const uint8_t*>(found) - buffer_ - GapSize()) : text_length_;
}

void GapBuffer::Delete(uint32_t start, uint32_t end) {
  MoveGap(start);
  // No bytes are erased: those deleted lie just behind the gap, and the shorter length widens the
  // gap over them.
  text_length_ -= end - start;
  Changed(start);
}

uint32_t GapBuffer::Count(uint32_t start, uint32_t end, uint8_t b) const {
  uint32_t count = 0;
  auto count_in = [&](const uint8_t* from, const uint8_t* to) {
    while (const void* found = from < to ? std::memchr(from, b, to - from) : nullptr) {
      ++count;
      from = static_cast<const uint8_t*>(found) + 1;
    }
  };
  if (start < gap_start_) count_in(buffer_ + start, buffer_ + std::min(end, gap_start_));
  if (end > gap_start_) count_in(buffer_ + std::max(start, gap_start_) + GapSize(), buffer_ + end + GapSize());
  return count;
}

}  // namespace ide
