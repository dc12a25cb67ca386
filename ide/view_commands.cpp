// The View menu's reading aids, Go to Line, the options the window keeps in the
// settings file, the recent files, the caret's place in the status bar and the
// scroll bars.
#include <algorithm>

#include "builder/files.h"
#include "ide/editor_form.h"

namespace ide {
namespace {

constexpr char kRecentFilesSetting[] = "recent_files";

struct OptionItem {
  const char* item;
  const char* setting;
  bool EditorOptions::*option;
  bool by_default;  // when the settings file does not say
};
constexpr OptionItem kOptionItems[] = {
    {"ViewColouringItem", "editor.colouring", &EditorOptions::colouring, true},
    {"ViewLineNumbersItem", "editor.line_numbers", &EditorOptions::line_numbers, true},
    {"ViewCheckAsYouTypeItem", "editor.check_as_you_type", &EditorOptions::check_as_you_type, true},
    {"ViewScrollBarsItem", "editor.scroll_bars", &EditorOptions::scroll_bars, true},
    {"EditAutoIndentItem", "editor.auto_indent", &EditorOptions::auto_indent, false},
};

}  // namespace

void TEditorForm::LoadSettings() {
  std::optional<std::string> path = platform.SettingsPath();
  if (!path) return;
  settings_.emplace(*path);
  for (const OptionItem& entry : kOptionItems)
    options.*entry.option = settings_->GetBool(entry.setting, entry.by_default);
  recent_files_ = settings_->GetList(kRecentFilesSetting);
  if (recent_files_.size() > kRecentFileCount) recent_files_.resize(kRecentFileCount);
  ShowOptions();
}

// A settings file that cannot be written costs the options their next start, not
// the command: the status bar says so.
void TEditorForm::SaveSettings() {
  if (!settings_) return;
  try {
    settings_->Save();
  } catch (const builder::FileError& error) {
    ShowStatus(error.Message());
  }
}

void TEditorForm::ShowOptions() {
  for (const OptionItem& entry : kOptionItems)
    if (MenuItem* item = main_menu.FindItem(entry.item)) item->checked = options.*entry.option;
  for (size_t i = 0; i < kRecentFileCount; ++i) {
    MenuItem* item = main_menu.FindItem("FileRecent" + std::to_string(i + 1) + "Item");
    item->visible = i < recent_files_.size();
    if (item->visible) item->caption = "&" + std::to_string(i + 1) + " " + recent_files_[i];
  }
  if (MenuItem* separator = main_menu.FindItem("FileRecentSeparator")) separator->visible = !recent_files_.empty();
  platform.MenusChanged();
}

void TEditorForm::ToggleOption(const char* item_name) {
  const OptionItem* entry = std::find_if(std::begin(kOptionItems), std::end(kOptionItems),
                                         [&](const OptionItem& e) { return std::string_view(e.item) == item_name; });
  bool& option = options.*entry->option;
  option = !option;
  if (settings_) settings_->SetBool(entry->setting, option);
  SaveSettings();
  ShowOptions();
  if (entry->option == &EditorOptions::check_as_you_type) CheckTimerTick();
  Refresh(Redraw::everything);
}

void TEditorForm::ViewColouring() { ToggleOption("ViewColouringItem"); }
void TEditorForm::ViewLineNumbers() { ToggleOption("ViewLineNumbersItem"); }
void TEditorForm::ViewCheckAsYouType() { ToggleOption("ViewCheckAsYouTypeItem"); }
void TEditorForm::ViewScrollBars() { ToggleOption("ViewScrollBarsItem"); }
void TEditorForm::EditAutoIndent() { ToggleOption("EditAutoIndentItem"); }

void TEditorForm::RememberRecentFile(const std::string& name) {
  std::erase(recent_files_, name);
  recent_files_.insert(recent_files_.begin(), name);
  if (recent_files_.size() > kRecentFileCount) recent_files_.resize(kRecentFileCount);
  if (settings_) settings_->SetList(kRecentFilesSetting, recent_files_);
  SaveSettings();
  ShowOptions();
}

void TEditorForm::OpenRecentFile(size_t index) {
  if (index >= recent_files_.size()) return;
  const std::string name = recent_files_[index];
  CancelExtFileMode();
  CheckFileSave();
  LoadEditorFile(name);
  RememberRecentFile(name);
}

void TEditorForm::EditGoToLine() {
  const uint32_t last = LineNumberOf(LineStartFrom(document.text.Length()));
  const uint32_t current = LineNumberOf(LineStartFrom(view.cursor));
  std::optional<int> line = platform.AskNumber(
      "Go to Line", "Line (1 to " + std::to_string(last) + "):", static_cast<int>(current), 1, static_cast<int>(last));
  if (!line) return;
  GoToLine(static_cast<uint32_t>(*line));
}

void TEditorForm::GoToLine(uint32_t line) {
  // From the nearer of the text's start and the cursor's line, a line at a time.
  uint32_t number = LineNumberOf(LineStartFrom(view.cursor));
  uint32_t p = LineStartFrom(view.cursor);
  if (line < number / 2) p = 0, number = 1;
  for (; number < line && p < document.text.Length(); ++number) {
    uint32_t end = LineEndFrom(p);
    if (end >= document.text.Length()) break;
    p = end + 1;
  }
  for (; number > line && p > 0; --number) p = LineStartFrom(p - 1);
  view.cursor = p;
  view.selection_flag = 0;
  ResetColumn();
  Refresh();
}

// The line and column (from 1, tabs counted to their stops) the caret is at.
void TEditorForm::ShowCaretPosition() {
  const std::string position =
      "Ln " + std::to_string(LineNumberOf(LineStartFrom(view.cursor))) + ", Col " + std::to_string(GetColumn() + 1);
  if (position == shown_caret_position_) return;
  shown_caret_position_ = position;
  platform.SetCaretPosition(position);
}

// Vertically the bar stands for the text's characters, so that it needs no count
// of the lines of a long text; horizontally for the columns of the rows shown.
void TEditorForm::ShowScrollBars() {
  // Hidden bars are not kept up to date: the typing and scrolling they would slow
  // show them nowhere.
  ScrollBars bars;
  bars.visible = options.scroll_bars;
  if (!bars.visible) {
    if (shown_scroll_bars_.visible) platform.SetScrollBars(shown_scroll_bars_ = bars);
    return;
  }
  bars.vertical_maximum = document.text.Length();
  bars.vertical_value = view.first_line;
  uint32_t p = view.first_line;
  for (int row = 0; row < view.visible_rows && p < document.text.Length(); ++row) p = LineEndFrom(p) + 1;
  bars.vertical_page = std::min(p, document.text.Length()) - view.first_line;
  bars.horizontal_page = view.visible_columns;
  bars.horizontal_value = view.horizontal_scroll;
  bars.horizontal_maximum = std::max(widest_row_, view.horizontal_scroll + view.visible_columns);
  if (bars == shown_scroll_bars_) return;
  shown_scroll_bars_ = bars;
  platform.SetScrollBars(bars);
}

// The bar moved to value: the view follows, and the cursor moves along with it to
// the same place in the view, as Page Up and Page Down move it.
void TEditorForm::ScrollBarMoved(bool vertical, int value) {
  if (!view.display_enabled) return;
  HideCursor();
  if (view.column_flag == 0) view.remembered_column = GetColumn();
  view.column_flag = 2;
  if (vertical) {
    const int row = view.cursor_row;
    uint32_t p = LineStartFrom(std::min<uint32_t>(std::max(value, 0), document.text.Length()));
    view.first_line = p;
    for (int i = 0; i < row; ++i) {
      uint32_t end = LineEndFrom(p);
      if (end >= document.text.Length()) break;
      p = end + 1;
    }
    view.cursor = p;
    MatchColumn();
  } else {
    view.horizontal_scroll = std::max(value, 0);
    view.remembered_column = std::clamp(view.remembered_column, view.horizontal_scroll,
                                        view.horizontal_scroll + std::max(view.visible_columns - 1, 0));
    MatchColumn();
  }
  view.selection_flag = 0;
  ShowCursor();
}

}  // namespace ide
