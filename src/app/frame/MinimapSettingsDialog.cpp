/*
 * Builds the minimap settings window and carries its values to the generator and back. The
 * constructor copies the generator's values into the controls and into `colors`, and edits stay
 * there until StoreValues writes them all at once. Proof stores and then remakes the picture;
 * closing stores and then ends the preview, so closing never discards an edit. The Close button,
 * Esc and the title bar all end in CloseWindow, which does its work once. Swatch clicks go through
 * OnSwatch, which opens the colour chooser inside the scene's modal bracket.
 */
#include "app/frame/MinimapSettingsDialog.h"

#include <charconv>
#include <cmath>

#include <QCheckBox>
#include <QColorDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/EditorScene.h"
#include "app/Ui.h"
#include "platform/system/Numbers.h"
#include "render/MinimapGenerator.h"

namespace {

// Name of the dynamic property that holds a control's number; Control searches by it.
constexpr char kControlId[] = "controlId";

// "%.2f" in the C locale, whatever locale the program runs in.
QString Fixed2(float value) {
  // Large enough for any float: the greatest has 39 digits before the point, which with a sign,
  // the point and two decimals makes 43 characters.
  char buffer[64];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                     std::chars_format::fixed, 2);
  // to_chars writes no terminating zero, so the length is taken from the end pointer.
  return QString::fromLatin1(buffer, static_cast<int>(written.ptr - buffer));
}

QLineEdit* MakeEdit(QWidget* parent, int id, const char* name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setProperty(kControlId, id);
  edit->setMaximumWidth(70);
  return edit;
}

QCheckBox* MakeCheck(QWidget* parent, int id, const char* name, const char* text, bool on) {
  auto* box = new QCheckBox(text, parent);
  box->setObjectName(name);
  box->setProperty(kControlId, id);
  box->setChecked(on);
  return box;
}

// A label in front of an edit, one row of a grid.
void AddRow(QGridLayout* grid, int row, const char* text, QLineEdit* edit) {
  auto* label = new QLabel(text);
  label->setBuddy(edit);
  grid->addWidget(label, row, 0);
  grid->addWidget(edit, row, 1);
}

}  // namespace

// ---- ColorSwatch ----

ColorSwatch::ColorSwatch(const QString& caption, QWidget* parent)
    : QWidget(parent), caption_(caption) {
  setMinimumSize(80, 22);
  setCursor(Qt::PointingHandCursor);
}

void ColorSwatch::SetColor(std::uint32_t argb) {
  color_ = argb;
  update();
}

void ColorSwatch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The alpha bits are forced on, so 0x80102030 is painted as the opaque colour 0xFF102030 while
  // color_ keeps its own alpha.
  painter.fillRect(rect(), QColor::fromRgb(color_ | 0xFF000000u));
  painter.setPen(QColor::fromRgb(kCaptionColor));
  painter.drawText(rect(), Qt::AlignCenter, caption_);
}

void ColorSwatch::mousePressEvent(QMouseEvent* event) { event->accept(); }

void ColorSwatch::mouseReleaseEvent(QMouseEvent* event) {
  // Counts as a click only when the left button is let go inside the swatch, so dragging off
  // before releasing cancels it. An unset onClick is skipped, since calling an empty std::function
  // throws.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
      onClick) {
    onClick();
  }
}

// ---- MinimapSettingsDialog ----

MinimapSettingsDialog::MinimapSettingsDialog(EditorScene* editedScene,
                                             MinimapGenerator* minimapGenerator)
    : QDialog(nullptr), scene(editedScene), generator(minimapGenerator) {
  setObjectName("MinimapSettingsDialog");
  setWindowTitle("Minimap settings");
  // Closing must not delete the window by itself, because CloseWindow schedules the deletion.
  setAttribute(Qt::WA_DeleteOnClose, false);
  // QColorDialog returns an invalid colour when the user cancels; that becomes an empty optional.
  chooseColor = [](QColor initial, QWidget* parent) -> std::optional<QColor> {
    const QColor chosen = QColorDialog::getColor(initial, parent);
    if (!chosen.isValid()) return std::nullopt;
    return chosen;
  };

  colors[0] = generator->waterColor1;
  colors[1] = generator->waterColor2;
  colors[2] = generator->outOfBoundColor;
  const struct {
    int id;
    const char* name;
    const char* caption;
  } swatchDefs[3] = {{kColor1, "waterColor1", "Color 1"},
                     {kColor2, "waterColor2", "Color 2"},
                     {kOutOfBoundColor, "outOfBoundColor", "Color "}};
  // One index ties together a swatch, its entry in `colors` and the argument of OnSwatch. It is
  // captured by value because each callback outlives the loop.
  for (int i = 0; i < 3; ++i) {
    auto* swatch = new ColorSwatch(swatchDefs[i].caption, this);
    swatch->setObjectName(swatchDefs[i].name);
    swatch->setProperty(kControlId, swatchDefs[i].id);
    swatch->SetColor(colors[i]);
    swatch->onClick = [this, i] { OnSwatch(i); };
    swatches_[i] = swatch;
  }

  shallowOpacity_ = MakeEdit(this, kShallowOpacity, "shallowOpacity");
  deepOpacity_ = MakeEdit(this, kDeepOpacity, "deepOpacity");
  shallowDepth_ = MakeEdit(this, kShallowDepth, "shallowDepth");
  deepDepth_ = MakeEdit(this, kDeepDepth, "deepDepth");
  minOpacity_ = MakeEdit(this, kMinOpacity, "outOfBoundMinOpacity");
  maxOpacity_ = MakeEdit(this, kMaxOpacity, "outOfBoundMaxOpacity");
  shallowOpacity_->setText(QString::number(generator->shallowOpacity));
  deepOpacity_->setText(QString::number(generator->deepOpacity));
  minOpacity_->setText(QString::number(generator->outOfBoundMinOpacity));
  maxOpacity_->setText(QString::number(generator->outOfBoundMaxOpacity));
  ShowDepth(shallowDepth_, generator->shallowDepth);
  ShowDepth(deepDepth_, generator->deepDepth);

  drawBorders_ =
      MakeCheck(this, kDrawBorders, "drawBorders", "Draw Borders", generator->drawBorders);
  drawCoordinates_ = MakeCheck(this, kDrawCoordinates, "drawCoordinates", "Draw Coordinates",
                               generator->drawCoordinates);
  drawGridLines_ =
      MakeCheck(this, kDrawGridLines, "drawGridLines", "Draw Grid lines", generator->drawGridLines);
  drawObjects_ =
      MakeCheck(this, kDrawObjects, "drawObjects", "Draw Objects", generator->drawObjects);

  auto* water = new QGroupBox("Water settings", this);
  water->setObjectName("waterSettings");
  auto* waterGrid = new QGridLayout(water);
  auto* waterColors = new QHBoxLayout;
  waterColors->addWidget(swatches_[0]);
  waterColors->addWidget(swatches_[1]);
  waterGrid->addLayout(waterColors, 0, 0, 1, 2);
  AddRow(waterGrid, 1, "Shallow opacity %", shallowOpacity_);
  AddRow(waterGrid, 2, "Deep opacity %", deepOpacity_);
  AddRow(waterGrid, 3, "Shallow depth", shallowDepth_);
  AddRow(waterGrid, 4, "Deep depth", deepDepth_);

  auto* outOfBound = new QGroupBox("Out of bound settings", this);
  outOfBound->setObjectName("outOfBoundSettings");
  auto* outOfBoundGrid = new QGridLayout(outOfBound);
  outOfBoundGrid->addWidget(swatches_[2], 0, 0, 1, 2);
  AddRow(outOfBoundGrid, 1, "Min opacity %", minOpacity_);
  AddRow(outOfBoundGrid, 2, "Max opacity %", maxOpacity_);

  auto* proof = new QPushButton("Proof", this);
  proof->setObjectName("proof");
  proof->setProperty(kControlId, kProof);
  // Keeps Enter for the default button, Close, even while Proof has the focus.
  proof->setAutoDefault(false);
  connect(proof, &QPushButton::clicked, this, [this] { OnProof(); });
  auto* close = new QPushButton("Close", this);
  close->setObjectName("close");
  close->setProperty(kControlId, kClose);
  close->setDefault(true);
  connect(close, &QPushButton::clicked, this, [this] { CloseWindow(); });

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(proof);
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(water);
  layout->addWidget(outOfBound);
  for (QCheckBox* box : {drawBorders_, drawCoordinates_, drawGridLines_, drawObjects_}) {
    layout->addWidget(box);
  }
  layout->addLayout(buttons);
}

// Searches the whole tree, as most controls sit inside the group boxes. A widget without the
// property reads as 0, so 0 must not be used as a control's id.
QWidget* MinimapSettingsDialog::Control(int id) const {
  for (QWidget* child : findChildren<QWidget*>()) {
    if (child->property(kControlId).toInt() == id) return child;
  }
  return nullptr;
}

void MinimapSettingsDialog::ShowDepth(QLineEdit* edit, float value) {
  edit->setText(Fixed2(value));
}

void MinimapSettingsDialog::StoreValues() {
  generator->waterColor1 = colors[0];
  generator->waterColor2 = colors[1];
  generator->outOfBoundColor = colors[2];
  generator->drawBorders = drawBorders_->isChecked();
  generator->drawCoordinates = drawCoordinates_->isChecked();
  generator->drawGridLines = drawGridLines_->isChecked();
  generator->drawObjects = drawObjects_->isChecked();
  generator->shallowOpacity = sys::Atoi(shallowOpacity_->text().toStdString());
  generator->deepOpacity = sys::Atoi(deepOpacity_->text().toStdString());
  generator->outOfBoundMinOpacity = sys::Atoi(minOpacity_->text().toStdString());
  generator->outOfBoundMaxOpacity = sys::Atoi(maxOpacity_->text().toStdString());
  // Pairs each edit with the address of the field it fills, so that both depths pass the same
  // test.
  for (auto [edit, depth] : {std::pair{shallowDepth_, &generator->shallowDepth},
                             std::pair{deepDepth_, &generator->deepDepth}}) {
    // Narrowed to float before the test, so a number such as 1e39, finite as a double but too
    // large for a float, is refused too.
    const float typed = static_cast<float>(sys::Atof(edit->text().toStdString()));
    if (std::isfinite(typed)) {
      *depth = typed;
    } else {
      ShowDepth(edit, *depth);
    }
  }
}

// The values are stored first because the generator makes the picture from its own fields. When
// that fails, the stored values stay and the window remains open.
void MinimapSettingsDialog::OnProof() {
  StoreValues();
  if (sys::Status made = generator->UpdateTexture(); !made) {
    ShowFrameMessage("Warning", made.reason(), MessageIcon::Warning);
  }
}

void MinimapSettingsDialog::CloseWindow() {
  // A closed window lives on until the event loop deletes it, and CloseMinimapSettings may still
  // call this in the meantime. A second run would store the values again and clear toolWindowOpen,
  // which another tool window may have set by then.
  if (closed_) return;
  closed_ = true;
  StoreValues();
  scene->minimapPreview = 0;
  scene->toolWindowOpen = 0;
  // The key that closed the window (Esc) is still down: the view sees it only once pressed again.
  scene->ClearInput();
  // The scene may have no frame, and then there is no menu item to uncheck.
  if (scene->frame != nullptr) scene->frame->UpdateMinimapCheck(false);
  // Named with its class on purpose: the override would come back here, return at the closed_ test
  // and leave the window showing.
  QDialog::reject();
  // Deferred because this can run inside the clicked signal of the Close button, a child that must
  // not be destroyed during its own signal.
  deleteLater();
}

// QDialog sends Esc and the title bar's close here, so both store the values as the button does.
void MinimapSettingsDialog::reject() { CloseWindow(); }

void MinimapSettingsDialog::OnSwatch(int index) {
  if (!chooseColor) return;
  // Modal like the editor's other dialogs: the view is redrawn behind it and its keys let go.
  scene->BeginModalDialog();
  const std::optional<QColor> chosen =
      chooseColor(QColor::fromRgb(colors[index] | 0xFF000000u), this);
  // Ends the bracket before the result is looked at, so a cancelled choice ends it as well.
  scene->EndModalDialog();
  if (!chosen) return;
  // A chosen colour is stored with full alpha: picking 0x102030 gives 0xFF102030. Cancelling keeps
  // the old value, alpha included. The generator sees the change at the next StoreValues.
  colors[index] = 0xFF000000u | (chosen->rgb() & 0xFFFFFFu);
  swatches_[index]->SetColor(colors[index]);
}
