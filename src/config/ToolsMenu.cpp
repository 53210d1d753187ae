#include "config/ToolsMenu.h"

#include "platform/system/Ascii.h"
#include "platform/system/Log.h"

const ToolItem* ToolsMenu::FindItem(int id) const {
  for (const ToolsMenuEntry& entry : entries) {
    if (entry.kind == ToolsMenuEntry::Kind::Item && entry.id == id) return entry.item.get();
    if (entry.kind == ToolsMenuEntry::Kind::SubMenu && entry.subMenu) {
      if (const ToolItem* found = entry.subMenu->FindItem(id)) return found;
    }
  }
  return nullptr;
}

ToolsMenuBuilder::ToolsMenuBuilder(ToolsMenu& root) { open_.push_back(&root); }

bool ToolsMenuBuilder::Interpret(std::string_view key, std::string_view value) {
  auto is = [&key](std::string_view name) { return sys::EqualsNoCase(key, name); };

  if (is("editor.menu.addSubMenu")) {
    if (open_.size() > kMaxOpenToolSubMenus) {
      ++overflow_;
      GetLog().Line("Tools menu : more than ", kMaxOpenToolSubMenus,
                    " submenus open, its entries go into the deepest one : ", value);
      return true;
    }
    ToolsMenuEntry entry;
    entry.kind = ToolsMenuEntry::Kind::SubMenu;
    entry.label = value;
    entry.subMenu = std::make_unique<ToolsMenu>();
    ToolsMenu* subMenu = entry.subMenu.get();
    Current().entries.push_back(std::move(entry));
    open_.push_back(subMenu);
    return true;
  }
  if (is("editor.menu.endSubMenu")) {
    if (overflow_ > 0) {
      --overflow_;
    } else if (open_.size() > 1) {
      open_.pop_back();
    }
    return true;
  }
  if (is("editor.menu.addSeparator")) {
    ToolsMenuEntry entry;
    entry.kind = ToolsMenuEntry::Kind::Separator;
    Current().entries.push_back(std::move(entry));
    return true;
  }
  if (is("editor.menu.addItem")) {
    ToolsMenuEntry entry;
    entry.kind = ToolsMenuEntry::Kind::Item;
    entry.label = value;
    entry.id = ++lastId_;
    entry.item = std::make_unique<ToolItem>();
    current_ = entry.item.get();
    Current().entries.push_back(std::move(entry));
    return true;
  }

  std::string ToolItem::*field = nullptr;
  if (is("editor.menu.setCommand")) {
    field = &ToolItem::command;
  } else if (is("editor.menu.setArguments")) {
    field = &ToolItem::arguments;
  } else if (is("editor.menu.setDirectory")) {
    field = &ToolItem::directory;
  } else if (is("editor.menu.save")) {
    field = &ToolItem::save;
  } else if (is("editor.menu.reload")) {
    field = &ToolItem::reload;
  } else {
    return false;
  }
  if (current_ == nullptr) {
    GetLog().Line("Tools menu : no item to set yet, line ignored : ", key, " ", value);
    return true;
  }
  current_->*field = value;
  return true;
}
