#pragma once

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

// A dialog's OK and Cancel at the right of a row, named "ok" and "cancel"; OK is the default
// button and Cancel rejects the dialog. What OK does is the caller's: it gets the button.
inline QHBoxLayout* OkCancel(QDialog* dialog, QPushButton** okOut) {
  auto* ok = new QPushButton("OK", dialog);
  ok->setObjectName("ok");
  ok->setDefault(true);
  auto* cancel = new QPushButton("Cancel", dialog);
  cancel->setObjectName("cancel");
  cancel->setAutoDefault(false);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(ok);
  row->addWidget(cancel);
  *okOut = ok;
  return row;
}
