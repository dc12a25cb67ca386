/*
 * Turns shortcuts into menu text and looks up menus and items by name or shortcut. The lookups go
 * through the menus in order and return the first match, or nullptr. Their pointers lead into the
 * vectors of MainMenu, so adding or removing entries can leave them dangling.
 */
#include "ide/menu.h"

#include <array>

namespace ide {
namespace {

struct KeyName {
  int key;
  const char* name;
};

constexpr std::array<KeyName, 10> kKeyNames{{{key_up, "Up"},
                                             {key_down, "Down"},
                                             {key_left, "Left"},
                                             {key_right, "Right"},
                                             {key_home, "Home"},
                                             {key_end, "End"},
                                             {key_prior, "PgUp"},
                                             {key_next, "PgDn"},
                                             {key_delete, "Del"},
                                             {key_back, "BkSp"}}};
constexpr int kFunctionKeys = 12;

std::string KeyText(int key) {
  for (const KeyName& entry : kKeyNames)
    if (entry.key == key) return entry.name;
  // Function keys are numbered from key_f1: 112 gives "F1" and 123 gives "F12".
  if (key >= key_f1 && key < key_f1 + kFunctionKeys) return "F" + std::to_string(key - key_f1 + 1);
  // Any other key is taken to have its character as its code, so 83 gives "S".
  return std::string(1, static_cast<char>(key));
}

}  // namespace

std::string ShortCutText(ShortCut shortcut) {
  if (shortcut.key == key_none) return "";
  std::string text;
  if (shortcut.shift & shift_ctrl) text += "Ctrl+";
  if (shortcut.shift & shift_shift) text += "Shift+";
  if (shortcut.shift & shift_alt) text += "Alt+";
  return text + KeyText(shortcut.key);
}

Menu* MainMenu::FindMenu(const std::string& name) {
  for (Menu& menu : menus)
    if (menu.name == name) return &menu;
  return nullptr;
}

MenuItem* MainMenu::FindItem(const std::string& name) {
  for (Menu& menu : menus)
    for (MenuItem& item : menu.items)
      if (item.name == name) return &item;
  return nullptr;
}

MenuItem* MainMenu::ShortCutItem(ShortCut shortcut, Menu** found_menu) {
  // Items without a shortcut hold key_none too, so without this test that key would match the
  // first of them.
  if (shortcut.key == key_none) return nullptr;
  // A match that is disabled, or whose menu is, is passed over, and a later item with the same
  // shortcut can still act.
  for (Menu& menu : menus)
    for (MenuItem& item : menu.items)
      if (item.shortcut == shortcut && item.enabled && menu.enabled) {
        *found_menu = &menu;
        return &item;
      }
  return nullptr;
}

}  // namespace ide
