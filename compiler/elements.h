// The element reader: the compiler's only access to the source text, and the
// parse operations built on it.
#pragma once

#include <array>
#include <cstdint>

namespace compiler {

struct Element {
  uint8_t type;
  uint32_t value;
  bool end_of_source;
};

struct ElementState {
  struct Saved {
    uint32_t position;
    uint8_t string_state;
  };
  uint32_t element_position;
  uint8_t string_state;  // 0 outside a string, 1 before a separator, 2 after one
  std::array<Saved, 4> back_ring;
  uint8_t back_index;
  std::array<char, 32> element_name;  // upper case, zero-terminated, room for suffix bytes
  uint32_t element_column;
  bool doc_copy;  // copy documentation comments to the output channel
  bool doc_seen;  // a documentation comment was skipped
};

inline constexpr uint32_t kMaxFilenameLength = 253;

struct Filename {
  std::array<char, 256> name;
  uint32_t length;
  uint32_t start;
  uint32_t finish;
};

void ResetElement();
Element GetElement();
void BackElement();
void ComputeColumn();
// False (end of source) when no designator of block n remains.
bool FindBlock(uint8_t block);

void ExpectLeft();
void ExpectRight();
void ExpectLeftB();
void ExpectRightB();
void ExpectComma();
void ExpectPound();
void ExpectColon();
void ExpectDot();
void ExpectDotDot();
void ExpectFrom();
void ExpectTo();
void ExpectEnd();

// True for "more", false for "done".
bool GetCommaOrRight();
bool GetCommaOrEnd();
bool GetStepOrEnd();
bool GetPipeOrEnd();

bool CheckLeft();
bool CheckLeftB();
bool CheckComma();
bool CheckPound();
bool CheckColon();
bool CheckDot();
bool CheckDotDot();
bool CheckAt();
bool CheckAtAt();
bool CheckInc();
bool CheckDec();
bool CheckEnd();

void GetFilename(Filename& out);

}  // namespace compiler
