// Undo and Redo: every kind of change taken back with the caret and selection it
// had, typing grouped into words, the loaded state, the menu items and the bounds.
#include "tests/ide/editor_support.h"

namespace {

using namespace editor_test;

class UndoTest : public EditorTest {
 protected:
  void Undo() { Key('Z', ide::shift_ctrl); }
  void Redo() { Key('Z', ide::shift_ctrl | ide::shift_shift); }
  void RedoY() { Key('Y', ide::shift_ctrl); }
  void Select(uint32_t mark, uint32_t cursor) {
    form.view.mark = mark;
    form.view.cursor = cursor;
    form.view.selection_flag = 1;
  }
  bool Enabled(const char* item) { return form.main_menu.FindItem(item)->enabled; }
};

TEST_F(UndoTest, TypingIsTakenBackWordByWord) {
  SetText("");
  // As the desktop gives them: each character's key, then the character.
  for (char c : std::string("hello world\nx")) {
    form.KeyDown(c == '\n' ? ide::key_return : std::toupper(c), ide::shift_none);
    Type(std::string(1, c));
  }
  Undo();
  EXPECT_EQ(Text(), "hello world\n");
  Undo();
  EXPECT_EQ(Text(), "hello ");
  EXPECT_EQ(form.view.cursor, 6u);
  Undo();
  EXPECT_EQ(Text(), "");
  Undo();
  EXPECT_EQ(Text(), "");
  Redo();
  EXPECT_EQ(Text(), "hello ");
  EXPECT_EQ(form.view.cursor, 6u);
  RedoY();
  RedoY();
  EXPECT_EQ(Text(), "hello world\nx");
  RedoY();
  EXPECT_EQ(Text(), "hello world\nx");
}

// Each change, undone, leaves text, caret and selection as they were; redone, as
// the change left them.
TEST_F(UndoTest, EveryKindOfChangeComesBackWithItsCaretAndSelection) {
  struct Case {
    const char* name;
    uint32_t mark, cursor;  // a selection when they differ
    std::function<void()> change;
  };
  platform.clipboard = "P\r\nQ";
  const Case cases[] = {
      {"Backspace", 5, 5, [&] { Key(ide::key_back); }},
      {"Delete", 5, 5, [&] { Key(ide::key_delete); }},
      {"Ctrl+Backspace", 5, 5, [&] { Key(ide::key_back, ide::shift_ctrl); }},
      {"Shift+Delete", 5, 5, [&] { Key(ide::key_delete, ide::shift_shift); }},
      {"Ctrl+Shift+Backspace", 5, 5, [&] { Key(ide::key_back, ide::shift_ctrl | ide::shift_shift); }},
      {"Delete of a selection", 2, 9, [&] { Key(ide::key_delete); }},
      {"typing over a selection", 2, 9, [&] { Type("z"); }},
      {"Paste over a selection", 9, 2, [&] { Key('V', ide::shift_ctrl); }},
      {"Paste", 3, 3, [&] { Key('V', ide::shift_ctrl); }},
      {"Cut", 1, 6, [&] { Key('X', ide::shift_ctrl); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetText("abc def\nghi\njkl");
    Select(c.mark, c.cursor);
    form.view.selection_flag = c.mark != c.cursor;
    const std::string before = Text();
    c.change();
    const std::string after = Text();
    const uint32_t cursor_after = form.view.cursor;
    ASSERT_NE(after, before);
    EXPECT_TRUE(Enabled("EditUndoItem"));
    Undo();
    EXPECT_EQ(Text(), before);
    EXPECT_EQ(form.view.cursor, c.cursor);
    EXPECT_EQ(form.view.mark, c.mark);
    EXPECT_EQ(form.view.selection_flag != 0, c.mark != c.cursor);
    EXPECT_FALSE(form.document.modified);
    EXPECT_TRUE(Enabled("EditRedoItem"));
    Redo();
    EXPECT_EQ(Text(), after);
    EXPECT_EQ(form.view.cursor, cursor_after);
    EXPECT_TRUE(form.document.modified);
  }
}

TEST_F(UndoTest, TheItemsFollowWhatThereIsToUndoOrRedo) {
  SetText("abc");
  EXPECT_FALSE(Enabled("EditUndoItem"));
  EXPECT_FALSE(Enabled("EditRedoItem"));
  Type("x");
  EXPECT_TRUE(Enabled("EditUndoItem"));
  Undo();
  EXPECT_EQ(Text(), "abc");
  EXPECT_FALSE(form.document.history.CanUndo());
  EXPECT_FALSE(Enabled("EditUndoItem"));
  EXPECT_TRUE(Enabled("EditRedoItem"));
  EXPECT_TRUE(Enabled("EditRedoAltItem"));
  // A new change after an undo: what was undone is gone.
  Type("y");
  EXPECT_FALSE(Enabled("EditRedoItem"));
  Redo();
  EXPECT_EQ(Text(), "yabc");
  const ide::MenuItem& undo = *form.main_menu.FindItem("EditUndoItem");
  EXPECT_EQ(undo.caption, "&Undo");
  EXPECT_EQ(ide::ShortCutText(undo.shortcut), "Ctrl+Z");
  EXPECT_EQ(undo.hint, "Undo the last change");
  EXPECT_EQ(ide::ShortCutText(form.main_menu.FindItem("EditRedoItem")->shortcut), "Ctrl+Shift+Z");
  EXPECT_FALSE(form.main_menu.FindItem("EditRedoAltItem")->visible);
}

// Undo goes back to the loaded text, which is then unmodified; the saved state
// counts as unmodified too. Loading or creating a file starts a new history.
TEST_F(UndoTest, BackToTheLoadedOrSavedStateAndNoFurther) {
  std::string path = WriteFile("Load.lumo", "one\r\n");
  form.LoadEditorFile(path);
  Type("ab cd");
  form.SaveEditorFile(path);
  Type("ef");
  Undo();
  EXPECT_EQ(Text(), "ab cdone\n");
  EXPECT_FALSE(form.document.modified);
  Undo();
  Undo();
  EXPECT_EQ(Text(), "one\n");
  EXPECT_TRUE(form.document.modified);
  Undo();
  EXPECT_EQ(Text(), "one\n");
  form.LoadEditorFile(path);
  EXPECT_FALSE(Enabled("EditUndoItem"));
  EXPECT_FALSE(Enabled("EditRedoItem"));
  Type("x");
  platform.answers = {ide::Answer::no};
  form.MenuItemClick("FileNewItem");
  EXPECT_FALSE(Enabled("EditUndoItem"));
}

// A compile loads every file of the tree into the editor; the history stays with a
// text that comes back the same, also when the compile could not read its file.
TEST_F(UndoTest, ACompileKeepsTheHistoryOfAnUnchangedText) {
  std::string path = WriteFile("Keep.lumo", "DAT\r\n        long 1\r\n");
  form.LoadEditorFile(path);
  form.view.cursor = 4;
  Type("x ");
  form.SaveEditorFile(path);
  form.Compile(builder::SearchFrom::current, true);
  EXPECT_TRUE(Enabled("EditUndoItem"));
  Undo();
  EXPECT_EQ(Text(), "DAT\n        long 1\n");
  form.SetFilename((temp / "Gone.lumo").string());
  platform.answers = {ide::Answer::no};
  EXPECT_THROW(form.Compile(builder::SearchFrom::current, true), builder::CommandAbort);
  EXPECT_TRUE(form.document.history.CanRedo());
  EXPECT_TRUE(Enabled("EditRedoItem"));
}

TEST_F(UndoTest, TheHistoryIsBounded) {
  ide::UndoHistory history;
  for (uint32_t i = 0; i < ide::UndoHistory::kMaxSteps + 10; ++i) {
    history.Begin({i, i, 0});
    history.Inserted(i, 'a');
  }
  history.Begin({});
  EXPECT_EQ(history.Steps(), ide::UndoHistory::kMaxSteps);
  // One step larger than the bound is kept, alone.
  history.Begin({});
  history.Deleted(0, std::string(ide::UndoHistory::kMaxBytes + 1, 'x'));
  history.Begin({});
  EXPECT_EQ(history.Steps(), 1u);
  EXPECT_EQ(history.Bytes(), ide::UndoHistory::kMaxBytes + 1);
  history.Begin({});
  history.Inserted(0, 'y');
  history.Begin({});
  EXPECT_EQ(history.Steps(), 1u);
  EXPECT_EQ(history.Bytes(), 1u);
}

}  // namespace
