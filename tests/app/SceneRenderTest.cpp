/*
 * Checks what a rendered editor frame puts out, by running the real scene against a recording
 * graphics backend and reading back the draws, clears, sleeps and texts it left. One group of
 * tests uses a scene without a level and watches overlay texts, cursor marks, end-of-frame states
 * and recovery from a lost device. A second group builds a small level and sorts its draws by
 * vertex format to prove their order and states per editing mode. A fake clock and a scripted user
 * interface stand in for time and message boxes, so waits cost nothing and reports can be counted.
 * Where a test inspects a second frame's draws, the old records must be cleared before rendering.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/Ui.h"
#include "platform/gfx/ScreenDraw.h"
#include "platform/gfx/VertexFormat.h"
#include "platform/input/KeyCodes.h"
#include "platform/system/Clock.h"
#include "render/TerrainRenderer.h"
#include "tests/app/LevelTestSupport.h"
#include "tests/app/SceneFixture.h"

namespace {

namespace key = input::key;

// One overlay text with everything that decides how it looks, so a whole frame can be compared
// with a literal list, order included.
struct DrawnText {
  std::string text;
  gfx::Rect rect;
  gfx::TextFormat format;
  std::uint32_t color;
  // Memberwise equality: a text that is one pixel off or has another alignment counts as
  // different.
  friend bool operator==(const DrawnText&, const DrawnText&) = default;
};

// gtest uses this to print a mismatch. Format and colour are written in hex, then the stream goes
// back to decimal so that numbers printed after it still read normally.
std::ostream& operator<<(std::ostream& out, const DrawnText& t) {
  return out << '"' << t.text << "\" {" << t.rect.left << ',' << t.rect.top << ',' << t.rect.right
             << ',' << t.rect.bottom << "} 0x" << std::hex << static_cast<std::uint32_t>(t.format)
             << " 0x" << t.color << std::dec;
}

// Notes every text of a frame as it is drawn, and the device steps around a reset.
class NotingScene : public EditorScene {
 public:
  // This and the restore step replace the scene's own work rather than extend it: the step is
  // noted and no device object is released or made again. Tests can then check the order of the
  // steps alone.
  void InvalidateDeviceObjects() override { steps.push_back("invalidate"); }
  void RestoreDeviceObjects() override { steps.push_back("restore"); }

  std::vector<DrawnText> texts;
  std::vector<std::string> steps;

 protected:
  // Notes the text first and then passes it on, so the list holds what the scene asked for,
  // whatever the base class does with it, and the normal drawing still happens.
  void DrawOverlayText(const std::string& text, const gfx::Rect& rect, gfx::TextFormat format,
                       std::uint32_t color) override {
    texts.push_back({text, rect, format, color});
    EditorScene::DrawOverlayText(text, rect, format, color);
  }
};

constexpr gfx::TextFormat kNoClip = gfx::TextFormat::NoClip;
constexpr gfx::TextFormat kRightAligned = gfx::TextFormat::Right | gfx::TextFormat::NoClip;
constexpr gfx::TextFormat kCenter = gfx::TextFormat::Center | gfx::TextFormat::NoClip;

// Swaps the base fixture's scene for a noting one. No level is made here, so tests that need
// ground or a map set up the fields they depend on or call MakeFlatLevel themselves.
class SceneRenderTest : public SceneFixture {
 protected:
  SceneRenderTest() {
    auto noting = std::make_unique<NotingScene>();
    // The raw pointer is taken before ownership moves into scene. Moving a unique_ptr leaves the
    // object where it is, so noted stays valid until scene is replaced or released.
    noted = noting.get();
    noting->frame = &frame;
    scene = std::move(noting);
    // The engine must be pointed at the new scene, since it drives the scene's steps around a
    // device reset.
    engine.SetScene(scene.get());
  }

  // The texts drawn by one frame.
  std::vector<DrawnText> FrameTexts() {
    // Clearing first limits the list to this frame. The result is a copy, so a test may hold it
    // while it draws further frames.
    noted->texts.clear();
    scene->Render();
    return noted->texts;
  }
  // Matches the whole string, not a part of it, and ignores place and colour.
  bool HasText(const std::vector<DrawnText>& texts, const std::string& text) {
    for (const DrawnText& t : texts) {
      if (t.text == text) return true;
    }
    return false;
  }
  // The screen-space line draws of the last frame.
  std::vector<gfx::RecordedDraw> LineDraws() {
    // Looks through everything the recording still holds, so a test that draws again calls
    // ClearRecords first; otherwise the earlier frame's lines would be counted too. Both the
    // cursor marks and the map arrow match this filter, which is why tests switch one off to look
    // at the other.
    std::vector<gfx::RecordedDraw> lines;
    for (const gfx::RecordedDraw& draw : recording->Draws()) {
      if (draw.primitive == gfx::Primitive::LineList &&
          draw.state.vertexFormat == (gfx::VertexFormat::XyzRhw | gfx::VertexFormat::Diffuse)) {
        lines.push_back(draw);
      }
    }
    return lines;
  }

  NotingScene* noted = nullptr;
  // Member order matters: the scoped objects install the fakes declared just before them, and
  // reverse destruction ends each scope while its fake is still alive.
  sys::FakeClock clock{100000};
  sys::ScopedClock scopedClock{clock};
  ScriptedUi ui;
  ScopedUi scopedUi{ui};
};

TEST_F(SceneRenderTest, StatusAndFrameRateLinesWithTheirShadows) {
  scene->statusText = "Size: 5   Speed: 20 unit/sec";
  scene->fpsText = "FPS: 60";
  const std::vector<DrawnText> texts = FrameTexts();
  // A text is drawn twice: first in black, one pixel right and down, then in its colour at its
  // real place. With the order reversed the shadow would cover the text. The status line at {10,
  // 575} therefore has its shadow at {11, 576}.
  const std::vector<DrawnText> expected = {
      {"Size: 5   Speed: 20 unit/sec", {11, 576, 401, 601}, kNoClip, 0xFF000000},
      {"Size: 5   Speed: 20 unit/sec", {10, 575, 400, 600}, kNoClip, 0xFFFFCC00},
      {"FPS: 60", {1, 1, 201, 51}, kNoClip, 0xFF000000},
      {"FPS: 60", {0, 0, 200, 50}, kNoClip, 0xFFFF4400}};
  EXPECT_EQ(texts, expected);
}

TEST_F(SceneRenderTest, BannersOfTheCameraModes) {
  scene->mouseLook = 1;
  std::vector<DrawnText> texts = FrameTexts();
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(
      texts[0],
      (DrawnText{"Camera mode - SPACE to exit", {501, 576, 786, 601}, kRightAligned, 0xFF000000}));
  EXPECT_EQ(
      texts[1],
      (DrawnText{"Camera mode - SPACE to exit", {500, 575, 785, 600}, kRightAligned, 0xFF0077FF}));

  // Mouse look is still on here, so this proves that the road banner takes the place of the camera
  // banner instead of being drawn beside it.
  scene->roadTool = 1;
  texts = FrameTexts();
  EXPECT_EQ(texts[0].text, "Road texturing mode - R to exit");
  EXPECT_EQ(texts[1].text, "Road texturing mode - R to exit");
  EXPECT_FALSE(HasText(texts, "Camera mode - SPACE to exit"));

  scene->roadTool = 0;
  scene->mouseLook = 0;
  texts = FrameTexts();
  EXPECT_FALSE(HasText(texts, "Camera mode - SPACE to exit"));
}

TEST_F(SceneRenderTest, FrameRateLineRefreshesAfterMoreThanASecondOfUpdates) {
  scene->cameraPos = {1.0f, 2.5f, -3.127f};
  scene->fpsText = "old";
  // The time is set by hand because rendering does not add to it. At exactly 1000 the two frames
  // are counted but the text stays; 1001 is the first value that refreshes it.
  scene->fpsTime = 1000;
  scene->Render();
  scene->Render();
  EXPECT_EQ(scene->fpsText, "old") << "exactly one second is not more than one";
  EXPECT_EQ(scene->fpsFrames, 2);

  scene->fpsTime = 1001;
  scene->Render();
  // The third frame counts itself before the text is made, hence 3. Positions are rounded to two
  // decimals, so -3.127 shows as -3.13, and both counters start again from zero.
  EXPECT_EQ(scene->fpsText, "FPS: 3   Pos: x:1.00  y:2.50  z:-3.13 ");
  EXPECT_EQ(scene->fpsTime, 0);
  EXPECT_EQ(scene->fpsFrames, 0);

  // A frame drawn while the editor is inactive counts a frame but no time.
  scene->Render();
  EXPECT_EQ(scene->fpsFrames, 1);
  EXPECT_EQ(scene->fpsTime, 0);

  // Backspace and Z held: the fixed text at the next refresh, and it stays until the one after.
  scene->keys[key::Backspace] = 1;
  scene->keys[key::Z] = 1;
  scene->fpsTime = 1500;
  scene->Render();
  EXPECT_EQ(scene->fpsText, "67Y99Y44");
  // The refresh set the time back to zero, so releasing the key changes nothing yet. This frame
  // and the next one make the 2 in the later text.
  scene->keys[key::Backspace] = 0;
  scene->Render();
  EXPECT_EQ(scene->fpsText, "67Y99Y44");
  scene->fpsTime = 1200;
  scene->Render();
  // Only the start of the line is compared, since the position part was checked above.
  EXPECT_EQ(scene->fpsText.rfind("FPS: 2   Pos:", 0), 0u) << scene->fpsText;
}

TEST_F(SceneRenderTest, SavedNoticeShowsForFourSecondsAcrossTheClocksWrap) {
  const DrawnText saved{"Saved", {0, 350, 800, 370}, kCenter, 0x99FFCC00};
  EXPECT_FALSE(HasText(FrameTexts(), "Saved")) << "no save yet";

  // Saved just before the 32-bit clock wraps; the notice counts elapsed time across it.
  clock.Set(0xFFFFFF00u);
  scene->lastSaveTime = clock.NowMs();
  std::vector<DrawnText> texts = FrameTexts();
  ASSERT_FALSE(texts.empty());
  // The notice is the last text of the frame, so it lies over the other overlay texts.
  EXPECT_EQ(texts.back(), saved);
  clock.Advance(3999);  // wrapped
  EXPECT_TRUE(HasText(FrameTexts(), "Saved"));
  clock.Advance(1);
  EXPECT_FALSE(HasText(FrameTexts(), "Saved"));

  // A save stamped soon after the wrap shows at once too.
  clock.Set(0x100);
  // Here 128 ms have passed. The small stamp must be taken for a real save and not for the state
  // before the first one.
  scene->lastSaveTime = 0x80;
  EXPECT_TRUE(HasText(FrameTexts(), "Saved"));
}

// The guard stays closed for 5000 ms after a save and opens at 5001. The difference is taken in 32
// bits, so a stamp of 0xFFFFF000 and a time of 0x389 are 4096 + 905 = 5001 ms apart. A scene that
// has not saved yet must be open even at time 0.
TEST_F(SceneRenderTest, SaveGuardCountsElapsedTimeAcrossTheWrap) {
  EXPECT_TRUE(scene->SaveGuardOpen(0)) << "no save since the scene began";
  EXPECT_TRUE(scene->SaveGuardOpen(1234));
  scene->lastSaveTime = 0xFFFFF000u;
  EXPECT_FALSE(scene->SaveGuardOpen(0xFFFFF000u + 5000));
  EXPECT_TRUE(scene->SaveGuardOpen(0xFFFFF000u + 5001));  // wrapped to 0x389
  scene->lastSaveTime = 0x100;
  EXPECT_FALSE(scene->SaveGuardOpen(0x200));
  EXPECT_FALSE(scene->SaveGuardOpen(0x100 + 5000));
  EXPECT_TRUE(scene->SaveGuardOpen(0x100 + 5001));
}

TEST_F(SceneRenderTest, CursorCrossAroundTheCursorInItsModeColour) {
  scene->cursorX = 300;
  scene->cursorY = 200;
  scene->fogEnabled = 1;
  scene->Render();
  std::vector<gfx::RecordedDraw> lines = LineDraws();
  ASSERT_EQ(lines.size(), 1u);
  const gfx::RecordedDraw& cross = lines[0];
  EXPECT_EQ(cross.primitiveCount, 4);
  // Four floats of position and one packed colour make 16 + 4 = 20 bytes.
  EXPECT_EQ(cross.stride, 20);
  // Four separate lines run from 2 to 20 pixels away from the cursor at (300, 200), going up,
  // right, down and left. The gap in the middle leaves the point under the cursor visible.
  const float expected[8][2] = {{300, 198}, {300, 180}, {302, 200}, {320, 200},
                                {300, 202}, {300, 220}, {298, 200}, {280, 200}};
  for (int i = 0; i < 8; ++i) {
    const gfx::VertexData v = cross.Vertex(i);
    EXPECT_EQ(v.position.x, expected[i][0]) << i;
    EXPECT_EQ(v.position.y, expected[i][1]) << i;
    EXPECT_EQ(v.position.z, 0.0f);
    EXPECT_EQ(v.diffuse, 0xFFFF0000u) << "red";
  }
  // The lines take their vertex colour, unfogged; the fog comes back for what follows.
  const gfx::DrawState& state = cross.state;
  EXPECT_EQ(state.render.textureFactor, 0x6600CCFFu);
  EXPECT_EQ(state.stages[0].colorOp, gfx::TextureOp::SelectArg1);
  EXPECT_EQ(state.stages[0].colorArg1, gfx::TextureArg::Current);
  EXPECT_EQ(state.stages[0].alphaOp, gfx::TextureOp::SelectArg1);
  EXPECT_EQ(state.stages[0].alphaArg1, gfx::TextureArg::Current);
  EXPECT_FALSE(state.render.fogEnable);

  // White over the height map.
  scene->showMap = 1;
  // The arrow uses the same line format as the cross, so without this the filter would find more
  // than the cross.
  scene->levelConfig.worldSize = 0;  // no arrow in this frame
  recording->ClearRecords();
  scene->Render();
  lines = LineDraws();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].Vertex(0).diffuse, 0xFFFFFFFFu);

  // None with the cursor outside the view.
  scene->cursorX = -1;
  recording->ClearRecords();
  scene->Render();
  EXPECT_TRUE(LineDraws().empty());
}

TEST_F(SceneRenderTest, MouseLookPutsTheCursorAtTheViewsCentre) {
  scene->mouseLook = 1;
  // A cursor outside the view would normally hide the cross. Mouse look overwrites it with the
  // middle of the 800 x 600 view, so the marks are drawn after all.
  scene->cursorX = -1;
  scene->Render();
  EXPECT_EQ(scene->cursorX, 400);
  EXPECT_EQ(scene->cursorY, 300);
  ASSERT_EQ(LineDraws().size(), 1u);
  EXPECT_EQ(LineDraws()[0].Vertex(0).position.x, 400.0f);
}

TEST_F(SceneRenderTest, RoadTicksFrameTheBrushAndStayFiniteAtTheGround) {
  MakeFlatLevel();
  scene->roadTool = 1;
  scene->mouseLook = 1;
  scene->colorTexture.TextureBrush().size = 40;  // 10 world units wide
  // The flat level's stored height 14000 becomes 32.8125 world units. The camera height is set
  // relative to this, because the spacing of the ticks depends on the distance to the ground.
  const float ground = 14000.0f * 0.6f / 256.0f;
  scene->cameraPos = {100.0f, ground + 25.0f, 100.0f};
  scene->Render();
  std::vector<gfx::RecordedDraw> lines = LineDraws();
  ASSERT_EQ(lines.size(), 1u);
  // Half the brush's width over the camera's height: 5 / 25 = 0.2 of half the view. The ticks thus
  // lie at 0.8 * 300 = 240 and 1.2 * 300 = 360, and move apart as the camera comes down.
  const float s = 40 * 0.25f / (2.0f * 25.0f);  // 0.2
  EXPECT_NEAR(lines[0].Vertex(0).position.y, (1 - s) * 300.0f, 1e-3f);
  EXPECT_NEAR(lines[0].Vertex(4).position.y, (1 + s) * 300.0f, 1e-3f);
  EXPECT_EQ(lines[0].Vertex(2).position.x, 0.0f);
  EXPECT_EQ(lines[0].Vertex(3).position.x, 800.0f);
  EXPECT_EQ(lines[0].Vertex(2).diffuse, 0x33FF0000u) << "the line across the view is faint";
  EXPECT_EQ(lines[0].Vertex(6).position.x, 355.0f);
  EXPECT_EQ(lines[0].Vertex(7).position.x, 445.0f);

  // At a height of 0 the plain formula would divide by zero, and below the ground its sign would
  // turn and swap the ticks. Both cases must still give finite places with the top tick above the
  // centre.
  for (float above : {0.0f, -30.0f}) {
    scene->cameraPos.y = ground + above;
    recording->ClearRecords();
    scene->Render();
    lines = LineDraws();
    ASSERT_EQ(lines.size(), 1u);
    for (int i = 0; i < 8; ++i) {
      EXPECT_TRUE(std::isfinite(lines[0].Vertex(i).position.y)) << above << " " << i;
    }
    EXPECT_LT(lines[0].Vertex(0).position.y, 300.0f) << "the top tick stays above the centre";
  }
}

TEST_F(SceneRenderTest, MapArrowPointsAlongTheHeading) {
  scene->showMap = 1;
  // Hides the cursor cross, leaving the arrow as the single line draw.
  scene->cursorX = -1;
  scene->levelConfig.worldSize = 2048;
  scene->cameraPos = {1024.0f, 50.0f, 1024.0f};
  // A quarter turn in radians. World z grows upwards on the map while screen y grows downwards, so
  // this heading must make the tip's y smaller: 266 - 15 = 251.
  scene->yaw = 1.5707964f;  // heading +z, up on the map
  scene->Render();
  std::vector<gfx::RecordedDraw> lines = LineDraws();
  ASSERT_EQ(lines.size(), 1u);
  // Pivot at map pixel (266, 266); turned half a turn, so the tip (0, 15) points up the screen.
  const float expected[8][2] = {{271, 266}, {260, 266}, {266, 272}, {266, 251},
                                {266, 251}, {260, 257}, {266, 251}, {272, 257}};
  for (int i = 0; i < 8; ++i) {
    const gfx::VertexData v = lines[0].Vertex(i);
    EXPECT_NEAR(v.position.x, expected[i][0], 1e-3f) << i;
    EXPECT_NEAR(v.position.y, expected[i][1], 1e-3f) << i;
    EXPECT_EQ(v.diffuse, 0xFFFFFFFFu);
  }
  // The scene keeps the turned points in its own array, and the draw must have used those same
  // values.
  EXPECT_EQ(scene->mapArrowVertices[3].y, lines[0].Vertex(3).position.y);

  // Heading +x: the tip points right.
  scene->yaw = 0.0f;
  recording->ClearRecords();
  scene->Render();
  lines = LineDraws();
  ASSERT_EQ(lines.size(), 1u);
  // With no yaw the tip lies 15 pixels to the right of the pivot: 266 + 15 = 281, with y
  // unchanged.
  EXPECT_NEAR(lines[0].Vertex(3).position.x, 281.0f, 1e-3f);
  EXPECT_NEAR(lines[0].Vertex(3).position.y, 266.0f, 1e-3f);

  // No arrow over the colour tiles of Texture mode.
  scene->editMode = EditMode::Texture;
  recording->ClearRecords();
  scene->Render();
  EXPECT_TRUE(LineDraws().empty());
}

TEST_F(SceneRenderTest, FrameStartsClearedAndEndsInTheStatesTheNextOneExpects) {
  scene->fogEnabled = 1;
  scene->cursorX = 100;
  scene->cursorY = 100;
  scene->Render();
  // The depth buffer and the colour target are cleared by two separate calls, depth first. Fog is
  // on to show that its colour does not leak into the background.
  ASSERT_EQ(recording->Clears().size(), 2u);
  EXPECT_EQ(recording->Clears()[0].clear.flags, gfx::ClearFlags::ZBuffer);
  EXPECT_EQ(recording->Clears()[0].clear.z, 1.0f);
  EXPECT_EQ(recording->Clears()[1].clear.flags, gfx::ClearFlags::Target);
  EXPECT_EQ(recording->Clears()[1].clear.color, 0x00000000u) << "black, not the fog colour";
  EXPECT_EQ(recording->PresentCount(), 1);

  // The checks from here on read the device after the frame, not a recorded draw: they pin down
  // what the next frame inherits. Code that changes a state while drawing has to put it back, or
  // the first draws of the next frame would see it.
  const gfx::Device& device = *GetDevices()->device;
  EXPECT_FALSE(device.InScene());
  EXPECT_TRUE(device.Errors().empty()) << device.Errors().front();
  const gfx::DrawState& state = device.State();
  EXPECT_EQ(state.render.textureFactor, 0xFFFF0000u);
  EXPECT_EQ(state.stages[0].colorOp, gfx::TextureOp::SelectArg1);
  EXPECT_EQ(state.stages[0].colorArg1, gfx::TextureArg::Texture);
  EXPECT_EQ(state.stages[0].colorArg2, gfx::TextureArg::Current);
  EXPECT_EQ(state.stages[0].alphaOp, gfx::TextureOp::SelectArg1);
  EXPECT_EQ(state.stages[0].alphaArg1, gfx::TextureArg::TextureFactor);
  EXPECT_EQ(state.stages[0].alphaArg2, gfx::TextureArg::Current);
  EXPECT_EQ(state.stages[1].colorOp, gfx::TextureOp::Disable);
  EXPECT_EQ(state.stages[1].alphaOp, gfx::TextureOp::Disable);
  EXPECT_EQ(state.stages[1].colorArg1, gfx::TextureArg::Current);
  EXPECT_EQ(state.stages[1].alphaArg2, gfx::TextureArg::Current);
  // No texture or vertex stream may stay bound once the frame is over.
  EXPECT_EQ(device.GetTexture(0), nullptr);
  EXPECT_EQ(device.GetTexture(1), nullptr);
  EXPECT_EQ(device.GetBindings().stream, nullptr);
  EXPECT_TRUE(state.render.fogEnable) << "the fog is back after the cursor cross";
  EXPECT_EQ(state.view, scene->viewMatrix);
}

// ---- One frame of a level, per mode ----

// A new 256-cell level (one colour tile) made by level initialisation on the recording device.
class SceneModeFrameTest : public LevelTest, public testing::WithParamInterface<EditMode> {
 protected:
  // The fields that describe the new level must be set before InitLevel, which builds the level
  // from them. The caller owns the scene and must keep it alive while it compares texture ids.
  // Tests written with TEST_F on this fixture have no parameter and must not call GetParam.
  std::unique_ptr<EditorScene> MakeLevel() {
    auto scene = NewScene();
    scene->isNewLevel = 1;
    scene->newSize = 256;
    scene->newTextureMode = NewTextureMode::SmallIsland;
    scene->InitLevel(false);
    return scene;
  }
};

// What one draw of a frame was.
enum class DrawKind { Sun, Terrain, Brush, Water, MapImage, Text, Lines, Other };

TEST_P(SceneModeFrameTest, TerrainMapImagesTextsAndMarksInTheirOrderAndStates) {
  const EditMode mode = GetParam();
  auto scene = MakeLevel();
  scene->SetMode(mode);
  scene->showMap = 1;
  scene->fogEnabled = 1;
  scene->cursorX = 700;  // right of the map
  scene->cursorY = 300;
  scene->Update(0);
  // Cell, footprint and status text are set after Update, so the frame draws these values whatever
  // Update left in them.
  scene->cursorCellX = 100;
  scene->cursorCellZ = 120;
  scene->footprintSize = 5;
  scene->footprintShape = 3;
  scene->statusText = "status";
  // Making the level may have drawn too; clearing here leaves the records of one frame.
  recording->ClearRecords();
  scene->Render();
  EXPECT_TRUE(GetDevices()->device->Errors().empty()) << GetDevices()->device->Errors().front();

  // The map images the mode shows: its map's display texture, or the colour tiles.
  std::vector<std::uint64_t> mapTextures;
  // Object mode adds nothing to the list, so none of its screen quads can count as a map image.
  if (mode == EditMode::Height) mapTextures.push_back(scene->heightmap.DisplayTexture()->Id());
  if (mode == EditMode::Material) mapTextures.push_back(scene->materialMap.DisplayTexture()->Id());
  if (mode == EditMode::Texture) {
    for (int i = 0; i < 256; ++i) {
      // The index covers all 256 tile places, but this small level fills few of them; empty places
      // give null and are skipped. The assertion below keeps the test from passing with no tile at
      // all.
      if (const gfx::Texture* tile = scene->colorTexture.Tile(i)) mapTextures.push_back(tile->Id());
    }
    ASSERT_FALSE(mapTextures.empty());
  }
  const auto isMapTexture = [&](std::uint64_t id) {
    return std::find(mapTextures.begin(), mapTextures.end(), id) != mapTextures.end();
  };

  std::vector<DrawKind> kinds;
  std::vector<std::uint64_t> imagesDrawn;
  for (const gfx::RecordedDraw& draw : recording->Draws()) {
    const gfx::VertexFormat format = draw.state.vertexFormat;
    if (format == kTerrainVertexFormat) {
      // A patch draws its whole strip; the brush fewer triangles (in Material mode the grid
      // colours the patches with the materials, which may share the brush's colour).
      const bool brush = draw.primitiveCount != TerrainRenderer::kPatchTriangles &&
                         draw.Vertex(0).diffuse == TerrainRenderer::kBrushColor;
      kinds.push_back(brush ? DrawKind::Brush : DrawKind::Terrain);
      if (brush) {
        // The outline's alpha blends over the terrain: a footprint drawn with the device's
        // default factors would cover the ground with a solid yellow square.
        EXPECT_TRUE(draw.state.render.alphaBlendEnable);
        EXPECT_EQ(draw.state.render.srcBlend, gfx::Blend::SrcAlpha);
        EXPECT_EQ(draw.state.render.destBlend, gfx::Blend::InvSrcAlpha);
      }
      // Fogged as the view's flag says, seen through the camera, from the world's origin.
      EXPECT_TRUE(draw.state.render.fogEnable);
      EXPECT_TRUE(draw.state.render.rangeFogEnable);
      EXPECT_EQ(draw.state.render.fogTableMode, gfx::FogMode::Linear);
      EXPECT_EQ(draw.state.render.fogStart, scene->levelConfig.fogStart);
      EXPECT_EQ(draw.state.render.fogEnd, scene->levelConfig.fogEnd);
      EXPECT_EQ(draw.state.render.fogColor, scene->fogColor);
      EXPECT_FALSE(draw.state.render.lighting);
      EXPECT_EQ(draw.state.view, scene->viewMatrix);
      EXPECT_EQ(draw.state.world, math::Identity());
    } else if (format == gfx::kScreenVertexFormat) {
      // Texts and map images share one vertex format, so the texture bound to the draw is what
      // tells them apart.
      const bool image = isMapTexture(draw.textures[0].id);
      kinds.push_back(image ? DrawKind::MapImage : DrawKind::Text);
      if (image) imagesDrawn.push_back(draw.textures[0].id);
    } else if (format == (gfx::VertexFormat::XyzRhw | gfx::VertexFormat::Diffuse)) {
      kinds.push_back(DrawKind::Lines);
    } else if (format == (gfx::VertexFormat::Xyz | gfx::VertexFormat::PSize)) {
      kinds.push_back(DrawKind::Sun);
    } else if (format == (gfx::VertexFormat::Xyz | gfx::VertexFormat::Tex1)) {
      kinds.push_back(DrawKind::Water);
    } else {
      kinds.push_back(DrawKind::Other);
    }
  }

  // In order: the sun, the near ring (4 x 4 patches of the 256-cell map), the brush, the water,
  // Object mode's count, the map images, the status line and its shadow, the cursor cross, the
  // camera's arrow (not over the tiles).
  std::vector<DrawKind> expected{DrawKind::Sun};
  expected.insert(expected.end(), 16, DrawKind::Terrain);
  expected.push_back(DrawKind::Brush);
  expected.push_back(DrawKind::Water);
  if (mode == EditMode::Object) {  // the static objects' count and its shadow
    expected.push_back(DrawKind::Text);
    expected.push_back(DrawKind::Text);
  }
  // One quad per collected texture: a single one in Height and Material mode, one for each
  // existing tile in Texture mode, none in Object mode.
  for (std::size_t i = 0; i < mapTextures.size(); ++i) expected.push_back(DrawKind::MapImage);
  expected.push_back(DrawKind::Text);
  expected.push_back(DrawKind::Text);
  expected.push_back(DrawKind::Lines);
  if (mode != EditMode::Texture) expected.push_back(DrawKind::Lines);
  EXPECT_EQ(kinds, expected);
  // Both lists are sorted because the order among the tiles is free. Equality still demands that
  // each texture is drawn exactly once.
  std::sort(imagesDrawn.begin(), imagesDrawn.end());
  std::sort(mapTextures.begin(), mapTextures.end());
  EXPECT_EQ(imagesDrawn, mapTextures);
}

INSTANTIATE_TEST_SUITE_P(EachMode, SceneModeFrameTest,
                         testing::Values(EditMode::Height, EditMode::Texture, EditMode::Object,
                                         EditMode::Material),
                         [](const testing::TestParamInfo<EditMode>& info) {
                           // Gives the cases readable names in place of numbers. gtest needs these
                           // to be unique and free of spaces, so a new mode needs its own case
                           // here as well as a value above.
                           switch (info.param) {
                             case EditMode::Height:
                               return "Height";
                             case EditMode::Texture:
                               return "Texture";
                             case EditMode::Object:
                               return "Object";
                             case EditMode::Material:
                               return "Material";
                           }
                           return "Unknown";
                         });

TEST_F(SceneModeFrameTest, TextsDrawWithTheLevelsFontInTheirColours) {
  auto scene = MakeLevel();
  ASSERT_NE(scene->font, nullptr);
  scene->statusText = "status";
  scene->fpsText = "FPS: 1";
  scene->mouseLook = 1;
  scene->Update(0);
  // Set again because Update may have replaced the status text, and an empty line would change the
  // list of colours below.
  scene->statusText = "status";
  recording->ClearRecords();
  scene->Render();
  std::vector<std::uint32_t> colors;
  for (const gfx::RecordedDraw& draw : recording->Draws()) {
    // The map is not shown here, so the quads in screen format are texts, and the first vertex
    // gives the colour of the whole text.
    if (draw.state.vertexFormat == gfx::kScreenVertexFormat)
      colors.push_back(draw.Vertex(0).diffuse);
  }
  // Banner, status line and frame-rate line, each after its shadow.
  EXPECT_EQ(colors, (std::vector<std::uint32_t>{0xFF000000, 0xFF0077FF, 0xFF000000, 0xFFFFCC00,
                                                0xFF000000, 0xFFFF4400}));
}

TEST_F(SceneModeFrameTest, FogOffLeavesTheTerrainUnfogged) {
  auto scene = MakeLevel();
  scene->fogEnabled = 0;
  scene->Update(0);
  recording->ClearRecords();
  scene->Render();
  int terrain = 0;
  for (const gfx::RecordedDraw& draw : recording->Draws()) {
    if (draw.state.vertexFormat != kTerrainVertexFormat) continue;
    ++terrain;
    EXPECT_FALSE(draw.state.render.fogEnable);
  }
  // The count makes sure the loop met the 4 x 4 patches; without it the test would also pass if no
  // ground were drawn.
  EXPECT_EQ(terrain, 16);
}

TEST_F(SceneModeFrameTest, SunFirstWaterAfterTheTerrainFoggedWithoutDepthWrites) {
  auto scene = MakeLevel();
  scene->fogEnabled = 0;
  scene->Update(0);
  recording->ClearRecords();
  scene->Render();
  const auto& draws = recording->Draws();
  ASSERT_FALSE(draws.empty());
  const gfx::RecordedDraw& sun = draws.front();
  ASSERT_EQ(sun.state.vertexFormat, gfx::VertexFormat::Xyz | gfx::VertexFormat::PSize);
  EXPECT_EQ(sun.primitive, gfx::Primitive::PointList);
  EXPECT_EQ(sun.state.view, scene->skyViewMatrix) << "turned with the camera, not moved";
  EXPECT_EQ(sun.textures[0].id, scene->sky.sunTexture->Id());

  std::size_t lastTerrain = 0;
  // One past the last draw means that no water was found, which the assertion after the loop turns
  // into a failure before the index is used.
  std::size_t water = draws.size();
  for (std::size_t i = 0; i < draws.size(); ++i) {
    const gfx::VertexFormat format = draws[i].state.vertexFormat;
    if (format == kTerrainVertexFormat) {
      lastTerrain = i;
      // The sun left blending on for the footprint; depth is on again for the ground.
      EXPECT_TRUE(draws[i].state.render.zEnable);
      EXPECT_TRUE(draws[i].state.render.zWriteEnable);
    }
    if (format == (gfx::VertexFormat::Xyz | gfx::VertexFormat::Tex1)) water = i;
  }
  ASSERT_LT(water, draws.size());
  EXPECT_GT(water, lastTerrain);
  const gfx::RenderStates& r = draws[water].state.render;
  EXPECT_TRUE(r.fogEnable) << "the water is fogged even with F off";
  EXPECT_FALSE(r.rangeFogEnable);
  EXPECT_FALSE(r.zWriteEnable);
  EXPECT_TRUE(r.zEnable);
  EXPECT_EQ(draws[water].state.view, scene->viewMatrix);
  EXPECT_EQ(draws[water].Vertex(1).position.y, scene->water.level);
  // The water turned depth writes off for itself. They must be on again after the frame, or the
  // next one could not fill the depth buffer.
  EXPECT_TRUE(GetDevices()->device->GetRenderStates().zWriteEnable);
}

// ---- The lost device ----

TEST_F(SceneRenderTest, ShortLossIsWaitedForAndResetAroundTheScenesSteps) {
  // The loss shows up when the frame is presented. Three polls then report the device as still
  // lost, and each costs one sleep of 100 ms before the reset goes through within the same Render
  // call.
  recording->LoseContextAtNextPresent();
  recording->SetLostPolls(3);
  scene->Render();
  EXPECT_EQ(noted->steps, (std::vector<std::string>{"invalidate", "restore"}));
  EXPECT_EQ(clock.Sleeps(), (std::vector<std::uint32_t>{100, 100, 100}));
  EXPECT_TRUE(ui.shown.empty());
  EXPECT_FALSE(scene->deviceAwaitingReset);
  EXPECT_EQ(GetDevices()->device->TestCooperativeLevel(), gfx::DeviceStatus::Ok);
  scene->Render();
  // The present that hit the loss is counted as well, so two frames make two presents.
  EXPECT_EQ(recording->PresentCount(), 2);
}

TEST_F(SceneRenderTest, LongLossGivesUpWithAMessageAndTriesAgainEachFrame) {
  recording->LoseContextAtNextPresent();
  recording->SetLostPolls(60);
  scene->Render();
  // Five seconds of waiting, then one message; nothing is made again on a lost device.
  EXPECT_EQ(clock.Sleeps().size(), 50u);
  ASSERT_EQ(ui.shown.size(), 1u);
  EXPECT_NE(ui.shown[0].text.find("lost"), std::string::npos);
  EXPECT_EQ(noted->steps, std::vector<std::string>{"invalidate"});
  EXPECT_TRUE(scene->deviceAwaitingReset);

  // Later frames look once each, without sleeping, drawing and presenting nothing.
  const int presents = recording->PresentCount();
  // The 60 lost polls are chosen to outlast the first wait by exactly these nine frames, so the
  // tenth finds the device back.
  for (int frame = 0; frame < 9; ++frame) scene->Render();
  EXPECT_EQ(clock.Sleeps().size(), 50u);
  EXPECT_EQ(recording->PresentCount(), presents);
  EXPECT_EQ(ui.shown.size(), 1u) << "reported once";
  EXPECT_EQ(noted->steps, std::vector<std::string>{"invalidate"});

  // The device comes back: reset, objects made again, and the frame is drawn.
  scene->Render();
  EXPECT_EQ(noted->steps, (std::vector<std::string>{"invalidate", "restore"}));
  EXPECT_FALSE(scene->deviceAwaitingReset);
  EXPECT_EQ(recording->PresentCount(), presents + 1);
}

TEST(SceneRenderResetTest, FailedResetRestoresNothing) {
  sys::FakeClock clock;
  sys::ScopedClock scopedClock(clock);
  ScriptedUi ui;
  ScopedUi scopedUi(ui);
  FakeRenderWindow window;
  auto backend = std::make_unique<gfx::RecordingBackend>();
  // Taken before the backend moves into the engine, which owns it from then on. The reference is
  // good for as long as the engine lives.
  gfx::RecordingBackend& recording = *backend;
  Engine engine;
  ASSERT_TRUE(engine.Create(window, std::move(backend)).ok());
  NotingScene scene;
  engine.SetScene(&scene);

  recording.FailResets(true);
  recording.LoseContextAtNextPresent();
  // The device could be reset as far as its status goes, but the reset itself fails. The scene
  // must treat this like a long loss: one message, objects left released, and the flag set for
  // later tries.
  scene.Render();
  EXPECT_EQ(scene.steps, std::vector<std::string>{"invalidate"});
  EXPECT_TRUE(scene.deviceAwaitingReset);
  EXPECT_EQ(ui.shown.size(), 1u);
  scene.Render();
  scene.Render();
  EXPECT_EQ(scene.steps, std::vector<std::string>{"invalidate"}) << "still no device";
  EXPECT_EQ(recording.PresentCount(), 1);

  // A resize that resets the device makes the objects again itself; drawing goes on.
  recording.FailResets(false);
  window.size = {640, 480};
  // The resize runs its own invalidate step although the objects are already gone, so that step
  // has to bear being called twice in a row. Its restore also ends the waiting, and the next frame
  // draws without another reset.
  engine.OnResize();
  scene.Render();
  EXPECT_EQ(scene.steps, (std::vector<std::string>{"invalidate", "invalidate", "restore"}));
  EXPECT_FALSE(scene.deviceAwaitingReset);
  EXPECT_EQ(recording.PresentCount(), 2);

  // Or the frame resets it at its next try.
  recording.FailResets(true);
  recording.LoseContextAtNextPresent();
  scene.Render();
  recording.FailResets(false);
  // This time the frame's own retry succeeds. It adds a restore but no second invalidate, since
  // the objects were given up when the loss was found.
  scene.Render();
  EXPECT_EQ(scene.steps, (std::vector<std::string>{"invalidate", "invalidate", "restore",
                                                   "invalidate", "restore"}));
  EXPECT_EQ(ui.shown.size(), 2u);
  // Four frames reached the present: the two that lost the device, the one after the resize and
  // this last one. The two frames drawn while waiting added none.
  EXPECT_EQ(recording.PresentCount(), 4);
}

}  // namespace
