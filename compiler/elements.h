// The element reader: the compiler's only access to the source text, and the
// parse operations built on it.
#pragma once

#include <array>
#include <cstdint>

namespace compiler {

// Packed so that it comes back from GetElement in one register.
struct [[gnu::packed]] Element {
  uint8_t type;
  uint32_t value;
  bool end_of_source;
};

// What the first complete read of a source found: where its block designators,
// FILE words and documentation comments stand. Token boundaries do not depend
// on the symbol table, so later reads can skip straight to the next of them.
inline constexpr uint32_t kMaxSourceMarks = 65536;

struct SourceMark {
  uint32_t before;  // where the read that returned it started
  uint32_t start;
  uint32_t finish;
  uint8_t type;  // type_block or type_file
  uint8_t value;
};

struct SourceIndex {
  const uint8_t* source;  // the text it describes
  std::array<SourceMark, kMaxSourceMarks> marks;
  uint32_t mark_count;
  std::array<uint32_t, kMaxSourceMarks> doc_comments;  // start of each one
  uint32_t doc_comment_count;
  uint32_t frontier;  // where the first read has got to
  uint8_t frontier_string_state;
  uint32_t end_before;  // where the read of the end of source started
  uint32_t end;         // offset of the terminating 0
  bool recording;       // the running read extends the first one
  bool complete;
  bool overflow;  // too many marks: every read goes the long way
};

struct ElementState {
  // A read saves where it started and what it found there, so that reading the
  // same place again after BackElement need not scan the text again.
  struct Saved {
    uint32_t position;
    uint8_t string_state;
    bool replayable;
    uint32_t symbol_generation;  // the table the element was looked up in
    Element element;
    uint32_t start;
    uint32_t finish;
    uint8_t string_state_after;
    bool names_it;  // the read left a name or operator in element_name
    bool saw_doc;
    std::array<char, 32> name;
  };
  uint32_t element_position;
  uint8_t string_state;  // 0 outside a string, 1 before a separator, 2 after one
  std::array<Saved, 4> back_ring;
  uint8_t back_index;
  std::array<char, 32> element_name;  // upper case, zero-terminated, room for suffix bytes
  bool name_written;                  // the running read wrote element_name
  uint32_t element_column;
  bool doc_copy;  // copy documentation comments to the output channel
  bool doc_seen;  // a documentation comment was skipped
  SourceIndex source_index;
};

inline constexpr uint32_t kMaxFilenameLength = 253;

struct Filename {
  std::array<char, 256> name;
  uint32_t length;
  uint32_t start;
  uint32_t finish;
};

// A new source text: what was learnt about the last one no longer holds.
void ForgetSourceIndex();
void ResetElement();
Element GetElement();
void BackElement();
void ComputeColumn();
// False (end of source) when no designator of block n remains.
bool FindBlock(uint8_t block);
// Skips to the next FILE word or block designator, or to the end of the source.
Element FindFileOrBlock();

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
