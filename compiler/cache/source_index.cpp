// The source index, filled in by the reads that extend the first one.
#include "compiler/cache/source_index.h"

#include <algorithm>

#include "compiler/cache/caches.h"
#include "compiler/compiler.h"
#include "compiler/state.h"
#include "compiler/types.h"

namespace compiler {
namespace {

// Collects marks while the source is first read through, and afterwards answers searches for the
// next one. StartIndexedRead and FinishIndexedRead bracket each read, with IndexDocComment called
// in between. Only a read that starts at the frontier records anything and moves the frontier on.
// FindNextMark answers once the end of the source has been recorded and no array has overflowed.
SourceIndex& Index() { return State().source_index; }

void AddMark(const SourceMark& mark) {
  SourceIndex& index = Index();
  if (index.mark_count == kMaxSourceMarks) {
    index.overflow = true;
    return;
  }
  index.marks[index.mark_count++] = mark;
}

}  // namespace

void ForgetSourceIndex() {
  SourceIndex& index = Index();
  index.mark_count = 0;
  index.doc_comment_count = 0;
  index.frontier = {0, 0};
  index.recording = false;
  index.complete = false;
  index.overflow = false;
  // The text is known by its address alone, so new text placed in the same buffer needs an
  // explicit ForgetSourceIndex, as RunPass1 does.
  index.source = Data().Source;
}

void ForgetSourceIndexOfOtherText() {
  if (Index().source != Data().Source) ForgetSourceIndex();
}

void StartIndexedRead(SourcePlace from) {
  SourceIndex& index = Index();
  // Rereading earlier text fails this test, which keeps repeated reads from entering their marks
  // twice.
  index.recording =
      !index.complete && from.position == index.frontier.position && from.string_state == index.frontier.string_state;
}

void IndexDocComment(uint32_t start) {
  SourceIndex& index = Index();
  if (!index.recording) return;
  if (index.doc_comment_count == kMaxSourceMarks) {
    index.overflow = true;
    return;
  }
  index.doc_comments[index.doc_comment_count++] = start;
}

void FinishIndexedRead(uint32_t before, Element e, uint32_t start, uint32_t finish, SourcePlace after) {
  SourceIndex& index = Index();
  if (!index.recording) return;
  index.recording = false;
  SourceMark mark{before, start, finish, e.type, static_cast<uint8_t>(e.value)};
  if (e.type == type_block || e.type == type_file) AddMark(mark);
  index.frontier = after;
  if (e.end_of_source) {
    // The end has its own field, so it takes no slot in `marks` and is there even when no mark was
    // found.
    index.end = mark;
    index.complete = true;
  }
}

std::optional<NextMark> FindNextMark(uint32_t from, std::optional<uint8_t> block) {
  const SourceIndex& index = Index();
  if (!Caches().source_index || !index.complete || index.overflow) return std::nullopt;
  auto first = index.marks.begin();
  auto last = first + index.mark_count;
  // Binary search relies on the marks being in ascending order. With marks starting at 0, 40 and
  // 90, a search from 41 gives 90, while one from 40 gives 40 itself.
  auto mark = std::lower_bound(first, last, from, [](const SourceMark& m, uint32_t pos) { return m.start < pos; });
  mark = std::find_if(mark, last,
                      [block](const SourceMark& m) { return !block || (m.type == type_block && m.value == *block); });
  const SourceMark& found = mark == last ? index.end : *mark;
  auto docs = index.doc_comments.begin();
  auto doc = std::lower_bound(docs, docs + index.doc_comment_count, from);
  // With the found mark at 90 and a comment at 60, a search from 41 reports it and one from 61
  // does not.
  bool doc_between = doc != docs + index.doc_comment_count && *doc < found.start;
  return NextMark{&found, doc_between};
}

}  // namespace compiler
