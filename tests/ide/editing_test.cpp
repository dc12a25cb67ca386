/*
 * Checks the gap buffer on its own storage first, then the form's cursor, column, word, clipboard
 * and selection operations on a short text. Positions are byte offsets in which a line end counts
 * as one, because SetText turns \n into a single CR and Text() turns it back. Many tests set
 * view.cursor by hand and call one operation directly; the last one goes through KeyDown, since
 * flags that fade from key to key show only there.
 */
#include <numeric>

#include "ide/gap_buffer.h"
#include "tests/ide/editor_support.h"

namespace editor_test {
namespace {

TEST(GapBuffer, KeepsTheTextWhereverTheGapMovesAndDropsWhenFull) {
  std::vector<uint8_t> storage(8 + ide::kSpareBytes, 0);
  ide::GapBuffer buffer;
  buffer.Attach(storage.data(), 8, 0);
  for (uint8_t c : {'a', 'b', 'c', 'd'}) buffer.Insert(buffer.Length(), c);
  buffer.Insert(1, 'X');  // gap moves down
  // The second argument is an end position, not a count: from "aXbcd" this takes positions 3 and 4
  // and leaves "aXb".
  buffer.Delete(3, 5);    // gap moves up: "cd" goes
  buffer.Insert(0, 'Y');
  std::string text;
  for (uint32_t p = 0; p < buffer.Length(); ++p) text += char(buffer.At(p));
  EXPECT_EQ(text, "YaXb");
  EXPECT_EQ(buffer.At(buffer.Length()), 0);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(buffer.Insert(2, 'z'));
  EXPECT_TRUE(buffer.Full());
  EXPECT_FALSE(buffer.Insert(0, 'q'));
  // The refused insert must leave the eight bytes as they were, now readable in one piece.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.Contiguous()), 8), "YazzzzXb");
}

// The searches look at each side of the gap: wherever it stands, they find what
// a walk over the text finds.
TEST(GapBuffer, FindsABytesNeighboursWhereverTheGapStands) {
  const std::string text = "\rab\rc\r\rd";
  const uint32_t length = static_cast<uint32_t>(text.size());
  for (uint32_t gap = 0; gap <= length; ++gap) {
    std::vector<uint8_t> storage(length + 4 + ide::kSpareBytes, 0);
    ide::GapBuffer buffer;
    buffer.Attach(storage.data(), length + 4, 0);
    buffer.Insert(0, text);
    buffer.MoveGap(gap);
    for (uint32_t p = 0; p <= length; ++p) {
      // FindBefore looks strictly before p, while rfind includes its start, hence p - 1. At p = 0
      // that would wrap round and search the whole text.
      const size_t before = p == 0 ? std::string::npos : text.rfind('\r', p - 1);
      const size_t from = text.find('\r', p);
      EXPECT_EQ(buffer.FindBefore(p, '\r'),
                before == std::string::npos ? std::nullopt : std::optional<uint32_t>(before))
          << "gap " << gap << ", p " << p;
      // FindFrom includes p itself and gives the length when nothing is found: at p = 3 it answers
      // 3, where FindBefore answers 0.
      EXPECT_EQ(buffer.FindFrom(p, '\r'), from == std::string::npos ? length : from) << "gap " << gap << ", p " << p;
    }
  }
}

TEST_F(EditorTest, ReadingAtTheEndGivesZeroNeverAStaleCharacter) {
  SetText("abc", 3);
  Key(ide::key_back);
  EXPECT_EQ(Text(), "ab");
  EXPECT_EQ(form.EditRead(), 0);
}

TEST_F(EditorTest, LinesUpAndDownAtTheEdgesOfTheText) {
  SetText("one\ntwo", 5);
  form.GoDown();
  EXPECT_EQ(form.view.cursor, 4u);  // the last line has no CR: start of that line
  form.view.cursor = 2;
  form.GoUp();
  EXPECT_EQ(form.view.cursor, 0u);
  form.view.cursor = 4;
  EXPECT_TRUE(form.GoHome());
  EXPECT_EQ(form.view.cursor, 4u);
  form.view.cursor = 2;
  EXPECT_FALSE(form.GoHome());
  form.GoEnd();
  EXPECT_EQ(form.view.cursor, 3u);
}

TEST_F(EditorTest, ColumnsExpandTabsToMultiplesOfEight) {
  struct Case {
    const char* line;
    int column;
  };
  // The line "x" in front shows that columns count from the line start. A tab at column 2 ends at
  // 8, but one already at column 8 takes a full eight and ends at 16.
  for (Case c : {Case{"ab\t", 8}, Case{"\t", 8}, Case{"abcdefgh\t", 16}, Case{"abc", 3}}) {
    SetText(std::string("x\n") + c.line + "y", 2 + static_cast<uint32_t>(strlen(c.line)));
    EXPECT_EQ(form.GetColumn(), c.column) << c.line;
  }
}

TEST_F(EditorTest, MatchColumnStopsBeforeATabThatJumpsPastIt) {
  // The tab covers columns 0 to 7, so column 3 lies inside it and the cursor stays in front.
  SetText("\tabc", 0);
  form.view.remembered_column = 3;
  form.MatchColumn();
  EXPECT_EQ(form.view.cursor, 0u);
  SetText("ab\nxyz", 0);
  form.view.remembered_column = 9;  // past the end of the text
  form.view.cursor = 4;
  form.MatchColumn();
  EXPECT_EQ(form.view.cursor, 6u);
  form.view.cursor = 0;
  form.MatchColumn();  // past the line end: on the CR
  EXPECT_EQ(form.view.cursor, 2u);
}

TEST_F(EditorTest, IsWordSelectsTheWholeWordOrNothing) {
  SetText("foo_bar1 x", 4);
  EXPECT_TRUE(form.IsWord());
  EXPECT_EQ(form.view.mark, 0u);
  EXPECT_EQ(form.view.cursor, 8u);
  // Position 8 is the space after the word. The mark is set to 5 so that a stray change to it
  // would show.
  form.view.cursor = 8;
  form.view.mark = 5;
  EXPECT_FALSE(form.IsWord());
  EXPECT_EQ(form.view.cursor, 8u);
  EXPECT_EQ(form.view.mark, 5u);
}

TEST_F(EditorTest, ClipboardCarriesCrLfAndPasteKeepsTheCrOnly) {
  SetText("ab\ncd\nef", 1);
  form.SetMark();
  form.view.cursor = 4;
  form.EditCopy();
  EXPECT_EQ(platform.clipboard, "b\r\nc");
  EXPECT_EQ(Text(), "ab\ncd\nef");
  form.view.selection_flag = 0;
  form.view.cursor = 8;
  form.EditPaste();
  EXPECT_EQ(Text(), "ab\ncd\nefb\nc");
  // Pasting drops \x01, keeps \x7f, \xe9 and the tab, and stops at the NUL, so "lost" never
  // arrives.
  platform.clipboard = std::string("x\x01y\x7f\xe9\t", 6) + '\0' + "lost";
  form.EditPaste();
  EXPECT_EQ(Text(), "ab\ncd\nefb\ncxy\x7f\xe9\t");
  form.view.cursor = 0;
  form.SetMark();
  form.view.cursor = 3;
  form.EditCut();
  EXPECT_EQ(platform.clipboard, "ab\r\n");
  EXPECT_EQ(Text(), "cd\nefb\ncxy\x7f\xe9\t");
}

TEST_F(EditorTest, CopyWithoutSelectionKeepsTheClipboard) {
  SetText("abc", 1);
  platform.clipboard = "kept";
  form.EditCopy();
  EXPECT_EQ(platform.clipboard, "kept");
}

TEST_F(EditorTest, DeleteSelectionOfAnEmptySelectionDeletesNothing) {
  SetText("abc", 1);
  form.SetMark();
  // Mark and cursor are both 1: the selection ends, yet the result is false and the text stays
  // unmodified.
  EXPECT_FALSE(form.DeleteSelection());
  EXPECT_EQ(form.view.selection_flag, 0);
  EXPECT_EQ(Text(), "abc");
  EXPECT_FALSE(form.document.modified);
}

TEST_F(EditorTest, SelectionAndColumnFlagsDecayOverTwoKeys) {
  SetText("abcdef\nxy\nabcdef", 4);
  Key(ide::key_right, ide::shift_shift);
  EXPECT_TRUE(form.IsSelection());
  Key(ide::key_right, ide::shift_shift);  // the anchor stays
  EXPECT_EQ(form.view.mark, 4u);
  // Down from column 6 stops at 9, the end of "xy"; the next Down reaches 10 + 6 = 16.
  Key(ide::key_down);
  Key(ide::key_down);  // the remembered column 6 survives the short line
  EXPECT_EQ(form.view.cursor, 16u);
  EXPECT_EQ(form.view.selection_flag, 0);
}

}  // namespace
}  // namespace editor_test
