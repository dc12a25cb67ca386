// A gap buffer over storage it does not own: text before the gap at its own index,
// text after it at the top end of the storage. Knows nothing of editing.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ide {

class GapBuffer {
 public:
  // The text is the first length bytes of storage; the gap follows it.
  void Attach(uint8_t* storage, uint32_t capacity, uint32_t length) { Attach(storage, capacity, length, length); }
  // Takes back storage as an earlier attachment left it.
  void Attach(uint8_t* storage, uint32_t capacity, uint32_t length, uint32_t gap_start);

  uint8_t* Storage() const { return buffer_; }
  uint32_t Capacity() const { return buffer_size_; }
  uint32_t Length() const { return text_length_; }
  uint32_t GapStart() const { return gap_start_; }
  bool Full() const { return text_length_ == buffer_size_; }
  // Counts the changes to the text, so that what was computed from it can tell it is stale.
  uint64_t Version() const { return version_; }
  // The lowest position changed since the last call (the length when none was);
  // what is cached by position is good below it.
  uint32_t TakeChangedFrom() {
    uint32_t p = std::min(changed_from_, text_length_);
    changed_from_ = UINT32_MAX;
    return p;
  }

  // The character at logical position p; 0 at or past the end of the text.
  uint8_t At(uint32_t p) const {
    if (p >= text_length_) return 0;
    return p < gap_start_ ? buffer_[p] : buffer_[p + GapSize()];
  }
  // Moves the gap so that it starts at p.
  void MoveGap(uint32_t p);
  // Inserts b at p unless the buffer is full; returns whether it did.
  bool Insert(uint32_t p, uint8_t b);
  // Inserts the bytes at p, all of them or none when they do not fit.
  bool Insert(uint32_t p, std::string_view bytes);
  // Removes the characters start..end-1.
  void Delete(uint32_t start, uint32_t end);
  // The characters start..end-1.
  std::string Slice(uint32_t start, uint32_t end) const;
  // The position of the last b before p, or nothing.
  std::optional<uint32_t> FindBefore(uint32_t p, uint8_t b) const;
  // The position of the first b at or after p, or the length when there is none.
  uint32_t FindFrom(uint32_t p, uint8_t b) const;
  // How many times b occurs in start..end-1.
  uint32_t Count(uint32_t start, uint32_t end, uint8_t b) const;
  // Puts the gap at the end, so the text lies in one piece from index 0.
  const uint8_t* Contiguous() {
    MoveGap(text_length_);
    return buffer_;
  }

 private:
  uint32_t GapSize() const { return buffer_size_ - text_length_; }

  uint8_t* buffer_ = nullptr;
  uint32_t buffer_size_ = 0;
  uint32_t text_length_ = 0;
  uint32_t gap_start_ = 0;
  uint64_t version_ = 0;
  uint32_t changed_from_ = 0;
  void Changed(uint32_t p) {
    ++version_;
    changed_from_ = std::min(changed_from_, p);
  }
};

}  // namespace ide
