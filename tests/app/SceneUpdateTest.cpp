#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "app/IdlePass.h"
#include "app/Ui.h"
#include "app/frame/CommandIds.h"
#include "platform/input/KeyCodes.h"
#include "platform/system/Clock.h"
#include "platform/system/Log.h"
#include "tests/app/SceneFixture.h"

namespace {

namespace key = input::key;

constexpr float kHalfPi = 1.5707964f;

using SceneCameraTest = SceneFixture;

// ---- Camera ----

struct SpeedCase {
  const char* name;
  bool mouseLook;
  std::uint8_t key;
  std::uint8_t shift;  // 0: none
  float dx, dy, dz;    // after one second, heading +z (yaw pi/2), pitch 0.5
};

class SceneSpeedTest : public SceneFixture, public testing::WithParamInterface<SpeedCase> {};

TEST_P(SceneSpeedTest, OneSecondOfAKeyMovesTheCamera) {
  const SpeedCase& c = GetParam();
  scene->yaw = kHalfPi;
  scene->pitch = 0.5f;
  scene->mouseLook = c.mouseLook;
  scene->cameraPos = {100.0f, 50.0f, 100.0f};
  Down(c.key);
  if (c.shift) Down(c.shift);
  Pass(1000);
  EXPECT_NEAR(scene->cameraPos.x - 100.0f, c.dx, 1e-3f);
  EXPECT_NEAR(scene->cameraPos.y - 50.0f, c.dy, 1e-3f);
  EXPECT_NEAR(scene->cameraPos.z - 100.0f, c.dz, 1e-3f);
}

// Keyboard flying keeps the height; mouse look flies along the view and sideways at half
// speed. Only left Shift slows.
const float kCos = std::cos(0.5f), kSin = std::sin(0.5f);
INSTANTIATE_TEST_SUITE_P(
    Keys, SceneSpeedTest,
    testing::Values(
        SpeedCase{"Forward", false, key::W, 0, 0, 0, 75},
        SpeedCase{"Up", false, key::Up, 0, 0, 0, 75},
        SpeedCase{"Back", false, key::S, 0, 0, 0, -75},
        SpeedCase{"Left", false, key::A, 0, -75, 0, 0},
        SpeedCase{"Right", false, key::Right, 0, 75, 0, 0},
        SpeedCase{"SlowForward", false, key::W, key::LeftShift, 0, 0, 25},
        SpeedCase{"RightShiftDoesNotSlow", false, key::W, key::RightShift, 0, 0, 75},
        SpeedCase{"LookForward", true, key::W, 0, 0, 50 * kSin, 50 * kCos},
        SpeedCase{"LookBackSlow", true, key::Down, key::LeftShift, 0, -10 * kSin, -10 * kCos},
        SpeedCase{"LookLeftHalfSpeed", true, key::A, 0, -25, 0, 0},
        SpeedCase{"LookRightShiftDoesNotSlow", true, key::D, key::RightShift, 25, 0, 0}),
    [](const testing::TestParamInfo<SpeedCase>& info) { return std::string(info.param.name); });

// A movement key held with Ctrl or Alt is part of a shortcut: the camera stays, in keyboard
// flying and in mouse look, whichever key of the pair and with Shift too. Mouse look still
// turns.
struct ShortcutModifiers {
  const char* name;
  std::vector<std::uint8_t> keys;
};

class SceneShortcutKeysTest : public SceneFixture,
                              public testing::WithParamInterface<ShortcutModifiers> {};

TEST_P(SceneShortcutKeysTest, MovementKeysDoNothingWhileCtrlOrAltIsHeld) {
  // The save guard stays shut, so Ctrl+S saves nothing here.
  sys::FakeClock clock(1000);
  sys::ScopedClock scopedClock(clock);
  scene->lastSaveTime = 1000;
  const std::vector<std::uint8_t>& modifiers = GetParam().keys;
  int pointerX = 500;
  Mouse().OnMove(pointerX, 500);
  for (bool look : {false, true}) {
    for (std::uint8_t movement :
         {key::W, key::Up, key::S, key::Down, key::A, key::Left, key::D, key::Right}) {
      SCOPED_TRACE(testing::Message()
                   << (look ? "mouse look, key " : "flying, key ") << static_cast<int>(movement));
      scene->mouseLook = look;
      scene->yaw = kHalfPi;
      scene->pitch = 0.5f;
      scene->cameraPos = {100.0f, 50.0f, 100.0f};
      for (std::uint8_t modifier : modifiers) Down(modifier);
      Down(movement);
      pointerX += 40;
      Mouse().OnMove(pointerX, 500);
      Pass(1000);
      EXPECT_EQ(scene->cameraPos, (math::Vec3{100.0f, 50.0f, 100.0f}));
      if (look) {
        EXPECT_FLOAT_EQ(scene->yaw, kHalfPi - 40 * 0.0025f) << "the mouse still turns";
      }

      // Without the modifiers the key held moves again.
      for (std::uint8_t modifier : modifiers) Up(modifier);
      Pass(1000);
      EXPECT_NE(scene->cameraPos, (math::Vec3{100.0f, 50.0f, 100.0f}));
      Up(movement);
      Pass();
    }
  }
  EXPECT_TRUE(frame.commands.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Modifiers, SceneShortcutKeysTest,
    testing::Values(ShortcutModifiers{"LeftCtrl", {key::LeftControl}},
                    ShortcutModifiers{"RightCtrl", {key::RightControl}},
                    ShortcutModifiers{"LeftAlt", {key::LeftAlt}},
                    ShortcutModifiers{"RightAlt", {key::RightAlt}},
                    ShortcutModifiers{"LeftCtrlLeftShift", {key::LeftControl, key::LeftShift}},
                    ShortcutModifiers{"RightCtrlRightShift", {key::RightControl, key::RightShift}},
                    ShortcutModifiers{"LeftAltLeftShift", {key::LeftAlt, key::LeftShift}}),
    [](const testing::TestParamInfo<ShortcutModifiers>& info) {
      return std::string(info.param.name);
    });

TEST_F(SceneCameraTest, MouseLookTurnsAndClampsThePitch) {
  scene->mouseLook = 1;
  scene->yaw = 1.0f;
  scene->pitch = 0.0f;
  Mouse().OnMove(500, 500);
  Mouse().OnMove(540, 300);  // 40 right, 200 up
  Pass();
  EXPECT_FLOAT_EQ(scene->yaw, 1.0f - 40 * 0.0025f);
  EXPECT_FLOAT_EQ(scene->pitch, 0.5f);

  Mouse().OnMove(540, -2000);
  Pass();
  EXPECT_EQ(scene->pitch, kHalfPi) << "looking straight up at most";
  Mouse().OnMove(540, 5000);
  Pass();
  EXPECT_EQ(scene->pitch, -kHalfPi) << "looking straight down at most";

  // The road tool keeps its pitch; the heading still turns.
  scene->roadTool = 1;
  scene->pitch = -kHalfPi;
  Mouse().OnMove(600, 4000);
  Pass();
  EXPECT_EQ(scene->pitch, -kHalfPi);
  EXPECT_NEAR(scene->yaw, 1.0f - 100 * 0.0025f, 1e-6f);
}

TEST_F(SceneCameraTest, AToolWindowFliesWithKeysEvenInMouseLook) {
  scene->mouseLook = 1;
  scene->toolWindowOpen = 1;
  scene->yaw = kHalfPi;
  scene->cameraPos = {0, 0, 0};
  // Input is silenced while a tool window is open, so the keys are set as a pass would leave
  // them.
  scene->keys[key::W] = 1;
  scene->Update(1000);
  EXPECT_NEAR(scene->cameraPos.z, 75.0f, 1e-3f);
}

TEST_F(SceneCameraTest, FlightEasesToItsTargetAndEndsByItself) {
  scene->cameraPos = {0, 0, 0};
  scene->StartCameraMove(1000.0f, 200.0f, -400.0f);
  EXPECT_TRUE(scene->flightActive);
  EXPECT_EQ(scene->flightT, 0.0f);

  // Half of the flight's time: the easing has covered 1 - 0.5^4 of the way.
  const std::uint32_t half = static_cast<std::uint32_t>(0.5f / 0.00065f);  // 769 ms
  scene->Update(half);
  const float t = static_cast<float>(half) * 0.00065f;
  const float e = 1.0f - std::pow(1.0f - t, 4.0f);
  EXPECT_NEAR(e, 0.9375f, 1e-3f);
  EXPECT_NEAR(scene->cameraPos.x, 1000.0f * e, 1e-2f);
  EXPECT_NEAR(scene->cameraPos.y, 200.0f * e, 1e-2f);
  EXPECT_NEAR(scene->cameraPos.z, -400.0f * e, 1e-2f);
  EXPECT_TRUE(scene->flightActive);

  scene->Update(800);
  EXPECT_FALSE(scene->flightActive);
  EXPECT_EQ(scene->flightT, 1.0f);
  EXPECT_EQ(scene->cameraPos, (math::Vec3{1000.0f, 200.0f, -400.0f}));
}

TEST_F(SceneCameraTest, FlightOverridesTheKeysAndANewOneStartsFromHere) {
  scene->cameraPos = {0, 0, 0};
  scene->StartCameraMove(100.0f, 0.0f, 0.0f);
  Down(key::W);
  Pass(400);
  Up(key::W);
  const math::Vec3 reached = scene->cameraPos;
  const float e = 1.0f - std::pow(1.0f - 400 * 0.00065f, 4.0f);
  EXPECT_NEAR(reached.x, 100.0f * e, 1e-3f) << "the flight's position wins over the keys";

  scene->StartCameraMove(0.0f, 50.0f, 0.0f);
  EXPECT_EQ(scene->flightFrom, reached);
  EXPECT_EQ(scene->flightT, 0.0f);
  EXPECT_EQ(scene->flightTo, (math::Vec3{0.0f, 50.0f, 0.0f}));
}

TEST_F(SceneCameraTest, BookmarksAreStoredWithCtrlAndFlownToOnRelease) {
  scene->cameraPos = {10.0f, 20.0f, 30.0f};
  Down(key::LeftControl);
  Down(key::Digit3);
  Down(key::Digit0);
  Pass();
  EXPECT_EQ(scene->bookmarks[3], (math::Vec3{10.0f, 20.0f, 30.0f}));
  EXPECT_EQ(scene->bookmarks[0], (math::Vec3{10.0f, 20.0f, 30.0f})) << "0 is bookmark 0";
  EXPECT_EQ(scene->bookmarks[1], math::Vec3{});
  // Stored again in every pass while held, also during a flight: the position reached so far.
  scene->StartCameraMove(100.0f, 20.0f, 30.0f);
  Pass(100);
  const math::Vec3 reached = scene->cameraPos;
  EXPECT_GT(reached.x, 10.0f);
  Pass(100);
  EXPECT_EQ(scene->bookmarks[3], reached);
  // Letting go of a digit while Ctrl is held flies nowhere new.
  Up(key::Digit3);
  Up(key::Digit0);
  Pass();
  EXPECT_EQ(scene->flightTo, (math::Vec3{100.0f, 20.0f, 30.0f}));
  Up(key::LeftControl);
  Pass(5000);  // the flight ends
  ASSERT_FALSE(scene->flightActive);

  scene->bookmarks[3] = {7.0f, 8.0f, 9.0f};
  Tap(key::Digit3);
  EXPECT_TRUE(scene->flightActive);
  EXPECT_EQ(scene->flightFrom, (math::Vec3{100.0f, 20.0f, 30.0f}));
  EXPECT_EQ(scene->flightTo, (math::Vec3{7.0f, 8.0f, 9.0f}));
}

TEST_F(SceneCameraTest, BookmarkAtXZeroIsNotFlownTo) {
  scene->cameraPos = {0.0f, 20.0f, 30.0f};
  Down(key::RightControl);
  Down(key::Digit5);
  Pass();
  EXPECT_EQ(scene->bookmarks[5], (math::Vec3{0.0f, 20.0f, 30.0f}));
  Up(key::RightControl);
  Up(key::Digit5);
  Pass();
  scene->cameraPos = {50.0f, 50.0f, 50.0f};
  Tap(key::Digit5);
  EXPECT_FALSE(scene->flightActive);
  Tap(key::Digit7);  // never stored
  EXPECT_FALSE(scene->flightActive);
}

TEST_F(SceneCameraTest, TransformsCloseEveryUpdate) {
  scene->cameraPos = {10.0f, 20.0f, 30.0f};
  scene->yaw = 0.3f;
  scene->pitch = -0.2f;
  scene->fieldOfView = 1.0f;
  scene->worldMatrix = math::Translation(1, 2, 3);
  scene->levelConfig.sunDirection = {3.0f, 0.0f, -4.0f};
  scene->Update(0);
  // The sun stands 10 units along the level's sun direction, 10 pixels (drawn at 32).
  EXPECT_FLOAT_EQ(scene->sky.sunVertex.x, 6.0f);
  EXPECT_FLOAT_EQ(scene->sky.sunVertex.y, 0.0f);
  EXPECT_FLOAT_EQ(scene->sky.sunVertex.z, -8.0f);
  EXPECT_EQ(scene->sky.sunVertex.size, 10.0f);
  const math::Matrix rotation = math::RotationY(0.3f - kHalfPi) * math::RotationX(-0.2f);
  EXPECT_EQ(scene->skyViewMatrix, rotation);
  EXPECT_EQ(scene->viewMatrix, math::Translation(-10.0f, -20.0f, -30.0f) * rotation);
  EXPECT_EQ(scene->projectionMatrix,
            math::PerspectiveFovLH(1.0f, 800.0f / 600.0f, 0.1f, 500000.0f));
  EXPECT_EQ(scene->worldMatrix, math::Identity());
  const gfx::Device& device = *GetDevices()->device;
  EXPECT_EQ(device.GetTransform(gfx::TransformType::View), scene->viewMatrix);
  EXPECT_EQ(device.GetTransform(gfx::TransformType::Projection), scene->projectionMatrix);

  // The camera looks along its heading: a point ahead lies on the view's +z axis.
  const math::Vec3 ahead =
      scene->cameraPos + math::Vec3{std::cos(0.3f) * std::cos(-0.2f), std::sin(-0.2f),
                                    std::sin(0.3f) * std::cos(-0.2f)} *
                             10.0f;
  const math::Vec3 seen = math::TransformCoord(ahead, scene->viewMatrix);
  EXPECT_NEAR(seen.x, 0.0f, 1e-4f);
  EXPECT_NEAR(seen.y, 0.0f, 1e-4f);
  EXPECT_NEAR(seen.z, 10.0f, 1e-4f);
}

TEST_F(SceneCameraTest, ElapsedTimeAddsUpForTheFrameRateLine) {
  scene->fpsTime = 5;
  scene->cursorX = -1;  // also without a cursor in the view
  scene->Update(16);
  scene->Update(17);
  EXPECT_EQ(scene->fpsTime, 38);
}

// ---- Picking ----

using ScenePickTest = SceneFixture;

// A view matrix looking straight down from `eye`, built from exact zeros and ones.
math::Matrix LookingDown(math::Vec3 eye) {
  math::Matrix m;
  m.m[0][0] = 1.0f;
  m.m[1][1] = 0.0f;
  m.m[1][2] = -1.0f;
  m.m[2][1] = 1.0f;
  m.m[2][2] = 0.0f;
  m.m[3][0] = -eye.x;
  m.m[3][1] = -eye.z;
  m.m[3][2] = eye.y;
  return m;
}

TEST_F(ScenePickTest, LookingStraightDownPicksTheCamerasCell) {
  MakeFlatLevel();
  scene->mouseLook = 1;
  scene->pitch = -kHalfPi;
  scene->cameraPos = {101.0f, 80.0f, 57.0f};  // cells 25.25 and 14.25
  Pass(0);
  EXPECT_EQ(scene->cursorX, -1) << "before the first frame puts it at the centre";
  scene->cursorX = 400;
  scene->cursorY = 300;
  scene->Update(0);
  EXPECT_EQ(scene->cursorCellX, 25);
  EXPECT_EQ(scene->cursorCellZ, 14);

  scene->cameraPos = {103.0f, 80.0f, 59.0f};  // 25.75 and 14.75 round up
  scene->Update(0);
  EXPECT_EQ(scene->cursorCellX, 26);
  EXPECT_EQ(scene->cursorCellZ, 15);
}

TEST_F(ScenePickTest, CornerPixelRayMatchesTheHandComputedOne) {
  // Heading -x (yaw pi), level; a 90 degree field of view on the 800 x 600 view gives P11 = 0.75
  // and P22 = 1. The top-left pixel looks through (-1.3333, 1, 1) in view space, which the
  // heading turns into (-1, 1, -1.3333) in the world.
  scene->cameraPos = {5.0f, 6.0f, 7.0f};
  scene->yaw = 3.1415927f;
  scene->pitch = 0.0f;
  scene->fieldOfView = kHalfPi;
  scene->Update(0);
  const EditorScene::CursorPick pick = scene->CursorRay(0, 0);
  EXPECT_NEAR(pick.rayOrigin.x, 5.0f, 1e-4f);
  EXPECT_NEAR(pick.rayOrigin.y, 6.0f, 1e-4f);
  EXPECT_NEAR(pick.rayOrigin.z, 7.0f, 1e-4f);
  EXPECT_NEAR(pick.rayDirection.x, -1.0f, 1e-4f);
  EXPECT_NEAR(pick.rayDirection.y, 1.0f, 1e-4f);
  EXPECT_NEAR(pick.rayDirection.z, -4.0f / 3.0f, 1e-4f);

  // The opposite corner, (800, 600).
  const EditorScene::CursorPick far = scene->CursorRay(800, 600);
  EXPECT_NEAR(far.rayDirection.x, -1.0f, 1e-4f);
  EXPECT_NEAR(far.rayDirection.y, -1.0f, 1e-4f);
  EXPECT_NEAR(far.rayDirection.z, 4.0f / 3.0f, 1e-4f);
}

TEST_F(ScenePickTest, RayThatMissesGivesNoCell) {
  MakeFlatLevel();
  scene->cursorCellX = 3;
  scene->cursorCellZ = 4;
  scene->mouseLook = 1;
  scene->pitch = 0.4f;  // looking up
  scene->cameraPos = {100.0f, 80.0f, 100.0f};
  scene->cursorX = 400;
  scene->cursorY = 300;
  scene->Update(0);
  EXPECT_EQ(scene->cursorCellX, -1);
  EXPECT_EQ(scene->cursorCellZ, -1);
}

TEST_F(ScenePickTest, CursorOutsideTheViewKeepsTheCellButMovesTheCamera) {
  MakeFlatLevel();
  scene->cursorCellX = 3;
  scene->cursorCellZ = 4;
  scene->yaw = kHalfPi;
  window.pointer = {-20, 300};
  Down(key::W);
  Pass(1000);
  EXPECT_EQ(scene->cursorX, -1);
  EXPECT_EQ(scene->cursorCellX, 3);
  EXPECT_EQ(scene->cursorCellZ, 4);
  EXPECT_NEAR(scene->cameraPos.z, 75.0f, 1e-3f);
}

struct MapCase {
  int cursorX, cursorY;
  bool onMap;
  int cellX, cellZ;  // on the 64-cell map
};

class SceneMapPickTest : public SceneFixture, public testing::WithParamInterface<MapCase> {};

TEST_P(SceneMapPickTest, MapCoversPixels10To521WithZUpward) {
  const MapCase& c = GetParam();
  MakeFlatLevel();
  scene->showMap = 1;
  // Looking down from above the terrain, so a pick off the map lands on the ground.
  scene->viewMatrix = LookingDown({128.0f, 100.0f, 128.0f});
  const EditorScene::CursorPick terrain = scene->CursorRay(c.cursorX, c.cursorY);
  float fx = -1.0f;
  float fz = -1.0f;
  ASSERT_TRUE(scene->heightmap.PickCell(terrain.rayOrigin, terrain.rayDirection, &fx, &fz));
  window.pointer = {c.cursorX, c.cursorY};
  Pass(0);
  if (c.onMap) {
    EXPECT_EQ(scene->cursorCellX, c.cellX);
    EXPECT_EQ(scene->cursorCellZ, c.cellZ);
  } else {
    EXPECT_EQ(scene->cursorCellX, static_cast<int>(fx + 0.5f));
    EXPECT_EQ(scene->cursorCellZ, static_cast<int>(fz + 0.5f));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Edges, SceneMapPickTest,
    testing::Values(MapCase{10, 521, true, 0, 0},     // bottom-left pixel: map row 1 of 512
                    MapCase{10, 522, true, 0, 0},     // just below the image: still row 0
                    MapCase{10, 10, false, -1, -1},   // top row: my = 512, off the map
                    MapCase{10, 11, true, 0, 63},     // my = 511
                    MapCase{9, 300, false, -1, -1},   // left of the map
                    MapCase{521, 300, true, 63, 27},  // mx = 511
                    MapCase{522, 300, false, -1, -1}, MapCase{266, 266, true, 32, 32}));

TEST_F(ScenePickTest, MapIsIgnoredInMouseLook) {
  MakeFlatLevel();
  scene->showMap = 1;
  scene->mouseLook = 1;
  scene->pitch = -kHalfPi;
  scene->cameraPos = {101.0f, 80.0f, 57.0f};
  scene->cursorX = 20;  // over the map
  scene->cursorY = 500;
  scene->Update(0);
  EXPECT_EQ(scene->cursorCellX, 25);
  EXPECT_EQ(scene->cursorCellZ, 14);
}

TEST_F(ScenePickTest, QFliesToThePointUnderTheCursor) {
  MakeFlatLevel();
  scene->heightmap.RaiseLowerPoint(10, 20, 1000);                 // 15000 at column 10, row 20
  const math::Matrix view = LookingDown({41.0f, 100.0f, 81.0f});  // cell (10.25, 20.25)
  scene->viewMatrix = view;
  Down(key::Q);
  Pass(0);
  Up(key::Q);
  scene->viewMatrix = view;  // the update built its own from the camera
  Pass(0);
  ASSERT_TRUE(scene->flightActive);
  EXPECT_NEAR(scene->flightTo.x, 41.0f, 1e-3f);
  EXPECT_NEAR(scene->flightTo.z, 81.0f, 1e-3f);
  EXPECT_FLOAT_EQ(scene->flightTo.y, 15000.0f * 0.6f / 256.0f + 40.0f);
}

TEST_F(ScenePickTest, QOnTheFarEdgeReadsTheWrappedSample) {
  MakeFlatLevel();
  scene->heightmap.RaiseLowerPoint(0, 0, 2000);  // only the first sample stands out
  // Straight down onto the map's far corner: the pick lies on column 64, row 64.
  scene->viewMatrix = LookingDown({256.0f, 100.0f, 256.0f});
  Down(key::Q);
  Pass(0);
  Up(key::Q);
  scene->viewMatrix = LookingDown({256.0f, 100.0f, 256.0f});
  Pass(0);
  ASSERT_TRUE(scene->flightActive);
  EXPECT_NEAR(scene->flightTo.x, 256.0f, 1e-3f);
  EXPECT_FLOAT_EQ(scene->flightTo.y, 16000.0f * 0.6f / 256.0f + 40.0f);
}

TEST_F(ScenePickTest, QOnTheMapFliesToTheMapPoint) {
  MakeFlatLevel();
  scene->showMap = 1;
  window.pointer = {10 + 128, 522 - 256};  // a quarter across, half up
  Tap(key::Q, 0);
  ASSERT_TRUE(scene->flightActive);
  EXPECT_EQ(scene->flightTo.x, 64.0f);
  EXPECT_EQ(scene->flightTo.z, 128.0f);
  EXPECT_FLOAT_EQ(scene->flightTo.y, 14000.0f * 0.6f / 256.0f + 40.0f);
}

TEST_F(ScenePickTest, QOnTheTextureMapFollowsTheTiles) {
  MakeFlatLevel();
  scene->showMap = 1;
  scene->editMode = EditMode::Texture;
  scene->colorTexture.SetTileOffsets(2, 3);
  window.pointer = {10 + 128, 522 - 256};  // world (64, 128) on the plain map
  Tap(key::Q, 0);
  ASSERT_TRUE(scene->flightActive);
  // The map shows tilesX x tilesY tiles over the 64-cell (one block) map, from the tile offset.
  const int tilesX = scene->colorTexture.TilesX();
  const int tilesY = scene->colorTexture.TilesY();
  EXPECT_EQ(scene->flightTo.x, static_cast<float>(64 * tilesX + 2 * 256));
  EXPECT_EQ(scene->flightTo.z, static_cast<float>(128 * tilesY + 3 * 256));
  EXPECT_FLOAT_EQ(scene->flightTo.y, 14000.0f * 0.6f / 256.0f + 40.0f);
}

TEST_F(ScenePickTest, KSetsTheWaterLevelToTheGroundUnderTheCursor) {
  MakeFlatLevel();
  scene->water.Init();
  sys::LogCapture log;
  scene->viewMatrix = LookingDown({41.0f, 100.0f, 81.0f});
  Down(key::K);
  Pass(0);
  const float ground = 14000.0f * 0.6f / 256.0f;
  EXPECT_FLOAT_EQ(scene->levelConfig.waterLevel, ground);
  EXPECT_FLOAT_EQ(scene->water.level, ground);
  EXPECT_FLOAT_EQ(scene->water.vertices[2].y, ground) << "the quad is rebuilt at once";
  EXPECT_FLOAT_EQ(scene->minimap.waterLevel, ground) << "the in-game map shows the saved water";
  EXPECT_TRUE(scene->dirty);
  EXPECT_EQ(log.Text(), "fkx=10.25\nfky=20.25\n");

  // A miss logs the two values and changes nothing.
  scene->dirty = 0;
  scene->levelConfig.waterLevel = 3.0f;
  scene->mouseLook = 1;
  scene->pitch = 1.0f;
  scene->cursorX = 400;
  scene->cursorY = 300;
  scene->keys[key::K] = 1;
  scene->Update(0);
  EXPECT_EQ(scene->levelConfig.waterLevel, 3.0f);
  EXPECT_FLOAT_EQ(scene->water.level, ground);
  EXPECT_FALSE(scene->dirty);
  EXPECT_EQ(log.Text(), "fkx=10.25\nfky=20.25\nfkx=-1\nfky=-1\n");
}

TEST_F(ScenePickTest, LTurnsTheSunAlongThePickRay) {
  scene->mouseLook = 1;
  scene->yaw = 0.0f;
  scene->pitch = -0.5f;
  Down(key::L);
  Pass(0);
  EXPECT_FLOAT_EQ(scene->levelConfig.sunDirection[0], std::cos(-0.5f));
  EXPECT_FLOAT_EQ(scene->levelConfig.sunDirection[1], std::sin(-0.5f));
  EXPECT_NEAR(scene->levelConfig.sunDirection[2], 0.0f, 1e-6f);
  EXPECT_TRUE(scene->dirty);
}

// ---- Global keys ----

using SceneKeysTest = SceneFixture;

TEST_F(SceneKeysTest, SpaceTogglesMouseLookUnlessTheRoadToolIsOn) {
  Tap(key::Space);
  EXPECT_TRUE(scene->mouseLook);
  Tap(key::Space);
  EXPECT_FALSE(scene->mouseLook);
  scene->roadTool = 1;
  Tap(key::Space);
  EXPECT_FALSE(scene->mouseLook);
}

TEST_F(SceneKeysTest, EscapeLeavesTheRoadToolThenMouseLookThenTheMap) {
  scene->showMap = 1;
  scene->mouseLook = 1;
  Tap(key::Escape);
  EXPECT_FALSE(scene->mouseLook);
  EXPECT_TRUE(scene->showMap) << "one step per press";
  Tap(key::Escape);
  EXPECT_FALSE(scene->showMap);

  // The road tool restores the saved camera state, then the same press leaves mouse look when
  // that was on before.
  scene->roadTool = 1;
  scene->mouseLook = 1;
  scene->pitch = -kHalfPi;
  scene->savedPitch = 0.25f;
  scene->savedMouseLook = 1;
  scene->showMap = 1;
  Tap(key::Escape);
  EXPECT_FALSE(scene->roadTool);
  EXPECT_EQ(scene->pitch, 0.25f);
  EXPECT_FALSE(scene->mouseLook);
  EXPECT_TRUE(scene->showMap);
}

TEST_F(SceneKeysTest, ViewKeysRunTheFramesCommandsOnRelease) {
  using namespace command;
  const struct {
    std::uint8_t key;
    int command;
  } cases[] = {{key::Tab, ShowMap},
               {key::G, ShowGrid},
               {key::T, ShowDetails},
               {key::M, MinimapPreview},
               {key::O, ShowObjects}};
  for (const auto& c : cases) {
    frame.commands.clear();
    Down(c.key);
    Pass();
    EXPECT_TRUE(frame.commands.empty()) << "not while held";
    Up(c.key);
    Pass();
    EXPECT_EQ(frame.commands, std::vector<int>{c.command});
  }
  // Several keys let go in one pass each run their command, in the bindings' order.
  frame.commands.clear();
  for (std::uint8_t k : {key::O, key::Tab, key::M}) Down(k);
  Pass();
  for (std::uint8_t k : {key::O, key::Tab, key::M}) Up(k);
  Pass();
  EXPECT_EQ(frame.commands, (std::vector<int>{ShowMap, MinimapPreview, ShowObjects}));
}

TEST_F(SceneKeysTest, EOpensTheColourSourceOnlyInTextureMode) {
  Tap(key::E);
  EXPECT_TRUE(frame.commands.empty());
  scene->editMode = EditMode::Texture;
  Down(key::E);
  Pass();
  Up(key::E);
  scene->ReadInput();
  EXPECT_EQ(scene->cursorX, 400);
  scene->Update(16);
  EXPECT_EQ(frame.commands, std::vector<int>{command::ChangeColorSource});
  EXPECT_EQ(scene->cursorX, -1) << "the cursor position is forgotten";
  EXPECT_EQ(scene->cursorY, -1);
}

TEST_F(SceneKeysTest, FTogglesTheFog) {
  Tap(key::F);
  EXPECT_TRUE(scene->fogEnabled);
  Tap(key::F);
  EXPECT_FALSE(scene->fogEnabled);
}

TEST_F(SceneKeysTest, FunctionKeysSwitchTheFramesMode) {
  for (std::uint8_t k : {key::F1, key::F2, key::F3, key::F4}) Tap(k);
  EXPECT_EQ(frame.modes, (std::vector<int>{1, 2, 4, 3}));
}

TEST_F(SceneKeysTest, CtrlOOpensInEveryPassWhileHeldThenOShowsObjects) {
  Down(key::LeftControl);
  Down(key::O);
  Pass();
  Pass();
  EXPECT_EQ(frame.commands, (std::vector<int>{command::FileOpen, command::FileOpen}));
  Up(key::O);
  Pass();
  EXPECT_EQ(frame.commands.back(), command::ShowObjects);
  frame.commands.clear();
  Down(key::N);
  Pass();
  EXPECT_EQ(frame.commands, std::vector<int>{command::FileNew});
}

TEST_F(SceneKeysTest, CtrlSHeldSavesOnceInFiveSecondsAcrossTheClocksWrap) {
  MakeFlatLevel();
  const std::filesystem::path root = folder.path() / "levels";
  scene->editorConfig.rawLevelPath = root.string() + "/";
  scene->editorConfig.levelPath = scene->editorConfig.rawLevelPath;
  scene->editorConfig.ExpandPaths();
  scene->SetLevelName("Level");
  ScriptedUi ui;
  ScopedUi scopedUi(ui);
  sys::FakeClock clock(0xFFFFF000u);  // 4096 ms before the 32-bit clock wraps
  sys::ScopedClock scopedClock(clock);

  Down(key::LeftControl);
  Down(key::S);
  Pass();
  EXPECT_EQ(scene->lastSaveTime, 0xFFFFF000u);
  std::vector<std::uint32_t> stamps{scene->lastSaveTime};
  // Held for eleven seconds of passes across the wrap: a save at the first pass more than five
  // seconds after the one before.
  for (int pass = 0; pass < 110; ++pass) {
    clock.Advance(100);
    Pass(100);
    if (scene->lastSaveTime != stamps.back()) stamps.push_back(scene->lastSaveTime);
  }
  ASSERT_EQ(stamps.size(), 3u) << "one save at the start and one after each five seconds";
  EXPECT_EQ(stamps[1] - stamps[0], 5100u);
  EXPECT_LT(stamps[1], stamps[0]) << "the second save lies after the wrap";
  EXPECT_EQ(stamps[2] - stamps[1], 5100u);
  EXPECT_TRUE(std::filesystem::exists(root / "Level" / "Heightmap.raw"));
}

TEST_F(SceneKeysTest, CtrlSAndCtrlShiftSSaveWithoutMovingTheCamera) {
  MakeFlatLevel();
  ASSERT_TRUE(scene->materialMap.CreateFlat(folder.File("Materialmap.raw"), 64).ok());
  const std::filesystem::path root = folder.path() / "levels";
  scene->editorConfig.rawLevelPath = root.string() + "/";
  scene->editorConfig.levelPath = scene->editorConfig.rawLevelPath;
  scene->editorConfig.ExpandPaths();
  scene->SetLevelName("Level");
  ScriptedUi ui;
  ScopedUi scopedUi(ui);
  sys::FakeClock clock(100000);
  sys::ScopedClock scopedClock(clock);
  scene->yaw = kHalfPi;
  scene->cameraPos = {100.0f, 50.0f, 100.0f};

  // The whole level, then the mode's part five seconds later; each held for a second of passes.
  for (bool shift : {true, false}) {
    SCOPED_TRACE(shift ? "Ctrl+Shift+S" : "Ctrl+S");
    const std::uint32_t before = scene->lastSaveTime;
    Down(key::LeftControl);
    if (shift) Down(key::LeftShift);
    Down(key::S);
    for (int pass = 0; pass < 10; ++pass) Pass(100);
    EXPECT_EQ(scene->lastSaveTime, clock.NowMs()) << "saved";
    EXPECT_NE(scene->lastSaveTime, before);
    EXPECT_EQ(scene->cameraPos, (math::Vec3{100.0f, 50.0f, 100.0f})) << "the camera stayed";
    Up(key::S);
    Up(key::LeftShift);
    Up(key::LeftControl);
    Pass();
    clock.Advance(6000);
  }
  EXPECT_TRUE(std::filesystem::exists(root / "Level" / "Heightmap.raw"));
  for (const Message& m : ui.shown) ADD_FAILURE() << m.caption << ": " << m.text;
}

TEST_F(SceneKeysTest, LevelReplacedByTheKeysIsNotTouchedAgain) {
  // Ctrl+O replaces the level: the frame frees this scene inside the command, and the update
  // must not go on with it (the sanitizer build sees any use of the freed scene).
  std::unique_ptr<EditorScene> replacement;
  frame.onCommand = [&](int id) {
    if (id != command::FileOpen) return;
    replacement = std::make_unique<EditorScene>();
    replacement->frame = &frame;
    engine.SetScene(replacement.get());
    scene.reset();
  };
  Down(key::Tab);
  scene->ReadInput();
  Up(key::Tab);  // a release that the old scene would also act on
  Down(key::LeftControl);
  Down(key::O);
  scene->ReadInput();
  scene->Update(16);
  EXPECT_EQ(scene, nullptr);
  EXPECT_EQ(frame.commands, std::vector<int>{command::FileOpen}) << "nothing after the open";
  EXPECT_EQ(engine.GetScene(), replacement.get());
}

TEST_F(SceneKeysTest, IdlePassDoesNotDrawAfterAReplacingUpdate) {
  std::unique_ptr<EditorScene> replacement;
  frame.onCommand = [&](int id) {
    if (id != command::FileNew) return;
    replacement = std::make_unique<EditorScene>();
    engine.SetScene(replacement.get());
    scene.reset();
  };
  sys::FakeClock clock(1000);
  int active = 1;
  IdlePass pass(engine, clock, active);
  pass.Start();
  Down(key::RightControl);
  Down(key::N);
  pass.Run();
  EXPECT_EQ(scene, nullptr);
  EXPECT_EQ(recording->PresentCount(), 0) << "the pass that replaced the level draws nothing";
  Up(key::N);
  Up(key::RightControl);
  pass.Run();
  EXPECT_EQ(recording->PresentCount(), 1) << "the next pass draws the new level";
}

}  // namespace
