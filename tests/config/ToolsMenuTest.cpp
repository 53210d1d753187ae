/*
 * Checks how editor.menu lines, read through EditorConfig::LoadFrom, fill the ToolsMenu that the
 * config was given. Load writes the lines to init.con, sets the menu and reads the file; Describe
 * flattens the resulting tree into one string, so a whole menu is compared at once, order
 * included. The expected strings fix the main rules: ids count up from 2001 across submenus and
 * includes, and setters act on the item added last.
 */
#include "config/ToolsMenu.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ConfigTestSupport.h"
#include "config/EditorConfig.h"
#include "platform/system/Log.h"

namespace {

using config_test::TempDir;

// A menu in one line: items as "id:label(command|arguments|directory|save|reload)", separators
// as "-", submenus as "label{...}".
std::string Describe(const ToolsMenu& menu) {
  std::string text;
  for (const ToolsMenuEntry& entry : menu.entries) {
    // The blank goes only between entries, so a submenu without entries prints as S{}.
    if (!text.empty()) text += ' ';
    switch (entry.kind) {
      case ToolsMenuEntry::Kind::Separator:
        text += '-';
        break;
      case ToolsMenuEntry::Kind::SubMenu:
        // Each kind needs its own pointer set: subMenu is followed here and item below without a
        // null check.
        text += entry.label + '{' + Describe(*entry.subMenu) + '}';
        break;
      case ToolsMenuEntry::Kind::Item: {
        const ToolItem& item = *entry.item;
        // An item that no setter touched prints as 2001:A(|||none|none): command, arguments and
        // directory are empty, while save and reload start as none.
        text += std::to_string(entry.id) + ':' + entry.label + '(' + item.command + '|' +
                item.arguments + '|' + item.directory + '|' + item.save + '|' + item.reload + ')';
        break;
      }
    }
  }
  return text;
}

// The settings `lines` (CR LF, as written on Windows) read with a Tools menu to fill.
struct Loaded {
  std::shared_ptr<ToolsMenu> menu = std::make_shared<ToolsMenu>();
  EditorConfig config;
};
std::unique_ptr<Loaded> Load(const TempDir& dir, const std::vector<std::string>& lines) {
  dir.WriteCrLf("init.con", lines);
  auto loaded = std::make_unique<Loaded>();
  // The menu must be in place before LoadFrom, because a config without one ignores the
  // editor.menu lines. Sharing it lets the tests look at the menu through Loaded.
  loaded->config.toolsMenu = loaded->menu;
  loaded->config.LoadFrom(dir.path(), "init.con");
  return loaded;
}

TEST(ToolsMenuTest, BuildsTheMenuFromTheSettingsLines) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    const char* menu;
  };
  // $toolPath and $levelPath stay unexpanded in the menu. In the endSubMenu case the first end
  // does nothing at the root, the next closes S and the third again does nothing, so B lands
  // beside S. A separator is not an item, so late.exe still goes to Inner. In the last case the
  // outer blanks of a value are trimmed, but the tab and the double blank inside stay.
  const Case cases[] = {
      {"three items, then a submenu with one",
       {"editor.menu.addItem A", "editor.menu.setCommand a.exe", "editor.menu.addItem B",
        "editor.menu.addItem C", "editor.menu.addSubMenu &More", "editor.menu.addItem D",
        "editor.menu.setCommand $toolPath\\d.exe", "editor.menu.setArguments $levelPath",
        "editor.menu.save HEIGHT", "editor.menu.reload height", "editor.menu.endSubMenu"},
       "2001:A(a.exe|||none|none) 2002:B(|||none|none) 2003:C(|||none|none) "
       "&More{2004:D($toolPath\\d.exe|$levelPath||HEIGHT|height)}"},
      {"endSubMenu at the root, and more of them than submenus",
       {"editor.menu.endSubMenu", "editor.menu.addItem A", "editor.menu.addSubMenu S",
        "editor.menu.endSubMenu", "editor.menu.endSubMenu", "editor.menu.addItem B"},
       "2001:A(|||none|none) S{} 2002:B(|||none|none)"},
      {"a setter after endSubMenu acts on the item added last",
       {"editor.menu.addSubMenu S", "editor.menu.addItem Inner", "editor.menu.endSubMenu",
        "editor.menu.addSeparator", "editor.menu.setCommand late.exe",
        "editor.menu.setDirectory $levelPath"},
       "S{2001:Inner(late.exe||$levelPath|none|none)} -"},
      {"setters before any item act on nothing",
       {"editor.menu.setCommand lost.exe", "editor.menu.save all", "editor.menu.addItem A"},
       "2001:A(|||none|none)"},
      {"keys in any case, values as written",
       {"EDITOR.MENU.ADDITEM Run &it\tnow", "Editor.Menu.SetArguments  -x  \"a b\" ",
        "editor.menu.RELOAD Material"},
       "2001:Run &it\tnow(|-x  \"a b\"||none|Material)"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    sys::LogCapture log;
    auto loaded = Load(dir, c.lines);
    EXPECT_EQ(Describe(*loaded->menu), c.menu) << c.name;
  }
}

// Submenus take no id, so B, two levels down, is 2002. The ids just outside the range, 2000 and
// 2003, must give null. S and T are never closed, yet their items are found.
TEST(ToolsMenuTest, FindsItemsByIdAlsoInSubmenus) {
  TempDir dir;
  auto loaded =
      Load(dir, {"editor.menu.addItem A", "editor.menu.addSubMenu S", "editor.menu.addSubMenu T",
                 "editor.menu.addItem B", "editor.menu.setCommand b.exe"});
  const ToolItem* b = loaded->menu->FindItem(2002);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->command, "b.exe");
  EXPECT_NE(loaded->menu->FindItem(2001), nullptr);
  EXPECT_EQ(loaded->menu->FindItem(2003), nullptr);
  EXPECT_EQ(loaded->menu->FindItem(2000), nullptr);
}

TEST(ToolsMenuTest, SettersBeforeAnItemAreLogged) {
  TempDir dir;
  // Opened before Load, since the message is written while the settings are read.
  sys::LogCapture log;
  Load(dir, {"editor.menu.setCommand lost.exe"});
  EXPECT_NE(log.Text().find("Tools menu : no item to set yet, line ignored : "
                            "editor.menu.setCommand lost.exe\n"),
            std::string::npos)
      << log.Text();
}

TEST(ToolsMenuTest, AtMost255SubmenusOpenAtOnce) {
  std::vector<std::string> lines;
  // S0 to S254 fill the 255 places and S255 is refused, so Deep goes into S254, the innermost
  // submenu still open.
  for (int i = 0; i < 256; ++i) lines.push_back("editor.menu.addSubMenu S" + std::to_string(i));
  lines.push_back("editor.menu.addItem Deep");
  // The 256th submenu was not made: its end closes nothing, the next one closes the 255th.
  lines.push_back("editor.menu.endSubMenu");
  lines.push_back("editor.menu.endSubMenu");
  // If the refused submenu were not paired with its own end, the two ends would close the 255th
  // and the 254th, and Shallower would land in the 253rd.
  lines.push_back("editor.menu.addItem Shallower");
  TempDir dir;
  sys::LogCapture log;
  auto loaded = Load(dir, lines);

  const ToolsMenu* menu = loaded->menu.get();
  int depth = 0;
  // Follows the first entry of each level down. depth counts the submenus entered, so at 254 the
  // menu holds S254 and Shallower, and at 255 the first entry is the item Deep, which ends the
  // walk.
  while (!menu->entries.empty() && menu->entries[0].kind == ToolsMenuEntry::Kind::SubMenu) {
    if (menu->entries.size() > 1) {
      EXPECT_EQ(depth, 254) << "the item after the two ends lies in the 254th submenu";
      // The text of S254 holds no blank, so cutting after the first one leaves just Shallower.
      EXPECT_EQ(Describe(*menu).substr(Describe(*menu).find(' ') + 1),
                "2002:Shallower(|||none|none)");
    }
    menu = menu->entries[0].subMenu.get();
    ++depth;
  }
  EXPECT_EQ(depth, 255);
  EXPECT_EQ(Describe(*menu), "2001:Deep(|||none|none)");
  EXPECT_NE(log.Text().find("Tools menu : more than 255 submenus open"), std::string::npos);
}

TEST(ToolsMenuTest, KeysFromAnIncludeCountAndWithoutAMenuTheyAreIgnored) {
  TempDir dir;
  // Written before Load, which reads init.con and its includes at once. The include is named in
  // another case, and its item takes the id between First and Last, because ids follow the order
  // in which the lines are read.
  dir.WriteCrLf("Tools.con", {"Editor.Menu.AddItem Included", "EDITOR.menu.setcommand inc.exe"});
  auto loaded = Load(dir, {"editor.menu.addItem First", "run tools", "editor.menu.addItem Last"});
  EXPECT_EQ(Describe(*loaded->menu),
            "2001:First(|||none|none) 2002:Included(inc.exe|||none|none) "
            "2003:Last(|||none|none)");

  // Without a menu, the same settings read as before.
  EditorConfig plain;
  plain.LoadFrom(dir.path(), "init.con");
  // Reading menu lines does not create a menu: the pointer stays null unless the caller sets it.
  EXPECT_EQ(plain.toolsMenu, nullptr);
}

}  // namespace
