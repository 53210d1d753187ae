// The in-game map's preview and its settings window, as the main frame opens and closes them.

#include "app/Ui.h"
#include "app/frame/CMainFrame.h"
#include "app/frame/MinimapSettingsDialog.h"

void CMainFrame::OnMinimapPreview() {
  if (!scene || scene->minimapPreview || scene->toolWindowOpen) return;
  EditorScene& s = *scene;
  s.minimapPreview = 1;
  UpdateMinimapCheck(true);
  const sys::Status made = s.minimap.UpdateTexture();
  s.toolWindowOpen = 1;
  // The key that opened the window (M) is let go; the view takes no input while it is up.
  s.ClearInput();
  // Its own window, owned by nobody, as the other tool windows.
  auto* settings = new MinimapSettingsDialog(&s, &s.minimap);
  minimapSettings_ = settings;
  settings->show();
  if (!made) ShowFrameMessage("Warning", made.reason(), MessageIcon::Warning);
}

void CMainFrame::CloseMinimapSettings() {
  if (minimapSettings_) {
    MinimapSettingsDialog* settings = minimapSettings_;
    settings->CloseWindow();
    delete settings;
  }
}
