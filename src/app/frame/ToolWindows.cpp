// The modeless tool windows that the frame opens: the noise generator and the colour-source
// editors, one at a time.

#include <QApplication>
#include <QDialog>

#include "app/frame/CMainFrame.h"
#include "app/frame/NoiseGeneratorDialog.h"

void CMainFrame::OnNoiseParameters() {
  if (!scene || scene->toolWindowOpen) return;
  scene->toolWindowOpen = 1;
  auto* dialog = new NoiseGeneratorDialog(*scene, scene->heightNoise, this);
  dialog->show();
  dialog->InitSpinRanges();
  dialog->SetNoise(scene->heightNoise);
  dialog->OnProof();
}

void CMainFrame::OnChangeColorSource() {
  if (!scene || scene->toolWindowOpen || !scene->colorSource) return;
  scene->toolWindowOpen = 1;
  // The root's editor clears the flag when it closes; without an editor window the view must
  // not wait for one.
  scene->colorSource->Edit(nullptr);
  if (scene && scene->colorSource && scene->colorSource->editor == nullptr) {
    scene->toolWindowOpen = 0;
  }
}

void CMainFrame::CloseToolWindows() {
  // The in-game map's settings window stores its settings as it closes.
  CloseMinimapSettings();
  // Each round cancels the visible modeless dialog; a chain of layer editors brings its next
  // window back as it goes, so the rounds are bounded by the number of windows open.
  for (int round = 0; round < 1000 && scene && scene->toolWindowOpen; ++round) {
    QDialog* visible = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QDialog*>(widget);
      if (dialog != nullptr && dialog->isVisible() && !dialog->isModal()) {
        visible = dialog;
        break;
      }
    }
    if (visible == nullptr) break;
    visible->reject();
  }
}
