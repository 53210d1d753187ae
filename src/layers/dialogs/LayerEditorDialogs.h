#pragma once

#include "layers/dialogs/LayerEditorWindow.h"

class ColorAdjustLayer;
class HeightSelectorLayer;
class NoiseSelectorLayer;
class ShadowLayer;
class SlopeSelectorLayer;
class StripeSelectorLayer;
class TerrainSelectorLayer;
class TransformLayer;

// The seven layer editors. Each fills its controls from its layer (SetLayer) and writes them back
// (ApplyToLayer) by the mappings below; a slider's value is its position times the scale.
//
//   editor                   slider (range, scale, label)
//   NoiseLayerDialog         1058 lower, 1059 upper threshold (0..100, 0.01, "%.2f")
//   HeightLayerDialog        1058, 1059 thresholds (0..255, 1/255, the position),
//                            1064 threshold width (0..100, 0.01, "%.2f"), 1066 gradation check
//   SlopeLayerDialog         1058, 1059 thresholds (0..200, 0.02, "%.2f"), 1064 width, 1066
//   StripeLayerDialog        1058, 1059 thresholds (0..100, 0.01), 1064 stripe count (0..500),
//                            1067 displacement strength (0..200), both labelled by position
//   ColorAdjustLayerDialog   1132 brightness (0..100, 0.05), 1133 contrast (0..100, 0.02),
//                            1058 saturation (0..100, 0.05)
//   TransformLayerDialog     boxes 1114, 1115 translation, 1136 rotation (degrees), 1120, 1121
//                            scale, written "%.2f" and read as a leading number
//   ShadowRootLayerDialog    1064 ambient (0..20, 0.05), 1057 sun (0..100, 0.05), 1079 reset

class NoiseLayerDialog final : public LayerEditorWindow {
  Q_OBJECT

 public:
  NoiseLayerDialog(NoiseSelectorLayer& layer, Layer* parent, LayerDialogHost& host);
  void SetLayer() override;
  void ApplyToLayer() override;

 private:
  NoiseSelectorLayer& noise_;
};

// The height and slope editors, which differ in their thresholds' range and scale.
class TerrainSelectorDialog : public LayerEditorWindow {
  Q_OBJECT

 public:
  void SetLayer() override;
  void ApplyToLayer() override;

 protected:
  TerrainSelectorDialog(TerrainSelectorLayer& layer, Layer* parent, LayerDialogHost& host,
                        const char* className, const char* title, const SliderSpec& lower,
                        const SliderSpec& upper, int proofId);

 private:
  TerrainSelectorLayer& selector_;
};

class HeightLayerDialog final : public TerrainSelectorDialog {
  Q_OBJECT

 public:
  HeightLayerDialog(HeightSelectorLayer& layer, Layer* parent, LayerDialogHost& host);
};

class SlopeLayerDialog final : public TerrainSelectorDialog {
  Q_OBJECT

 public:
  SlopeLayerDialog(SlopeSelectorLayer& layer, Layer* parent, LayerDialogHost& host);
};

class StripeLayerDialog final : public LayerEditorWindow {
  Q_OBJECT

 public:
  StripeLayerDialog(StripeSelectorLayer& layer, Layer* parent, LayerDialogHost& host);
  void SetLayer() override;
  void ApplyToLayer() override;

 private:
  StripeSelectorLayer& stripe_;
};

class ColorAdjustLayerDialog final : public LayerEditorWindow {
  Q_OBJECT

 public:
  ColorAdjustLayerDialog(ColorAdjustLayer& layer, Layer* parent, LayerDialogHost& host);
  void SetLayer() override;
  void ApplyToLayer() override;

 private:
  ColorAdjustLayer& adjust_;
};

class TransformLayerDialog final : public LayerEditorWindow {
  Q_OBJECT

 public:
  TransformLayerDialog(TransformLayer& layer, Layer* parent, LayerDialogHost& host);
  void SetLayer() override;
  // Reads each box (its first 1023 characters) as a leading number; a box without a number, or
  // with one a float cannot hold, applies 0.
  void ApplyToLayer() override;

 private:
  TransformLayer& transform_;
};

// The root's editor: no name and no Save; "Reset to default" writes ambient 0.6 and sun 0.4 into
// the layer at once.
class ShadowRootLayerDialog final : public LayerEditorWindow {
  Q_OBJECT

 public:
  ShadowRootLayerDialog(ShadowLayer& layer, LayerDialogHost& host);
  void SetLayer() override;
  void ApplyToLayer() override;

 private:
  ShadowLayer& root_;
};
