#include "render/Engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gfx/RecordingBackend.h"
#include "platform/system/Log.h"
#include "tests/render/FakeRenderWindow.h"

namespace {

// A scene that notes the device calls it receives, with the number of device resets done when
// each came.
class DeviceCallScene : public Scene {
 public:
  explicit DeviceCallScene(gfx::RecordingBackend*& backend) : backend_(backend) {}
  void InvalidateDeviceObjects() override { calls.push_back(Note("invalidate")); }
  void RestoreDeviceObjects() override { calls.push_back(Note("restore")); }

  std::vector<std::string> calls;

 private:
  std::string Note(const char* what) {
    return std::string(what) + "@" + std::to_string(backend_ ? backend_->ResetCount() : -1);
  }
  gfx::RecordingBackend*& backend_;
};

class EngineTest : public testing::Test {
 protected:
  void Create() {
    auto backend = std::make_unique<gfx::RecordingBackend>(window.size.width, window.size.height);
    recording = backend.get();
    sys::Status created = engine.Create(window, std::move(backend));
    ASSERT_TRUE(created.ok()) << created.reason();
  }

  FakeRenderWindow window;
  gfx::RecordingBackend* recording = nullptr;
  Engine engine;
  DeviceCallScene scene{recording};
};

TEST_F(EngineTest, NothingBeforeCreate) {
  EXPECT_EQ(GetEngine(), nullptr);
  EXPECT_EQ(GetDevices(), nullptr);
  engine.OnResize();
  engine.OnSetCursor();
  EXPECT_FALSE(window.cursor.has_value());
}

TEST_F(EngineTest, CreateMakesTheDevicesAtTheWindowSize) {
  window.size = {1024, 700};
  Create();
  EXPECT_EQ(GetEngine(), &engine);
  EngineDevices* devices = GetDevices();
  ASSERT_NE(devices, nullptr);
  ASSERT_NE(devices->device, nullptr);
  EXPECT_NE(devices->keyboard, nullptr);
  EXPECT_NE(devices->mouse, nullptr);
  EXPECT_EQ(devices->width, 1024);
  EXPECT_EQ(devices->height, 700);
  EXPECT_EQ(devices->device->BackBufferWidth(), 1024);
  EXPECT_TRUE(devices->device->HasDepthBuffer());
  EXPECT_EQ(engine.GetRenderWindow(), &window);
  EXPECT_EQ(engine.GetScene(), nullptr);
}

TEST_F(EngineTest, CreateWithoutABackendFailsWithNoDevice) {
  sys::Status created = engine.Create(window, nullptr);
  ASSERT_FALSE(created.ok());
  EXPECT_FALSE(created.reason().empty());
  ASSERT_NE(GetDevices(), nullptr);
  EXPECT_EQ(GetDevices()->device, nullptr);
  // A resize only records the size when there is no device.
  window.size = {640, 480};
  engine.SetScene(&scene);
  engine.OnResize();
  EXPECT_EQ(GetDevices()->width, 640);
  EXPECT_TRUE(scene.calls.empty());
}

TEST_F(EngineTest, ResizeResetsTheDeviceAroundTheScenesSteps) {
  Create();
  engine.SetScene(&scene);
  window.size = {1280, 900};
  engine.OnResize();
  EXPECT_EQ(scene.calls, (std::vector<std::string>{"invalidate@1", "restore@2"}));
  EXPECT_EQ(GetDevices()->width, 1280);
  EXPECT_EQ(GetDevices()->height, 900);
  EXPECT_EQ(GetDevices()->device->BackBufferWidth(), 1280);
  EXPECT_EQ(GetDevices()->device->BackBufferHeight(), 900);
  EXPECT_EQ(engine.GetPresentParameters().backBufferWidth, 1280);

  // The same size again still goes through all three steps.
  scene.calls.clear();
  engine.OnResize();
  EXPECT_EQ(scene.calls, (std::vector<std::string>{"invalidate@2", "restore@3"}));
}

TEST_F(EngineTest, ResizeWithoutASceneResetsOnly) {
  Create();
  window.size = {300, 200};
  engine.OnResize();
  EXPECT_EQ(recording->ResetCount(), 2);
  EXPECT_EQ(GetDevices()->device->BackBufferWidth(), 300);
  EXPECT_TRUE(scene.calls.empty());
}

TEST_F(EngineTest, FailedResetRecreatesNothingAndIsLogged) {
  Create();
  engine.SetScene(&scene);
  GetDevices()->device->OnContextLost();
  sys::LogCapture log;
  engine.OnResize();
  EXPECT_EQ(scene.calls, (std::vector<std::string>{"invalidate@1"}));
  EXPECT_NE(log.Text().find("Device reset failed: "), std::string::npos);
}

struct CursorCase {
  const char* name;
  bool withScene;
  bool active;
  bool toolWindowOpen;
  std::optional<CursorShape> expected;
};

class EngineCursorTest : public EngineTest, public testing::WithParamInterface<CursorCase> {};

TEST_P(EngineCursorTest, CursorRule) {
  const CursorCase& c = GetParam();
  Create();
  bool active = c.active;
  bool toolWindow = c.toolWindowOpen;
  engine.SetHost({[&] { return active; }, [&](Scene&) { return toolWindow; }, nullptr});
  if (c.withScene) engine.SetScene(&scene);
  engine.OnSetCursor();
  EXPECT_EQ(window.cursor, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EngineCursorTest,
    testing::Values(CursorCase{"NoSceneLeavesItAlone", false, true, false, std::nullopt},
                    CursorCase{"InUseHidesIt", true, true, false, CursorShape::Hidden},
                    CursorCase{"ToolWindowShowsTheArrow", true, true, true, CursorShape::Arrow},
                    CursorCase{"InactiveShowsTheArrow", true, false, false, CursorShape::Arrow},
                    CursorCase{"InactiveWithToolWindow", true, false, true, CursorShape::Arrow}),
    [](const testing::TestParamInfo<CursorCase>& info) { return std::string(info.param.name); });

TEST_F(EngineTest, DestroyReleasesTheDevicesForgetsWindowAndSceneAndAsksToQuitWithZero) {
  Create();
  engine.SetScene(&scene);
  std::vector<int> quits;
  engine.SetHost({nullptr, nullptr, [&](int code) { quits.push_back(code); }});
  engine.OnDestroy();
  EXPECT_EQ(GetDevices(), nullptr);
  EXPECT_EQ(quits, std::vector<int>{0});
  // The window is going and the scene is no longer driven: the engine keeps neither.
  EXPECT_EQ(engine.GetRenderWindow(), nullptr);
  EXPECT_EQ(engine.GetScene(), nullptr);
  // Late events of the closing application change nothing and reach nothing.
  window.cursor.reset();
  engine.OnResize();
  engine.OnSetCursor();
  EXPECT_TRUE(scene.calls.empty());
  EXPECT_FALSE(window.cursor.has_value());
}

TEST_F(EngineTest, EverySetSceneCountsAsAChange) {
  const std::uint64_t start = engine.SceneChanges();
  engine.SetScene(&scene);
  engine.SetScene(nullptr);
  engine.SetScene(&scene);  // the same address, yet another scene for whoever held the old one
  EXPECT_EQ(engine.SceneChanges(), start + 3);
  EXPECT_EQ(engine.GetScene(), &scene);
}

TEST(EngineLifetimeTest, DestroyedEngineIsNoLongerTheEngine) {
  FakeRenderWindow window;
  {
    Engine engine;
    ASSERT_TRUE(engine.Create(window, std::make_unique<gfx::RecordingBackend>()).ok());
    EXPECT_EQ(GetEngine(), &engine);
  }
  EXPECT_EQ(GetEngine(), nullptr);
  EXPECT_EQ(GetDevices(), nullptr);
}

}  // namespace
