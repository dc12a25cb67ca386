// The editor's own file commands on odd, linked and read-only files, and its
// compile on a source that the compile's output would replace.
#include <sys/stat.h>
#include <unistd.h>

#include "tests/builder/builder_support.h"
#include "tests/ide/editor_support.h"

namespace editor_test {
namespace {

using namespace ide;
namespace fs = std::filesystem;

// The lines end in CR LF, and the tests compare files byte for byte, so a changed line ending
// would count as a changed file.
constexpr char kProgram[] = "DAT\r\n        org\r\nstart   long 1, 2, 3\r\n";

TEST_F(EditorTest, CompilingADocumentationFileLeavesItAsItIs) {
  std::string notes = WriteFile("Notes.TXT", kProgram);
  form.LoadEditorFile(notes);
  // The compile stops with the error: no Notes.obj is left behind and the editor does not switch
  // to the listing.
  Key('M', shift_ctrl);
  EXPECT_EQ(platform.errors, std::vector<std::string>{notes + ": is a source of this compile and is not overwritten"});
  EXPECT_EQ(ReadFile(notes), kProgram);
  EXPECT_FALSE(fs::exists(temp / "Notes.obj"));
  EXPECT_FALSE(form.view_mode);
}

TEST_F(EditorTest, CtrlSInTheListingOfALstSourceLeavesTheSource) {
  std::string source = WriteFile("X.lst", kProgram);
  form.LoadEditorFile(source);
  // This compile goes through, and the listing it shows belongs to a source that is itself named
  // X.lst. The clash therefore comes up at the save, and the single error at the end proves that
  // the compile raised none.
  Key('M', shift_ctrl);
  ASSERT_TRUE(form.view_mode);
  Key('S', shift_ctrl);
  EXPECT_EQ(platform.errors,
            std::vector<std::string>{source + ": is the source of the text shown and is not overwritten"});
  EXPECT_EQ(ReadFile(source), kProgram);
}

TEST_F(EditorTest, AFifoIsRefusedByOpenAndDropWithoutBlocking) {
  // The text and its name are set first so that both refusals can be seen to leave them in place.
  SetText("kept", 2);
  form.SetFilename((temp / "Kept.lumo").string());
  std::string fifo = (temp / "fifo.lumo").string();
  // Opening a FIFO for reading normally waits for a writer, and there is none here. An editor that
  // opened it before checking its type would hang this test instead of failing it.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  platform.chosen_files = {fifo};
  Key('O', shift_ctrl);
  form.WMDropFiles({fifo});
  EXPECT_EQ(platform.errors, std::vector<std::string>(2, fifo + ": not a regular file"));
  EXPECT_EQ(Text(), "kept");
  EXPECT_EQ(form.document.current_file_name, (temp / "Kept.lumo").string());
}

TEST_F(EditorTest, SavingOntoAFifoOrThroughALinkToOneIsRefusedAndKeepsTheFifo) {
  std::string fifo = (temp / "fifo.lumo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  // A relative link target is resolved from the link's own directory, so this one leads to the
  // FIFO beside it.
  fs::create_symlink("fifo.lumo", temp / "link.lumo");
  form.FileNew();
  Type("text");
  // The new text has no file name, so each save takes its name from chosen_files. The refused save
  // leaves it unnamed, and the second pass asks again. The error gives the chosen name, not the
  // link's target.
  for (const std::string& name : {fifo, (temp / "link.lumo").string()}) {
    platform.chosen_files = {name};
    platform.answers = {Answer::yes};
    Key('S', shift_ctrl);
    EXPECT_EQ(platform.errors.back(), name + ": not a regular file");
  }
  // fs::status follows links, so the link itself needs the separate check below.
  EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
  EXPECT_TRUE(fs::is_symlink(temp / "link.lumo"));
  EXPECT_TRUE(form.document.modified);
}

TEST_F(EditorTest, SavingThroughALinkWritesItsTargetAndKeepsTheLink) {
  std::string target = WriteFile("real.lumo", "old\r\n");
  fs::create_directories(temp / "links");
  // The target is relative to the links directory. Replacing the link by renaming a new file over
  // it would leave a plain file there and the old text in real.lumo.
  fs::create_symlink("../real.lumo", temp / "links/a.lumo");
  form.LoadEditorFile((temp / "links/a.lumo").string());
  Type("new ");
  Key('S', shift_ctrl);
  EXPECT_TRUE(platform.errors.empty());
  EXPECT_TRUE(fs::is_symlink(temp / "links/a.lumo"));
  EXPECT_EQ(ReadFile(target), "new old\r\n");
  EXPECT_FALSE(form.document.modified);
}

TEST_F(EditorTest, AnOrdinaryUsersSaveOfAReadOnlyFileIsRefused) {
  // Root may write to files whatever their permission bits say, so the refusal can be seen only
  // when running as an ordinary user.
  std::optional<builder_support::OrdinaryUser> user = builder_support::FindOrdinaryUser();
  if (!user) GTEST_SKIP() << "no ordinary user to run as";
  builder_support::OpenTo(temp.string());
  std::string path = WriteFile("r.lumo", "old\r\n");
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // The child reports through its exit code what the user was shown.
  int result = builder_support::RunAs(*user, [&] {
    form.LoadEditorFile(path);
    Type("new ");
    Key('S', shift_ctrl);
    return platform.errors == std::vector<std::string>{path + ": Permission denied"} && form.document.modified ? 0 : 1;
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ReadFile(path), "old\r\n");
  // The directory holds r.lumo and nothing else, so the refused save left no temporary file
  // behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(temp), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace editor_test
