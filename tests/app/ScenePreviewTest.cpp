// The scene's layer preview: shown after the colour sources are built, kept across a device
// reset, following the root's child when it is replaced, gone with the level.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/app/SceneFixture.h"

namespace {

class ScenePreviewTest : public SceneFixture {
 protected:
  void SetUp() override {
    MakeFlatLevel();
    ASSERT_TRUE(scene->layerProof.Create(GetDevices()->device.get()).ok());
    scene->proofQuad.texture = scene->layerProof.Texture();
    scene->BuildColorSources();
  }
  // The shown texture's first and last pixels.
  std::pair<std::uint32_t, std::uint32_t> Corners() {
    const auto& bytes = scene->layerProof.Texture()->Pixels().levels.front().bytes;
    std::uint32_t first = 0, last = 0;
    std::memcpy(&first, bytes.data(), 4);
    std::memcpy(&last, bytes.data() + bytes.size() - 4, 4);
    return {first, last};
  }
};

TEST_F(ScenePreviewTest, ShowsTheTreeBelowTheRootAndKeepsItAcrossAReset) {
  EXPECT_EQ(CurrentLayerProof(), &scene->layerProof);
  EXPECT_EQ(scene->layerProof.Shown(), scene->colorSource->child1.get());
  EXPECT_EQ(Corners(), std::make_pair(0xFFFFCC00u, 0xFFFFCC00u)) << "the unlit \"(Default)\"";

  // The selection dialog puts another layer into the root's slot: the old one is gone.
  auto green = std::make_unique<PlainColorLayer>();
  green->color = 0xFF00FF00u;
  scene->colorSource->child1 = std::move(green);
  scene->InvalidateDeviceObjects();
  EXPECT_EQ(scene->proofQuad.texture, nullptr);
  EXPECT_EQ(scene->layerProof.Texture(), nullptr);
  ASSERT_TRUE(GetDevices()->device->Reset(engine.GetPresentParameters()).ok());
  scene->RestoreDeviceObjects();
  ASSERT_NE(scene->layerProof.Texture(), nullptr);
  EXPECT_EQ(scene->proofQuad.texture, scene->layerProof.Texture());
  EXPECT_EQ(Corners(), std::make_pair(0xFF00FF00u, 0xFF00FF00u)) << "drawn again by the reset";

  // What an editor's Proof asks for after the noise generator's preview.
  scene->layerProof.ShowLayer(scene->proofLayer.get());
  scene->layerProof.Render();
  EXPECT_NE(Corners(), std::make_pair(0xFF00FF00u, 0xFF00FF00u));
  ProofColorTree();
  EXPECT_EQ(Corners(), std::make_pair(0xFF00FF00u, 0xFF00FF00u));

  scene->Release();
  EXPECT_EQ(CurrentLayerProof(), nullptr);
  EXPECT_EQ(scene->layerProof.Shown(), nullptr);
  ProofColorTree();  // no level: nothing happens
}

}  // namespace
