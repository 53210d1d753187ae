#pragma once

#include <map>
#include <optional>
#include <string>

#include <QAbstractSpinBox>
#include <QDialog>
#include <QPoint>

#include "layers/Layer.h"

class LayerDialogHost;
class QBoxLayout;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
struct PerlinNoise;

// `value` with two decimals, as "%.2f" writes it in the C locale ("10.50", whatever the process
// locale): the editors' labels and boxes read the same under any locale.
std::string FormatFixed2(double value);

// An edit box for an integer with up and down arrows (a noise seed, an octave). The box keeps
// whatever integer is typed or set, inside the range or not; only the arrows keep to the range:
// they step from the box's number taken into the range.
class IntegerBox final : public QAbstractSpinBox {
  Q_OBJECT

 public:
  IntegerBox(int minimum, int maximum, QWidget* parent);

  void SetText(const QString& text);
  // The box's leading integer (C rules: blanks, sign, digits; 0 when there is none), saturated
  // at the 32-bit limits.
  int Value() const;
  int Minimum() const { return minimum_; }
  int Maximum() const { return maximum_; }

  void stepBy(int steps) override;

 protected:
  StepEnabled stepEnabled() const override;

 private:
  int minimum_;
  int maximum_;
};

// How a slider's label shows the slider: its value in the editor's scale with two decimals, or
// the position itself.
enum class SliderLabel { Fixed2, Position };

// A value slider of a layer editor: its control id, range 0 .. maximum, the scale from a position
// to the layer's value (position x scale) and the factor back (a value shows at position
// trunc(value x factor + 0.5)), and the id and form of the label that follows it.
struct SliderSpec {
  int id;
  int maximum;
  float scale;
  float factor;
  int labelId;
  SliderLabel label;
};

// The modeless editor window of one layer, the base of the seven editors. While it exists it is
// the layer's `editor`. It hides itself while a child's editor or the layer selection dialog is
// open, and comes back, refreshed and where it stood, through the layer's ShowEditor.
//
// Every control is named by its control id ("1058", "1" for OK); a seed or octave box also
// carries the id of its arrows as the property "spinId".
//
// OK applies the controls to the layer, then closes as Cancel does; Cancel (also Esc and the
// window's close box) calls the parent's ShowEditor, or for the root's editor tells the host that
// the tool window is gone, and deletes the window. Values applied by Save or Proof stay.
class LayerEditorWindow : public QDialog {
  Q_OBJECT

 public:
  ~LayerEditorWindow() override;

  Layer& EditedLayer() const { return layer_; }
  Layer* ParentLayer() const { return parent_; }

  // Fills every control from the layer's values.
  virtual void SetLayer() = 0;
  // Writes every control back into the layer (a selector's noise generated again, a transform's
  // matrix built).
  virtual void ApplyToLayer() = 0;

  // The layer's ShowEditor: shows the window again with every control refilled, where it stood
  // when it was hidden.
  void ShowAgain();

  void accept() override;
  void reject() override;

 protected:
  LayerEditorWindow(Layer& layer, Layer* parent, LayerDialogHost& host, const char* className,
                    const char* title);

  // ---- Building the window; every control is named by its id ----

  // "Children layers" with "1st layer" and "2nd layer" (child buttons 1046, 1047, Edit 1048,
  // 1049), or for one child "Child layer" with "Single layer" (1046, 1048).
  QGroupBox* ChildrenGroup(bool twoChildren);
  // A slider with its caption (may be empty) and label in row `row` of `grid`.
  QSlider* AddSlider(QGridLayout& grid, int row, const QString& caption, const SliderSpec& spec);
  // "Seed", "First Octave" and "Octave Count" boxes (1002, 1003, 1004 with arrows 1028, 1005,
  // 1006) from row `row` of `grid`.
  void AddNoiseBoxes(QGridLayout& grid, int row);
  // "Save to library" with "Name" (1062) and Save (1063).
  QGroupBox* SaveGroup();
  // Proof (`proofId`), then OK (1, the default button) and Cancel (2).
  QBoxLayout* ButtonRow(int proofId);
  // A group box with a grid inside.
  QGroupBox* Group(const QString& title, QGridLayout*& grid);
  // The child buttons' texts, the children's display names.
  void SetChildButtons();

  // ---- Values ----

  // The slider `id` at trunc(value x factor + 0.5), saturated to an integer, then kept in the
  // slider's range; its label follows.
  void SetSliderValue(int id, float value);
  // The slider `id` at `position` cut toward zero, saturated, then kept in its range.
  void SetSliderPosition(int id, double position);
  int SliderPosition(int id) const;
  // The slider's value in the editor's scale: position x scale.
  float SliderValue(int id) const;

  void SetNoiseBoxes(const PerlinNoise& noise);
  void ApplyNoiseBoxes(PerlinNoise& noise) const;
  void SetNameBox();
  void ApplyNameBox();

  template <class T = QWidget>
  T* Control(int id) const {
    return findChild<T*>(QString::number(id));
  }

  LayerDialogHost& host_;
  Layer& layer_;
  Layer* parent_;

 private:
  struct Slider {
    QSlider* slider = nullptr;
    QLabel* label = nullptr;
    SliderSpec spec{};
  };
  void UpdateLabel(const Slider& slider) const;
  void OnChildButton(int child);
  void OnEdit(int child);
  void OnSave();
  void OnProof();
  // Hides the window while a child's editor or the layer selection is open, remembering where it
  // stands, so that ShowAgain puts it back there.
  void HideForChild();
  // Cancel's close.
  void Close();

  std::map<int, Slider> sliders_;
  QLineEdit* nameBox_ = nullptr;
  bool closing_ = false;
  // Where the window's frame stood when it was hidden for a child; none before.
  std::optional<QPoint> hiddenAt_;
};
