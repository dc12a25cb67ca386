// The output channel and the listing and documentation texts.
#pragma once

#include <cstdint>

namespace compiler {

struct OutputState {
  uint8_t* out_buffer;
  uint32_t out_limit;
  uint32_t out_length;
  bool keep;  // false: the text is only counted, against the same limit
};

void SetOutput(uint8_t* buffer, uint32_t limit, bool keep = true);
void OutChar(uint8_t c);
void OutCR();
void OutText(const char* text);
// A zero-terminated name held in a fixed slot; stops at the slot's end.
void OutName(const char* name, uint32_t slot_size);
void OutHex2(uint32_t value);
void OutHex5(uint32_t value);
void OutHex8(uint32_t value);
void OutDec(uint32_t value);
void ListSymbol(uint8_t type, uint32_t value);
void WriteListing();
void WriteDocumentation();

}  // namespace compiler
