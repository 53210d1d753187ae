// Drawing meshes through the dynamic buffers: the ring of appends and restarts, submeshes too
// large for it, and the states and textures each submesh sets and puts back.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "render/MeshRenderer.h"
#include "tests/render/GameDataSupport.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/support/TempDir.h"

namespace {

// A submesh of `vertexCount` vertices at x = 0, 1, 2 ... and one triangle per three indices.
SubMesh MakeSubMesh(int vertexCount, int indexCount, const std::string& shader = "") {
  SubMesh sub;
  sub.formatCode = kFormatPosNormalTex2;
  sub.vertexSize = 40;
  sub.fvf = kMeshFvf;
  sub.vertexCount = vertexCount;
  sub.indexCount = indexCount;
  sub.vertices.assign(static_cast<std::size_t>(vertexCount) * kMeshStride, 0);
  for (int v = 0; v < vertexCount; ++v) {
    const float x = static_cast<float>(v);
    std::memcpy(sub.vertices.data() + static_cast<std::size_t>(v) * kMeshStride, &x, 4);
  }
  for (int i = 0; i < indexCount; ++i) {
    // The remainder keeps every index below vertexCount however many are asked for: 12768 vertices
    // with 32738 indices simply go round again from 0. A vertexCount of 0 together with any
    // indices would divide by zero.
    sub.indices.push_back(static_cast<std::uint16_t>(i % vertexCount));
  }
  sub.shaderName = shader;
  return sub;
}

Mesh MakeMesh(std::vector<SubMesh> subMeshes) {
  Mesh mesh;
  // One level of detail, so 0 is the index that exists; drawing at level 1 is how a test asks for
  // a level the mesh lacks.
  mesh.lods.resize(1);
  mesh.lods[0].subMeshes = std::move(subMeshes);
  return mesh;
}

// Gives each test a renderer on a recording device, inside an open scene with the dynamic buffers
// bound and the records emptied, so Draw(0) is the test's own first draw. SetUp follows the
// dependencies: the default texture and the files first, then the shader script, then the device
// objects, then the scene.
class MeshRendererTest : public RecordingEngineTest {
 protected:
  void SetUp() override {
    RecordingEngineTest::SetUp();
    textures.baseDirectory = folder.path().string() + "/";
    textures.CreateDefaultTexture();
    folder.Write("glass.dds", game_data::SolidDds(0x80FFFFFFu));
    // Each subshader serves one case: glass has a texture that exists, leaf names one that is
    // written nowhere, wild puts its alpha reference above 1, and bare is transparent without a
    // texture.
    folder.WriteCrLf(
        "s.rs", {"subshader \"glass\"", "texture \"t/glass\"", "transparent true",
                 "alphaTestRef 0.5", "subshader \"leaf\"", "texture \"t/leaf\"", "twosided true",
                 "subshader \"wild\"", "texture \"t/glass\"", "transparent 1", "alphaTestRef 7.5",
                 "subshader \"bare\"", "transparent true"});
    meshes.LoadShaders(folder.path().string() + "/");
    textures.Load("glass");
    renderer.CreateDeviceObjects();
    ASSERT_TRUE(device->BeginScene());
    renderer.BindBuffers();
    recording->ClearRecords();
  }

  const gfx::RecordedDraw& Draw(std::size_t k) { return recording->Draws().at(k); }
  std::uint64_t TextureId(gfx::Texture* texture) { return texture ? texture->Id() : 0; }

  TempDir folder;
  TextureLibrary textures;
  // Declaration order matters: meshes is built on textures and renderer on meshes, and destruction
  // runs the other way round.
  MeshLibrary meshes{textures};
  MeshRenderer renderer{meshes};
};

TEST_F(MeshRendererTest, AppendsUntilTheNextSubmeshWouldReachTheEndThenStartsAgain) {
  const Mesh big = MakeMesh({MakeSubMesh(20000, 30)});
  const Mesh rest = MakeMesh({MakeSubMesh(12768, 32768 - 30)});  // exactly the room that is left
  const Mesh small = MakeMesh({MakeSubMesh(3, 3)});
  math::Matrix moved = math::Translation(1, 2, 3);
  renderer.DrawMesh(&big, moved, 0);
  renderer.DrawMesh(&small, moved, 0);
  EXPECT_EQ(renderer.vertexWritePosition, 20003);
  EXPECT_EQ(renderer.indexWritePosition, 33);
  // Both sums pass 32768: 20003 + 12768 = 32771 vertices and 33 + 32738 = 32771 indices. So the
  // two buffers restart together, and the next small mesh lands right behind this one at 12768.
  renderer.DrawMesh(&rest, moved, 0);
  renderer.DrawMesh(&small, moved, 0);

  ASSERT_EQ(recording->Draws().size(), 4u);
  EXPECT_EQ(Draw(1).firstVertex, 20000);
  // The recorded indices are absolute: the submesh's own 0, 1, 2 shifted by the 20000 vertices in
  // front of it.
  EXPECT_EQ(Draw(1).indices, (std::vector<std::uint16_t>{20000, 20001, 20002}));
  EXPECT_EQ(Draw(2).firstVertex, 0) << "20003 + 12768 is not below 32768: a fresh start";
  EXPECT_EQ(Draw(2).indices.front(), 0);
  EXPECT_EQ(Draw(3).firstVertex, 12768);
  EXPECT_EQ(Draw(3).state.world, moved);
  EXPECT_TRUE(renderer.drawnSomething);

  // Appends leave what earlier draws read; restarts throw it away.
  int discards = 0;
  for (const gfx::RecordedBufferUpload& upload : recording->BufferUploads()) {
    if (upload.discard) ++discards;
  }
  EXPECT_EQ(discards, 2) << "one for the vertices, one for the indices";
}

TEST_F(MeshRendererTest, SubmeshLargerThanTheBuffersIsDrawnFromItsMemory) {
  // 40000 vertices exceed the 32768 the ring works with but still fit 16-bit indices. The large
  // submesh leaves the write position alone, which is why it reads 3 after the small one.
  const Mesh huge = MakeMesh({MakeSubMesh(40000, 6), MakeSubMesh(3, 3)});
  renderer.DrawMesh(&huge, math::Identity(), 0);
  ASSERT_EQ(recording->Draws().size(), 2u);
  EXPECT_TRUE(Draw(0).userMemory);
  EXPECT_EQ(Draw(0).primitiveCount, 2);
  EXPECT_FALSE(Draw(1).userMemory) << "the buffers are bound again after it";
  EXPECT_EQ(renderer.vertexWritePosition, 3);
  EXPECT_TRUE(device->Errors().empty()) << device->Errors().front();
}

TEST_F(MeshRendererTest, TransparentSubmeshReturnsToThePassStates) {
  renderer.passStates = {false, true, 102};
  device->SetAlphaTestEnable(true);
  device->SetAlphaRef(102);
  const Mesh mesh = MakeMesh({MakeSubMesh(3, 3, "glass"), MakeSubMesh(3, 3, "wild"),
                              MakeSubMesh(3, 3, "bare"), MakeSubMesh(3, 3)});
  renderer.DrawMesh(&mesh, math::Identity(), 0);
  ASSERT_EQ(recording->Draws().size(), 4u);
  EXPECT_TRUE(Draw(0).state.render.alphaBlendEnable);
  EXPECT_TRUE(Draw(0).state.render.alphaTestEnable);
  // 0.5 x 255 = 127.5, cut to 127. For wild, 7.5 x 255 would be 1912, hence the cap at 255; its
  // script line says 1 where the others say true, and the changed reference shows that it counts
  // as transparent too.
  EXPECT_EQ(Draw(0).state.render.alphaRef, 127u);
  EXPECT_EQ(Draw(1).state.render.alphaRef, 255u) << "a reference above 1 stays at 255";
  // A transparent subshader without a texture changes nothing while it draws.
  EXPECT_FALSE(Draw(2).state.render.alphaBlendEnable);
  EXPECT_EQ(Draw(2).state.render.alphaRef, 102u);
  EXPECT_FALSE(Draw(3).state.render.alphaBlendEnable);
  EXPECT_TRUE(Draw(3).state.render.alphaTestEnable) << "back to the pass, not off";
  EXPECT_EQ(Draw(3).state.render.alphaRef, 102u);
}

TEST_F(MeshRendererTest, EverySubmeshBindsItsOwnTexture) {
  gfx::Texture* plain = textures.Find("glass");
  const Mesh mesh = MakeMesh({MakeSubMesh(3, 3, "glass"), MakeSubMesh(3, 3, "leaf"),
                              MakeSubMesh(3, 3, "nosuchshader"), MakeSubMesh(3, 3)});
  renderer.DrawMesh(&mesh, math::Identity(), 0);
  renderer.DrawMesh(&mesh, math::Identity(), 0, plain);
  // Four submeshes in two calls: draws 0 to 3 have no plain texture, and draw k + 4 is the same
  // submesh with one, so Draw(6) is nosuchshader again.
  ASSERT_EQ(recording->Draws().size(), 8u);
  const std::uint64_t glass = TextureId(textures.Find("glass"));
  const std::uint64_t checker = TextureId(textures.DefaultTexture());
  EXPECT_EQ(Draw(0).textures[0].id, glass);
  EXPECT_EQ(Draw(1).textures[0].id, checker) << "leaf's texture is missing";
  EXPECT_EQ(Draw(2).textures[0].id, checker) << "no shader: not the previous draw's texture";
  EXPECT_EQ(Draw(3).textures[0].id, checker);
  EXPECT_EQ(Draw(6).textures[0].id, glass) << "no shader: the caller's plain texture";
}

TEST_F(MeshRendererTest, TwoSidedIsNotCulledAndTheCullComesBack) {
  const Mesh mesh = MakeMesh({MakeSubMesh(3, 3, "leaf"), MakeSubMesh(3, 3)});
  renderer.DrawMesh(&mesh, math::Identity(), 0);
  EXPECT_EQ(Draw(0).state.render.cullMode, gfx::Cull::None);
  EXPECT_EQ(Draw(1).state.render.cullMode, gfx::Cull::CounterClockwise);
}

TEST_F(MeshRendererTest, NoShadersBindsTexturesOnly) {
  // The shader's texture is still bound, but its transparent and twosided lines have no effect:
  // glass does not blend and leaf is culled as usual.
  renderer.noShaders = true;
  const Mesh mesh = MakeMesh({MakeSubMesh(3, 3, "glass"), MakeSubMesh(3, 3, "leaf")});
  renderer.DrawMesh(&mesh, math::Identity(), 0);
  EXPECT_FALSE(Draw(0).state.render.alphaBlendEnable);
  EXPECT_EQ(Draw(0).textures[0].id, TextureId(textures.Find("glass")));
  EXPECT_EQ(Draw(1).state.render.cullMode, gfx::Cull::CounterClockwise);
}

TEST_F(MeshRendererTest, SkyModeDrawsUnlitUnfoggedAndUnculled) {
  renderer.skyMode = true;
  device->SetFogEnable(true);
  const Mesh mesh = MakeMesh({MakeSubMesh(3, 3, "glass")});
  renderer.DrawMesh(&mesh, math::Identity(), 0);
  const gfx::DrawState& state = Draw(0).state;
  EXPECT_FALSE(state.render.lighting);
  EXPECT_FALSE(state.render.fogEnable);
  EXPECT_EQ(state.render.cullMode, gfx::Cull::None);
  EXPECT_EQ(state.stages[0].colorOp, gfx::TextureOp::SelectArg1);
  EXPECT_EQ(state.stages[0].colorArg1, gfx::TextureArg::Texture);
  EXPECT_EQ(state.stages[0].alphaOp, gfx::TextureOp::SelectArg2);
  EXPECT_EQ(state.stages[0].alphaArg2, gfx::TextureArg::Current);
  // Read from the device after the call, unlike the state above, which was captured at the draw:
  // culling is back once the mesh is done.
  EXPECT_EQ(device->GetRenderStates().cullMode, gfx::Cull::CounterClockwise);
}

TEST_F(MeshRendererTest, UndrawableSubmeshesAndWholeTrianglesOnly) {
  // Two indices make 2 / 3 = 0 whole triangles, so there is nothing to draw.
  SubMesh odd = MakeSubMesh(3, 2);
  SubMesh undrawable = MakeSubMesh(3, 3);
  undrawable.fvf = 0;
  const Mesh mesh = MakeMesh({odd, undrawable});
  renderer.DrawMesh(&mesh, math::Identity(), 0);
  renderer.DrawMesh(&mesh, math::Identity(), 1);
  renderer.DrawMesh(nullptr, math::Identity(), 0);
  EXPECT_TRUE(recording->Draws().empty());
  EXPECT_FALSE(renderer.drawnSomething);
}

TEST_F(MeshRendererTest, ResetStartsTheBuffersAgainAtZero) {
  const Mesh mesh = MakeMesh({MakeSubMesh(30, 30)});
  renderer.DrawMesh(&mesh, math::Identity(), 0);
  // The order follows the Direct3D 9 rule for dynamic buffers: default-pool resources are released
  // before Reset and made again after it.
  device->EndScene();
  renderer.ReleaseDeviceObjects();
  EXPECT_FALSE(renderer.HasDeviceObjects());
  ASSERT_TRUE(device->Reset(device->GetPresentParameters()).ok());
  renderer.CreateDeviceObjects();
  EXPECT_TRUE(renderer.HasDeviceObjects());
  // The draw above had moved both positions to 30. The new buffers hold none of that data, so
  // writing has to start at 0.
  EXPECT_EQ(renderer.vertexWritePosition, 0);
  EXPECT_EQ(renderer.indexWritePosition, 0);
}

}  // namespace
