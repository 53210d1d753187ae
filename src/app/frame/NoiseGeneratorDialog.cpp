/*
 * Builds the noise settings window and moves its values to and from PerlinNoise objects. SetNoise
 * fills the controls and ApplyToNoise reads them back. Proof applies them to the scene's proof
 * layer alone, while OK applies them to the target; both then generate the noise. OK and Cancel
 * pass through Finish, which frees the scene's tool window flag before the dialog closes.
 */
#include "app/frame/NoiseGeneratorDialog.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

#include "app/EditorScene.h"

namespace {

// A number box whose arrows keep to a range while any integer may be typed: typed values are
// taken as they are, as the generator expects. Digits are shown the same in every locale.
class UpDownBox final : public QSpinBox {
 public:
  explicit UpDownBox(QWidget* parent) : QSpinBox(parent) {
    // The full int range keeps QSpinBox from rejecting or clamping typed numbers; the arrows have
    // their own limits below.
    setRange(INT_MIN, INT_MAX);
    setLocale(QLocale::c());
  }
  void SetArrowRange(int low, int high) {
    low_ = low;
    high_ = high;
  }
  // Adds in 64 bits, so a step from INT_MAX cannot overflow, then clamps to the arrow range. A
  // typed seed of 70000 therefore drops to 65535 on one step down, not to 69999. The low limit
  // must not exceed the high one.
  void stepBy(int steps) override {
    const long long next = static_cast<long long>(value()) + steps;
    setValue(static_cast<int>(std::clamp<long long>(next, low_, high_)));
    selectAll();
  }

 protected:
  // Arrows are judged by the arrow range, not by the box's own. A value typed above the range can
  // only be stepped down, and one below it only up.
  StepEnabled stepEnabled() const override {
    StepEnabled enabled = StepNone;
    if (value() < high_) enabled |= StepUpEnabled;
    if (value() > low_) enabled |= StepDownEnabled;
    return enabled;
  }

 private:
  int low_ = INT_MIN;
  int high_ = INT_MAX;
};

UpDownBox* Box(QWidget* parent, const char* id) {
  auto* box = new UpDownBox(parent);
  box->setObjectName(id);
  return box;
}

}  // namespace

NoiseGeneratorDialog::NoiseGeneratorDialog(EditorScene& scene, PerlinNoise& target, QWidget* parent)
    : QDialog(parent), scene_(scene), target_(target) {
  setObjectName("NoiseGeneratorDialog");
  setWindowTitle("Noise generator");
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);

  auto* generator = new QGroupBox("Generator", this);
  auto* form = new QFormLayout(generator);
  seed_ = Box(generator, "1002");
  firstOctave_ = Box(generator, "1003");
  octaveCount_ = Box(generator, "1004");
  form->addRow("Seed", seed_);
  form->addRow("First Octave", firstOctave_);
  form->addRow("Octave Count", octaveCount_);

  auto* filter = new QGroupBox("Filter", this);
  auto* radios = new QVBoxLayout(filter);
  none_ = new QRadioButton("None", filter);
  none_->setObjectName("1020");
  linear_ = new QRadioButton("Linear", filter);
  linear_->setObjectName("1021");
  trigonometric_ = new QRadioButton("Trigonometric", filter);
  trigonometric_->setObjectName("1022");
  for (QRadioButton* radio : {none_, linear_, trigonometric_}) radios->addWidget(radio);

  auto* proof = new QPushButton("Proof", this);
  proof->setObjectName("1000");
  // Leaves Enter to OK, the default button.
  proof->setAutoDefault(false);
  connect(proof, &QPushButton::clicked, this, [this] { OnProof(); });
  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("1");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("2");
  cancel->setAutoDefault(false);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* groups = new QHBoxLayout;
  groups->addWidget(generator);
  groups->addWidget(filter);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addStretch();
  buttons->addWidget(proof);
  groups->addLayout(buttons);
  setLayout(groups);
}

// The casts hold because the constructor makes all three boxes with Box; the members are plain
// QSpinBox pointers since UpDownBox is local to this file. Until this is called the arrows run
// over every int.
void NoiseGeneratorDialog::InitSpinRanges() {
  static_cast<UpDownBox*>(seed_)->SetArrowRange(0, 65535);
  static_cast<UpDownBox*>(firstOctave_)->SetArrowRange(1, 9);
  static_cast<UpDownBox*>(octaveCount_)->SetArrowRange(1, 9);
}

// An interpolation value that is neither Linear nor Cosine shows as None, and ApplyToNoise would
// then write it back as None.
void NoiseGeneratorDialog::SetNoise(const PerlinNoise& noise) {
  seed_->setValue(noise.seed);
  firstOctave_->setValue(noise.firstOctave);
  octaveCount_->setValue(noise.octaveCount);
  if (noise.interpolation == static_cast<int>(NoiseInterpolation::Linear)) {
    linear_->setChecked(true);
  } else if (noise.interpolation == static_cast<int>(NoiseInterpolation::Cosine)) {
    trigonometric_->setChecked(true);
  } else {
    none_->setChecked(true);
  }
}

void NoiseGeneratorDialog::ApplyToNoise(PerlinNoise& noise) const {
  // A box being typed in holds the number typed so far; an empty one reads 0.
  auto read = [](QSpinBox* box) {
    bool ok = false;
    // Parses the text itself. Anything that is not a whole int counts as 0, such as a lone minus
    // sign or a number too large for an int.
    const int typed = box->cleanText().toInt(&ok);
    return ok ? typed : 0;
  };
  noise.seed = read(seed_);
  noise.firstOctave = read(firstOctave_);
  noise.octaveCount = read(octaveCount_);
  if (linear_->isChecked()) {
    noise.interpolation = static_cast<int>(NoiseInterpolation::Linear);
  } else if (trigonometric_->isChecked()) {
    noise.interpolation = static_cast<int>(NoiseInterpolation::Cosine);
  } else {
    noise.interpolation = static_cast<int>(NoiseInterpolation::None);
  }
}

void NoiseGeneratorDialog::OnProof() {
  NoiseSelectorLayer* proofLayer = scene_.proofLayer.get();
  // Without a proof layer there is nothing to preview on, and the button does nothing.
  if (proofLayer == nullptr) return;
  ApplyToNoise(proofLayer->noise);
  // Generated after the new settings are in and before the layer is shown, so that the preview
  // draws the new noise.
  proofLayer->noise.Generate();
  scene_.layerProof.ShowLayer(proofLayer);
  scene_.layerProof.Render();
}

// The target is updated and generated while the controls still exist; closing comes last because
// it leads to the window's deletion.
void NoiseGeneratorDialog::accept() {
  ApplyToNoise(target_);
  target_.Generate();
  Finish();
  QDialog::accept();
}

// Nothing is written to the target here. Earlier proofs changed only the proof layer's noise, so
// there is nothing to restore in the target.
void NoiseGeneratorDialog::reject() {
  Finish();
  QDialog::reject();
}

// QDialog's accept and reject then close the window, which deletes itself.
void NoiseGeneratorDialog::Finish() { scene_.toolWindowOpen = 0; }
