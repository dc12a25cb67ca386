/*
 * Tests the settings store, which keeps typed values as name=value lines in a text file: where the
 * file lies, how values are escaped and read back, and what a save does to the file. A Settings
 * object takes its path at construction and writes only when Save is called, so the tests check a
 * save by opening a second object on the same path or by reading the raw text. Temporary folders
 * and restored environment variables keep the tests independent of each other.
 */
#include "builder/settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <sstream>

#include "builder/errors.h"
#include "tests/temp_dir.h"

namespace {

// An absent file gives an empty string, just as an empty one does.
std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The temporary stream is closed at the end of the statement, so the text is in the file when this
// returns.
void WriteAll(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Sets an environment variable for one test and puts the old value back.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    // Copied into a string at once, because the setenv below may invalidate the pointer getenv
    // returned.
    if (const char* old = getenv(name)) old_ = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~ScopedVariable() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive this object; the tests pass literals.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(Settings, FileFollowsXdgConfigHomeElseHome) {
  ScopedVariable home("HOME", "/home/someone");
  {
    // The inner blocks end each override before the next one starts, so that the values are
    // restored in the right order.
    ScopedVariable config("XDG_CONFIG_HOME", "/tmp/conf/");
    EXPECT_EQ(builder::SettingsFilePath(), "/tmp/conf/vorn/vorn.conf");
  }
  {
    ScopedVariable config("XDG_CONFIG_HOME", "relative/conf");  // not absolute: ignored
    EXPECT_EQ(builder::SettingsFilePath(), "/home/someone/.config/vorn/vorn.conf");
  }
  ScopedVariable config("XDG_CONFIG_HOME", nullptr);
  EXPECT_EQ(builder::SettingsFilePath(), "/home/someone/.config/vorn/vorn.conf");
}

TEST(Settings, TypedValuesSurviveASaveAndMissingFoldersAreMade) {
  test_temp::TempDir dir;
  std::string path = dir.Dir() + "config/vorn/vorn.conf";
  {
    builder::Settings settings(path);
    EXPECT_EQ(settings.GetString("port.COM3"), std::nullopt);
    // The value holds an equals sign itself, so only the first one on a line may split name from
    // value.
    settings.SetString("port.COM3", "/dev/serial/by-id/usb-Board=1");
    settings.SetString("odd", "back\\slash\nline\rend");
    settings.SetBool("editor.line_numbers", true);
    settings.SetInt("editor.tab", -8);
    settings.SetList("recent", {"/a.lumo", "/b c.lumo"});
    // A name with a space is dropped without an error; the read below finds nothing.
    settings.SetString("bad name", "ignored");
    settings.Save();
  }
  struct stat folder;
  ASSERT_EQ(stat((dir.Dir() + "config/vorn").c_str(), &folder), 0);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  builder::Settings read(path);
  EXPECT_EQ(read.GetString("port.COM3", ""), "/dev/serial/by-id/usb-Board=1");
  EXPECT_EQ(read.GetString("odd", ""), "back\\slash\nline\rend");
  EXPECT_TRUE(read.GetBool("editor.line_numbers", false));
  EXPECT_EQ(read.GetInt("editor.tab", 0), -8);
  EXPECT_EQ(read.GetList("recent"), (std::vector<std::string>{"/a.lumo", "/b c.lumo"}));
  EXPECT_EQ(read.GetString("bad name"), std::nullopt);
  // Each a line of its own, so that a person can read and edit the file.
  EXPECT_NE(ReadAll(path).find("\nodd=back\\\\slash\\nline\\rend\n"), std::string::npos);
}

TEST(Settings, HandEditedAndDamagedLinesReadAsFallbacks) {
  test_temp::TempDir dir;
  std::string path = dir / "vorn.conf";
  WriteAll(path, "# comment\r\nflag=yes\nnumber=12x\nbig=99999999999999999999\nno equals\n=x\ngood=1\r\nlast=end");
  builder::Settings settings(path);
  // Asking with both fallbacks shows that "yes" is not taken as a boolean: the answer follows the
  // fallback each time.
  EXPECT_TRUE(settings.GetBool("flag", true));
  EXPECT_FALSE(settings.GetBool("flag", false));
  EXPECT_EQ(settings.GetInt("number", 7), 7);
  EXPECT_EQ(settings.GetInt("big", 7), 7);
  // The line ends in CR LF; a CR left in the value would make it as unreadable as 12x.
  EXPECT_EQ(settings.GetInt("good", 0), 1);
  EXPECT_EQ(settings.GetString("last", ""), "end");
  EXPECT_EQ(builder::Settings(dir.Dir() + "absent.conf").GetString("good"), std::nullopt);
  EXPECT_EQ(builder::Settings(dir.Dir()).GetString("good"), std::nullopt);  // a folder, not a file
}

// Two programs with the settings open: each save keeps what the other saved.
TEST(Settings, SaveKeepsWhatAnotherProgramSavedMeanwhile) {
  test_temp::TempDir dir;
  std::string path = dir / "vorn.conf";
  // Both objects are opened before the file exists, so second can keep first's values only by
  // taking them from the file when it saves.
  builder::Settings first(path), second(path);
  first.SetString("port.COM1", "/dev/ttyACM0");
  first.SetList("recent", {"a", "b", "c"});
  first.Save();
  second.SetBool("editor.auto_indent", false);
  second.Save();
  builder::Settings both(path);
  EXPECT_EQ(both.GetString("port.COM1", ""), "/dev/ttyACM0");
  EXPECT_FALSE(both.GetBool("editor.auto_indent", true));
  // A removal must survive that merging too, and not be undone by the value still in the file.
  both.Remove("port.COM1");
  both.SetList("recent", {"z"});
  both.Save();
  builder::Settings after(path);
  EXPECT_EQ(after.GetString("port.COM1"), std::nullopt);
  EXPECT_EQ(after.GetList("recent"), std::vector<std::string>{"z"});
  // The list shrank from three items to one; an item left over from the longer list would still be
  // found here.
  EXPECT_EQ(after.GetString("recent.2"), std::nullopt);
}

TEST(Settings, AFailedSaveIsAFileErrorAndKeepsTheOldFile) {
  test_temp::TempDir dir;
  WriteAll(dir / "file", "");
  // A path through a regular file fails for root as well, so this part needs no check of the user.
  builder::Settings blocked(dir.Dir() + "file/vorn/vorn.conf");  // a file where a folder must go
  blocked.SetInt("n", 1);
  EXPECT_THROW(blocked.Save(), builder::FileError);

  std::string path = dir / "vorn.conf";
  WriteAll(path, "kept=1\n");
  builder::Settings settings(path);
  settings.SetInt("kept", 2);
  // The file itself stays writable; the save fails because nothing new can be created in its
  // folder.
  ASSERT_EQ(chmod(dir.Dir().c_str(), 0500), 0);
  bool root = geteuid() == 0;  // root writes anyway
  if (!root) {
    EXPECT_THROW(settings.Save(), builder::FileError);
  }
  // Write permission is needed again before the folder's contents can be deleted.
  chmod(dir.Dir().c_str(), 0700);
  if (!root) {
    EXPECT_EQ(ReadAll(path), "kept=1\n");
  }
}

}  // namespace
