#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include "layers/LayerFile.h"
#include "layers/LayerProof.h"
#include "layers/dialogs/LayerSelectionDialog.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/RecordingBackend.h"
#include "tests/layers/dialogs/LayerDialogsTestSupport.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// The chain of editors over a tree: root > noise selector (black; colour adjust > white), with
// the level's preview on a recording device.
class LayerChainTest : public testing::Test {
 protected:
  LayerChainTest() {
    auto noise = std::make_unique<NoiseSelectorLayer>();
    noise->lowThreshold = 0.2f;
    noise->highThreshold = 0.9f;
    noise->noise.seed = 77;
    noise->noise.firstOctave = 1;
    noise->noise.octaveCount = 3;
    noise->GenerateNoise();
    noise->child1 = Plain(0xFF000000u);
    auto adjust = std::make_unique<ColorAdjustLayer>();
    adjust->saturation = adjust->contrast = adjust->brightness = 1.0f;
    adjust->child1 = Plain(0xFFFFFFFFu);
    noise->child2 = std::move(adjust);
    root.child1 = std::move(noise);
  }
  void SetUp() override {
    device = gfx::Device::Create(std::make_unique<gfx::RecordingBackend>(64, 64), {}).value();
    ASSERT_TRUE(proof.Create(device.get()).ok());
    proof.SetRoot(&root);
    // The preview shows something else (the noise generator's layer) until a Proof.
    proof.ShowLayer(elsewhere.get());
  }
  void TearDown() override {
    DropLayerWindows();
    proof.Release();
  }

  NoiseSelectorLayer& Noise() { return dynamic_cast<NoiseSelectorLayer&>(*root.child1); }
  ColorAdjustLayer& Adjust() { return dynamic_cast<ColorAdjustLayer&>(*Noise().child2); }
  static void Click(QWidget* window, int id) {
    QPushButton* button = Control<QPushButton>(window, id);
    ASSERT_NE(button, nullptr) << id;
    button->click();
  }
  // The layer windows on the screen.
  static int VisibleLayerWindows() {
    int visible = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      visible += widget->isVisible() && (dynamic_cast<LayerEditorWindow*>(widget) != nullptr ||
                                         dynamic_cast<LayerSelectionDialog*>(widget) != nullptr);
    }
    return visible;
  }
  // The preview's staging pixel at (x, y).
  std::uint32_t PreviewAt(int x, int y) const {
    const auto& bytes = proof.StagingTexture()->Pixels().levels.front().bytes;
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, bytes.data() + (static_cast<std::size_t>(y) * LayerProof::kSide + x) * 4,
                4);
    return pixel;
  }
  // The preview shows the root's child1 as it samples now.
  void ExpectPreviewOfTheTree() {
    EXPECT_EQ(proof.Shown(), root.child1.get());
    root.child1->PrepareSampling();
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{137, 64}, std::pair{511, 511},
                               std::pair{300, 2}, std::pair{45, 400}}) {
      EXPECT_EQ(PreviewAt(x, y), root.child1->Sample(x, y)) << x << "," << y;
    }
  }

  TempDir dir;
  sys::ScopedCurrentPath inDir{dir.path()};
  TestHost host;
  DialogLayerUi ui{host};
  ScopedLayerUi installed{ui};
  ShadowLayer root{TerrainLink{}};
  std::unique_ptr<Layer> elsewhere = Plain(0xFF00FF00u);
  std::unique_ptr<gfx::Device> device;
  LayerProof proof;
};

TEST_F(LayerChainTest, EditorsHideForTheirChildrenAndComeBackRefreshed) {
  root.Edit(nullptr);
  LayerEditorWindow* rootEditor = root.editor;
  ASSERT_NE(rootEditor, nullptr);
  EXPECT_EQ(Control<QPushButton>(rootEditor, 1046)->text(), "(Noise selector)");

  // Edit hides the root's editor and opens the child's.
  Click(rootEditor, 1048);
  EXPECT_FALSE(rootEditor->isVisible());
  ASSERT_NE(Noise().editor, nullptr);
  EXPECT_TRUE(Noise().editor->isVisible());
  EXPECT_EQ(ui.script.events.back(), "open (Noise selector) parent (Shadow layer)");
  LayerEditorWindow* noiseEditor = Noise().editor;

  // And again, two levels down: one window of the chain shows at a time.
  Click(noiseEditor, 1049);
  ASSERT_NE(Adjust().editor, nullptr);
  LayerEditorWindow* adjustEditor = Adjust().editor;
  EXPECT_FALSE(noiseEditor->isVisible());
  EXPECT_TRUE(adjustEditor->isVisible());
  EXPECT_EQ(VisibleLayerWindows(), 1);

  // Proof deep down applies this editor and shows the whole tree below the root.
  Control<QSlider>(adjustEditor, 1132)->setValue(10);
  Click(adjustEditor, 1065);
  EXPECT_EQ(Adjust().brightness, 10 * 0.05f);
  ExpectPreviewOfTheTree();

  // The plain colour's chooser, then the editor that asked comes back with the new colour.
  ui.script.colors = {0x123456u};
  Click(adjustEditor, 1048);
  EXPECT_EQ(dynamic_cast<PlainColorLayer&>(*Adjust().child1).color, 0xFF123456u);
  EXPECT_TRUE(adjustEditor->isVisible());
  EXPECT_EQ(ui.script.events.back(), "show (Color adjust)");

  // Closing the child brings the parent back, refreshed from its layer.
  Noise().lowThreshold = 0.3f;
  Click(adjustEditor, 2);
  EXPECT_EQ(Adjust().editor, nullptr);
  EXPECT_EQ(Adjust().brightness, 10 * 0.05f) << "what Proof applied stays";
  EXPECT_TRUE(noiseEditor->isVisible());
  EXPECT_EQ(Control<QSlider>(noiseEditor, 1058)->value(), 30);
  EXPECT_EQ(ui.script.events.back(), "show (Noise selector)");

  // A child button: the selection dialog replaces the child, and the editor shows its name.
  Click(noiseEditor, 1046);
  EXPECT_FALSE(noiseEditor->isVisible());
  auto* selection = OpenWindow<LayerSelectionDialog>("LayerSelectionDialog");
  ASSERT_NE(selection, nullptr);
  EXPECT_EQ(VisibleLayerWindows(), 1);
  QListWidget* kinds = Control<QListWidget>(selection, 1038);
  QTest::mouseClick(kinds->viewport(), Qt::LeftButton, {},
                    kinds->visualItemRect(kinds->item(5)).center());
  Click(selection, 1);
  EXPECT_EQ(Noise().child1->Keyword(), "stripe");
  EXPECT_TRUE(noiseEditor->isVisible());
  EXPECT_EQ(Control<QPushButton>(noiseEditor, 1046)->text(), "(Stripe selector)");

  // OK: the root's editor comes back; its close ends the tool window.
  Control<QLineEdit>(noiseEditor, 1062)->setText("Dunes");
  Click(noiseEditor, 1);
  EXPECT_EQ(Noise().name, "Dunes");
  EXPECT_TRUE(rootEditor->isVisible());
  EXPECT_EQ(Control<QPushButton>(rootEditor, 1046)->text(), "Dunes");
  EXPECT_EQ(host.toolWindowsClosed, 0);
  Click(rootEditor, 2);
  EXPECT_EQ(root.editor, nullptr);
  EXPECT_EQ(host.toolWindowsClosed, 1);
  EXPECT_FALSE(LayerWindowsOpen());
  EXPECT_EQ(VisibleLayerWindows(), 0);
}

TEST_F(LayerChainTest, ProofInTheRootsEditorShowsItsChild) {
  root.Edit(nullptr);
  Control<QSlider>(root.editor, 1064)->setValue(3);
  Click(root.editor, 1065);
  EXPECT_EQ(root.ambient, 3 * 0.05f);
  ExpectPreviewOfTheTree();
}

TEST_F(LayerChainTest, EveryWayOfClosingIsCancelOrOk) {
  struct Way {
    const char* name;
    std::function<void(LayerEditorWindow*)> close;
    bool applies;
  };
  const Way ways[] = {
      {"OK", [](LayerEditorWindow* w) { Click(w, 1); }, true},
      {"Enter", [](LayerEditorWindow* w) { QTest::keyClick(w, Qt::Key_Return); }, true},
      {"Cancel", [](LayerEditorWindow* w) { Click(w, 2); }, false},
      {"Esc", [](LayerEditorWindow* w) { QTest::keyClick(w, Qt::Key_Escape); }, false},
      {"close box", [](LayerEditorWindow* w) { w->close(); }, false},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    root.Edit(nullptr);
    Click(root.editor, 1048);
    LayerEditorWindow* editor = Noise().editor;
    ASSERT_NE(editor, nullptr);
    Noise().lowThreshold = 0.5f;
    Control<QSlider>(editor, 1058)->setValue(10);
    way.close(editor);
    EXPECT_EQ(Noise().editor, nullptr);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(Noise().lowThreshold, way.applies ? 10 * 0.01f : 0.5f);
    ASSERT_NE(root.editor, nullptr);
    EXPECT_TRUE(root.editor->isVisible()) << "the parent comes back";
    const int closed = host.toolWindowsClosed;
    way.close(root.editor);
    EXPECT_EQ(root.editor, nullptr);
    EXPECT_EQ(host.toolWindowsClosed, closed + 1) << "the root's close ends the tool window";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(LayerChainTest, CloseLayerWindowsCancelsTheWholeChain) {
  root.Edit(nullptr);
  Click(root.editor, 1048);
  Control<QSlider>(Noise().editor, 1058)->setValue(70);
  Click(Noise().editor, 1047);
  ASSERT_NE(OpenWindow<LayerSelectionDialog>("LayerSelectionDialog"), nullptr);
  ui.script.events.clear();
  EXPECT_TRUE(CloseLayerWindows());
  EXPECT_EQ(ui.script.events,
            (std::vector<std::string>{"show (Noise selector)", "show (Shadow layer)"}));
  EXPECT_EQ(root.editor, nullptr);
  EXPECT_EQ(Noise().editor, nullptr);
  EXPECT_EQ(Noise().lowThreshold, 0.2f) << "closed as Cancel";
  EXPECT_EQ(host.toolWindowsClosed, 1);
  EXPECT_EQ(VisibleLayerWindows(), 0);
  EXPECT_FALSE(CloseLayerWindows());
}

TEST_F(LayerChainTest, SaveWritesTheLibraryFileAndTheNameBoxShowsTheSavedName) {
  root.Edit(nullptr);
  Click(root.editor, 1048);
  LayerEditorWindow* editor = Noise().editor;
  auto* name = Control<QLineEdit>(editor, 1062);
  ASSERT_EQ(name->text(), "");

  // An empty name: Yes names it "NoName", and OK keeps that name.
  Control<QSlider>(editor, 1058)->setValue(40);
  ui.script.answers = {true};
  Click(editor, 1063);
  EXPECT_EQ(ui.script.events.back(), "ask Warning: Layer has no name.\n\nName it 'NoName'?");
  const std::string saved = TempDir::Read(dir.path() / "library" / "NoName.txt");
  EXPECT_TRUE(saved.starts_with("layer.1.0\r\nnoise\r\nNoName\r\n0.4\r\n0.9\r\n77\r\n")) << saved;
  EXPECT_EQ(name->text(), "NoName");

  // Characters a file name cannot hold: Yes replaces them, and the box shows the new name.
  name->setText("a/b:c");
  ui.script.answers = {true};
  Click(editor, 1063);
  EXPECT_TRUE(fs::exists(dir.path() / "library" / "a_b_c.txt"));
  EXPECT_EQ(name->text(), "a_b_c");

  // No saves nothing and keeps the name typed.
  name->setText("x?y");
  ui.script.answers = {false};
  Click(editor, 1063);
  EXPECT_FALSE(fs::exists(dir.path() / "library" / "x?y.txt"));
  EXPECT_FALSE(fs::exists(dir.path() / "library" / "x_y.txt"));
  EXPECT_EQ(name->text(), "x?y");

  name->setText("a/b:c");
  ui.script.answers = {true};
  Click(editor, 1063);
  Click(editor, 1);
  EXPECT_EQ(Noise().name, "a_b_c") << "OK keeps the saved name";

  // The saved layer reads back as the tree it was.
  auto read = ReadLibraryFile(dir.path() / "library" / "a_b_c.txt", TerrainLink{});
  ASSERT_TRUE(read.ok()) << read.reason();
  EXPECT_EQ((*read)->GetDisplayName(), "a_b_c");
  EXPECT_EQ((*read)->child2->Keyword(), "adjust");
}

}  // namespace
