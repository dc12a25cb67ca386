// The main window as plain C++: the editor buffer and its editing operations, the
// display and input, files, the File and Edit menus and the view modes. It draws on
// a Canvas and asks the Platform for everything the desktop provides.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "builder/compile.h"
#include "builder/images.h"
#include "builder/settings.h"
#include "ide/canvas.h"
#include "ide/dialogs.h"
#include "ide/find_replace.h"
#include "ide/gap_buffer.h"
#include "ide/keys.h"
#include "ide/menu.h"
#include "ide/platform.h"
#include "ide/printing.h"
#include "ide/recovery.h"
#include "ide/run_commands.h"
#include "ide/serial_terminal.h"
#include "ide/simulation_form.h"
#include "ide/syntax.h"
#include "ide/undo.h"

namespace ide {

inline constexpr uint32_t kEditorBufferSize = builder::kTextAreaSize;
// Reading just past the end of a storage area yields 0.
inline constexpr uint32_t kSpareBytes = 4;
inline constexpr int kStatusBarHeight = 19;
inline constexpr char kApplicationTitle[] = "Vorn";
inline constexpr char kUntitledName[] = "Untitled.lumo";
inline constexpr char kDefaultFontName[] = "Courier New";
inline constexpr int kDefaultFontSize = 10;
inline constexpr int kMinFontSize = 1;
inline constexpr int kMaxFontSize = 72;
inline constexpr int kDefaultPrintFontSize = 9;
inline constexpr uint32_t kCursorTimerInterval = 125;
inline constexpr uint32_t kSelectTimerInterval = 100;
inline constexpr uint32_t kQuickClick = 500;
inline constexpr size_t kRecentFileCount = 8;

using ::kCr;
inline constexpr uint8_t kLf = 10;
inline constexpr uint8_t kTab = 9;

// The text being edited: its bytes, its undo history, whether it differs from the
// file, and the names of that file and of the top file compiles start from.
struct EditorDocument {
  GapBuffer text;
  UndoHistory history;
  bool modified = false;
  std::string current_file_name;
  std::string top_file_name;
};

// How the text is shown: the font and the metrics it gives, the rows of cells on the
// screen and those to be shown, the caret and the selection, and a mouse drag.
struct EditorView {
  // Metrics.
  std::string font_name = kDefaultFontName;
  int font_size = kDefaultFontSize;
  bool font_bold = false;
  int print_font_size = kDefaultPrintFontSize;
  int client_width = 0;
  int client_height = 0;
  Rect text_area;
  int char_width = 1;
  int char_height = 1;
  int left_margin = 0;
  int top_margin = 0;
  int visible_columns = 0;
  int visible_rows = 0;
  int gutter_cells = 0;  // the line numbers' cells at the start of each row

  // Rows.
  int cells_per_row = 0;
  int drawn_rows = 0;
  std::vector<uint16_t> cells;       // one stored row per drawn row: what the screen shows
  std::vector<uint16_t> next_cells;  // the rows as they are to be shown
  uint32_t first_line = 0;
  int horizontal_scroll = 0;
  bool display_enabled = true;
  bool full_redraw = false;
  // While set, ShowCursor moves the view but paints nothing: a later ShowCursor will.
  bool painting_deferred = false;

  // Caret and selection.
  uint32_t cursor = 0;
  uint32_t mark = 0;
  uint8_t selection_flag = 0;
  int remembered_column = 0;
  uint8_t column_flag = 0;
  int cursor_row = 0;
  int cursor_column = 0;
  uint32_t caret_counter = 0;
  bool caret_enabled = false;

  // Drag.
  std::array<uint32_t, 3> click_times{};
  bool dragging = false;
  int horizontal_drag_step = 0;
  int vertical_drag_step = 0;
};

// The reading and typing aids beyond the text's own editor. Each is off unless the
// user turns it on (the window starts them from the settings file), so that what
// the keys and the screen do stays the text's.
struct EditorOptions {
  bool colouring = false;
  bool line_numbers = false;
  bool auto_indent = false;
  bool check_as_you_type = false;
  bool scroll_bars = false;
};

class TEditorForm : public builder::TextBuffer, public builder::ErrorReporter {
 public:
  // FormCreate.
  TEditorForm(Canvas& canvas, Platform& platform);
  // Menu handlers hold on to this form.
  TEditorForm(const TEditorForm&) = delete;
  TEditorForm& operator=(const TEditorForm&) = delete;

  // Text buffer and editing.
  uint8_t EditRead() const { return document.text.At(view.cursor); }
  void EditSlice() { document.text.MoveGap(view.cursor); }
  void EditInsert(uint8_t b);
  void EditInsertString(std::string_view s);
  void EditDelete(uint32_t start, uint32_t end);
  bool GoLeft();
  bool GoRight();
  bool GoHome();
  void GoEnd();
  // Where GoHome and GoEnd from p stop: after the last CR before p (or 0), and at
  // the next CR from p (or the end).
  uint32_t LineStartFrom(uint32_t p) const;
  uint32_t LineEndFrom(uint32_t p) const { return document.text.FindFrom(p, kCr); }
  void GoUp();
  void GoDown();
  void SetMark();
  void DecFlags();
  void ResetColumn();
  int GetColumn();
  void MatchColumn();
  bool IsWord();
  bool IsSelection() const;
  bool GetSelection(uint32_t& start, uint32_t& end) const;
  bool DeleteSelection();
  void CopyToClipBoard();
  void CutToClipBoard();
  void PasteFromClipBoard();
  // Pasted text: up to a 0, without control characters other than tab and CR.
  void InsertPasted(const std::string& clip);
  std::optional<std::string> SelectedText() const;
  void EditUndo();
  void EditRedo();
  // Undo's and Redo's items are enabled exactly while there is a step to take.
  void UpdateUndoItems();
  void EditCut();
  void EditCopy();
  void EditPaste();
  void EditTextBigger();
  void EditTextSmaller();

  // Display.
  void FormShow(const std::vector<std::string>& arguments);
  void FormResize(int client_width, int client_height);
  void FormPaint();
  void ResizeDisplay();
  // Redraws after a change to the text, the cursor or the view: the caret comes
  // off where it was drawn, the rows that changed (every row and the frame for
  // Redraw::everything) are painted, and the caret goes back on.
  enum class Redraw { changed_rows, everything };
  void Refresh(Redraw what = Redraw::changed_rows);
  void ShowCursor();
  void HideCursor();
  void ToggleCursor();
  void CursorTimerTick();
  void SelectTimerTick();
  // The number (from 1) of the line that starts at line_start.
  uint32_t LineNumberOf(uint32_t line_start);
  // Recovery of unsaved text: every kRecoveryInterval, at an exit that is not the
  // user's (a signal, the display gone), and offered at the start.
  void RecoveryTimerTick();
  void WriteRecovery();
  void OfferRecovery();
  // The user closed the window with the text saved or given up.
  void EndRecovery() { recovery.Drop(); }
  void ShowHint(const std::string& hint);
  void ShowStatus(const std::string& message);

  // Input. KeyDown gives menu shortcuts the first go, as the window's menu does, and
  // tells whether one took the key (its character is then not typed).
  bool KeyDown(int key, ShiftState shift);
  void FormKeyDown(int key, ShiftState shift);
  void FormKeyPress(uint8_t c);
  void FormMouseDown(MouseButton button, int x, int y);
  void FormMouseMove(int x, int y);
  void FormMouseUp(MouseButton button);
  void FormMouseWheel(int delta);

  // Files and view modes.
  void NewFile();
  void LoadEditorFile(const std::string& name) override;
  void SaveEditorFile(const std::string& name);
  void SetFilename(const std::string& name);
  void CheckFileSave();
  void SetExtFileMode(const std::string& extension, uint8_t* buffer, uint32_t length, uint32_t capacity);
  void CancelExtFileMode();
  void WMDropFiles(const std::vector<std::string>& files);
  bool FormCloseQuery();
  const uint8_t* CompilerText() override;
  const std::string& CurrentFileName() const override { return document.current_file_name; }

  // Menu commands.
  void FileNew();
  void FileOpenItemClick();
  void FileSave();
  void FileSaveAs();
  void FileSelectTopItemClick();
  void FileListToggleTWAM();
  void FileListToggle();
  void FileDocToggle();
  void FileExit();
  // The platform opened a menu, or clicked a rendered item (ignored unless it may act).
  void MenuOpen(const std::string& menu_name);
  void MenuItemClick(const std::string& item_name);

  // Compiles, the Run menu and the Help menu. Compile starts from the top file or
  // the current file; it shows its own errors and then aborts the command.
  // with_image: the command writes the image's .BIN afterwards, which must not be a source either.
  void Compile(builder::SearchFrom start, bool dat_only, bool with_image = false);
  void ReportError(const builder::ErrorReport& report) override;
  void RunMenuClick();
  void RunCompile();
  void RunCompileLoader();
  void RunCompileTwam();
  void RunCompileLumo();
  void Download(const std::function<void()>& load);
  void RunCompileTop();
  void RunCompileTopRun();
  void RunCompileTopProgram();
  void RunCompileTopSuspend();
  void RunSimulateTop();
  void RunAutoSave();
  void RunGetHardware();
  void RunChangePort();
  // The serial terminal (ide/serial_terminal.cpp); a download or the hardware query
  // lends it the port.
  void RunSerialTerminal();
  void SaveTerminalLog();
  // The terminal's rate and line end, kept in the settings for the next start.
  void ChooseTerminalBaud(uint32_t baud);
  void ChooseTerminalLineEnd(serial::LineEnd line_end);
  void WithTerminalPortReleased(const std::function<void()>& command);
  void HelpAbout();
  // The ROM tools, which the "-rom" argument shows.
  void RunComposeRom();
  void RunMapRom();
  void RunLakerRom();
  void RunInterpreter();
  void RunMakeFont();

  // The View menu, the options kept in the settings file, the recent files, Go to
  // Line, the caret's place and the scroll bars.
  void LoadSettings();
  void ViewColouring();
  void ViewLineNumbers();
  void ViewCheckAsYouType();
  void ViewScrollBars();
  void EditAutoIndent();
  void EditGoToLine();
  void GoToLine(uint32_t line);
  void OpenRecentFile(size_t index);
  void RememberRecentFile(const std::string& name);
  void ScrollBarMoved(bool vertical, int value);
  void CheckTimerTick();
  // Whether the last check's error is marked in the text as it stands, and where.
  bool CheckErrorShown() const;
  uint32_t CheckErrorStart() const { return check_error_ ? check_error_->start : 0; }
  const std::vector<std::string>& RecentFiles() const { return recent_files_; }

  // Find and replace, and printing.
  bool Find();
  bool Replace();
  void EditFindReplace();
  void EditFind();
  void EditReplace();
  void DoPrint();
  bool PrintPage(uint32_t end);

  Canvas& canvas;
  Platform& platform;
  MainMenu main_menu;

  EditorDocument document;
  EditorView view;
  EditorOptions options;

  // Where the file dialogs start, the hint and message of the status bar, and the
  // view modes (list, documentation) that show another text in place of the source.
  std::string open_dialog_directory;
  std::string save_dialog_directory;
  std::string save_dialog_file_name;
  std::string window_hint;
  std::string status_message;
  bool view_mode = false;

  // The dialogs in the order they are created, the image buffer and the serial state.
  TPrintForm print_form{platform.SystemPrinter(), view.font_name, view.print_font_size};
  TPrintStatusForm print_status_form{platform};
  TFindReplaceForm find_replace_form;
  TAboutForm about_form;
  TSimulationForm simulation_form;
  Recovery recovery;
  TProgressForm progress_form{platform};
  TComForm com_form{serial_link};
  TInfoForm info_form{orchestration};
  TSerialTerminalForm serial_terminal_form{platform, platform.SerialTerminalPort()};
  std::unique_ptr<builder::ImageBuffer> image = std::make_unique<builder::ImageBuffer>();
  PlatformTicks serial_ticks{platform};
  serial::SerialLink serial_link{platform.SerialPort(), serial_ticks, progress_form, StartUpLoaderKey()};
  builder::CompileOrchestration orchestration{*this, progress_form, *this};

 private:
  struct SavedSource {
    uint32_t gap_start = 0;
    uint32_t text_length = 0;
    uint32_t cursor = 0;
    uint32_t first_line = 0;
    int horizontal_scroll = 0;
    std::string file_name;
    UndoHistory history;
  };
  struct MouseCell {
    bool inside;
    int value;  // the column or row inside, else the signed distance outside
  };
  struct Run {
    Rect rect;
    Point origin;
    std::string text;
    uint8_t attribute;
  };

  void BuildMenus();
  UndoHistory::Caret CaretState() const { return {view.cursor, view.mark, view.selection_flag}; }
  void TakeStep(const UndoHistory::Step& step, bool back);
  void KeepHistoryOfUnchangedText();
  MenuItem* undo_item_ = nullptr;
  MenuItem* redo_item_ = nullptr;
  MenuItem* redo_alt_item_ = nullptr;
  void RunCommand(const std::function<void()>& command);
  void RunShortCut(Menu& menu, MenuItem& item);

  void DeleteBackward(ShiftState shift);
  void DeleteForward(ShiftState shift);
  void DeleteLine();
  void LineUpDown(bool up);
  void WordLeft();
  void WordRight();
  void PageUp();
  void PageDown();
  bool MoveKey(int key, ShiftState shift);
  void GoDownTimes(uint32_t start, int rows);

  void ScrollToCursor();
  void DrawFrame();
  void PaintRows();
  void LayOutRows();
  bool FitGutter();
  void SyncTextCaches();
  void MakeDisplayLine(uint16_t* row, uint32_t& position, uint32_t selection_start, uint32_t selection_end,
                       SyntaxScanner* scanner, uint32_t line_number);
  struct LineNumberCache {
    uint32_t position = 0;  // a line start
    uint32_t number = 1;
  };
  LineNumberCache line_number_cache_;
  SyntaxStates syntax_states_;
  bool DisplayLineChanged(int row);
  Run MakeTextRect(int row, int& start_cell) const;
  bool RowSurvivesShift(int row, int shift) const;
  int BestRowShift() const;
  void ScrollStoredRows(int shift);
  uint16_t* StoredRow(int row) { return view.cells.data() + static_cast<size_t>(row) * view.cells_per_row; }
  uint16_t* NextRow(int row) { return view.next_cells.data() + static_cast<size_t>(row) * view.cells_per_row; }
  MouseCell MouseInColumns(int x) const;
  MouseCell MouseInRows(int y) const;
  void PlaceCursorAt(const MouseCell& column, const MouseCell& row);
  void PastePrimaryAt(const MouseCell& column, const MouseCell& row);
  void ClickAt(const MouseCell& column, const MouseCell& row);

  bool StartWithTopFile(const std::string& name);
  std::vector<uint8_t> InsertLineFeeds();
  void ToggleView(const char* hint, const char* extension, uint8_t* buffer, uint32_t length, const char* checked_item);

  void SaveSettings();
  void ShowOptions();
  void ToggleOption(const char* item_name);
  void ShowCaretPosition();
  void ShowScrollBars();
  std::optional<builder::Settings> settings_;
  std::vector<std::string> recent_files_;
  std::string shown_caret_position_;
  ScrollBars shown_scroll_bars_;
  int widest_row_ = 0;  // the columns of the widest row last painted

  // Check as You Type: the text's version last seen and for how many ticks it has
  // stayed, the version last checked, and what the check found.
  struct CheckError {
    uint32_t start;
    uint32_t finish;
    std::string message;
    uint64_t version;  // the text it lies in; once the text changes it is not shown
  };
  void CheckText();
  void ClearCheckError();
  void ShowCheckMessage();
  uint64_t seen_version_ = 0;
  uint32_t quiet_ticks_ = 0;
  uint64_t checked_version_ = UINT64_MAX;
  std::optional<CheckError> check_error_;
  // Long work (a simulator run) reads the compiler's data that a check would overwrite.
  bool long_work_running_ = false;
  std::string check_status_;  // an error outside the file being edited
  std::string shown_check_message_;

  std::vector<uint8_t> editor_area_;
  builder::TextAreas text_areas_;
  SavedSource saved_source_;

  // The editor as a compile found it, to come back to afterwards.
  struct CompileView {
    uint32_t cursor = 0;
    uint32_t first_line = 0;
    int horizontal_scroll = 0;
    std::string file_name;
    // The text the user chose not to save, which the compile did not see.
    std::optional<std::vector<uint8_t>> unsaved;
    // The history of the text, which stays with it while the text is the same.
    UndoHistory history;
    size_t text_hash = 0;
  };
  CompileView compile_view_;
  void SaveBeforeCompile();
  void EnableDisplay();
  void RestoreAfterCompile();
  void RestoreView();
  void CompileLoaderImage();
  void CompileLumoImage(builder::SearchFrom start);
  void ShowInfo();
  void ShowRunError(const builder::ErrorReport& report, const std::string& message);
};

}  // namespace ide
