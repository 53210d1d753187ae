#pragma once

#include <memory>

#include <QDialog>

#include "layers/Layer.h"

class LayerDialogHost;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;

// Replaces one child of a layer: with a new layer of one of the eight kinds and its new-layer
// values ("New"), or with a tree saved in the layer library ("Library"), whose files it can also
// delete. Modeless; the editor that opened it stays hidden until it closes, and comes back through
// its layer's ShowEditor, showing the new child. It deletes itself when it closes.
//
// Controls, named by their ids: radios "New" (1039) and "Library" (1040), the kind list (1038) and
// the library list (1043) in one place, Delete (1041), OK (1), Cancel (2). A library item keeps its
// file in Qt::UserRole and its kind's place (LayerKindIndex, -1: none) in Qt::UserRole + 1.
//
// A click in a list enables OK, a double-click on an item is OK. OK with no item selected does
// nothing. A library item is read before anything changes: a file that cannot be read as a whole
// tree is reported in an "Error" box and the slot and the dialog stay as they were.
class LayerSelectionDialog final : public QDialog {
  Q_OBJECT

 public:
  // `slot` is parent's child1 or child2.
  LayerSelectionDialog(Layer& parent, std::unique_ptr<Layer>& slot, LayerDialogHost& host);
  ~LayerSelectionDialog() override;

  void accept() override;
  void reject() override;

 private:
  void ShowList(bool library);
  void FillLibrary();
  void OnDelete();
  // Puts `layer` into the slot, the old layer destroyed, then closes as Cancel does.
  void Replace(std::unique_ptr<Layer> layer);
  void Close();
  bool eventFilter(QObject* watched, QEvent* event) override;

  Layer& parent_;
  std::unique_ptr<Layer>& slot_;
  LayerDialogHost& host_;
  QRadioButton* newRadio_ = nullptr;
  QRadioButton* libraryRadio_ = nullptr;
  QListWidget* kinds_ = nullptr;
  QListWidget* library_ = nullptr;
  QPushButton* delete_ = nullptr;
  QPushButton* ok_ = nullptr;
  bool closing_ = false;
};
