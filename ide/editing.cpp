// The cursor-based editing operations over the gap buffer, the selection and the
// clipboard.
#include <algorithm>
#include <optional>
#include <utility>

#include "ide/editor_form.h"

namespace ide {

// A byte the buffer refuses leaves the cursor, the history and the modified flag as they were.
void TEditorForm::EditInsert(uint8_t b) {
  if (!document.text.Insert(view.cursor, b)) return;
  // Recorded before the cursor moves on, since the history needs the position where the byte went
  // in.
  document.history.Inserted(view.cursor, b);
  ++view.cursor;
  document.modified = true;
  // An edit leaves a step to undo and none to redo; while the items already show that, typing
  // skips the update.
  if (!undo_item_->enabled || redo_item_->enabled) UpdateUndoItems();
}

void TEditorForm::EditInsertString(std::string_view s) {
  for (char c : s) EditInsert(static_cast<uint8_t>(c));
}

void TEditorForm::EditDelete(uint32_t start, uint32_t end) {
  // The history takes its copy of the bytes first, as the Delete below removes them.
  document.history.Deleted(start, document.text.Slice(start, end));
  if (!undo_item_->enabled || redo_item_->enabled) UpdateUndoItems();
  view.cursor = start;
  document.text.Delete(start, end);
  view.selection_flag = 0;
  document.modified = true;
}

bool TEditorForm::GoLeft() {
  if (view.cursor == 0) return false;
  --view.cursor;
  return true;
}

bool TEditorForm::GoRight() {
  if (view.cursor >= document.text.Length()) return false;
  ++view.cursor;
  return true;
}

// With "ab", CR, "cd", position 4 finds the CR at 2 and gives 3; position 2, on the CR itself,
// gives 0.
uint32_t TEditorForm::LineStartFrom(uint32_t p) const {
  const std::optional<uint32_t> cr = document.text.FindBefore(p, kCr);
  return cr ? *cr + 1 : 0;
}

// False when no CR stands before the cursor.
bool TEditorForm::GoHome() {
  const bool after_cr = document.text.FindBefore(view.cursor, kCr).has_value();
  view.cursor = LineStartFrom(view.cursor);
  return after_cr;
}

void TEditorForm::GoEnd() { view.cursor = LineEndFrom(view.cursor); }

// GoLeft steps onto the CR that ends the line above. On the first line it fails and the cursor
// stays at 0.
void TEditorForm::GoUp() {
  GoHome();
  GoLeft();
  GoHome();
}

// On the last line GoRight fails at the text's end, so the cursor ends at the start of that same
// line.
void TEditorForm::GoDown() {
  GoEnd();
  GoRight();
  GoHome();
}

// The mark stays where the selection began while the flag is set. The flag goes 2, 1, 0 under
// DecFlags, so a selection outlasts one DecFlags but not a second without another SetMark.
void TEditorForm::SetMark() {
  if (view.selection_flag == 0) view.mark = view.cursor;
  view.selection_flag = 2;
}

void TEditorForm::DecFlags() {
  view.selection_flag >>= 1;
  view.column_flag >>= 1;
}

void TEditorForm::ResetColumn() {
  view.horizontal_scroll = 0;
  view.column_flag = 0;
}

// Walks the real cursor from the line's start, adding up columns with tabs expanded, and stops
// where it began, so the cursor ends unchanged.
int TEditorForm::GetColumn() {
  uint32_t remembered = view.cursor;
  GoHome();
  int column = 0;
  while (view.cursor != remembered) {
    uint8_t c = EditRead();
    GoRight();
    column = NextColumn(column, c);
  }
  return column;
}

void TEditorForm::MatchColumn() {
  GoHome();
  int column = 0;
  while (column < view.remembered_column) {
    uint8_t c = EditRead();
    if (c == kCr) break;
    // Past the end of the text the column counts on and the cursor stays.
    if (!GoRight()) {
      column = view.remembered_column;
      break;
    }
    column = NextColumn(column, c);
  }
  // A tab can jump over the wanted column: from 3 past a remembered 5, say. The cursor then goes
  // back to stand before the tab.
  if (view.remembered_column < column) GoLeft();
}

// Leaves the mark at the word's first character and the cursor just after its last. It does not
// set the selection flag, without which IsSelection stays false.
bool TEditorForm::IsWord() {
  if (!IsWordChar(EditRead())) return false;
  while (GoLeft()) {
    if (!IsWordChar(EditRead())) {
      GoRight();
      break;
    }
  }
  view.mark = view.cursor;
  while (IsWordChar(EditRead()) && GoRight()) {
  }
  return true;
}

bool TEditorForm::IsSelection() const { return view.selection_flag != 0 && view.cursor != view.mark; }

// Both ends are filled in even when the result is false.
bool TEditorForm::GetSelection(uint32_t& start, uint32_t& end) const {
  start = std::min(view.cursor, view.mark);
  end = std::max(view.cursor, view.mark);
  return IsSelection();
}

bool TEditorForm::DeleteSelection() {
  uint32_t start, end;
  bool selected = GetSelection(start, end);
  if (selected) EditDelete(start, end);
  view.selection_flag = 0;
  return selected;
}

// The selection with its line ends as CR LF, as other programs are given it.
std::optional<std::string> TEditorForm::SelectedText() const {
  uint32_t start, end;
  if (!GetSelection(start, end)) return std::nullopt;
  std::string clip;
  clip.reserve(end - start);
  for (uint32_t p = start; p < end; ++p) {
    uint8_t c = document.text.At(p);
    clip += static_cast<char>(c);
    if (c == kCr) clip += static_cast<char>(kLf);
  }
  return clip;
}

void TEditorForm::CopyToClipBoard() {
  if (std::optional<std::string> clip = SelectedText()) platform.SetClipboardText(*clip);
}

void TEditorForm::CutToClipBoard() {
  // Copying comes first because the deletion takes the selection away.
  CopyToClipBoard();
  DeleteSelection();
}

void TEditorForm::PasteFromClipBoard() {
  DeleteSelection();
  if (std::optional<std::string> clip = platform.ClipboardText()) InsertPasted(*clip);
}

void TEditorForm::InsertPasted(const std::string& clip) {
  for (char ch : clip) {
    uint8_t c = static_cast<uint8_t>(ch);
    if (c == 0) break;
    // Dropping the LF turns the CR LF that SelectedText writes back into a single CR.
    if (c >= 32 || c == kTab || c == kCr) EditInsert(c);
  }
}

void TEditorForm::EditUndo() {
  if (const UndoHistory::Step* step = document.history.Undo(CaretState())) TakeStep(*step, true);
}

void TEditorForm::EditRedo() {
  if (const UndoHistory::Step* step = document.history.Redo()) TakeStep(*step, false);
}

// Back reverts the step's edits, last first, and puts the caret where it was before
// them; forward makes them again and puts it where they left it.
void TEditorForm::TakeStep(const UndoHistory::Step& step, bool back) {
  // Works on the buffer directly, as EditInsert and EditDelete would record the replay as new
  // edits.
  auto replace = [this](uint32_t position, const std::string& present, const std::string& wanted) {
    document.text.Delete(position, position + static_cast<uint32_t>(present.size()));
    document.text.Insert(position, wanted);
  };
  // Each position holds for the text as it was at that edit. After "x" at 5 and then "y" at 2, the
  // "x" lies at 6 until the "y" is taken out.
  if (back)
    for (auto edit = step.edits.rbegin(); edit != step.edits.rend(); ++edit)
      replace(edit->position, edit->inserted, edit->removed);
  else
    for (const UndoHistory::Edit& edit : step.edits) replace(edit.position, edit.removed, edit.inserted);
  const UndoHistory::Caret& caret = back ? step.before : step.after;
  view.cursor = std::min(caret.cursor, document.text.Length());
  view.mark = std::min(caret.mark, document.text.Length());
  view.selection_flag = caret.selection_flag;
  view.column_flag = 0;
  // Stepping back to the text as saved clears the flag again.
  document.modified = !document.history.AtSavedState();
  UpdateUndoItems();
  Refresh();
}

void TEditorForm::UpdateUndoItems() {
  const bool can_undo = document.history.CanUndo(), can_redo = document.history.CanRedo();
  // The platform is told only when an item really changes.
  if (undo_item_->enabled == can_undo && redo_item_->enabled == can_redo) return;
  undo_item_->enabled = can_undo;
  redo_item_->enabled = redo_alt_item_->enabled = can_redo;
  platform.MenusChanged();
}

void TEditorForm::EditCut() {
  // The caret is drawn by inverting pixels, so it must come off before the cursor moves from where
  // it was drawn.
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
  view.font_size = std::min(view.font_size + 1, kMaxFontSize);
  // The new size changes the character metrics, so the rows and columns are laid out anew and
  // repainted.
  ResizeDisplay();
}

void TEditorForm::EditTextSmaller() {
  view.font_size = std::max(view.font_size - 1, kMinFontSize);
  ResizeDisplay();
}

}  // namespace ide
