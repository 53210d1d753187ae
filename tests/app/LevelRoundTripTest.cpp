// A level made, shaped, painted and saved whole, then opened into a new scene: everything the
// save wrote comes back as it was.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/app/LevelTestSupport.h"
#include "tests/platform/image/TestImages.h"

namespace {

using LevelRoundTripTest = LevelTest;

// The second scene shares nothing with the first except the files in the temporary folder, the
// engine and the fixture's fakes. `made` stays alive and untouched after the save, so its memory
// is the reference that the reopened level is compared with.
TEST_F(LevelRoundTripTest, CreateShapePaintSaveAndOpenGiveTheSameLevel) {
  folder.WriteCrLf("init.con", {"editor.path.level $editorPath/levels/"});

  // A new 256-cell level with a large-island colour texture.
  auto made = NewScene();
  // The size and texture mode are inputs to InitLevel, so they have to be set before it runs.
  made->isNewLevel = 1;
  made->newSize = 256;
  made->newTextureMode = NewTextureMode::LargeIsland;
  made->InitLevel(false);
  ASSERT_EQ(made->heightmap.Width(), 256);
  ASSERT_EQ(made->colorTexture.TilesX(), 2);

  // Shaped with three tools, painted with two shapes, through the mode branches.
  EditorScene::CursorPick pick;
  pick.onMap = true;
  // Stands in for one frame of input. Two calls with the same button down are a press and then a
  // hold, and a call with both false is the release that ends the stroke. The branch is read from
  // editMode at each call, so the same lambda drives both modes.
  auto stroke = [&](int x, int z, bool left, bool right, int dt) {
    pick.mapCellX = x;
    pick.mapCellZ = z;
    // The old state is copied before the new one is written. The other way round, the two would be
    // equal and a press would look like a button already held.
    made->mouseButtonsPrev = made->mouseButtons;
    made->mouseButtons = {static_cast<std::uint8_t>(left), static_cast<std::uint8_t>(right), 0};
    if (made->editMode == EditMode::Height) {
      made->UpdateHeightMode(dt, pick);
    } else {
      made->UpdateMaterialMode(pick);
    }
  };
  made->heightSize = 20;
  stroke(40, 200, true, false, 300);
  stroke(45, 198, true, false, 300);
  stroke(0, 0, false, false, 0);
  made->heightTool = HeightTool::Smooth;
  stroke(250, 3, false, true, 100);  // across the wrap
  stroke(0, 0, false, false, 0);
  made->heightTool = HeightTool::RaiseLower;
  made->heightShape = 5;
  stroke(128, 128, false, true, 200);
  stroke(0, 0, false, false, 0);
  // From here stroke() goes to UpdateMaterialMode, which takes no time step, so the last argument
  // is passed as 0.
  made->SetMode(EditMode::Material);
  made->material = 13;
  made->materialSize = 9;
  stroke(100, 60, true, false, 0);
  made->materialShape = MaterialBrushShape::Square;
  made->material = 5;
  // The left button was still down in the previous call, so this continues the same stroke with
  // another shape and material rather than starting with a new press.
  stroke(10, 250, true, false, 0);
  stroke(0, 0, false, false, 0);
  // The colour tiles as painting leaves them: changed blocks.
  for (int c = 0; c < 2; ++c) {
    for (int r = 0; r < 2; ++r) {
      gfx::Texture* tile = made->colorTexture.Tile(c, r);
      ASSERT_NE(tile, nullptr);
      auto locked = tile->LockRect(0);
      for (int b = 0; b < 4096; b += 7) {
        // The word depends on block, column and row: block 7 of tile (1, 0) gets 0x9A3C0000 + 217
        // + 5 = 0x9A3C00DE. At the same block the four tiles differ by 0, 1, 5 or 6, so tiles
        // swapped on saving or loading would fail the comparison below.
        const std::uint32_t word = 0x9A3C0000u + static_cast<std::uint32_t>(b * 31 + c * 5 + r);
        // Replaces the first four bytes of an 8-byte block and leaves the other four as they were.
        std::memcpy(locked->bits + 8 * b, &word, 4);
      }
      tile->UnlockRect(0);
    }
  }
  made->levelConfig.waterLevel = 21.25f;
  // These components are exact in binary, so the strict equality below is not upset by rounding.
  // The vector is not of unit length (about 0.94), so the check would also catch it being
  // normalised on the way.
  made->levelConfig.sunDirection = {0.25f, 0.75f, -0.5f};
  // The test never sets dirty here, so the flag has to come from the scene itself.
  ASSERT_EQ(made->dirty, 1);

  // The answer is queued first because the save of an unnamed level asks for a name while it runs.
  // The name prompt does not count in ui.shown, which is why that list is still empty afterwards.
  ui.AnswerSaveAs(std::string("Round Trip"));
  ASSERT_TRUE(made->SaveAll(false));
  EXPECT_EQ(made->dirty, 0);
  EXPECT_TRUE(ui.shown.empty());

  // Opened into a new scene, as File > Open does.
  auto opened = NewScene();
  opened->isNewLevel = 0;
  opened->levelName = "Round Trip";
  opened->InitLevel(false);
  EXPECT_TRUE(ui.shown.empty()) << "the level loads without a fallback";
  EXPECT_EQ(opened->isNamed, 1);

  EXPECT_TRUE(std::ranges::equal(opened->heightmap.Heights(), made->heightmap.Heights()));
  EXPECT_TRUE(std::ranges::equal(opened->materialMap.Cells(), made->materialMap.Cells()));
  ASSERT_EQ(opened->colorTexture.TilesX(), 2);
  ASSERT_EQ(opened->colorTexture.TilesY(), 2);
  for (int c = 0; c < 2; ++c) {
    for (int r = 0; r < 2; ++r) {
      ASSERT_NE(opened->colorTexture.Tile(c, r), nullptr);
      EXPECT_EQ(opened->colorTexture.Tile(c, r)->Pixels().levels[0].bytes,
                made->colorTexture.Tile(c, r)->Pixels().levels[0].bytes)
          << c << "," << r;
    }
  }
  const LevelConfig& a = made->levelConfig;
  const LevelConfig& b = opened->levelConfig;
  EXPECT_EQ(b.worldSize, a.worldSize);
  EXPECT_EQ(b.texOffsetX, a.texOffsetX);
  EXPECT_EQ(b.texOffsetY, a.texOffsetY);
  EXPECT_FLOAT_EQ(b.yScale, a.yScale);
  EXPECT_FLOAT_EQ(b.waterLevel, a.waterLevel);
  EXPECT_EQ(b.sunDirection, a.sunDirection);
  EXPECT_EQ(opened->colorTexture.TileOffsetX(), made->colorTexture.TileOffsetX());
  EXPECT_EQ(opened->terrainRenderer.worldSize, made->terrainRenderer.worldSize);
}

// A 64-cell level "name" of 256 world units as a Windows install has it.
void WriteSmallLevel(const TempDir& folder, const std::string& name, int heightBytesShort = 0) {
  folder.WriteCrLf("levels/" + name + "/init.con",
                   {"GeometryTemplate.create PatchTerrain terrainGeometry",
                    "GeometryTemplate.worldSize 256", "GeometryTemplate.yScale 0.6"});
  std::vector<std::uint8_t> heights = RawHeights(64, [](int x, int z) { return 15000 + x + z; });
  // 64 x 64 samples of two bytes are 8192 bytes. A shortfall of 1 leaves 8191, which cuts the last
  // sample in half; the default of 0 changes nothing.
  heights.resize(heights.size() - static_cast<std::size_t>(heightBytesShort));
  folder.Write("levels/" + name + "/Heightmap.raw", heights);
  folder.Write("levels/" + name + "/Materialmap.raw", std::vector<std::uint8_t>(64 * 64, 7));
  folder.Write("levels/" + name + "/textures/Tx00x00.dds",
               image::testing::SolidTileFile(0xFF2040A0u, 64));
}

TEST_F(LevelRoundTripTest, ABlankLevelInPlaceOfOneThatDidNotLoadAsksBeforeSavingOverIt) {
  folder.WriteCrLf("init.con", {"editor.path.level $editorPath/levels/"});
  WriteSmallLevel(folder, "Broken", 1);

  auto blank = NewScene();
  blank->isNewLevel = 0;
  blank->levelName = "Broken";
  blank->InitLevel(false);
  // Taken after the failed open, so a difference found later can only come from one of the saves.
  const auto before = TempDir::Files(folder.path() / "levels/Broken");
  ASSERT_EQ(ui.shown.size(), 1u) << "the blank fallback's box";
  // The file's map would be 64 cells wide, so 512 shows that the blank level took its place.
  ASSERT_EQ(blank->heightmap.Width(), 512);
  EXPECT_EQ(frame.levelNames, std::vector<std::string>{""}) << "a level without a folder";
  blank->dirty = 1;

  // Saved whole or in part, under the failed level's own name in any case: asked as for any
  // other level, and No asks for the name again; nothing of the level changes.
  const std::function<bool()> saves[] = {[&] { return blank->SaveAll(false); },
                                         [&] { return blank->SaveLevelPart(1); }};
  for (const auto& save : saves) {
    // The spellings differ only in case, so the check for an existing level has to ignore case
    // even where the file system does not.
    for (const char* name : {"Broken", "broken", "BROKEN"}) {
      SCOPED_TRACE(name);
      ui.shown.clear();
      ui.AnswerSaveAs(std::string(name));
      ui.Answer(MessageAnswer::No);
      // The second name prompt, which follows the No, is cancelled. That ends the save, so it
      // returns false.
      ui.AnswerSaveAs(std::nullopt);
      EXPECT_FALSE(save());
      ASSERT_EQ(ui.shown.size(), 1u);
      EXPECT_EQ(ui.shown[0].caption, "Save As");
      EXPECT_EQ(ui.shown[0].buttons, MessageButtons::YesNo);
      EXPECT_NE(ui.shown[0].text.find("\"" + std::string(name) + "\" already exists"),
                std::string::npos)
          << ui.shown[0].text;
      EXPECT_TRUE(TempDir::Files(folder.path() / "levels/Broken") == before) << "a file changed";
      EXPECT_EQ(blank->dirty, 1);
      // A refused name must not stick. All six rounds use the same scene, and each relies on it
      // still being unnamed so that the prompt comes up again.
      EXPECT_EQ(blank->isNamed, 0);
    }
  }
}

TEST_F(LevelRoundTripTest, ALevelSavedOverAnotherOpensWithNothingOfTheOther) {
  folder.WriteCrLf("init.con", {"editor.path.level $editorPath/levels/"});
  // "Old": 256 cells with full-size tiles at three places the new level's grid does not cover,
  // its own terrain textures and a static object.
  WriteSmallLevel(folder, "Old");
  // Replaces the 64-cell map just written, while that level's init.con and Tx00x00.dds stay. The
  // highest sample is 255 * 255 = 65025, which still fits in 16 bits.
  folder.Write("levels/Old/Heightmap.raw", RawHeights(256, [](int x, int z) { return x * z; }));
  folder.Write("levels/Old/Materialmap.raw", std::vector<std::uint8_t>(256 * 256, 7));
  for (const char* tile : {"Tx01x00.dds", "Tx00x01.dds", "Tx02x02.dds"}) {
    folder.Write(std::string("levels/Old/textures/") + tile,
                 image::testing::SolidTileFile(0xFF20A040u, 1024));
  }
  folder.Write("levels/Old/textures/detail.dds", image::testing::SolidTileFile(0xFF808080u, 64));
  folder.Write("levels/Old/staticObjects.con", "Object.create old_tree\r\n");

  // A new 256-cell level with one tile, from block 1.
  auto made = NewScene();
  made->isNewLevel = 1;
  made->newSize = 256;
  made->newTextureMode = NewTextureMode::SmallIsland;
  made->InitLevel(false);
  ASSERT_EQ(made->colorTexture.TilesX(), 1);
  // A mark that tells this heightmap from an untouched new one when the reopened level is
  // compared.
  made->heightmap.RaiseLowerPoint(9, 9, 700);
  // Typed in lower case but opened below as "Old", so the save has to land in the existing folder
  // and not in a second one beside it.
  ui.AnswerSaveAs(std::string("old"));
  ui.Answer(MessageAnswer::Yes);
  ASSERT_TRUE(made->SaveAll(false));
  ASSERT_EQ(ui.shown.size(), 1u);
  EXPECT_NE(ui.shown[0].text.find("Save over it?"), std::string::npos);

  auto opened = NewScene();
  opened->isNewLevel = 0;
  opened->levelName = "Old";
  opened->InitLevel(false);
  // The list was not cleared after the save, so the one entry is still the overwrite question and
  // opening added none.
  EXPECT_EQ(ui.shown.size(), 1u) << "the level loads without a fallback";
  EXPECT_TRUE(std::ranges::equal(opened->heightmap.Heights(), made->heightmap.Heights()));
  EXPECT_EQ(opened->colorTexture.TileOffsetX(), 1);
  EXPECT_EQ(opened->colorTexture.TilesX(), 1) << "none of Old's tiles";
  EXPECT_EQ(opened->colorTexture.TilesY(), 1);
  ASSERT_NE(opened->colorTexture.Tile(0, 0), nullptr);
  EXPECT_EQ(opened->colorTexture.Tile(0, 0)->Pixels().levels[0].bytes,
            made->colorTexture.Tile(0, 0)->Pixels().levels[0].bytes);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "levels/Old/textures/detail.dds"))
      << "Old's detail texture is not this level's";
  EXPECT_EQ(TempDir::Read(folder.path() / "levels/Old/staticObjects.con").find("old_tree"),
            std::string::npos);
  // What was kept aside is Old's, whole.
  EXPECT_EQ(TempDir::Files(folder.path() / "levels/Old/Replaced level").size(), 4u);
}

// Asks for a single part while the level has no folder. Writing the objects alone would leave
// nothing to open, so the save has to write the whole level.
TEST_F(LevelRoundTripTest, TheFirstPartSaveOfANewLevelMakesALevelThatOpens) {
  folder.WriteCrLf("init.con", {"editor.path.level $editorPath/levels/"});
  auto made = NewScene();
  made->isNewLevel = 1;
  made->newSize = 256;
  made->newTextureMode = NewTextureMode::SmallIsland;
  made->InitLevel(false);
  // The height and material edits lie outside the part that is asked for. Finding them again in
  // the opened level proves that the other parts were written too.
  made->heightmap.RaiseLowerPoint(20, 30, 900);
  made->materialMap.PaintPoint(20, 30, 4);
  made->SetMode(EditMode::Object);
  made->dirty = 1;

  // Ctrl+S in Object mode: the part is the objects, but the level has no folder yet.
  ui.AnswerSaveAs(std::string("First"));
  // The edit mode's number is passed as the part number, so the two enumerations have to agree.
  ASSERT_TRUE(made->SaveLevelPart(static_cast<int>(made->editMode)));
  EXPECT_EQ(made->dirty, 0);
  // The empty name comes from creating the level and "First" from the save. Both scenes report to
  // the same frame, so opening the level adds a third entry below.
  EXPECT_EQ(frame.levelNames, (std::vector<std::string>{"", "First"}));

  auto opened = NewScene();
  opened->isNewLevel = 0;
  opened->levelName = "First";
  opened->InitLevel(false);
  EXPECT_TRUE(ui.shown.empty()) << ui.shown.front().text;
  EXPECT_EQ(opened->isNamed, 1);
  EXPECT_TRUE(std::ranges::equal(opened->heightmap.Heights(), made->heightmap.Heights()));
  EXPECT_TRUE(std::ranges::equal(opened->materialMap.Cells(), made->materialMap.Cells()));
  EXPECT_EQ(opened->colorTexture.TilesX(), 1);
  EXPECT_EQ(frame.levelNames, (std::vector<std::string>{"", "First", "First"}))
      << "the opened level names its folder";
}

}  // namespace
