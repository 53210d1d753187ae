/*
 * Lets the user choose the layer that goes into a parent's child slot: a new one of a listed kind,
 * or one read from a library file. Both lists are filled once, at construction, and the radio
 * buttons decide which one shows and which one accept() reads. The layer is built completely
 * before Replace() moves it into the slot; on failure an error shows and the dialog stays open. OK
 * and Cancel both end in Close(), which brings the parent's editor back. The parent and the slot
 * are held by reference, so they must outlive the dialog.
 */
#include "layers/dialogs/LayerSelectionDialog.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "layers/LayerFile.h"
#include "layers/LayerUi.h"
#include "layers/dialogs/LayerDialogHost.h"
#include "layers/dialogs/LayerDialogs.h"
#include "layers/dialogs/LayerKindIcons.h"
#include "layers/dialogs/LayerLibrary.h"
#include "platform/system/Path.h"

namespace {

// The item's file path as bytes, set only on library entries and read back by accept() and
// OnDelete().
constexpr int kFileRole = Qt::UserRole;
constexpr int kKindRole = Qt::UserRole + 1;

QListWidget* MakeList(QWidget* parent, const char* name) {
  auto* list = new QListWidget(parent);
  list->setObjectName(name);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setIconSize(QSize(16, 16));
  list->setMinimumSize(220, 200);
  return list;
}

// Giving the list as parent appends the item and makes the list its owner. Kind -1, an unknown
// root keyword, yields a null icon, so such an entry is still listed, by name alone.
QListWidgetItem* AddItem(QListWidget& list, const QString& text, int kind) {
  auto* item = new QListWidgetItem(LayerKindIcon(kind), text, &list);
  item->setData(kKindRole, kind);
  return item;
}

// Null when nothing is selected, which can happen with OK enabled, since a click on empty space
// enables it too.
QListWidgetItem* Selected(const QListWidget& list) {
  const QList<QListWidgetItem*> items = list.selectedItems();
  return items.isEmpty() ? nullptr : items.front();
}

}  // namespace

LayerSelectionDialog::LayerSelectionDialog(Layer& parent, std::unique_ptr<Layer>& slot,
                                           LayerDialogHost& host)
    : QDialog(host.DialogOwner()), parent_(parent), slot_(slot), host_(host) {
  setObjectName("LayerSelectionDialog");
  setWindowTitle("Layer selection");
  setModal(false);
  RegisterLayerWindow(this);

  newRadio_ = new QRadioButton("New", this);
  newRadio_->setObjectName("1039");
  libraryRadio_ = new QRadioButton("Library", this);
  libraryRadio_->setObjectName("1040");
  kinds_ = MakeList(this, "1038");
  library_ = MakeList(this, "1043");
  delete_ = new QPushButton("Delete", this);
  delete_->setObjectName("1041");
  // Buttons in a dialog are auto-default, so Enter would press Delete while it has the focus.
  delete_->setAutoDefault(false);
  ok_ = new QPushButton("OK", this);
  ok_->setObjectName("1");
  ok_->setDefault(true);
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("2");

  // The rows must stay in kLayerKinds order: accept() uses the row as the index, so row 2 makes a
  // "noise" layer.
  for (std::size_t i = 0; i < kLayerKinds.size(); ++i) {
    AddItem(*kinds_,
            QString::fromUtf8(kLayerKinds[i].text.data(),
                              static_cast<qsizetype>(kLayerKinds[i].text.size())),
            static_cast<int>(i));
  }
  FillLibrary();

  for (QListWidget* list : {kinds_, library_}) {
    // Mouse presses go to the viewport, not to the list widget itself.
    list->viewport()->installEventFilter(this);
    connect(list, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
  }
  connect(newRadio_, &QRadioButton::clicked, this, [this] { ShowList(false); });
  connect(libraryRadio_, &QRadioButton::clicked, this, [this] { ShowList(true); });
  connect(delete_, &QPushButton::clicked, this, [this] { OnDelete(); });
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* radios = new QHBoxLayout;
  radios->addWidget(newRadio_);
  radios->addWidget(libraryRadio_);
  radios->addStretch(1);
  // The two lists take the same place; one of them shows.
  auto* lists = new QGridLayout;
  lists->addWidget(kinds_, 0, 0);
  lists->addWidget(library_, 0, 0);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(delete_);
  buttons->addStretch(1);
  buttons->addWidget(ok_);
  buttons->addWidget(cancel);
  auto* column = new QVBoxLayout(this);
  column->addLayout(radios);
  column->addLayout(lists);
  column->addLayout(buttons);
  column->setSizeConstraint(QLayout::SetFixedSize);

  // setChecked() does not emit clicked, so ShowList() has to be called by hand here.
  newRadio_->setChecked(true);
  ShowList(false);
  ok_->setEnabled(false);
}

// Covers a dialog destroyed without Close(), for instance along with its owner.
LayerSelectionDialog::~LayerSelectionDialog() { UnregisterLayerWindow(this); }

void LayerSelectionDialog::FillLibrary() {
  const std::filesystem::path folder = LibraryFolder();
  auto found = sys::ResolveExisting(folder);
  for (const LibraryItem& entry : ListLibrary(found ? *found : folder)) {
    QListWidgetItem* item = AddItem(*library_, QString::fromStdString(entry.name), entry.kind);
    // Kept as bytes, not as a QString, so a name that is not valid UTF-8 still reaches the file
    // calls unchanged.
    item->setData(kFileRole, QByteArray::fromStdString(entry.file.string()));
  }
}

// A hidden list keeps its selection, but accept() follows the radio buttons and ignores it.
void LayerSelectionDialog::ShowList(bool library) {
  kinds_->setVisible(!library);
  library_->setVisible(library);
  delete_->setEnabled(library);
}

bool LayerSelectionDialog::eventFilter(QObject* watched, QEvent* event) {
  // A click anywhere in a list, on an item or not, enables OK.
  if (event->type() == QEvent::MouseButtonPress &&
      (watched == kinds_->viewport() || watched == library_->viewport())) {
    ok_->setEnabled(true);
  }
  // The press is passed on, so the list still selects the item.
  return QDialog::eventFilter(watched, event);
}

void LayerSelectionDialog::accept() {
  // After Close() the object lives until the event loop deletes it, so a late event could still
  // arrive here.
  if (closing_) return;
  if (newRadio_->isChecked()) {
    QListWidgetItem* item = Selected(*kinds_);
    if (item == nullptr) return;
    const LayerKindEntry& kind = kLayerKinds[static_cast<std::size_t>(kinds_->row(item))];
    std::unique_ptr<Layer> layer = MakeNewLayer(kind.keyword, host_.Terrain());
    if (!layer) {
      GetLayerUi().ShowError(
          "Error", "A new \"" + std::string(kind.text) + "\" layer cannot be made in this editor.");
      return;
    }
    Replace(std::move(layer));
    return;
  }
  QListWidgetItem* item = Selected(*library_);
  if (item == nullptr) return;
  // The file is read whole before the slot changes, so a file that vanished, was cut short or
  // names an unknown kind leaves the child as it was.
  const std::filesystem::path file = item->data(kFileRole).toByteArray().toStdString();
  auto layer = ReadLibraryItem(file, host_.Terrain());
  if (!layer) {
    GetLayerUi().ShowError("Error", "The library item '" + item->text().toStdString() +
                                        "' cannot be used.\n\n" + layer.reason());
    return;
  }
  Replace(std::move(*layer));
}

void LayerSelectionDialog::reject() {
  if (closing_) return;
  Close();
}

void LayerSelectionDialog::Replace(std::unique_ptr<Layer> layer) {
  // The old layer goes with its subtree; the preview looks the root's child up at each render,
  // so it never draws a replaced one.
  slot_ = std::move(layer);
  // The slot is filled first because the parent's editor refills its controls when it returns.
  Close();
}

void LayerSelectionDialog::Close() {
  closing_ = true;
  hide();
  UnregisterLayerWindow(this);
  parent_.ShowEditor();
  // Close() can run inside a signal from one of the dialog's own buttons, so deletion waits for
  // the event loop.
  deleteLater();
}

void LayerSelectionDialog::OnDelete() {
  QListWidgetItem* item = Selected(*library_);
  if (item == nullptr) return;
  const std::string name = item->text().toStdString();
  if (GetLayerUi().Ask("Warning", "Delete library item '" + name + "'?")) {
    const sys::Status deleted =
        DeleteLibraryItem(item->data(kFileRole).toByteArray().toStdString());
    if (deleted) {
      // Deleting the item also removes it from the list. A file already gone counts as deleted, so
      // its stale entry goes too.
      delete item;
    } else {
      GetLayerUi().ShowError(
          "Error", "The library item '" + name + "' was not deleted.\n\n" + deleted.reason());
    }
  }
  ok_->setEnabled(false);
}
