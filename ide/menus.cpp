// FormCreate, the main menu's items and the way a command runs: a failed command
// has shown its message and unwinds silently.
#include "ide/editor_form.h"

namespace ide {
namespace {

// Builds the main menu as data and gives its items their actions. An item's on_click wraps a form
// method in RunCommand, which opens a history step and catches the failures a command may end
// with. A click reaches on_click through MenuItemClick, a shortcut through KeyDown and
// RunShortCut, which runs the menu's own on_click first. The constructor attaches the text storage
// before it builds the menus and starts the cursor timer last. Items are looked up by name, so the
// names used in BuildMenus must match those used in the lookups.
constexpr ShortCut Ctrl(int key) { return {key, shift_ctrl}; }
constexpr int FunctionKey(int number) { return key_f1 + number - 1; }

Menu NamedMenu(const char* name, const char* caption) {
  Menu menu;
  menu.name = name;
  menu.caption = caption;
  return menu;
}

}  // namespace

TEditorForm::TEditorForm(Canvas& form_canvas, Platform& form_platform)
    : canvas(form_canvas),
      platform(form_platform),
      editor_area_(kEditorBufferSize + kSpareBytes, 0),
      text_areas_(*GetCompilerData()) {
  // The text buffer does not own this storage, so editor_area_ must neither be resized nor freed
  // while attached. The kSpareBytes at its end lie beyond the capacity given here, and inserted
  // text cannot reach them.
  document.text.Attach(editor_area_.data(), kEditorBufferSize, 0);
  BuildMenus();
  platform.SetTimer(Timer::cursor, true);
}

// Each menu is put together in a local variable, its starting states are adjusted there, and all
// are copied into main_menu at the end. The callbacks hold this, so the form must stay at its
// address for as long as the menus are used.
void TEditorForm::BuildMenus() {
  auto item = [this](const char* name, const char* caption, ShortCut shortcut, const char* hint,
                     void (TEditorForm::*command)()) {
    MenuItem entry;
    entry.name = name;
    entry.caption = caption;
    entry.shortcut = shortcut;
    entry.hint = hint;
    // With a null command on_click stays empty, and both RunShortCut and MenuItemClick check for
    // that before calling. The recent file entries start this way and get their own callback
    // afterwards.
    if (command) entry.on_click = [this, command] { RunCommand([this, command] { (this->*command)(); }); };
    return entry;
  };
  auto separator = [] {
    MenuItem entry;
    entry.caption = kSeparator;
    return entry;
  };
  // The ROM tools have no shortcuts and stay hidden unless FormShow sees "-rom".
  auto rom_tool = [&item](const char* name, const char* caption, void (TEditorForm::*command)()) {
    // With kSeparator as its caption, as for RunN4, this makes a separator that is hidden along
    // with the tools and, unlike those from separator(), has a name.
    MenuItem entry = item(name, caption, {}, "", command);
    entry.visible = false;
    return entry;
  };
  Menu file = NamedMenu("FileMenu", "&File");
  file.items = {
      item("FileNewItem", "&New", {}, "Create a new file", &TEditorForm::FileNew),
      item("FileOpenItem", "&Open...", Ctrl('O'), "Open an existing file", &TEditorForm::FileOpenItemClick),
      item("FileSaveItem", "&Save", Ctrl('S'), "Save the current file", &TEditorForm::FileSave),
      item("FileSaveAsItem", "Save &As...", {}, "Save the current file under a new name", &TEditorForm::FileSaveAs),
      separator(),
      item("FileSelectTopItem", "Select &Top File...", Ctrl('T'), "", &TEditorForm::FileSelectTopItemClick),
      separator(),
      item("FileListToggleTWAMItem", "List Toggle - TWA&M", Ctrl('M'), "", &TEditorForm::FileListToggleTWAM),
      item("FileListToggleItem", "&List Toggle - Lumo", Ctrl('L'), "Toggle between source and list",
           &TEditorForm::FileListToggle),
      item("FileDocToggleItem", "&Documentation Toggle - Lumo", Ctrl('D'), "Toggle between source and doc",
           &TEditorForm::FileDocToggle),
      separator(),
      // Printing comes with its own dialog.
      item("FilePrintItem", "&Print...", Ctrl('P'), "Print the current file", &TEditorForm::DoPrint),
      separator(),
  };
  // The recent files, shown once there are any.
  for (size_t i = 0; i < kRecentFileCount; ++i) {
    // The names count from 1, so index 0 becomes FileRecent1Item. The caption is empty for now,
    // which is why the entry is hidden below.
    MenuItem recent =
        item(("FileRecent" + std::to_string(i + 1) + "Item").c_str(), "", {}, "Open this file again", nullptr);
    // The index is captured by value because the click comes long after this loop has ended.
    recent.on_click = [this, i] { RunCommand([this, i] { OpenRecentFile(i); }); };
    recent.visible = false;
    file.items.push_back(recent);
  }
  MenuItem recent_separator = separator();
  recent_separator.name = "FileRecentSeparator";
  // Hidden together with the recent files. Otherwise it would directly follow the separator after
  // Print, with nothing between the two.
  recent_separator.visible = false;
  file.items.push_back(recent_separator);
  file.items.push_back(item("FileExitItem", "E&xit", {}, "Exit this application", &TEditorForm::FileExit));
  // Both toggles start disabled, which also keeps Ctrl+L and Ctrl+D from acting, since a shortcut
  // needs an enabled item.
  for (const char* disabled : {"FileListToggleItem", "FileDocToggleItem"})
    for (MenuItem& entry : file.items)
      if (entry.name == disabled) entry.enabled = false;
  Menu edit = NamedMenu("EditMenu", "&Edit");
  edit.items = {
      item("EditUndoItem", "&Undo", Ctrl('Z'), "Undo the last change", &TEditorForm::EditUndo),
      item("EditRedoItem", "&Redo", {'Z', shift_ctrl | shift_shift}, "Redo the last undone change",
           &TEditorForm::EditRedo),
      // Redo's second shortcut, which many editors also offer.
      item("EditRedoAltItem", "&Redo", Ctrl('Y'), "Redo the last undone change", &TEditorForm::EditRedo),
      separator(),
      item("EditCutItem", "Cu&t", Ctrl('X'), "Delete the selected text and copy it to the clipboard",
           &TEditorForm::EditCut),
      item("EditCopyItem", "&Copy", Ctrl('C'), "Copy the selected text to the clipboard", &TEditorForm::EditCopy),
      item("EditPasteItem", "&Paste", Ctrl('V'), "Paste the clipboard's text at the cursor position",
           &TEditorForm::EditPaste),
      separator(),
      item("EditFindReplaceItem", "&Find/Replace...", Ctrl('F'), "Perform initial or global find/replace",
           &TEditorForm::EditFindReplace),
      item("EditFindItem", "Fin&d", {FunctionKey(3)}, "Perform subsequent find", &TEditorForm::EditFind),
      item("EditReplaceItem", "&Replace", {FunctionKey(4)}, "Perform subsequent replace", &TEditorForm::EditReplace),
      separator(),
      item("EditTextBiggerItem", "Text &Bigger", Ctrl(key_up), "Increase the displayed text size",
           &TEditorForm::EditTextBigger),
      item("EditTextSmallerItem", "Text &Smaller", Ctrl(key_down), "Decrease the displayed text size",
           &TEditorForm::EditTextSmaller),
      separator(),
      item("EditGoToLineItem", "&Go to Line...", Ctrl('J'), "Move the cursor to a line by its number",
           &TEditorForm::EditGoToLine),
      item("EditAutoIndentItem", "Auto &Indent", {}, "Start a new line with the indentation of the line before",
           &TEditorForm::EditAutoIndent),
  };
  // The prefixes match EditUndoItem, EditRedoItem and EditRedoAltItem. All three start disabled,
  // as an empty text has nothing to undo or redo.
  for (MenuItem& entry : edit.items)
    if (entry.name.starts_with("EditUndo") || entry.name.starts_with("EditRedo")) entry.enabled = false;
  // Index 2 is EditRedoAltItem, so an item inserted above it would be hidden in its place. Hiding
  // it keeps Redo from being listed twice, while Ctrl+Y still works once the item is enabled,
  // because shortcuts ignore visibility.
  edit.items[2].visible = false;
  Menu view_menu = NamedMenu("ViewMenu", "&View");
  view_menu.items = {
      item("ViewColouringItem", "Syntax &Colouring", {}, "Colour the text by the language's rules",
           &TEditorForm::ViewColouring),
      item("ViewLineNumbersItem", "&Line Numbers", {}, "Show the line numbers beside the text",
           &TEditorForm::ViewLineNumbers),
      item("ViewCheckAsYouTypeItem", "Check as You &Type", {}, "Compile in the background and mark the first error",
           &TEditorForm::ViewCheckAsYouType),
      item("ViewScrollBarsItem", "&Scroll Bars", {}, "Show where the view is in the text, and move it",
           &TEditorForm::ViewScrollBars),
  };
  Menu run = NamedMenu("RunMenu", "&Run");
  // Called directly and not through RunCommand, which would begin a history step each time the
  // menu is opened.
  run.on_click = [this] { RunMenuClick(); };
  run.items = {
      item("RunCompileItem", "Compile Current + View Info...", {FunctionKey(9)}, "", &TEditorForm::RunCompile),
      item("RunCompileTwamLoaderItem", "Compile Current + Load TWAM Loader", {FunctionKey(10)}, "",
           &TEditorForm::RunCompileLoader),
      item("RunCompileTwamAppItem", "Compile Current + Load TWAM Application", {FunctionKey(11)}, "",
           &TEditorForm::RunCompileTwam),
      item("RunCompileLumoAppItem", "Compile Current + Load LUMO Application", {FunctionKey(12)}, "",
           &TEditorForm::RunCompileLumo),
      separator(),
      item("RunCompileTopItem", "&Compile Top + View Info...", Ctrl(FunctionKey(9)), "", &TEditorForm::RunCompileTop),
      item("RunCompileTopRunItem", "Compile Top + Load RAM + &Run", Ctrl(FunctionKey(10)), "",
           &TEditorForm::RunCompileTopRun),
      item("RunCompileTopProgramItem", "Compile Top + &Program EEPROM + Run", Ctrl(FunctionKey(11)), "",
           &TEditorForm::RunCompileTopProgram),
      item("RunCompileTopSuspendItem", "Compile Top + Program EEPROM + &Suspend", Ctrl(FunctionKey(12)), "",
           &TEditorForm::RunCompileTopSuspend),
      item("RunSimulateTopItem", "Run Top in Si&mulator", {FunctionKey(10), shift_shift},
           "Compile the top file and run it in the simulator", &TEditorForm::RunSimulateTop),
      separator(),
      item("RunAutoSaveItem", "&Automatically Save Current File Before Compiling", Ctrl('B'), "",
           &TEditorForm::RunAutoSave),
      separator(),
      item("RunGetHardwareItem", "&Get Hardware Version...", Ctrl('G'), "", &TEditorForm::RunGetHardware),
      item("RunSerialTerminalItem", "Serial &Terminal", {FunctionKey(11), shift_shift},
           "Show what the board sends and type to it", &TEditorForm::RunSerialTerminal),
      item("RunChangePortItem", "", Ctrl('H'), "", &TEditorForm::RunChangePort),
      rom_tool("RunN4", kSeparator, nullptr),
      rom_tool("RunComposeRomItem", "Compose ROM", &TEditorForm::RunComposeRom),
      rom_tool("RunMapRomItem", "Generate Text ROM", &TEditorForm::RunMapRom),
      rom_tool("RunLakerRomItem", "Generate Laker ROM", &TEditorForm::RunLakerRom),
      rom_tool("RunInterpreterItem", "Compose Interpreter", &TEditorForm::RunInterpreter),
      rom_tool("Make8x12fontfile1", "Make 8x12 Font File", &TEditorForm::RunMakeFont),
  };
  // Only F11 and the simulator are offered; the other top-file items act through
  // their shortcuts while a top file is set.
  for (MenuItem& entry : run.items) {
    // Disabled but still listed, unlike the items of the next test, which are hidden as well.
    if (entry.name == "RunSimulateTopItem") entry.enabled = false;
    // RunCompileItem is compared in full because its stem also begins the TWAM and LUMO items. The
    // prefix RunCompileTop matches the four top file items and none of those.
    if (entry.name == "RunCompileItem" || entry.name.starts_with("RunCompileTop"))
      entry.visible = entry.enabled = false;
    // These two stay visible but greyed, which leaves RunCompileTwamAppItem on F11 as the one
    // compile command enabled from the start.
    if (entry.name == "RunCompileTwamLoaderItem" || entry.name == "RunCompileLumoAppItem") entry.enabled = false;
    // The table leaves this caption empty because the text depends on serial_link.
    if (entry.name == "RunChangePortItem") entry.caption = ChangePortCaption(serial_link);
  }
  Menu help = NamedMenu("HelpMenu", "&Help");
  help.items = {item("HelpInfoItem", "&Info...", Ctrl('I'), "", &TEditorForm::HelpAbout)};
  main_menu.menus = {file, edit, view_menu, run, help};
  // The pointers are taken only now because the assignment above copied the menus, and pointers
  // into the local ones would dangle. Adding items to the Edit menu or replacing main_menu.menus
  // later would invalidate them, so they would have to be looked up again.
  undo_item_ = main_menu.FindItem("EditUndoItem");
  redo_item_ = main_menu.FindItem("EditRedoItem");
  redo_alt_item_ = main_menu.FindItem("EditRedoAltItem");
}

// Begin comes first, so that the command's changes form a step of their own, apart from any typing
// before it. A FileError is shown here, while a CommandAbort ends quietly because its message has
// already appeared. Other exceptions pass through to the caller. Nothing is rolled back here: what
// the command changed before it threw stays changed.
void TEditorForm::RunCommand(const std::function<void()>& command) {
  document.history.Begin(CaretState());
  try {
    command();
  } catch (const builder::FileError& error) {
    platform.ShowError(error.Message());
  } catch (const builder::CommandAbort&) {
  }
}

// The menu's handler runs before the item's, just as it would if the user opened the menu and then
// clicked. Either may be empty: of the menus built here only Run has a handler, and separators
// have none.
void TEditorForm::RunShortCut(Menu& menu, MenuItem& item) {
  if (menu.on_click) menu.on_click();
  if (item.on_click) item.on_click();
}

// An unknown name, a disabled menu or a menu without a handler is passed over silently.
void TEditorForm::MenuOpen(const std::string& menu_name) {
  Menu* menu = main_menu.FindMenu(menu_name);
  if (menu && menu->enabled && menu->on_click) menu->on_click();
}

// Stricter than a shortcut, as the item must be visible as well as enabled. The return ends the
// search with the first item that qualifies, so one click runs at most one command, and a name
// that matches nothing does nothing.
void TEditorForm::MenuItemClick(const std::string& item_name) {
  for (Menu& menu : main_menu.menus)
    for (MenuItem& item : menu.items)
      if (item.name == item_name && item.enabled && item.visible && menu.enabled && item.on_click)
        return item.on_click();
}

}  // namespace ide
