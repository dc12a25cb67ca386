// FormCreate, the main menu's items and the way a command runs: a failed command
// has shown its message and unwinds silently.
#include "editor_form.h"

namespace ide {
namespace {

constexpr ShortCut Ctrl(int key) { return {key, shift_ctrl}; }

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
  text.Attach(editor_area_.data(), kEditorBufferSize, 0);
  BuildMenus();
  platform.SetTimer(Timer::cursor, true);
}

void TEditorForm::BuildMenus() {
  auto item = [this](const char* name, const char* caption, ShortCut shortcut, const char* hint,
                     void (TEditorForm::*command)()) {
    MenuItem entry;
    entry.name = name;
    entry.caption = caption;
    entry.shortcut = shortcut;
    entry.hint = hint;
    if (command) entry.on_click = [this, command] { RunCommand([this, command] { (this->*command)(); }); };
    return entry;
  };
  auto separator = [] {
    MenuItem entry;
    entry.caption = kSeparator;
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
      item("FilePrintItem", "&Print...", Ctrl('P'), "Print the current file", nullptr),
      separator(),
      item("FileExitItem", "E&xit", {}, "Exit this application", &TEditorForm::FileExit),
  };
  for (const char* disabled : {"FileSelectTopItem", "FileListToggleItem", "FileDocToggleItem"})
    for (MenuItem& entry : file.items)
      if (entry.name == disabled) entry.enabled = false;
  Menu edit = NamedMenu("EditMenu", "&Edit");
  edit.items = {
      item("EditCutItem", "Cu&t", Ctrl('X'), "Delete the selected text and copy it to the clipboard",
           &TEditorForm::EditCut),
      item("EditCopyItem", "&Copy", Ctrl('C'), "Copy the selected text to the clipboard", &TEditorForm::EditCopy),
      item("EditPasteItem", "&Paste", Ctrl('V'), "Paste the clipboard's text at the cursor position",
           &TEditorForm::EditPaste),
      separator(),
      item("EditTextBiggerItem", "Text &Bigger", Ctrl(key_up), "Increase the displayed text size",
           &TEditorForm::EditTextBigger),
      item("EditTextSmallerItem", "Text &Smaller", Ctrl(key_down), "Decrease the displayed text size",
           &TEditorForm::EditTextSmaller),
  };
  main_menu.menus = {file, edit, NamedMenu("RunMenu", "&Run"), NamedMenu("HelpMenu", "&Help")};
}

void TEditorForm::RunCommand(const std::function<void()>& command) {
  try {
    command();
  } catch (const build::FileError& error) {
    platform.ShowError(error.Message());
  } catch (const build::CommandAbort&) {
  }
}

void TEditorForm::RunShortCut(Menu& menu, MenuItem& item) {
  if (menu.on_click) menu.on_click();
  if (item.on_click) item.on_click();
}

void TEditorForm::MenuOpen(const std::string& menu_name) {
  Menu* menu = main_menu.FindMenu(menu_name);
  if (menu && menu->enabled && menu->on_click) menu->on_click();
}

void TEditorForm::MenuItemClick(const std::string& item_name) {
  for (Menu& menu : main_menu.menus)
    for (MenuItem& item : menu.items)
      if (item.name == item_name && item.enabled && item.visible && menu.enabled && item.on_click)
        return item.on_click();
}

}  // namespace ide
