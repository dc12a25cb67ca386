// Find and replace on the editor's text, with the dialog scripted.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/ide/editor_support.h"

namespace {

using ide::FindReplaceResult;

// Stands in for the user: each find dialog returns the preset result at once, and information
// messages are collected instead of shown. The using declaration keeps the base's other ShowModal
// overloads visible, which the override below would otherwise hide.
class FindPlatform : public editor_test::ScriptedPlatform {
 public:
  using ide::Platform::ShowModal;
  FindReplaceResult ShowModal(ide::TFindReplaceForm& form) override {
    // Copied while the dialog is up, because this is the state the user would see; the command
    // that follows can change the selection and so the button.
    shown_replace_enabled = form.replace_button.enabled;
    return result;
  }
  void ShowInformation(const std::string& text) override { information.push_back(text); }

  FindReplaceResult result = FindReplaceResult::cancel;
  bool shown_replace_enabled = false;
  std::vector<std::string> information;
};

// The form takes the canvas and the platform by reference, so both are declared, and therefore
// constructed, before it. The search member refers to the form's own dialog, whose settings carry
// over from one command to the next within a test.
class FindReplaceTest : public ::testing::Test {
 protected:
  void SetUp() override { form.FormResize(editor_test::ClientWidth(20), editor_test::ClientHeight(5)); }
  void SetText(const std::string& text, uint32_t at = 0) { editor_test::LoadText(form, text, at); }
  std::string Text() { return editor_test::TextOf(form); }
  // Fills the controls as a user would and lets UpdateControls settle which are enabled. It leaves
  // start_check_box alone, so a test may set that before or after calling this.
  void Search(const std::string& find, bool word_only = false, const std::string& replace = "") {
    search.find_memo = find;
    search.replace_memo = replace;
    search.word_check_box.checked = word_only;
    search.UpdateControls();
  }
  // The selection as (start, end), or nothing.
  std::pair<uint32_t, uint32_t> Selected() {
    uint32_t start = 0, end = 0;
    // No selection comes back as (0, 0), so the tests compare against ranges that are not empty.
    return form.GetSelection(start, end) ? std::pair{start, end} : std::pair{0u, 0u};
  }
  // The result has to be in place first, since EditFindReplace shows the dialog before it returns.
  void Dialog(FindReplaceResult result) {
    platform.result = result;
    form.EditFindReplace();
  }

  editor_test::RecordingCanvas canvas;
  FindPlatform platform;
  ide::TEditorForm form{canvas, platform};
  ide::TFindReplaceForm& search = form.find_replace_form;
};

TEST_F(FindReplaceTest, ControlsFollowTheSearchText) {
  struct Case {
    const char* find;
    bool find_and_all;
    bool word_only;
  };
  // Letters, digits and underscores make a word, so "foo_1" allows word only. A space or a dot
  // turns that box off but leaves the Find and All buttons on.
  for (const Case& c :
       {Case{"", false, false}, Case{"foo_1", true, true}, Case{"foo bar", true, false}, Case{"a.b", true, false}}) {
    search.find_memo = c.find;
    search.UpdateControls();
    EXPECT_EQ(search.find_button.enabled, c.find_and_all) << c.find;
    EXPECT_EQ(search.all_button.enabled, c.find_and_all) << c.find;
    EXPECT_EQ(search.word_check_box.enabled, c.word_only) << c.find;
  }
}

TEST_F(FindReplaceTest, MatchesLettersOfEitherCaseAndF3GoesOnAfterTheMatch) {
  // The offsets are "ABC" at 2 to 5, the line end at 5 and "aBc" at 6 to 9. After the second match
  // only " abd" is left, so the third F3 fails.
  SetText("x ABC\naBc abd");
  Search("abc");
  // The function key codes run on from key_f1, so adding 2 gives F3 and adding 3 gives F4.
  form.KeyDown(ide::key_f1 + 2, ide::shift_none);
  EXPECT_EQ(Selected(), std::pair(2u, 5u));
  form.KeyDown(ide::key_f1 + 2, ide::shift_none);
  EXPECT_EQ(Selected(), std::pair(6u, 9u));
  form.KeyDown(ide::key_f1 + 2, ide::shift_none);
  EXPECT_EQ(platform.information, std::vector<std::string>{"Nothing Found"});
  // A failed search leaves the previous match where it was.
  EXPECT_EQ(form.view.cursor, 9u);
}

TEST_F(FindReplaceTest, WordOnlySkipsLongerWordsAndIsIgnoredWhileDisabled) {
  // "foobar" starts at 0 and "food" at 7, and both are passed over. The whole words start at 12
  // and, after the line end at 15, at 16.
  SetText("foobar food foo\nfoo");
  Search("foo", true);
  std::vector<uint32_t> starts;
  while (form.Find()) starts.push_back(std::min(form.view.cursor, form.view.mark));
  EXPECT_EQ(starts, (std::vector<uint32_t>{12, 16}));

  SetText("xfo.y");
  // The match at 1 to 4 has a letter on either side and would fail a word test. The dot in the
  // search text disables the box, so its tick does not count.
  Search("fo.", true);
  ASSERT_TRUE(form.Find());
  EXPECT_EQ(Selected(), std::pair(1u, 4u));
}

TEST_F(FindReplaceTest, TheTextEndEndsTheSearchWithoutWrapping) {
  // Starting at 1 is already past the first "abc", so the match at 4 to 7 is the one found.
  SetText("abc abc", 1);
  Search("abc");
  ASSERT_TRUE(form.Find());
  EXPECT_EQ(Selected(), std::pair(4u, 7u));

  // The "ab" at 3 agrees with the search text until the text runs out, which must not count as a
  // match. The cursor and the mark get different values so that a failed search changing either
  // one would show.
  SetText("ab ab", 2);
  form.view.mark = 1;
  Search("abc");
  EXPECT_FALSE(form.Find());
  EXPECT_EQ(form.view.cursor, 2u);
  EXPECT_EQ(form.view.mark, 1u);
}

// Through the menu, as a user gives them: F4 and "&All" are one step each to undo.
TEST_F(FindReplaceTest, ReplaceAndAllAreUndoneInOneStep) {
  // The search starts at 2 and ignores case, so "A" matches the "a" at 4 and not the one at 0.
  SetText("a b a\na", 2);
  Search("A", false, "xy");
  platform.result = FindReplaceResult::find;
  form.MenuItemClick("EditFindReplaceItem");
  ASSERT_EQ(Selected(), (std::pair{4u, 5u}));
  form.KeyDown(ide::key_f1 + 3, ide::shift_none);
  EXPECT_EQ(Text(), "a b xy\na");
  // The cursor now stands in the middle of the text, so without this box the "a" at 0 would not be
  // reached.
  search.start_check_box.checked = true;
  platform.result = FindReplaceResult::all;
  form.MenuItemClick("EditFindReplaceItem");
  EXPECT_EQ(Text(), "xy b xy\nxy");
  // One undo takes back both replacements made by All, and the next takes back the F4. The
  // selection then returns to the match at 4 to 5, and the text counts as unmodified again.
  form.KeyDown('Z', ide::shift_ctrl);
  EXPECT_EQ(Text(), "a b xy\na");
  form.KeyDown('Z', ide::shift_ctrl);
  EXPECT_EQ(Text(), "a b a\na");
  EXPECT_EQ(Selected(), (std::pair{4u, 5u}));
  EXPECT_FALSE(form.document.modified);
  form.KeyDown('Y', ide::shift_ctrl);
  form.KeyDown('Y', ide::shift_ctrl);
  EXPECT_EQ(Text(), "xy b xy\nxy");
}

TEST_F(FindReplaceTest, InformationDialogsForNothingToFindOrSelected) {
  SetText("abc");
  // An empty search text stops the find, and the missing selection stops the replace. Each gives
  // its own message and leaves the text alone.
  Search("");
  form.EditFind();
  form.EditReplace();
  EXPECT_EQ(platform.information, (std::vector<std::string>{"Nothing to Find", "Nothing Selected"}));
  EXPECT_EQ(Text(), "abc");
  EXPECT_FALSE(form.document.modified);
}

TEST_F(FindReplaceTest, F4ReplacesTheSelectionAndDropsControlCharacters) {
  SetText("one two");
  // The replacement loses \x01 but keeps the tab, so two characters go in at 4 and the cursor ends
  // at 6.
  Search("two", false, "2\x01\t");
  ASSERT_TRUE(form.Find());
  form.KeyDown(ide::key_f1 + 3, ide::shift_none);
  EXPECT_EQ(Text(), "one 2\t");
  EXPECT_EQ(form.view.cursor, 6u);
  EXPECT_FALSE(form.IsSelection());
}

TEST_F(FindReplaceTest, AllWithTheSearchTextInTheReplacementEnds) {
  // The cursor starts at 3, and the start box sends the search back to 0. Each search has to go on
  // after the inserted "aa"; going on inside it would match again without end. Running out of
  // matches after some replacements is no failure, so no message appears.
  SetText("a b a\na", 3);
  search.start_check_box.checked = true;
  Search("A", false, "aa");
  Dialog(FindReplaceResult::all);
  EXPECT_EQ(Text(), "aa b aa\naa");
  EXPECT_TRUE(platform.information.empty());
}

// A search text of control characters only matches nothing, so "&All" cannot
// replace an empty match at the same place for ever.
TEST_F(FindReplaceTest, ASearchTextOfSkippedCharactersFindsNothing) {
  SetText("abc");
  // The search text is not empty, so the message is "Nothing Found" and not the "Nothing to Find"
  // that an empty text gives.
  Search("\x01\x02", false, "x");
  Dialog(FindReplaceResult::all);
  EXPECT_EQ(platform.information, std::vector<std::string>{"Nothing Found"});
  EXPECT_EQ(Text(), "abc");
}

TEST_F(FindReplaceTest, TheDialogsResultsActOnTheText) {
  // The cursor at 3 would lead to the second "ab", but the start box makes the find take the one
  // at 0. That match is then the selection, which is why the second dialog shows Replace enabled
  // and the first does not.
  SetText("ab ab", 3);
  Search("ab", false, "X");
  search.start_check_box.checked = true;
  Dialog(FindReplaceResult::find);
  EXPECT_FALSE(platform.shown_replace_enabled);
  EXPECT_EQ(Selected(), std::pair(0u, 2u));
  Dialog(FindReplaceResult::replace);
  EXPECT_TRUE(platform.shown_replace_enabled);
  EXPECT_EQ(Text(), "X ab");
  Dialog(FindReplaceResult::cancel);
  EXPECT_EQ(Text(), "X ab");
}

TEST_F(FindReplaceTest, EditMenuItems) {
  struct Item {
    const char* name;
    const char* caption;
    const char* shortcut;
    const char* hint;
  };
  for (const Item& item :
       {Item{"EditFindReplaceItem", "&Find/Replace...", "Ctrl+F", "Perform initial or global find/replace"},
        Item{"EditFindItem", "Fin&d", "F3", "Perform subsequent find"},
        Item{"EditReplaceItem", "&Replace", "F4", "Perform subsequent replace"}}) {
    const ide::MenuItem* entry = form.main_menu.FindItem(item.name);
    ASSERT_NE(entry, nullptr) << item.name;
    EXPECT_EQ(entry->caption, item.caption);
    EXPECT_EQ(ide::ShortCutText(entry->shortcut), item.shortcut);
    EXPECT_EQ(entry->hint, item.hint);
  }
  std::vector<std::string> order;
  // The comparison covers the whole Edit menu in order, so adding or moving an item there means
  // changing this list too.
  for (const ide::MenuItem& entry : form.main_menu.FindMenu("EditMenu")->items) order.push_back(entry.name);
  EXPECT_EQ(order, (std::vector<std::string>{"EditUndoItem", "EditRedoItem", "EditRedoAltItem", "", "EditCutItem",
                                             "EditCopyItem", "EditPasteItem", "", "EditFindReplaceItem", "EditFindItem",
                                             "EditReplaceItem", "", "EditTextBiggerItem", "EditTextSmallerItem", "",
                                             "EditGoToLineItem", "EditAutoIndentItem"}));
}

}  // namespace
