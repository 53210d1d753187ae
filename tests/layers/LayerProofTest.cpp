/*
 * Draws previews of a layer tree through a recording device and compares the pixels in the staging
 * texture and in the one shown. The fixture's root holds the tree and the proof follows the root's
 * first child, so replacing that child changes what is drawn next. Losing the device drops the
 * textures and a reset makes them again and redraws. The tests also cover a fixed layer, a missing
 * layer or device, and different thread counts.
 */
#include "layers/LayerProof.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "layers/LayerKinds.h"
#include "layers/ShadowLayer.h"
#include "layers/TextureFileLayer.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/RecordingBackend.h"

namespace {

constexpr int kSide = LayerProof::kSide;

std::unique_ptr<PlainColorLayer> PlainLayer(std::uint32_t color) {
  auto layer = std::make_unique<PlainColorLayer>();
  layer->color = color;
  return layer;
}

// The pixels of a texture's single level, row by row.
std::vector<std::uint32_t> PixelsOf(const gfx::Texture* texture) {
  // Assumes a square of kSide pixels with four bytes each and no padding between rows; the size
  // check guards the copy below.
  std::vector<std::uint32_t> out(static_cast<std::size_t>(kSide) * kSide);
  const auto& level = texture->Pixels().levels.front().bytes;
  EXPECT_EQ(level.size(), out.size() * 4);
  std::memcpy(out.data(), level.data(), out.size() * 4);
  return out;
}

class LayerProofTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The device comes before the proof here and in the member list, so the proof is destroyed
    // while its device still exists.
    device = gfx::Device::Create(std::make_unique<gfx::RecordingBackend>(640, 480), {}).value();
    root.child1 = PlainLayer(0x80123456u);
    ASSERT_TRUE(proof.Create(device.get()).ok());
    proof.SetRoot(&root);
  }

  std::unique_ptr<gfx::Device> device;
  ShadowLayer root{TerrainLink{}};
  LayerProof proof;
};

TEST_F(LayerProofTest, PlainColourFillsTheImageAlphaIncluded) {
  ASSERT_NE(proof.Texture(), nullptr);
  EXPECT_EQ(proof.Texture()->Desc().pool, gfx::Pool::Default);
  EXPECT_EQ(proof.StagingTexture()->Desc().pool, gfx::Pool::SystemMemory);
  EXPECT_EQ(proof.Shown(), root.child1.get()) << "the tree below the root, not the lit root";
  proof.Render();
  EXPECT_EQ(PixelsOf(proof.StagingTexture()),
            std::vector<std::uint32_t>(kSide * kSide, 0x80123456u));
  EXPECT_EQ(PixelsOf(proof.Texture()), PixelsOf(proof.StagingTexture()));
}

TEST_F(LayerProofTest, ImageOfHalfTheSideShowsTwoByTwoAndSurvivesAReset) {
  auto image = std::make_unique<TextureFileLayer>();
  image->width = image->height = 256;
  // The multiplication scatters the index over the colour bits, so a wrong texel is very likely to
  // show as a different colour; alpha stays opaque.
  for (int i = 0; i < 256 * 256; ++i) image->pixels.push_back(0xFF000000u | (i * 2654435761u >> 8));
  // Moving the unique_ptr hands over ownership but leaves the object in place, so this reference
  // stays good while the root holds the image.
  const TextureFileLayer& shown = *image;
  root.child1 = std::move(image);
  proof.Render();
  const std::vector<std::uint32_t> pixels = PixelsOf(proof.Texture());
  // Steps that share no factor with 256 reach many different columns and rows without comparing
  // every pixel.
  for (int y = 0; y < kSide; y += 37) {
    for (int x = 0; x < kSide; x += 29) {
      ASSERT_EQ(pixels[y * kSide + x], shown.pixels[(y % 256) * 256 + x % 256]) << x << ", " << y;
    }
  }

  proof.OnLostDevice();
  EXPECT_EQ(proof.Texture(), nullptr);
  proof.Render();  // nothing to draw into: no effect
  ASSERT_TRUE(proof.OnResetDevice().ok());
  ASSERT_NE(proof.Texture(), nullptr);
  EXPECT_EQ(PixelsOf(proof.Texture()), pixels) << "drawn again without any button";
}

TEST_F(LayerProofTest, ReplacedChildIsFollowedAndTheOldOneNeverTouched) {
  proof.Render();
  root.child1 = PlainLayer(0xFF00FF00u);  // destroys the layer shown so far
  proof.OnLostDevice();
  ASSERT_TRUE(proof.OnResetDevice().ok());
  // The new child is drawn although nobody told the proof about the change: it looks the child up
  // through the root each time.
  EXPECT_EQ(PixelsOf(proof.Texture()).front(), 0xFF00FF00u);

  // A fixed layer stays until the tree is asked for again; ProofColorTree asks for it.
  auto fixed = PlainLayer(0xFF0000FFu);
  // The proof only borrows this layer, which therefore has to outlive its use below.
  proof.ShowLayer(fixed.get());
  proof.Render();
  EXPECT_EQ(PixelsOf(proof.Texture()).back(), 0xFF0000FFu);
  ASSERT_EQ(CurrentLayerProof(), &proof);
  ProofColorTree();
  EXPECT_EQ(proof.Shown(), root.child1.get());
  EXPECT_EQ(PixelsOf(proof.Texture()).back(), 0xFF00FF00u);
}

TEST_F(LayerProofTest, WithoutLayerTexturesOrDeviceNothingIsDrawn) {
  proof.Render();
  const std::vector<std::uint32_t> before = PixelsOf(proof.StagingTexture());
  root.child1.reset();
  EXPECT_EQ(proof.Shown(), nullptr);
  proof.Render();
  // With no layer to draw, the last image stays as it was instead of being cleared.
  EXPECT_EQ(PixelsOf(proof.StagingTexture()), before);
  proof.ShowLayer(nullptr);
  proof.SetRoot(nullptr);
  proof.Render();

  proof.Release();
  EXPECT_EQ(proof.Texture(), nullptr);
  EXPECT_EQ(proof.StagingTexture(), nullptr);
  EXPECT_EQ(proof.Shown(), nullptr);
  EXPECT_EQ(CurrentLayerProof(), nullptr);
  ProofColorTree();  // no preview: nothing happens

  // Creation without a device succeeds and leaves the proof without textures, so drawing and
  // resetting have no effect but also report no error.
  LayerProof blind;
  ASSERT_TRUE(blind.Create(nullptr).ok());
  blind.ShowLayer(root.child1.get());
  blind.Render();
  EXPECT_EQ(blind.Texture(), nullptr);
  EXPECT_TRUE(blind.OnResetDevice().ok());
}

TEST_F(LayerProofTest, AnyThreadCountGivesTheSameImage) {
  auto noise = std::make_unique<NoiseSelectorLayer>();
  noise->SetNewValues();
  // A new layer's seed comes from the clock; a fixed one gives the same picture every run.
  noise->noise.seed = 4711;
  // Generated again because the seed was changed after SetNewValues.
  noise->noise.Generate();
  noise->lowThreshold = 0.3f;
  noise->highThreshold = 0.7f;
  root.child1 = std::move(noise);
  proof.SetThreads(1);
  proof.Render();
  const std::vector<std::uint32_t> one = PixelsOf(proof.Texture());
  EXPECT_GT(std::set<std::uint32_t>(one.begin(), one.end()).size(), 50u)
      << "a noise, not a flat colour";
  proof.SetThreads(8);
  proof.Render();
  EXPECT_EQ(PixelsOf(proof.Texture()), one);
}

}  // namespace
