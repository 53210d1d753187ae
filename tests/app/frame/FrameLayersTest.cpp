#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "app/frame/CommandIds.h"
#include "layers/dialogs/LayerEditorDialogs.h"
#include "layers/dialogs/LayerSelectionDialog.h"
#include "platform/input/KeyCodes.h"
#include "tests/app/frame/FrameFixture.h"

namespace {

using namespace command;

// The colour-source editors on the editor's own scene, through the frame's layer interface.
class FrameLayersTest : public FrameFixture {
 protected:
  void TearDown() override {
    frame->CloseToolWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  EditorScene& Scene() { return *frame->scene; }
  LayerEditorWindow* RootEditor() { return Scene().colorSource->editor; }
  template <class T = QPushButton>
  static T* Control(QWidget* window, int id) {
    return window->findChild<T*>(QString::number(id));
  }
  // Escape held in the view's keyboard, as when it closes a window.
  void HoldEscape() {
    GetDevices()->keyboard->SetKey(input::key::Escape, true);
    GetDevices()->keyboard->Read();
  }
  bool EscapeLetGo() {
    const input::KeyboardState keys = GetDevices()->keyboard->Read();
    return keys.cleared && keys.keys[input::key::Escape] == 0;
  }
};

TEST_F(FrameLayersTest, ChangeColorSourceOpensTheRootsEditorAboveTheFrame) {
  frame->OnCommand(ChangeColorSource);
  ASSERT_NE(RootEditor(), nullptr);
  EXPECT_EQ(Scene().toolWindowOpen, 1);
  EXPECT_EQ(RootEditor()->windowTitle(), "Shadow root layer");
  EXPECT_EQ(RootEditor()->parentWidget(), frame.get());
  EXPECT_EQ(Control(RootEditor(), 1046)->text(), "(Default)");
  frame->OnCommand(ChangeColorSource);
  EXPECT_EQ(frame->findChildren<ShadowRootLayerDialog*>().size(), 1u) << "one tool window";

  // Proof shows the tree below the root in the level's preview.
  Scene().layerProof.ShowLayer(Scene().proofLayer.get());
  Control(RootEditor(), 1065)->click();
  EXPECT_EQ(Scene().layerProof.Shown(), Scene().colorSource->child1.get());
}

TEST_F(FrameLayersTest, NewLayersReadTheLevelsTerrain) {
  frame->OnCommand(ChangeColorSource);
  Control(RootEditor(), 1046)->click();
  auto* selection = frame->findChild<LayerSelectionDialog*>();
  ASSERT_NE(selection, nullptr);
  EXPECT_TRUE(selection->isVisible());
  EXPECT_FALSE(RootEditor()->isVisible());
  auto* kinds = Control<QListWidget>(selection, 1038);
  QTest::mouseClick(kinds->viewport(), Qt::LeftButton, {},
                    kinds->visualItemRect(kinds->item(3)).center());
  Control(selection, 1)->click();
  auto* height = dynamic_cast<HeightSelectorLayer*>(Scene().colorSource->child1.get());
  ASSERT_NE(height, nullptr);
  EXPECT_EQ(height->terrain.heightmap, &Scene().heightmap);
  EXPECT_EQ(height->terrain.tileWidth, Scene().LayerTerrain().tileWidth);
  EXPECT_TRUE(RootEditor()->isVisible());
  EXPECT_EQ(Control(RootEditor(), 1046)->text(), "(Height selector)");
}

TEST_F(FrameLayersTest, TheKeyThatClosesTheRootsEditorDoesNotActInTheView) {
  for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
    SCOPED_TRACE(key);
    frame->OnCommand(ChangeColorSource);
    ASSERT_NE(RootEditor(), nullptr);
    HoldEscape();
    QTest::keyClick(RootEditor(), key);
    EXPECT_EQ(RootEditor(), nullptr);
    EXPECT_EQ(Scene().toolWindowOpen, 0);
    EXPECT_TRUE(EscapeLetGo()) << "the view's keys are let go of";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

}  // namespace
