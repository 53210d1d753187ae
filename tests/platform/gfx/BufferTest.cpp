#include <gtest/gtest.h>

#include <cstring>

#include "DeviceFixture.h"

namespace {

class BufferTest : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    device->SetVertexFormat(kColorFormat);
    ASSERT_TRUE(device->BeginScene());
  }

  static void Fill(std::uint8_t* bytes, const std::vector<ColorVertex>& vertices) {
    std::memcpy(bytes, vertices.data(), vertices.size() * sizeof(ColorVertex));
  }
};

TEST_F(BufferTest, LockFlagsNeedADynamicBuffer) {
  auto plain =
      Made(device->CreateVertexBuffer(64, gfx::Usage::WriteOnly, kColorFormat, gfx::Pool::Default));
  EXPECT_FALSE(plain->Lock(0, 0, gfx::LockFlags::Discard).ok());
  EXPECT_FALSE(plain->Lock(0, 0, gfx::LockFlags::NoOverwrite).ok());
  EXPECT_FALSE(plain->Lock(0, 0, gfx::LockFlags::ReadOnly).ok()) << "write-only";
  EXPECT_FALSE(plain->Lock(32, 48).ok()) << "past the end";
  EXPECT_FALSE(plain->Lock(64, 0).ok()) << "nothing left to lock";
  ASSERT_TRUE(plain->Lock(16, 0).ok());
  EXPECT_FALSE(plain->Lock(0, 16).ok()) << "one lock at a time";
  EXPECT_TRUE(plain->Unlock().ok());
  EXPECT_FALSE(plain->Unlock().ok());

  auto dynamic = Made(device->CreateVertexBuffer(64, gfx::Usage::WriteOnly | gfx::Usage::Dynamic,
                                                 kColorFormat, gfx::Pool::Default));
  EXPECT_FALSE(dynamic->Lock(0, 0, gfx::LockFlags::Discard | gfx::LockFlags::NoOverwrite).ok());
  EXPECT_TRUE(dynamic->Lock(0, 0, gfx::LockFlags::Discard).ok());
  EXPECT_TRUE(dynamic->Unlock().ok());

  auto indices = Made(device->CreateIndexBuffer(64, gfx::Usage::WriteOnly, gfx::Pool::Default));
  EXPECT_FALSE(indices->Lock(1, 4).ok()) << "half an index";
  EXPECT_FALSE(device->CreateIndexBuffer(63, gfx::Usage::None, gfx::Pool::Default).ok());
  EXPECT_FALSE(
      device->CreateVertexBuffer(0, gfx::Usage::None, kColorFormat, gfx::Pool::Default).ok());
}

TEST_F(BufferTest, AppendsWithNoOverwriteAndRestartsWithDiscard) {
  // The object renderer's scheme: append while there is room, else discard and start again.
  auto stream = Made(device->CreateVertexBuffer(6 * 16, gfx::Usage::WriteOnly | gfx::Usage::Dynamic,
                                                kColorFormat, gfx::Pool::Default));
  device->SetStreamSource(stream.get(), 16);

  Fill(stream->Lock(0, 48, gfx::LockFlags::Discard).value(),
       {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}});
  ASSERT_TRUE(stream->Unlock().ok());
  ASSERT_TRUE(device->DrawPrimitive(gfx::Primitive::TriangleList, 0, 1));

  Fill(stream->Lock(48, 48, gfx::LockFlags::NoOverwrite).value(),
       {{5, 0, 0, 2}, {6, 0, 0, 2}, {5, 1, 0, 2}});
  ASSERT_TRUE(stream->Unlock().ok());
  ASSERT_TRUE(device->DrawPrimitive(gfx::Primitive::TriangleList, 3, 1));

  Fill(stream->Lock(0, 48, gfx::LockFlags::Discard).value(),
       {{9, 0, 0, 3}, {9, 9, 0, 3}, {0, 9, 0, 3}});
  ASSERT_TRUE(stream->Unlock().ok());
  ASSERT_TRUE(device->DrawPrimitive(gfx::Primitive::TriangleList, 0, 1));

  const auto& uploads = recording->BufferUploads();
  ASSERT_EQ(uploads.size(), 3u);
  EXPECT_EQ(uploads[0].begin, 0u);
  EXPECT_EQ(uploads[0].end, 48u);
  EXPECT_TRUE(uploads[0].discard);
  EXPECT_EQ(uploads[1].begin, 48u);
  EXPECT_EQ(uploads[1].end, 96u);
  EXPECT_FALSE(uploads[1].discard);
  EXPECT_TRUE(uploads[2].discard);

  const auto& draws = recording->Draws();
  ASSERT_EQ(draws.size(), 3u);
  EXPECT_EQ(draws[1].firstVertex, 3);
  EXPECT_EQ(draws[1].Vertex(1).position.x, 6.0f) << "appended vertices, as uploaded";
  EXPECT_EQ(draws[2].Vertex(2).position.y, 9.0f);
  // After the discard the backend holds nothing of the appended part any more.
  const auto* held = recording->BufferContents(stream->BackendHandle());
  ASSERT_NE(held, nullptr);
  EXPECT_EQ((*held)[48], 0xCD);
}

TEST_F(BufferTest, IndexedDrawsReadTheirRangeAndCheckEveryIndex) {
  auto vertices = MakeColorBuffer(
      {{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}, {4, 0, 0, 0}, {5, 0, 0, 0}});
  auto indices = Made(device->CreateIndexBuffer(8 * 2, gfx::Usage::WriteOnly | gfx::Usage::Dynamic,
                                                gfx::Pool::Default));
  std::uint16_t* out = indices->Lock(0, 0).value();
  const std::uint16_t values[8] = {0, 1, 2, 3, 5, 4, 2, 0};
  std::memcpy(out, values, sizeof values);
  ASSERT_TRUE(indices->Unlock().ok());
  device->SetStreamSource(vertices.get(), 16);
  device->SetIndices(indices.get());

  // Indices 3, 5, 4 address vertices 3 .. 5.
  ASSERT_TRUE(device->DrawIndexedPrimitive(gfx::Primitive::TriangleList, 3, 3, 3, 1));
  const gfx::RecordedDraw& draw = recording->Draws().back();
  EXPECT_TRUE(draw.indexed);
  EXPECT_EQ(draw.firstVertex, 3);
  EXPECT_EQ(draw.vertices.size(), 3u * 16u);
  EXPECT_EQ(draw.indices, (std::vector<std::uint16_t>{3, 5, 4}));
  ASSERT_EQ(draw.VertexCount(), 3);
  EXPECT_EQ(draw.Vertex(1).position.x, 5.0f);

  EXPECT_FALSE(device->DrawIndexedPrimitive(gfx::Primitive::TriangleList, 3, 2, 3, 1))
      << "index 5 lies outside vertices 3 .. 4";
  EXPECT_NE(device->Errors().back().find("index 5 lies outside"), std::string::npos);
  EXPECT_FALSE(device->DrawIndexedPrimitive(gfx::Primitive::TriangleList, 1, 5, 5, 1))
      << "index 0 lies below vertex 1";
  EXPECT_NE(device->Errors().back().find("index 0 lies outside"), std::string::npos);
  EXPECT_FALSE(device->DrawIndexedPrimitive(gfx::Primitive::TriangleList, 0, 6, 6, 1))
      << "indices past the buffer";
  EXPECT_FALSE(device->DrawIndexedPrimitive(gfx::Primitive::TriangleList, 4, 3, 0, 1))
      << "vertices past the buffer";
  EXPECT_TRUE(device->DrawIndexedPrimitive(gfx::Primitive::TriangleList, 0, 6, 0, 0))
      << "no triangles draw nothing";
  EXPECT_EQ(recording->Draws().size(), 1u);

  ASSERT_TRUE(indices->Lock(0, 2).ok());
  EXPECT_FALSE(device->DrawIndexedPrimitive(gfx::Primitive::TriangleList, 0, 6, 0, 1))
      << "a locked buffer is not drawn";
  ASSERT_TRUE(indices->Unlock().ok());
}

TEST_F(BufferTest, TerrainStripOfAPatch) {
  // 64 rows of 65 vertex pairs plus 2 degenerate vertices: 8448 vertices, 8444 triangles drawn.
  constexpr int kVertices = 8448;
  auto patch = Made(device->CreateVertexBuffer(
      kVertices * 32, gfx::Usage::WriteOnly | gfx::Usage::Dynamic,
      gfx::VertexFormat::Xyz | gfx::VertexFormat::Diffuse | gfx::VertexFormat::Tex2,
      gfx::Pool::Default));
  std::uint8_t* bytes = patch->Lock(0, 0).value();
  for (int i = 0; i < kVertices; ++i) {
    const float x = static_cast<float>(i);
    std::memcpy(bytes + i * 32, &x, 4);
  }
  ASSERT_TRUE(patch->Unlock().ok());
  device->SetVertexFormat(gfx::VertexFormat::Xyz | gfx::VertexFormat::Diffuse |
                          gfx::VertexFormat::Tex2);
  device->SetStreamSource(patch.get(), 32);
  ASSERT_TRUE(device->DrawPrimitive(gfx::Primitive::TriangleStrip, 0, 8444));
  EXPECT_FALSE(device->DrawPrimitive(gfx::Primitive::TriangleStrip, 0, 8447));
  const gfx::RecordedDraw& draw = recording->Draws().back();
  EXPECT_EQ(draw.VertexCount(), 8446);
  EXPECT_EQ(draw.Vertex(8445).position.x, 8445.0f);
}

}  // namespace
