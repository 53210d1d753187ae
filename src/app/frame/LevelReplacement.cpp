// Replacing the edited level (New, Open) and closing the editor, each after the unsaved-level
// prompt.

#include "app/Ui.h"
#include "app/frame/CMainFrame.h"

bool CMainFrame::ConfirmDiscardLevel() {
  if (!scene || !scene->dirty) return true;
  Message prompt;
  prompt.caption = "Warning";
  prompt.text = "There is currently an unsaved open level.\nWould you like to save?";
  prompt.buttons = MessageButtons::YesNoCancel;
  prompt.icon = MessageIcon::Question;
  prompt.ownedByFrame = true;
  switch (GetUi().ShowMessage(prompt)) {
    case MessageAnswer::No:
      return true;
    case MessageAnswer::Yes:
      break;
    default:
      return false;
  }
  if (scene->SaveAll(false)) return true;
  // Save As was cancelled or a file could not be written: nothing is discarded.
  Message kept;
  kept.caption = "Warning";
  kept.text = "The level was not saved.\n\nIt stays open with its changes.";
  kept.icon = MessageIcon::Warning;
  kept.ownedByFrame = true;
  GetUi().ShowMessage(kept);
  return false;
}

void CMainFrame::RecoverySave() {
  if (scene) scene->SaveAll(true);
}
