// Keys, typed characters, the mouse and the wheel, turned into buffer operations.
#include <algorithm>
#include <utility>

#include "ide/editor_form.h"

namespace ide {
namespace {

constexpr int kWheelRowsDivisor = 8;

bool HasShift(ShiftState shift) { return (shift & shift_shift) != 0; }
bool HasCtrl(ShiftState shift) { return (shift & shift_ctrl) != 0; }

bool IsMoveKey(int key) {
  switch (key) {
    case key_left:
    case key_right:
    case key_up:
    case key_down:
    case key_home:
    case key_end:
    case key_prior:
    case key_next:
      return true;
    default:
      return false;
  }
}

}  // namespace

// An enabled menu shortcut takes the key before the editor's own keys do. The result is true only
// in that case, even when FormKeyDown has acted on the key.
bool TEditorForm::KeyDown(int key, ShiftState shift) {
  Menu* menu = nullptr;
  if (MenuItem* item = main_menu.ShortCutItem({key, shift}, &menu)) {
    RunShortCut(*menu, *item);
    return true;
  }
  FormKeyDown(key, shift);
  return false;
}

void TEditorForm::FormKeyDown(int key, ShiftState shift) {
  if (dragging) return;
  // Ctrl+Up and Ctrl+Down belong to the text size commands.
  if ((key == key_up || key == key_down) && HasCtrl(shift)) return;
  // A key that deletes or moves ends the step of what was typed before it; the
  // keys of typed characters come here too, and leave the step to FormKeyPress.
  if (key == key_back || key == key_delete || IsMoveKey(key)) history.Begin(CaretState());
  if (key == key_back) DeleteBackward(shift);
  else if (key == key_delete) DeleteForward(shift);
  else if (!MoveKey(key, shift)) return;
  DecFlags();
  Refresh();
}

void TEditorForm::FormKeyPress(uint8_t c) {
  if (dragging) return;
  // Bytes from 128 up count as typed characters too; of the control characters only tab and
  // carriage return do.
  bool typed = c == kTab || c == kCr || (c >= 32 && c != 127);
  if (!typed) return;
  // The history gets the caret as it was before the selection is replaced, so this must stay ahead
  // of DeleteSelection.
  history.BeginTyping(CaretState(), c);
  DeleteSelection();
  EditInsert(c);
  DecFlags();
  Refresh();
}

bool TEditorForm::MoveKey(int key, ShiftState shift) {
  bool ctrl = HasCtrl(shift);
  if (!IsMoveKey(key)) return false;
  // SetMark must run before the move, while the cursor is still at the place from which Shift
  // extends the selection.
  if (HasShift(shift)) SetMark();
  switch (key) {
    case key_left:
      if (ctrl) WordLeft();
      else GoLeft();
      break;
    case key_right:
      if (ctrl) WordRight();
      else GoRight();
      break;
    case key_up:
      LineUpDown(true);
      break;
    case key_down:
      LineUpDown(false);
      break;
    case key_home:
      if (ctrl) cursor = 0;
      else GoHome();
      break;
    case key_prior:
      if (ctrl) cursor = 0;
      else PageUp();
      break;
    case key_end:
      if (ctrl) cursor = text.Length();
      else GoEnd();
      break;
    case key_next:
      if (ctrl) cursor = text.Length();
      else PageDown();
      break;
  }
  return true;
}

// A selection is deleted whatever the modifiers are. Without one, Ctrl+Shift deletes back to the
// start of the text, Ctrl the whole line, Shift back to the start of the line, and no modifier a
// single character.
void TEditorForm::DeleteBackward(ShiftState shift) {
  if (DeleteSelection()) return;
  uint32_t remembered = cursor;
  if (HasCtrl(shift) && HasShift(shift)) {
    EditDelete(0, remembered);
  } else if (HasCtrl(shift)) {
    DeleteLine();
  } else if (HasShift(shift)) {
    GoHome();
    EditDelete(cursor, remembered);
  } else if (cursor > 0) {
    EditDelete(cursor - 1, cursor);
  }
}

void TEditorForm::DeleteForward(ShiftState shift) {
  if (DeleteSelection()) return;
  // GoEnd moves the cursor, so the old position is kept as the start of the range to delete.
  uint32_t remembered = cursor;
  if (HasCtrl(shift) && HasShift(shift)) {
    EditDelete(remembered, text.Length());
  } else if (HasCtrl(shift)) {
    DeleteLine();
  } else if (HasShift(shift)) {
    GoEnd();
    EditDelete(remembered, cursor);
  } else if (cursor < text.Length()) {
    EditDelete(cursor, cursor + 1);
  }
}

// The cursor's line with its carriage return.
void TEditorForm::DeleteLine() {
  GoHome();
  uint32_t start = cursor;
  GoEnd();
  GoRight();
  EditDelete(start, cursor);
}

void TEditorForm::LineUpDown(bool up) {
  // While column_flag is not zero, the column remembered by an earlier vertical move stands, so
  // passing through a short line does not lose it.
  if (column_flag == 0) remembered_column = GetColumn();
  column_flag = 2;
  up ? GoUp() : GoDown();
  MatchColumn();
}

// IsWord leaves the mark at the word's start and the cursor at its end, so the swap puts the
// cursor at the start. If it began there, the loop steps left to look for the word before. When no
// word is left, the cursor stops at the start of the text without a selection.
void TEditorForm::WordLeft() {
  uint32_t remembered = cursor;
  for (;;) {
    if (IsWord()) {
      std::swap(cursor, mark);
      if (cursor != remembered) return;
    }
    if (!GoLeft()) {
      selection_flag = 0;
      return;
    }
  }
}

// Stops at the end of a word: for a word from 5 up to 9, a cursor at 7 goes to 9. A cursor already
// at 9 has not moved yet, so the loop steps on to the next word.
void TEditorForm::WordRight() {
  uint32_t remembered = cursor;
  for (;;) {
    if (IsWord() && cursor != remembered) return;
    if (!GoRight()) {
      selection_flag = 0;
      return;
    }
  }
}

void TEditorForm::PageUp() {
  // The first press goes to the top of the view; only from there does another one go up a whole
  // page.
  if (cursor != first_line) {
    cursor = first_line;
    return;
  }
  for (int i = 0; i < visible_rows && cursor > 0; ++i) GoUp();
}

void TEditorForm::PageDown() {
  uint32_t remembered = cursor;
  // Aims at the last visible row, which is visible_rows - 1 steps below the first. If the cursor
  // was already there or further on, it goes down another page from that row.
  GoDownTimes(first_line, visible_rows - 1);
  if (cursor <= remembered) GoDownTimes(cursor, visible_rows);
}

// GoDown from start, stopping early on the last line, where GoDown stays.
void TEditorForm::GoDownTimes(uint32_t start, int rows) {
  cursor = start;
  for (int i = 0; i < rows; ++i) {
    uint32_t before = cursor;
    GoDown();
    if (cursor == before) return;
  }
}

// Outside the area the value is a signed step count that grows with the distance: with char_width
// 8, one pixel to the left gives -1 and eight give -2. Inside, half a character is added to find
// the nearest gap between characters: 3 pixels into the text give column 0 and 5 give column 1,
// before the scroll is added.
TEditorForm::MouseCell TEditorForm::MouseInColumns(int x) const {
  const int left = text_area.left;
  const int end = left + left_margin + visible_columns * char_width;
  if (x < left) return {false, -((left - x) / char_width) - 1};
  if (x >= end) return {false, (x - end + 1) / char_width + 1};
  return {true, std::max(x + char_width / 2 - left - left_margin, 0) / char_width + horizontal_scroll};
}

// Works like MouseInColumns but does not round to the nearest edge, since a press anywhere in a
// row means that row. The value counts from the first visible row, where GoDownTimes starts.
TEditorForm::MouseCell TEditorForm::MouseInRows(int y) const {
  const int top = text_area.top;
  const int end = top + top_margin + visible_rows * char_height;
  if (y < top) return {false, -((top - y) / char_height) - 1};
  if (y >= end) return {false, (y - end + 1) / char_height + 1};
  return {true, std::max(y - top - top_margin, 0) / char_height};
}

void TEditorForm::FormMouseDown(MouseButton button, int x, int y) {
  // The newest time comes first. Presses that are ignored below are recorded as well.
  click_times = {platform.TickCount(), click_times[0], click_times[1]};
  MouseCell column = MouseInColumns(x);
  MouseCell row = MouseInRows(y);
  if (button != MouseButton::left || !column.inside || !row.inside) return;
  GoDownTimes(first_line, row.value);
  remembered_column = column.value;
  MatchColumn();
  bool quick = click_times[0] - click_times[1] < kQuickClick;
  bool earlier_quick = click_times[1] - click_times[2] < kQuickClick;
  // A slow press sets the mark and starts a drag, a second quick one selects the word, and a
  // further quick one the line. The quick ones start no drag, so moving the mouse leaves their
  // selection alone.
  if (!quick) {
    column_flag = 0;
    selection_flag = 1;
    mark = cursor;
    dragging = true;
  } else if (!earlier_quick) {
    selection_flag = IsWord() ? 1 : 0;
  } else {
    GoHome();
    mark = cursor;
    GoEnd();
    GoRight();
    selection_flag = 1;
  }
  Refresh();
}

void TEditorForm::FormMouseMove(int x, int y) {
  MouseCell column = MouseInColumns(x);
  MouseCell row = MouseInRows(y);
  bool in_area = x >= text_area.left && x < text_area.right && y >= text_area.top && y < text_area.bottom;
  platform.SetPointer(in_area ? Pointer::beam : Pointer::arrow);
  if (!dragging) return;
  if (row.inside) {
    // The two directions are handled apart. With the pointer beside the text the cursor still
    // follows its row, keeping the column it has now.
    remembered_column = GetColumn();
    GoDownTimes(first_line, row.value);
    MatchColumn();
    vertical_drag_step = 0;
  } else {
    vertical_drag_step = row.value;
  }
  if (column.inside) {
    remembered_column = column.value;
    MatchColumn();
    horizontal_drag_step = 0;
  } else {
    horizontal_drag_step = column.value;
  }
  bool inside = row.inside && column.inside;
  if (inside) Refresh();
  // Outside the area a resting mouse sends no moves, so the timer keeps the selection growing by
  // the stored steps. SelectTimerTick then does the repainting.
  platform.SetTimer(Timer::select, !inside);
}

void TEditorForm::SelectTimerTick() {
  const int h = horizontal_drag_step;
  const int v = vertical_drag_step;
  // Sideways steps stay on the line: reading a carriage return after GoLeft means the cursor has
  // crossed into the line before, so it steps back.
  for (int i = 0; i < -h && GoLeft(); ++i) {
    if (EditRead() == kCr) {
      GoRight();
      break;
    }
  }
  for (int i = 0; i < h && EditRead() != kCr && GoRight(); ++i) {
  }
  // Must come before the vertical steps, whose MatchColumn uses this column. With no sideways
  // step, the pointer's column from FormMouseMove stands.
  if (h != 0) remembered_column = GetColumn();
  for (int i = 0; i < -v && cursor > 0; ++i) GoUp();
  if (v > 0) GoDownTimes(cursor, v);
  if (v != 0) MatchColumn();
  Refresh();
}

void TEditorForm::FormMouseUp(MouseButton button) {
  if (button != MouseButton::left) return;
  dragging = false;
  platform.SetTimer(Timer::select, false);
}

void TEditorForm::FormMouseWheel(int delta) {
  int key = delta > 0 ? key_up : key_down;
  // With 30 visible rows this gives 30 / 8 + 1 = 4 steps; the 1 keeps the wheel working in a
  // window of fewer than 8 rows.
  int repeats = visible_rows / kWheelRowsDivisor + 1;
  // Only the last step is ever seen: the earlier ones move the view without painting.
  for (int i = 0; i < repeats; ++i) {
    painting_deferred = i + 1 < repeats;
    FormKeyDown(key, shift_none);
  }
}

}  // namespace ide
