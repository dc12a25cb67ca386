#include "tests/ide/editor_support.h"

namespace editor_test {
namespace {

using ide::SystemColor;

// The cells a stored row shows, as text; '~' for a selected cell, '.' for an empty one.
std::string RowCells(ide::TEditorForm& form, int row) {
  std::string cells;
  const uint16_t* cell = form.view.cells.data() + static_cast<size_t>(row) * form.view.cells_per_row;
  for (int i = 0; i < form.view.cells_per_row; ++i) {
    char c = static_cast<char>(cell[i] & 0xFF);
    cells += (cell[i] >> 8) ? '~' : c == 0 ? '.' : c;
  }
  return cells;
}

TEST_F(EditorTest, LayoutOfTheWindowAndOfOneTooSmallForARow) {
  EXPECT_EQ(form.view.visible_columns, 10);
  EXPECT_EQ(form.view.visible_rows, 5);
  EXPECT_EQ(form.view.drawn_rows, 6);
  EXPECT_EQ(form.view.cells_per_row, 12);
  form.FormResize(ClientWidth(7), ClientHeight(0) + 10);
  EXPECT_EQ(form.view.visible_rows, 1);
  EXPECT_EQ(form.view.drawn_rows, 1);
  EXPECT_EQ(form.view.cells_per_row, 8);
  form.FormResize(ClientWidth(10), ClientHeight(3) + 8);  // a partly visible fourth row is drawn
  EXPECT_EQ(form.view.visible_rows, 3);
  EXPECT_EQ(form.view.drawn_rows, 4);
  form.FormResize(0, 0);
  EXPECT_EQ(form.view.visible_rows, 1);
  SetText("abc\ndef", 5);  // nothing to draw on, nothing breaks
}

TEST_F(EditorTest, TabsFillToTheNextMultipleOfEight) {
  SetText("abcde\tx\n\ty");
  EXPECT_EQ(RowCells(form, 0), "abcde   x...");
  EXPECT_EQ(RowCells(form, 1), "        y...");
}

TEST_F(EditorTest, ASelectedLineEndIsHighlightedToTheRightEdgeTheEndOfTextIsNot) {
  SetText("ab\ncd", 1);
  form.SetMark();
  form.view.cursor = 5;
  form.HideCursor();
  form.ShowCursor();
  EXPECT_EQ(RowCells(form, 0), "a~~~~~~~~~~~");
  EXPECT_EQ(RowCells(form, 1), "~~..........");
  // The runs of the first row: "a" plain, then the highlight to the area's right edge.
  canvas.Clear();
  form.FormPaint();
  std::vector<TextCall> first_row;
  for (const TextCall& call : canvas.texts)
    if (call.rect.top == form.view.text_area.top) first_row.push_back(call);
  ASSERT_EQ(first_row.size(), 2u);
  EXPECT_EQ(first_row[0].text, "a");
  EXPECT_EQ(first_row[0].rect.left, form.view.text_area.left);  // the first run paints the margin too
  EXPECT_EQ(first_row[1].brush, SystemColor::highlight);
  EXPECT_EQ(first_row[1].rect.right, form.view.text_area.right);
  EXPECT_EQ(canvas.lines, 4);  // the frame comes with a full redraw
}

TEST_F(EditorTest, OnlyChangedRowsArePainted) {
  SetText("one\ntwo\nthree", 5);
  canvas.Clear();
  Key(ide::key_right);
  EXPECT_TRUE(canvas.PaintedRows(form).empty());  // only the caret moved
  Type("X");
  EXPECT_EQ(canvas.PaintedRows(form), std::set<int>({1}));
  canvas.Clear();
  Type("\n");
  EXPECT_EQ(canvas.PaintedRows(form), std::set<int>({1, 2, 3}));
  canvas.Clear();
  Key(ide::key_left, ide::shift_shift);  // selects the CR that ends row 1
  EXPECT_EQ(canvas.PaintedRows(form), std::set<int>({1}));
  EXPECT_EQ(canvas.lines, 0);
}

TEST_F(EditorTest, TheCaretBlinksAndIsRemovedExactlyOnce) {
  SetText("abc", 1);
  EXPECT_TRUE(canvas.AnyInverted());
  for (int tick = 0; tick < 4; ++tick) form.CursorTimerTick();
  EXPECT_FALSE(canvas.AnyInverted());  // 500 ms hidden
  for (int tick = 0; tick < 4; ++tick) form.CursorTimerTick();
  EXPECT_TRUE(canvas.AnyInverted());
  form.HideCursor();
  form.HideCursor();
  EXPECT_FALSE(canvas.AnyInverted());
  form.CursorTimerTick();
  form.ShowCursor();
  EXPECT_TRUE(canvas.AnyInverted());
  EXPECT_TRUE(platform.cursor_timer);
}

TEST_F(EditorTest, TheViewScrollsHorizontallyToKeepTheCursorVisible) {
  SetText("0123456789abcdefghij\nx", 0);
  Key(ide::key_end);
  EXPECT_EQ(form.view.horizontal_scroll, 10);
  EXPECT_EQ(form.view.cursor_column, 10);  // in the last visible column
  EXPECT_EQ(RowCells(form, 0), "abcdefghij..");
  for (int i = 0; i < 11; ++i) Key(ide::key_left);
  EXPECT_EQ(form.view.horizontal_scroll, 9);
  EXPECT_EQ(form.view.cursor_column, 0);
}

TEST_F(EditorTest, PageDownOnTheLastScreenGoesToItsLastLineFirst) {
  SetText("0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11", 0);
  Key(ide::key_next);
  EXPECT_EQ(form.view.cursor, 8u);  // line 4, the last visible one
  Key(ide::key_next);
  EXPECT_EQ(form.view.cursor, 18u);  // line 9 at the bottom of the next page
  EXPECT_EQ(form.view.first_line, 10u);
  Key(ide::key_prior);
  EXPECT_EQ(form.view.cursor, 10u);  // the top row first
  Key(ide::key_prior);
  EXPECT_EQ(form.view.cursor, 0u);
}

TEST_F(EditorTest, QuickPressesSelectWordThenLine) {
  SetText("foo bar\nnext", 0);
  auto press = [&](uint32_t at) {
    platform.ticks = at;
    form.FormMouseDown(ide::MouseButton::left, X(5), Y(0));
    form.FormMouseUp(ide::MouseButton::left);
  };
  press(20000);
  EXPECT_EQ(form.view.cursor, 5u);
  EXPECT_FALSE(form.IsSelection());
  press(20300);
  EXPECT_EQ(form.view.mark, 4u);
  EXPECT_EQ(form.view.cursor, 7u);
  press(20600);
  EXPECT_EQ(form.view.mark, 0u);
  EXPECT_EQ(form.view.cursor, 8u);  // the whole line with its CR
  press(20900);
  EXPECT_EQ(form.view.mark, 0u);
  EXPECT_EQ(form.view.cursor, 8u);
  press(30000);
  EXPECT_FALSE(form.IsSelection());
}

// The desktop's tick counter starts with the program: a press soon after start-up
// is still a single click.
TEST_F(EditorTest, TheFirstPressIsASingleClickHoweverSoon) {
  platform.ticks = 0;
  form.FormShow({});
  SetText("foo bar", 0);
  platform.ticks = 100;
  form.FormMouseDown(ide::MouseButton::left, X(5), Y(0));
  EXPECT_EQ(form.view.cursor, 5u);
  EXPECT_FALSE(form.IsSelection());
  EXPECT_TRUE(form.view.dragging);
}

TEST_F(EditorTest, APressOnTheRightHalfOfACharacterGoesAfterIt) {
  SetText("abcdef\nxy", 0);
  form.FormMouseDown(ide::MouseButton::left, X(2) + kCharWidth / 2, Y(1));
  EXPECT_EQ(form.view.cursor, 9u);  // column 3 is past the end of "xy"
  form.FormMouseDown(ide::MouseButton::right, X(0), Y(0));
  EXPECT_EQ(form.view.cursor, 9u);
}

TEST_F(EditorTest, DraggingSelectsAndAutoScrollsOutsideTheArea) {
  SetText("0\n1\n2\n3\n4\n5\n6\n7", 0);
  form.FormMouseDown(ide::MouseButton::left, X(0), Y(0));
  form.FormMouseMove(X(1), Y(2));
  EXPECT_EQ(form.view.cursor, 5u);
  EXPECT_FALSE(platform.select_timer);
  form.FormMouseMove(X(1), form.view.text_area.bottom + 3 * kCharHeight);
  EXPECT_TRUE(platform.select_timer);
  EXPECT_EQ(form.view.vertical_drag_step, 4);
  form.SelectTimerTick();
  EXPECT_EQ(form.view.cursor, 13u);  // four lines down in the same column; the view follows
  EXPECT_EQ(form.view.first_line, 4u);
  Type("x");  // ignored while dragging
  EXPECT_EQ(form.document.text.Length(), 15u);
  form.FormMouseUp(ide::MouseButton::left);
  EXPECT_FALSE(platform.select_timer);
  EXPECT_TRUE(form.IsSelection());
  EXPECT_EQ(form.view.mark, 0u);
}

TEST_F(EditorTest, TheWheelMovesTheCursorByRowsDivEightPlusOne) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "x\n";
  SetText(text, 0);
  form.FormResize(ClientWidth(10), ClientHeight(24));
  form.FormMouseWheel(-120);
  EXPECT_EQ(form.view.cursor, 8u);
  form.FormMouseWheel(120);
  EXPECT_EQ(form.view.cursor, 0u);
}

// Numbered lines, some longer than the window is wide.
std::string Lines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "line " + std::to_string(i) + (i % 3 ? "\n" : " and more than fits\n");
  return text;
}

TEST_F(EditorTest, ScrollingMovesWhatIsDrawnAndPaintsOnlyTheRowsComingIntoView) {
  SetText(Lines(40), 0);
  Key(ide::key_next);  // the cursor on the bottom row
  struct Step {
    const char* what;
    int key;
    ide::ShiftState shift;
    std::set<int> painted;  // the top row also paints the top margin
  } steps[] = {
      {"Down at the bottom", ide::key_down, ide::shift_none, {0, 4, 5}},
      {"Shift+Down at the bottom", ide::key_down, ide::shift_shift, {0, 3, 4, 5}},
      {"Up inside, ending the selection", ide::key_up, ide::shift_none, {3}},
      {"Page Up to the top row", ide::key_prior, ide::shift_none, {}},
      {"Up above the top", ide::key_up, ide::shift_none, {0}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    canvas.Clear();
    Key(step.key, step.shift);
    EXPECT_EQ(canvas.PaintedRows(form), step.painted);
    ExpectScreenAsRepainted(form, canvas);
  }
  Key(ide::key_next);
  canvas.Clear();
  Key(ide::key_next);  // a page of new rows: nothing to move
  EXPECT_EQ(canvas.scrolls, 0);
  EXPECT_EQ(canvas.PaintedRows(form).size(), 6u);
  ExpectScreenAsRepainted(form, canvas);
}

TEST_F(EditorTest, AWheelNotchMovesTheScreenOnceHorizontalScrollStillRepaints) {
  SetText(Lines(80), 0);
  form.FormResize(ClientWidth(10), ClientHeight(24));
  Key(ide::key_next);
  canvas.Clear();
  form.FormMouseWheel(-120);  // four lines down
  EXPECT_EQ(canvas.scrolls, 1);
  EXPECT_EQ(canvas.PaintedRows(form), std::set<int>({0, 20, 21, 22, 23, 24}));
  ExpectScreenAsRepainted(form, canvas);
  // The same four lines key by key leave the same screen.
  const std::vector<Pixel> by_wheel = canvas.pixels;
  form.FormMouseWheel(120);
  for (int i = 0; i < 4; ++i) Key(ide::key_down);
  EXPECT_TRUE(canvas.pixels == by_wheel);
  // Down to a long line past the right edge: every row moves sideways.
  canvas.Clear();
  Key(ide::key_end);
  ASSERT_GT(form.view.horizontal_scroll, 0);
  EXPECT_EQ(canvas.scrolls, 0);
  ExpectScreenAsRepainted(form, canvas);
}

}  // namespace
}  // namespace editor_test
