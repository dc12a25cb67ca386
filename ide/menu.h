// The main menu as data: the platform renders it and forwards clicks; the editor
// owns every rule, such as a shortcut acting while its item is enabled, visible or not.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ide/keys.h"

namespace ide {

struct ShortCut {
  int key = key_none;
  ShiftState shift = shift_none;
  bool operator==(const ShortCut&) const = default;
};

// "Ctrl+S", "F11", "Ctrl+Up": the text a menu shows beside the caption.
std::string ShortCutText(ShortCut shortcut);

inline constexpr char kSeparator[] = "-";

struct MenuItem {
  std::string name;
  std::string caption;  // kSeparator for a separator
  ShortCut shortcut;
  std::string hint;
  bool enabled = true;
  bool visible = true;
  bool checked = false;
  std::function<void()> on_click;

  bool IsSeparator() const { return caption == kSeparator; }
};

struct Menu {
  std::string name;
  std::string caption;
  bool enabled = true;
  std::vector<MenuItem> items;
  std::function<void()> on_click;  // runs when the menu opens or one of its shortcuts acts
};

class MainMenu {
 public:
  std::vector<Menu> menus;

  Menu* FindMenu(const std::string& name);
  MenuItem* FindItem(const std::string& name);
  // The item whose shortcut this is and that may act on it now, with its menu.
  MenuItem* ShortCutItem(ShortCut shortcut, Menu** menu);
};

}  // namespace ide
