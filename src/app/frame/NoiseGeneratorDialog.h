#pragma once

#include <QDialog>

class EditorScene;
class QRadioButton;
class QSpinBox;
struct PerlinNoise;

// The "Noise generator" tool window: the height noise's seed, first octave, octave count and
// filter, previewed with Proof on the scene's proof layer and applied to the target noise by OK.
// Modeless; it deletes itself when it closes. Controls carry their ids as object names: the
// boxes "1002" (seed), "1003" (first octave) and "1004" (octave count), whose arrows keep to
// their ranges while a typed number is taken as it is; the radios "1020" None, "1021" Linear,
// "1022" Trigonometric; the buttons "1000" Proof, "1" OK and "2" Cancel.
//
// OK applies the boxes to the target and generates it; Cancel, Esc and the close box leave the
// target as it was. Either clears the scene's toolWindowOpen flag.
class NoiseGeneratorDialog final : public QDialog {
 public:
  // The scene and the noise that OK changes must outlive the window (the frame closes its tool
  // windows before it lets the level go).
  NoiseGeneratorDialog(EditorScene& scene, PerlinNoise& target, QWidget* parent);

  // The arrows' ranges: seed 0 .. 65535, octaves 1 .. 9.
  void InitSpinRanges();
  // Fills the boxes and the filter radios from `noise`.
  void SetNoise(const PerlinNoise& noise);
  // Writes the boxes (signed integers, no range test) and the filter into `noise`; nothing is
  // generated.
  void ApplyToNoise(PerlinNoise& noise) const;
  // Proof: the boxes applied to the proof layer's noise, which is generated and shown in the
  // layer preview. The target is not touched.
  void OnProof();

  void accept() override;
  void reject() override;

 private:
  void Finish();

  EditorScene& scene_;
  PerlinNoise& target_;
  QSpinBox* seed_;
  QSpinBox* firstOctave_;
  QSpinBox* octaveCount_;
  QRadioButton* none_;
  QRadioButton* linear_;
  QRadioButton* trigonometric_;
};
