#include "app/frame/AboutDialog.h"
#include "app/frame/CMainFrame.h"
#include "app/frame/CommandIds.h"

// Where each command of the menus and tool bars goes. Commands whose work is not built yet do
// nothing.
void CMainFrame::OnCommand(int id) {
  switch (id) {
    case command::AppExit:
      close();
      break;
    case command::AppAbout:
      ShowAboutBox(this);
      break;
    case command::ModeHeight:
      SetMode(static_cast<int>(EditMode::Height));
      break;
    case command::ModeTexture:
      SetMode(static_cast<int>(EditMode::Texture));
      break;
    case command::ModeMaterial:
      SetMode(static_cast<int>(EditMode::Material));
      break;
    case command::ModeObject:
      SetMode(static_cast<int>(EditMode::Object));
      break;
    default:
      break;
  }
}
