// Compiling from the editor, the Run menu's commands and the Help menu's about box.
#include "ide/run_commands.h"

#include <algorithm>

#include "ide/editor_form.h"
#include "sim/source_map.h"

namespace ide {
namespace {

constexpr char kCompilerCaption[] = "Compiler";
constexpr char kRunCaption[] = "Running Top in Simulator";
constexpr char kCompiledFromDisk[] = "Compilation Successful - from the file on disk, without the unsaved changes";
constexpr char kErrorOnDisk[] = " (in the file on disk, without the unsaved changes)";
constexpr char kAutoSaveItem[] = "RunAutoSaveItem";
constexpr char kChangePortItem[] = "RunChangePortItem";

// A desktop without serial ports: every port fails to open.
class NoSerialPorts : public serial::SerialDevice {
 public:
  bool Open(int, uint32_t) override { return false; }
  bool SetBaud(uint32_t) override { return false; }
  void SetDtr(bool) override {}
  void PurgeReceive() override {}
  long Read(uint8_t*, size_t) override { return -1; }
  long Write(const uint8_t*, size_t) override { return -1; }
  bool Drain() override { return false; }
  void Close() override {}
};

// Counted as the editor counts lines: each carriage return ends one.
uint32_t LineOf(const uint8_t* text, uint32_t offset) {
  uint32_t line = 1;
  for (uint32_t i = 0; i < offset && text[i]; ++i) line += text[i] == '\r';
  return line;
}

size_t TextHash(GapBuffer& text) {
  const uint8_t* bytes = text.Contiguous();
  return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(bytes), text.Length()));
}

// Off the window's thread, which stays live; Stop ends the run where it stands.
sim::RunOutcome RunInSimulator(Platform& platform, const CompilerData& data) {
  std::atomic<bool> stop = false;
  std::atomic<uint64_t> steps = 0;
  sim::RunSettings settings;
  settings.stop = &stop;
  settings.progress = &steps;
  sim::RunOutcome outcome;
  platform.RunLongWork({kRunCaption, [&] { outcome = sim::Run(data, settings); },
                        [&] { return "Bytecodes: " + std::to_string(steps.load()); }, &stop});
  return outcome;
}

}  // namespace

serial::SerialDevice& Platform::SerialPort() {
  static NoSerialPorts none;
  return none;
}

// The desktop's counter is 32 bits wide; the link's waits must survive its wrap.
uint64_t PlatformTicks::Milliseconds() {
  uint32_t now = platform_.TickCount();
  if (now < last_) ++wraps_;
  last_ = now;
  return wraps_ << 32 | now;
}

serial::LoaderKey StartUpLoaderKey() { return serial::LoaderKeySetting().value_or(serial::kDefaultLoaderKey); }

std::string ChangePortCaption(const serial::SerialLink& link) { return "C&hange from Port " + link.PortName(); }

void TEditorForm::Compile(builder::SearchFrom start, bool dat_only, bool with_image) {
  HideCursor();
  view.display_enabled = false;
  progress_form.ShowProgress(kCompilerCaption);
  compile_view_ = {
      view.cursor, view.first_line, view.horizontal_scroll, document.current_file_name, std::nullopt, {}, 0};
  SaveBeforeCompile();
  if (document.modified) {
    const uint8_t* unsaved = document.text.Contiguous();
    compile_view_.unsaved.emplace(unsaved, unsaved + document.text.Length());
  }
  compile_view_.history = std::move(document.history);
  compile_view_.text_hash = TextHash(document.text);
  orchestration.SetDirectories(document.top_file_name, document.current_file_name);
  const std::string root = start == builder::SearchFrom::top ? document.top_file_name : document.current_file_name;
  std::vector<std::string> image_file;
  if (with_image) image_file.push_back(builder::BinFile(root));
  orchestration.CompileTree(root, start, dat_only, image_file);
  progress_form.HideProgress();
  ShowStatus(compile_view_.unsaved ? kCompiledFromDisk : "Compilation Successful");
  RestoreAfterCompile();
}

// A changed or never saved text goes to disk first, or the user is asked.
void TEditorForm::SaveBeforeCompile() {
  if (!document.modified && builder::FilePart(document.current_file_name) != kUntitledName) return;
  try {
    if (main_menu.FindItem(kAutoSaveItem)->checked) SaveEditorFile(document.current_file_name);
    else CheckFileSave();
  } catch (const builder::CommandAbort&) {
    // Cancelled: nothing else would take the window away.
    progress_form.HideProgress();
    EnableDisplay();
    throw;
  } catch (const builder::FileError&) {
    EnableDisplay();
    throw;
  }
}

void TEditorForm::EnableDisplay() {
  view.display_enabled = true;
  Refresh(Redraw::everything);
}

// The file compiled is loaded again, as the compile left it on disk, unless the
// user's unsaved text is kept: the compile read every file into this buffer.
void TEditorForm::RestoreAfterCompile() {
  if (compile_view_.unsaved) {
    const std::vector<uint8_t>& unsaved = *compile_view_.unsaved;
    NewFile();
    std::copy(unsaved.begin(), unsaved.end(), document.text.Storage());
    document.text.Attach(document.text.Storage(), document.text.Capacity(), static_cast<uint32_t>(unsaved.size()));
    SetFilename(compile_view_.file_name);
    document.modified = true;
  } else {
    try {
      LoadEditorFile(compile_view_.file_name);
    } catch (const builder::FileError&) {
      EnableDisplay();
      throw;
    }
  }
  KeepHistoryOfUnchangedText();
  RestoreView();
}

// Loading the files of the compile cleared the history; it comes back while the
// text is what it was.
void TEditorForm::KeepHistoryOfUnchangedText() {
  if (document.current_file_name != compile_view_.file_name || TextHash(document.text) != compile_view_.text_hash)
    return;
  document.history = std::move(compile_view_.history);
  UpdateUndoItems();
}

// The file on disk may have changed since it was shown: the view keeps within it.
void TEditorForm::RestoreView() {
  view.cursor = std::min(compile_view_.first_line, document.text.Length());
  GoHome();
  view.first_line = view.cursor;
  view.cursor = std::min(compile_view_.cursor, document.text.Length());
  view.horizontal_scroll = compile_view_.horizontal_scroll;
  EnableDisplay();
}

// CompileError: the file in which the error lies is in the editor with the extent
// selected. A failed file operation has no extent; the editor keeps what it had.
void TEditorForm::ReportError(const builder::ErrorReport& report) {
  if (report.platform_error) {
    progress_form.HideProgress();
    KeepHistoryOfUnchangedText();
    EnableDisplay();
    platform.ShowError(report.message);
    return;
  }
  progress_form.HideProgress();
  // The error lies in the file on disk; the user's unsaved text of it stays in the
  // editor, where the error's extent would point at other text.
  if (compile_view_.unsaved && report.path == compile_view_.file_name) {
    ShowStatus("ERROR: " + report.message + "." + kErrorOnDisk);
    RestoreAfterCompile();
    platform.ShowError(report.message + ".");
    return;
  }
  view.display_enabled = true;
  KeepHistoryOfUnchangedText();
  ShowStatus("ERROR: " + report.message + ".");
  // The extent is selected, as a mouse selection is, until a key moves on.
  view.mark = std::min(report.error_start, document.text.Length());
  view.cursor = std::min(report.error_finish, document.text.Length());
  view.selection_flag = 1;
  ResetColumn();
  Refresh(Redraw::everything);
  platform.ShowError(report.message + ".");
}

void TEditorForm::RunMenuClick() {
  main_menu.FindItem(kChangePortItem)->caption = ChangePortCaption(serial_link);
  platform.MenusChanged();
}

void TEditorForm::CompileLoaderImage() {
  Compile(builder::SearchFrom::current, true, true);
  builder::ComposeRAMLoader(*image, *GetCompilerData(), orchestration.CompileRootFile(), orchestration.Outputs());
}

void TEditorForm::CompileLumoImage(builder::SearchFrom start) {
  Compile(start, false, true);
  builder::ComposeRAMLumo(*image, *GetCompilerData(), orchestration.CompileRootFile(), orchestration.Outputs());
}

void TEditorForm::ShowInfo() {
  info_form.FormActivate();
  platform.ShowModal(info_form);
}

void TEditorForm::RunCompile() {
  CompileLoaderImage();
  ShowInfo();
}

// A failed download is said in the status bar, where the compile before it said it succeeded.
void TEditorForm::Download(const std::function<void()>& load) {
  try {
    WithTerminalPortReleased(load);
  } catch (const builder::CommandAbort&) {
    ShowStatus("ERROR: " + serial_link.LastError());
    throw;
  }
}

void TEditorForm::RunCompileLoader() {
  CompileLoaderImage();
  Download([this] { serial_link.LoadLoader(*image); });
}

void TEditorForm::RunCompileTwam() {
  Compile(builder::SearchFrom::current, true);
  builder::ComposeRAMRaw(*image, *GetCompilerData());
  Download([this] { serial_link.LoadRAM(*image); });
}

void TEditorForm::RunCompileLumo() {
  CompileLumoImage(builder::SearchFrom::current);
  Download([this] { serial_link.LoadRAM(*image); });
}

void TEditorForm::RunCompileTop() {
  CompileLumoImage(builder::SearchFrom::top);
  ShowInfo();
}

void TEditorForm::RunCompileTopRun() { CompileLumoImage(builder::SearchFrom::top); }

void TEditorForm::RunCompileTopProgram() { CompileLumoImage(builder::SearchFrom::top); }

void TEditorForm::RunCompileTopSuspend() { CompileLumoImage(builder::SearchFrom::top); }

// The run's errors name their source place in the dialog: the file may not be the one in the editor.
void TEditorForm::RunSimulateTop() {
  CompilerData& data = *GetCompilerData();
  sim::SourceMap map(data);
  orchestration.SetCompiledFileSink(&map);
  try {
    Compile(builder::SearchFrom::top, false);
  } catch (...) {
    orchestration.SetCompiledFileSink(nullptr);
    throw;
  }
  orchestration.SetCompiledFileSink(nullptr);
  long_work_running_ = true;
  sim::RunOutcome outcome;
  try {
    outcome = RunInSimulator(platform, data);
  } catch (...) {
    long_work_running_ = false;
    throw;
  }
  long_work_running_ = false;
  std::string where;
  std::optional<builder::ErrorReport> report;
  if (outcome.end == sim::RunEnd::failed) report = sim::RunErrorReport(map, data, outcome);
  if (report)
    where = builder::FilePart(report->path) + ":" + std::to_string(LineOf(report->source, report->error_start));
  simulation_form.FormActivate(outcome, orchestration.CompileRootFile(), where);
  // Not "Compilation Successful" when the run failed.
  ShowStatus(simulation_form.outcome_label);
  platform.ShowModal(simulation_form);
  if (report) ShowRunError(*report, where + ": " + outcome.message);
}

// The file the failed bytecode came from is in the editor with its statement
// selected. The user's unsaved text of it stays, as after a compile error in it.
void TEditorForm::ShowRunError(const builder::ErrorReport& report, const std::string& message) {
  if (compile_view_.unsaved && report.path == document.current_file_name) return ShowStatus("Stopped: " + message);
  if (report.path != document.current_file_name) {
    CheckFileSave();
    LoadEditorFile(report.path);
  }
  HideCursor();
  // A run error names where its statement starts: the statement is the rest of its line.
  view.mark = std::min(report.error_start, document.text.Length());
  view.cursor = std::min(report.error_finish, document.text.Length());
  if (view.cursor == view.mark) view.cursor = LineEndFrom(view.mark);
  view.selection_flag = 1;
  ResetColumn();
  ShowStatus("Stopped: " + message);
  Refresh(Redraw::everything);
}

void TEditorForm::RunAutoSave() {
  MenuItem* item = main_menu.FindItem(kAutoSaveItem);
  item->checked = !item->checked;
  platform.MenusChanged();
}

void TEditorForm::RunGetHardware() {
  WithTerminalPortReleased([this] { serial_link.QueryHardwareVersion(); });
}

void TEditorForm::RunChangePort() {
  com_form.FormActivate();
  platform.ShowModal(com_form);
}

void TEditorForm::HelpAbout() {
  orchestration.SetDirectories(document.top_file_name, document.current_file_name);
  about_form = {orchestration.TopFileDirectory(), orchestration.CurrentFileDirectory(),
                orchestration.LibraryFileDirectory()};
  platform.ShowModal(about_form);
}

}  // namespace ide
