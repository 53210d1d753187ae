#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "platform/gfx/RecordingBackend.h"
#include "render/Engine.h"
#include "render/TerrainRenderer.h"
#include "tests/render/FakeRenderWindow.h"

// An engine on the recording backend, so that GetDevices() answers as in the editor.
class RecordingEngineTest : public testing::Test {
 protected:
  void SetUp() override {
    auto backend = std::make_unique<gfx::RecordingBackend>(640, 480);
    recording = backend.get();
    ASSERT_TRUE(engine.Create(window, std::move(backend)).ok());
    device = GetDevices()->device.get();
  }

  FakeRenderWindow window;
  Engine engine;
  gfx::RecordingBackend* recording = nullptr;
  gfx::Device* device = nullptr;
};

// Vertex k of a terrain vertex buffer, as last written.
inline TerrainVertex TerrainVertexAt(const gfx::VertexBuffer& buffer, int k) {
  TerrainVertex vertex;
  std::memcpy(&vertex, buffer.Bytes().data() + static_cast<std::size_t>(k) * sizeof vertex,
              sizeof vertex);
  return vertex;
}
