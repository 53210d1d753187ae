// Object mode in scripted passes: picking and selecting, the transform keys, raising, the three
// right-button drags with their status lines, placing each kind of object, disarming, and the
// click after a dialog.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/frame/CommandIds.h"
#include "objects/ConquestNames.h"
#include "objects/render/ObjectRenderer.h"
#include "platform/input/KeyCodes.h"
#include "platform/system/Ascii.h"
#include "platform/system/CRand.h"
#include "platform/system/Log.h"
#include "tests/app/RecordingFrame.h"
#include "tests/app/SceneTestSupport.h"
#include "tests/objects/GameFixture.h"
#include "tests/objects/ObjectsTestSupport.h"
#include "tests/support/RawHeights.h"

namespace {

namespace key = input::key;

// A ramp, so that heights above the ground are tested where the ground is not flat.
int SlopeSample(int x, int z) { return 8000 + 40 * x + 10 * z; }

// A 64-cell level of 256 world units (4 units a cell) on a ramp, the fixture game's templates in
// objects of the test's own, and the frame a recorder. Passes call the mode directly, with a ray
// straight down onto a world point.
class ObjectModeTest : public SceneLevelFixture {
 public:
  // The fixture puts a raw sample of s at height s / 512: the Y scale of 0.5 spreads 256 sample
  // steps over half a unit. World (100, 60) is cell (25, 15), whose sample is 8000 + 1000 + 150 =
  // 9150, so the ground there is at about 17.87. The geometries and the object templates are
  // loaded from the same folder, and the scene gets only pointers to the frame and the object
  // manager, which stay with the fixture.
  void SetUp() override {
    MakeLevel(64);
    const std::string file = folder.Write("ramp.raw", RawHeights(64, SlopeSample)).string();
    ASSERT_TRUE(scene->heightmap.LoadRaw(file).ok());
    scene->heightmap.SetWorldSize(256.0f);
    scene->heightmap.SetYScale(0.5f);
    scene->frame = &frame;
    scene->objectManager = &fresh.objects;
    scene->editMode = EditMode::Object;
    fresh.UseGame(game_fixture::Folder());
    const std::string objects = (game_fixture::Folder() / "Objects").string() + "/";
    fresh.geometries.LoadGeometryTemplates(objects);
    fresh.objects.LoadTemplates(objects);
  }

  // The ground's height at world (x, z).
  float Ground(float x, float z) const { return scene->heightmap.HeightAt(x / 4.0f, z / 4.0f); }

  // The ray starts at 1000, far above the highest point of the ramp (about 22), so it meets the
  // ground directly below and the picked point has the same x and z as the arguments.
  static EditorScene::CursorPick Down(float x, float z) {
    EditorScene::CursorPick pick;
    pick.rayOrigin = {x, 1000.0f, z};
    pick.rayDirection = {0.0f, -1.0f, 0.0f};
    return pick;
  }

  // One pass with these buttons and keys down and this much mouse motion.
  void Step(EditorScene::CursorPick pick, bool left, bool right,
            const std::vector<std::uint8_t>& keys = {}, int dx = 0, int dy = 0, int wheel = 0,
            std::int32_t dt = 16) {
    // The states of the last pass move to the Prev arrays before the new ones are written. The
    // mode tells a press or a release from the difference between the two, so writing the new
    // states first would hide each edge.
    scene->mouseButtonsPrev = scene->mouseButtons;
    scene->mouseButtons = {static_cast<std::uint8_t>(left), static_cast<std::uint8_t>(right), 0};
    scene->keysPrev = scene->keys;
    scene->keys.fill(0);
    for (std::uint8_t code : keys) scene->keys[code] = 1;
    scene->mouseDeltaX = dx;
    scene->mouseDeltaY = dy;
    scene->mouseWheel = wheel;
    // The mode is called directly, without ReadInput, so the arrays and deltas written above are
    // what it sees; no device state can overwrite them.
    scene->UpdateObjectMode(dt, pick);
  }
  // A left click at world (x, z): pressed in one pass, released in the next.
  void Click(float x, float z, const std::vector<std::uint8_t>& keys = {}) {
    // The modifier keys stay down in both passes, so the mode finds Ctrl or Shift held whether it
    // looks at the press or at the release.
    Step(Down(x, z), true, false, keys);
    Step(Down(x, z), false, false, keys);
  }
  // The second pass lets the key go again, so two taps of the same key in a row are two presses
  // and not one long hold.
  void Tap(std::uint8_t code) {
    Step(Down(0, 0), false, false, {code});
    Step(Down(0, 0), false, false);
  }

  // A static object of `name`, `above` over the ground at (x, z), collision built.
  ObjectInstance* Add(const std::string& name, float x, float z, float above = 0.0f) {
    // The list owns the instance through a unique_ptr, so the pointer returned stays good while
    // the list grows and goes bad once the object is deleted.
    auto instance = std::make_unique<ObjectInstance>();
    instance->templateName = name;
    instance->position = {x, Ground(x, z) + above, z};
    // The bounds are in world space, as the tests compare them with the position, so they must be
    // built after the name and the position are set. An object moved by hand later needs this call
    // again.
    instance->UpdateCollision(fresh.objects);
    fresh.objects.staticObjects.push_back(std::move(instance));
    return fresh.objects.staticObjects.back().get();
  }
  // This is the live selection and not a copy: tests assign to it to select without a click. Its
  // pointers own nothing.
  std::vector<ObjectInstance*>& Selection() { return fresh.objects.selection; }

  // The order of these members matters. The conquest manager, the mesh renderer and the object
  // renderer are built from references to parts of fresh, and the object renderer from meshes too,
  // so what they refer to is constructed first and destroyed last.
  FreshObjects fresh;
  ConquestManager conquest{fresh.objects};
  MeshRenderer meshes{fresh.meshes};
  ObjectRenderer renderer{fresh.objects, meshes};
  RecordingFrame frame;
};

// ---- Selection ----

TEST_F(ObjectModeTest, ClicksSelectAndCtrlClicksToggle) {
  ObjectInstance* a = Add("ghost", 100, 100);
  ObjectInstance* b = Add("ghost", 140, 100);
  using Sel = std::vector<ObjectInstance*>;
  // The rows depend on their order, as each starts from the selection the row before it left. A
  // Ctrl-click on bare ground keeps that selection, while a plain click there empties it.
  const struct {
    const char* what;
    float x;
    bool ctrl;
    Sel selection;
    const char* status;  // the next pass's
  } steps[] = {
      {"click a", 100, false, {a}, "Selected : ghost"},
      {"ctrl-click b", 140, true, {a, b}, "Selected multiple objects"},
      {"ctrl-click a again", 100, true, {b}, "Selected : ghost"},
      {"ctrl-click the ground", 180, true, {b}, "Selected : ghost"},
      {"click the ground", 180, false, {}, "No selection"},
  };
  for (const auto& step : steps) {
    if (step.ctrl) {
      Click(step.x, 100, {key::LeftControl});
    } else {
      Click(step.x, 100);
    }
    EXPECT_EQ(Selection(), step.selection) << step.what;
    // The status line is checked after one more idle pass, since that pass writes the text for the
    // new selection. Its ray at (0, 0) is far from both ghosts.
    Step(Down(0, 0), false, false);
    EXPECT_EQ(scene->statusText, step.status) << step.what;
  }
  EXPECT_EQ(scene->cursorCellX, -1) << "no brush footprint in Object mode";
  EXPECT_EQ(scene->dirty, 0) << "selecting changes nothing";
}

TEST_F(ObjectModeTest, KeysSwitchTheTransformOpenPropertiesDeleteAndClone) {
  const struct {
    std::uint8_t key;
    ObjectTransform transform;
    int command;
  } transforms[] = {{key::X, ObjectTransform::Rotate, command::RotateObject},
                    {key::C, ObjectTransform::Scale, command::ScaleObject},
                    {key::Z, ObjectTransform::Move, command::MoveObject}};
  scene->pendingForest = 1;  // armed or not
  // Z comes last so that Move is reached from Scale; a Z that did nothing would leave Scale behind
  // and fail, whatever transform the scene starts with.
  for (const auto& t : transforms) {
    Tap(t.key);
    EXPECT_EQ(scene->objectTransform, t.transform);
    EXPECT_EQ(frame.commands.back(), t.command);
  }
  scene->pendingForest = 0;

  ObjectInstance* a = Add("house", 100, 100);
  Selection() = {a};
  // The transform taps above left their commands in the recorder. They are cleared so that the
  // comparison below can demand exactly one command over both passes of the tap.
  frame.commands.clear();
  Tap(key::Return);
  EXPECT_EQ(frame.commands, std::vector<int>{command::ObjectProperties});
  Tap(key::Insert);
  ASSERT_EQ(fresh.objects.staticObjects.size(), 2u);
  // Cloning moves the selection from the original to the copy. The Delete below therefore removes
  // the copy, and the count goes from two back to one.
  EXPECT_EQ(Selection(), std::vector<ObjectInstance*>{fresh.objects.staticObjects[1].get()});
  // Cloning may have marked the level as changed, so the flag is reset to make the check after
  // Delete speak for the deletion alone.
  scene->dirty = 0;
  Tap(key::Delete);
  EXPECT_EQ(fresh.objects.staticObjects.size(), 1u);
  EXPECT_EQ(scene->dirty, 1);
}

TEST_F(ObjectModeTest, WheelAndPageKeysRaiseTheSelectionAndItsCollision) {
  ObjectInstance* a = Add("ghost", 100, 100);
  ObjectInstance* b = Add("ghost", 120, 100);
  Selection() = {a, b};
  const float y = a->position.y;
  // The wheel rises by a factor of its own motion, with no share of dt: 120 gives about 0.171, or
  // 0.024 with Shift. The page keys go by time: a dt of 100 gives 1.0, or about 0.067 with Shift.
  // Either Shift key will do.
  const struct {
    std::vector<std::uint8_t> keys;
    int wheel;
    std::int32_t dt;
    float rise;
  } cases[] = {{{}, 120, 16, 120 * 0.0014285714f},
               {{key::LeftShift}, 120, 16, 120 * 0.0002f},
               {{key::PageUp}, 0, 100, 1.0f},
               {{key::PageUp, key::RightShift}, 0, 100, 100 * 0.00066666666f},
               {{key::PageDown}, 0, 100, -1.0f}};
  for (const auto& c : cases) {
    scene->dirty = 0;
    // The rises add up from case to case, so each is measured from the height just before its own
    // pass.
    const float before = a->position.y;
    Step(Down(0, 0), false, false, c.keys, 0, 0, c.wheel, c.dt);
    EXPECT_NEAR(a->position.y - before, c.rise, 1e-5f);
    // Both ghosts started on the ground, but the ramp puts b about 0.39 higher. Comparing heights
    // above the ground shows that both rose by the same amount and that neither was levelled to
    // the other.
    EXPECT_NEAR(b->position.y - Ground(120, 100), a->position.y - Ground(100, 100), 1e-4f);
    EXPECT_NEAR(a->boundsMax.y, a->position.y + 1.0f, 1e-4f) << "collision follows";
    EXPECT_EQ(scene->dirty, 1);
  }
  // The steps sum to 0.171 + 0.024 + 1.0 + 0.067 - 1.0, about 0.26, so the object ends above where
  // it began.
  EXPECT_GT(a->position.y, y);
}

// ---- Drags ----

struct DragCase {
  const char* what;
  ObjectTransform transform;
  ObjectAxis axis;
  // These keys are held through the press, the motion and the release, so a modifier applies to
  // the whole drag.
  std::vector<std::uint8_t> keys;
  int dx, dy;
  int selected;                // objects selected
  // The rotation holds yaw in x, pitch in y and roll in z. Turning about axis Y therefore changes
  // rotation.x, and turning about axis X changes rotation.y.
  math::Vec3 rotation, scale;  // of the first object afterwards
  const char* status;
};

class DragTest : public ObjectModeTest, public testing::WithParamInterface<DragCase> {};

// One drag runs through three passes: pressed with motion, held without, released. With two
// objects selected the loop expects the same result of both, as both start unturned and at scale
// 1.
TEST_P(DragTest, RightDragTurnsOrScalesWithItsStatusLine) {
  const DragCase& c = GetParam();
  ObjectInstance* first = Add("ghost", 100, 100);
  ObjectInstance* second = Add("ghost", 120, 100);
  Selection() = {first};
  if (c.selected == 2) Selection().push_back(second);
  scene->objectTransform = c.transform;
  scene->objectAxis = c.axis;
  Step(Down(0, 0), false, true, c.keys, c.dx, c.dy);  // pressed: the drag starts and applies
  Step(Down(0, 0), false, true, c.keys, 0, 0);        // held, no motion: nothing more changes
  EXPECT_EQ(scene->dragging, 1);
  EXPECT_EQ(scene->dirty, 1);
  for (ObjectInstance* object : Selection()) {
    EXPECT_NEAR(object->rotation.x, c.rotation.x, 1e-6f) << c.what;
    EXPECT_NEAR(object->rotation.y, c.rotation.y, 1e-6f) << c.what;
    EXPECT_NEAR(object->rotation.z, c.rotation.z, 1e-6f) << c.what;
    EXPECT_NEAR(object->scale.x, c.scale.x, 1e-6f) << c.what;
    EXPECT_NEAR(object->scale.y, c.scale.y, 1e-6f) << c.what;
    EXPECT_NEAR(object->scale.z, c.scale.z, 1e-6f) << c.what;
  }
  // The text comes from the second pass, which had no motion, and still shows the full change. The
  // status line therefore counts from the start of the drag and not from the last pass.
  EXPECT_EQ(scene->statusText, c.status) << c.what;
  Step(Down(0, 0), false, false, c.keys);
  EXPECT_EQ(scene->dragging, 0);
}

// Ten pixels to the right turn by minus ten degrees, one degree a pixel, here in radians.
const float kTen = -10 * 0.017453292f;
// With Shift held a pixel turns a tenth of a degree, so the same ten pixels give minus one degree.
const float kOne = -10 * 0.0017453294f;

// Scaling adds 0.02 a pixel, so 10 pixels give 0.20; with Shift it is 0.005, giving 0.05. The
// chosen axis counts only while Ctrl is held: the plain cases name axis Y and still scale all
// three. A drag of -100 would take off 2.00, but the scale stops at 0.01, and the status line
// shows the -0.99 really applied. One object shows start, change and result, several show the
// change alone. \xB0 is the degree sign as a single byte.
INSTANTIATE_TEST_SUITE_P(
    Drags, DragTest,
    testing::Values(DragCase{"yaw",
                             ObjectTransform::Rotate,
                             ObjectAxis::Y,
                             {},
                             10,
                             0,
                             1,
                             {kTen, 0, 0},
                             {1, 1, 1},
                             "0.0\xB0 + (-10.0\xB0) -> -10.0\xB0"},
                    DragCase{"pitch, finely",
                             ObjectTransform::Rotate,
                             ObjectAxis::X,
                             {key::LeftShift},
                             10,
                             0,
                             1,
                             {0, kOne, 0},
                             {1, 1, 1},
                             "0.0\xB0 + (-1.0\xB0) -> -1.0\xB0"},
                    DragCase{"roll of two",
                             ObjectTransform::Rotate,
                             ObjectAxis::Z,
                             {},
                             10,
                             0,
                             2,
                             {0, 0, kTen},
                             {1, 1, 1},
                             " + (-10.0\xB0)"},
                    DragCase{"scale",
                             ObjectTransform::Scale,
                             ObjectAxis::Y,
                             {},
                             0,
                             10,
                             1,
                             {},
                             {1.2f, 1.2f, 1.2f},
                             "[1.00;1.00;1.00] + ([0.20;0.20;0.20]) -> [1.20;1.20;1.20]"},
                    DragCase{"scale one axis",
                             ObjectTransform::Scale,
                             ObjectAxis::X,
                             {key::RightControl},
                             0,
                             10,
                             1,
                             {},
                             {1.2f, 1, 1},
                             "[1.00;1.00;1.00] + ([0.20;0.00;0.00]) -> [1.20;1.00;1.00]"},
                    DragCase{"scale of two, finely",
                             ObjectTransform::Scale,
                             ObjectAxis::Y,
                             {key::LeftShift},
                             0,
                             10,
                             2,
                             {},
                             {1.05f, 1.05f, 1.05f},
                             " + [0.05;0.05;0.05]"},
                    DragCase{"scale to nothing stops at the floor",
                             ObjectTransform::Scale,
                             ObjectAxis::Y,
                             {},
                             0,
                             -100,
                             1,
                             {},
                             {0.01f, 0.01f, 0.01f},
                             "[1.00;1.00;1.00] + ([-0.99;-0.99;-0.99]) -> [0.01;0.01;0.01]"}));

TEST_F(ObjectModeTest, ScalingAControlPointScalesItsRadiusDownToOne) {
  auto t = std::make_unique<ControlPointTemplate>();
  t->name = "flag";
  t->radius = 20.0f;
  // The map takes ownership two lines below and leaves t empty, so the plain pointer is taken
  // first to read the radius afterwards.
  ControlPointTemplate* flag = t.get();
  conquest.controlPointTemplates["flag"] = std::move(t);
  conquest.controlPoints.push_back(std::make_unique<ObjectInstance>());
  ObjectInstance& point = *conquest.controlPoints.back();
  // The test builds the point by hand instead of placing it, so it has to set the flag that marks
  // it as a control point.
  point.isControlPoint = true;
  point.templateName = "flag";
  Selection() = {&point};
  scene->objectTransform = ObjectTransform::Scale;
  Step(Down(0, 0), false, true, {}, 0, 10);
  EXPECT_FLOAT_EQ(flag->radius, 24.0f);
  // The button is still down, so this goes on with the same drag. Ten pixels made the radius 20 *
  // 1.2 = 24; a hundred pixels back would take it below zero, and it stops at 1. The instance's
  // own scale stays as it was, because the size of a control point lives in its template.
  Step(Down(0, 0), false, true, {}, 0, -100);
  EXPECT_FLOAT_EQ(flag->radius, 1.0f);
  EXPECT_EQ(point.scale, (math::Vec3{1, 1, 1}));
}

TEST_F(ObjectModeTest, MoveDragCarriesTheSelectionOverTheGround) {
  ObjectInstance* a = Add("ghost", 101, 100, 3.0f);
  ObjectInstance* b = Add("ghost", 130, 90, 5.0f);
  Selection() = {a, b};
  scene->objectTransform = ObjectTransform::Move;
  const math::Vec3 start = a->position;

  Step(Down(120, 120), false, true);  // the first pass only notes the ground point
  EXPECT_EQ(a->position, start);
  EXPECT_EQ(scene->dirty, 0);
  // The ground point goes from (120, 120) to (130, 125), so both objects move by (10, 5): a from
  // (101, 100) to (111, 105), b from (130, 90) to (140, 95). Neither jumps to the pointer, and
  // each keeps its own height above the ground at its new place.
  Step(Down(130, 125), false, true);
  EXPECT_NEAR(a->position.x, 111, 1e-4f);
  EXPECT_NEAR(a->position.z, 105, 1e-4f);
  EXPECT_NEAR(a->position.y - Ground(111, 105), 3.0f, 1e-3f) << "as high above the ground";
  EXPECT_NEAR(b->position.y - Ground(140, 95), 5.0f, 1e-3f);
  // The ghost reaches one unit to each side of its position, so its lower bound is 111 - 1.
  EXPECT_NEAR(a->boundsMin.x, 110, 1e-4f) << "collision follows";
  EXPECT_EQ(scene->dirty, 1);
  const std::string status = scene->statusText;
  EXPECT_EQ(status.substr(0, 3), " + ") << "several objects: the change only";

  // The ray misses the 256-unit terrain, so there is no ground point to measure from, and the
  // objects stay where the last good pass left them.
  Step(Down(5000, 5000), false, true);  // off the terrain: nothing this pass
  EXPECT_NEAR(a->position.x, 111, 1e-4f);

  // Snapping moves the pick point to whole cells (4 units); the objects keep their offsets.
  Step(Down(0, 0), false, false);
  // The release just above ended the first drag. The next press therefore notes a ground point of
  // its own, and the change in the status line starts from zero.
  Selection() = {a};
  scene->snapToGrid = 1;
  Step(Down(121.3f, 119.1f), false, true);  // cell (30.3, 29.8) snaps to (30, 30)
  Step(Down(127.9f, 119.1f), false, true);  // cell (32.0, 29.8) snaps to (32, 30)
  // The snapped points are x = 120 and x = 128, so a moves by 8, from 111 to 119. Both z values
  // snap to cell 30, so z stays at 105. The raw motion would have been 6.6.
  EXPECT_NEAR(a->position.x, 119, 1e-4f) << "8 units on, still 3 off the grid";
  EXPECT_NEAR(a->position.z, 105, 1e-4f);
  EXPECT_EQ(scene->statusText.substr(0, 8), "[111.00;");
  EXPECT_NE(scene->statusText.find(") -> [119.00;"), std::string::npos) << scene->statusText;
  EXPECT_NE(scene->statusText.find(" + ([8.00;"), std::string::npos) << scene->statusText;
}

// ---- Placing ----

TEST_F(ObjectModeTest, StaticObjectStaysArmedAndShiftTurnsEachCopy) {
  scene->ArmStaticObject("house");
  Step(Down(0, 0), false, false);
  EXPECT_EQ(scene->statusText,
            "Left Click to add 'house'. Right Click to cancel. Shift for random direction.");
  Click(100, 60);
  ASSERT_EQ(fresh.objects.staticObjects.size(), 1u);
  const ObjectInstance& first = *fresh.objects.staticObjects[0];
  EXPECT_EQ(first.templateName, "house");
  EXPECT_NEAR(first.position.x, 100, 1e-4f);
  EXPECT_NEAR(first.position.z, 60, 1e-4f);
  EXPECT_NEAR(first.position.y, Ground(100, 60), 1e-4f);
  EXPECT_EQ(first.rotation, (math::Vec3{0, 0, 0}));
  EXPECT_TRUE(fresh.objects.LookupByName("house")->committed);
  // This fixture template reaches 6 above its origin. The bounds can only match if the template's
  // geometry was loaded and the collision was built after the object got its place.
  EXPECT_NEAR(first.boundsMax.y, first.position.y + 6, 1e-4f) << "the house's collision";
  EXPECT_EQ(Selection(), std::vector<ObjectInstance*>{fresh.objects.staticObjects[0].get()});
  EXPECT_EQ(scene->dirty, 1);
  EXPECT_EQ(scene->pendingTemplate, "house") << "stays armed";

  // The seed is set right before the Shift clicks, so the first heading takes the first number of
  // the sequence.
  sys::SeedRand(7);
  Click(120, 60, {key::LeftShift});
  Click(140, 60, {key::LeftShift});
  ASSERT_EQ(fresh.objects.staticObjects.size(), 3u);
  const float yaw1 = fresh.objects.staticObjects[1]->rotation.x;
  const float yaw2 = fresh.objects.staticObjects[2]->rotation.x;
  // A second generator with the same seed replays that first number. The heading is the number
  // over 32768 times a full turn, so it lies from 0 up to but not including 2 pi.
  sys::CRand expected(7);
  EXPECT_FLOAT_EQ(yaw1, static_cast<float>(expected.Next()) * (1.0f / 32768.0f) * 6.2831855f);
  EXPECT_NE(yaw1, yaw2);

  // When placing, the position itself snaps, unlike in a move drag, where the offset from the grid
  // is kept. 161.5 / 4 is 40.4, so cell 40 and x = 160; 61.5 / 4 is 15.4, so cell 15 and z = 60.
  scene->snapToGrid = 1;
  Click(161.5f, 61.5f);  // cell (40.4, 15.4): cell (40, 15)
  EXPECT_EQ(fresh.objects.staticObjects.back()->position.x, 160.0f);
  EXPECT_EQ(fresh.objects.staticObjects.back()->position.z, 60.0f);
}

TEST_F(ObjectModeTest, ConquestObjectsArePlacedOnceWithTheirTemplates) {
  // A control point to bind to, north of where the others go.
  auto cp = std::make_unique<ControlPointTemplate>();
  cp->name = "north";
  // The two ids differ on purpose: the spawner below must take 5 and the soldier spawn 6, so a
  // mix-up between them would show.
  cp->objectSpawnerId = 5;
  cp->spawnGroupId = 6;
  cp->radius = 20;
  scene->pendingControlPoint = std::move(cp);
  Step(Down(0, 0), false, false);
  // The template's name "north" does not appear in the text. The gap is there because
  // controlPointName was left unset.
  EXPECT_EQ(scene->statusText, "Adding  - Please select a location");
  Click(100, 200);
  ASSERT_EQ(conquest.controlPoints.size(), 1u);
  const ObjectInstance& point = *conquest.controlPoints[0];
  EXPECT_TRUE(point.isControlPoint);
  EXPECT_EQ(point.templateName, "north");
  EXPECT_NE(conquest.FindControlPointTemplate("north"), nullptr);
  EXPECT_FALSE(point.collisionVertices.empty());
  EXPECT_EQ(Selection(), std::vector<ObjectInstance*>{conquest.controlPoints[0].get()});
  EXPECT_FALSE(scene->PlacementArmed()) << "placed once";

  auto spawner = std::make_unique<ObjectInstance>();
  spawner->templateName = "tanks";
  // This value stands for a choice still to be made: placing replaces it with the id of the
  // control point nearest to the click, here the only one, at (100, 200).
  spawner->osId = kNearestControlPointId;
  scene->pendingSpawner = std::move(spawner);
  Click(100, 100);
  ASSERT_EQ(conquest.objectSpawners.size(), 1u);
  EXPECT_TRUE(conquest.objectSpawners[0]->isObjectSpawner);
  EXPECT_EQ(conquest.objectSpawners[0]->osId, 5) << "the nearest control point's";
  EXPECT_FALSE(scene->PlacementArmed());

  auto spawn = std::make_unique<SoldierSpawnTemplate>();
  spawn->name = "UnnamedSpawn";
  spawn->group = kNearestControlPointId;
  scene->pendingSoldierSpawn = std::move(spawn);
  Click(120, 100);
  ASSERT_EQ(conquest.soldierSpawns.size(), 1u);
  // Placing lower-cases the template name, and the lookup below needs that form.
  EXPECT_EQ(conquest.soldierSpawns[0]->templateName, "unnamedspawn");
  ASSERT_NE(conquest.FindSoldierSpawnTemplate("unnamedspawn"), nullptr);
  EXPECT_EQ(conquest.FindSoldierSpawnTemplate("unnamedspawn")->group, 6);
  EXPECT_EQ(Selection(), std::vector<ObjectInstance*>{conquest.soldierSpawns[0].get()});
  EXPECT_FALSE(scene->PlacementArmed());
  // Each of the three kinds went into its own list of the conquest manager, and none was added as
  // a static object too.
  EXPECT_TRUE(fresh.objects.staticObjects.empty());
}

TEST_F(ObjectModeTest, ConquestObjectsPlacedInALoadedLevelSaveAndReloadBoundAsPlaced) {
  conquest.LoadConquest(std::string(MORVANTA_FIXTURES) + "/conquest/level/conquest");
  // The counts are taken before anything is placed, so that after reloading each list can be
  // checked for exactly one more.
  const std::size_t points = conquest.controlPoints.size();
  const std::size_t spawners = conquest.objectSpawners.size();
  const std::size_t spawns = conquest.soldierSpawns.size();

  // A new control point, as the dialog makes one, far from the level's own.
  auto cp = std::make_unique<ControlPointTemplate>();
  cp->controlPointName = MakeUniqueControlPointName(conquest, "UnnamedControl");
  cp->name = MakeUniqueControlPointTemplateName(conquest, cp->controlPointName + "Template");
  // Both ids are the same here, so the spawner and the soldier spawn must both come back bound to
  // this one value.
  cp->objectSpawnerId = cp->spawnGroupId = NextControlPointId(conquest);
  cp->isNew = true;
  // The name and the id are copied out now, since moving the template into the scene leaves cp
  // empty.
  const std::string name = cp->name;
  const std::int32_t id = cp->objectSpawnerId;
  EXPECT_EQ(id, 8) << "past the level's ids 4 and 7";
  scene->pendingControlPoint = std::move(cp);
  Click(200, 200);
  auto spawner = std::make_unique<ObjectInstance>();
  spawner->templateName = "tankspawner";
  spawner->osId = kNearestControlPointId;
  scene->pendingSpawner = std::move(spawner);
  // The spawner here and the soldier spawn below are each placed 10 units from the new point,
  // which makes it the nearest to both.
  Click(190, 200);
  auto spawn = std::make_unique<SoldierSpawnTemplate>();
  spawn->name = MakeUniqueSoldierSpawnTemplateName(conquest, "UnnamedSpawn");
  spawn->spawnId = NextSoldierSpawnId(conquest);
  spawn->group = kNearestControlPointId;
  scene->pendingSoldierSpawn = std::move(spawn);
  Click(200, 190);

  const std::string saved = (folder.path() / "saved" / kConquestFolder).string();
  ASSERT_TRUE(conquest.SaveConquest(saved).ok());
  // The reload goes into new managers, so the checks below see what was read from disk and nothing
  // left in memory.
  FreshObjects freshAgain;
  ConquestManager again(freshAgain.objects);
  again.LoadConquest(saved);
  ASSERT_EQ(again.controlPoints.size(), points + 1);
  ASSERT_EQ(again.objectSpawners.size(), spawners + 1);
  ASSERT_EQ(again.soldierSpawns.size(), spawns + 1);
  const ControlPointTemplate* point = again.FindControlPointTemplate(sys::ToLowerAscii(name));
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(point->controlPointName, "UnnamedControl");
  EXPECT_EQ(point->spawnGroupId, id);
  // Taking the last entry relies on saving and loading keeping the order of the list, with the
  // newly placed object at its end.
  EXPECT_EQ(again.objectSpawners.back()->osId, id) << "bound to the nearest, the new point";
  const SoldierSpawnTemplate* soldiers =
      again.FindSoldierSpawnTemplate(again.soldierSpawns.back()->templateName);
  ASSERT_NE(soldiers, nullptr);
  EXPECT_EQ(soldiers->group, id);
  EXPECT_EQ(soldiers->spawnId, 4) << "past the level's spawn id 3";
  EXPECT_NEAR(again.controlPoints.back()->position.x, 200.0f, 1e-3f);
}

TEST_F(ObjectModeTest, ForestStaysArmedForEveryClick) {
  scene->pendingForest = 1;
  scene->PlanterNumber = 2;
  scene->planterTemplates = {"pine", "", "", "", ""};
  scene->planterWeights = {1, 0, 0, 0, 0};
  Step(Down(0, 0), false, false);
  // The quotes are empty because a forest has no single template: pendingTemplate is not set while
  // the planter is armed.
  EXPECT_EQ(scene->statusText,
            "Left Click to add ''. Right Click to cancel. Shift for random direction.");
  Click(100, 100);
  Click(160, 100);
  EXPECT_EQ(fresh.objects.staticObjects.size(), 4u);
  EXPECT_EQ(scene->pendingForest, 1);
  // Each click plants two trees, so index 2 is the first tree of the second click. The first tree
  // of a planting stands exactly at the clicked point.
  EXPECT_NEAR(fresh.objects.staticObjects[2]->position.x, 160, 1e-4f);
}

TEST_F(ObjectModeTest, EscapeRightClickAndAnotherArmingDisarm) {
  const struct {
    const char* what;
    // Lambdas without captures convert to plain function pointers, so each way gets the test as an
    // argument. They reach the helpers through an ObjectModeTest reference, which works because
    // the fixture's members are public.
    void (*disarm)(ObjectModeTest&);
  } ways[] = {
      {"Escape", [](ObjectModeTest& t) { t.Tap(key::Escape); }},
      {"a right click",
       [](ObjectModeTest& t) {
         t.Step(Down(0, 0), false, true);
         t.Step(Down(0, 0), false, false);
       }},
  };
  for (const auto& way : ways) {
    // All three are armed by writing the fields directly, since ArmStaticObject would drop the
    // others. One disarming must then clear them all.
    scene->pendingSoldierSpawn = std::make_unique<SoldierSpawnTemplate>();
    scene->pendingForest = 1;
    scene->pendingTemplate = "house";
    way.disarm(*this);
    EXPECT_FALSE(scene->PlacementArmed()) << way.what;
    EXPECT_EQ(scene->pendingSoldierSpawn, nullptr) << way.what;
    Click(100, 100);
    EXPECT_TRUE(fresh.objects.staticObjects.empty()) << way.what;
  }
  // Arming a static object disarms the soldier spawn and the forest that were armed, so the
  // click places what the status line names.
  scene->pendingSoldierSpawn = std::make_unique<SoldierSpawnTemplate>();
  scene->pendingForest = 1;
  scene->ArmStaticObject("house");
  Click(100, 100);
  // Had the soldier spawn stayed armed, the click could have placed it instead of the house.
  EXPECT_TRUE(conquest.soldierSpawns.empty());
  ASSERT_EQ(fresh.objects.staticObjects.size(), 1u);
  EXPECT_EQ(fresh.objects.staticObjects[0]->templateName, "house");
}

TEST_F(ObjectModeTest, TheClickAfterADialogPlacesAndOnlyAClosingReleaseIsIgnored) {
  // The modal bracket forgot the click that closed the dialog: the user's first click places.
  scene->ArmStaticObject("house");
  // The flag is set, but Click brings a press of its own, which the view sees. That press clears
  // the flag, so the release places as usual.
  scene->ignoreNextClick = 1;
  Click(100, 100);
  EXPECT_EQ(fresh.objects.staticObjects.size(), 1u);
  EXPECT_EQ(scene->ignoreNextClick, 0);

  // A release whose press the view never saw (it closed the dialog) places nothing ...
  scene->ignoreNextClick = 1;
  // The button is set down without running a pass. Step then moves this state to the Prev array,
  // and the mode sees a release whose press it never handled.
  scene->mouseButtons[0] = 1;
  Step(Down(100, 100), false, false);
  EXPECT_EQ(fresh.objects.staticObjects.size(), 1u);
  EXPECT_EQ(scene->ignoreNextClick, 0);
  // ... and leaves no flag behind to swallow the next click.
  Click(100, 100);
  EXPECT_EQ(fresh.objects.staticObjects.size(), 2u);
}

TEST_F(ObjectModeTest, ClickOffTheTerrainPlacesNothing) {
  scene->ArmStaticObject("house");
  Click(5000, 5000);
  EXPECT_TRUE(fresh.objects.staticObjects.empty());
  EXPECT_EQ(scene->dirty, 0);
  // A miss does not use up the arming, so the user can click again on the terrain.
  EXPECT_EQ(scene->pendingTemplate, "house");
}

// ---- The forest planter ----

class PlanterTest : public ObjectModeTest {
 public:
  // The base SetUp must run first, as it builds the level and loads the templates. The seed
  // follows it, so the sequence starts afresh for each test. The names have capitals on purpose,
  // and the empty slots have weight 0, so they are never drawn.
  void SetUp() override {
    ObjectModeTest::SetUp();
    sys::SeedRand(1);
    scene->planterTemplates = {"Pine", "", "House", "", ""};
    scene->planterWeights = {10, 0, 10, 0, 0};
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& tree : fresh.objects.staticObjects) names.push_back(tree->templateName);
    return names;
  }

  sys::LogCapture log;
};

// The places are drawn first, one number each, and then two numbers for each tree. Tree i stands
// 0.1 * i from the click, at an angle of number / 32768 of a full turn: 18467 gives 3.541 rad, so
// x = 100 + 0.1 * cos = 99.9079 and z = 60 + 0.1 * sin = 59.9611. The running weights are 10, 10,
// 20, so a pick of 7.01 falls to slot 1 and 11.70 to slot 3. Changing the order or number of draws
// changes all these values.
TEST_F(PlanterTest, KnownSeedPlantsKnownTrees) {
  scene->PlanterNumber = 3;
  scene->PlanterSpread = 0.05f;
  scene->PlanterDepth = 0.5f;
  ObjectInstance* before = Add("house", 10, 10);
  Selection() = {before};
  scene->PlantForest(100, 60);

  // The generator from 1 gives 41, 18467, 6334 for the three places (each accepted), then
  // 26500, 19169 / 15724, 11478 / 29358, 26962 for each tree's heading and template; the weights
  // 10, 0, 10 draw templates 3, 1, 3 from picks 11.70, 7.01, 16.46 of 20.
  const auto& trees = fresh.objects.staticObjects;
  ASSERT_EQ(trees.size(), 4u);
  const struct {
    float x, z, yaw;
    const char* name;
  } want[] = {{100.0f, 60.0f, 5.0813117f, "house"},
              {99.9078674f, 59.961113f, 3.01503921f, "pine"},
              {100.069756f, 60.1874428f, 5.62932634f, "house"}};
  for (std::size_t i = 0; i < 3; ++i) {
    // Index 0 is the house added before planting, so the trees start at 1.
    const ObjectInstance& tree = *trees[i + 1];
    EXPECT_FLOAT_EQ(tree.position.x, want[i].x) << i;
    EXPECT_FLOAT_EQ(tree.position.z, want[i].z) << i;
    EXPECT_FLOAT_EQ(tree.position.y, 16.5f) << "ground 17.87 cut to 17, less the depth";
    EXPECT_FLOAT_EQ(tree.rotation.x, want[i].yaw) << i;
    EXPECT_EQ(tree.rotation.y, 0.0f);
    EXPECT_EQ(tree.templateName, want[i].name) << "lower-cased before the lookup";
    EXPECT_FALSE(tree.collisionVertices.empty());
  }
  EXPECT_EQ(Selection(),
            (std::vector<ObjectInstance*>{trees[1].get(), trees[2].get(), trees[3].get()}));
  EXPECT_TRUE(fresh.objects.LookupByName("house")->committed);
  EXPECT_EQ(scene->dirty, 1);
  const std::string& text = log.Text();
  // The text is cut from the first setting on, so whatever was logged earlier does not matter. The
  // numbers have six significant digits, hence 99.9079 for 99.9078674.
  EXPECT_EQ(text.substr(text.find("PlanterNumber=")),
            "PlanterNumber=3\nPlanterSpread=0.05\nPlanterDepth=0.5\n"
            "OI->Position.x=100\nOI->Position.z=60\nOI->Position.y=16.5\n"
            "OI->Position.x=99.9079\nOI->Position.z=59.9611\nOI->Position.y=16.5\n"
            "OI->Position.x=100.07\nOI->Position.z=60.1874\nOI->Position.y=16.5\n");
}

// A place must be farther than the spread from those taken, and at spread 0 a distance above 0 is
// enough. The four trees then stand 0, 0.1, 0.2 and 0.3 from the click.
TEST_F(PlanterTest, SpreadZeroAcceptsAllButExactRepeats) {
  scene->PlanterNumber = 4;
  scene->PlanterSpread = 0.0f;
  scene->PlantForest(100, 60);
  const auto& trees = fresh.objects.staticObjects;
  ASSERT_EQ(trees.size(), 4u);
  for (std::size_t i = 0; i < trees.size(); ++i) {
    const float dx = trees[i]->position.x - 100.0f;
    const float dz = trees[i]->position.z - 60.0f;
    EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), 0.1f * static_cast<float>(i), 1e-4f)
        << "one place at each step of the radius";
  }
  for (std::size_t i = 1; i < trees.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      const float dx = trees[i]->position.x - trees[j]->position.x;
      const float dz = trees[i]->position.z - trees[j]->position.z;
      EXPECT_GT(dx * dx + dz * dz, 0.0f);
    }
  }
}

// The middle of the 256-unit level leaves room on all sides for 400 trees. All 79,800 pairs are
// compared by squared distance, so the limit is 3 * 3 = 9, and a distance of exactly 3 would fail.
TEST_F(PlanterTest, EveryTreeIsFartherThanTheSpreadFromTheOthers) {
  scene->PlanterNumber = 400;
  scene->PlanterSpread = 3.0f;
  scene->PlantForest(128, 128);
  const auto& trees = fresh.objects.staticObjects;
  ASSERT_EQ(trees.size(), 400u);
  for (std::size_t i = 1; i < trees.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      const float dx = trees[i]->position.x - trees[j]->position.x;
      const float dz = trees[i]->position.z - trees[j]->position.z;
      ASSERT_GT(dx * dx + dz * dz, 9.0f) << i << " and " << j;
    }
  }
}

TEST_F(PlanterTest, WeightsDecideTheTemplatesAndEmptyDrawsPlantNothing) {
  // With all weights 0 the total and so the pick are 0, which falls to the first slot. An empty
  // name is not skipped in the draw: its slot uses up the tree, and nothing is planted for it.
  const struct {
    const char* what;
    std::array<std::string, 5> names;
    std::array<std::int32_t, 5> weights;
    std::size_t planted;
    const char* name;  // of every tree planted
  } cases[] = {
      {"all weights 0: template 1", {"a", "b", "c", "d", "e"}, {0, 0, 0, 0, 0}, 8, "a"},
      {"one weight: its template", {"a", "b", "c", "d", "e"}, {0, 0, 10, 0, 0}, 8, "c"},
      {"an empty slot drawn: no tree", {"a", "", "", "", ""}, {0, 10, 0, 0, 0}, 0, ""},
      {"negative weights draw nothing", {"a", "b", "", "", ""}, {-5, -5, 0, 0, 0}, 0, ""},
  };
  for (const auto& c : cases) {
    // The trees of the case before are removed, so the counts below belong to this case alone.
    fresh.objects.DeleteAll();
    scene->planterTemplates = c.names;
    scene->planterWeights = c.weights;
    scene->PlanterNumber = 8;
    scene->PlantForest(100, 100);
    EXPECT_EQ(fresh.objects.staticObjects.size(), c.planted) << c.what;
    for (const std::string& name : Names()) EXPECT_EQ(name, c.name) << c.what;
    EXPECT_EQ(Selection().size(), c.planted) << c.what;
  }
}

TEST_F(PlanterTest, NoTreesStillEmptiesTheSelectionAndLogs) {
  for (std::int32_t count : {0, -3}) {
    // Each round adds a house of its own and nothing removes it, which is why two remain at the
    // end.
    Selection() = {Add("house", 10, 10)};
    scene->dirty = 0;
    scene->PlanterNumber = count;
    scene->PlantForest(100, 100);
    EXPECT_TRUE(Selection().empty());
    EXPECT_EQ(scene->dirty, 0);
  }
  EXPECT_EQ(fresh.objects.staticObjects.size(), 2u) << "the two houses only";
  // The settings are logged even when there is nothing to plant. This test sets neither spread nor
  // depth, so 5 and 0 are the scene's own starting values.
  EXPECT_NE(log.Text().find("PlanterNumber=-3\nPlanterSpread=5\nPlanterDepth=0\n"),
            std::string::npos);
}

TEST_F(PlanterTest, ASpreadNoPlaceCanSatisfyGivesUpAndSaysHowManyWerePlanted) {
  scene->PlanterNumber = 3;
  // The first tree has no neighbour to keep away from. No later place can be farther than infinity
  // from it, so only the limit on candidates ends the search.
  scene->PlanterSpread = std::numeric_limits<float>::infinity();
  scene->PlantForest(100, 100);
  EXPECT_EQ(fresh.objects.staticObjects.size(), 1u) << "only the first, at the click";
  EXPECT_NE(log.Text().find("Forest planter gave up after " +
                            std::to_string(EditorScene::kMaxPlanterCandidates) +
                            " places: 1 of 3 trees planted\n"),
            std::string::npos)
      << log.Text().substr(0, 200);

  fresh.objects.DeleteAll();
  // Comparisons with NaN are false, so the test that turns a place down must ask whether it is
  // within the spread. Asking instead whether it is farther would turn down each place after the
  // first, and one tree would be planted instead of three.
  scene->PlanterSpread = std::numeric_limits<float>::quiet_NaN();
  scene->PlantForest(100, 100);
  EXPECT_EQ(fresh.objects.staticObjects.size(), 3u) << "no distance is within a NaN spread";
}

}  // namespace
