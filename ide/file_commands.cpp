// Files, the caption, the File menu's commands, start-up, the close query and the
// two view modes.
#include <algorithm>
#include <filesystem>

#include "ide/editor_form.h"

namespace ide {
namespace {

constexpr char kOpenFilter[] = "Source Files (*.lumo)|*.lumo|Documentation Files (*.TXT)|*.TXT|All Files (*.*)|*.*";
constexpr char kSaveFilter[] = "Source Files (*.lumo)|*.lumo|Documentation Files (*.DOC)|*.DOC|All Files (*.*)|*.*";
constexpr char kDefaultExtension[] = "lumo";
constexpr char kRomArgument[] = "-rom";
constexpr char kShownSourceMessage[] = "is the source of the text shown and is not overwritten";
// Run menu items that follow the top file, and those the ROM argument shows.
constexpr const char* kTopFileItems[] = {"RunCompileTopItem", "RunCompileTopRunItem", "RunCompileTopProgramItem",
                                         "RunCompileTopSuspendItem", "RunSimulateTopItem"};
constexpr const char* kRomItems[] = {"RunN4",           "RunComposeRomItem",  "RunMapRomItem",
                                     "RunLakerRomItem", "RunInterpreterItem", "Make8x12fontfile1"};

// An unreadable working directory gives "." as the directory instead of an exception, so FileNew
// still has a prefix to put before the untitled name.
std::string CurrentDirectory() {
  std::error_code error;
  std::filesystem::path directory = std::filesystem::current_path(error);
  return builder::WithDelimiter(error ? "." : directory.string());
}

// The path need not exist. Normalising works on the text alone: "a/../b.lumo" loses its "a/.."
// without the disk being asked. On an error the path comes back as it was given.
std::string FullPath(const std::string& path) {
  std::error_code error;
  std::filesystem::path full = std::filesystem::absolute(path, error);
  return error ? path : full.lexically_normal().string();
}

}  // namespace

void TEditorForm::FormShow(const std::vector<std::string>& arguments) {
  // Long enough ago that the first click is a single click, however soon it comes.
  uint32_t now = platform.TickCount();
  // The subtraction is unsigned and may wrap when the tick count is small, which does no harm as
  // long as elapsed times are also taken in 32 bits. The newest time comes first.
  view.click_times = {now - kQuickClick, now - 2 * kQuickClick, now - 3 * kQuickClick};
  view.print_font_size = kDefaultPrintFontSize;
  view.font_name = kDefaultFontName;
  view.font_size = kDefaultFontSize;
  view.font_bold = false;
  // The left half of the screen at 15/16 of its height: 1920 by 1200 gives a window of 960 by
  // 1125. The bounds and the font defaults come before LoadSettings, because set after it they
  // would overwrite whatever it had put there.
  platform.SetBounds(0, 0, platform.ScreenWidth() / 2, platform.ScreenHeight() * 15 / 16);
  LoadSettings();
  ResizeDisplay();
  platform.AcceptDrops();
  bool one_argument = arguments.size() == 1;
  if (one_argument && arguments[0] == kRomArgument)
    for (const char* name : kRomItems)
      if (MenuItem* item = main_menu.FindItem(name)) item->visible = true;
  // StartWithTopFile runs only for a single argument that names a file. If it fails it leaves its
  // top file name behind, so the name is cleared here before FileNew builds the caption from it.
  if (!one_argument || !builder::IsFile(arguments[0]) || !StartWithTopFile(FullPath(arguments[0]))) {
    document.top_file_name.clear();
    RunCommand([this] { FileNew(); });
  }
  OfferRecovery();
}

// The top file name is set before loading because SetFilename, called by LoadEditorFile, reads it
// for the caption and the Run menu items. Only a FileError is turned into false.
bool TEditorForm::StartWithTopFile(const std::string& name) {
  document.top_file_name = name;
  try {
    LoadEditorFile(name);
    RememberRecentFile(name);
    return true;
  } catch (const builder::FileError& error) {
    platform.ShowError(error.Message());
    return false;
  }
}

// Discards the text without asking and leaves the file name alone; FileNew asks beforehand and
// names the text afterwards. The storage reused is the one now attached, which in view mode is the
// compiler's area, so the commands here leave that mode first.
void TEditorForm::NewFile() {
  document.text.Attach(document.text.Storage(), document.text.Capacity(), 0);
  view.cursor = view.mark = view.first_line = 0;
  view.horizontal_scroll = view.remembered_column = 0;
  view.selection_flag = view.column_flag = 0;
  document.modified = view.dragging = false;
  document.history.Clear();
  UpdateUndoItems();
  Refresh();
}

// Nothing in the editor changes when the read fails.
void TEditorForm::LoadEditorFile(const std::string& name) {
  // The bytes arrive in a separate object and NewFile runs only once the read has returned. The
  // copy below has no bound of its own and relies on the capacity passed here.
  builder::EditorText loaded = builder::ReadEditorText(name, document.text.Capacity());
  const builder::FileText& bytes = loaded.text;
  NewFile();
  HideCursor();
  std::copy(bytes.begin(), bytes.end(), document.text.Storage());
  // NewFile attached the storage with length 0, so it is attached again to make the copied bytes
  // count as text.
  document.text.Attach(document.text.Storage(), document.text.Capacity(), static_cast<uint32_t>(bytes.size()));
  SetFilename(name);
  document.modified = false;
  view.cursor = 0;
  ShowCursor();
  // A binary file would otherwise open as a puzzling, mostly empty text.
  if (loaded.control_characters > 0) ShowStatus(name + ": control characters removed");
}

std::vector<uint8_t> TEditorForm::InsertLineFeeds() {
  return builder::InsertLineFeeds(document.text.Contiguous(), document.text.Length());
}

// The line feeds go into a copy, so a nearly full buffer saves whole and a failed
// save leaves the buffer and the old file as they were. A device or a FIFO is
// refused: a write into it could hold the window for as long as nobody reads.
void TEditorForm::SaveEditorFile(const std::string& name) {
  std::vector<uint8_t> disk = InsertLineFeeds();
  builder::SaveFile(name, disk.data(), disk.size(), builder::OtherNodes::refuse);
  // Reached only if SaveFile did not throw. After a failure the text still counts as modified and
  // the recovery data is not dropped.
  recovery.Drop();
  document.modified = false;
  document.history.MarkSaved(CaretState());
}

// Returns the editor's own storage, not a copy, so a later edit can change what the pointer shows.
// The 0 goes just past the text, at index 10 for a text of 10 bytes, and is not counted in the
// length.
const uint8_t* TEditorForm::CompilerText() {
  uint8_t* storage = document.text.Storage();
  document.text.Contiguous();
  // A full area ends in its spare bytes, which stay 0.
  if (document.text.Length() < document.text.Capacity()) storage[document.text.Length()] = 0;
  return storage;
}

// Everything derived from the current and the top file name is refreshed here, so a change of
// either must be followed by this call. With top file main.lumo and name /a/unit.lumo, the caption
// ends in " - <main.lumo> unit.lumo".
void TEditorForm::SetFilename(const std::string& name) {
  document.current_file_name = name;
  open_dialog_directory = save_dialog_directory = builder::DirectoryOf(name);
  save_dialog_file_name = builder::FilePart(name);
  bool has_top_file = !document.top_file_name.empty();
  std::string top = has_top_file ? " - <" + builder::FilePart(document.top_file_name) + "> " : " - <NoTopFile> ";
  platform.SetCaption(kApplicationTitle + top + builder::FilePart(name));
  for (const char* item_name : kTopFileItems)
    if (MenuItem* item = main_menu.FindItem(item_name)) item->enabled = has_top_file;
  platform.MenusChanged();
}

// Returning means the caller may replace the text. Cancel leaves by CommandAbort and a failed save
// by FileError, so the rest of the calling command is skipped. After No the modified flag stays
// set.
void TEditorForm::CheckFileSave() {
  if (!document.modified) return;
  switch (platform.Confirm("Save changes to " + document.current_file_name + "?")) {
    case Answer::cancel:
      throw builder::CommandAbort{};
    case Answer::yes:
      SaveEditorFile(document.current_file_name);
      break;
    case Answer::no:
      break;
  }
}

void TEditorForm::FileNew() {
  // Leaving view mode comes first, so that the question and the save concern the source and its
  // name, not the listing shown.
  CancelExtFileMode();
  CheckFileSave();
  NewFile();
  SetFilename(CurrentDirectory() + kUntitledName);
}

void TEditorForm::FileOpenItemClick() {
  CancelExtFileMode();
  CheckFileSave();
  std::optional<std::string> name =
      platform.OpenFileDialog({"Open File", kOpenFilter, kDefaultExtension, open_dialog_directory, "", true});
  // The text is still untouched here, so closing the dialog keeps it, even after No to saving.
  if (!name) return;
  LoadEditorFile(*name);
  RememberRecentFile(document.current_file_name);
}

void TEditorForm::FileSave() {
  if (builder::FilePart(document.current_file_name) == kUntitledName) return FileSaveAs();
  // The listing of a source named X.lst (or the documentation of X.txt) goes to
  // the source's own name, which would lose the source.
  std::optional<builder::FileIdentity> target = builder::IdentityOf(document.current_file_name);
  // Two empty identities compare equal, so target is tested first; otherwise two files without an
  // identity would pass for the same one.
  if (view_mode && target && target == builder::IdentityOf(saved_source_.file_name))
    throw builder::FileError{document.current_file_name, 0, kShownSourceMessage};
  SaveEditorFile(document.current_file_name);
}

void TEditorForm::FileSaveAs() {
  std::optional<std::string> name = platform.SaveFileDialog(
      {"Save File", kSaveFilter, kDefaultExtension, save_dialog_directory, save_dialog_file_name, false});
  if (!name) return;
  if (builder::IsFile(*name) && platform.Confirm("OK to overwrite " + *name) != Answer::yes) return;
  SaveEditorFile(*name);
  // The new name is taken over only after the save succeeded; a throw leaves the old name in the
  // caption and the dialogs.
  SetFilename(*name);
  RememberRecentFile(document.current_file_name);
}

void TEditorForm::FileSelectTopItemClick() {
  std::optional<std::string> name =
      platform.OpenFileDialog({"Select Top File", kOpenFilter, kDefaultExtension, open_dialog_directory, "", true});
  if (name) document.top_file_name = *name;
  // Called even though the current name is unchanged, to bring the caption and the top file items
  // up to date.
  SetFilename(document.current_file_name);
}

void TEditorForm::FileExit() { platform.CloseWindow(); }

// True lets the window close. A cancelled question and a failed save both keep it open, but only
// the failure shows a message.
bool TEditorForm::FormCloseQuery() {
  try {
    CancelExtFileMode();
    CheckFileSave();
    return true;
  } catch (const builder::FileError& error) {
    platform.ShowError(error.Message());
  } catch (const builder::CommandAbort&) {
  }
  return false;
}

// Only the first dropped file is opened. The lambda holds files by reference, so it must run
// before this method returns.
void TEditorForm::WMDropFiles(const std::vector<std::string>& files) {
  if (files.empty()) return;
  RunCommand([this, &files] {
    CancelExtFileMode();
    CheckFileSave();
    LoadEditorFile(files[0]);
    RememberRecentFile(document.current_file_name);
  });
}

// Compiles only on the way in; in view mode ToggleView ignores its arguments and returns to the
// source. The second Compile argument is what sets this apart from FileListToggle.
void TEditorForm::FileListToggleTWAM() {
  if (!view_mode) Compile(builder::SearchFrom::current, true);
  ToggleView("List Mode - Type Ctrl+M to return to source", "lst", GetCompilerData()->ListBuffer,
             GetCompilerData()->ListLength, "FileListToggleItem");
}

void TEditorForm::FileListToggle() {
  if (!view_mode) Compile(builder::SearchFrom::current, false);
  ToggleView("List Mode - Type Ctrl+L to return to source", "lst", GetCompilerData()->ListBuffer,
             GetCompilerData()->ListLength, "FileListToggleItem");
}

void TEditorForm::FileDocToggle() {
  if (!view_mode) Compile(builder::SearchFrom::current, true);
  ToggleView("Documentation Mode - Type Ctrl+D to return to source", "txt", GetCompilerData()->DocBuffer,
             GetCompilerData()->DocLength, "FileDocToggleItem");
}

// Shows what the last compile left in the listing or documentation area.
void TEditorForm::ToggleView(const char* hint, const char* extension, uint8_t* buffer, uint32_t length,
                             const char* checked_item) {
  // Any toggle leaves either view: Ctrl+L in documentation mode returns to the source, not to the
  // listing.
  if (view_mode) return CancelExtFileMode();
  window_hint = hint;
  SetExtFileMode(extension, buffer, length, builder::kTextAreaSize);
  main_menu.FindItem(checked_item)->checked = true;
  platform.MenusChanged();
}

void TEditorForm::SetExtFileMode(const std::string& extension, uint8_t* buffer, uint32_t length, uint32_t capacity) {
  // Must precede Attach, which overwrites the gap start and the length. The source bytes
  // themselves stay in editor_area_, so these numbers are enough to find them again.
  saved_source_ = {
      document.text.GapStart(),   document.text.Length(),     view.cursor, view.first_line, view.horizontal_scroll,
      document.current_file_name, std::move(document.history)};
  // The shown text has a history of its own, dropped with it.
  document.history.Clear();
  UpdateUndoItems();
  // A length beyond the area is cut to it: 120 bytes reported for an area of 100 show 100.
  document.text.Attach(buffer, capacity, std::min(length, capacity));
  view.cursor = view.first_line = 0;
  view.horizontal_scroll = 0;
  view_mode = true;
  // While another text is attached, CompilerText would return that text instead of the source.
  main_menu.FindMenu("RunMenu")->enabled = false;
  ShowStatus(window_hint);
  SetFilename(builder::ChangeExt(document.current_file_name, extension));
  view.column_flag = view.selection_flag = 0;
  Refresh();
}

// Does nothing outside view mode, so commands can call it unconditionally.
void TEditorForm::CancelExtFileMode() {
  if (!view_mode) return;
  SavedSource& saved = saved_source_;
  // The saved gap start matters as much as the length: with 10 bytes and the gap at 4, bytes 4 to
  // 9 lie at the far end of the area.
  document.text.Attach(editor_area_.data(), kEditorBufferSize, saved.text_length, saved.gap_start);
  document.history = std::move(saved.history);
  UpdateUndoItems();
  view.cursor = saved.cursor;
  view.first_line = saved.first_line;
  view.horizontal_scroll = saved.horizontal_scroll;
  view_mode = false;
  main_menu.FindMenu("RunMenu")->enabled = true;
  ShowStatus("");
  window_hint.clear();
  // Which view was open is not recorded, so both ticks are cleared.
  main_menu.FindItem("FileListToggleItem")->checked = false;
  main_menu.FindItem("FileDocToggleItem")->checked = false;
  SetFilename(saved.file_name);
  view.column_flag = view.selection_flag = 0;
  Refresh();
}

}  // namespace ide
