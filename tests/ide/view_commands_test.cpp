// The reading aids on a scripted desktop: colours and line numbers in the rows, the
// caret's place, Go to Line, the scroll bars, Auto Indent, the settings file with the
// recent files, and Check as You Type.
#include "builder/settings.h"
#include "tests/ide/editor_support.h"

namespace {

using namespace editor_test;
using ide::SystemColor;

// The scripted desktop with the reading aids' channels added: what the form pushes out is kept in
// members, and what it asks for comes from members a test fills beforehand. The fixture owns the
// one instance its form uses, so a test reads the effect of a key straight from here.
class AidsPlatform : public ScriptedPlatform {
 public:
  void SetCaretPosition(const std::string& text) override { caret_position = text; }
  void SetScrollBars(const ide::ScrollBars& shown) override { bars = shown; }
  // The bounds are not checked here; they show only through the label, which is kept with the
  // proposed value behind it. A label "Line (1 to 41):" and the value 2 are recorded as "Line (1
  // to 41): 2".
  std::optional<int> AskNumber(const std::string&, const std::string& label, int value, int, int) override {
    asked.push_back(label + " " + std::to_string(value));
    return Next(numbers, std::optional<int>());
  }
  // Empty unless a test sets a path, so only the settings test gives the form a file.
  std::optional<std::string> SettingsPath() override { return settings_path; }
  std::optional<std::string> PrimarySelectionText() override { return primary; }
  void SetPrimarySelection(const std::string& text) override { primary = text; }

  std::string caret_position;
  ide::ScrollBars bars;
  std::vector<std::string> asked;
  std::deque<std::optional<int>> numbers;
  std::optional<std::string> settings_path;
  std::optional<std::string> primary;
};

class ReadingAids : public ::testing::Test {
 protected:
  // The view is kept small so that the 40-line texts below cannot fit and have to scroll.
  void SetUp() override { form.FormResize(ClientWidth(30), ClientHeight(4)); }
  // Fills a new file character by character with CR for each line end. The cursor is then set
  // directly in the view, which paints nothing by itself, so the full redraw has to follow.
  void SetText(const std::string& text) {
    form.NewFile();
    for (char c : text) form.EditInsert(c == '\n' ? ide::kCr : static_cast<uint8_t>(c));
    form.view.cursor = 0;
    form.Refresh(ide::TEditorForm::Redraw::everything);
  }
  std::string Text() {
    std::string text;
    for (uint32_t p = 0; p < form.document.text.Length(); ++p)
      text += form.document.text.At(p) == ide::kCr ? '\n' : char(form.document.text.At(p));
    return text;
  }
  // The text colour and character of the cell at column and row of the text area.
  Pixel CellPixel(int column, int row) {
    // Columns count from the text area's left margin, gutter included: with line numbers on,
    // column 0 is the gutter's first cell. The added pixel puts the sample inside the cell instead
    // of on its edge.
    const int x = form.view.text_area.left + form.view.left_margin + column * kCharWidth + 1;
    const int y = form.view.text_area.top + form.view.top_margin + row * kCharHeight + 1;
    return canvas.pixels.at(static_cast<size_t>(y) * canvas.width + x);
  }
  // The recorded glyph holds its character from bit 16 upwards.
  char CellChar(int column, int row) { return static_cast<char>(CellPixel(column, row).glyph >> 16); }
  SystemColor CellColour(int column, int row) { return static_cast<SystemColor>(CellPixel(column, row).text_colour); }
  // Reads the gutter and the text cells as one string. Cells without a character count as blanks
  // and blanks at the end are dropped, so an unused row gives an empty string.
  std::string RowText(int row) {
    std::string text;
    for (int column = 0; column < form.view.gutter_cells + form.view.visible_columns; ++column) {
      char c = CellChar(column, row);
      text += c == 0 ? ' ' : c;
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }
  void Key(int key, ide::ShiftState shift = ide::shift_none) { form.KeyDown(key, shift); }
  // Sends only the characters, without the key presses a real desktop gives first; Key is the
  // counterpart for keys that write nothing.
  void Type(const std::string& text) {
    for (char c : text) form.FormKeyPress(c == '\n' ? ide::kCr : static_cast<uint8_t>(c));
  }
  // The caret timer's ticks of a pause in typing.
  void Pause() {
    // The check waits for a number of ticks without typing. If that delay grows beyond eight
    // ticks, this count has to grow with it.
    for (int i = 0; i < 8; ++i) form.CursorTimerTick();
  }

  // Canvas and platform stand before the form because members are built in this order and the form
  // is constructed from both; the temporary path likewise needs its folder first.
  RecordingCanvas canvas;
  AidsPlatform platform;
  ide::TEditorForm form{canvas, platform};
  test_temp::TempDir temp_dir;
  std::filesystem::path temp = temp_dir.path();
};

// The columns below are counted in this text: in the second row "mov" starts at 2, "$1F" at 10 and
// "wc" at 14. A change to the text moves them.
TEST_F(ReadingAids, ColouringPaintsEachClassInItsColour) {
  SetText("PUB go 'note\n  mov x, #$1F wc\n  s := \"hi\"");
  EXPECT_EQ(CellColour(0, 0), SystemColor::window_text);  // off: the text's colours
  form.options.colouring = true;
  // The option is set as a plain field, not through its menu item, so the rows keep their old
  // colours until they are redrawn.
  form.Refresh(ide::TEditorForm::Redraw::everything);
  const struct {
    int column, row;
    SystemColor colour;
  } cells[] = {
      {0, 0, SystemColor::syntax_block},   {4, 0, SystemColor::window_text},
      {7, 0, SystemColor::syntax_comment}, {2, 1, SystemColor::syntax_instruction},
      {10, 1, SystemColor::syntax_number}, {14, 1, SystemColor::syntax_condition},
      {8, 2, SystemColor::syntax_string},
  };
  for (const auto& cell : cells)
    EXPECT_EQ(CellColour(cell.column, cell.row), cell.colour) << cell.column << "," << cell.row;
  // A selection shows in the selection's colours.
  Key(ide::key_end, ide::shift_shift);
  // Shift+End from the text's start selects the first row, so the cell of "PUB" gives up its block
  // colour.
  EXPECT_EQ(CellColour(0, 0), SystemColor::highlight_text);
}

TEST_F(ReadingAids, LineNumbersStandBesideEachLineAndMoveTheText) {
  SetText("one\ntwo\n");
  form.options.line_numbers = true;
  form.Refresh(ide::TEditorForm::Redraw::everything);
  // Four cells for the number, set to the right, and a blank before the text: "   1 " and then
  // "one".
  EXPECT_EQ(form.view.gutter_cells, 5);
  EXPECT_EQ(RowText(0), "   1 one");
  EXPECT_EQ(RowText(1), "   2 two");
  EXPECT_EQ(RowText(2), "   3");  // the empty last line
  EXPECT_EQ(RowText(3), "");
  EXPECT_EQ(CellColour(3, 0), SystemColor::line_number);
  // The caret stands in the text, after the gutter.
  Key(ide::key_end);
  EXPECT_EQ(form.view.cursor, 3u);
  // Cell 6 less the 5 gutter cells is text column 1. The second line starts at offset 4, behind
  // "one" and its line end, so the cursor must land on 4 + 1 = 5.
  form.FormMouseDown(ide::MouseButton::left, form.view.text_area.left + form.view.left_margin + 6 * kCharWidth + 1,
                     form.view.text_area.top + form.view.top_margin + kCharHeight + 1);
  form.FormMouseUp(ide::MouseButton::left);
  EXPECT_EQ(form.view.cursor, 5u);  // "t|wo"
  form.options.line_numbers = false;
  form.Refresh(ide::TEditorForm::Redraw::everything);
  EXPECT_EQ(RowText(0), "one");
}

TEST_F(ReadingAids, TheCaretsLineAndColumnAndGoToLine) {
  std::string text;
  for (int i = 1; i <= 40; ++i) text += "line " + std::to_string(i) + "\n";
  SetText(text);
  EXPECT_EQ(platform.caret_position, "Ln 1, Col 1");
  Key(ide::key_down);
  Key(ide::key_end);
  EXPECT_EQ(platform.caret_position, "Ln 2, Col 7");
  // The answer must be queued before the key, because the prompt opens and is answered within the
  // key press.
  platform.numbers.push_back(30);
  Key('J', ide::shift_ctrl);
  // The prompt proposes the line the caret is on, here 2.
  EXPECT_EQ(platform.asked, std::vector<std::string>{"Line (1 to 41): 2"});
  EXPECT_EQ(platform.caret_position, "Ln 30, Col 1");
  EXPECT_EQ(Text().substr(form.view.cursor, 7), "line 30");
  // Both are offsets into the text, so this says that the view does not start below the caret.
  EXPECT_LE(form.view.first_line, form.view.cursor);
  platform.numbers.push_back(std::nullopt);  // cancelled: the cursor stays
  Key('J', ide::shift_ctrl);
  EXPECT_EQ(platform.caret_position, "Ln 30, Col 1");
  form.GoToLine(3);
  EXPECT_EQ(platform.caret_position, "Ln 3, Col 1");
}

TEST_F(ReadingAids, ScrollBarsFollowTheViewAndMoveIt) {
  std::string text;
  // The sixth row is 5 + 60 = 65 characters long, the only one wider than the view, and gives the
  // horizontal bar something to move along.
  for (int i = 0; i < 40; ++i) text += "row " + std::to_string(i) + (i == 5 ? std::string(60, 'x') : "") + "\n";
  SetText(text);
  form.options.scroll_bars = true;
  form.Refresh();
  EXPECT_TRUE(platform.bars.visible);
  // The vertical bar counts characters of the text, not lines; its value is the offset of the
  // first line shown.
  EXPECT_EQ(platform.bars.vertical_maximum, form.document.text.Length());
  EXPECT_EQ(platform.bars.vertical_value, 0u);
  Key(ide::key_next);
  Key(ide::key_next);
  EXPECT_EQ(platform.bars.vertical_value, form.view.first_line);
  EXPECT_GT(form.view.first_line, 0u);
  // Dragged to the middle: the view starts at that line, the cursor within it.
  const uint32_t middle = form.document.text.Length() / 2;
  // The middle offset may fall inside a line. The view snaps to that line's start, and the bar
  // then reports the snapped offset instead of the one it was dragged to.
  form.ScrollBarMoved(true, static_cast<int>(middle));
  EXPECT_EQ(form.view.first_line, form.LineStartFrom(middle));
  EXPECT_GE(form.view.cursor, form.view.first_line);
  EXPECT_EQ(platform.bars.vertical_value, form.view.first_line);
  // Horizontally along the long row, the cursor on it.
  form.GoToLine(6);
  EXPECT_GE(platform.bars.horizontal_maximum, 60);
  form.ScrollBarMoved(false, 20);
  EXPECT_EQ(form.view.horizontal_scroll, 20);
  EXPECT_EQ(platform.bars.horizontal_value, 20);
}

TEST_F(ReadingAids, AutoIndentKeepsTheLinesIndentationOnlyWhenOn) {
  SetText("  \tabc");
  Key(ide::key_end);
  Type("\nx");
  EXPECT_EQ(Text(), "  \tabc\nx");  // off: Enter as the text has it
  form.options.auto_indent = true;
  // Enter on "x", a line without indentation, adds a bare line end even with the option on. It is
  // the last line end in the texts expected below.
  Type("\n");
  Key(ide::key_up);
  Key(ide::key_up);
  Key(ide::key_end);
  Type("\ny");
  // The indentation is copied as it is written, two blanks and a tab, not converted to a width.
  EXPECT_EQ(Text(), "  \tabc\n  \ty\nx\n");
  // The first undo takes back only the "y"; the letter typed after Enter is a step of its own.
  form.EditUndo();
  EXPECT_EQ(Text(), "  \tabc\n  \t\nx\n");
  form.EditUndo();  // the line end and its indentation: one step
  EXPECT_EQ(Text(), "  \tabc\nx\n");
}

TEST_F(ReadingAids, OptionsAndRecentFilesAreKeptInTheSettingsFile) {
  // The path must be set before FormShow, which reads the options. The "config" folder is not
  // created here, so saving has to create it.
  platform.settings_path = (temp / "config" / "vorn.conf").string();
  form.FormShow({});
  // Nothing saved yet: the reading aids are on, Auto Indent off.
  EXPECT_TRUE(form.options.colouring && form.options.line_numbers && form.options.check_as_you_type &&
              form.options.scroll_bars);
  EXPECT_FALSE(form.options.auto_indent);
  EXPECT_TRUE(form.main_menu.FindItem("ViewColouringItem")->checked);
  form.MenuItemClick("ViewColouringItem");
  form.MenuItemClick("EditAutoIndentItem");
  const std::string a = (temp / "A.lumo").string(), b = (temp / "B.lumo").string();
  std::ofstream(a) << "PUB a\r\n";
  std::ofstream(b) << "PUB b\r\n";
  // Given out in this order, A is opened first and B second. The latest file stands first in the
  // menu, so B becomes item 1 and A item 2.
  platform.chosen_files = {a, b};
  form.MenuItemClick("FileOpenItem");
  form.MenuItemClick("FileOpenItem");
  EXPECT_EQ(form.main_menu.FindItem("FileRecent1Item")->caption, "&1 " + b);
  EXPECT_TRUE(form.main_menu.FindItem("FileRecent2Item")->visible);
  EXPECT_FALSE(form.main_menu.FindItem("FileRecent3Item")->visible);

  // Read from the file itself, not from the form. Each default passed below is the opposite of the
  // expected value, so a key that was never written fails the test.
  builder::Settings saved(*platform.settings_path);
  EXPECT_FALSE(saved.GetBool("editor.colouring", true));
  EXPECT_TRUE(saved.GetBool("editor.auto_indent", false));
  EXPECT_EQ(saved.GetList("recent_files"), (std::vector<std::string>{b, a}));

  // A new window starts as this one left off, and a recent file opens again.
  RecordingCanvas other_canvas;
  // The second form shares the platform and so the settings path, which is its only way to the
  // first form's choices.
  ide::TEditorForm other(other_canvas, platform);
  other.FormShow({});
  EXPECT_FALSE(other.options.colouring);
  EXPECT_TRUE(other.options.auto_indent);
  other.MenuItemClick("FileRecent2Item");
  EXPECT_EQ(other.document.current_file_name, a);
  // Opening A from the list moves it to the front and does not enter it twice: {B, A} becomes {A,
  // B}.
  EXPECT_EQ(other.RecentFiles(), (std::vector<std::string>{a, b}));
}

TEST_F(ReadingAids, CheckAsYouTypeMarksTheFirstErrorAndClearsItWhenFixed) {
  const std::string path = (temp / "Check.lumo").string();
  std::ofstream(path) << "PUB main\r\n  RESULT := 1\r\n";
  // The loaded text has no error, so the first pause must mark nothing. The faulty line is typed
  // afterwards into the empty line at the end.
  form.LoadEditorFile(path);
  form.options.check_as_you_type = true;
  form.options.colouring = true;
  Pause();
  EXPECT_FALSE(form.CheckErrorShown());
  Key(ide::key_end, ide::shift_ctrl);
  Type("  RESULT := )");
  Pause();
  ASSERT_TRUE(form.CheckErrorShown());
  EXPECT_EQ(Text().substr(form.CheckErrorStart(), 1), ")");
  EXPECT_FALSE(std::filesystem::exists(temp / "Check.obj"));  // nothing written
  // The message shows while the caret is on the error.
  EXPECT_EQ(platform.status, "Expected an expression term");
  Key(ide::key_home);
  // Moving the caret away clears the message only; the mark stays until the text is fixed.
  EXPECT_EQ(platform.status, "");
  // The row shows the mark; fixed, the mark goes.
  const int row = form.view.cursor_row;
  // Looks for the mark's colour anywhere on the canvas, so it tells whether a mark is painted but
  // not where; the row only helps to read a failure.
  auto underlined = [&] {
    return std::any_of(canvas.pixels.begin(), canvas.pixels.end(),
                       [](const Pixel& p) { return p.colour == static_cast<int8_t>(SystemColor::error_mark); });
  };
  EXPECT_TRUE(underlined()) << row;
  Key(ide::key_end);
  Key(ide::key_back);
  // The ")" is replaced by a complete expression, and the pause lets the check run again and drop
  // its mark.
  Type("2");
  Pause();
  EXPECT_FALSE(form.CheckErrorShown());
  EXPECT_FALSE(underlined());
}

TEST_F(ReadingAids, CheckAsYouTypeNamesASubObjectsErrorWithItsFile) {
  std::ofstream(temp / "Sub.lumo") << "PUB go\r\n  x := \r\n";
  const std::string path = (temp / "Top.lumo").string();
  std::ofstream(path) << "OBJ\r\n  s : \"Sub\"\r\nPUB main\r\n";
  form.LoadEditorFile(path);
  form.options.check_as_you_type = true;
  Key(ide::key_end, ide::shift_ctrl);
  Type("\n");
  Pause();
  // The error's place lies in the child's text, so there is nothing to mark in the text shown. The
  // status line alone reports it, with file and line in front.
  EXPECT_FALSE(form.CheckErrorShown());
  EXPECT_EQ(platform.status.substr(0, 10), "Sub.lumo:2");
  EXPECT_EQ(form.document.current_file_name, path);  // the editor stays on its file
}

// The X primary selection: a mouse selection becomes it, and the middle button
// pastes it where it is clicked, as one step of the history.
TEST_F(ReadingAids, MiddleClickPastesThePrimarySelection) {
  SetText("alpha beta\ngamma");
  const int y0 = form.view.text_area.top + form.view.top_margin + 1;
  const int y1 = y0 + kCharHeight;
  // Gives the pixel just inside a column's left edge, so that a click lands before that character.
  auto x = [&](int column) { return form.view.text_area.left + form.view.left_margin + column * kCharWidth + 1; };
  form.FormMouseDown(ide::MouseButton::left, x(0), y0);
  form.FormMouseMove(x(5), y0);
  form.FormMouseUp(ide::MouseButton::left);
  EXPECT_EQ(platform.primary, "alpha");
  // Stands for a selection made in another program, so the paste must ask the platform and not
  // reuse the form's own "alpha".
  platform.primary = "new ";
  form.FormMouseDown(ide::MouseButton::middle, x(0), y1);
  form.FormMouseUp(ide::MouseButton::middle);
  EXPECT_EQ(Text(), "alpha beta\nnew gamma");
  // One undo removes all four pasted characters, where typed text would be grouped by words.
  form.EditUndo();
  EXPECT_EQ(Text(), "alpha beta\ngamma");
}

}  // namespace
