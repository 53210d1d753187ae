#include <gtest/gtest.h>

#include <cstring>

#include "platform/image/Convert.h"
#include "platform/system/Path.h"
#include "render/MeshLibrary.h"
#include "render/MeshRenderer.h"
#include "render/Sky.h"
#include "render/Water.h"
#include "tests/render/MeshBytes.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/support/TempDir.h"

namespace {

std::uint32_t Alpha(std::uint32_t argb) { return argb >> 24; }

TEST(SunDiscTest, WhiteDiscWithASoftEdgeCentredOnTheTexture) {
  const image::Bitmap disc = MakeSunDisc();
  ASSERT_EQ(disc.width, 32);
  ASSERT_EQ(disc.height, 32);
  for (std::uint32_t texel : disc.pixels) EXPECT_EQ(texel & 0xFFFFFFu, 0xFFFFFFu);
  EXPECT_EQ(Alpha(disc.At(16, 16)), 255u) << "all 256 sub-samples inside, clamped";
  EXPECT_EQ(Alpha(disc.At(0, 0)), 0u);
  EXPECT_EQ(Alpha(disc.At(31, 16)), 0u) << "beyond the radius of about 14.8";
  // Along the edge, partly covered texels.
  const std::uint32_t edge = Alpha(disc.At(16 + 14, 16));
  EXPECT_GT(edge, 0u);
  EXPECT_LT(edge, 255u);
  // Centred between texels 15 and 16: about 14.8 texels to either side.
  for (int d = 0; d < 13; ++d) {
    EXPECT_EQ(Alpha(disc.At(16 + d, 16)), 255u) << d;
    EXPECT_EQ(Alpha(disc.At(15 - d, 15)), 255u) << d;
  }
  EXPECT_EQ(Alpha(disc.At(0, 16)), 0u);
  EXPECT_GT(Alpha(disc.At(1, 16)), 0u);
}

class SkyWaterTest : public RecordingEngineTest {
 protected:
  // Opens a scene and draws with `draw`; the draws it recorded.
  template <class F>
  const std::vector<gfx::RecordedDraw>& Record(F draw) {
    recording->ClearRecords();
    device->BeginScene();
    draw();
    device->EndScene();
    return recording->Draws();
  }
};

TEST_F(SkyWaterTest, SkyWithoutAMeshStillDrawsTheSunAsOne32PixelPoint) {
  Sky sky;
  sky.skyGeometry = "no such mesh";
  sky.Init();
  ASSERT_NE(sky.sunTexture, nullptr);
  EXPECT_EQ(sky.sunTexture->Desc().pool, gfx::Pool::Managed);
  EXPECT_EQ(sky.sunTexture->LevelCount(), 1);
  EXPECT_EQ(image::Decode(image::Format::A8R8G8B8, sky.sunTexture->Pixels().levels[0]).pixels,
            MakeSunDisc().pixels);
  sky.sunVertex = {5.77f, 5.77f, -5.77f, 10.0f};
  device->SetZEnable(true);
  device->SetTexture(1, sky.sunTexture.get());

  const auto& draws = Record([&] { sky.Draw(); });
  ASSERT_EQ(draws.size(), 1u);
  const gfx::RecordedDraw& sun = draws[0];
  EXPECT_EQ(sun.primitive, gfx::Primitive::PointList);
  EXPECT_EQ(sun.primitiveCount, 1);
  EXPECT_EQ(sun.stride, 16);
  EXPECT_EQ(sun.state.vertexFormat, gfx::VertexFormat::Xyz | gfx::VertexFormat::PSize);
  const gfx::VertexData vertex = sun.Vertex(0);
  EXPECT_EQ(vertex.position.x, 5.77f);
  EXPECT_EQ(vertex.position.z, -5.77f);
  EXPECT_EQ(vertex.pointSize, 10.0f);
  const gfx::RenderStates& r = sun.state.render;
  EXPECT_FALSE(r.zEnable);
  EXPECT_FALSE(r.zWriteEnable);
  EXPECT_FALSE(r.lighting);
  EXPECT_TRUE(r.alphaBlendEnable);
  EXPECT_EQ(r.srcBlend, gfx::Blend::SrcAlpha);
  EXPECT_EQ(r.destBlend, gfx::Blend::InvSrcAlpha);
  EXPECT_TRUE(r.pointSpriteEnable);
  EXPECT_EQ(r.pointSizeMin, 32.0f);
  EXPECT_EQ(r.pointSizeMax, 32.0f);
  EXPECT_EQ(r.textureFactor, 0xFFFFEEBBu);
  const gfx::StageState& stage0 = sun.state.stages[0];
  EXPECT_EQ(stage0.colorOp, gfx::TextureOp::Modulate);
  EXPECT_EQ(stage0.colorArg1, gfx::TextureArg::Texture);
  EXPECT_EQ(stage0.colorArg2, gfx::TextureArg::TextureFactor);
  EXPECT_EQ(stage0.alphaOp, gfx::TextureOp::SelectArg1);
  EXPECT_EQ(stage0.alphaArg1, gfx::TextureArg::Texture);
  EXPECT_EQ(sun.state.stages[1].colorOp, gfx::TextureOp::Disable);
  EXPECT_EQ(sun.textures[0].id, sky.sunTexture->Id());

  // What the frame draws next finds depth on again and the sun's blending.
  const gfx::RenderStates& after = device->GetRenderStates();
  EXPECT_TRUE(after.zEnable);
  EXPECT_TRUE(after.zWriteEnable);
  EXPECT_TRUE(after.alphaBlendEnable);
  EXPECT_EQ(after.srcBlend, gfx::Blend::SrcAlpha);
  EXPECT_EQ(after.destBlend, gfx::Blend::InvSrcAlpha);
  EXPECT_EQ(device->GetTexture(0), nullptr);

  sky.Release();
  EXPECT_EQ(sky.sunTexture, nullptr);
}

TEST_F(SkyWaterTest, SkyMeshTurnedInSkyModeUnderTheSun) {
  // A dome of four submeshes of our own in the game's mesh folder.
  TempDir folder;
  mesh_bytes::Mesh dome;
  dome.lods.push_back({mesh_bytes::Triangles("dome", 3, 0.0f), mesh_bytes::Triangles("dome", 2, 5),
                       mesh_bytes::Triangles("dome", 1, 9), mesh_bytes::Triangles("dome", 4, 12)});
  folder.Write("Sky/Dome.sm", mesh_bytes::Bytes(dome));
  GetMeshLibrary().baseDirectory = folder.path().string() + "/";
  Sky sky;
  sky.skyGeometry = "sky\\dome";
  sky.Init();
  ASSERT_NE(GetMeshLibrary().FindMesh("sky\\dome"), nullptr);
  sky.rotationDegrees = 90.0f;
  device->SetTransform(gfx::TransformType::World, math::Translation(1, 2, 3));
  device->SetAlphaBlendEnable(true);
  device->SetFogEnable(true);

  const auto& draws = Record([&] { sky.Draw(); });
  ASSERT_EQ(draws.size(), 5u) << "four submeshes, then the sun";
  const math::Matrix turn = math::RotationY(90.0f * 0.017453293f);
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const gfx::RecordedDraw& sub = draws[i];
    EXPECT_EQ(sub.state.world, turn);
    EXPECT_FALSE(sub.state.render.zEnable);
    EXPECT_FALSE(sub.state.render.zWriteEnable);
    EXPECT_FALSE(sub.state.render.alphaBlendEnable) << "the sky is opaque";
    EXPECT_FALSE(sub.state.render.fogEnable);
    EXPECT_FALSE(sub.state.render.lighting);
    EXPECT_EQ(sub.state.render.cullMode, gfx::Cull::None);
    EXPECT_EQ(sub.state.stages[0].colorOp, gfx::TextureOp::SelectArg1);
    EXPECT_EQ(sub.state.stages[0].colorArg1, gfx::TextureArg::Texture);
    EXPECT_EQ(sub.state.stages[1].colorOp, gfx::TextureOp::Disable);
    EXPECT_EQ(sub.stride, 40);
  }
  EXPECT_EQ(draws[4].primitive, gfx::Primitive::PointList);
  EXPECT_EQ(draws[4].state.world, math::Identity()) << "the world is put back for the sun";
  EXPECT_FALSE(GetMeshRenderer().skyMode);
  EXPECT_TRUE(device->GetRenderStates().alphaBlendEnable);
}

TEST_F(SkyWaterTest, WaterIsTwoTrianglesOverTheWholeMapAtItsLevel) {
  Water water;
  water.level = 12.5f;
  water.size = 2048;
  water.Init();
  ASSERT_EQ(water.vertices.size(), 6u);
  const float corners[6][2] = {{0, 0}, {1, 1}, {0, 1}, {1, 1}, {0, 0}, {1, 0}};
  for (std::size_t k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(water.vertices[k].x, 2048.0f * corners[k][0]);
    EXPECT_EQ(water.vertices[k].y, 12.5f);
    EXPECT_EQ(water.vertices[k].z, 2048.0f * corners[k][1]);
    EXPECT_EQ(water.vertices[k].u, 0.0f);
    EXPECT_EQ(water.vertices[k].v, 0.0f);
  }
  water.level = -3.0f;
  water.Build();
  EXPECT_EQ(water.vertices[3].y, -3.0f) << "a new level rebuilds at once";

  // The terrain leaves its detail stage on; the water switches it off.
  device->SetColorOp(1, gfx::TextureOp::AddSigned);
  device->SetAlphaOp(1, gfx::TextureOp::SelectArg1);
  device->SetCullMode(gfx::Cull::CounterClockwise);
  const auto& draws = Record([&] { water.Draw(); });
  ASSERT_EQ(draws.size(), 1u);
  const gfx::RecordedDraw& draw = draws[0];
  EXPECT_EQ(draw.primitive, gfx::Primitive::TriangleList);
  EXPECT_EQ(draw.primitiveCount, 2);
  EXPECT_EQ(draw.stride, 20);
  EXPECT_EQ(static_cast<std::uint32_t>(draw.state.vertexFormat), 0x102u);
  EXPECT_EQ(draw.Vertex(1).position.x, 2048.0f);
  EXPECT_EQ(draw.Vertex(1).position.y, -3.0f);
  const gfx::RenderStates& r = draw.state.render;
  EXPECT_EQ(r.cullMode, gfx::Cull::None);
  EXPECT_TRUE(r.alphaBlendEnable);
  EXPECT_EQ(r.srcBlend, gfx::Blend::SrcAlpha);
  EXPECT_EQ(r.destBlend, gfx::Blend::InvSrcAlpha);
  EXPECT_EQ(r.textureFactor, 0x6600CCFFu);
  EXPECT_EQ(draw.state.stages[0].colorOp, gfx::TextureOp::SelectArg1);
  EXPECT_EQ(draw.state.stages[0].colorArg1, gfx::TextureArg::TextureFactor);
  EXPECT_EQ(draw.state.stages[0].alphaOp, gfx::TextureOp::SelectArg1);
  EXPECT_EQ(draw.state.stages[0].alphaArg1, gfx::TextureArg::TextureFactor);
  EXPECT_EQ(draw.state.stages[1].colorOp, gfx::TextureOp::Disable);
  EXPECT_EQ(draw.state.stages[1].alphaOp, gfx::TextureOp::Disable);

  water.Release();
  EXPECT_TRUE(Record([&] { water.Draw(); }).empty());
  water.Build();
  EXPECT_TRUE(water.vertices.empty());
}

}  // namespace
