// The source index: where the block designators, FILE words and documentation
// comments of a source stand, learnt by the first read that goes through it.
//
// Invariant: token boundaries do not depend on the symbol table, so the marks
// a complete first read found are exactly the designators and FILE words that
// reading element by element from any earlier place would meet, in order. A
// skip to the next mark may stand in for reading every element up to it, when
// nothing is copied (documentation comments passed on the way are reported).
// The index describes one source text; a new text starts it afresh.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "compiler/element.h"
#include "compiler/elements.h"

namespace compiler {

inline constexpr uint32_t kMaxSourceMarks = 65536;

struct SourceMark {
  uint32_t before;  // where the read that returned it started
  uint32_t start;
  uint32_t finish;
  uint8_t type;  // type_block, type_file, or type_end for the end of the source
  uint8_t value;
};

struct SourceIndex {
  const uint8_t* source;  // the text it describes
  std::array<SourceMark, kMaxSourceMarks> marks;
  uint32_t mark_count;
  std::array<uint32_t, kMaxSourceMarks> doc_comments;  // start of each one
  uint32_t doc_comment_count;
  SourcePlace frontier;  // where the first read has got to
  SourceMark end;        // the end of the source, once the first read reached it
  bool recording;        // the running read extends the first one
  bool complete;
  bool overflow;  // too many marks: every read goes the long way
};

// A new source text: what was learnt about the last one no longer holds.
void ForgetSourceIndex();
void ForgetSourceIndexOfOtherText();

// Around every read: a read from the frontier extends the index.
void StartIndexedRead(SourcePlace from);
void IndexDocComment(uint32_t start);
void FinishIndexedRead(uint32_t before, Element e, uint32_t start, uint32_t finish, SourcePlace after);

struct NextMark {
  const SourceMark* mark;  // the end of the source when none is left
  bool doc_between;        // a documentation comment lies between
};
// The first mark at or after `from` (of the designator of `block` only, when
// given), or nothing when the index cannot tell.
std::optional<NextMark> FindNextMark(uint32_t from, std::optional<uint8_t> block);

}  // namespace compiler
