// Replacing the edited level (New, Open) and closing the editor, each after the unsaved-level
// prompt.

#include <optional>
#include <string>

#include <QTimer>

#include "app/Ui.h"
#include "app/frame/CMainFrame.h"
#include "platform/system/Path.h"

bool CMainFrame::ConfirmDiscardLevel() {
  if (!scene || !scene->dirty) return true;
  switch (ShowFrameMessage("Warning",
                           "There is currently an unsaved open level.\nWould you like to save?",
                           MessageIcon::Question, MessageButtons::YesNoCancel)) {
    case MessageAnswer::No:
      return true;
    case MessageAnswer::Yes:
      break;
    default:
      return false;
  }
  if (scene->SaveAll(false)) return true;
  // Save As was cancelled or a file could not be written: nothing is discarded.
  ShowFrameMessage("Warning", "The level was not saved.\n\nIt stays open with its changes.",
                   MessageIcon::Warning);
  return false;
}

void CMainFrame::RecoverySave() {
  if (scene) scene->SaveAll(true);
}

void CMainFrame::OnOpenLevel() { ReplaceLevel(false); }

void CMainFrame::OnNewLevel() { ReplaceLevel(true); }

void CMainFrame::ReplaceLevel(bool create) {
  if (!scene) return;
  // A tool window works on the current scene's parts: the level stays while one is open.
  if (scene->toolWindowOpen) {
    ShowFrameMessage("Warning",
                     std::string("Please close the open tool window before ") +
                         (create ? "creating a new level." : "opening another level."),
                     MessageIcon::Warning);
    return;
  }

  std::optional<std::string> openName;
  std::optional<NewLevelChoice> newChoice;
  scene->BeginModalDialog();
  if (create) {
    newChoice = GetUi().AskNewLevel();
  } else {
    openName = GetUi().AskOpenLevel(scene->editorConfig);
  }
  scene->EndModalDialog();
  if (create ? !newChoice : !openName) return;
  if (!create) {
    // Only an existing level folder can be opened.
    const std::string& levelsRoot = scene->editorConfig.levelsRoot;
    if (openName->empty() || !sys::CheckUserName(*openName) ||
        !sys::IsFolder(sys::JoinPath(levelsRoot, *openName))) {
      ShowFrameMessage("Error",
                       openName->empty()
                           ? std::string("No level was chosen.")
                           : "There is no level " + sys::Quoted(*openName) + " in " +
                                 (levelsRoot.empty() ? std::string("the editor's folder")
                                                     : sys::Quoted(levelsRoot)) +
                                 ".",
                       MessageIcon::Error);
      return;
    }
  }
  if (!ConfirmDiscardLevel()) return;
  // The load draws nothing until it ends: the dialogs that have just closed must not stay on the
  // view meanwhile.
  RedrawView();

  // The engine lets go of the old scene before it is released; the scene itself is destroyed
  // once the pass that asked for the replacement (maybe its own update) has returned.
  engine.SetScene(nullptr);
  scene->Release();
  retiredScene_ = std::move(scene);

  StartScene(false, [&](EditorScene& next) {
    if (create) {
      next.isNewLevel = 1;
      next.newSize = newChoice->size;
      next.newTextureMode = newChoice->textureMode;
    } else {
      next.isNewLevel = 0;
      next.levelBase.clear();
      next.levelName = *openName;
    }
  });
  QTimer::singleShot(0, this, [this] { retiredScene_.reset(); });
}
