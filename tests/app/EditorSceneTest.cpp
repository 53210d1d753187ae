#include "app/EditorScene.h"

#include <gtest/gtest.h>

#include "platform/system/Clock.h"
#include "tests/render/RenderTestSupport.h"

namespace {

TEST(EditorSceneTest, EveryFieldHasItsValueFromConstruction) {
  EditorScene scene;
  for (std::uint8_t key : scene.keys) EXPECT_EQ(key, 0);
  for (std::uint8_t key : scene.keysPrev) EXPECT_EQ(key, 0);
  for (std::uint8_t button : scene.mouseButtons) EXPECT_EQ(button, 0);
  EXPECT_EQ(scene.mouseDeltaX + scene.mouseDeltaY + scene.mouseWheel, 0);
  EXPECT_EQ(scene.cursorX, -1);
  EXPECT_EQ(scene.cursorY, -1);
  EXPECT_EQ(scene.cursorCellX, -1);
  EXPECT_EQ(scene.cursorCellZ, -1);
  EXPECT_EQ(scene.lastTexelX, -1);
  EXPECT_EQ(scene.editMode, EditMode::Height);
  EXPECT_EQ(scene.showObjects, 1);
  EXPECT_EQ(scene.showMap + scene.mouseLook + scene.toolWindowOpen + scene.minimapPreview +
                scene.roadTool + scene.modalDialogOpen + scene.dirty + scene.loading,
            0);
  EXPECT_EQ(scene.heightShape, 3);
  EXPECT_EQ(scene.heightTool, HeightTool::RaiseLower);
  EXPECT_EQ(scene.materialShape, MaterialBrushShape::Circle);
  EXPECT_FLOAT_EQ(scene.textureOpacity, 0.75f);
  EXPECT_EQ(scene.objectAxis, ObjectAxis::Y);
  EXPECT_EQ(scene.newSize, 512);
  EXPECT_GT(scene.fieldOfView, 0.0f) << "a projection can be built before the settings are read";
  EXPECT_TRUE(scene.levelBase.empty());
  EXPECT_TRUE(scene.pendingTemplate.empty());
  EXPECT_EQ(scene.pendingControlPoint, nullptr);
  EXPECT_EQ(scene.frame, nullptr);
  EXPECT_EQ(scene.PlanterNumber, 25);
  for (const math::Vec3& bookmark : scene.bookmarks) EXPECT_EQ(bookmark, math::Vec3{});
  EXPECT_EQ(scene.editorConfig.fov, EditorConfig().fov);
  EXPECT_EQ(scene.levelConfig.fogColor, LevelConfig().fogColor);
  EXPECT_TRUE(scene.heightNoise.values.empty());
  EXPECT_EQ(scene.colorTexture.SlotsPerSide(), 16);
  EXPECT_TRUE(scene.colorTexture.TextureBrush().kernel.empty());
}

TEST(EditorSceneTest, ModeReadThroughItsReferenceIsTheSceneOwnMode) {
  EditorScene scene;
  EXPECT_EQ(scene.editModeRef, &scene.editMode);
  scene.editMode = EditMode::Object;
  EXPECT_EQ(*scene.editModeRef, EditMode::Object);
}

TEST(EditorSceneTest, UnusedSlotsKeepTheirDefaults) {
  EditorScene editor;
  Scene& scene = editor;
  EXPECT_EQ(scene.Reserved(), 0);
  EXPECT_EQ(scene.MsgProc(nullptr, 0x0010, 0, 0), 0);
  EXPECT_EQ(scene.Release(), 0);
}

TEST(EditorSceneTest, DrawsNothingWithoutADevice) {
  EditorScene scene;
  EXPECT_EQ(scene.devices, nullptr);
  EXPECT_EQ(scene.Render(), 0);
}

using EditorSceneDrawTest = RecordingEngineTest;

TEST_F(EditorSceneDrawTest, SceneDrawsTheClearedViewAndPresents) {
  EditorScene scene;
  EXPECT_EQ(scene.devices, GetDevices());
  scene.Render();
  ASSERT_EQ(recording->Clears().size(), 2u);
  EXPECT_EQ(recording->Clears()[0].clear.flags, gfx::ClearFlags::ZBuffer);
  EXPECT_EQ(recording->Clears()[0].clear.z, 1.0f);
  EXPECT_EQ(recording->Clears()[1].clear.flags, gfx::ClearFlags::Target);
  EXPECT_EQ(recording->Clears()[1].clear.color, 0x00000000u);
  EXPECT_EQ(recording->PresentCount(), 1);
  EXPECT_FALSE(GetDevices()->device->InScene());
  EXPECT_TRUE(GetDevices()->device->Errors().empty());
}

// Notes the device steps around a recovery.
class RecoveringScene : public EditorScene {
 public:
  void InvalidateDeviceObjects() override { steps.push_back("invalidate"); }
  void RestoreDeviceObjects() override { steps.push_back("restore"); }
  std::vector<std::string> steps;
};

TEST_F(EditorSceneDrawTest, LostDeviceIsWaitedForAndResetAroundTheScenesSteps) {
  sys::FakeClock clock;
  sys::ScopedClock scopedClock(clock);
  RecoveringScene scene;
  window.size = {500, 400};
  engine.OnResize();  // the parameters of every later reset
  recording->LoseContextAtNextPresent();
  recording->SetLostPolls(3);
  const int resets = recording->ResetCount();
  scene.Render();
  EXPECT_EQ(scene.steps, (std::vector<std::string>{"invalidate", "restore"}));
  EXPECT_EQ(clock.Sleeps(), (std::vector<std::uint32_t>{100, 100, 100}));
  EXPECT_EQ(recording->ResetCount(), resets + 1);
  EXPECT_EQ(GetDevices()->device->TestCooperativeLevel(), gfx::DeviceStatus::Ok);
  EXPECT_EQ(GetDevices()->device->BackBufferWidth(), 500);

  // The next frame draws again.
  scene.Render();
  EXPECT_EQ(recording->PresentCount(), 2);
}

}  // namespace
