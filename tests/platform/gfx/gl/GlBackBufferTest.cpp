#include <QCoreApplication>
#include <QElapsedTimer>

#include "GlFixture.h"

namespace {

class GlBackBufferTest : public GlFixture {
 protected:
  static void DrawFrame(gfx::Device& d, int width, int height) {
    d.Clear(gfx::ClearFlags::Target | gfx::ClearFlags::ZBuffer, 0xFF0000FFu, 1.0f);
    d.BeginScene();
    d.SetLighting(false);
    d.SetColorOp(0, gfx::TextureOp::SelectArg1);
    d.SetColorArg1(0, gfx::TextureArg::Diffuse);
    const ScreenVertex quad[4] = {
        {-0.5f, -0.5f, 0.5f, 1, 0xFFFF0000u, 0, 0, 0, 0},
        {width / 2 - 0.5f, -0.5f, 0.5f, 1, 0xFFFF0000u, 0, 0, 0, 0},
        {-0.5f, height / 2 - 0.5f, 0.5f, 1, 0xFFFF0000u, 0, 0, 0, 0},
        {width / 2 - 0.5f, height / 2 - 0.5f, 0.5f, 1, 0xFFFF0000u, 0, 0, 0, 0}};
    d.SetVertexFormat(kScreenFormat);
    d.DrawPrimitiveUP(gfx::Primitive::TriangleStrip, 2, std::as_bytes(std::span(quad)),
                      sizeof(ScreenVertex));
    d.EndScene();
  }
};

TEST_F(GlBackBufferTest, AShownWindowOfTheBackBuffersSizeIsDrawnIntoDirectly) {
  EXPECT_FALSE(gfx::GlInfoOf(device->GetBackend())->windowBackBuffer) << "a hidden window";

  QWindow shown;
  shown.setSurfaceType(QSurface::OpenGLSurface);
  shown.setFormat(gfx::GlSurfaceFormat());
  shown.resize(80, 48);
  shown.show();
  QElapsedTimer waited;
  waited.start();
  while (!shown.isExposed() && waited.elapsed() < 5000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  ASSERT_TRUE(shown.isExposed());
  const int width = static_cast<int>(std::lround(shown.width() * shown.devicePixelRatio()));
  const int height = static_cast<int>(std::lround(shown.height() * shown.devicePixelRatio()));

  auto backend = gfx::CreateGlBackend(&shown);
  ASSERT_TRUE(backend.ok()) << backend.reason();
  auto own = Made(gfx::Device::Create(std::move(backend).value(), {width, height, true}));
  // The window's size: straight into the window; another size: off screen, stretched at present.
  for (const auto& [w, h, direct] :
       {std::tuple{width, height, true}, std::tuple{32, 24, false}, std::tuple{0, 0, true}}) {
    SCOPED_TRACE(w);
    ASSERT_TRUE(own->Reset({w, h, true}).ok());
    EXPECT_EQ(gfx::GlInfoOf(own->GetBackend())->windowBackBuffer, direct);
    const int bw = own->BackBufferWidth(), bh = own->BackBufferHeight();
    DrawFrame(*own, bw, bh);
    const image::Level pixels = own->ReadPixels(nullptr).value();
    ASSERT_EQ(pixels.width, bw);
    EXPECT_EQ(TexelAt(pixels, 1, 1), 0xFFFF0000u);
    EXPECT_EQ(TexelAt(pixels, bw / 2 - 1, bh / 2 - 1), 0xFFFF0000u);
    EXPECT_EQ(TexelAt(pixels, bw / 2, bh / 2 - 1), 0xFF0000FFu);
    EXPECT_EQ(TexelAt(pixels, bw - 1, bh - 1), 0xFF0000FFu);
    EXPECT_EQ(own->Present(), gfx::PresentResult::Ok);
  }
  EXPECT_TRUE(own->Errors().empty());
}

}  // namespace
