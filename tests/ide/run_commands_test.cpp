// Compiling from the editor and the Run menu, on a scripted desktop without serial
// ports; the dialogs' contents and keys.
#include <cstring>

#include "tests/builder/builder_support.h"
#include "tests/ide/editor_support.h"

namespace {

using namespace editor_test;
using builder_support::Exists;
using builder_support::OnDisk;
using builder_support::ReadBytes;

// Assembly only, no PUB, so the commands that compile a bare DAT section accept it as well as the
// plain compile. It counts 37 characters in the editor, where each line end is one character.
constexpr char kProgram[] = "DAT\n        org\nstart   long 1, 2, 3\n";
// Compared whole with the reported error, so the port range in the text is part of what F11 must
// produce on a desktop without ports.
constexpr char kNoHardware[] = "No hardware found on COM1 through COM9.";

// Records what the Run menu's windows were asked to show.
class RunPlatform : public ScriptedPlatform {
 public:
  // Takes the texts at the moment of showing, so a later compile that refills the same form does
  // not change what was recorded.
  void ShowModal(ide::TInfoForm& form) override {
    info_captions.push_back(form.caption);
    info_files.push_back(form.file_label);
  }
  void ShowModal(ide::TComForm&) override { ++com_dialogs; }
  void ShowModal(ide::TAboutForm& form) override { about = form; }
  void ShowModal(ide::TSimulationForm& form) override { simulations.push_back(form); }
  // Turns each change into one string, so a test can compare the order of the steps: "Compiler: "
  // when the window appears without a status, "Compiler: BLINK.LUMO" with one, "hidden" when it
  // goes away.
  void ProgressChanged(const ide::TProgressForm& form) override {
    progress.push_back(form.visible ? form.caption + ": " + form.status_label : "hidden");
  }
  void ShowInformation(const std::string& text) override { information.push_back(text); }
  // Runs the work at once on the calling thread, so a command has finished when its call returns.
  // With stop_long_work the stop flag is raised before the work starts, which makes the point
  // where the run ends independent of timing.
  void RunLongWork(const ide::LongWork& work) override {
    long_work.push_back(work.caption);
    if (stop_long_work) *work.stop = true;
    work.work();
  }

  bool stop_long_work = false;
  std::vector<std::string> long_work;
  std::vector<std::string> info_captions;
  std::vector<std::string> info_files;
  int com_dialogs = 0;
  ide::TAboutForm about;
  std::vector<ide::TSimulationForm> simulations;
  std::vector<std::string> progress;
  std::vector<std::string> information;
};

// Holds a complete editor form on the recording platform. Tests press keys or call the form's
// commands directly, then read what the platform recorded and which files appeared in the
// temporary directory.
class RunMenu : public testing::Test {
 protected:
  // No window system sends a resize here, so the form is given its size before a test loads or
  // edits text.
  void SetUp() override { form.FormResize(ClientWidth(20), ClientHeight(5)); }

  std::string Source(const std::string& name, const std::string& text) {
    std::string path = dir / name;
    // OnDisk turns the test's text into the form stored in files. The temporary stream closes at
    // the end of the statement, so the file is complete before its path is handed to the editor.
    std::ofstream(path, std::ios::binary) << OnDisk(text);
    return path;
  }
  void Key(int key, ide::ShiftState shift = ide::shift_none) { form.KeyDown(key, shift); }
  // Function keys are numbered in sequence from key_f1: F(11) is key_f1 + 10.
  static int F(int number) { return ide::key_f1 + number - 1; }
  // Reads the document character by character, with the editor's own line ends: a line break on
  // disk appears here as a single \r.
  std::string EditorText() {
    std::string text;
    for (uint32_t p = 0; p < form.document.text.Length(); ++p) text += static_cast<char>(form.document.text.At(p));
    return text;
  }
  ide::MenuItem& Item(const std::string& name) { return *form.main_menu.FindItem(name); }

  // Declaration order matters from here on: form keeps using canvas and platform, so they are
  // built before it and destroyed after it.
  builder_support::TempDir dir;
  RecordingCanvas canvas;
  RunPlatform platform;
  ide::TEditorForm form{canvas, platform};
};

TEST_F(RunMenu, ItemsAsListed) {
  struct Expected {
    const char* name;
    const char* caption;
    ide::ShortCut shortcut;
    bool visible, enabled;
  };
  // The state right after construction, with no top file set: the four Compile Top items are
  // hidden and disabled, while the simulator item stays visible but disabled.
  const Expected items[] = {
      {"RunCompileItem", "Compile Current + View Info...", {F(9)}, false, false},
      {"RunCompileTwamLoaderItem", "Compile Current + Load TWAM Loader", {F(10)}, true, false},
      {"RunCompileTwamAppItem", "Compile Current + Load TWAM Application", {F(11)}, true, true},
      {"RunCompileLumoAppItem", "Compile Current + Load LUMO Application", {F(12)}, true, false},
      {"RunCompileTopItem", "&Compile Top + View Info...", {F(9), ide::shift_ctrl}, false, false},
      {"RunCompileTopRunItem", "Compile Top + Load RAM + &Run", {F(10), ide::shift_ctrl}, false, false},
      {"RunCompileTopProgramItem", "Compile Top + &Program EEPROM + Run", {F(11), ide::shift_ctrl}, false, false},
      {"RunCompileTopSuspendItem", "Compile Top + Program EEPROM + &Suspend", {F(12), ide::shift_ctrl}, false, false},
      {"RunSimulateTopItem", "Run Top in Si&mulator", {F(10), ide::shift_shift}, true, false},
      {"RunAutoSaveItem", "&Automatically Save Current File Before Compiling", {'B', ide::shift_ctrl}, true, true},
      {"RunGetHardwareItem", "&Get Hardware Version...", {'G', ide::shift_ctrl}, true, true},
      {"RunSerialTerminalItem", "Serial &Terminal", {F(11), ide::shift_shift}, true, true},
      {"RunChangePortItem", "C&hange from Port COM1", {'H', ide::shift_ctrl}, true, true},
      {"HelpInfoItem", "&Info...", {'I', ide::shift_ctrl}, true, true},
  };
  for (const Expected& expected : items) {
    ide::MenuItem& item = Item(expected.name);
    EXPECT_EQ(item.caption, expected.caption) << expected.name;
    EXPECT_EQ(item.shortcut, expected.shortcut) << expected.name;
    EXPECT_EQ(item.visible, expected.visible) << expected.name;
    EXPECT_EQ(item.enabled, expected.enabled) << expected.name;
    EXPECT_FALSE(item.checked) << expected.name;
  }
  std::vector<std::string> run;
  for (const ide::MenuItem& item : form.main_menu.FindMenu("RunMenu")->items)
    run.push_back(item.IsSeparator() ? "-" : item.name);
  // Cuts the list to the 13 items and 3 separators compared below. A shorter menu would be padded
  // with empty names and fail the comparison.
  run.resize(16);  // the ROM tools follow
  EXPECT_EQ(run, (std::vector<std::string>{"RunCompileItem", "RunCompileTwamLoaderItem", "RunCompileTwamAppItem",
                                           "RunCompileLumoAppItem", "-", "RunCompileTopItem", "RunCompileTopRunItem",
                                           "RunCompileTopProgramItem", "RunCompileTopSuspendItem", "RunSimulateTopItem",
                                           "-", "RunAutoSaveItem", "-", "RunGetHardwareItem", "RunSerialTerminalItem",
                                           "RunChangePortItem"}));
}

// Shift+F10 with a top file: the top file is compiled and run, and the dialog
// shows the result, the run's length and the pins that changed.
TEST_F(RunMenu, SimulatorRunsTheTopFileAndShowsItsPins) {
  Key(F(10), ide::shift_shift);
  EXPECT_TRUE(platform.simulations.empty());  // no top file: the item is disabled
  // DIRA := %11 makes pins 0 and 1 outputs, and the loop inverts pin 1 three times. The result is
  // 6 * 7 = 42.
  std::string top = Source("Main.lumo", "PUB main\n  DIRA := %11\n  REPEAT 3\n    !OUTA[.1]\n  RESULT := 6 * 7\n");
  form.FormShow({top});
  EXPECT_TRUE(Item("RunSimulateTopItem").enabled);
  // Makes the current file differ from the top file. Running the current one by mistake could not
  // give the expected result, as it has no PUB.
  form.LoadEditorFile(Source("Other.lumo", kProgram));
  Key(F(10), ide::shift_shift);
  ASSERT_EQ(platform.simulations.size(), 1u);
  const ide::TSimulationForm& shown = platform.simulations[0];
  EXPECT_EQ(shown.outcome_label, "Result: 42");
  // The step count is taken from the form itself, so the test ties the label to the run without
  // fixing how many bytecodes the compiler produces.
  EXPECT_EQ(shown.steps_label, "Bytecodes: " + std::to_string(shown.end_step));
  ASSERT_EQ(shown.pins.size(), 2u);
  EXPECT_EQ(shown.pins[0].pin, 0u);
  EXPECT_EQ(shown.pins[0].changes.size(), 2u);  // z, then 0 once it is an output
  EXPECT_EQ(shown.pins[1].pin, 1u);
  // Joins the levels of pin 1 in order: z before it is an output, 0 when DIRA is set, then 1, 0, 1
  // from the three inversions, hence "z0101".
  std::string levels;
  for (const ide::PinWave::Change& change : shown.pins[1].changes) levels += change.level;
  EXPECT_EQ(levels, "z0101");
  EXPECT_EQ(form.document.current_file_name, dir / "Other.lumo");
}

// Ctrl+T chooses the top file without a restart: the caption names it, and Shift+F10
// runs it, whatever file is being edited, with the dialog naming the file it ran.
TEST_F(RunMenu, SelectTopFileThenSimulateRunsTheChosenFile) {
  std::string first = Source("First.lumo", "PUB main\n  RESULT := 1\n");
  std::string chosen = Source("Chosen.lumo", "PUB main\n  RESULT := 2\n");
  form.FormShow({first});
  // One file is scripted for two presses of Ctrl+T. The first press takes it, and the second finds
  // none left, which plays the part of a cancelled dialog.
  platform.chosen_files.push_back(chosen);
  Key('T', ide::shift_ctrl);
  ASSERT_EQ(platform.dialogs.size(), 1u);
  EXPECT_EQ(platform.dialogs[0].title, "Select Top File");
  // The chosen top file stands in angle brackets, and the file being edited follows it. Choosing a
  // top file does not load it into the editor.
  EXPECT_EQ(platform.caption, "Vorn - <Chosen.lumo> First.lumo");
  Key(F(10), ide::shift_shift);
  ASSERT_EQ(platform.simulations.size(), 1u);
  EXPECT_EQ(platform.simulations[0].outcome_label, "Result: 2");
  EXPECT_EQ(platform.simulations[0].file_label, "Top file: " + chosen);
  // Cancelling the dialog keeps the top file.
  Key('T', ide::shift_ctrl);
  EXPECT_EQ(platform.caption, "Vorn - <Chosen.lumo> First.lumo");
}

// A run error names the file and line of the bytecode that failed.
TEST_F(RunMenu, SimulatorNamesWhereARunStopped) {
  form.FormShow({Source("Main.lumo", "PUB main | x\n  RESULT := 1 / x\n")});
  form.RunSimulateTop();
  ASSERT_EQ(platform.simulations.size(), 1u);
  EXPECT_EQ(platform.simulations[0].outcome_label, "Stopped: Main.lumo:2: Divide by zero");
  EXPECT_EQ(platform.status, "Stopped: Main.lumo:2: Divide by zero");
  EXPECT_TRUE(platform.simulations[0].pins.empty());
  // The editor then shows the statement that stopped, selected, as a compile error.
  uint32_t start = 0, end = 0;
  // Guards the substr calls below: without a selection, start and end would still be 0 and the
  // comparison would say little about the cause.
  ASSERT_TRUE(form.GetSelection(start, end));
  EXPECT_EQ(EditorText().substr(start, end - start).substr(0, 6), "RESULT");
  // Checked again after the selection was read, since showing the failing statement must not
  // replace the message that explains it.
  EXPECT_EQ(platform.status, "Stopped: Main.lumo:2: Divide by zero");
}

// The run is long work: Stop, pressed while it runs, ends it where it stands.
TEST_F(RunMenu, StopEndsTheSimulatorRunAsARunError) {
  form.FormShow({Source("Main.lumo", "PUB main\n  REPEAT\n    RESULT++\n")});
  platform.stop_long_work = true;
  form.RunSimulateTop();
  ASSERT_EQ(platform.long_work, std::vector<std::string>{"Running Top in Simulator"});
  ASSERT_EQ(platform.simulations.size(), 1u);
  EXPECT_EQ(platform.simulations[0].outcome_label, "Stopped: Main.lumo:3: run stopped by the user");
}

// The menu's own click names the port before any of its shortcuts acts.
TEST_F(RunMenu, ShortcutsRunTheMenuClickFirst) {
  // Selecting the port on the link does not itself go through the menu. The caption follows at the
  // next shortcut, even one for a different item such as Ctrl+B.
  form.serial_link.SelectPort(4);
  Key('B', ide::shift_ctrl);
  EXPECT_EQ(Item("RunChangePortItem").caption, "C&hange from Port COM4");
  EXPECT_TRUE(Item("RunAutoSaveItem").checked);
  Key('B', ide::shift_ctrl);
  EXPECT_FALSE(Item("RunAutoSaveItem").checked);
  Key('H', ide::shift_ctrl);
  EXPECT_EQ(platform.com_dialogs, 1);
}

// The mended compile: the text the user chose not to save comes back, still modified.
TEST_F(RunMenu, CompileKeepsUnsavedEditsAndTheView) {
  std::string path = Source("Blink.lumo", kProgram);
  form.LoadEditorFile(path);
  // Adds a line that exists only in the editor. The cursor and scroll are then set to values a
  // plain reload would not be expected to leave, so their return shows that the view was restored.
  form.EditInsertString("' note\r");
  form.view.cursor = 3;
  form.view.horizontal_scroll = 1;
  std::string edited = EditorText();
  // Answering no leaves the file as it is. The compiler reads from disk, so the status must tell
  // that the unsaved changes were not part of the result.
  platform.answers = {ide::Answer::no};
  form.Compile(builder::SearchFrom::current, true);
  EXPECT_EQ(platform.questions, std::vector<std::string>{"Save changes to " + path + "?"});
  EXPECT_EQ(EditorText(), edited);
  EXPECT_TRUE(form.document.modified);
  EXPECT_EQ(form.document.current_file_name, path);
  EXPECT_EQ(form.view.cursor, 3u);
  EXPECT_EQ(form.view.horizontal_scroll, 1);
  EXPECT_TRUE(form.view.display_enabled);
  EXPECT_EQ(platform.status, "Compilation Successful - from the file on disk, without the unsaved changes");
  // The complete sequence for one file: the window opens without a status, names the file in
  // capitals and is hidden again.
  EXPECT_EQ(platform.progress, (std::vector<std::string>{"Compiler: ", "Compiler: BLINK.LUMO", "hidden"}));
  // Neither the compile nor the restoring of the text may write the edits to the source, as the
  // user declined the save.
  EXPECT_EQ(ReadBytes(dir / "Blink.lumo"), OnDisk(kProgram));
  EXPECT_TRUE(Exists(dir / "Blink.obj"));
  EXPECT_TRUE(Exists(dir / "Blink.TXT"));
}

// An unchanged text is the file on disk, which may have changed meanwhile: the
// compile read that file, and the editor shows it afterwards, view kept within it.
TEST_F(RunMenu, CompileReloadsAnUnchangedTextFromDisk) {
  std::string path = Source("Blink.lumo", kProgram);
  form.LoadEditorFile(path);
  // Puts the cursor at the end of the longer text, at 37. The replacement has 19 characters, so
  // keeping the old position would leave the cursor beyond the end; it must come back as 19.
  form.view.cursor = static_cast<uint32_t>(form.document.text.Length());
  // Rewrites the file behind the editor's back. The document is still marked unmodified, so no
  // question is asked and the text on disk wins.
  Source("Blink.lumo", "DAT\n        long 7\n");
  form.Compile(builder::SearchFrom::current, true);
  EXPECT_EQ(EditorText(), "DAT\r        long 7\r");
  EXPECT_FALSE(form.document.modified);
  EXPECT_EQ(form.view.cursor, form.document.text.Length());
  EXPECT_EQ(platform.status, "Compilation Successful");
}

// An error in the file on disk leaves the user's unsaved text of it in the editor.
TEST_F(RunMenu, ErrorInTheFileOnDiskKeepsTheUnsavedText) {
  std::string path = Source("Blink.lumo", "DAT\n        long (\n");
  form.LoadEditorFile(path);
  // Position 4 is the start of the second line, after "DAT" and its line end. The line inserted
  // there pushes the faulty one down, so positions in the file no longer match those in the
  // editor.
  form.view.cursor = 4;
  form.EditInsertString("        long 1\r");
  std::string edited = EditorText();
  platform.answers = {ide::Answer::no};
  // Called directly, Compile lets CommandAbort out after reporting the error. Tests that press a
  // key see no exception, because the key handling ends the command there.
  EXPECT_THROW(form.Compile(builder::SearchFrom::current, true), builder::CommandAbort);
  ASSERT_EQ(platform.errors.size(), 1u);
  EXPECT_EQ(EditorText(), edited);
  EXPECT_TRUE(form.document.modified);
  // No selection may be made: the error's extent counts characters of the file on disk and would
  // mark the wrong text in the edited version.
  EXPECT_EQ(form.view.selection_flag, 0);
  EXPECT_EQ(platform.status, "ERROR: " + platform.errors[0] + " (in the file on disk, without the unsaved changes)");
  EXPECT_TRUE(form.view.display_enabled);
}

// Cancel stops before the compiler runs, so no object file appears. It is the user's choice and
// not a failure, so no error is reported, but the progress window and the display must still be
// put back.
TEST_F(RunMenu, CancelledSaveQuestionEndsTheCommandWithTheDisplayOn) {
  form.LoadEditorFile(Source("Blink.lumo", kProgram));
  form.EditInsert('x');
  platform.answers = {ide::Answer::cancel};
  Key(F(11));
  EXPECT_FALSE(Exists(dir / "Blink.obj"));
  EXPECT_TRUE(form.view.display_enabled);
  EXPECT_EQ(platform.progress.back(), "hidden");
  EXPECT_TRUE(platform.errors.empty());
}

// An untouched new text is written first when automatic saving is on.
TEST_F(RunMenu, AutomaticSaveWritesANewUntitledText) {
  std::string untitled = dir / "Untitled.lumo";
  // Gives the empty document a name without creating a file. If the save were skipped because
  // nothing was modified, the compiler would find no source to read and no object file would
  // appear.
  form.SetFilename(untitled);
  Key('B', ide::shift_ctrl);
  Key(F(11));
  EXPECT_EQ(ReadBytes(untitled), "");
  EXPECT_TRUE(Exists(dir / "Untitled.obj"));
  EXPECT_TRUE(platform.questions.empty());
}

// Without hardware, the compile completes and stays usable in memory, and the failed search is
// then the one error reported. The object file must therefore exist even though the command as a
// whole fails.
TEST_F(RunMenu, F11WithoutHardwareCompilesThenReportsTheSearch) {
  std::string path = Source("Blink.lumo", kProgram);
  form.LoadEditorFile(path);
  Key(F(11));
  std::string obj = ReadBytes(dir / "Blink.obj");
  ASSERT_FALSE(obj.empty());
  // The image is larger than the object, so only its first obj.size() bytes are compared. The
  // assertion above keeps an empty file from passing this trivially.
  EXPECT_EQ(std::memcmp(form.image->data(), obj.data(), obj.size()), 0);
  EXPECT_FALSE(Exists(dir / "Blink.BIN"));
  EXPECT_EQ(platform.errors, std::vector<std::string>{kNoHardware});
  // The search moves the selected port along as it goes, so after a failure the last port tried,
  // 9, remains selected.
  EXPECT_EQ(form.serial_link.SelectedPort(), 9);
  EXPECT_EQ(platform.status, std::string("ERROR: ") + kNoHardware);
  // Protects the indexing below. The compile accounts for entries 0 to 2, so the hardware search
  // begins at entry 3.
  ASSERT_GE(platform.progress.size(), 5u);
  EXPECT_EQ(platform.progress[3], "Hardware: ");
  EXPECT_EQ(platform.progress[4], "Hardware: Checking COM1");
  EXPECT_EQ(platform.progress.back(), "hidden");
}

// The source is removed after loading, so the failure comes from reading it during the command.
// The progress window must be hidden on this path too, and the system's own reason is shown after
// the path.
TEST_F(RunMenu, ACompileWhoseFileVanishedLeavesNoProgressWindow) {
  std::string path = Source("Gone.lumo", kProgram);
  form.LoadEditorFile(path);
  std::filesystem::remove(path);
  Key(F(11));
  EXPECT_EQ(platform.errors, std::vector<std::string>{path + ": " + std::strerror(ENOENT)});
  // Calling back() on an empty vector is undefined, so the test has to stop here if no progress
  // was recorded.
  ASSERT_FALSE(platform.progress.empty());
  EXPECT_EQ(platform.progress.back(), "hidden");
}

// The faulty file is not the one being compiled: the editor must switch to the child, mark the
// extent the compiler recorded there, and leave out the hardware search.
TEST_F(RunMenu, ErrorInASubObjectShowsThatFileWithTheExtent) {
  std::string top = Source("Main.lumo", "OBJ\n  s : \"Sub\"\nDAT\n        long 1\n");
  std::string sub = Source("Sub.lumo", "DAT\n        long (\n");
  form.LoadEditorFile(top);
  Key(F(11));
  EXPECT_EQ(form.document.current_file_name, sub);
  ASSERT_EQ(platform.errors.size(), 1u);
  const std::string& shown = platform.errors[0];
  EXPECT_EQ(platform.status, "ERROR: " + shown);
  EXPECT_EQ(shown.back(), '.');
  EXPECT_EQ(shown.find("No hardware"), std::string::npos);
  const CompilerData& data = *GetCompilerData();
  // The mark takes the start of the error and the cursor its end, so the two span the faulty text
  // as a selection would.
  EXPECT_EQ(form.view.mark, data.ErrorStart);
  EXPECT_EQ(form.view.cursor, data.ErrorFinish);
  EXPECT_GT(form.view.cursor, 0u);
  EXPECT_TRUE(form.view.display_enabled);
  EXPECT_EQ(platform.progress.back(), "hidden");
  // What is shown selected is selected.
  std::string text = EditorText();
  // Deleting proves that the marked extent acts as a real selection. On the next line erase
  // changes the local copy and returns it, giving the text expected after the deletion.
  Key(ide::key_delete);
  EXPECT_EQ(EditorText(), text.erase(data.ErrorStart, data.ErrorFinish - data.ErrorStart));
}

// The named file was never written and the save is declined, so the compile has nothing to read.
// The typed text exists only in the editor and must survive the failure.
TEST_F(RunMenu, UnreadableSourceKeepsTheEditorText) {
  form.SetFilename(dir / "Gone.lumo");
  form.EditInsert('x');
  platform.answers = {ide::Answer::no};
  Key(F(11));
  ASSERT_EQ(platform.errors.size(), 1u);
  EXPECT_NE(platform.errors[0].find("Gone.lumo"), std::string::npos);
  EXPECT_EQ(EditorText(), "x");
  EXPECT_TRUE(form.view.display_enabled);
}

// Hidden, the top-file items act through their shortcuts only while a top file is set.
TEST_F(RunMenu, TopFileShortcutsActOnlyWithATopFile) {
  // The top file and its child lie in different directories. Sub is found because it is beside the
  // file being edited, and its object file is written there too.
  std::string top = Source("top/Main.lumo", "OBJ\n  s : \"Sub\"\nPUB main\n");
  std::string sub = Source("current/Sub.lumo", "PUB go\n");
  std::string other = Source("current/Other.lumo", "PUB idle\n");
  form.LoadEditorFile(other);
  Key(F(10), ide::shift_ctrl);
  EXPECT_FALSE(Exists(dir / "current/Other.obj"));
  EXPECT_TRUE(platform.progress.empty());
  form.FormShow({top});
  // FormShow made Main both the top file and the current one, so Other is loaded again to keep the
  // two apart.
  form.LoadEditorFile(other);
  Key(F(10), ide::shift_ctrl);
  // The message after << is evaluated only when the check fails, so errors[0] is not read while
  // the list is empty.
  EXPECT_TRUE(platform.errors.empty()) << platform.errors[0];
  EXPECT_TRUE(Exists(dir / "current/Sub.obj"));
  EXPECT_EQ(ReadBytes(dir / "top/Main.BIN").size(), builder::kImageSize);
  EXPECT_FALSE(Exists(dir / "current/Sub.BIN"));
  EXPECT_EQ(form.document.current_file_name, other);
  Key(F(9), ide::shift_ctrl);
  EXPECT_EQ(platform.info_captions, std::vector<std::string>{"MAIN.BIN"});
  EXPECT_EQ(platform.info_files, std::vector<std::string>{"Compiled: " + top});
}

// Entering the view compiles first and then fills the editor with the listing, so the lengths must
// agree. In the view F11 does nothing: had it run, the missing hardware would have left an error.
// A second Ctrl+M leaves the view, and a failed compile does not enter it.
TEST_F(RunMenu, ViewModesCompileFirstAndDisableTheRunMenu) {
  form.LoadEditorFile(Source("Blink.lumo", kProgram));
  Key('M', ide::shift_ctrl);
  ASSERT_TRUE(form.view_mode);
  EXPECT_TRUE(Exists(dir / "Blink.obj"));
  EXPECT_EQ(form.document.text.Length(), GetCompilerData()->ListLength);
  EXPECT_GT(form.document.text.Length(), 0u);
  Key(F(11));
  EXPECT_TRUE(platform.errors.empty());
  Key('M', ide::shift_ctrl);
  EXPECT_FALSE(form.view_mode);
  form.LoadEditorFile(Source("Bad.lumo", "DAT\n        long (\n"));
  Key('M', ide::shift_ctrl);
  EXPECT_FALSE(form.view_mode);
  EXPECT_EQ(platform.errors.size(), 1u);
}

TEST_F(RunMenu, AboutShowsTheThreeDirectories) {
  std::string path = Source("Blink.lumo", kProgram);
  form.LoadEditorFile(path);
  Key('I', ide::shift_ctrl);
  EXPECT_EQ(platform.about.top_path_label, "<none>");
  EXPECT_EQ(platform.about.current_path_label, dir.Dir());
  EXPECT_EQ(platform.about.library_path_label, builder::ExecutableDirectory());
  form.FormShow({path});
  Key('I', ide::shift_ctrl);
  EXPECT_EQ(platform.about.top_path_label, dir.Dir());
}

// Sizes in longs are four per 16-byte unit of the header words.
TEST_F(RunMenu, InfoFormSizesAndBar) {
  using Color = ide::TInfoForm::MapColor;
  struct Case {
    uint16_t variable_units, program_units;
    const char *program, *variable, *free;
    int x1, x2;
  };
  // In the second row 500 units are 2,000 longs of program and 100 units are 400 of variables,
  // leaving 8,188 - 2,400 = 5,788. In the third, 8,400 longs exceed the memory: the free size
  // becomes -212, while both boundaries of the bar stop at 281.
  const Case cases[] = {{0, 0, "    0 Longs", "    0 Longs", "8,188 Longs", 0, 0},
                        {100, 500, "2,000 Longs", "  400 Longs", "5,788 Longs", 68, 82},
                        {0, 2100, "8,400 Longs", "    0 Longs", " -212 Longs", 281, 281}};
  CompilerData& data = *GetCompilerData();
  for (const Case& c : cases) {
    // The word at offset 0 holds the variable size and the word at offset 2 the program size, the
    // reverse of the order in which the bar shows them.
    std::memcpy(data.Obj, &c.variable_units, 2);
    std::memcpy(data.Obj + 2, &c.program_units, 2);
    form.info_form.FormActivate();
    EXPECT_EQ(form.info_form.program_label, c.program);
    EXPECT_EQ(form.info_form.variable_label, c.variable);
    EXPECT_EQ(form.info_form.stack_label, c.free);
    const auto& map = form.info_form.map;
    EXPECT_EQ(map[0].color, Color::red);
    EXPECT_EQ(map[1].color, Color::yellow);
    EXPECT_EQ(map[2].color, Color::blue);
    // Neighbouring parts overlap by one pixel: each right edge is one past the boundary at which
    // the next part begins. With boundaries 68 and 82 the parts run 0 to 69, 68 to 83 and 82 to
    // 282.
    EXPECT_EQ((std::vector<int>{map[0].rect.left, map[0].rect.right, map[1].rect.left, map[1].rect.right,
                                map[2].rect.left, map[2].rect.right, map[2].rect.bottom}),
              (std::vector<int>{0, c.x1 + 1, c.x1, c.x2 + 1, c.x2, 282, 26}))
        << c.program;
  }
}

TEST_F(RunMenu, InfoFormClock) {
  struct Case {
    uint8_t mode;
    uint32_t freq;
    const char *clock, *freq_text, *input;
  };
  // The input frequency is the clock divided by the PLL factor: 80,000,000 / 4 = 20,000,000 and
  // 160,000,000 / 16 = 10,000,000. The internal RC modes have no input to show. Numbers are padded
  // to ten characters, and a longer one such as 160,000,000 widens the label.
  const Case cases[] = {{0x00, 0, "RCFAST", "~ 12 MHz", "<ignored>"},
                        {0x01, 20000, "RCSLOW", "~ 20 KHz", "<ignored>"},
                        {0x0A, 5000000, "XTAL1", " 5,000,000 Hz", " 5,000,000 Hz"},
                        {0x0D, 80000000, "XTAL1 + PLL4X", "80,000,000 Hz", "20,000,000 Hz"},
                        {0x03, 12000000, "XINPUT + PLL1X", "12,000,000 Hz", "12,000,000 Hz"},
                        {0x1F, 160000000, "XTAL3 + PLL16X", "160,000,000 Hz", "10,000,000 Hz"}};
  CompilerData& data = *GetCompilerData();
  for (const Case& c : cases) {
    data.ClockMode = c.mode;
    data.ClockFreq = c.freq;
    form.info_form.FormActivate();
    EXPECT_EQ(form.info_form.clock_label, c.clock);
    EXPECT_EQ(form.info_form.freq_label, c.freq_text);
    EXPECT_EQ(form.info_form.input_freq_label, c.input);
  }
}

TEST(ComForm, KeysStepAndWrapThePort) {
  struct Case {
    int start;
    int key;
    int port;
    bool closes;
  };
  // Up and space step forward and wrap from 9 to 1, down wraps from 1 to 9, another key changes
  // nothing, and Return closes the dialog with the port as it stands.
  const Case cases[] = {{9, ide::key_up, 1, false}, {1, ide::key_down, 9, false}, {4, ' ', 5, false},
                        {9, ' ', 1, false},         {4, 'A', 4, false},           {6, ide::key_return, 6, true}};
  RunPlatform platform;
  ide::PlatformTicks ticks(platform);
  ide::TProgressForm progress(platform);
  serial::SerialLink link(platform.SerialPort(), ticks, progress, serial::kDefaultLoaderKey);
  ide::TComForm form(link);
  for (const Case& c : cases) {
    link.SelectPort(c.start);
    // The port was just changed on the link and not through the form, so the form is activated
    // anew for each case, as when the dialog opens.
    form.FormActivate();
    EXPECT_EQ(form.FormKeyDown(c.key), c.closes) << c.key;
    EXPECT_EQ(link.SelectedPort(), c.port) << c.start << " " << c.key;
    EXPECT_EQ(form.com_label, "COM" + std::to_string(c.port));
  }
  form.PortUpDownClick(3);
  EXPECT_EQ(link.SelectedPort(), 3);
}

}  // namespace

// Every file of a tree passes through the editor as it compiles, renaming the
// current file; each command still compiles, lists and loads the file it was asked
// for. An assembly-only parent cannot take an assembly-only child, so those
// commands end in Main's own error.
TEST_F(RunMenu, EveryCompileBuildsTheFileItWasAskedFor) {
  const char kMain[] = "OBJ\n  child : \"Sub\"\nPUB main\nDAT\n        long $11111111\n";
  const char kSub[] = "PUB go\nDAT\n        long $22222222, $22222222\n";
  // The expected files are built by the command-line compiler in a directory of their own, so the
  // editor's results are compared with a separate build and cannot overwrite it.
  builder_support::TempDir reference;
  builder_support::WriteSource(reference / "Main.lumo", kMain);
  builder_support::WriteSource(reference / "Sub.lumo", kSub);
  ASSERT_EQ(builder_support::RunVornc({"--list", "--bin", reference / "Main.lumo"}).exit_code, 0);
  const std::string main_obj = ReadBytes(reference / "Main.obj");
  const std::string main_image = ReadBytes(reference / "Main.BIN");
  std::string main_listing = ReadBytes(reference / "Main.lst");
  // The editor ends lines with \r alone, so the \n characters are taken out of the listing before
  // it is compared with the text shown.
  std::erase(main_listing, '\n');
  const std::string main = Source("Main.lumo", kMain);
  const std::string sub = Source("Sub.lumo", kSub);
  // from_top tells that the command compiles the top file whatever is being edited. dat_only tells
  // that it compiles assembly only, which must fail here because of the child.
  struct Command {
    const char* name;
    void (ide::TEditorForm::*run)();
    bool from_top;
    bool dat_only;
  };
  const Command commands[] = {
      {"RunCompile", &ide::TEditorForm::RunCompile, false, true},
      {"RunCompileLoader", &ide::TEditorForm::RunCompileLoader, false, true},
      {"RunCompileTwam", &ide::TEditorForm::RunCompileTwam, false, true},
      {"RunCompileLumo", &ide::TEditorForm::RunCompileLumo, false, false},
      {"FileListToggleTWAM", &ide::TEditorForm::FileListToggleTWAM, false, true},
      {"FileListToggle", &ide::TEditorForm::FileListToggle, false, false},
      {"FileDocToggle", &ide::TEditorForm::FileDocToggle, false, true},
      {"RunCompileTop", &ide::TEditorForm::RunCompileTop, true, false},
      {"RunCompileTopRun", &ide::TEditorForm::RunCompileTopRun, true, false},
      {"RunCompileTopProgram", &ide::TEditorForm::RunCompileTopProgram, true, false},
      {"RunCompileTopSuspend", &ide::TEditorForm::RunCompileTopSuspend, true, false},
  };
  form.FormShow({main});
  for (const Command& command : commands) {
    SCOPED_TRACE(command.name);
    // FileListToggle ends in view mode, and a following toggle would leave that mode rather than
    // build, so each command starts outside it.
    form.CancelExtFileMode();
    // From the top file the editor holds the child; from the current file, Main.
    form.LoadEditorFile(command.from_top ? sub : main);
    platform.errors.clear();
    // Removing the object file and clearing the image keep a command from passing on what the
    // previous one left behind.
    std::filesystem::remove(dir / "Main.obj");
    form.image->fill(0);
    try {
      (form.*command.run)();
    } catch (const builder::CommandAbort&) {
    }
    // Compiling visits Sub as well, and for the top commands Sub is also the file in the editor.
    // The root must nevertheless still be Main.
    EXPECT_EQ(form.orchestration.CompileRootFile(), main);
    if (command.dat_only) {
      ASSERT_FALSE(platform.errors.empty());
      EXPECT_EQ(platform.errors[0], "Invalid object file: Sub.OBJ.");
      EXPECT_EQ(form.document.current_file_name, main);
      EXPECT_FALSE(form.view_mode);
      continue;
    }
    const CompilerData& data = *GetCompilerData();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.Obj), data.ObjLength), main_obj);
    EXPECT_EQ(ReadBytes(dir / "Main.obj"), main_obj);
    if (form.view_mode) {
      EXPECT_EQ(form.document.current_file_name, dir / "Main.lst");
      EXPECT_EQ(EditorText(), main_listing);
      continue;
    }
    EXPECT_EQ(form.document.current_file_name, command.from_top ? sub : main);
    // Compared inside EXPECT_TRUE, so a mismatch does not print two whole memory images.
    EXPECT_TRUE(std::string(reinterpret_cast<const char*>(form.image->data()), form.image->size()) == main_image);
  }
}

// A highlighted item's hint covers the compile's message; the message comes back.
TEST_F(RunMenu, HintCoversTheMessageOnlyWhileShown) {
  form.LoadEditorFile(Source("Blink.lumo", kProgram));
  form.Compile(builder::SearchFrom::current, true);
  // The hint takes over the status line without discarding the message beneath it; an empty hint
  // ends the covering.
  form.ShowHint("Save the current file");
  EXPECT_EQ(platform.status, "Save the current file");
  form.ShowHint("");
  EXPECT_EQ(platform.status, "Compilation Successful");
}
