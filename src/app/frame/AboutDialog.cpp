#include "app/frame/AboutDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/frame/ToolIcons.h"

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("AboutDialog");
  setWindowTitle("About Morvanta");

  auto* picture = new QLabel(this);
  picture->setObjectName("picture");
  picture->setPixmap(AboutPicture());

  auto* name = new QLabel(QStringLiteral("Morvanta Version %1").arg(MORVANTA_VERSION), this);
  name->setObjectName("name");

  auto* close = new QPushButton("Close", this);
  close->setObjectName("close");
  close->setDefault(true);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);

  auto* row = new QHBoxLayout;
  row->addWidget(picture);
  row->addSpacing(12);
  row->addWidget(name, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void ShowAboutBox(QWidget* parent) {
  AboutDialog box(parent);
  box.exec();
}
