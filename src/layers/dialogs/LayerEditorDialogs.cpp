/*
 * Builds the seven layer editors on top of LayerEditorWindow and maps their controls to layer
 * fields. Constructors only lay out controls; the values arrive with SetLayer, which runs when the
 * window opens or returns, and go back through ApplyToLayer on OK, Save or Proof. Both directions
 * find a control by its number, so a number must agree between the slider table, the constructor
 * and the two mappings. Where a layer holds derived data, such as noise or a matrix, ApplyToLayer
 * rebuilds it last.
 */
#include "layers/dialogs/LayerEditorDialogs.h"

#include <cmath>

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "layers/LayerKinds.h"
#include "layers/ShadowLayer.h"
#include "platform/system/Numbers.h"

namespace {

// The scales of the sliders and the factors back to positions.
constexpr float kHundredth = 0.01f;
constexpr float kFiftieth = 0.02f;
constexpr float kTwentieth = 0.05f;
constexpr float kByte = 0.003921569f;  // 1/255

constexpr SliderSpec kNoiseLower{1058, 100, kHundredth, 100.0f, 1060, SliderLabel::Fixed2};
constexpr SliderSpec kNoiseUpper{1059, 100, kHundredth, 100.0f, 1061, SliderLabel::Fixed2};
// The value runs from 0 to about 1 but the label shows the bare position: 128 stands for 128 /
// 255, about 0.502.
constexpr SliderSpec kHeightLower{1058, 255, kByte, 255.0f, 1060, SliderLabel::Position};
constexpr SliderSpec kHeightUpper{1059, 255, kByte, 255.0f, 1061, SliderLabel::Position};
constexpr SliderSpec kSlopeLower{1058, 200, kFiftieth, 50.0f, 1060, SliderLabel::Fixed2};
constexpr SliderSpec kSlopeUpper{1059, 200, kFiftieth, 50.0f, 1061, SliderLabel::Fixed2};
constexpr SliderSpec kWidth{1064, 100, kHundredth, 100.0f, 1065, SliderLabel::Fixed2};
// Scale and factor are 1 because the stripe editor moves whole positions in and out without them.
constexpr SliderSpec kStripeCount{1064, 500, 1.0f, 1.0f, 1066, SliderLabel::Position};
constexpr SliderSpec kStrength{1067, 200, 1.0f, 1.0f, 1068, SliderLabel::Position};
constexpr SliderSpec kBrightness{1132, 100, kTwentieth, 20.0f, 1134, SliderLabel::Fixed2};
constexpr SliderSpec kContrast{1133, 100, kFiftieth, 50.0f, 1135, SliderLabel::Fixed2};
// The numbers 1058, 1064 and 1067 recur across editors with other meanings; that works because
// each window keeps its own slider map.
constexpr SliderSpec kSaturation{1058, 100, kTwentieth, 20.0f, 1069, SliderLabel::Fixed2};
constexpr SliderSpec kAmbient{1064, 20, kTwentieth, 20.0f, 1067, SliderLabel::Fixed2};
constexpr SliderSpec kSun{1057, 100, kTwentieth, 20.0f, 1068, SliderLabel::Fixed2};

// The transform's boxes, in the order of its values.
constexpr int kTransformBoxes[5] = {1114, 1115, 1136, 1120, 1121};

// The longest text of a box that is read.
constexpr int kBoxTextLimit = 1023;

}  // namespace

// ---- NoiseLayerDialog ----

NoiseLayerDialog::NoiseLayerDialog(NoiseSelectorLayer& layer, Layer* parent, LayerDialogHost& host)
    : LayerEditorWindow(layer, parent, host, "NoiseLayerDialog", "Noise layer"), noise_(layer) {
  auto* column = new QVBoxLayout(this);
  column->addWidget(ChildrenGroup(true));
  // Each Group call points this at the new box's grid, so the rows added next land in that box and
  // numbering restarts at 0.
  QGridLayout* grid = nullptr;
  column->addWidget(Group("Threshold", grid));
  AddSlider(*grid, 0, {}, kNoiseLower);
  AddSlider(*grid, 1, {}, kNoiseUpper);
  column->addWidget(Group("Noise generator", grid));
  AddNoiseBoxes(*grid, 0);
  column->addWidget(SaveGroup());
  column->addLayout(ButtonRow(1065));
  // The window takes the size its contents ask for and cannot be resized by hand.
  column->setSizeConstraint(QLayout::SetFixedSize);
}

// A threshold beyond the slider's range is clamped: 1.3 asks for position 130, shows as 100, and
// the next ApplyToLayer stores 1.0.
void NoiseLayerDialog::SetLayer() {
  SetChildButtons();
  SetSliderValue(1058, noise_.lowThreshold);
  SetSliderValue(1059, noise_.highThreshold);
  SetNoiseBoxes(noise_.noise);
  SetNameBox();
}

void NoiseLayerDialog::ApplyToLayer() {
  noise_.lowThreshold = SliderValue(1058);
  noise_.highThreshold = SliderValue(1059);
  ApplyNameBox();
  ApplyNoiseBoxes(noise_.noise);
  // Last, because the noise is rebuilt from the seed and octaves the boxes have just written.
  noise_.GenerateNoise();
}

// ---- Height and slope ----

TerrainSelectorDialog::TerrainSelectorDialog(TerrainSelectorLayer& layer, Layer* parent,
                                             LayerDialogHost& host, const char* className,
                                             const char* title, const SliderSpec& lower,
                                             const SliderSpec& upper, int proofId)
    : LayerEditorWindow(layer, parent, host, className, title), selector_(layer) {
  // The height and slope editors share this layout and both mappings; they pass in only what
  // differs: names, threshold sliders and the number of the Proof button.
  auto* column = new QVBoxLayout(this);
  column->addWidget(ChildrenGroup(true));
  QGridLayout* grid = nullptr;
  column->addWidget(Group("Threshold", grid));
  AddSlider(*grid, 0, {}, lower);
  AddSlider(*grid, 1, {}, upper);
  column->addWidget(Group("Noise gradation", grid));
  auto* gradation = new QCheckBox("Use noise gradation", grid->parentWidget());
  gradation->setObjectName("1066");
  grid->addWidget(gradation, 0, 0, 1, 3);
  AddSlider(*grid, 1, "Threshold width", kWidth);
  AddNoiseBoxes(*grid, 2);
  column->addWidget(SaveGroup());
  column->addLayout(ButtonRow(proofId));
  column->setSizeConstraint(QLayout::SetFixedSize);
}

// The threshold calls name no scale: the slider's own entry supplies it, so one body serves both
// editors. A height of 0.5 becomes 0.5 x 255 + 0.5 = 128, a slope of 0.5 becomes 0.5 x 50 + 0.5 =
// 25.5, cut to 25.
void TerrainSelectorDialog::SetLayer() {
  SetChildButtons();
  SetSliderValue(1058, selector_.lowThreshold);
  SetSliderValue(1059, selector_.highThreshold);
  SetSliderValue(1064, selector_.thresholdWidth);
  Control<QCheckBox>(1066)->setChecked(selector_.useGradation);
  SetNoiseBoxes(selector_.noise);
  SetNameBox();
}

void TerrainSelectorDialog::ApplyToLayer() {
  selector_.lowThreshold = SliderValue(1058);
  selector_.highThreshold = SliderValue(1059);
  selector_.thresholdWidth = SliderValue(1064);
  selector_.useGradation = Control<QCheckBox>(1066)->isChecked();
  ApplyNameBox();
  ApplyNoiseBoxes(selector_.noise);
  selector_.GenerateNoise();
}

// Proof is 1072 here, not the usual 1065, because 1065 is already the label of the threshold width
// slider in this layout.
HeightLayerDialog::HeightLayerDialog(HeightSelectorLayer& layer, Layer* parent,
                                     LayerDialogHost& host)
    : TerrainSelectorDialog(layer, parent, host, "HeightLayerDialog", "Height layer", kHeightLower,
                            kHeightUpper, 1072) {}

SlopeLayerDialog::SlopeLayerDialog(SlopeSelectorLayer& layer, Layer* parent, LayerDialogHost& host)
    : TerrainSelectorDialog(layer, parent, host, "SlopeLayerDialog", "Slope layer", kSlopeLower,
                            kSlopeUpper, 1071) {}

// ---- StripeLayerDialog ----

StripeLayerDialog::StripeLayerDialog(StripeSelectorLayer& layer, Layer* parent,
                                     LayerDialogHost& host)
    : LayerEditorWindow(layer, parent, host, "StripeLayerDialog", "Stripe layer"), stripe_(layer) {
  auto* column = new QVBoxLayout(this);
  column->addWidget(ChildrenGroup(true));
  QGridLayout* grid = nullptr;
  column->addWidget(Group("Threshold", grid));
  AddSlider(*grid, 0, {}, kNoiseLower);
  AddSlider(*grid, 1, {}, kNoiseUpper);
  column->addWidget(Group("Stripes settings", grid));
  AddSlider(*grid, 0, "Stripe count", kStripeCount);
  AddSlider(*grid, 1, "Displacement strength", kStrength);
  column->addWidget(Group("Displacement noise generator", grid));
  AddNoiseBoxes(*grid, 0);
  column->addWidget(SaveGroup());
  column->addLayout(ButtonRow(1065));
  column->setSizeConstraint(QLayout::SetFixedSize);
}

void StripeLayerDialog::SetLayer() {
  SetChildButtons();
  SetSliderValue(1058, stripe_.lowThreshold);
  SetSliderValue(1059, stripe_.highThreshold);
  // Whole positions go in directly, without the half that SetSliderValue adds, so a strength of
  // 12.7 shows as 12.
  SetSliderPosition(1064, stripe_.stripeCount);
  SetSliderPosition(1067, stripe_.strength);
  SetNoiseBoxes(stripe_.noise);
  SetNameBox();
}

void StripeLayerDialog::ApplyToLayer() {
  stripe_.lowThreshold = SliderValue(1058);
  stripe_.highThreshold = SliderValue(1059);
  stripe_.stripeCount = SliderPosition(1064);
  stripe_.strength = static_cast<float>(SliderPosition(1067));
  ApplyNameBox();
  ApplyNoiseBoxes(stripe_.noise);
  stripe_.GenerateNoise();
}

// ---- ColorAdjustLayerDialog ----

ColorAdjustLayerDialog::ColorAdjustLayerDialog(ColorAdjustLayer& layer, Layer* parent,
                                               LayerDialogHost& host)
    : LayerEditorWindow(layer, parent, host, "ColorAdjustLayerDialog", "Color adjust layer"),
      adjust_(layer) {
  auto* column = new QVBoxLayout(this);
  column->addWidget(ChildrenGroup(false));
  QGridLayout* grid = nullptr;
  column->addWidget(Group("Color adjust", grid));
  AddSlider(*grid, 0, "Brightness", kBrightness);
  AddSlider(*grid, 1, "Contrast", kContrast);
  AddSlider(*grid, 2, "Saturation", kSaturation);
  column->addWidget(SaveGroup());
  column->addLayout(ButtonRow(1065));
  column->setSizeConstraint(QLayout::SetFixedSize);
}

// Values snap to the nearest step: a contrast of 1.25 gives 1.25 x 50 + 0.5 = 63, which reads back
// as 1.26.
void ColorAdjustLayerDialog::SetLayer() {
  SetChildButtons();
  SetSliderValue(1132, adjust_.brightness);
  SetSliderValue(1133, adjust_.contrast);
  SetSliderValue(1058, adjust_.saturation);
  SetNameBox();
}

void ColorAdjustLayerDialog::ApplyToLayer() {
  adjust_.brightness = SliderValue(1132);
  adjust_.contrast = SliderValue(1133);
  adjust_.saturation = SliderValue(1058);
  ApplyNameBox();
}

// ---- TransformLayerDialog ----

TransformLayerDialog::TransformLayerDialog(TransformLayer& layer, Layer* parent,
                                           LayerDialogHost& host)
    : LayerEditorWindow(layer, parent, host, "TransformLayerDialog", "Transform layer"),
      transform_(layer) {
  auto* column = new QVBoxLayout(this);
  column->addWidget(ChildrenGroup(false));
  // An empty caption adds no label, and the box still goes in column 1. The initial text stands
  // only until SetLayer writes the layer's values.
  auto box = [](QGridLayout& grid, int row, const char* caption, int id, const char* initial) {
    QWidget* owner = grid.parentWidget();
    auto* edit = new QLineEdit(initial, owner);
    edit->setObjectName(QString::number(id));
    if (caption[0] != '\0') grid.addWidget(new QLabel(caption, owner), row, 0);
    grid.addWidget(edit, row, 1);
  };
  QGridLayout* grid = nullptr;
  column->addWidget(Group("Translation", grid));
  box(*grid, 0, "X", 1114, "0.0");
  box(*grid, 1, "Y", 1115, "0.0");
  column->addWidget(Group("Rotation", grid));
  box(*grid, 0, "", 1136, "0.0");
  column->addWidget(Group("Scaling", grid));
  box(*grid, 0, "X", 1120, "1.0");
  box(*grid, 1, "Y", 1121, "1.0");
  column->addWidget(SaveGroup());
  column->addLayout(ButtonRow(1065));
  column->setSizeConstraint(QLayout::SetFixedSize);
}

void TransformLayerDialog::SetLayer() {
  SetChildButtons();
  // The order must match kTransformBoxes here and in ApplyToLayer, since the index alone pairs a
  // box with its field.
  const float values[5] = {transform_.translationX, transform_.translationY, transform_.rotation,
                           transform_.scaleX, transform_.scaleY};
  for (int i = 0; i < 5; ++i) {
    // Two decimals are kept, so a scale of 1.239 shows as 1.24, and pressing OK then stores 1.24.
    Control<QLineEdit>(kTransformBoxes[i])
        ->setText(QString::fromStdString(FormatFixed2(values[i])));
  }
  SetNameBox();
}

void TransformLayerDialog::ApplyToLayer() {
  float* values[5] = {&transform_.translationX, &transform_.translationY, &transform_.rotation,
                      &transform_.scaleX, &transform_.scaleY};
  for (int i = 0; i < 5; ++i) {
    const std::string text =
        Control<QLineEdit>(kTransformBoxes[i])->text().left(kBoxTextLimit).toStdString();
    // A number a float cannot hold would be written to the library as one no reader takes.
    const float value = static_cast<float>(sys::Atof(text));
    *values[i] = std::isfinite(value) ? value : 0.0f;
  }
  ApplyNameBox();
  // After the loop, so that the matrix reflects all five new values.
  transform_.BuildMatrix();
}

// ---- ShadowRootLayerDialog ----

ShadowRootLayerDialog::ShadowRootLayerDialog(ShadowLayer& layer, LayerDialogHost& host)
    : LayerEditorWindow(layer, nullptr, host, "ShadowRootLayerDialog", "Shadow root layer"),
      root_(layer) {
  auto* column = new QVBoxLayout(this);
  column->addWidget(ChildrenGroup(false));
  QGridLayout* grid = nullptr;
  column->addWidget(Group("Lighting", grid));
  AddSlider(*grid, 0, "Ambiant", kAmbient);
  AddSlider(*grid, 1, "Sun", kSun);
  auto* reset = new QPushButton("Reset to default", grid->parentWidget());
  reset->setObjectName("1079");
  // Keeps Enter on the OK button even while this one has the focus.
  reset->setAutoDefault(false);
  connect(reset, &QPushButton::clicked, this, [this] {
    // Writes to the layer before OK, so Cancel does not bring the old light back. The refill shows
    // positions 12 and 8: 0.6 x 20 + 0.5 = 12.5 and 0.4 x 20 + 0.5 = 8.5, both cut.
    root_.ambient = 0.6f;
    root_.sunFactor = 0.4f;
    SetLayer();
  });
  grid->addWidget(reset, 2, 1, Qt::AlignRight);
  column->addLayout(ButtonRow(1065));
  column->setSizeConstraint(QLayout::SetFixedSize);
}

void ShadowRootLayerDialog::SetLayer() {
  SetChildButtons();
  SetSliderValue(1064, root_.ambient);
  SetSliderValue(1057, root_.sunFactor);
}

// Position 12 of the ambient slider gives 12 x 0.05 = 0.6; nothing is rebuilt here.
void ShadowRootLayerDialog::ApplyToLayer() {
  root_.ambient = SliderValue(1064);
  root_.sunFactor = SliderValue(1057);
}
