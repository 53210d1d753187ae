/*
 * Tests texture painting in the editor scene: brush settings, strokes, the road tool,
 * whole-texture fills and the colour layer tree they sample. TextureModeTest passes hand-made
 * picks, keys and wheel values straight to UpdateTextureMode, then reads the one tile's DXT1 bytes
 * or the scene's fields. Strokes and fills both draw their colours from the tree under
 * colorSource, whose root also holds the sun and road state, so the setups build that tree before
 * a test paints or switches the road tool. RoadKeyTest instead sends key taps through the engine
 * fixture and checks the camera, the map and the frame's road button.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "layers/LayerFile.h"
#include "platform/image/Dxt1.h"
#include "platform/image/Mips.h"
#include "platform/input/KeyCodes.h"
#include "tests/app/LevelTestSupport.h"
#include "tests/app/SceneFixture.h"
#include "tests/app/SceneTestSupport.h"

namespace {

namespace key = input::key;

constexpr int kLeftButton = 0;

// Takes a snapshot of the compressed bytes of every mip level, so a comparison before and after a
// paint also notices a change that reaches only the smaller levels.
std::vector<sys::BulkBytes> Bytes(const gfx::Texture& tile) {
  std::vector<sys::BulkBytes> levels;
  for (const image::Level& level : tile.Pixels().levels) levels.push_back(level.bytes);
  return levels;
}

// A level of 64 cells (one tile of 1024 texels, 16 texels a cell) in Texture mode's state: the
// colour sources made, the normals computed, the texture brush built from the scene's settings.
class TextureModeTest : public SceneLevelFixture {
 protected:
  // The order matters: MakeLevel creates the scene that the later steps use, and the kernel is
  // built last because it depends on the size and shape set just before it.
  void SetUp() override {
    MakeLevel(64);
    scene->BuildColorSources();
    scene->heightmap.ComputeNormals();
    Brush& brush = scene->colorTexture.TextureBrush();
    brush.size = scene->textureSize;
    brush.shape = scene->textureShape;
    brush.strength = scene->textureOpacity;
    brush.BuildKernel();
  }

  // One pass of the mode with these keys held and the left button as given.
  void Pass(const EditorScene::CursorPick& pick, bool left,
            std::initializer_list<std::uint8_t> keys = {}, int wheel = 0) {
    // The old state is saved before the new one is written, so the mode can tell a press or
    // release from a key or button that is merely held. Two calls with left set therefore act as
    // one continuous stroke.
    scene->keysPrev = scene->keys;
    scene->keys.fill(0);
    for (std::uint8_t code : keys) scene->keys[code] = 1;
    scene->mouseButtonsPrev = scene->mouseButtons;
    scene->mouseButtons[kLeftButton] = left ? 1 : 0;
    scene->mouseWheel = wheel;
    scene->UpdateTextureMode(pick);
  }
  // A ray straight down onto world point (x, z); a world unit is 4 texels here.
  static EditorScene::CursorPick Down(float x, float z) {
    EditorScene::CursorPick pick;
    pick.rayOrigin = {x, 1000.0f, z};
    pick.rayDirection = {0.0f, -1.0f, 0.0f};
    return pick;
  }
  // The ray starts above the ground but points up, so it hits nothing. Tests use it where a pass
  // must not find a texel.
  static EditorScene::CursorPick Sky() {
    EditorScene::CursorPick pick;
    pick.rayOrigin = {100.0f, 1000.0f, 100.0f};
    pick.rayDirection = {0.0f, 1.0f, 0.0f};
    return pick;
  }
  const gfx::Texture& Tile() const { return *scene->colorTexture.Tile(0, 0); }
  // The rectangle excludes its right and lower edges, so {x, y, x + 1, y + 1} decodes exactly one
  // texel of the full-size level.
  std::uint32_t TexelAt(int x, int y) const {
    return image::DecodeDxt1Rect(Tile().Pixels().levels[0], {x, y, x + 1, y + 1}).pixels[0];
  }

  // Must be declared before progressFactory, whose lambda copies this pointer when the fixture is
  // constructed. Sharing the list lets a test read the events after the progress window has
  // closed.
  std::shared_ptr<std::vector<std::string>> progress = std::make_shared<std::vector<std::string>>();
  ScopedProgressWindowFactory progressFactory{
      [events = progress] { return std::make_unique<RecordedProgress>(events); }};
};

// SetUp has already built the sources once, so this second build also shows that the tree is
// replaced and picks up the sun direction set just before it. The exact log text fixes the order
// of the build steps.
TEST_F(TextureModeTest, ColourSourcesStartWithTheDefaultColourUnderTheLitRoot) {
  scene->levelConfig.sunDirection = {0.1f, 0.2f, 0.3f};
  sys::LogCapture log;
  scene->BuildColorSources();
  EXPECT_EQ(log.Text(), "createnormalshawdow\ncreateplaincolor\nprooflayer\ncolorsource\n");
  const ShadowLayer& root = *scene->colorSource;
  EXPECT_EQ(scene->colorTexture.Source(), &root);
  EXPECT_EQ(root.GetDisplayName(), "(Shadow layer)");
  EXPECT_EQ(root.ambient, 0.6f);
  EXPECT_EQ(root.sunFactor, 0.4f);
  EXPECT_EQ(root.sunDirection.z, 0.3f);
  EXPECT_FALSE(root.roadMode);
  EXPECT_EQ(root.previousX, -1.0f);
  EXPECT_EQ(root.roadDistance, 0.0f);
  EXPECT_EQ(root.terrain.heightmap, &scene->heightmap);
  // 64 cells of 16 texels each give 1024.
  EXPECT_EQ(root.terrain.tileWidth, 1024);
  const auto* first = dynamic_cast<const PlainColorLayer*>(root.child1.get());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->name, "(Default)");
  EXPECT_EQ(first->color, 0xFFFFCC00u);

  const NoiseSelectorLayer& proof = *scene->proofLayer;
  EXPECT_EQ(proof.noise.seed, 1);
  EXPECT_EQ(proof.noise.octaveCount, 9);
  EXPECT_EQ(proof.noise.values.size(), 512u * 512u);
  EXPECT_EQ(proof.highThreshold, 1.0f);
  EXPECT_EQ(dynamic_cast<const PlainColorLayer&>(*proof.child1).color, 0xFF000000u);
  EXPECT_EQ(dynamic_cast<const PlainColorLayer&>(*proof.child2).color, 0xFFFFFFFFu);
}

// The expected sizes fit a step of 1 + size / 10 in whole numbers for each notch of 120: 15 goes
// to 17, and 100 goes to 111 or 89. Sizes stay within 1 to 500. Opacity moves by 0.05 a notch and
// stays within 0.05 to 1, so 0.1 less three notches ends at 0.05. The percentage is padded to two
// places, hence the double space before 5%.
TEST_F(TextureModeTest, WheelSetsTheBrushAndTheStatusLine) {
  const struct {
    const char* name;
    std::initializer_list<std::uint8_t> keys;
    bool road;
    int size;
    float opacity;
    int wheel;
    int sizeAfter;
    float opacityAfter;
    const char* status;
  } cases[] = {
      {"size 1 grows by 1",
       {key::LeftControl},
       false,
       1,
       0.75f,
       120,
       2,
       0.75f,
       "Size: 2   Opacity: 75%"},
      {"size 100 by 11",
       {key::RightControl},
       false,
       100,
       0.75f,
       120,
       111,
       0.75f,
       "Size: 111   Opacity: 75%"},
      {"size 500 stays",
       {key::LeftControl},
       false,
       500,
       0.75f,
       240,
       500,
       0.75f,
       "Size: 500   Opacity: 75%"},
      {"down from 100",
       {key::LeftControl},
       false,
       100,
       0.75f,
       -120,
       89,
       0.75f,
       "Size: 89   Opacity: 75%"},
      {"never below 1",
       {key::LeftControl},
       false,
       1,
       0.75f,
       -360,
       1,
       0.75f,
       "Size: 1   Opacity: 75%"},
      {"road tool without Ctrl", {}, true, 15, 0.75f, 120, 17, 0.75f, "Size: 17   Opacity: 75%"},
      {"no Ctrl, no size", {}, false, 15, 0.75f, 120, 15, 0.75f, "Size: 15   Opacity: 75%"},
      {"part of a notch",
       {key::LeftControl},
       false,
       15,
       0.75f,
       119,
       15,
       0.75f,
       "Size: 15   Opacity: 75%"},
      {"Shift: opacity",
       {key::LeftShift},
       false,
       15,
       0.75f,
       120,
       15,
       0.8f,
       "Size: 15   Opacity: 80%"},
      {"at least 0.05",
       {key::RightShift},
       false,
       15,
       0.1f,
       -360,
       15,
       0.05f,
       "Size: 15   Opacity:  5%"},
      {"at most 1", {key::LeftShift}, false, 15, 0.95f, 240, 15, 1.0f, "Size: 15   Opacity: 100%"},
  };
  // The cases share one scene, so each sets the tool, size and opacity itself. The brush is not
  // reset between them.
  for (const auto& c : cases) {
    scene->roadTool = c.road ? 1 : 0;
    scene->textureSize = c.size;
    scene->textureOpacity = c.opacity;
    Pass(Sky(), false, c.keys, c.wheel);
    EXPECT_EQ(scene->textureSize, c.sizeAfter) << c.name;
    EXPECT_FLOAT_EQ(scene->textureOpacity, c.opacityAfter) << c.name;
    EXPECT_EQ(scene->statusText, c.status) << c.name;
    const Brush& brush = scene->colorTexture.TextureBrush();
    // The brush is compared only when the wheel changed the size. Otherwise it may still hold an
    // earlier case's size, because the test writes textureSize directly: the case at 500 follows
    // one that left the brush at 111.
    if (c.sizeAfter != c.size) {
      EXPECT_EQ(brush.size, c.sizeAfter) << c.name;
      // The kernel is a full square, so size 2 needs 4 entries and size 111 needs 12321.
      EXPECT_EQ(brush.kernel.size(), static_cast<std::size_t>(c.sizeAfter * c.sizeAfter)) << c.name;
    }
    if (c.opacityAfter != c.opacity) {
      EXPECT_EQ(brush.strength, scene->textureOpacity) << c.name;
    }
    EXPECT_EQ(scene->cursorCellX, -1) << "no footprint is draped in this mode";
  }
}

TEST_F(TextureModeTest, AStrokePaintsOncePerNewTexel) {
  const auto blank = Bytes(Tile());
  Pass(Down(100.0f, 50.0f), true);
  // At 4 texels a world unit, the point (100, 50) is texel (400, 200).
  EXPECT_EQ(scene->lastTexelX, 400);
  EXPECT_EQ(scene->lastTexelZ, 200);
  EXPECT_EQ(scene->dirty, 1);
  const auto first = Bytes(Tile());
  EXPECT_NE(first, blank);
  // The brush is 15 texels wide, as the road test below reads back, so a texel 20 away lies
  // outside it.
  EXPECT_NE(TexelAt(400, 200), TexelAt(420, 200)) << "painted under the brush only";

  Pass(Down(100.0f, 50.0f), true);  // held still: no second blend over the first
  EXPECT_EQ(Bytes(Tile()), first);
  Pass(Down(100.0f, 50.0f), false);  // released
  // Releasing the button resets the last texel to -1, which no real texel can equal. That is why
  // the next press paints even on the same spot.
  EXPECT_EQ(scene->lastTexelX, -1);
  EXPECT_EQ(scene->lastTexelZ, -1);
  Pass(Down(100.0f, 50.0f), true);  // a new stroke paints its first texel even there
  EXPECT_NE(Bytes(Tile()), first);

  const auto before = Bytes(Tile());
  // The earlier strokes set this flag, so it is cleared first; otherwise the last check could not
  // tell whether the missed pick set it.
  scene->dirty = 0;
  Pass(Sky(), true);  // a pick that misses paints nothing
  EXPECT_EQ(Bytes(Tile()), before);
  EXPECT_EQ(scene->dirty, 0);
}

TEST_F(TextureModeTest, OnTheMapTheTexelComesFromTheTilesThere) {
  scene->cursorX = EditorScene::kMapLeft + 256;
  // Map rows count upward from the lower edge, while the cursor's y grows downward, so row 128 is
  // found by subtracting from the bottom.
  scene->cursorY = EditorScene::kMapTop + EditorScene::kMapSide - 128;
  EditorScene::CursorPick pick = Sky();  // the ray is not used on the map
  pick.onMap = true;
  Pass(pick, true);
  // The map spreads the one tile over its 512 pixels: pixel (256, 128) is texel (512, 256).
  EXPECT_EQ(scene->lastTexelX, 512);
  EXPECT_EQ(scene->lastTexelZ, 256);
}

TEST_F(TextureModeTest, TheRootTakesTheSunAndTheRoadBeforeEachPaint) {
  scene->levelConfig.sunDirection = {0.0f, -1.0f, 0.0f};
  scene->yaw = -0.5f;
  // Switching the tool on sets the previous road point to -1, so the first pass below starts a
  // road and the second measures its distance from there.
  scene->SetRoadTool(true);
  Pass(Down(100.0f, 50.0f), true);
  const ShadowLayer& root = *scene->colorSource;
  EXPECT_EQ(root.sunDirection.y, -1.0f);
  EXPECT_EQ(root.roadX, 400.0f);
  EXPECT_EQ(root.roadY, 200.0f);
  EXPECT_EQ(root.brushSize, 15);
  // A yaw of -0.5 comes back as about 5.783, the same heading within one positive turn.
  EXPECT_FLOAT_EQ(root.roadYaw, 6.2831855f - 0.5f) << "wrapped by the road transform";
  EXPECT_EQ(root.previousX, 400.0f);
  EXPECT_NE(root.roadMatrix, math::Identity());
  Pass(Down(101.0f, 50.0f), true);
  EXPECT_EQ(root.roadDistance, 4.0f) << "one world unit on: four texels of road";
}

TEST_F(TextureModeTest, RoadSwitchSavesAndRestoresTheCamera) {
  scene->pitch = 0.3f;
  scene->mouseLook = 0;
  scene->SetRoadTool(true);
  float down = scene->pitch;
  std::uint32_t bits = 0;
  // The bits are compared rather than the value, so the pitch must be exactly the float nearest to
  // minus half pi.
  std::memcpy(&bits, &down, 4);
  EXPECT_EQ(bits, 0xBFC90FDBu) << "straight down";
  EXPECT_EQ(scene->roadTool, 1);
  EXPECT_EQ(scene->mouseLook, 1);
  EXPECT_TRUE(scene->colorSource->roadMode);
  EXPECT_EQ(scene->colorSource->previousX, -1.0f);
  EXPECT_EQ(scene->colorSource->previousY, -1.0f);

  scene->SetRoadTool(true);  // on again: the saved camera stays the first one
  scene->SetRoadTool(false);
  EXPECT_EQ(scene->pitch, 0.3f);
  EXPECT_EQ(scene->mouseLook, 0);
  EXPECT_EQ(scene->roadTool, 0);
  EXPECT_FALSE(scene->colorSource->roadMode);
  // A pitch other than the saved 0.3 is needed here, or a second restore would go unnoticed.
  scene->pitch = 0.1f;
  scene->SetRoadTool(false);  // off again changes nothing
  EXPECT_EQ(scene->pitch, 0.1f);
}

TEST_F(TextureModeTest, FillCopiesTheSunAndPaintsTheLitTree) {
  // The root still holds the direction it got in SetUp, so the fill has to copy the new one before
  // it samples.
  scene->levelConfig.sunDirection = {0.0f, 0.5f, 0.0f};  // moved with L since the level began
  scene->FillColorTexture();
  EXPECT_EQ(scene->colorSource->sunDirection.y, 0.5f);
  EXPECT_EQ(progress->front(), "opened");
  EXPECT_EQ(progress->back(), "closed");
  EXPECT_EQ((*progress)[progress->size() - 2], "progress 100");
  // Flat ground, light 0.5 x 0.4 + 0.6 = 0.8 on 0xFFFFCC00.
  EXPECT_EQ(scene->colorSource->Sample(3, 3), 0xFFCCA300u);
  // The reference compresses the same even colour through the image library, so each mip level of
  // the tile can be compared byte for byte.
  image::Bitmap top(1024, 1024);
  for (auto& texel : top.pixels) texel = 0xFFCCA300u;
  image::Image reference = image::MakeImage(image::Format::DXT1, 1024, 1024, 0);
  image::BuildMipChain(reference, top, 1);
  for (std::size_t l = 0; l < reference.levels.size(); ++l) {
    EXPECT_EQ(Tile().Pixels().levels[l].bytes, reference.levels[l].bytes) << l;
  }
}

TEST_F(TextureModeTest, RoadModeBeforeAnyStepFillsAsWithoutIt) {
  // A noise layer varies from texel to texel, so a shifted or turned road matrix would change the
  // bytes. The plain default colour would hide it.
  auto noise = MakeNewLayer("noise", scene->LayerTerrain());
  scene->colorSource->child1 = std::move(noise);
  scene->FillColorTexture();
  const auto plain = Bytes(Tile());
  scene->SetRoadTool(true);
  scene->FillColorTexture();
  EXPECT_EQ(Bytes(Tile()), plain) << "the road matrix starts as the identity";
}

TEST_F(TextureModeTest, ALibraryTreePaintsAsTheSameTreeBuiltInCode) {
  // The text lists a layer's values first and then its children, depth first. Adjacent literals
  // join, so "0." and "05" make 0.05, and "-" and "13312" make -13312. Colours are signed 32-bit
  // numbers: -16777216 is 0xFF000000, -13312 is 0xFFFFCC00 and -1 is 0xFFFFFFFF.
  const std::string text =
      "layer.1.0\r\nadjust\r\nTop\r\n1.2\r\n0.9\r\n0.8\r\nheight\r\nh\r\n0\r\n1\r\n0."
      "05\r\n1\r\n5\r\n"
      "1\r\n6\r\nnoise\r\nn\r\n0.3\r\n0.7\r\n9\r\n2\r\n5\r\ncolor\r\n-16777216\r\ncolor\r\n-"
      "13312\r\n"
      "transform\r\nt\r\n3\r\n4\r\n30\r\n2\r\n1\r\ncolor\r\n-1\r\n";
  auto read = ReadLibraryText(text, scene->LayerTerrain());
  ASSERT_TRUE(read.ok()) << read.reason();
  scene->colorSource->child1 = std::move(read).value();
  // This stroke has no counterpart in the second half, so the final comparison also requires the
  // fill to cover it completely.
  Pass(Down(100.0f, 50.0f), true);
  scene->FillColorTexture();
  const auto fromFile = Bytes(Tile());

  auto adjust = std::make_unique<ColorAdjustLayer>();
  adjust->contrast = 1.2f;
  adjust->brightness = 0.9f;
  adjust->saturation = 0.8f;
  auto height = std::make_unique<HeightSelectorLayer>(scene->LayerTerrain());
  height->highThreshold = 1.0f;
  height->thresholdWidth = 0.05f;
  height->useGradation = true;
  // The text gives these numbers in the reverse order, as 5, 1, 6. The 512 and the 2 do not appear
  // in it and must match what the reader supplies.
  height->noise = {512, 6, 1, 2, 5, {}};
  // Generate runs after the settings are assigned, because the value list starts empty and is
  // filled from them.
  height->noise.Generate();
  auto noise = std::make_unique<NoiseSelectorLayer>();
  noise->lowThreshold = 0.3f;
  noise->highThreshold = 0.7f;
  noise->noise = {512, 5, 2, 2, 9, {}};
  noise->noise.Generate();
  auto black = std::make_unique<PlainColorLayer>();
  black->color = 0xFF000000u;
  auto sand = std::make_unique<PlainColorLayer>();
  sand->color = 0xFFFFCC00u;
  noise->child1 = std::move(black);
  noise->child2 = std::move(sand);
  auto transform = std::make_unique<TransformLayer>();
  transform->translationX = 3.0f;
  transform->translationY = 4.0f;
  transform->rotation = 30.0f;
  transform->scaleX = 2.0f;
  transform->scaleY = 1.0f;
  // The matrix is derived from the fields above, so it is built only once all of them are set.
  transform->BuildMatrix();
  auto white = std::make_unique<PlainColorLayer>();
  white->color = 0xFFFFFFFFu;
  transform->child1 = std::move(white);
  // Each move leaves the local pointer null, so a layer must be fully set up before it is attached
  // to its parent.
  height->child1 = std::move(noise);
  height->child2 = std::move(transform);
  adjust->child1 = std::move(height);
  // This frees the tree read from the text, whose painted bytes were already saved in fromFile.
  scene->colorSource->child1 = std::move(adjust);
  scene->FillColorTexture();
  EXPECT_EQ(Bytes(Tile()), fromFile);
}

// ---- The road switch from the keys, on the engine ----

class RoadKeyTest : public SceneFixture {
 protected:
  // The colour sources are needed because the road switch also sets roadMode on their root.
  void SetUp() override {
    MakeFlatLevel();
    scene->BuildColorSources();
  }
};

TEST_F(RoadKeyTest, RAndEscapeSwitchTheRoadToolAndTheButtonFollows) {
  scene->pitch = 0.25f;
  Tap(key::R);
  EXPECT_EQ(scene->roadTool, 1);
  EXPECT_EQ(scene->mouseLook, 1);
  EXPECT_EQ(scene->savedPitch, 0.25f);
  EXPECT_TRUE(scene->colorSource->roadMode);
  Tap(key::R);
  EXPECT_EQ(scene->roadTool, 0);
  EXPECT_EQ(scene->pitch, 0.25f);
  EXPECT_EQ(scene->mouseLook, 0);
  EXPECT_FALSE(scene->colorSource->roadMode);

  // Escape leaves the road tool, then, mouse look being off again, hides the map.
  scene->showMap = 1;
  Tap(key::R);
  Tap(key::Escape);
  EXPECT_EQ(scene->roadTool, 0);
  EXPECT_EQ(scene->mouseLook, 0);
  EXPECT_EQ(scene->showMap, 0);
  EXPECT_FALSE(scene->colorSource->roadMode);
  // One entry for each switch: two from the first pair of R taps, then one from R and one from
  // Escape.
  EXPECT_EQ(frame.checks, (std::vector<std::string>{"road 1", "road 0", "road 1", "road 0"}));

  // With mouse look on before, Escape leaves the road tool and then mouse look.
  scene->mouseLook = 1;
  Tap(key::R);
  Tap(key::Escape);
  EXPECT_EQ(scene->roadTool, 0);
  // Leaving the road tool restores the saved mouse look of 1, and the same press then turns it
  // off.
  EXPECT_EQ(scene->mouseLook, 0);
}

}  // namespace
