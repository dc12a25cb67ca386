// The changes made to the editor's text, to take back and do again. The form tells
// the history where each command starts and what each insertion and deletion did;
// the history groups them into steps and hands steps back to undo or redo.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace ide {

class UndoHistory {
 public:
  // The oldest steps go once either bound is passed; the newest step always stays.
  static constexpr size_t kMaxSteps = 1000;
  static constexpr size_t kMaxBytes = size_t{64} << 20;

  struct Caret {
    uint32_t cursor = 0;
    uint32_t mark = 0;
    uint8_t selection_flag = 0;
  };
  // At position, removed was taken out and then inserted put in.
  struct Edit {
    uint32_t position = 0;
    std::string removed;
    std::string inserted;
  };
  struct Step {
    std::vector<Edit> edits;
    Caret before;
    Caret after;
  };

  // A new or loaded text: nothing to take back, and this is the saved state.
  void Clear();
  // A command starts with the caret as it is; the changes it makes are one step.
  void Begin(const Caret& caret);
  // A typed character: a word goes on in the step that typing it began.
  void BeginTyping(const Caret& caret, uint8_t c);
  void Inserted(uint32_t position, uint8_t c);
  void Deleted(uint32_t position, std::string removed);

  bool CanUndo() const { return !done_.empty() || !current_.edits.empty(); }
  bool CanRedo() const { return !undone_.empty(); }
  // The step to take back, with the caret as it is now; its edits are to be reverted
  // last first, and the caret put back to its before. Null when there is none.
  const Step* Undo(const Caret& now);
  // The step to do again: its edits in order, then its after caret. Null when none.
  const Step* Redo();

  void MarkSaved(const Caret& caret);
  bool AtSavedState() const { return current_.edits.empty() && saved_depth_ == static_cast<long>(done_.size()); }
  size_t Bytes() const { return bytes_; }
  size_t Steps() const { return done_.size() + undone_.size() + (current_.edits.empty() ? 0 : 1); }

 private:
  void CloseStep(const Caret& caret);
  void ForgetUndone();
  void KeepWithinBounds();
  static size_t StepBytes(const Step& step);

  std::deque<Step> done_;
  std::vector<Step> undone_;  // the last undone at the back
  Step current_;              // being recorded
  bool typing_ = false;       // current_ holds typing, which the next character may continue
  uint8_t last_typed_ = 0;
  size_t bytes_ = 0;
  long saved_depth_ = 0;  // done steps at the saved state; -1 once that state is gone
};

}  // namespace ide
