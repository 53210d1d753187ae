#pragma once

#include <gtest/gtest.h>

#include <QWindow>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gfx/Device.h"
#include "platform/gfx/gl/GlBackend.h"
#include "tests/platform/gfx/GfxTestSupport.h"

// A device on the OpenGL backend in a hidden window, shared by the cases of a suite (a context
// costs more than the cases), reset to its defaults before each case. Probes read the back buffer.
class GlFixture : public ::testing::Test {
 protected:
  static constexpr int kWidth = 64;
  static constexpr int kHeight = 64;

  static void SetUpTestSuite() {
    window = gfx::CreateHiddenGlWindow(kWidth, kHeight);
    auto backend = gfx::CreateGlBackend(window.get());
    ASSERT_TRUE(backend.ok()) << backend.reason();
    auto made = gfx::Device::Create(std::move(backend).value(), {kWidth, kHeight, true});
    ASSERT_TRUE(made.ok()) << made.reason();
    device = std::move(made).value();
  }
  static void TearDownTestSuite() {
    device.reset();
    window.reset();
  }

  void SetUp() override {
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->Reset({kWidth, kHeight, true}).ok());
    device->ClearErrors();
  }
  void TearDown() override {
    if (device == nullptr) return;
    if (device->InScene()) device->EndScene();
    for (const std::string& error : device->Errors()) ADD_FAILURE() << "device: " << error;
  }

  // A managed texture of w x h texels given row by row (0xAARRGGBB), with one level.
  static std::unique_ptr<gfx::Texture> MakeTexture(int w, int h,
                                                   const std::vector<std::uint32_t>& texels,
                                                   gfx::Pool pool = gfx::Pool::Managed) {
    auto texture = Made(device->CreateTexture(w, h, 1, image::Format::A8R8G8B8, pool));
    auto locked = texture->LockRect(0);
    EXPECT_TRUE(locked.ok());
    for (int y = 0; y < h; ++y) {
      std::memcpy(locked->bits + static_cast<std::size_t>(y) * locked->pitch,
                  texels.data() + static_cast<std::size_t>(y * w), static_cast<std::size_t>(w) * 4);
    }
    EXPECT_TRUE(texture->UnlockRect(0).ok());
    return texture;
  }

  // A screen-space vertex with a colour and two texture sets (XyzRhw | Diffuse | Tex2).
  struct ScreenVertex {
    float x, y, z, rhw;
    std::uint32_t color;
    float u0, v0, u1, v1;
  };
  static constexpr gfx::VertexFormat kScreenFormat =
      gfx::VertexFormat::XyzRhw | gfx::VertexFormat::Diffuse | gfx::VertexFormat::Tex2;

  // Fills the pixels from (x0, y0) up to but excluding (x1, y1) with a two-triangle strip whose
  // texture coordinates run 0 .. 1 across it (both sets), rhw 1.
  static bool DrawRect(float x0, float y0, float x1, float y1, std::uint32_t color,
                       float z = 0.5f) {
    const ScreenVertex quad[4] = {{x0 - 0.5f, y0 - 0.5f, z, 1, color, 0, 0, 0, 0},
                                  {x1 - 0.5f, y0 - 0.5f, z, 1, color, 1, 0, 1, 0},
                                  {x0 - 0.5f, y1 - 0.5f, z, 1, color, 0, 1, 0, 1},
                                  {x1 - 0.5f, y1 - 0.5f, z, 1, color, 1, 1, 1, 1}};
    device->SetVertexFormat(kScreenFormat);
    return device->DrawPrimitiveUP(gfx::Primitive::TriangleStrip, 2, std::as_bytes(std::span(quad)),
                                   sizeof(ScreenVertex));
  }

  // The back buffer as drawn so far.
  static image::Level Read() {
    auto pixels = device->ReadPixels(nullptr);
    EXPECT_TRUE(pixels.ok());
    return pixels.ok() ? std::move(pixels).value() : image::Level{};
  }

  static std::string Hex(std::uint32_t value) {
    std::ostringstream out;
    out << "0x" << std::hex << std::uppercase << value;
    return out.str();
  }

  // Every channel within `tolerance` of the expected byte.
  static ::testing::AssertionResult Near(std::uint32_t actual, std::uint32_t expected,
                                         int tolerance = 3) {
    for (int shift = 0; shift < 32; shift += 8) {
      const int a = static_cast<int>((actual >> shift) & 0xFF);
      const int e = static_cast<int>((expected >> shift) & 0xFF);
      if (std::abs(a - e) > tolerance) {
        return ::testing::AssertionFailure() << Hex(actual) << " is not " << Hex(expected);
      }
    }
    return ::testing::AssertionSuccess();
  }

  static inline std::unique_ptr<QWindow> window;
  static inline std::unique_ptr<gfx::Device> device;
};
