// The cursor-based editing operations over the gap buffer, the selection and the
// clipboard.
#include <algorithm>
#include <optional>
#include <utility>

#include "ide/editor_form.h"

namespace ide {

// Moves a cursor through text whose lines end in CR, and inserts, deletes, selects, copies and
// pastes there. EditInsert and EditDelete change the buffer and log the change in history; undo
// and redo later replay logged steps on the buffer directly. A selection is the range between mark
// and cursor, in either order, while selection_flag is not zero. An insert the buffer refuses
// leaves cursor, history and modified as they were.
void TEditorForm::EditInsert(uint8_t b) {
  if (!text.Insert(cursor, b)) return;
  history.Inserted(cursor, b);
  ++cursor;
  modified = true;
  if (!undo_item_->enabled || redo_item_->enabled) UpdateUndoItems();
}

void TEditorForm::EditInsertString(std::string_view s) {
  for (char c : s) EditInsert(static_cast<uint8_t>(c));
}

void TEditorForm::EditDelete(uint32_t start, uint32_t end) {
  // The bytes must reach history before text.Delete removes them, or undo would have nothing to
  // put back.
  history.Deleted(start, text.Slice(start, end));
  if (!undo_item_->enabled || redo_item_->enabled) UpdateUndoItems();
  cursor = start;
  text.Delete(start, end);
  selection_flag = 0;
  modified = true;
}

bool TEditorForm::GoLeft() {
  if (cursor == 0) return false;
  --cursor;
  return true;
}

bool TEditorForm::GoRight() {
  if (cursor >= text.Length()) return false;
  ++cursor;
  return true;
}

// Searching only before p keeps a cursor that stands on a CR on its own line. In "ab", CR, "cd", p
// = 4 finds the CR at 2 and gives 3, while p = 2 finds none and gives 0.
uint32_t TEditorForm::LineStartFrom(uint32_t p) const {
  const std::optional<uint32_t> cr = text.FindBefore(p, kCr);
  return cr ? *cr + 1 : 0;
}

// False when no CR stands before the cursor.
bool TEditorForm::GoHome() {
  const bool after_cr = text.FindBefore(cursor, kCr).has_value();
  cursor = LineStartFrom(cursor);
  return after_cr;
}

void TEditorForm::GoEnd() { cursor = LineEndFrom(cursor); }

void TEditorForm::GoUp() {
  GoHome();
  GoLeft();
  GoHome();
}

// On the last line GoEnd stops at the end of the text and GoRight fails, so the cursor ends at the
// start of that same line.
void TEditorForm::GoDown() {
  GoEnd();
  GoRight();
  GoHome();
}

// An open selection keeps its anchor. The value 2 outlives one DecFlags call (2 to 1) and falls at
// the second (1 to 0), so a selection lasts only while SetMark renews it.
void TEditorForm::SetMark() {
  if (selection_flag == 0) mark = cursor;
  selection_flag = 2;
}

void TEditorForm::DecFlags() {
  selection_flag >>= 1;
  column_flag >>= 1;
}

void TEditorForm::ResetColumn() {
  horizontal_scroll = 0;
  column_flag = 0;
}

int TEditorForm::GetColumn() {
  uint32_t remembered = cursor;
  GoHome();
  int column = 0;
  while (cursor != remembered) {
    uint8_t c = EditRead();
    GoRight();
    column = NextColumn(column, c);
  }
  return column;
}

void TEditorForm::MatchColumn() {
  GoHome();
  int column = 0;
  while (column < remembered_column) {
    uint8_t c = EditRead();
    if (c == kCr) break;
    // Past the end of the text the column counts on and the cursor stays.
    if (!GoRight()) {
      column = remembered_column;
      break;
    }
    column = NextColumn(column, c);
  }
  // A byte wider than one column can carry the count past the target, say from 3 to 8 with 5
  // remembered. The cursor then steps back to stand before that byte.
  if (remembered_column < column) GoLeft();
}

// On success mark and cursor enclose the word and selection_flag is left alone; on false neither
// has moved.
bool TEditorForm::IsWord() {
  if (!IsWordChar(EditRead())) return false;
  while (GoLeft()) {
    if (!IsWordChar(EditRead())) {
      GoRight();
      break;
    }
  }
  mark = cursor;
  while (IsWordChar(EditRead()) && GoRight()) {
  }
  return true;
}

bool TEditorForm::IsSelection() const { return selection_flag != 0 && cursor != mark; }

bool TEditorForm::GetSelection(uint32_t& start, uint32_t& end) const {
  start = std::min(cursor, mark);
  end = std::max(cursor, mark);
  return IsSelection();
}

bool TEditorForm::DeleteSelection() {
  uint32_t start, end;
  bool selected = GetSelection(start, end);
  if (selected) EditDelete(start, end);
  selection_flag = 0;
  return selected;
}

void TEditorForm::CopyToClipBoard() {
  uint32_t start, end;
  if (!GetSelection(start, end)) return;
  std::string clip;
  clip.reserve(end - start);
  for (uint32_t p = start; p < end; ++p) {
    uint8_t c = text.At(p);
    clip += static_cast<char>(c);
    if (c == kCr) clip += static_cast<char>(kLf);
  }
  platform.SetClipboardText(clip);
}

void TEditorForm::CutToClipBoard() {
  CopyToClipBoard();
  DeleteSelection();
}

void TEditorForm::PasteFromClipBoard() {
  DeleteSelection();
  std::optional<std::string> clip = platform.ClipboardText();
  if (!clip) return;
  for (char ch : *clip) {
    uint8_t c = static_cast<uint8_t>(ch);
    if (c == 0) break;
    // LF is dropped, so the CR LF that CopyToClipBoard writes comes back as a single CR.
    if (c >= 32 || c == kTab || c == kCr) EditInsert(c);
  }
}

void TEditorForm::EditUndo() {
  if (const UndoHistory::Step* step = history.Undo(CaretState())) TakeStep(*step, true);
}

void TEditorForm::EditRedo() {
  if (const UndoHistory::Step* step = history.Redo()) TakeStep(*step, false);
}

// Back reverts the step's edits, last first, and puts the caret where it was before
// them; forward makes them again and puts it where they left it.
void TEditorForm::TakeStep(const UndoHistory::Step& step, bool back) {
  // Working on text rather than through EditInsert and EditDelete keeps the replay out of history.
  auto replace = [this](uint32_t position, const std::string& present, const std::string& wanted) {
    text.Delete(position, position + static_cast<uint32_t>(present.size()));
    text.Insert(position, wanted);
  };
  // Each position holds for the text as it was when the edit was made. With X inserted at 0 and
  // then Y at 1, removing X first would shift Y to 0, and the delete at 1 would miss it.
  if (back)
    for (auto edit = step.edits.rbegin(); edit != step.edits.rend(); ++edit)
      replace(edit->position, edit->inserted, edit->removed);
  else
    for (const UndoHistory::Edit& edit : step.edits) replace(edit.position, edit.removed, edit.inserted);
  const UndoHistory::Caret& caret = back ? step.before : step.after;
  cursor = std::min(caret.cursor, text.Length());
  mark = std::min(caret.mark, text.Length());
  selection_flag = caret.selection_flag;
  column_flag = 0;
  modified = !history.AtSavedState();
  UpdateUndoItems();
  Refresh();
}

void TEditorForm::UpdateUndoItems() {
  const bool can_undo = history.CanUndo(), can_redo = history.CanRedo();
  if (undo_item_->enabled == can_undo && redo_item_->enabled == can_redo) return;
  undo_item_->enabled = can_undo;
  redo_item_->enabled = redo_alt_item_->enabled = can_redo;
  platform.MenusChanged();
}

void TEditorForm::EditCut() {
  HideCursor();
  CutToClipBoard();
  ShowCursor();
}

void TEditorForm::EditCopy() {
  HideCursor();
  CopyToClipBoard();
  ShowCursor();
}

void TEditorForm::EditPaste() {
  HideCursor();
  PasteFromClipBoard();
  ShowCursor();
}

void TEditorForm::EditTextBigger() {
  font_size = std::min(font_size + 1, kMaxFontSize);
  ResizeDisplay();
}

void TEditorForm::EditTextSmaller() {
  font_size = std::max(font_size - 1, kMinFontSize);
  ResizeDisplay();
}

}  // namespace ide
