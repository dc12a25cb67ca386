/*
 * Drives the editor with key events and compares the result with small pictures of the text in
 * which '|' stands for the cursor. Load turns a picture into text, cursor and selection, Key or
 * Type acts on the form, and Shown turns the state back into a picture. One form serves all the
 * rows of a test, so each row begins with a Load. Selections and font sizes do not appear in a
 * picture and are checked on the form directly.
 */
#include "tests/ide/editor_support.h"

namespace editor_test {
namespace {

using namespace ide;

// The text before needs exactly one '|' and may have one '['. The text after shows the cursor
// alone, so a row does not check whether a selection remains.
struct KeyCase {
  const char* before;  // '|' marks the cursor, '[' the mark of an active selection
  int key;
  ShiftState shift;
  const char* after;
};

class KeyTable : public EditorTest {
 protected:
  // Both markers are taken out, and the offsets must then fit the bare text. For "a|bc[d" the '['
  // is at 4 and the '|' at 1; removing the '|' moves the mark to 3, which selects "bc". A picture
  // without '|' makes erase throw.
  void Load(std::string text) {
    size_t mark = text.find('[');
    if (mark != std::string::npos) text.erase(mark, 1);
    size_t at = text.find('|');
    text.erase(at, 1);
    if (mark != std::string::npos && mark > at) --mark;  // the '|' came before it
    SetText(text, static_cast<uint32_t>(at));
    if (mark != std::string::npos) {
      form.view.mark = static_cast<uint32_t>(mark);
      form.view.selection_flag = 1;
    }
  }
  std::string Shown() {
    std::string text = Text();
    return text.insert(form.view.cursor, "|");
  }
};

TEST_F(KeyTable, EditingKeysDoWhatTheirRowSays) {
  // Shift with Backspace or Delete reaches to the line's start or end, Ctrl takes the whole line
  // with its line end, and both together reach to the start or end of the text. Ctrl+Left stops at
  // the start of a word but Ctrl+Right at its end. Ctrl+Up belongs to the text size shortcut, so
  // the last row's cursor stays.
  const KeyCase cases[] = {
      {"ab|c\nd", key_back, shift_none, "a|c\nd"},
      {"|abc", key_back, shift_none, "|abc"},
      {"x\nab|c", key_back, shift_shift, "x\n|c"},
      {"x\nab|c\ny", key_back, shift_ctrl, "x\n|y"},
      {"x\nab|c", key_back, shift_ctrl | shift_shift, "|c"},
      {"ab|c", key_delete, shift_none, "ab|"},
      {"abc|", key_delete, shift_none, "abc|"},
      {"a|bc\nd", key_delete, shift_shift, "a|\nd"},
      {"x\na|bc\nd", key_delete, shift_ctrl, "x\n|d"},
      {"x\na|bc\nd", key_delete, shift_ctrl | shift_shift, "x\na|"},
      {"a[bc|d", key_back, shift_ctrl, "a|d"},  // a selection is all Ctrl+Backspace deletes
      {"a|bc[d", key_delete, shift_none, "a|d"},
      {"foo bar|", key_left, shift_ctrl, "foo |bar"},
      {"foo |bar", key_left, shift_ctrl, "|foo bar"},
      {"  |", key_left, shift_ctrl, "|  "},
      {"|foo bar", key_right, shift_ctrl, "foo| bar"},
      {"foo| bar", key_right, shift_ctrl, "foo bar|"},
      {"ab\ncd|ef", key_home, shift_ctrl, "|ab\ncdef"},
      {"ab|\ncd", key_end, shift_ctrl, "ab\ncd|"},
      {"ab\ncd|ef", key_home, shift_none, "ab\n|cdef"},
      {"ab|cd\nx", key_end, shift_none, "abcd|\nx"},
      {"abc\nx|", key_up, shift_none, "a|bc\nx"},
      {"abc|\nx", key_up, shift_ctrl, "abc|\nx"},
  };
  for (const KeyCase& c : cases) {
    Load(c.before);
    Key(c.key, c.shift);
    EXPECT_EQ(Shown(), c.after) << c.before << " key " << c.key << " shift " << int(c.shift);
  }
}

TEST_F(KeyTable, CtrlShiftWithLeftOrRightSelectsTheWordReached) {
  Load("foo bar|");
  // The cursor moves back to 4 and the selection's other end stays at 7. GetSelection gives the
  // lower offset first, whichever way the selection was made.
  Key(key_left, shift_ctrl | shift_shift);
  uint32_t start, end;
  ASSERT_TRUE(form.GetSelection(start, end));
  EXPECT_EQ(start, 4u);
  EXPECT_EQ(end, 7u);
  Load("|foo bar");
  Key(key_right, shift_ctrl | shift_shift);
  ASSERT_TRUE(form.GetSelection(start, end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 3u);
}

TEST_F(KeyTable, TypingReplacesTheSelectionAndSkipsControlCharacters) {
  Load("a[bc|d");
  Type("X");
  EXPECT_EQ(Shown(), "aX|d");
  // Backspace edits through its key code, so its character, 8, must do nothing here, or one press
  // would act twice. A byte above 127, a tab and a carriage return do go in, and Text gives the
  // carriage return back as "\n".
  for (uint8_t c : {uint8_t(8), uint8_t(127), uint8_t(1), uint8_t(27)}) form.FormKeyPress(c);
  form.FormKeyPress(0xE9);
  form.FormKeyPress(kTab);
  form.FormKeyPress(kCr);
  EXPECT_EQ(Shown(), "aX\xe9\t\n|d");
}

TEST_F(KeyTable, ShortcutsActWhileTheirItemIsEnabledVisibleOrNot) {
  int size = form.view.font_size;
  // Hiding an item leaves its shortcut working; disabling it does not. The other size item stays
  // enabled and brings the size back.
  form.main_menu.FindItem("EditTextBiggerItem")->visible = false;
  Key(key_up, shift_ctrl);
  EXPECT_EQ(form.view.font_size, size + 1);
  form.main_menu.FindItem("EditTextBiggerItem")->enabled = false;
  Key(key_up, shift_ctrl);
  EXPECT_EQ(form.view.font_size, size + 1);
  form.MenuItemClick("EditTextSmallerItem");
  EXPECT_EQ(form.view.font_size, size);
  // Enough presses to run past the smallest size, which must hold instead of going lower.
  for (int i = 0; i < 80; ++i) Key(key_down, shift_ctrl);
  EXPECT_EQ(form.view.font_size, kMinFontSize);
  EXPECT_GE(form.view.visible_rows, 1);
}

}  // namespace
}  // namespace editor_test
