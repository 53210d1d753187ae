#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "platform/gfx/Device.h"
#include "platform/gfx/RecordingBackend.h"
#include "tests/platform/gfx/GfxTestSupport.h"

// A device on the recording backend with an 800 x 600 back buffer and a depth buffer.
class DeviceFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    auto backend = std::make_unique<gfx::RecordingBackend>(800, 600);
    recording = backend.get();
    device = gfx::Device::Create(std::move(backend), {}).value();
  }

  // A vertex buffer holding these position + diffuse vertices (16 bytes each).
  struct ColorVertex {
    float x, y, z;
    std::uint32_t color;
  };
  std::unique_ptr<gfx::VertexBuffer> MakeColorBuffer(const std::vector<ColorVertex>& vertices,
                                                     gfx::Pool pool = gfx::Pool::Default) {
    auto buffer = Made(device->CreateVertexBuffer(vertices.size() * sizeof(ColorVertex),
                                                  gfx::Usage::WriteOnly, kColorFormat, pool));
    std::uint8_t* bytes = buffer->Lock(0, 0).value();
    std::memcpy(bytes, vertices.data(), vertices.size() * sizeof(ColorVertex));
    EXPECT_TRUE(buffer->Unlock().ok());
    return buffer;
  }

  static constexpr gfx::VertexFormat kColorFormat =
      gfx::VertexFormat::Xyz | gfx::VertexFormat::Diffuse;

  gfx::RecordingBackend* recording = nullptr;
  std::unique_ptr<gfx::Device> device;
};
