#pragma once

#include <QDialog>

// The About box: the editor's picture, its name and version, and a Close button.
class AboutDialog final : public QDialog {
 public:
  explicit AboutDialog(QWidget* parent);
};

// Shows the About box modally and returns when it is closed.
void ShowAboutBox(QWidget* parent);
