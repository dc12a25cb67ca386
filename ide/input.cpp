// Keys, typed characters, the mouse and the wheel, turned into buffer operations.
#include <algorithm>
#include <utility>

#include "ide/editor_form.h"

namespace ide {
namespace {

// Answers input by moving view.cursor, selecting text and editing it. A key goes to the menu
// shortcuts first and, if none takes it, to the deletions and cursor moves, while typed characters
// arrive separately through FormKeyPress. Mouse positions become cells of the view, and a cell is
// reached by walking down from view.first_line and then letting MatchColumn apply
// view.remembered_column. A single left click sets view.dragging, and until FormMouseUp clears it
// FormKeyDown and FormKeyPress do nothing. Edits open their step in document.history before they
// touch the text, so the caret handed over is the one from before the change.
constexpr int kWheelRowsDivisor = 8;

bool HasShift(ShiftState shift) { return (shift & shift_shift) != 0; }
bool HasCtrl(ShiftState shift) { return (shift & shift_ctrl) != 0; }

// FormKeyDown uses this to end a typing step and MoveKey to turn other keys away. A key added here
// needs its own case in MoveKey, which would otherwise report it as handled without moving.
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

// Returns true only when a shortcut took the key. A key that FormKeyDown acted on still gives
// false.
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
  if (view.dragging) return;
  // Ctrl+Up and Ctrl+Down belong to the text size commands.
  if ((key == key_up || key == key_down) && HasCtrl(shift)) return;
  // A key that deletes or moves ends the step of what was typed before it; the
  // keys of typed characters come here too, and leave the step to FormKeyPress.
  if (key == key_back || key == key_delete || IsMoveKey(key)) document.history.Begin(CaretState());
  // A key that is neither a deletion nor a move leaves here without DecFlags or Refresh, so
  // pressing Shift alone does not disturb the selection or the remembered column.
  if (key == key_back) DeleteBackward(shift);
  else if (key == key_delete) DeleteForward(shift);
  else if (!MoveKey(key, shift)) return;
  DecFlags();
  Refresh();
}

void TEditorForm::FormKeyPress(uint8_t c) {
  if (view.dragging) return;
  // Lets through tab, carriage return, 32 to 126 and 128 to 255. Backspace (8) is turned away
  // because FormKeyDown has already handled it as a key.
  bool typed = c == kTab || c == kCr || (c >= 32 && c != 127);
  if (!typed) return;
  document.history.BeginTyping(CaretState(), c);
  DeleteSelection();
  // Auto Indent: a new line starts with the blanks that start the line it breaks,
  // as far as they reach before the cursor.
  std::string indent;
  // The blanks are collected before the return goes in, while view.cursor is still on the old
  // line. With four leading blanks and the cursor after the second, only two are copied.
  if (c == kCr && options.auto_indent)
    for (uint32_t p = LineStartFrom(view.cursor); p < view.cursor; ++p) {
      uint8_t blank = document.text.At(p);
      if (blank != ' ' && blank != kTab) break;
      indent += static_cast<char>(blank);
    }
  EditInsert(c);
  EditInsertString(indent);
  DecFlags();
  Refresh();
}

bool TEditorForm::MoveKey(int key, ShiftState shift) {
  bool ctrl = HasCtrl(shift);
  if (!IsMoveKey(key)) return false;
  // The mark has to be set before the cursor moves, since the selection runs from where the cursor
  // was.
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
      if (ctrl) view.cursor = 0;
      else GoHome();
      break;
    case key_prior:
      if (ctrl) view.cursor = 0;
      else PageUp();
      break;
    case key_end:
      if (ctrl) view.cursor = document.text.Length();
      else GoEnd();
      break;
    case key_next:
      if (ctrl) view.cursor = document.text.Length();
      else PageDown();
      break;
  }
  return true;
}

// A selection is deleted whatever the modifiers. Without one, Ctrl+Shift deletes back to the start
// of the text, Ctrl the whole line, Shift back to the start of the line, and no modifier one
// character. Ctrl+Shift is tested first because the two single tests would also match it.
void TEditorForm::DeleteBackward(ShiftState shift) {
  if (DeleteSelection()) return;
  uint32_t remembered = view.cursor;
  if (HasCtrl(shift) && HasShift(shift)) {
    EditDelete(0, remembered);
  } else if (HasCtrl(shift)) {
    DeleteLine();
  } else if (HasShift(shift)) {
    GoHome();
    EditDelete(view.cursor, remembered);
  } else if (view.cursor > 0) {
    // The test for a cursor above 0 keeps this unsigned subtraction from wrapping around at the
    // start of the text.
    EditDelete(view.cursor - 1, view.cursor);
  }
}

void TEditorForm::DeleteForward(ShiftState shift) {
  if (DeleteSelection()) return;
  uint32_t remembered = view.cursor;
  if (HasCtrl(shift) && HasShift(shift)) {
    EditDelete(remembered, document.text.Length());
  } else if (HasCtrl(shift)) {
    DeleteLine();
  } else if (HasShift(shift)) {
    GoEnd();
    EditDelete(remembered, view.cursor);
  } else if (view.cursor < document.text.Length()) {
    EditDelete(view.cursor, view.cursor + 1);
  }
}

// The cursor's line with its carriage return.
void TEditorForm::DeleteLine() {
  // GoRight steps from the line's end over its carriage return, so the line disappears instead of
  // staying behind empty. The last line has no return to cross, and only its text goes.
  GoHome();
  uint32_t start = view.cursor;
  GoEnd();
  GoRight();
  EditDelete(start, view.cursor);
}

void TEditorForm::LineUpDown(bool up) {
  // The column is read only at the start of a run of vertical moves. While column_flag stays
  // nonzero the first column is kept, so passing through a short line does not lose it.
  if (view.column_flag == 0) view.remembered_column = GetColumn();
  view.column_flag = 2;
  up ? GoUp() : GoDown();
  MatchColumn();
}

void TEditorForm::WordLeft() {
  uint32_t remembered = view.cursor;
  for (;;) {
    if (IsWord()) {
      // The swap puts the cursor on the end of the word that IsWord left in the mark. If that is
      // where the cursor started, the search goes on to the left for an earlier word.
      std::swap(view.cursor, view.mark);
      if (view.cursor != remembered) return;
    }
    if (!GoLeft()) {
      view.selection_flag = 0;
      return;
    }
  }
}

void TEditorForm::WordRight() {
  uint32_t remembered = view.cursor;
  for (;;) {
    if (IsWord() && view.cursor != remembered) return;
    if (!GoRight()) {
      view.selection_flag = 0;
      return;
    }
  }
}

void TEditorForm::PageUp() {
  // The first press only goes to the top of the view. A press made there moves up by visible_rows
  // lines, or fewer when the text starts sooner.
  if (view.cursor != view.first_line) {
    view.cursor = view.first_line;
    return;
  }
  for (int i = 0; i < view.visible_rows && view.cursor > 0; ++i) GoUp();
}

void TEditorForm::PageDown() {
  uint32_t remembered = view.cursor;
  // Tries the last visible row first. With 20 rows that is 19 steps down from first_line, and if
  // this does not get past the old cursor, 20 more steps follow from there.
  GoDownTimes(view.first_line, view.visible_rows - 1);
  if (view.cursor <= remembered) GoDownTimes(view.cursor, view.visible_rows);
}

// GoDown from start, stopping early on the last line, where GoDown stays.
void TEditorForm::GoDownTimes(uint32_t start, int rows) {
  // The cursor goes to start even when rows is 0, which is how a click on the top row works.
  view.cursor = start;
  for (int i = 0; i < rows; ++i) {
    uint32_t before = view.cursor;
    GoDown();
    if (view.cursor == before) return;
  }
}

TEditorForm::MouseCell TEditorForm::MouseInColumns(int x) const {
  // The text's columns start after the gutter.
  const int left = view.text_area.left + view.gutter_cells * view.char_width;
  const int end = left + view.left_margin + view.visible_columns * view.char_width;
  // Outside the text the value is a signed distance in characters, at least 1 in size, which
  // SelectTimerTick uses as its step. With a char_width of 8, one pixel left of the text gives -1
  // and eight pixels give -2.
  if (x < left) return {false, -((left - x) / view.char_width) - 1};
  if (x >= end) return {false, (x - end + 1) / view.char_width + 1};
  // Adding half a character rounds to the nearest gap between characters. With a char_width of 8
  // and no margin or scroll, offset 3 gives column 0 and offset 4 gives column 1. The max keeps
  // clicks in the margin at column 0.
  return {true,
          std::max(x + view.char_width / 2 - left - view.left_margin, 0) / view.char_width + view.horizontal_scroll};
}

TEditorForm::MouseCell TEditorForm::MouseInRows(int y) const {
  const int top = view.text_area.top;
  const int end = top + view.top_margin + view.visible_rows * view.char_height;
  if (y < top) return {false, -((top - y) / view.char_height) - 1};
  if (y >= end) return {false, (y - end + 1) / view.char_height + 1};
  // Rows are not rounded as columns are: any height within a row means that row, counted from the
  // first visible one.
  return {true, std::max(y - top - view.top_margin, 0) / view.char_height};
}

void TEditorForm::FormMouseDown(MouseButton button, int x, int y) {
  // Newest first. Every press is recorded, including those of other buttons or outside the text.
  view.click_times = {platform.TickCount(), view.click_times[0], view.click_times[1]};
  MouseCell column = MouseInColumns(x);
  MouseCell row = MouseInRows(y);
  if (button == MouseButton::middle && column.inside && row.inside) return PastePrimaryAt(column, row);
  if (button != MouseButton::left || !column.inside || !row.inside) return;
  GoDownTimes(view.first_line, row.value);
  view.remembered_column = column.value;
  MatchColumn();
  // A slow press places the cursor and starts a drag, a second quick one selects the word, and a
  // third selects the line with its return.
  bool quick = view.click_times[0] - view.click_times[1] < kQuickClick;
  bool earlier_quick = view.click_times[1] - view.click_times[2] < kQuickClick;
  if (!quick) {
    view.column_flag = 0;
    view.selection_flag = 1;
    view.mark = view.cursor;
    view.dragging = true;
  } else if (!earlier_quick) {
    view.selection_flag = IsWord() ? 1 : 0;
  } else {
    GoHome();
    view.mark = view.cursor;
    GoEnd();
    GoRight();
    view.selection_flag = 1;
  }
  Refresh();
}

void TEditorForm::FormMouseMove(int x, int y) {
  MouseCell column = MouseInColumns(x);
  MouseCell row = MouseInRows(y);
  bool in_area =
      x >= view.text_area.left && x < view.text_area.right && y >= view.text_area.top && y < view.text_area.bottom;
  platform.SetPointer(in_area ? Pointer::beam : Pointer::arrow);
  if (!view.dragging) return;
  if (row.inside) {
    // The row is applied with the cursor's present column, read before GoDownTimes moves it. If
    // the mouse is beside the text, the column therefore survives the change of row.
    view.remembered_column = GetColumn();
    GoDownTimes(view.first_line, row.value);
    MatchColumn();
    view.vertical_drag_step = 0;
  } else {
    view.vertical_drag_step = row.value;
  }
  if (column.inside) {
    view.remembered_column = column.value;
    MatchColumn();
    view.horizontal_drag_step = 0;
  } else {
    view.horizontal_drag_step = column.value;
  }
  bool inside = row.inside && column.inside;
  if (inside) Refresh();
  // Outside the text the mouse may rest without sending moves, so the timer keeps the selection
  // growing and does the refreshing.
  platform.SetTimer(Timer::select, !inside);
}

void TEditorForm::SelectTimerTick() {
  const int h = view.horizontal_drag_step;
  const int v = view.vertical_drag_step;
  for (int i = 0; i < -h && GoLeft(); ++i) {
    // Having stepped back onto the previous line's return, the cursor goes right again, so a
    // sideways drag stays in its line.
    if (EditRead() == kCr) {
      GoRight();
      break;
    }
  }
  for (int i = 0; i < h && EditRead() != kCr && GoRight(); ++i) {
  }
  // Saved before the vertical steps, because MatchColumn applies it on the row they reach.
  if (h != 0) view.remembered_column = GetColumn();
  for (int i = 0; i < -v && view.cursor > 0; ++i) GoUp();
  if (v > 0) GoDownTimes(view.cursor, v);
  if (v != 0) MatchColumn();
  Refresh();
}

// The middle button pastes the primary selection where it is clicked, as one step.
void TEditorForm::PastePrimaryAt(const MouseCell& column, const MouseCell& row) {
  std::optional<std::string> text = platform.PrimarySelectionText();
  if (!text || view.dragging) return;
  HideCursor();
  GoDownTimes(view.first_line, row.value);
  view.remembered_column = column.value;
  MatchColumn();
  // Dropping the selection and placing the cursor come before Begin, so the step starts from the
  // caret at the clicked position.
  view.selection_flag = view.column_flag = 0;
  document.history.Begin(CaretState());
  InsertPasted(*text);
  ShowCursor();
}

void TEditorForm::FormMouseUp(MouseButton button) {
  if (button != MouseButton::left) return;
  view.dragging = false;
  platform.SetTimer(Timer::select, false);
  // What the mouse selected becomes the primary selection, for a middle click elsewhere.
  if (std::optional<std::string> selected = SelectedText()) platform.SetPrimarySelection(*selected);
}

void TEditorForm::FormMouseWheel(int delta) {
  int key = delta > 0 ? key_up : key_down;
  // Scrolls by about an eighth of the view and at least one row: 40 visible rows give 6 steps.
  // Each is an arrow key press, so the cursor moves too.
  int repeats = view.visible_rows / kWheelRowsDivisor + 1;
  // Only the last step is ever seen: the earlier ones move the view without painting.
  for (int i = 0; i < repeats; ++i) {
    view.painting_deferred = i + 1 < repeats;
    FormKeyDown(key, shift_none);
  }
}

}  // namespace ide
