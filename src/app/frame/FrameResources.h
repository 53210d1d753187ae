#pragma once

#include <vector>

// The main frame's menu bar and tool bars as data: texts, ids and the check groups. A text after
// a tab is a hint of the key the view reads for the same action; no shortcut is bound to it.

struct MenuItemDef {
  int id = 0;  // 0: a separator
  const char* text = "";
  bool checkable = false;  // shows a check that only the frame sets
};

struct MenuDef {
  const char* title;
  std::vector<MenuItemDef> items;
  int placeholderId = 0;  // non-zero: a plain item on the bar itself, not a popup
};

// The menu bar, left to right.
const std::vector<MenuDef>& MainMenuDefinition();

struct ButtonDef {
  int id = 0;  // 0: a separator
  const char* tip = "";
  int group = 0;         // buttons with the same non-zero group: exactly one pressed
  bool check = false;    // a check box: toggles by itself
  bool pressed = false;  // initially pressed
};

struct ToolBarDef {
  const char* name;  // also the object name, under which its layout is saved
  const char* title;
  std::vector<ButtonDef> buttons;
};

// The five tool bars: main, height, texture, material, object.
const std::vector<ToolBarDef>& ToolBarDefinitions();

struct PopupItemDef {
  int id;
  const char* text;
};

// The brush popups, each in the order it lists its items.
const std::vector<PopupItemDef>& MaterialPopupDefinition();
const std::vector<PopupItemDef>& BrushSizePopupDefinition();
const std::vector<PopupItemDef>& OpacityPopupDefinition();
const std::vector<PopupItemDef>& SpeedPopupDefinition();
