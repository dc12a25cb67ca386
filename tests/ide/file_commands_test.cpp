/*
 * Runs the form's file commands against real files in a temporary directory: loading, saving, the
 * questions asked before text is lost, the caption, and the switch between source and compiler
 * listing. The scripted platform stands in for the user: dialogs and questions take their replies
 * from chosen_files and answers, which a test fills before the command, and an empty queue means
 * no file or cancel. Lines end in CR LF on disk, in CR alone in the buffer, and in \n in what
 * Text() returns.
 */
#include <sys/stat.h>
#include <unistd.h>

#include "tests/ide/editor_support.h"

namespace editor_test {
namespace {

using namespace ide;

TEST_F(EditorTest, LoadingConvertsLineEndsAndDropsControlCharacters) {
  std::string path = WriteFile("a.lumo", std::string("ab\r\nc\x01\td\ne\x0c", 11));
  form.LoadEditorFile(path);
  EXPECT_EQ(Text(), "ab\nc\td\ne");  // a lone LF ends a line too
  EXPECT_EQ(form.document.current_file_name, path);
  EXPECT_FALSE(form.document.modified);
  EXPECT_EQ(form.view.cursor, 0u);
  EXPECT_EQ(platform.status, path + ": control characters removed");
  // Saving writes CR LF for every line end, so the lone LF after "d" comes back as two bytes. The
  // text in the editor must not change with it.
  form.SaveEditorFile(path);
  EXPECT_EQ(ReadFile(path), "ab\r\nc\td\r\ne");
  EXPECT_EQ(Text(), "ab\nc\td\ne");
}

TEST_F(EditorTest, ASavedCrLfFileComesBackByteForByte) {
  std::string bytes = "PUB main\r\n\tx := 1\r\n\xe9\r\n";
  std::string path = WriteFile("b.lumo", bytes);
  form.LoadEditorFile(path);
  form.view.cursor = 5;
  Type("");
  form.SaveEditorFile(path);
  EXPECT_EQ(ReadFile(path), bytes);
  EXPECT_EQ(form.view.cursor, 5u);
  // A status message appears only when loading removed something; the tab and \xe9 are kept.
  EXPECT_TRUE(platform.status.empty());
}

TEST_F(EditorTest, UnloadableFilesGiveAMessageAndChangeNothing) {
  SetText("kept", 2);
  form.SetFilename("/somewhere/Kept.lumo");
  // One character more than the buffer holds, with nothing in it that loading would drop.
  std::string too_much_text = WriteFile("text.lumo", std::string(kEditorBufferSize + 1, 'x'));
  std::string huge = (temp / "huge.lumo").string();
  { std::ofstream(huge, std::ios::binary); }
  // Extends the empty file without writing its contents. The bytes read as NUL, which loading
  // drops, so the text itself would fit: this file has to be refused for its size alone.
  ASSERT_EQ(truncate(huge.c_str(), 2 * uint64_t{kEditorBufferSize} + 1), 0);
  struct Case {
    std::string path;
    std::string message;
  };
  const Case cases[] = {
      {temp.string(), temp.string() + ": Is a directory"},
      {(temp / "missing.lumo").string(), (temp / "missing.lumo").string() + ": No such file or directory"},
      {too_much_text, too_much_text + ": File too large"},
      {huge, huge + ": File too large"},
  };
  for (const Case& c : cases) {
    platform.errors.clear();
    // Ctrl+O takes this path from the dialog. The text is unmodified, so no question comes first.
    platform.chosen_files = {c.path};
    Key('O', shift_ctrl);
    ASSERT_EQ(platform.errors.size(), 1u) << c.path;
    EXPECT_EQ(platform.errors[0], c.message);
    EXPECT_EQ(Text(), "kept");
    EXPECT_EQ(form.view.cursor, 2u);
    EXPECT_EQ(form.document.current_file_name, "/somewhere/Kept.lumo");
  }
  if (geteuid() != 0) {  // root reads any file
    std::string locked = WriteFile("locked.lumo", "x");
    chmod(locked.c_str(), 0);
    platform.errors.clear();
    platform.chosen_files = {locked};
    Key('O', shift_ctrl);
    EXPECT_EQ(platform.errors, std::vector<std::string>({locked + ": Permission denied"}));
  }
}

// NUL counts as a control character, so a file of nothing else is an empty document with a status
// message, not a load error.
TEST_F(EditorTest, AFileOfNulBytesOpensEmptyWithAMessage) {
  std::string path = WriteFile("nul.bin", std::string(1000, '\0'));
  form.LoadEditorFile(path);
  EXPECT_EQ(form.document.text.Length(), 0u);
  EXPECT_EQ(platform.status, path + ": control characters removed");
}

TEST_F(EditorTest, AFullBufferLoadsAndDropsFurtherTyping) {
  std::string path = (temp / "full.lumo").string();
  {
    std::ofstream out(path, std::ios::binary);
    std::string line(99, 'x');
    line += '\r';
    // Lines of 99 characters and a CR fill the buffer exactly, provided its size is a multiple of
    // 100; the assertion on the length below depends on that.
    for (uint32_t i = 0; i < kEditorBufferSize / 100; ++i) out << line;
  }
  form.LoadEditorFile(path);
  ASSERT_EQ(form.document.text.Length(), kEditorBufferSize);
  form.view.cursor = 50;
  // A full buffer drops the key quietly: no error is shown, and the document does not become
  // modified.
  Type("y");
  EXPECT_EQ(form.document.text.Length(), kEditorBufferSize);
  EXPECT_FALSE(form.document.modified);
  EXPECT_TRUE(platform.errors.empty());
  // The saved file has every line feed, though the buffer has no room for them.
  form.SaveEditorFile(path);
  EXPECT_EQ(std::filesystem::file_size(path), kEditorBufferSize + kEditorBufferSize / 100);
  // The file is now larger than the buffer, by one line feed per line. It still loads, because the
  // limit applies to the text after line ends are reduced to CR.
  form.LoadEditorFile(path);
  EXPECT_EQ(form.document.text.Length(), kEditorBufferSize);
}

TEST_F(EditorTest, AFailedSaveKeepsTheOldFileTheTextAndTheModifiedFlag) {
  std::string path = WriteFile("c.lumo", "old\r\n");
  form.LoadEditorFile(path);
  Type("new ");
  // Tries whether a read-only directory stops this user at all. For root it does not, so the save
  // then goes to a directory that does not exist. Otherwise c.lumo itself stays writable, and the
  // expected failure rests on the save needing to create a file beside it.
  chmod(temp.c_str(), 0555);
  bool writable_anyway = access(temp.c_str(), W_OK) == 0;  // root
  chmod(temp.c_str(), 0755);
  std::string target = writable_anyway ? (temp / "no_such_dir" / "c.lumo").string() : path;
  if (!writable_anyway) chmod(temp.c_str(), 0555);
  form.SetFilename(target);
  Key('S', shift_ctrl);
  // Write permission has to return before the checks, as a failed ASSERT leaves the test at once
  // and the directory's files could then not be removed.
  chmod(temp.c_str(), 0755);
  ASSERT_EQ(platform.errors.size(), 1u);
  // Only the start is compared, since the system's reason differs between the two ways of failing.
  EXPECT_EQ(platform.errors[0].rfind(target + ": ", 0), 0u);
  EXPECT_EQ(ReadFile(path), "old\r\n");
  EXPECT_EQ(Text(), "new old\n");
  EXPECT_TRUE(form.document.modified);
}

TEST_F(EditorTest, SavingUntitledAsksForANameAndAboutOverwriting) {
  Key('S', shift_ctrl);  // the constructor's buffer has no name yet; FileNew gives one
  form.FileNew();
  EXPECT_EQ(builder::FilePart(form.document.current_file_name), "Untitled.lumo");
  Type("x");
  std::string existing = WriteFile("taken.lumo", "old");
  // Forgets whatever the first Ctrl+S recorded, so that the count below covers the next save
  // alone.
  platform.dialogs.clear();
  platform.chosen_files = {existing};
  platform.answers = {Answer::no};
  Key('S', shift_ctrl);
  ASSERT_EQ(platform.dialogs.size(), 1u);
  EXPECT_EQ(platform.dialogs[0].title, "Save File");
  EXPECT_EQ(platform.dialogs[0].file_name, "Untitled.lumo");
  EXPECT_EQ(platform.questions.back(), "OK to overwrite " + existing);
  EXPECT_EQ(ReadFile(existing), "old");
  platform.chosen_files = {existing};
  // Agreeing to overwrite also makes the chosen file the current one and clears the modified flag.
  platform.answers = {Answer::yes};
  Key('S', shift_ctrl);
  EXPECT_EQ(ReadFile(existing), "x");
  EXPECT_EQ(form.document.current_file_name, existing);
  EXPECT_FALSE(form.document.modified);
}

TEST_F(EditorTest, TheCaptionNamesTheTopFileOrNone) {
  form.SetFilename("/p/Sub.lumo");
  EXPECT_EQ(platform.caption, "Vorn - <NoTopFile> Sub.lumo");
  form.document.top_file_name = "/q/Main.lumo";
  // The caption is put together in SetFilename, so the same name is set again after the top file
  // changes.
  form.SetFilename("/p/Sub.lumo");
  EXPECT_EQ(platform.caption, "Vorn - <Main.lumo> Sub.lumo");
  // The dialog directory follows the current file, not the top file in /q/, and keeps its final
  // slash.
  EXPECT_EQ(form.save_dialog_directory, "/p/");
}

TEST_F(EditorTest, StartingWithAnExistingFileMakesItTheTopFile) {
  std::string path = WriteFile("Top.lumo", "a\r\n");
  form.FormShow({path});
  EXPECT_EQ(form.document.top_file_name, path);
  EXPECT_EQ(Text(), "a\n");
  EXPECT_EQ(platform.caption, "Vorn - <Top.lumo> Top.lumo");
  // A name with no file behind it also clears the top file left by the first call.
  form.FormShow({(temp / "absent.lumo").string()});
  EXPECT_TRUE(form.document.top_file_name.empty());
  EXPECT_EQ(builder::FilePart(form.document.current_file_name), "Untitled.lumo");
}

TEST_F(EditorTest, UnsavedChangesAreAskedAboutBeforeTheyAreLost) {
  std::string path = WriteFile("d.lumo", "one\r\n");
  form.LoadEditorFile(path);
  Type("x");
  platform.answers = {Answer::cancel};
  EXPECT_FALSE(form.FormCloseQuery());
  EXPECT_EQ(platform.questions.back(), "Save changes to " + path + "?");
  platform.answers = {Answer::cancel};
  form.MenuItemClick("FileNewItem");
  EXPECT_EQ(Text(), "xone\n");
  platform.answers = {Answer::yes};
  EXPECT_TRUE(form.FormCloseQuery());
  EXPECT_EQ(ReadFile(path), "xone\r\n");
  // The save above left nothing unsaved, so Exit asks nothing. The answer queue is empty, and a
  // question here would count as cancel and keep the window open.
  form.MenuItemClick("FileExitItem");
  EXPECT_TRUE(platform.close_requested);
}

// Starts from a source loaded from disk that exceeds the window both ways: seven lines for five
// rows, and a last line of 16 characters for ten columns. Scroll positions can therefore be tested
// in both directions.
class ViewModeTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    source = WriteFile("Src.lumo", "0\r\n1\r\n2\r\n3\r\n4\r\n5\r\n0123456789abcdef");
    form.LoadEditorFile(source);
  }
  // What the toggle's compile left, with line ends as in Text().
  static std::string Listing() {
    // The listing is read from the compiler's own data, not from the form, so it is meaningful
    // only after a toggle has compiled.
    const CompilerData& data = *GetCompilerData();
    std::string listing(reinterpret_cast<const char*>(data.ListBuffer), data.ListLength);
    std::replace(listing.begin(), listing.end(), '\r', '\n');
    return listing;
  }
  std::string source;
};

TEST_F(ViewModeTest, CtrlMTwiceReturnsToTheSourceAsItWas) {
  // Goes to the end of the text at 28, then back to 27, so the position to restore is not simply
  // the end.
  Key(key_end, shift_ctrl);
  Key(key_left);
  uint32_t cursor = form.view.cursor, first_line = form.view.first_line;
  int scroll = form.view.horizontal_scroll;
  // Both offsets must be above zero, or a return that merely reset the view would pass the
  // comparisons below.
  ASSERT_GT(scroll, 0);
  ASSERT_GT(first_line, 0u);
  Key('M', shift_ctrl);
  EXPECT_TRUE(form.view_mode);
  EXPECT_EQ(Text(), Listing());
  EXPECT_EQ(platform.status, "List Mode - Type Ctrl+M to return to source");
  EXPECT_EQ(platform.caption, "Vorn - <NoTopFile> Src.lst");
  EXPECT_TRUE(form.main_menu.FindItem("FileListToggleItem")->checked);
  EXPECT_FALSE(form.main_menu.FindMenu("RunMenu")->enabled);
  Key('M', shift_ctrl);
  EXPECT_FALSE(form.view_mode);
  EXPECT_EQ(form.view.cursor, cursor);
  EXPECT_EQ(form.view.first_line, first_line);
  EXPECT_EQ(form.view.horizontal_scroll, scroll);
  EXPECT_EQ(Text().substr(0, 4), "0\n1\n");
  EXPECT_EQ(platform.caption, "Vorn - <NoTopFile> Src.lumo");
  EXPECT_TRUE(platform.status.empty());
  EXPECT_FALSE(form.main_menu.FindItem("FileListToggleItem")->checked);
  EXPECT_TRUE(form.main_menu.FindMenu("RunMenu")->enabled);
}

TEST_F(ViewModeTest, CtrlSInTheListingWritesTheLstFile) {
  Key('M', shift_ctrl);
  Key('S', shift_ctrl);
  std::string on_disk;
  // Undoes the \n conversion of Listing() to get the bytes a saved file holds.
  for (char c : Listing()) on_disk += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(ReadFile(builder::ChangeExt(source, "lst")), on_disk);
  EXPECT_TRUE(platform.errors.empty());
}

TEST_F(ViewModeTest, ADropWhileTheListingIsShownReturnsAndAsksFirst) {
  // An unsaved change gives the drop something to ask about.
  Type("changed ");
  Key('M', shift_ctrl);
  std::string other = WriteFile("Other.lumo", "other\r\n");
  platform.answers = {Answer::cancel};
  form.WMDropFiles({other});
  // The return to the source comes before the question, so it stands even though the drop is
  // cancelled.
  EXPECT_FALSE(form.view_mode);
  EXPECT_EQ(platform.questions.back(), "Save changes to " + source + "?");
  EXPECT_EQ(form.document.current_file_name, source);
  platform.answers = {Answer::no};
  form.WMDropFiles({other});
  EXPECT_EQ(Text(), "other\n");
  // Answering no loads the other file and leaves the source on disk without "changed ".
  EXPECT_EQ(ReadFile(source).substr(0, 4), "0\r\n1");
}

// Ctrl+M switches to the listing in the tests above; these two keys belong to disabled items and
// must not.
TEST_F(ViewModeTest, DisabledTogglesDoNotActOnTheirShortcuts) {
  Key('L', shift_ctrl);
  Key('D', shift_ctrl);
  EXPECT_FALSE(form.view_mode);
}

}  // namespace
}  // namespace editor_test
