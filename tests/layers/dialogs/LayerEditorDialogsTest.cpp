/*
 * Checks each layer kind's editor window by driving its real widgets, found by their numeric ids,
 * and comparing them with the layer's fields. Values make a round trip: SetLayer carries the
 * layer's fields into sliders, labels and boxes, and ApplyToLayer or accept() writes the positions
 * and texts back. A parameter table takes sliders through every position, while the other tests
 * pin titles, rounding, clamping, number parsing and independence from the C locale. The fixture
 * installs a DialogLayerUi, so Edit opens real windows, and keeps the layers made through Make
 * alive until TearDown has closed those windows.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <locale>
#include <string>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include "layers/LayerFile.h"
#include "tests/layers/SelectorGrid.h"
#include "tests/layers/dialogs/LayerDialogsTestSupport.h"

namespace {

// A layer of `keyword`'s kind with the values of a new layer, or the root for an empty keyword.
std::unique_ptr<Layer> MakeLayer(const std::string& keyword, const TerrainLink& terrain) {
  // The root needs a child here because the title test reads child1's display name for button
  // 1046.
  if (keyword.empty()) {
    auto root = std::make_unique<ShadowLayer>(terrain);
    root->child1 = Plain(0xFFFFCC00u);
    return root;
  }
  return MakeNewLayer(keyword, terrain);
}

// The members depend on each other in declaration order: `ui` holds a reference to `host`, and
// `installed` refers to `ui`. Destruction runs backwards, so the kept layers go first, while the
// interface is still installed. By then TearDown has already closed the windows.
class LayerEditorTest : public testing::Test {
 protected:
  // Windows close before the layers they edit go.
  void TearDown() override { DropLayerWindows(); }

  // A layer for the test (see MakeLayer), kept until the test's windows are closed.
  Layer* Make(const std::string& keyword) {
    // The returned pointer stays good when the vector grows: growth moves the unique_ptrs, not the
    // layers they own.
    kept.push_back(MakeLayer(keyword, host.terrain));
    return kept.back().get();
  }

  // Opens the editor of `layer` as its kind's Edit does, with no parent.
  LayerEditorWindow& Open(Layer& layer) {
    // Edit reaches OpenEditor of the installed DialogLayerUi, and the window is then found through
    // `layer.editor`. That pointer is valid only until the window closes, as accept() and reject()
    // set it back to null.
    layer.Edit(nullptr);
    EXPECT_NE(layer.editor, nullptr);
    return *layer.editor;
  }
  // Gives null when the editor has no slider with this id, so a test can assert on it. Label below
  // reads the text straight away and needs an id that exists.
  QSlider* Slider(Layer& layer, int id) { return Control<QSlider>(layer.editor, id); }
  QString Label(Layer& layer, int id) { return Control<QLabel>(layer.editor, id)->text(); }

  TestHost host;
  DialogLayerUi ui{host};
  ScopedLayerUi installed{ui};
  std::vector<std::unique_ptr<Layer>> kept;
};

// ---- Every slider at every position ----

struct SliderCase {
  // The keyword also picks the kind of layer, so it must match the type that `value` casts to.
  const char* keyword;  // "" for the root
  int id;
  int labelId;
  int maximum;
  // Kept as a whole number so that the expected label comes from integer arithmetic alone, free of
  // float rounding.
  int hundredthsPerStep;  // the label shows position x this / 100 with two decimals; 0: position
  // What one slider step adds to the field. It is separate from the label's step because some
  // labels show the bare position: height's position 255 reads "255" but stores about 1.0.
  double valuePerStep;
  // Reads the field under test back from the layer after an apply.
  std::function<float(Layer&)> value;
};

// Turns a pointer to a float member into a reader for any Layer. The cast is to a reference, so a
// table row that pairs a keyword with another kind's field throws std::bad_cast instead of reading
// wrong memory.
template <class T>
std::function<float(Layer&)> Field(float T::*field) {
  return [field](Layer& layer) { return dynamic_cast<T&>(layer).*field; };
}

// Builds the text without printing a floating-point number. Position 7 at 5 hundredths per step
// gives 35 and so "0.35"; position 150 at 2 gives 300 and so "3.00". The %02d keeps the zero in
// values such as "0.05".
std::string ExpectedLabel(const SliderCase& c, int position) {
  if (c.hundredthsPerStep == 0) return std::to_string(position);
  const int hundredths = position * c.hundredthsPerStep;
  char text[32];
  std::snprintf(text, sizeof text, "%d.%02d", hundredths / 100, hundredths % 100);
  return text;
}

// Joins the fixture's windows and layers with one SliderCase per test.
class SliderTable : public LayerEditorTest, public testing::WithParamInterface<SliderCase> {};

// For each position three things must agree: the label while the slider moves, the field after an
// apply, and the slider and label once the layer is shown again. A position that did not survive
// this trip would drift each time a user opened the editor and pressed OK.
TEST_P(SliderTable, EveryPositionAppliesAndShowsAgain) {
  const SliderCase& c = GetParam();
  Layer* layer = Make(c.keyword);
  LayerEditorWindow& editor = Open(*layer);
  // A cheap noise grid: every apply generates it again.
  for (int id : {1002, 1003, 1004}) {
    // Kinds without one of these boxes give null here and are passed over.
    if (auto* box = Control<IntegerBox>(&editor, id)) box->SetText("1");
  }
  QSlider* slider = Slider(*layer, c.id);
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->minimum(), 0);
  EXPECT_EQ(slider->maximum(), c.maximum);
  // Both ends count as positions, hence `<=`.
  for (int p = 0; p <= c.maximum; ++p) {
    slider->setValue(p);
    ASSERT_EQ(Label(*layer, c.labelId).toStdString(), ExpectedLabel(c, p)) << "moving to " << p;
    editor.ApplyToLayer();
    // The tolerance grows with the value, since float spacing does: about 1e-6 near zero, and
    // about 5e-4 for a stripe count of 500.
    ASSERT_NEAR(c.value(*layer), p * c.valuePerStep, 1e-6 * (1 + p * c.valuePerStep)) << p;
    // Moves the slider away first, to the far end when p is 0, so that SetLayer has to bring it
    // back. Without this the checks below would pass even if SetLayer did nothing.
    slider->setValue(p == 0 ? c.maximum : 0);
    editor.SetLayer();
    ASSERT_EQ(slider->value(), p);
    ASSERT_EQ(Label(*layer, c.labelId).toStdString(), ExpectedLabel(c, p));
  }
}

const float kStep255 = 1.0f / 255.0f;

// Ids are only unique within one editor: 1064 is the threshold width for height and slope, the
// stripe count for stripe and the ambient light for the root. A row therefore needs both keyword
// and id to name a slider.
INSTANTIATE_TEST_SUITE_P(
    Editors, SliderTable,
    testing::Values(
        SliderCase{"noise", 1058, 1060, 100, 1, 0.01, Field(&SelectorLayer::lowThreshold)},
        SliderCase{"noise", 1059, 1061, 100, 1, 0.01, Field(&SelectorLayer::highThreshold)},
        SliderCase{"height", 1058, 1060, 255, 0, kStep255, Field(&SelectorLayer::lowThreshold)},
        SliderCase{"height", 1059, 1061, 255, 0, kStep255, Field(&SelectorLayer::highThreshold)},
        SliderCase{"height", 1064, 1065, 100, 1, 0.01,
                   Field(&TerrainSelectorLayer::thresholdWidth)},
        SliderCase{"slope", 1058, 1060, 200, 2, 0.02, Field(&SelectorLayer::lowThreshold)},
        SliderCase{"slope", 1059, 1061, 200, 2, 0.02, Field(&SelectorLayer::highThreshold)},
        SliderCase{"slope", 1064, 1065, 100, 1, 0.01, Field(&TerrainSelectorLayer::thresholdWidth)},
        SliderCase{"stripe", 1058, 1060, 100, 1, 0.01, Field(&SelectorLayer::lowThreshold)},
        SliderCase{"stripe", 1059, 1061, 100, 1, 0.01, Field(&SelectorLayer::highThreshold)},
        SliderCase{"stripe", 1064, 1066, 500, 0, 1.0,
                   [](Layer& l) {
                     // The stripe count is not a float, so Field cannot read it and this row
                     // converts it by hand.
                     return static_cast<float>(dynamic_cast<StripeSelectorLayer&>(l).stripeCount);
                   }},
        SliderCase{"stripe", 1067, 1068, 200, 0, 1.0, Field(&StripeSelectorLayer::strength)},
        SliderCase{"adjust", 1132, 1134, 100, 5, 0.05, Field(&ColorAdjustLayer::brightness)},
        SliderCase{"adjust", 1133, 1135, 100, 2, 0.02, Field(&ColorAdjustLayer::contrast)},
        SliderCase{"adjust", 1058, 1069, 100, 5, 0.05, Field(&ColorAdjustLayer::saturation)},
        SliderCase{"", 1064, 1067, 20, 5, 0.05, Field(&ShadowLayer::ambient)},
        SliderCase{"", 1057, 1068, 100, 5, 0.05, Field(&ShadowLayer::sunFactor)}),
    [](const testing::TestParamInfo<SliderCase>& info) {
      // Test names must be unique and not empty, so the keyword goes in front of the id
      // ("noise_1058", "height_1058") and the root's empty keyword is spelled out.
      return std::string(info.param.keyword[0] ? info.param.keyword : "root") + "_" +
             std::to_string(info.param.id);
    });

// ---- Titles and controls ----

TEST_F(LayerEditorTest, EachKindOpensItsEditorWithItsTitleAndControls) {
  struct Case {
    const char* keyword;
    const char* className;
    const char* title;
    std::vector<int> ids;
    // Ids that must not be found, so that a control belonging to another kind's editor is noticed.
    std::vector<int> absent;
  };
  // Every editor has these: the first child's name button and its Edit button, then OK (1) and
  // Cancel (2).
  const std::vector<int> common = {1046, 1048, 1, 2};
  const Case cases[] = {
      {"noise",
       "NoiseLayerDialog",
       "Noise layer",
       {1047, 1049, 1058, 1059, 1060, 1061, 1002, 1003, 1004, 1062, 1063, 1065},
       {1066}},
      {"height",
       "HeightLayerDialog",
       "Height layer",
       {1047, 1049, 1058, 1059, 1064, 1065, 1066, 1002, 1062, 1063, 1072},
       {1071}},
      {"slope",
       "SlopeLayerDialog",
       "Slope layer",
       {1047, 1049, 1058, 1059, 1064, 1065, 1066, 1002, 1062, 1063, 1071},
       {1072}},
      {"stripe",
       "StripeLayerDialog",
       "Stripe layer",
       {1047, 1049, 1058, 1059, 1064, 1066, 1067, 1068, 1002, 1062, 1063, 1065},
       {}},
      {"adjust",
       "ColorAdjustLayerDialog",
       "Color adjust layer",
       {1132, 1133, 1058, 1134, 1135, 1069, 1062, 1063, 1065},
       {1047, 1049, 1002}},
      {"transform",
       "TransformLayerDialog",
       "Transform layer",
       {1114, 1115, 1136, 1120, 1121, 1062, 1063, 1065},
       {1047, 1049, 1002}},
      {"",
       "ShadowRootLayerDialog",
       "Shadow root layer",
       {1064, 1057, 1067, 1068, 1079, 1065},
       {1047, 1062, 1063}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.className);
    Layer* layer = Make(c.keyword);
    LayerEditorWindow& editor = Open(*layer);
    EXPECT_EQ(editor.objectName(), c.className);
    EXPECT_EQ(editor.windowTitle(), c.title);
    EXPECT_TRUE(editor.isVisible());
    EXPECT_FALSE(editor.isModal());
    for (int id : common) EXPECT_NE(Control(&editor, id), nullptr) << id;
    for (int id : c.ids) EXPECT_NE(Control(&editor, id), nullptr) << id;
    for (int id : c.absent) EXPECT_EQ(Control(&editor, id), nullptr) << id;
    EXPECT_EQ(Control<QPushButton>(&editor, 1046)->text().toStdString(),
              layer->child1->GetDisplayName());
    // Kinds with a single child skip this; their rows list 1047 as absent instead.
    if (layer->child2) {
      EXPECT_EQ(Control<QPushButton>(&editor, 1047)->text().toStdString(),
                layer->child2->GetDisplayName());
    }
    // Closing clears the layer's editor pointer at once, before the next case opens its window.
    editor.reject();
    EXPECT_EQ(layer->editor, nullptr);
  }
}

// ---- The cases of the editors' mappings ----

TEST_F(LayerEditorTest, NoiseThresholdsShowAndApplyAsPositions) {
  // The comparisons after accept() are exact: the layer must hold the position times the float
  // step, not the number it started with. Opening it again must give the same positions, so
  // repeated OKs do not move a threshold.
  Layer* layer = Make("noise");
  auto& noise = dynamic_cast<NoiseSelectorLayer&>(*layer);
  noise.lowThreshold = 0.25f;
  noise.highThreshold = 0.8f;
  Open(noise);
  EXPECT_EQ(Slider(noise, 1058)->value(), 25);
  EXPECT_EQ(Slider(noise, 1059)->value(), 80);
  EXPECT_EQ(Label(noise, 1060), "0.25");
  EXPECT_EQ(Label(noise, 1061), "0.80");
  noise.editor->accept();
  EXPECT_EQ(noise.lowThreshold, 25 * 0.01f);
  EXPECT_EQ(noise.highThreshold, 80 * 0.01f);
  EXPECT_EQ(noise.editor, nullptr);
  Open(noise);
  EXPECT_EQ(Slider(noise, 1058)->value(), 25);
  EXPECT_EQ(Slider(noise, 1059)->value(), 80);
}

// A new selector's 256 lies beyond the slider, shows as 255, and OK then stores 1.0. A threshold
// of 0.5 falls at 127.5, which rounds up to 128, so OK stores about 0.502.
TEST_F(LayerEditorTest, HeightThresholdsShowRawPositions) {
  Layer* fresh = Make("height");
  auto& height = dynamic_cast<HeightSelectorLayer&>(*fresh);
  ASSERT_EQ(height.highThreshold, 256.0f) << "a new height selector";
  Open(height);
  EXPECT_EQ(Slider(height, 1059)->value(), 255);
  EXPECT_EQ(Label(height, 1061), "255");
  height.editor->accept();
  EXPECT_EQ(height.highThreshold, 1.0f);

  height.lowThreshold = 0.5f;
  height.highThreshold = 1.0f;
  Open(height);
  EXPECT_EQ(Slider(height, 1058)->value(), 128);
  EXPECT_EQ(Slider(height, 1059)->value(), 255);
  EXPECT_EQ(Label(height, 1060), "128");
  EXPECT_EQ(Label(height, 1061), "255");
  height.editor->accept();
  EXPECT_EQ(height.lowThreshold, 128 * 0.003921569f);
  EXPECT_EQ(height.highThreshold, 1.0f);
}

// Thresholds go to the nearest position, but the strength is cut: 7.9 shows as 7, not 8, and OK
// stores 7.0, dropping the fraction.
TEST_F(LayerEditorTest, StripeKeepsItsThresholdsCountAndStrength) {
  Layer* layer = Make("stripe");
  auto& stripe = dynamic_cast<StripeSelectorLayer&>(*layer);
  stripe.lowThreshold = 0.2f;
  stripe.highThreshold = 0.6f;
  stripe.stripeCount = 123;
  stripe.strength = 7.9f;
  Open(stripe);
  EXPECT_EQ(Slider(stripe, 1058)->value(), 20);
  EXPECT_EQ(Slider(stripe, 1059)->value(), 60);
  EXPECT_EQ(Slider(stripe, 1064)->value(), 123);
  EXPECT_EQ(Slider(stripe, 1067)->value(), 7) << "the strength cut toward zero";
  EXPECT_EQ(Label(stripe, 1066), "123");
  EXPECT_EQ(Label(stripe, 1068), "7");
  stripe.editor->accept();
  EXPECT_EQ(stripe.lowThreshold, 20 * 0.01f);
  EXPECT_EQ(stripe.highThreshold, 60 * 0.01f);
  EXPECT_EQ(stripe.stripeCount, 123);
  EXPECT_EQ(stripe.strength, 7.0f);
}

TEST_F(LayerEditorTest, RootShowsAmbientAndSunAndResetsAtOnce) {
  // This root lives on the test's own stack and is gone before TearDown runs, so each editor
  // opened on it has to be closed inside the test.
  ShadowLayer root(host.terrain);
  root.child1 = Plain(0xFFFFCC00u);
  root.ambient = 7 * 0.05f;
  root.sunFactor = 0.4f;
  Open(root);
  EXPECT_EQ(Slider(root, 1064)->value(), 7);
  EXPECT_EQ(Slider(root, 1057)->value(), 8);
  EXPECT_EQ(Label(root, 1067), "0.35");
  EXPECT_EQ(Label(root, 1068), "0.40");
  root.editor->accept();
  EXPECT_EQ(root.ambient, 7 * 0.05f);
  EXPECT_EQ(root.sunFactor, 0.4f);
  // The host is told once per close of the root's editor, whether by OK here or by Cancel below,
  // where the count reaches 2.
  EXPECT_EQ(host.toolWindowsClosed, 1);

  // Reset writes the defaults into the layer at once: Cancel keeps them.
  root.ambient = 0.1f;
  root.sunFactor = 0.9f;
  Open(root);
  Control<QPushButton>(root.editor, 1079)->click();
  EXPECT_EQ(root.ambient, 0.6f);
  EXPECT_EQ(root.sunFactor, 0.4f);
  // The default 0.6 over a step of 0.05 is position 12, so the sliders follow the reset without a
  // call to SetLayer from the test.
  EXPECT_EQ(Slider(root, 1064)->value(), 12);
  EXPECT_EQ(Slider(root, 1057)->value(), 8);
  root.editor->reject();
  EXPECT_EQ(root.ambient, 0.6f);
  EXPECT_EQ(root.sunFactor, 0.4f);
  EXPECT_EQ(host.toolWindowsClosed, 2);
}

// Limiting has to come before the conversion to int, because converting NaN or a float outside
// int's range is undefined in C++. NaN counts as the low end. Within the range the nearest
// position wins: 0.994 is 99.4 and shows 99, 0.005 is 0.5 and shows 1, 0.0049 shows 0.
TEST_F(LayerEditorTest, ValuesOutsideARangeShowAtItsEnds) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kHuge = std::numeric_limits<float>::max();
  struct Case {
    float value;
    int position;
  };
  const Case cases[] = {{1e30f, 100}, {kHuge, 100}, {-1e30f, 0}, {-kHuge, 0},
                        {kNaN, 0},    {1.5f, 100},  {-0.2f, 0},  {0.999f, 100},
                        {0.994f, 99}, {0.005f, 1},  {0.0049f, 0}};
  Layer* layer = Make("noise");
  auto& noise = dynamic_cast<NoiseSelectorLayer&>(*layer);
  Open(noise);
  for (const Case& c : cases) {
    noise.lowThreshold = c.value;
    noise.editor->SetLayer();
    EXPECT_EQ(Slider(noise, 1058)->value(), c.position) << c.value;
  }
  noise.lowThreshold = 1e30f;
  noise.editor->SetLayer();
  // Applying writes what the slider shows, so 1e30 becomes 100 steps of 0.01.
  noise.editor->ApplyToLayer();
  EXPECT_EQ(noise.lowThreshold, 1.0f) << "replaced by the end's value";

  Layer* stripeLayer = Make("stripe");
  auto& stripe = dynamic_cast<StripeSelectorLayer&>(*stripeLayer);
  // The integer and truncated sliders keep to their ends as well: the smallest int and NaN show 0,
  // while 100000 stripes show 500 and a strength of 1e30 shows 200.
  stripe.stripeCount = std::numeric_limits<std::int32_t>::min();
  stripe.strength = kNaN;
  Open(stripe);
  EXPECT_EQ(Slider(stripe, 1064)->value(), 0);
  EXPECT_EQ(Slider(stripe, 1067)->value(), 0);
  stripe.strength = 1e30f;
  stripe.stripeCount = 100000;
  stripe.editor->SetLayer();
  EXPECT_EQ(Slider(stripe, 1064)->value(), 500);
  EXPECT_EQ(Slider(stripe, 1067)->value(), 200);
}

// ---- Noise boxes ----

TEST_F(LayerEditorTest, NoiseBoxesKeepAnyIntegerOnlyTheArrowsKeepToTheirRanges) {
  Layer* layer = Make("noise");
  auto& noise = dynamic_cast<NoiseSelectorLayer&>(*layer);
  noise.noise.seed = 100000;
  noise.noise.firstOctave = 2;
  noise.noise.octaveCount = 5;
  Open(noise);
  auto* seed = Control<IntegerBox>(noise.editor, 1002);
  auto* first = Control<IntegerBox>(noise.editor, 1003);
  auto* count = Control<IntegerBox>(noise.editor, 1004);
  EXPECT_EQ(seed->text(), "100000");
  EXPECT_EQ(first->text(), "2");
  EXPECT_EQ(count->text(), "5");
  EXPECT_EQ(seed->property("spinId").toInt(), 1028);
  EXPECT_EQ(first->property("spinId").toInt(), 1005);
  EXPECT_EQ(count->property("spinId").toInt(), 1006);
  noise.editor->ApplyToLayer();
  EXPECT_EQ(noise.noise.seed, 100000) << "a library seed applies unchanged";

  // The arrows step from the number taken into their range and stay in it.
  struct Step {
    IntegerBox* box;
    const char* from;
    int steps;
    const char* to;
  };
  // The number is limited first and stepped second. "100000" down by one becomes 65535 and then
  // 65534; "12abc" reads as 12, is limited to 9 and steps down two to 7; an empty box reads as 0,
  // is raised to 1 and steps to 2.
  const Step steps[] = {
      {seed, "100000", 1, "65535"}, {seed, "100000", -1, "65534"}, {seed, "-7", -1, "0"},
      {seed, "41", 1, "42"},        {first, "9", 1, "9"},          {first, "1", -1, "1"},
      {first, "0", 1, "2"},         {count, "12abc", -2, "7"},     {count, "", 1, "2"}};
  for (const Step& s : steps) {
    s.box->SetText(s.from);
    s.box->stepBy(s.steps);
    EXPECT_EQ(s.box->text(), s.to) << s.from << " by " << s.steps;
  }

  // Boxes read as signed integers, 0 without a number; -1 is the seed 2^32 - 1.
  seed->SetText("-1");
  first->SetText("x");
  count->SetText(" 3 octaves");
  noise.editor->ApplyToLayer();
  EXPECT_EQ(noise.noise.seed, -1);
  EXPECT_EQ(noise.noise.firstOctave, 0);
  EXPECT_EQ(noise.noise.octaveCount, 3);
  ExpectGridMade(noise);  // generated again

  // A seed of 0 takes one from the clock, which the box then shows.
  seed->SetText("0");
  // The apply replaces the 0 in the layer only; SetLayer is what carries the new seed back into
  // the box.
  noise.editor->ApplyToLayer();
  noise.editor->SetLayer();
  EXPECT_NE(noise.noise.seed, 0);
  EXPECT_EQ(seed->text(), QString::number(noise.noise.seed));
}

// ---- Transform boxes ----

TEST_F(LayerEditorTest, TransformBoxesWriteTwoDecimalsAndReadLeadingNumbers) {
  Layer* layer = Make("transform");
  auto& transform = dynamic_cast<TransformLayer&>(*layer);
  transform.translationX = 10.5f;
  transform.translationY = -3.0f;
  transform.rotation = 90.0f;
  transform.scaleX = 0.25f;
  transform.scaleY = 2.0f;
  Open(transform);
  const int ids[] = {1114, 1115, 1136, 1120, 1121};
  const char* shown[] = {"10.50", "-3.00", "90.00", "0.25", "2.00"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Control<QLineEdit>(transform.editor, ids[i])->text(), shown[i]) << ids[i];
  }
  struct Case {
    const char* text;
    float value;
  };
  // Reading skips leading spaces and stops at the first character that cannot continue the number,
  // so "7,5" gives 7. Text without a number gives 0, and so does 1e39, which is too large for a
  // float.
  const Case cases[] = {{"12.75", 12.75f}, {"  -4.5e1 turns", -45.0f},
                        {"abc", 0.0f},     {"", 0.0f},
                        {"1e39", 0.0f},    {"7,5", 7.0f}};
  for (const Case& c : cases) {
    // Only this box changes, and the last case leaves 7 in it, which the matrix check below relies
    // on.
    Control<QLineEdit>(transform.editor, 1114)->setText(c.text);
    transform.editor->ApplyToLayer();
    EXPECT_EQ(transform.translationX, c.value) << c.text;
  }
  // The matrix is built from the applied values: texel (0, 0) is moved by (7, -3), turned by 90
  // degrees to (3, 7) and scaled by (0.25, 2).
  EXPECT_EQ(transform.rotation, 90.0f);
  // Row 3 holds where texel (0, 0) lands: 3 x 0.25 and 7 x 2. The comparison is approximate
  // because the matrix goes through the sine and cosine of 90 degrees in floats.
  EXPECT_NEAR(transform.matrix(3, 0), 0.75f, 1e-5f);
  EXPECT_NEAR(transform.matrix(3, 1), 14.0f, 1e-5f);

  // A new transform's window starts from its initial texts, then shows the layer's values.
  Layer* fresh = Make("transform");
  Open(*fresh);
  EXPECT_EQ(Control<QLineEdit>(fresh->editor, 1114)->text(), "0.00");
  EXPECT_EQ(Control<QLineEdit>(fresh->editor, 1120)->text(), "1.00");
}

// ---- A comma locale ----

class CommaLocale {
 public:
  // The name is copied into a string because the buffer setlocale returns may be overwritten by
  // the next call.
  CommaLocale() : saved_(std::setlocale(LC_ALL, nullptr)) {
    active_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    // Done only when setlocale has found the locale, since constructing a std::locale from an
    // unknown name throws.
    if (active_) std::locale::global(std::locale("de_DE.UTF-8"));
  }
  ~CommaLocale() {
    std::setlocale(LC_ALL, saved_.c_str());
    std::locale::global(std::locale::classic());
  }
  bool active() const { return active_; }

 private:
  std::string saved_;
  bool active_ = false;
};

// Numbers in the windows must use a point whatever the locale. On the way back, a reader that
// followed the locale would stop at the point in "10.50" and apply 10, which the exact comparisons
// after accept() would catch.
TEST_F(LayerEditorTest, LabelsAndBoxesReadTheSameUnderACommaLocale) {
  CommaLocale comma;
  if (!comma.active()) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.2f", 10.5);
  // Confirms that the comma locale is really in force; otherwise the checks below would prove
  // nothing.
  ASSERT_STREQ(probe, "10,50") << "the locale writes decimal commas";

  Layer* layer = Make("adjust");
  auto& adjust = dynamic_cast<ColorAdjustLayer&>(*layer);
  adjust.brightness = 0.35f;
  Open(adjust);
  EXPECT_EQ(Label(adjust, 1134), "0.35");
  adjust.editor->accept();
  EXPECT_EQ(adjust.brightness, 7 * 0.05f);

  Layer* moved = Make("transform");
  auto& transform = dynamic_cast<TransformLayer&>(*moved);
  transform.translationX = 10.5f;
  transform.scaleY = 0.75f;
  Open(transform);
  EXPECT_EQ(Control<QLineEdit>(transform.editor, 1114)->text(), "10.50");
  EXPECT_EQ(Control<QLineEdit>(transform.editor, 1121)->text(), "0.75");
  transform.editor->accept();
  EXPECT_EQ(transform.translationX, 10.5f);
  EXPECT_EQ(transform.scaleY, 0.75f);
}

}  // namespace
