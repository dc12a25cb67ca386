/*
 * Tests the file helpers of the builder one at a time on real files in temporary directories.
 * StripLinefeeds and ChangeExt run on tables of input and expected output, while FindFile,
 * SaveFile and PlainTextBuffer get directories prepared to make them choose or fail. The SaveFile
 * tests go through Save and SaveErrno, which turns a FileError into its number, and then look at
 * what is left: the old or new contents, and no temporary beside them.
 */
#include "builder/files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cerrno>

#include "builder/compile.h"
#include "tests/builder/builder_support.h"

namespace {

using namespace builder_support;

// Line ends become a single CR, and other control characters except tab are dropped and counted. A
// line feed directly after a CR just disappears; with a dropped byte between the two, it counts as
// a line end of its own.
TEST(StripLinefeeds, TurnsFileBytesIntoEditorText) {
  struct Case {
    std::string file, text;
    size_t control_characters;
  } cases[] = {
      {"a\r\nb\r\n", "a\rb\r", 0},
      {"a\nb\n", "a\rb\r", 0},    // lone LF is a line end
      {"a\r\n\nb", "a\r\rb", 0},  // CR LF then a lone LF: two line ends
      {"a\r\r\nb", "a\r\rb", 0},
      {"\ta\x01\x1f\x7f\xff", "\ta\x7f\xff", 2},  // tab and bytes from 32 up stay
      {std::string("a\0b\x0c\x0b", 5), "ab", 3},
      {"\nab\r\ncd", "\rab\rcd", 0},  // a line feed first; a run after a dropped byte moves back
      {"a\r\x01\nb", "a\r\rb", 1},    // the line feed follows a dropped byte, not the CR
      {"", "", 0},
  };
  // Texts are looked through in blocks: behind every length of plain text, each
  // case falls at another place in a block and across the border of two.
  const std::string plain = "0123456789abcdefghijklmnopqrstuvwxyz\t ~\x80\xff";
  // The plain text has 41 bytes, so each case is tried at 42 starting places. Its tab and its
  // bytes above 127 must stay and add nothing to the count.
  for (size_t lead = 0; lead <= plain.size(); ++lead) {
    for (const Case& c : cases) {
      std::string file = plain.substr(0, lead) + c.file + plain;
      // The conversion works inside the buffer it is given and returns the new length; the string
      // is cut to it afterwards.
      builder::StrippedText stripped = builder::StripLinefeeds(reinterpret_cast<uint8_t*>(file.data()), file.size());
      file.resize(stripped.length);
      // The plain text behind the case shows that whatever follows a dropped byte is moved back
      // whole.
      EXPECT_EQ(file, plain.substr(0, lead) + c.text + plain) << lead << ": " << c.file;
      EXPECT_EQ(stripped.control_characters, c.control_characters) << lead << ": " << c.file;
    }
  }
}

// The extension is passed without its dot and replaces what follows the last dot of the file part.
// "/d.x/Top" keeps the dot in its directory, "a.b.lumo" loses just the last part, and "Top." does
// not end up with two dots.
TEST(ChangeExt, ReplacesTheExtensionOfTheFilePartOnly) {
  struct Case {
    const char *path, *ext, *result;
  } cases[] = {
      {"/d/Top.lumo", "obj", "/d/Top.obj"}, {"/d/Top", "TXT", "/d/Top.TXT"}, {"/d.x/Top", "obj", "/d.x/Top.obj"},
      {"a.b.lumo", "lst", "a.b.lst"},       {"Top.", "obj", "Top.obj"},
  };
  for (const Case& c : cases) EXPECT_EQ(builder::ChangeExt(c.path, c.ext), c.result) << c.path;
}

TEST(FindFile, ExactNameFirstThenCaseInsensitive) {
  TempDir dir;
  WriteBytes(dir / "Child.lumo", "x");
  // These two differ only in case and need a file system that tells them apart. An exact request
  // for other.OBJ gets that file, although OTHER.obj sorts before it.
  WriteBytes(dir / "other.OBJ", "x");
  WriteBytes(dir / "OTHER.obj", "x");
  std::filesystem::create_directory(dir / "Sub.lumo");
  EXPECT_EQ(builder::FindFile(dir / "Child.lumo"), dir / "Child.lumo");
  EXPECT_EQ(builder::FindFile(dir / "CHILD.LUMO"), dir / "Child.lumo");
  EXPECT_EQ(builder::FindFile(dir / "other.OBJ"), dir / "other.OBJ");
  EXPECT_EQ(builder::FindFile(dir / "Other.obj"), dir / "OTHER.obj");  // the smallest of two matches
  // A directory is no match, even under the exact name.
  EXPECT_EQ(builder::FindFile(dir / "Sub.lumo"), std::nullopt);
  EXPECT_EQ(builder::FindFile(dir / "Missing.lumo"), std::nullopt);
}

void Save(const std::string& path, const std::string& bytes) {
  builder::SaveFile(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// The new contents are shorter than the old, so a leftover tail would show, and the zero byte
// proves that the length counts and not a terminator. One entry in the directory means that no
// temporary remains.
TEST(SaveFile, ReplacesTheFileAndLeavesNoTemporary) {
  TempDir dir;
  WriteBytes(dir / "a.obj", "old contents");
  Save(dir / "a.obj", std::string("new\0", 4));
  EXPECT_EQ(ReadBytes(dir / "a.obj"), std::string("new\0", 4));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Dir()), fs::directory_iterator()), 1);
}

// Returns 0 when the save succeeds, otherwise the error number. Each failure must also name the
// path that was asked for, not that of a temporary.
int SaveErrno(const std::string& path, const std::string& bytes) {
  try {
    Save(path, bytes);
  } catch (const builder::FileError& error) {
    EXPECT_EQ(error.path, path);
    EXPECT_NE(error.Message().find(path + ": "), std::string::npos);
    return error.error_number;
  }
  return 0;
}

TEST(SaveFile, FailedWriteKeepsTheOldFile) {
  TempDir dir;
  WriteBytes(dir / "a.obj", "old");
  // A file size limit makes the write itself fail, even for root.
  rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  // Without this the signal for an exceeded file size would end the process before the write could
  // return its error.
  signal(SIGXFSZ, SIG_IGN);
  rlimit small = {2, saved.rlim_max};
  setrlimit(RLIMIT_FSIZE, &small);
  int error_number = SaveErrno(dir / "a.obj", "much longer contents");
  // The limit holds for the whole process, so it is lifted before anything is checked or printed.
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_EQ(error_number, EFBIG);
  EXPECT_EQ(ReadBytes(dir / "a.obj"), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Dir()), fs::directory_iterator()), 1);
}

// The error number is left open; what matters is that the save fails, the directory stays and
// nothing is left beside it.
TEST(SaveFile, DirectoryInPlaceOfTheTargetIsAnError) {
  TempDir dir;
  fs::create_directory(dir / "a.obj");
  EXPECT_NE(SaveErrno(dir / "a.obj", "x"), 0);
  EXPECT_TRUE(fs::is_directory(dir / "a.obj"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Dir()), fs::directory_iterator()), 1);
}

TEST(SaveFile, ReadOnlyDirectoryIsAnError) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only directories";
  TempDir dir;
  WriteBytes(dir / "a.obj", "old");
  // The file itself stays writable, so the refusal comes from the directory, in which no new entry
  // can be made. TempDir gives the owner all rights back before it deletes the tree.
  fs::permissions(dir.Dir(), fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(SaveErrno(dir / "a.obj", "new"), EACCES);
  EXPECT_EQ(ReadBytes(dir / "a.obj"), "old");
}

TEST(PlainTextBuffer, LoadsFilesAsEditorText) {
  TempDir dir;
  builder::PlainTextBuffer buffer;
  WriteBytes(dir / "lf.lumo", "CON\n  x = 5\n");
  buffer.LoadEditorFile(dir / "lf.lumo");
  // The comparison as a C string relies on a zero byte behind the text. The name is taken over in
  // full, with its directory.
  EXPECT_STREQ(reinterpret_cast<const char*>(buffer.CompilerText()), "CON\r  x = 5\r");
  EXPECT_EQ(buffer.CurrentFileName(), dir / "lf.lumo");
}

// A missing file, a directory and an oversized file are refused in turn on the same buffer. The
// name checked at the end must still be that of the one load that succeeded.
TEST(PlainTextBuffer, UnreadableFileKeepsTheCurrentName) {
  TempDir dir;
  builder::PlainTextBuffer buffer;
  WriteBytes(dir / "a.lumo", "PUB main\r\n");
  buffer.LoadEditorFile(dir / "a.lumo");
  EXPECT_THROW(buffer.LoadEditorFile(dir / "missing.lumo"), builder::FileError);
  fs::create_directory(dir / "folder.lumo");
  try {
    buffer.LoadEditorFile(dir / "folder.lumo");
    // Reached only when nothing was thrown; without it a load that wrongly succeeds would go
    // unnoticed.
    ADD_FAILURE() << "a directory loaded";
  } catch (const builder::FileError& error) {
    EXPECT_EQ(error.error_number, EISDIR);
  }
  // Larger than the editor buffer: refused, not cut.
  std::string huge = dir / "huge.lumo";
  // One byte more than the text area holds.
  WriteBytes(huge, std::string(builder::kTextAreaSize + 1, 'x'));
  try {
    buffer.LoadEditorFile(huge);
    ADD_FAILURE() << "a file larger than the buffer loaded";
  } catch (const builder::FileError& error) {
    EXPECT_EQ(error.error_number, EFBIG);
  }
  EXPECT_EQ(buffer.CurrentFileName(), dir / "a.lumo");
}

}  // namespace
