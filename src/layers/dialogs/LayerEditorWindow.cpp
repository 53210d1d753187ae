/*
 * Carries the behaviour shared by the layer editors: building groups of controls, moving values
 * between sliders and fields, and passing the screen from a parent's editor to a child's and back.
 * Controls are named by number, and sliders_ also holds each slider with its label and scale. OK
 * applies the controls to the layer and closes, Cancel only closes. Going to a child hides this
 * window; closing an editor calls the parent layer's ShowEditor, or tells the host when there is
 * no parent.
 */
#include "layers/dialogs/LayerEditorWindow.h"

#include <algorithm>
#include <charconv>

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "layers/LayerFile.h"
#include "layers/LayerProof.h"
#include "layers/dialogs/LayerDialogHost.h"
#include "layers/dialogs/LayerDialogs.h"
#include "layers/dialogs/LayerSelectionDialog.h"
#include "platform/system/Numbers.h"
#include "terrain/PerlinNoise.h"

namespace {

QString Name(int id) { return QString::number(id); }

QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

std::string FormatFixed2(double value) {
  // Enough for any finite double: the largest has 309 digits before the point, plus sign, point
  // and two decimals.
  char text[400];
  const auto [end, error] =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
  if (error != std::errc()) return "0.00";
  return std::string(text, end);
}

// ---- IntegerBox ----

IntegerBox::IntegerBox(int minimum, int maximum, QWidget* parent)
    : QAbstractSpinBox(parent), minimum_(minimum), maximum_(maximum) {
  setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("-00000000000")));
}

// Neither this nor Value applies the range, so a number from a file shows and reads back as it is;
// the limits act on the arrows.
void IntegerBox::SetText(const QString& text) { lineEdit()->setText(text); }

int IntegerBox::Value() const { return sys::Atol(text().toStdString()); }

void IntegerBox::stepBy(int steps) {
  // Text outside the range is brought to its edge before the step: in a box for 1 to 9, "20"
  // stepped down gives 8. The sum is taken in 64 bits, so it cannot overflow.
  const long long from = std::clamp<long long>(Value(), minimum_, maximum_);
  const long long to = std::clamp<long long>(from + steps, minimum_, maximum_);
  SetText(QString::number(to));
}

QAbstractSpinBox::StepEnabled IntegerBox::stepEnabled() const {
  const int value = Value();
  StepEnabled enabled = StepNone;
  if (value < maximum_) enabled |= StepUpEnabled;
  if (value > minimum_) enabled |= StepDownEnabled;
  return enabled;
}

// ---- LayerEditorWindow ----

LayerEditorWindow::LayerEditorWindow(Layer& layer, Layer* parent, LayerDialogHost& host,
                                     const char* className, const char* title)
    : QDialog(host.DialogOwner()), host_(host), layer_(layer), parent_(parent) {
  setObjectName(className);
  setWindowTitle(title);
  setModal(false);
  RegisterLayerWindow(this);
}

// Covers a window destroyed without Close, for instance along with its owner; after Close it finds
// nothing to remove.
LayerEditorWindow::~LayerEditorWindow() { UnregisterLayerWindow(this); }

// The grid is handed back through the reference, and its parent widget is the group box, which
// AddSlider and AddNoiseBoxes rely on to own their controls.
QGroupBox* LayerEditorWindow::Group(const QString& title, QGridLayout*& grid) {
  auto* group = new QGroupBox(title, this);
  grid = new QGridLayout(group);
  return group;
}

QGroupBox* LayerEditorWindow::ChildrenGroup(bool twoChildren) {
  QGridLayout* grid = nullptr;
  QGroupBox* group = Group(twoChildren ? "Children layers" : "Child layer", grid);
  const int count = twoChildren ? 2 : 1;
  for (int child = 0; child < count; ++child) {
    const char* caption = !twoChildren ? "Single layer" : child == 0 ? "1st layer" : "2nd layer";
    auto* select = new QPushButton("(Undefined)", group);
    select->setObjectName(Name(1046 + child));
    select->setMinimumWidth(180);
    auto* edit = new QPushButton("Edit", group);
    edit->setObjectName(Name(1048 + child));
    connect(select, &QPushButton::clicked, this, [this, child] { OnChildButton(child); });
    connect(edit, &QPushButton::clicked, this, [this, child] { OnEdit(child); });
    grid->addWidget(new QLabel(caption, group), child, 0);
    grid->addWidget(select, child, 1);
    grid->addWidget(edit, child, 2);
  }
  grid->setColumnStretch(1, 1);
  return group;
}

QSlider* LayerEditorWindow::AddSlider(QGridLayout& grid, int row, const QString& caption,
                                      const SliderSpec& spec) {
  QWidget* owner = grid.parentWidget();
  auto* slider = new QSlider(Qt::Horizontal, owner);
  slider->setObjectName(Name(spec.id));
  slider->setRange(0, spec.maximum);
  slider->setMinimumWidth(200);
  auto* label = new QLabel(owner);
  label->setObjectName(Name(spec.labelId));
  // Wide enough for the longest text, so the slider does not move as the label changes.
  label->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("000.00")));
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  if (!caption.isEmpty()) grid.addWidget(new QLabel(caption, owner), row, 0);
  grid.addWidget(slider, row, 1);
  grid.addWidget(label, row, 2);
  const Slider entry{slider, label, spec};
  sliders_[spec.id] = entry;
  // A new slider already stands at 0 and emits no change, so the label gets its first text here.
  UpdateLabel(entry);
  connect(slider, &QSlider::valueChanged, this, [this, entry] { UpdateLabel(entry); });
  return slider;
}

void LayerEditorWindow::AddNoiseBoxes(QGridLayout& grid, int row) {
  QWidget* owner = grid.parentWidget();
  struct Box {
    const char* caption;
    int id, spinId, minimum, maximum;
  };
  // The numbers 1002 to 1004 must stay consecutive and in the order seed, first octave, octave
  // count, because SetNoiseBoxes and ApplyNoiseBoxes index from 1002.
  static constexpr Box kBoxes[] = {{"Seed", 1002, 1028, 0, 65535},
                                   {"First Octave", 1003, 1005, 1, 9},
                                   {"Octave Count", 1004, 1006, 1, 9}};
  for (const Box& b : kBoxes) {
    auto* box = new IntegerBox(b.minimum, b.maximum, owner);
    box->setObjectName(Name(b.id));
    box->setProperty("spinId", b.spinId);
    grid.addWidget(new QLabel(b.caption, owner), row, 0);
    grid.addWidget(box, row, 1, Qt::AlignLeft);
    ++row;
  }
}

QGroupBox* LayerEditorWindow::SaveGroup() {
  QGridLayout* grid = nullptr;
  QGroupBox* group = Group("Save to library", grid);
  // An editor that skips this group has no name box, which is what the null tests in SetNameBox
  // and ApplyNameBox are for.
  nameBox_ = new QLineEdit(group);
  nameBox_->setObjectName(Name(1062));
  auto* save = new QPushButton("Save", group);
  save->setObjectName(Name(1063));
  connect(save, &QPushButton::clicked, this, [this] { OnSave(); });
  grid->addWidget(new QLabel("Name", group), 0, 0);
  grid->addWidget(nameBox_, 0, 1);
  grid->addWidget(save, 0, 2);
  return group;
}

QBoxLayout* LayerEditorWindow::ButtonRow(int proofId) {
  auto* proof = new QPushButton("Proof", this);
  proof->setObjectName(Name(proofId));
  proof->setAutoDefault(false);
  connect(proof, &QPushButton::clicked, this, [this] { OnProof(); });
  auto* ok = new QPushButton("OK", this);
  ok->setObjectName(Name(1));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName(Name(2));
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* row = new QHBoxLayout;
  row->addWidget(proof);
  row->addStretch(1);
  row->addWidget(ok);
  row->addWidget(cancel);
  return row;
}

void LayerEditorWindow::SetChildButtons() {
  Layer* children[2] = {layer_.child1.get(), layer_.child2.get()};
  for (int child = 0; child < 2; ++child) {
    if (auto* button = Control<QPushButton>(1046 + child)) {
      button->setText(children[child] != nullptr ? Text(children[child]->GetDisplayName())
                                                 : QStringLiteral("(Undefined)"));
    }
  }
}

void LayerEditorWindow::UpdateLabel(const Slider& entry) const {
  // Taken from the slider after clamping, so the label shows the value ApplyToLayer would store:
  // position 37 at scale 0.02 reads "0.74".
  const int position = entry.slider->value();
  const std::string text = entry.spec.label == SliderLabel::Position
                               ? std::to_string(position)
                               : FormatFixed2(static_cast<float>(position) * entry.spec.scale);
  entry.label->setText(Text(text));
}

void LayerEditorWindow::SetSliderValue(int id, float value) {
  const auto it = sliders_.find(id);
  if (it == sliders_.end()) return;
  // The added half turns the later cut into rounding for values from 0 up; without it a product of
  // 28.999998 would land on 28 instead of 29.
  SetSliderPosition(id, static_cast<double>(value * it->second.spec.factor) + 0.5);
}

void LayerEditorWindow::SetSliderPosition(int id, double position) {
  const auto it = sliders_.find(id);
  if (it == sliders_.end()) return;
  // A value from a file may be anything (1e30, NaN): it saturates before the slider clamps it.
  it->second.slider->setValue(sys::TruncateToInt32(position));
  // setValue emits nothing when the position stays the same, so the label is refreshed directly.
  UpdateLabel(it->second);
}

int LayerEditorWindow::SliderPosition(int id) const {
  const auto it = sliders_.find(id);
  return it == sliders_.end() ? 0 : it->second.slider->value();
}

float LayerEditorWindow::SliderValue(int id) const {
  const auto it = sliders_.find(id);
  if (it == sliders_.end()) return 0.0f;
  return static_cast<float>(it->second.slider->value()) * it->second.spec.scale;
}

void LayerEditorWindow::SetNoiseBoxes(const PerlinNoise& noise) {
  const int values[3] = {noise.seed, noise.firstOctave, noise.octaveCount};
  for (int i = 0; i < 3; ++i) {
    if (auto* box = Control<IntegerBox>(1002 + i)) box->SetText(QString::number(values[i]));
  }
}

void LayerEditorWindow::ApplyNoiseBoxes(PerlinNoise& noise) const {
  int* fields[3] = {&noise.seed, &noise.firstOctave, &noise.octaveCount};
  for (int i = 0; i < 3; ++i) {
    if (auto* box = Control<IntegerBox>(1002 + i)) *fields[i] = box->Value();
  }
}

void LayerEditorWindow::SetNameBox() {
  if (nameBox_ != nullptr) nameBox_->setText(Text(layer_.name));
}

void LayerEditorWindow::ApplyNameBox() {
  if (nameBox_ != nullptr) layer_.name = nameBox_->text().toStdString();
}

void LayerEditorWindow::ShowAgain() {
  // Refilled first, since the child may have been renamed or replaced while this window was
  // hidden.
  SetLayer();
  // Back where the window stood, rather than centred on the frame as a dialog is when it is
  // shown; the position is the frame's, as it was read, so the window manager's title bar does
  // not push it down at each return.
  if (hiddenAt_) move(*hiddenAt_);
  show();
  raise();
  activateWindow();
}

void LayerEditorWindow::OnChildButton(int child) {
  std::unique_ptr<Layer>& slot = child == 0 ? layer_.child1 : layer_.child2;
  // The dialog gets the slot rather than the layer in it, so choosing works for an empty child
  // too.
  auto* selection = new LayerSelectionDialog(layer_, slot, host_);
  HideForChild();
  selection->show();
}

void LayerEditorWindow::OnEdit(int child) {
  Layer* target = child == 0 ? layer_.child1.get() : layer_.child2.get();
  // Checked before hiding: with no child nothing would bring this window back.
  if (target == nullptr) return;
  HideForChild();
  // The child's editor, or its modal chooser, brings this window back through ShowEditor.
  target->Edit(&layer_);
}

void LayerEditorWindow::HideForChild() {
  if (isVisible()) hiddenAt_ = pos();
  hide();
}

void LayerEditorWindow::OnSave() {
  // The library must receive what the controls show; a later Cancel does not take these values
  // back.
  ApplyToLayer();
  layer_.SaveToLibrary();
  // Saving may have renamed the layer ("NoName", underscores): the box shows the name it has,
  // so that OK keeps it.
  SetNameBox();
}

void LayerEditorWindow::OnProof() {
  ApplyToLayer();
  // The preview shows the whole tree below the root, with this editor's values in effect.
  ProofColorTree();
}

void LayerEditorWindow::accept() {
  // deleteLater leaves the window alive until the event loop runs, so a second OK or Cancel can
  // still arrive.
  if (closing_) return;
  ApplyToLayer();
  Close();
}

// Esc and the title bar's close button arrive here as well, through QDialog.
void LayerEditorWindow::reject() {
  if (closing_) return;
  Close();
}

void LayerEditorWindow::Close() {
  closing_ = true;
  hide();
  // Cleared only while it still names this window, so an editor opened later for the same layer
  // stays linked.
  if (layer_.editor == this) layer_.editor = nullptr;
  // Off the list before the parent is shown, so the list no longer holds a window that is closing.
  UnregisterLayerWindow(this);
  if (parent_ != nullptr) {
    parent_->ShowEditor();
  } else {
    host_.ToolWindowClosed();
  }
  // Deferred because this usually runs inside a click handler of one of the window's own buttons.
  deleteLater();
}
