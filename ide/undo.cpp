#include "ide/undo.h"

#include "builder/compile.h"  // IsWordChar, the words of the text

namespace ide {

void UndoHistory::Clear() {
  done_.clear();
  undone_.clear();
  current_ = {};
  typing_ = false;
  bytes_ = 0;
  saved_depth_ = 0;
}

void UndoHistory::Begin(const Caret& caret) {
  CloseStep(caret);
  current_.before = caret;
  typing_ = false;
}

// A word's characters go on in one step, and so do the spaces and signs that end
// it; a word character after those starts the next step.
void UndoHistory::BeginTyping(const Caret& caret, uint8_t c) {
  const bool selected = caret.selection_flag != 0 && caret.cursor != caret.mark;
  const bool goes_on = typing_ && !selected && !current_.edits.empty() &&
                       current_.edits.back().position + current_.edits.back().inserted.size() == caret.cursor &&
                       !(IsWordChar(c) && !IsWordChar(last_typed_));
  if (!goes_on) Begin(caret);
  typing_ = true;
  last_typed_ = c;
}

void UndoHistory::Inserted(uint32_t position, uint8_t c) {
  ForgetUndone();
  // What a command inserts where it last inserted or deleted belongs to that edit.
  if (!current_.edits.empty()) {
    Edit& last = current_.edits.back();
    if (last.position + last.inserted.size() == position) {
      last.inserted += static_cast<char>(c);
      ++bytes_;
      return;
    }
  }
  current_.edits.push_back({position, "", std::string(1, static_cast<char>(c))});
  ++bytes_;
}

void UndoHistory::Deleted(uint32_t position, std::string removed) {
  if (removed.empty()) return;
  ForgetUndone();
  bytes_ += removed.size();
  current_.edits.push_back({position, std::move(removed), ""});
}

const UndoHistory::Step* UndoHistory::Undo(const Caret& now) {
  CloseStep(now);
  if (done_.empty()) return nullptr;
  undone_.push_back(std::move(done_.back()));
  done_.pop_back();
  return &undone_.back();
}

const UndoHistory::Step* UndoHistory::Redo() {
  if (undone_.empty()) return nullptr;
  done_.push_back(std::move(undone_.back()));
  undone_.pop_back();
  return &done_.back();
}

void UndoHistory::MarkSaved(const Caret& caret) {
  CloseStep(caret);
  saved_depth_ = static_cast<long>(done_.size());
}

// The step recorded so far joins the done steps, ending with the caret given.
void UndoHistory::CloseStep(const Caret& caret) {
  if (current_.edits.empty()) return;
  current_.after = caret;
  done_.push_back(std::move(current_));
  current_ = {};
  current_.before = caret;
  typing_ = false;
  KeepWithinBounds();
}

// A new change after an undo: what was undone can no longer be done again.
void UndoHistory::ForgetUndone() {
  if (undone_.empty()) return;
  for (const Step& step : undone_) bytes_ -= StepBytes(step);
  undone_.clear();
  if (saved_depth_ > static_cast<long>(done_.size())) saved_depth_ = -1;
}

void UndoHistory::KeepWithinBounds() {
  while (done_.size() > 1 && (done_.size() + undone_.size() > kMaxSteps || bytes_ > kMaxBytes)) {
    bytes_ -= StepBytes(done_.front());
    done_.pop_front();
    saved_depth_ = saved_depth_ > 0 ? saved_depth_ - 1 : -1;
  }
}

size_t UndoHistory::StepBytes(const Step& step) {
  size_t bytes = 0;
  for (const Edit& edit : step.edits) bytes += edit.removed.size() + edit.inserted.size();
  return bytes;
}

}  // namespace ide
