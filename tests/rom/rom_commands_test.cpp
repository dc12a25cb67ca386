// The ROM tools from the Run menu: hidden without "-rom", and what each writes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "tests/builder/builder_support.h"
#include "tests/rom/rom_support.h"

namespace {

namespace fs = std::filesystem;
using builder_support::Exists;
using builder_support::ReadBytes;
using builder_support::WriteBytes;

// The order counts: RomArgumentShowsTheToolsAfterThePortItem compares entry i with the menu item i
// + 1 places after the port item, so a tool added to the menu needs its entry at the same place
// here.
constexpr const char* kRomItems[] = {"RunN4",           "RunComposeRomItem",  "RunMapRomItem",
                                     "RunLakerRomItem", "RunInterpreterItem", "Make8x12fontfile1"};

// The form on a small window, working in a directory of its own as its current directory.
class RomCommandsTest : public ::testing::Test {
 protected:
  // The tools are checked by what they leave in the current directory, so the process moves into
  // the scratch one. The old directory is saved before the move, and TearDown goes back to it
  // while dir still exists.
  void SetUp() override {
    saved_directory = fs::current_path();
    fs::current_path(dir.Dir());
    form.FormResize(editor_test::ClientWidth(20), editor_test::ClientHeight(5));
  }
  void TearDown() override { fs::current_path(saved_directory); }
  void Click(const char* item) { form.MenuItemClick(item); }
  // Counts carriage returns, so text after the last one is not counted and an empty document gives
  // 0.
  size_t EditorLines() {
    return std::count(form.document.text.Contiguous(), form.document.text.Contiguous() + form.document.text.Length(),
                      '\r');
  }

  builder_support::TempDir dir;
  fs::path saved_directory;
  // The canvas and the platform stand before the form because it is built on them: members are
  // constructed in this order and destroyed in reverse.
  editor_test::RecordingCanvas canvas;
  rom_test::BitmapPlatform platform;
  ide::TEditorForm form{canvas, platform};
};

TEST_F(RomCommandsTest, WithoutRomArgumentNoToolCanBeReached) {
  form.FormShow({});
  for (const char* name : kRomItems) {
    const ide::MenuItem* item = form.main_menu.FindItem(name);
    ASSERT_NE(item, nullptr) << name;
    EXPECT_FALSE(item->visible) << name;
    EXPECT_EQ(item->shortcut, ide::ShortCut{}) << name << " would act by key while hidden";
    // The click goes to the handler by name, past the hidden menu, so the checks after the loop
    // show that the command itself does nothing either.
    Click(name);
  }
  EXPECT_TRUE(fs::is_empty(dir.Dir()));
  EXPECT_EQ(form.document.text.Length(), 0u);
  EXPECT_TRUE(platform.errors.empty());
}

TEST_F(RomCommandsTest, RomArgumentShowsTheToolsAfterThePortItem) {
  form.FormShow({"-rom"});
  const std::vector<ide::MenuItem>& items = form.main_menu.FindMenu("RunMenu")->items;
  auto port =
      std::find_if(items.begin(), items.end(), [](const ide::MenuItem& i) { return i.name == "RunChangePortItem"; });
  // Seven is the port item and the six tools. If the port item were not found the difference would
  // be 0, so this assertion also guards the indexing below.
  ASSERT_EQ(items.end() - port, 7);
  for (size_t i = 0; i < std::size(kRomItems); ++i) {
    EXPECT_EQ(port[i + 1].name, kRomItems[i]);
    EXPECT_TRUE(port[i + 1].visible) << kRomItems[i];
  }
  EXPECT_TRUE(port[1].IsSeparator());
}

// Compose ROM builds the booter from the library file directory and composes the
// object that compile wrote there, even with another ROM_Booter.obj at hand.
TEST_F(RomCommandsTest, ComposeRomWritesTheCompiledBooterAsRom) {
  form.FormShow({"-rom"});
  // A decoy in the current directory: 64 bytes of 0x55. If it were composed in place of the
  // compiled object, the comparison with the start of the ROM would fail.
  WriteBytes(dir / "ROM_Booter.obj", std::string(64, '\x55'));
  Click("RunComposeRomItem");
  ASSERT_TRUE(platform.errors.empty()) << platform.errors[0];
  std::string booter = ReadBytes(builder::ExecutableDirectory() + "ROM_Booter.obj");
  ASSERT_GT(booter.size(), 0u);
  std::string rom = ReadBytes(dir / "ROM");
  ASSERT_EQ(rom.size(), 16384u);
  EXPECT_EQ(rom.substr(0, booter.size()), booter);
  // The booter sits at offset 0 and zeros fill the rest up to 16384 bytes.
  EXPECT_EQ(rom.substr(booter.size()), std::string(16384 - booter.size(), 0));
  EXPECT_EQ(builder::FilePart(form.document.current_file_name), "Untitled.lumo");
  EXPECT_EQ(form.document.text.Length(), 0u);

  Click("RunMapRomItem");
  // The map goes into the editor under its file name but not to disk, hence a modified document
  // and no ROMCODE.TXT in the directory.
  EXPECT_EQ(form.document.current_file_name, dir.Dir() + "ROMCODE.TXT");
  EXPECT_EQ(EditorLines(), 4u * 520);
  EXPECT_TRUE(form.document.modified);
  EXPECT_FALSE(Exists(dir / "ROMCODE.TXT"));

  platform.answers = {ide::Answer::no};  // the map is not saved
  Click("RunLakerRomItem");
  for (int bank = 0; bank < 4; ++bank) {
    std::string script = ReadBytes(dir / rom::LakerFileName(bank));
    // Equal counts of both characters fit lines that end in CR LF. The banks are written in turn,
    // and the script of bank 3 is the one left in the editor, already saved.
    EXPECT_EQ(std::count(script.begin(), script.end(), '\n'), 7424) << bank;
    EXPECT_EQ(std::count(script.begin(), script.end(), '\r'), 7424) << bank;
  }
  EXPECT_EQ(form.document.current_file_name, dir.Dir() + "ROMCODE3.ASC");
  EXPECT_FALSE(form.document.modified);
}

TEST_F(RomCommandsTest, ComposeInterpreterSavesTheUnitOfTheCurrentFile) {
  form.FormShow({"-rom"});
  // The ROM area and 64 bytes of interpreter.
  builder_support::WriteSource(dir / "Interpreter.lumo", "DAT\n  BYTE 7[3776]\n");
  form.LoadEditorFile(dir / "Interpreter.lumo");
  Click("RunInterpreterItem");
  ASSERT_TRUE(platform.errors.empty()) << platform.errors[0];
  std::string sixteen;
  for (int i = 0; i < 16; ++i) sixteen += "$07,";
  // 3776 is $0EC0, and $0EC0 - $E80 is 64 bytes: four rows of sixteen. The bounds are inclusive
  // and make 65 elements, so the closing 0 is the last element and also follows the comma that
  // ends the fourth row.
  EXPECT_EQ(ReadBytes(dir / "InterpreterUnit.pas"),
            "unit InterpreterUnit;\r\ninterface\r\nconst\r\nInterpreterEnd = $0EC0;\r\n"
            "InterpreterData: array [$E80..$0EC0] of byte = (\r\n" +
                sixteen + "\r\n" + sixteen + "\r\n" + sixteen + "\r\n" + sixteen +
                "\r\n0);\r\nimplementation\r\nend.\r\n");
  EXPECT_EQ(form.document.current_file_name, dir.Dir() + "InterpreterUnit.pas");
}

TEST_F(RomCommandsTest, MakeFontWritesTheFontTextUnsaved) {
  form.FormShow({"-rom"});
  // Without this the platform would hand out its made-up bitmap, and the first click could not
  // fail for want of a file.
  platform.read_file = true;
  Click("Make8x12fontfile1");
  ASSERT_EQ(platform.errors.size(), 1u);
  EXPECT_NE(platform.errors[0].find("FONT_8_12.BMP"), std::string::npos) << platform.errors[0];
  fs::copy_file(FIXTURES_DIR "/rom/FONT_8_12.BMP", dir / "FONT_8_12.BMP");
  Click("Make8x12fontfile1");
  // Still the one error of the first click: the second added none.
  EXPECT_EQ(platform.errors.size(), 1u);
  EXPECT_EQ(EditorLines(), 51u);
  EXPECT_EQ(builder::FilePart(form.document.current_file_name), "Untitled.lumo");
  EXPECT_TRUE(form.document.modified);
  // The font text is one step to take back and make again.
  form.KeyDown('Z', ide::shift_ctrl);
  EXPECT_EQ(form.document.text.Length(), 0u);
  EXPECT_FALSE(form.document.modified);
  form.KeyDown('Y', ide::shift_ctrl);
  EXPECT_EQ(EditorLines(), 51u);
}

// A cut file decodes to a plausible font from pixels that were never read.
TEST_F(RomCommandsTest, MakeFontRefusesATruncatedBitmapAndWritesNothing) {
  form.FormShow({"-rom"});
  platform.read_file = true;
  const std::string whole = builder_support::ReadBytes(FIXTURES_DIR "/rom/FONT_8_12.BMP");
  const size_t pixels_start = 66;
  // The cuts fall before the pixels (64), 134 bytes into them (200), halfway through them and one
  // byte short of the end.
  for (size_t length : {size_t{64}, size_t{200}, pixels_start + (whole.size() - pixels_start) / 2, whole.size() - 1}) {
    SCOPED_TRACE(length);
    builder_support::WriteBytes(dir / "FONT_8_12.BMP", whole.substr(0, length));
    // Each round starts from a name of its own and no errors, so a refused command that renamed
    // the document, or an error left from the round before, would show.
    form.SetFilename(dir / "Kept.lumo");
    platform.errors.clear();
    Click("Make8x12fontfile1");
    EXPECT_EQ(platform.errors, std::vector<std::string>{"FONT_8_12.BMP: incomplete bitmap: the file ends before "
                                                        "the pixel data its header declares"});
    EXPECT_EQ(form.document.current_file_name, dir / "Kept.lumo");
  }
}

}  // namespace
