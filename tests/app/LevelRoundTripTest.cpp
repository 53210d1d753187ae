// A level made, shaped, painted and saved whole, then opened into a new scene: everything the
// save wrote comes back as it was.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/app/LevelTestSupport.h"

namespace {

using LevelRoundTripTest = LevelTest;

TEST_F(LevelRoundTripTest, CreateShapePaintSaveAndOpenGiveTheSameLevel) {
  folder.WriteCrLf("init.con", {"editor.path.level $editorPath/levels/"});

  // A new 256-cell level with a large-island colour texture.
  auto made = NewScene();
  made->isNewLevel = 1;
  made->newSize = 256;
  made->newTextureMode = NewTextureMode::LargeIsland;
  made->InitLevel(false);
  ASSERT_EQ(made->heightmap.Width(), 256);
  ASSERT_EQ(made->colorTexture.TilesX(), 2);

  // Shaped with three tools, painted with two shapes, through the mode branches.
  EditorScene::CursorPick pick;
  pick.onMap = true;
  auto stroke = [&](int x, int z, bool left, bool right, int dt) {
    pick.mapCellX = x;
    pick.mapCellZ = z;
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
  made->SetMode(EditMode::Material);
  made->material = 13;
  made->materialSize = 9;
  stroke(100, 60, true, false, 0);
  made->materialShape = MaterialBrushShape::Square;
  made->material = 5;
  stroke(10, 250, true, false, 0);
  stroke(0, 0, false, false, 0);
  // The colour tiles as painting leaves them: changed blocks.
  for (int c = 0; c < 2; ++c) {
    for (int r = 0; r < 2; ++r) {
      gfx::Texture* tile = made->colorTexture.Tile(c, r);
      ASSERT_NE(tile, nullptr);
      auto locked = tile->LockRect(0);
      for (int b = 0; b < 4096; b += 7) {
        const std::uint32_t word = 0x9A3C0000u + static_cast<std::uint32_t>(b * 31 + c * 5 + r);
        std::memcpy(locked->bits + 8 * b, &word, 4);
      }
      tile->UnlockRect(0);
    }
  }
  made->levelConfig.waterLevel = 21.25f;
  made->levelConfig.sunDirection = {0.25f, 0.75f, -0.5f};
  ASSERT_EQ(made->dirty, 1);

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

}  // namespace
