#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <algorithm>

#include "platform/input/KeyCodes.h"
#include "render/Engine.h"
#include "tests/app/SceneTestSupport.h"
#include "tests/render/FakeRenderWindow.h"

namespace {

namespace key = input::key;

constexpr int kLeft = 0;
constexpr int kRight = 1;

// A different height on every sample, so that levelling and smoothing change something.
int HillSample(int x, int z) { return 20000 + 37 * x + 53 * z + (x * z % 91) * 11; }

class ModeFixture : public SceneLevelFixture {
 protected:
  void SetUp() override { MakeLevel(64, 0); }

  // One pass of the mode with these buttons held (pressed when they were up the pass before).
  void Buttons(bool left, bool right) {
    scene->mouseButtonsPrev = scene->mouseButtons;
    scene->mouseButtons[kLeft] = left ? 1 : 0;
    scene->mouseButtons[kRight] = right ? 1 : 0;
  }
  void Keys(std::initializer_list<std::uint8_t> down) {
    scene->keysPrev = scene->keys;
    scene->keys.fill(0);
    for (std::uint8_t code : down) scene->keys[code] = 1;
  }
  static EditorScene::CursorPick OnMap(int x, int z) {
    EditorScene::CursorPick pick;
    pick.onMap = true;
    pick.mapCellX = x;
    pick.mapCellZ = z;
    return pick;
  }
  // A ray straight down onto world point (x, z).
  static EditorScene::CursorPick Down(float x, float z) {
    EditorScene::CursorPick pick;
    pick.rayOrigin = {x, 1000.0f, z};
    pick.rayDirection = {0.0f, -1.0f, 0.0f};
    return pick;
  }
  static EditorScene::CursorPick Sky() {
    EditorScene::CursorPick pick;
    pick.rayOrigin = {100.0f, 1000.0f, 100.0f};
    pick.rayDirection = {0.0f, 1.0f, 0.0f};
    return pick;
  }
  std::vector<std::uint16_t> Heights() const {
    return {scene->heightmap.Heights().begin(), scene->heightmap.Heights().end()};
  }
};

// ---- Height tools ----

struct ToolCase {
  HeightTool tool;
  int shape;
  int button;
};

std::string ToolCaseName(const testing::TestParamInfo<ToolCase>& info) {
  static const char* tools[] = {"", "RaiseLower", "Level", "Set", "Smooth"};
  static const char* shapes[] = {"", "Dot", "Cone", "Bell", "Circle", "Square"};
  return std::string(tools[static_cast<int>(info.param.tool)]) + shapes[info.param.shape] +
         (info.param.button == kLeft ? "Left" : "Right");
}

class HeightToolTest : public ModeFixture, public testing::WithParamInterface<ToolCase> {};

// Which heightmap operation each tool, shape and button runs, as the tool bars promise: the
// expected map is made by calling that operation on a twin of the scene's map.
TEST_P(HeightToolTest, RunsTheOperationOfItsToolShapeAndButton) {
  const ToolCase c = GetParam();
  const std::string file = folder.Write("hills.raw", RawHeights(64, HillSample)).string();
  ASSERT_TRUE(scene->heightmap.LoadRaw(file).ok());
  ASSERT_TRUE(scene->heightmap.CreateResources(device.get()).ok());
  Heightmap twin;
  ASSERT_TRUE(twin.LoadRaw(file).ok());
  ASSERT_TRUE(twin.CreateResources(nullptr).ok());

  scene->heightTool = c.tool;
  scene->heightShape = c.shape;
  scene->heightSize = 4;
  scene->heightSpeed = 43;  // 43 >> 2 = 10 units a millisecond
  scene->targetHeight = 30000;
  const int x = 20, z = 30, r = 4, amount = 160, target = 30000;
  Buttons(c.button == kLeft, c.button == kRight);
  scene->UpdateHeightMode(16, OnMap(x, z));

  bool edits = true;
  int expectedTarget = target;
  const bool right = c.button == kRight;
  using Shape = std::function<void(Heightmap&)>;
  auto byShape = [&](const Shape& dot, const Shape& cone, const Shape& bell, const Shape& circle,
                     const Shape& square) {
    const Shape* shapes[] = {nullptr, &dot, &cone, &bell, &circle, &square};
    (*shapes[c.shape])(twin);
  };
  const int raise = right ? -amount : amount;
  switch (c.tool) {
    case HeightTool::RaiseLower:
      byShape([&](Heightmap& m) { m.RaiseLowerPoint(x, z, raise); },
              [&](Heightmap& m) { m.RaiseLowerCone(x, z, r, raise); },
              [&](Heightmap& m) { m.RaiseLowerBell(x, z, r, raise); },
              [&](Heightmap& m) { m.RaiseLowerCircle(x, z, r, raise); },
              [&](Heightmap& m) { m.RaiseLowerSquare(x, z, r, raise); });
      break;
    case HeightTool::Level:
      if (right) {
        expectedTarget = twin.Sample(x, z);
        const int t = expectedTarget;
        byShape([&](Heightmap& m) { m.SetHeightPoint(x, z, amount, t); },
                [&](Heightmap& m) { m.SetHeightCone(x, z, r, amount, t); },
                [&](Heightmap& m) { m.SetHeightBell(x, z, r, amount, t); },
                [&](Heightmap& m) { m.SetHeightCircle(x, z, r, amount, t); },
                [&](Heightmap& m) { m.SetHeightSquare(x, z, r, amount, t); });
      } else {
        byShape([](Heightmap&) {}, [&](Heightmap& m) { m.LevelCone(x, z, r, amount); },
                [&](Heightmap& m) { m.LevelBell(x, z, r, amount); },
                [&](Heightmap& m) { m.LevelCircle(x, z, r, amount); },
                [&](Heightmap& m) { m.LevelSquare(x, z, r, amount); });
      }
      break;
    case HeightTool::Set:
      if (right) {
        edits = false;
        expectedTarget = twin.Sample(x, z);
      } else {
        byShape([&](Heightmap& m) { m.SetHeightPoint(x, z, amount, target); },
                [&](Heightmap& m) { m.SetHeightCone(x, z, r, amount, target); },
                [&](Heightmap& m) { m.SetHeightBell(x, z, r, amount, target); },
                [&](Heightmap& m) { m.SetHeightCircle(x, z, r, amount, target); },
                [&](Heightmap& m) { m.SetHeightSquare(x, z, r, amount, target); });
      }
      break;
    default:
      twin.SetSmoothingRadius(right ? 4.0f : 2.0f);
      byShape([&](Heightmap& m) { m.SmoothPoint(x, z, amount); },
              [&](Heightmap& m) { m.SmoothCone(x, z, r, amount); },
              [&](Heightmap& m) { m.SmoothBell(x, z, r, amount); },
              [&](Heightmap& m) { m.SmoothCircle(x, z, r, amount); },
              [&](Heightmap& m) { m.SmoothSquare(x, z, r, amount); });
      break;
  }

  EXPECT_TRUE(
      std::equal(twin.Heights().begin(), twin.Heights().end(), scene->heightmap.Heights().begin()));
  EXPECT_EQ(scene->dirty, edits ? 1 : 0);
  EXPECT_EQ(scene->targetHeight, expectedTarget);
  EXPECT_EQ(scene->heightmap.UndoCount(), 1) << "one snapshot at the stroke's start";
  if (c.tool == HeightTool::Smooth) {
    EXPECT_EQ(scene->heightmap.SmoothingRadius(), right ? 4.0f : 2.0f);
  }
  EXPECT_EQ(scene->footprintSize, 4);
  EXPECT_EQ(scene->footprintShape, c.shape);
  EXPECT_EQ(scene->statusText, "Size: 4   Speed: 43 unit/sec");
}

std::vector<ToolCase> AllToolCases() {
  std::vector<ToolCase> cases;
  for (HeightTool tool :
       {HeightTool::RaiseLower, HeightTool::Level, HeightTool::Set, HeightTool::Smooth}) {
    for (int shape = 1; shape <= 5; ++shape) {
      for (int button : {kLeft, kRight}) cases.push_back({tool, shape, button});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, HeightToolTest, testing::ValuesIn(AllToolCases()), ToolCaseName);

using HeightModeTest = ModeFixture;

TEST_F(HeightModeTest, StrokeRepeatsEveryPassWithOneSnapshot) {
  scene->heightTool = HeightTool::RaiseLower;
  scene->heightShape = 1;
  scene->heightSpeed = 20;  // 5 units a millisecond
  for (int pass = 0; pass < 3; ++pass) {
    Buttons(true, false);
    scene->UpdateHeightMode(10, OnMap(5, 6));
  }
  EXPECT_EQ(scene->heightmap.Sample(5, 6), 14000 + 3 * 50);
  EXPECT_EQ(scene->heightmap.UndoCount(), 1);

  // The right button pressed while the left is held takes a snapshot of its own.
  Buttons(true, true);
  scene->UpdateHeightMode(10, OnMap(5, 6));
  EXPECT_EQ(scene->heightmap.UndoCount(), 2);
  EXPECT_EQ(scene->heightmap.Sample(5, 6), 14000 + 4 * 50) << "both buttons raise";
}

TEST_F(HeightModeTest, PickedCellIsTheNearestSampleUnderTheRay) {
  scene->heightTool = HeightTool::RaiseLower;
  scene->heightShape = 1;
  Buttons(true, false);
  // World 256 over 64 cells: 4 units a cell; (42.1, 58.1) is cell (10.525, 14.525), nearest
  // (11, 15).
  scene->UpdateHeightMode(10, Down(42.1f, 58.1f));
  EXPECT_GT(scene->heightmap.Sample(11, 15), 14000);
  EXPECT_EQ(scene->dirty, 1);
}

TEST_F(HeightModeTest, PressOverTheSkyTakesASnapshotAndEditsNothing) {
  const std::vector<std::uint16_t> before = Heights();
  Buttons(true, false);
  scene->UpdateHeightMode(10, Sky());
  EXPECT_EQ(scene->heightmap.UndoCount(), 1);
  EXPECT_EQ(Heights(), before);
  EXPECT_EQ(scene->dirty, 0);
}

TEST_F(HeightModeTest, NoButtonEditsNothing) {
  const std::vector<std::uint16_t> before = Heights();
  Buttons(false, false);
  scene->UpdateHeightMode(10, OnMap(5, 5));
  EXPECT_EQ(Heights(), before);
  EXPECT_EQ(scene->heightmap.UndoCount(), 0);
  EXPECT_EQ(scene->dirty, 0);
}

TEST_F(HeightModeTest, LevelWithDotChangesNothingButMarksTheLevel) {
  const std::vector<std::uint16_t> before = Heights();
  scene->heightTool = HeightTool::Level;
  scene->heightShape = 1;
  Buttons(true, false);
  scene->UpdateHeightMode(10, OnMap(5, 5));
  EXPECT_EQ(Heights(), before);
  EXPECT_EQ(scene->dirty, 1);
}

TEST_F(HeightModeTest, LevelRightButtonTakesItsTargetWhereItWentDownWrapping) {
  scene->heightTool = HeightTool::Level;
  scene->heightShape = 3;
  scene->heightmap.RaiseLowerPoint(0, 63, 500);
  Buttons(false, true);
  // A map cell one past the edge wraps to column 0, as the set tool's sample does.
  scene->UpdateHeightMode(10, OnMap(64, 63));
  EXPECT_EQ(scene->targetHeight, 14500);
  // Held: the target stays where the button went down.
  Buttons(false, true);
  scene->UpdateHeightMode(10, OnMap(10, 10));
  EXPECT_EQ(scene->targetHeight, 14500);
}

TEST_F(HeightModeTest, SetRightButtonOnlySamplesTheTarget) {
  scene->heightTool = HeightTool::Set;
  scene->statusText = "unchanged";
  scene->heightmap.RaiseLowerPoint(3, 64 - 1, 700);
  const std::vector<std::uint16_t> before = Heights();
  for (int pass = 0; pass < 2; ++pass) {
    Buttons(false, true);
    scene->UpdateHeightMode(10, OnMap(67, -1));  // wraps to (3, 63)
  }
  EXPECT_EQ(scene->targetHeight, 14700);
  EXPECT_EQ(Heights(), before);
  EXPECT_EQ(scene->dirty, 0);
}

TEST_F(HeightModeTest, WheelRules) {
  struct WheelCase {
    std::vector<std::uint8_t> keys;
    int wheel;
    int size, speed;  // after, from 5 and 20
  };
  const std::vector<WheelCase> cases = {
      {{key::LeftShift}, 29, 5, 20},
      {{key::LeftShift}, 30, 5, 21},
      {{key::RightShift}, 120, 5, 24},
      {{key::LeftShift}, -120, 5, 16},
      {{key::LeftShift}, -10000, 5, 4},
      {{key::LeftShift}, 100000, 5, 256},
      {{key::LeftControl}, 119, 5, 20},
      {{key::RightControl}, 120, 6, 20},
      {{key::LeftControl}, -100000, 1, 20},
      {{key::LeftControl}, 100000, 256, 20},
      {{key::LeftControl, key::LeftShift}, 240, 7, 28},
      {{}, 1200, 5, 20},
  };
  for (const WheelCase& c : cases) {
    SCOPED_TRACE(c.wheel);
    scene->heightSize = 5;
    scene->heightSpeed = 20;
    scene->keys.fill(0);
    for (std::uint8_t code : c.keys) scene->keys[code] = 1;
    scene->mouseWheel = c.wheel;
    scene->UpdateHeightMode(10, OnMap(5, 5));
    EXPECT_EQ(scene->heightSize, c.size);
    EXPECT_EQ(scene->heightSpeed, c.speed);
    EXPECT_EQ(scene->statusText, "Size: 5   Speed: 20 unit/sec") << "shown before the change";
  }
}

TEST_F(HeightModeTest, CtrlZUndoesAndCtrlShiftZRedoesOnRelease) {
  scene->heightTool = HeightTool::RaiseLower;
  scene->heightShape = 1;
  Buttons(true, false);
  scene->UpdateHeightMode(10, OnMap(8, 8));
  Buttons(false, false);
  const int raised = scene->heightmap.Sample(8, 8);
  ASSERT_GT(raised, 14000);

  Keys({key::LeftControl, key::Z});
  scene->UpdateHeightMode(10, OnMap(8, 8));
  EXPECT_EQ(scene->heightmap.Sample(8, 8), raised) << "acts on the release";
  Keys({key::LeftControl});
  scene->UpdateHeightMode(10, OnMap(8, 8));
  EXPECT_EQ(scene->heightmap.Sample(8, 8), 14000);

  Keys({key::RightControl, key::RightShift, key::Z});
  scene->UpdateHeightMode(10, OnMap(8, 8));
  Keys({key::RightControl, key::RightShift});
  scene->UpdateHeightMode(10, OnMap(8, 8));
  EXPECT_EQ(scene->heightmap.Sample(8, 8), raised);
}

// ---- Vertex drag ----

TEST_F(HeightModeTest, DotDragMovesExactlyOneSample) {
  scene->heightTool = HeightTool::VertexDrag;
  scene->heightShape = 1;
  Buttons(true, false);
  scene->UpdateHeightMode(10, OnMap(12, 9));
  EXPECT_EQ(scene->heightmap.UndoCount(), 1);
  ASSERT_TRUE(scene->heightmap.Dragging());

  Buttons(true, false);
  scene->mouseDeltaY = -3;  // upward
  scene->UpdateHeightMode(10, OnMap(30, 30));
  int changed = 0;
  for (std::uint16_t sample : scene->heightmap.Heights()) changed += sample != 14000;
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(scene->cursorCellX, scene->heightmap.DragCenterX()) << "the cursor stays on the drag";
  EXPECT_EQ(scene->cursorCellZ, scene->heightmap.DragCenterZ());
  EXPECT_EQ(scene->dirty, 1);
}

TEST_F(HeightModeTest, SquareDragMovesABlockTwiceTheBrushAcross) {
  scene->heightTool = HeightTool::VertexDrag;
  scene->heightShape = 5;
  scene->heightSize = 3;
  Buttons(true, false);
  scene->UpdateHeightMode(10, OnMap(20, 20));
  Buttons(true, false);
  scene->mouseDeltaY = -1;
  scene->UpdateHeightMode(10, OnMap(20, 20));
  int changed = 0;
  for (std::uint16_t sample : scene->heightmap.Heights()) changed += sample != 14000;
  EXPECT_EQ(changed, 5 * 5) << "a kernel of side 6 moves rows and columns 1 to 5";
}

TEST_F(HeightModeTest, DragEndsWhenTheButtonIsUpWhereverItWentUp) {
  scene->heightTool = HeightTool::VertexDrag;
  Buttons(true, false);
  scene->UpdateHeightMode(10, OnMap(12, 9));
  ASSERT_TRUE(scene->heightmap.Dragging());
  // The release happened while the cursor was outside the view: this pass sees the button up
  // in both passes.
  scene->mouseButtons.fill(0);
  scene->mouseButtonsPrev.fill(0);
  scene->UpdateHeightMode(10, OnMap(12, 9));
  EXPECT_FALSE(scene->heightmap.Dragging());

  // Likewise after switching to another tool.
  scene->heightTool = HeightTool::VertexDrag;
  Buttons(true, false);
  scene->UpdateHeightMode(10, OnMap(12, 9));
  scene->heightTool = HeightTool::RaiseLower;
  Buttons(false, false);
  scene->UpdateHeightMode(10, OnMap(12, 9));
  EXPECT_FALSE(scene->heightmap.Dragging());
}

// ---- Material mode ----

using MaterialModeTest = ModeFixture;

TEST_F(MaterialModeTest, PaintsWithEachShapeAndMarksTheLevel) {
  struct ShapeCase {
    MaterialBrushShape shape;
    int painted;  // cells of material 6 after one pass
  };
  for (const ShapeCase& c :
       {ShapeCase{MaterialBrushShape::Dot, 1}, ShapeCase{MaterialBrushShape::Circle, 9},
        ShapeCase{MaterialBrushShape::Square, 16}}) {
    MakeLevel(64, 0);
    scene->materialShape = c.shape;
    scene->materialSize = 2;
    scene->material = 6;
    Buttons(true, false);
    scene->UpdateMaterialMode(OnMap(20, 20));
    int painted = 0;
    for (std::uint8_t cell : scene->materialMap.Cells()) painted += cell == 6;
    EXPECT_EQ(painted, c.painted) << static_cast<int>(c.shape);
    EXPECT_EQ(scene->materialMap.Cell(20, 20), 6);
    EXPECT_EQ(scene->materialMap.UndoCount(), 1);
    EXPECT_EQ(scene->dirty, 1);
    EXPECT_EQ(scene->footprintShape, static_cast<int>(c.shape));
    EXPECT_EQ(scene->statusText, "Size: 2   Material: Mud");
  }
}

TEST_F(MaterialModeTest, MaterialMapOfAnotherSizeIsPaintedAtThePickedVertex) {
  MakeLevel(64, 128);
  scene->materialShape = MaterialBrushShape::Dot;
  scene->material = 3;
  // World (40.2, 60.2) is heightmap cell (10.05, 15.05); twice as fine: material cell
  // (int)(20.1 + 0.5) - 1 = 19 and (int)(30.1 + 0.5) - 1 = 29.
  Buttons(true, false);
  scene->UpdateMaterialMode(Down(40.2f, 60.2f));
  EXPECT_EQ(scene->materialMap.Cell(19, 29), 3);
  int painted = 0;
  for (std::uint8_t cell : scene->materialMap.Cells()) painted += cell == 3;
  EXPECT_EQ(painted, 1);

  // The 2D map's cell is taken as it is, without scaling.
  Buttons(true, false);
  Buttons(true, false);
  scene->material = 4;
  scene->UpdateMaterialMode(OnMap(10, 12));
  EXPECT_EQ(scene->materialMap.Cell(10, 12), 4);
}

TEST_F(MaterialModeTest, RightButtonTakesTheMaterialUnderTheCursor) {
  scene->materialMap.PaintPoint(7, 9, 12);
  scene->materialMap.PaintPoint(8, 9, 200);  // a value the game may store; read as signed
  Buttons(false, true);
  scene->UpdateMaterialMode(OnMap(7, 9));
  EXPECT_EQ(scene->material, 12);
  scene->UpdateMaterialMode(OnMap(8, 9));
  EXPECT_EQ(scene->material, -56);
  EXPECT_EQ(scene->dirty, 0);
  EXPECT_EQ(scene->materialMap.UndoCount(), 0);

  // Painting it back writes the same byte.
  scene->materialShape = MaterialBrushShape::Dot;
  Buttons(true, false);
  scene->UpdateMaterialMode(OnMap(30, 30));
  EXPECT_EQ(scene->materialMap.Cell(30, 30), 200);
}

TEST_F(MaterialModeTest, RowAndColumnZeroAreOutOfReach) {
  scene->material = 1;
  scene->materialShape = MaterialBrushShape::Dot;
  for (auto [x, z] : {std::pair{0, 5}, std::pair{5, 0}, std::pair{-3, 5}}) {
    Buttons(true, false);
    scene->UpdateMaterialMode(OnMap(x, z));
    Buttons(false, false);
  }
  for (std::uint8_t cell : scene->materialMap.Cells()) EXPECT_EQ(cell, 10);
  EXPECT_EQ(scene->dirty, 0);
}

TEST_F(MaterialModeTest, WheelRulesWrapTheMaterial) {
  struct WheelCase {
    std::vector<std::uint8_t> keys;
    int wheel;
    int size, material;  // after, from 5 and 0
  };
  const std::vector<WheelCase> cases = {
      {{key::LeftControl}, 119, 5, 0},
      {{key::LeftControl}, 120, 6, 0},
      {{key::RightControl}, -100000, 1, 0},
      {{key::LeftControl}, 100000, 512, 0},
      {{key::LeftShift}, 119, 5, 0},
      {{key::LeftShift}, 120, 5, 1},
      {{key::RightShift}, -120, 5, 15},
      {{key::LeftShift}, 16 * 120, 5, 0},
      {{key::LeftControl, key::LeftShift}, 240, 7, 2},
  };
  for (const WheelCase& c : cases) {
    SCOPED_TRACE(c.wheel);
    scene->materialSize = 5;
    scene->material = 0;
    scene->keys.fill(0);
    for (std::uint8_t code : c.keys) scene->keys[code] = 1;
    scene->mouseWheel = c.wheel;
    scene->UpdateMaterialMode(OnMap(5, 5));
    EXPECT_EQ(scene->materialSize, c.size);
    EXPECT_EQ(scene->material, c.material);
  }
  scene->material = 15;
  scene->keys.fill(0);
  scene->keys[key::LeftShift] = 1;
  scene->mouseWheel = 120;
  scene->UpdateMaterialMode(OnMap(5, 5));
  EXPECT_EQ(scene->material, 0);
}

TEST_F(MaterialModeTest, CtrlZUndoesThePaint) {
  scene->editMode = EditMode::Material;
  scene->materialShape = MaterialBrushShape::Dot;
  scene->material = 2;
  Buttons(true, false);
  scene->UpdateMaterialMode(OnMap(9, 9));
  Buttons(false, false);
  ASSERT_EQ(scene->materialMap.Cell(9, 9), 2);
  Keys({key::LeftControl, key::Z});
  scene->UpdateMaterialMode(OnMap(9, 9));
  Keys({key::LeftControl});
  scene->UpdateMaterialMode(OnMap(9, 9));
  EXPECT_EQ(scene->materialMap.Cell(9, 9), 10);
}

// ---- The terrain on screen follows every edit ----

// A scene on an engine, so that its terrain renderer has patch buffers: after every edit they
// must equal those of a renderer built afresh on the maps as they now are.
class PatchRebuildTest : public ModeFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine.Create(window, std::make_unique<gfx::RecordingBackend>(64, 64)).ok());
    MakeLevel(128, 0);
    Configure(scene->terrainRenderer);
    scene->terrainRenderer.Init();
    ASSERT_EQ(scene->terrainRenderer.patchBuffers.size(), 4u);
  }
  void Configure(TerrainRenderer& r) {
    r.heightmap = &scene->heightmap;
    r.materialMap = &scene->materialMap;
    r.colorTexture = &scene->colorTexture;
    r.rows = r.columns = scene->heightmap.Width();
    r.worldSize = scene->heightmap.Width() * 4;
    r.heightScale = 0.6f;
    r.editMode = scene->terrainRenderer.editMode;
    r.gridOn = scene->terrainRenderer.gridOn;
  }
  ::testing::AssertionResult PatchesAreCurrent() {
    TerrainRenderer fresh;
    Configure(fresh);
    const bool grid = scene->terrainRenderer.GetGrid();
    fresh.Init();
    fresh.SetGrid(grid);
    for (std::size_t i = 0; i < fresh.patchBuffers.size(); ++i) {
      if (!std::ranges::equal(fresh.patchBuffers[i]->Bytes(),
                              scene->terrainRenderer.patchBuffers[i]->Bytes())) {
        return ::testing::AssertionFailure() << "patch " << i << " is stale";
      }
    }
    return ::testing::AssertionSuccess();
  }

  FakeRenderWindow window;
  Engine engine;
};

TEST_F(PatchRebuildTest, StrokesPaintUndoDragAndModeSwitchesRefillTheirPatches) {
  scene->heightSize = 6;
  scene->heightShape = 3;
  // A stroke across the map's wrap, at the corner shared by all four patches.
  Buttons(true, false);
  scene->UpdateHeightMode(50, OnMap(2, 126));
  EXPECT_TRUE(PatchesAreCurrent()) << "raise";

  scene->heightTool = HeightTool::VertexDrag;
  Buttons(true, false);
  scene->UpdateHeightMode(10, OnMap(64, 64));
  Buttons(true, false);
  scene->mouseDeltaY = -2;
  scene->UpdateHeightMode(10, OnMap(64, 64));
  EXPECT_TRUE(PatchesAreCurrent()) << "vertex drag";
  Buttons(false, false);
  scene->mouseDeltaY = 0;
  scene->UpdateHeightMode(10, OnMap(64, 64));

  scene->Undo();
  EXPECT_TRUE(PatchesAreCurrent()) << "undo";

  scene->SetMode(EditMode::Material);
  EXPECT_TRUE(scene->terrainRenderer.GetGrid()) << "Material mode shows the grid";
  EXPECT_EQ(scene->terrainRenderer.editMode, 4);
  EXPECT_TRUE(PatchesAreCurrent()) << "material colours";
  scene->material = 12;
  scene->materialSize = 3;
  Buttons(true, false);
  scene->UpdateMaterialMode(OnMap(63, 1));
  EXPECT_TRUE(PatchesAreCurrent()) << "paint";

  scene->SetMode(EditMode::Height);
  EXPECT_TRUE(PatchesAreCurrent()) << "height colours";
}

}  // namespace
