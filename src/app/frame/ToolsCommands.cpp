// The Tools menu that level initialisation builds from the settings, its commands, and the
// Directories dialog of the File menu.

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "app/ToolRunner.h"
#include "app/frame/CMainFrame.h"
#include "app/frame/CommandIds.h"
#include "app/frame/DirectoriesDialog.h"
#include "config/ToolsMenu.h"

namespace {

// The Tools menu's place in the menu bar: the fifth menu.
constexpr int kToolsMenuPosition = 4;

}  // namespace

void CMainFrame::SetToolsMenu(std::shared_ptr<const ToolsMenu> menu) {
  QMenuBar* bar = menuBar();
  auto* tools = new QMenu(QStringLiteral("&Tools"), this);
  tools->setObjectName("ToolsMenu");

  // Items run their own command; their ids need not fit any range of the other commands.
  std::function<void(QMenu*, const ToolsMenu&)> fill = [&](QMenu* into, const ToolsMenu& from) {
    for (const ToolsMenuEntry& entry : from.entries) {
      switch (entry.kind) {
        case ToolsMenuEntry::Kind::Separator:
          into->addSeparator();
          break;
        case ToolsMenuEntry::Kind::SubMenu: {
          QMenu* sub = into->addMenu(QString::fromStdString(entry.label));
          if (entry.subMenu) fill(sub, *entry.subMenu);
          break;
        }
        case ToolsMenuEntry::Kind::Item: {
          QAction* action = into->addAction(QString::fromStdString(entry.label));
          action->setData(entry.id);
          action->setObjectName(QStringLiteral("tool_%1").arg(entry.id));
          const int id = entry.id;
          connect(action, &QAction::triggered, this, [this, id] { OnToolsCommand(id); });
          break;
        }
      }
    }
  };
  if (menu) fill(tools, *menu);

  // The menu at the Tools place goes, with everything in it: the placeholder of the menu bar's
  // definition at first, afterwards the Tools menu of the previous level.
  const QList<QAction*> menus = bar->actions();
  if (menus.size() > kToolsMenuPosition) {
    QAction* old = menus[kToolsMenuPosition];
    bar->removeAction(old);
    if (toolsMenu_ && old == toolsMenu_->menuAction()) {
      delete toolsMenu_;
    } else {
      menuActions_.erase(command::ToolsPlaceholder);
      delete old;
    }
  }
  toolsMenu_ = nullptr;
  const QList<QAction*> remaining = bar->actions();
  QAction* before = remaining.size() > kToolsMenuPosition ? remaining[kToolsMenuPosition] : nullptr;
  bar->insertMenu(before, tools);
  toolsMenu_ = tools;
  toolsModel_ = std::move(menu);
}

void CMainFrame::OnToolsCommand(int id) {
  if (!scene || !toolsModel_) return;
  const ToolItem* found = toolsModel_->FindItem(id);
  if (found == nullptr) return;
  // A copy: the command may outlast this menu (a save's dialog runs meanwhile).
  const ToolItem item = *found;
  RunToolCommand(item, scene->editorConfig);
}

void CMainFrame::OnDirectories() {
  if (!scene) return;
  EditorScene& current = *scene;
  // The level was loaded from its folder and its parts point into it; it stays there.
  const std::string levelFolder = current.editorConfig.levelPath;
  current.BeginModalDialog();
  DirectoriesDialog dialog(current.editorConfig, this);
  const bool accepted = dialog.exec() == QDialog::Accepted;
  current.EndModalDialog();
  if (accepted) current.editorConfig.levelPath = levelFolder;
}
