#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The Tools menu of the editor's settings: external programs that work on the current level.
// The settings script builds it line by line with the "editor.menu.*" keys; level initialisation
// hands it to the main frame, which shows it as the menu bar's "&Tools" menu. No window library
// here: the frame builds its own menu from this model.

// One item of the Tools menu. The texts keep their path variables until the item runs.
struct ToolItem {
  std::string command;          // the program, with path variables
  std::string arguments;        // its arguments, with path variables
  std::string directory;        // the folder it runs in (empty: the editor's own)
  std::string reload = "none";  // the level part to offer to reload once it has ended
  std::string save = "none";    // the level part to save before it starts
};

// The command ids of the items: the first item of the settings gets 2001, each later one the
// next, across submenus.
inline constexpr int kFirstToolId = 2001;

// How many submenus can be open at once below the root.
inline constexpr std::size_t kMaxOpenToolSubMenus = 255;

class ToolsMenu;

// One entry of a menu: an item, a separator or a submenu.
struct ToolsMenuEntry {
  enum class Kind { Item, Separator, SubMenu };
  Kind kind = Kind::Item;
  std::string label;                   // items and submenus, as written ('&' marks a mnemonic)
  int id = 0;                          // items: the command id
  std::unique_ptr<ToolItem> item;      // items
  std::unique_ptr<ToolsMenu> subMenu;  // submenus
};

class ToolsMenu {
 public:
  // The item with command id `id`, in this menu or any submenu; null when there is none.
  const ToolItem* FindItem(int id) const;

  std::vector<ToolsMenuEntry> entries;
};

// Builds a Tools menu from the settings' lines, in order. Lives only while the settings are read.
class ToolsMenuBuilder {
 public:
  explicit ToolsMenuBuilder(ToolsMenu& root);

  // Acts on one line when its key is a Tools menu key (compared without regard to case), and
  // says whether it was one:
  //   editor.menu.addSubMenu <label>   a submenu appended to the current menu becomes current
  //   editor.menu.endSubMenu           the enclosing menu becomes current (at the root: nothing)
  //   editor.menu.addSeparator         a separator appended to the current menu
  //   editor.menu.addItem <label>      the next command id, an item with the defaults appended to
  //                                    the current menu; it becomes the current item
  //   editor.menu.setCommand, setArguments, setDirectory, save, reload <text>
  //                                    the current item's field
  // The current item stays the one added last, also after submenus open or close. A setter before
  // any item has nothing to act on and is logged. Beyond kMaxOpenToolSubMenus open submenus a
  // further submenu is not made (logged): its entries go into the deepest one, and its
  // endSubMenu closes nothing.
  bool Interpret(std::string_view key, std::string_view value);

 private:
  ToolsMenu& Current() { return *open_.back(); }

  std::vector<ToolsMenu*> open_;  // the root and the open submenus; the last one is current
  std::size_t overflow_ = 0;      // submenus asked for beyond the limit, still open
  int lastId_ = kFirstToolId - 1;
  ToolItem* current_ = nullptr;
};
