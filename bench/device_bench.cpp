// The terrain's near ring drawn through the device and through bare OpenGL calls.
//
// Per frame: 25 patches of 64 x 64 cells, each one triangle strip of 8,448 vertices (position,
// diffuse, two texture sets: 32 bytes) in its own dynamic vertex buffer, with its own 1024 x 1024
// DXT1 colour tile on stage 0 and the detail texture added on stage 1, fogged, depth-tested and
// presented. The bare version holds the same bytes in its own buffers and textures and draws them
// with a hand-written shader of the same arithmetic, once straight into the window and once into
// an off-screen colour and depth buffer that is copied into the window at the end of the frame, as
// the device presents (on llvmpipe, drawing straight into the window sometimes costs more: Mesa's
// software window buffers then fault in fresh pages every frame).
//
// Needs a display: xvfb-run -a build/bench/device_bench

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLVersionFunctionsFactory>
#include <QWindow>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/gfx/Device.h"
#include "platform/gfx/gl/GlBackend.h"
#include "platform/math/Matrix.h"
#include "platform/system/CRand.h"

namespace {

// Draws one terrain scene by two routes and times whole frames, so that the difference shows what
// the device layer costs. DeviceTerrain sets its render states again in each frame, while
// BareTerrain fixes most of its state in Make and leaves its Frame to clear, bind, draw and swap.
// Both take vertices from PatchStrip, texels from TileImage and the camera and fog from the same
// constants, which keeps their work comparable. Make has to succeed before Frame is timed, and
// draws three frames itself to warm up. main creates the Qt application first, since both routes
// open a window.
constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kRing = 5;                   // patches per side
constexpr int kCells = 64;                 // cells per patch side
// 64 * (2 * 65 + 2) = 8,448.
constexpr int kVertices = 8448;            // 64 rows of 65 pairs, plus a degenerate pair each
// A strip of n vertices holds n - 2 triangles. Leaving out the last two vertices as well gives
// 8,448 - 2 - 2 = 8,444.
constexpr int kTriangles = kVertices - 4;  // the strip without its last degenerate pair
constexpr int kTileSize = 1024;

// The bare attribute set-up relies on this layout: position at byte 0, colour at 12, first texture
// set at 16 and second at 24. A change here has to be repeated in those offsets.
struct TerrainVertex {
  float x, y, z;
  std::uint32_t color;
  float u0, v0, u1, v1;
};
static_assert(sizeof(TerrainVertex) == 32);

// Heights lie between 15 and 65. They depend on cell coordinates of the whole ring, not of one
// patch, so neighbouring patches agree along their shared edge and leave no cracks.
float HeightAt(int x, int z) {
  return 40.0f +
         25.0f * std::sin(static_cast<float>(x) * 0.05f) * std::cos(static_cast<float>(z) * 0.07f);
}

// The strip of one patch, as the terrain renderer builds it.
std::vector<TerrainVertex> PatchStrip(int column, int row) {
  std::vector<TerrainVertex> strip;
  strip.reserve(kVertices);
  // Takes cell coordinates of the whole ring, 4 units to a cell. The first texture set runs from 0
  // to 1 over the patch and the second repeats every 4 cells. In column 1, x = 96 gives position
  // 384, u0 = (96 - 64) / 64 = 0.5 and u1 = 24.
  auto vertex = [&](int x, int z) {
    strip.push_back({4.0f * static_cast<float>(x), HeightAt(x, z), 4.0f * static_cast<float>(z),
                     0xFF888888u, static_cast<float>(x - kCells * column) / kCells,
                     static_cast<float>(z - kCells * row) / kCells, static_cast<float>(x) / 4.0f,
                     static_cast<float>(z) / 4.0f});
  };
  for (int k = 0; k < kCells; ++k) {
    const int z = kCells * row + k;
    // Includes both ends, since 64 cells have 65 vertex columns. Each pair joins row z to row z +
    // 1, so the strip zigzags along the row.
    for (int i = 0; i <= kCells; ++i) {
      vertex(kCells * column + i, z);
      vertex(kCells * column + i, z + 1);
    }
    // Repeats the last vertex of this row and then the first vertex of the next, so the jump back
    // to the left edge makes only triangles without area. A row adds 132 vertices, an even number,
    // which keeps the winding the same in each row; an odd number would turn every second row over
    // and culling would remove it.
    vertex(kCells * column + kCells, z + 1);
    vertex(kCells * column, z + 1);
  }
  return strip;
}

// A full DXT1 chain with a different pattern per tile.
image::Image TileImage(int size, int seed) {
  image::Image image = image::MakeImage(image::Format::DXT1, size, size, 0);
  // The seed depends only on the tile number, so both routes upload the same bytes for the same
  // tile.
  sys::CRand random(12345u + static_cast<unsigned>(seed));
  for (image::Level& level : image.levels) {
    // Random bytes will do because any 8 bytes form a decodable DXT1 block.
    for (std::uint8_t& byte : level.bytes) byte = static_cast<std::uint8_t>(random.Next());
  }
  return image;
}

// The ring spans 5 * 64 * 4 = 1,280 units, so the eye stands at the middle of its width and looks
// along z, slightly down.
const math::Matrix kView = math::LookAtLH({640, 150, 300}, {640, 0, 700}, {0, 1, 0});
const math::Matrix kProjection =
    math::PerspectiveFovLH(1.0471976f, static_cast<float>(kWidth) / kHeight, 1.0f, 2000.0f);
// Fog grows linearly between these depths: none up to 200, half at 600, full from 1000 on.
constexpr float kFogStart = 200.0f, kFogEnd = 1000.0f;
constexpr std::uint32_t kFogColor = 0xFF8090A0u;

// Surface type and format are set before the window is shown, because the native window is created
// from them. The window becomes exposed only while events are processed, hence the loop; after
// five seconds it is returned even if still not exposed.
std::unique_ptr<QWindow> ShownWindow() {
  auto window = std::make_unique<QWindow>();
  window->setSurfaceType(QSurface::OpenGLSurface);
  window->setFormat(gfx::GlSurfaceFormat());
  window->resize(kWidth, kHeight);
  window->show();
  QElapsedTimer waited;
  waited.start();
  while (!window->isExposed() && waited.elapsed() < 5000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  return window;
}

// ---- Through the device ----

struct DeviceTerrain {
  // Members are destroyed in reverse order, so textures and buffers go before the device that made
  // them, and the device before its window.
  std::unique_ptr<QWindow> window;
  std::unique_ptr<gfx::Device> device;
  std::vector<std::unique_ptr<gfx::VertexBuffer>> patches;
  std::vector<std::unique_ptr<gfx::Texture>> tiles;
  std::unique_ptr<gfx::Texture> detail;

  // Returns false when the backend or the device cannot be made, or when the device has recorded
  // errors by the end of the warm-up frames.
  bool Make() {
    window = ShownWindow();
    auto backend = gfx::CreateGlBackend(window.get());
    if (!backend) {
      std::fprintf(stderr, "device_bench: %s\n", backend.reason().c_str());
      return false;
    }
    auto made = gfx::Device::Create(std::move(backend).value(), {kWidth, kHeight, true});
    if (!made) return false;
    device = std::move(made).value();
    constexpr auto kFormat =
        gfx::VertexFormat::Xyz | gfx::VertexFormat::Diffuse | gfx::VertexFormat::Tex2;
    for (int row = 0; row < kRing; ++row) {
      for (int column = 0; column < kRing; ++column) {
        auto buffer = device
                          ->CreateVertexBuffer(kVertices * sizeof(TerrainVertex),
                                               gfx::Usage::WriteOnly | gfx::Usage::Dynamic, kFormat,
                                               gfx::Pool::Default)
                          .value();
        const std::vector<TerrainVertex> strip = PatchStrip(column, row);
        // The strip holds exactly kVertices vertices, the size the buffer was created with, so the
        // copy fills it completely.
        std::memcpy(buffer->Lock(0, 0).value(), strip.data(), strip.size() * sizeof(TerrainVertex));
        buffer->Unlock();
        patches.push_back(std::move(buffer));
        // Pushed in step with patches, so that index i names a patch and its own tile.
        tiles.push_back(
            device->CreateTexture(TileImage(kTileSize, row * kRing + column), gfx::Pool::Managed)
                .value());
      }
    }
    // Seed 99 lies outside the tile numbers 0 to 24, so the detail pattern matches none of the
    // tiles.
    detail = device->CreateTexture(TileImage(512, 99), gfx::Pool::Managed).value();
    // Drawn here so that one-time work of the first frames stays out of the timing, and so that
    // errors they cause are seen by the check below.
    for (int warm = 0; warm < 3; ++warm) Frame();
    return device->Errors().empty();
  }

  // One frame as the scene draws the terrain: clears, transforms and fog, the near ring with the
  // renderer's stage set-up, present.
  void Frame() {
    gfx::Device& d = *device;
    d.Clear(gfx::ClearFlags::ZBuffer, 0xFF000000u, 1.0f);
    d.Clear(gfx::ClearFlags::Target, 0x00000000u, 1.0f);
    d.BeginScene();
    d.SetLighting(false);
    d.SetTransform(gfx::TransformType::View, kView);
    d.SetTransform(gfx::TransformType::Projection, kProjection);
    d.SetRangeFogEnable(true);
    d.SetFogColor(kFogColor);
    d.SetFogTableMode(gfx::FogMode::Linear);
    d.SetFogStart(kFogStart);
    d.SetFogEnd(kFogEnd);
    d.SetFogEnable(true);
    for (int stage = 0; stage < 2; ++stage) {
      d.SetMagFilter(stage, gfx::Filter::Linear);
      d.SetMinFilter(stage, gfx::Filter::Linear);
      d.SetMipFilter(stage, gfx::Filter::Linear);
    }
    // Stage 0 passes on the tile's colour and takes alpha from Current, which at the first stage
    // means the vertex's diffuse colour. The bare shader does the same with vDiffuse.a.
    d.SetColorOp(0, gfx::TextureOp::SelectArg1);
    d.SetColorArg1(0, gfx::TextureArg::Texture);
    d.SetColorArg2(0, gfx::TextureArg::Current);
    d.SetAlphaOp(0, gfx::TextureOp::SelectArg1);
    d.SetAlphaArg1(0, gfx::TextureArg::Current);
    d.SetAlphaArg2(0, gfx::TextureArg::Current);
    // The tile coordinates end exactly at 0 and 1; clamping keeps linear filtering from mixing in
    // texels of the opposite edge, which would show as seams between patches.
    d.SetAddressU(0, gfx::Address::Clamp);
    d.SetAddressV(0, gfx::Address::Clamp);
    // Adds both colours and subtracts 0.5, so a detail value of 0.5 leaves the tile unchanged and
    // 0.75 brightens it by 0.25.
    d.SetColorOp(1, gfx::TextureOp::AddSigned);
    d.SetColorArg1(1, gfx::TextureArg::Texture);
    d.SetColorArg2(1, gfx::TextureArg::Current);
    d.SetAlphaOp(1, gfx::TextureOp::SelectArg1);
    d.SetAlphaArg1(1, gfx::TextureArg::Current);
    // The detail coordinates go far beyond 1 and count on repeating.
    d.SetAddressU(1, gfx::Address::Wrap);
    d.SetAddressV(1, gfx::Address::Wrap);
    d.SetTexture(1, detail.get());
    // A disabled stage ends the chain, so only stages 0 and 1 take part.
    d.SetColorOp(2, gfx::TextureOp::Disable);
    d.SetAlphaOp(2, gfx::TextureOp::Disable);
    d.SetAlphaBlendEnable(false);
    d.SetVertexFormat(gfx::VertexFormat::Xyz | gfx::VertexFormat::Diffuse |
                      gfx::VertexFormat::Tex2);
    for (std::size_t i = 0; i < patches.size(); ++i) {
      d.SetTexture(0, tiles[i].get());
      d.SetStreamSource(patches[i].get(), sizeof(TerrainVertex));
      // Takes the number of triangles, where glDrawArrays in the bare version takes the number of
      // vertices.
      d.DrawPrimitive(gfx::Primitive::TriangleStrip, 0, kTriangles);
    }
    // Unbinds the last patch, so the device does not keep it as its stream source after the frame.
    d.SetStreamSource(nullptr, 0);
    d.EndScene();
    d.Present();
  }
};

// ---- Bare OpenGL ----

const char* const kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 3) in vec4 aDiffuse;
layout(location = 4) in vec2 aTex0;
layout(location = 5) in vec2 aTex1;
uniform mat4 uWorldViewProj;
uniform mat4 uWorldView;
out vec4 vDiffuse;
out vec2 vTex0;
out vec2 vTex1;
out float vFogDepth;
void main() {
  vec4 p = vec4(aPosition, 1.0);
  gl_Position = uWorldViewProj * p;
  vFogDepth = (uWorldView * p).z;
  vDiffuse = aDiffuse;
  vTex0 = aTex0;
  vTex1 = aTex1;
}
)";

// Repeats the arithmetic of the device's two stages: tile colour with diffuse alpha, then detail
// added with the 0.5 offset and clamped. uFog holds the end depth and 1 / (end - start), so depth
// 600 gives (1000 - 600) / 800 = 0.5, an even mix; the clamp leaves nearer than 200 unfogged and
// beyond 1000 pure fog colour.
const char* const kFragmentShader = R"(#version 330 core
in vec4 vDiffuse;
in vec2 vTex0;
in vec2 vTex1;
in float vFogDepth;
uniform sampler2D uTile;
uniform sampler2D uDetail;
uniform vec3 uFogColor;
uniform vec2 uFog;
out vec4 oColor;
void main() {
  vec4 color = vec4(texture(uTile, vTex0).rgb, vDiffuse.a);
  color.rgb = clamp(texture(uDetail, vTex1).rgb + color.rgb - 0.5, 0.0, 1.0);
  color.rgb = mix(uFogColor, color.rgb, clamp((uFog.x - vFogDepth) * uFog.y, 0.0, 1.0));
  oColor = color;
}
)";

struct BareTerrain {
  explicit BareTerrain(bool offscreen) : offscreen(offscreen) {}

  bool offscreen;
  // These stay 0 when drawing straight into the window.
  GLuint framebuffer = 0, color = 0, depth = 0;
  std::unique_ptr<QWindow> window;
  // Declared after the window, so it is destroyed before the surface it was made current on.
  std::unique_ptr<QOpenGLContext> context;
  QOpenGLFunctions_3_3_Core* gl = nullptr;
  GLuint program = 0;
  std::vector<GLuint> vertexArrays, buffers, tiles;
  GLuint detail = 0;
  GLuint tileSampler = 0, detailSampler = 0;

  // Uploads the stored blocks level by level and leaves the texture bound to the active unit.
  // Filters and wrapping are not set here, as the sampler objects made in Make override them.
  GLuint Texture(const image::Image& image) {
    GLuint id = 0;
    gl->glGenTextures(1, &id);
    gl->glBindTexture(GL_TEXTURE_2D, id);
    // A mipmapped texture is complete only if each level up to this maximum exists. A 1024 tile
    // has 11 levels, so the maximum is 10.
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL,
                        static_cast<GLint>(image.levels.size()) - 1);
    for (std::size_t level = 0; level < image.levels.size(); ++level) {
      const image::Level& l = image.levels[level];
      gl->glCompressedTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), 0x83F1, l.width,
                                 l.height, 0, static_cast<GLsizei>(l.bytes.size()), l.bytes.data());
    }
    return id;
  }

  bool Make() {
    window = ShownWindow();
    context = std::make_unique<QOpenGLContext>();
    context->setFormat(gfx::GlSurfaceFormat());
    // The context has to be current before its functions are resolved and before any GL call
    // below.
    if (!context->create() || !context->makeCurrent(window.get())) return false;
    gl = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_3_3_Core>(context.get());
    if (gl == nullptr || !gl->initializeOpenGLFunctions()) return false;

    // Does not check the compile status: a shader that failed to compile makes the link fail, and
    // the link status is tested below.
    auto compile = [this](GLenum type, const char* source) {
      const GLuint shader = gl->glCreateShader(type);
      gl->glShaderSource(shader, 1, &source, nullptr);
      gl->glCompileShader(shader);
      return shader;
    };
    program = gl->glCreateProgram();
    gl->glAttachShader(program, compile(GL_VERTEX_SHADER, kVertexShader));
    gl->glAttachShader(program, compile(GL_FRAGMENT_SHADER, kFragmentShader));
    gl->glLinkProgram(program);
    GLint linked = GL_FALSE;
    gl->glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) return false;
    // glUniform calls act on the program in use, so this has to come before them.
    gl->glUseProgram(program);
    gl->glUniform1i(gl->glGetUniformLocation(program, "uTile"), 0);
    gl->glUniform1i(gl->glGetUniformLocation(program, "uDetail"), 1);
    // These matrices are meant for row vectors, so the view comes first. Their rows in memory are
    // what GLSL reads as columns for its matrix times vector products, which is why both are
    // passed with GL_FALSE and no transposing.
    const math::Matrix worldViewProj = kView * kProjection;
    gl->glUniformMatrix4fv(gl->glGetUniformLocation(program, "uWorldViewProj"), 1, GL_FALSE,
                           &worldViewProj.m[0][0]);
    gl->glUniformMatrix4fv(gl->glGetUniformLocation(program, "uWorldView"), 1, GL_FALSE,
                           &kView.m[0][0]);
    // The red, green and blue bytes of kFogColor, which have to be changed together with it.
    const float fogColor[3] = {0x80 / 255.0f, 0x90 / 255.0f, 0xA0 / 255.0f};
    gl->glUniform3fv(gl->glGetUniformLocation(program, "uFogColor"), 1, fogColor);
    gl->glUniform2f(gl->glGetUniformLocation(program, "uFog"), kFogEnd,
                    1.0f / (kFogEnd - kFogStart));

    for (int row = 0; row < kRing; ++row) {
      for (int column = 0; column < kRing; ++column) {
        GLuint vertexArray = 0, buffer = 0;
        gl->glGenVertexArrays(1, &vertexArray);
        // The vertex array records the attribute set-up that follows, including which buffer was
        // bound at each pointer call. Frame therefore binds just the array and never the buffer.
        gl->glBindVertexArray(vertexArray);
        gl->glGenBuffers(1, &buffer);
        gl->glBindBuffer(GL_ARRAY_BUFFER, buffer);
        const std::vector<TerrainVertex> strip = PatchStrip(column, row);
        gl->glBufferData(GL_ARRAY_BUFFER,
                         static_cast<GLsizeiptr>(strip.size() * sizeof(TerrainVertex)),
                         strip.data(), GL_DYNAMIC_DRAW);
        constexpr GLsizei kStride = sizeof(TerrainVertex);
        gl->glEnableVertexAttribArray(0);
        gl->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kStride, nullptr);
        gl->glEnableVertexAttribArray(3);
        // The colour is a 0xAARRGGBB integer, which lies in little-endian memory as B, G, R, A.
        // GL_BGRA puts the channels back in order, and normalising maps 0 to 255 onto 0 to 1.
        gl->glVertexAttribPointer(3, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, kStride,
                                  reinterpret_cast<const void*>(12));
        gl->glEnableVertexAttribArray(4);
        gl->glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, kStride,
                                  reinterpret_cast<const void*>(16));
        gl->glEnableVertexAttribArray(5);
        gl->glVertexAttribPointer(5, 2, GL_FLOAT, GL_FALSE, kStride,
                                  reinterpret_cast<const void*>(24));
        vertexArrays.push_back(vertexArray);
        buffers.push_back(buffer);
        tiles.push_back(Texture(TileImage(kTileSize, row * kRing + column)));
      }
    }
    detail = Texture(TileImage(512, 99));
    // A sampler bound to a unit replaces the texture's own filter and wrap settings, so one serves
    // all 25 tiles. The detail sampler sets no wrap mode because repeating is the default.
    gl->glGenSamplers(1, &tileSampler);
    gl->glSamplerParameteri(tileSampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl->glSamplerParameteri(tileSampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl->glSamplerParameteri(tileSampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    gl->glSamplerParameteri(tileSampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl->glGenSamplers(1, &detailSampler);
    gl->glSamplerParameteri(detailSampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    gl->glSamplerParameteri(detailSampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl->glBindSampler(0, tileSampler);
    gl->glBindSampler(1, detailSampler);
    gl->glActiveTexture(GL_TEXTURE1);
    gl->glBindTexture(GL_TEXTURE_2D, detail);
    // Back to unit 0, so that the glBindTexture in Frame changes the tile and leaves the detail
    // texture on unit 1.
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glEnable(GL_DEPTH_TEST);
    gl->glDepthFunc(GL_LEQUAL);
    gl->glEnable(GL_CULL_FACE);
    // The first triangle of a strip, (x, z), (x, z + 1), (x + 1, z), runs clockwise seen from
    // above, so clockwise has to count as the front or culling would remove the ground.
    gl->glFrontFace(GL_CW);
    gl->glViewport(0, 0, kWidth, kHeight);
    if (offscreen) {
      gl->glGenRenderbuffers(1, &color);
      gl->glBindRenderbuffer(GL_RENDERBUFFER, color);
      gl->glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
      gl->glGenRenderbuffers(1, &depth);
      gl->glBindRenderbuffer(GL_RENDERBUFFER, depth);
      gl->glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kWidth, kHeight);
      gl->glGenFramebuffers(1, &framebuffer);
      gl->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
      gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
      gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                    depth);
      // Drawing into an incomplete framebuffer only raises errors, so this counts as a failed
      // set-up.
      if (gl->glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
    }
    for (int warm = 0; warm < 3; ++warm) Frame();
    // GL keeps an error until it is asked for, so this one check covers the set-up and the warm-up
    // frames.
    return gl->glGetError() == GL_NO_ERROR;
  }

  void Frame() {
    context->makeCurrent(window.get());
    // The copy at the end of the previous frame left the window as the draw target, so the
    // off-screen one has to be bound again.
    if (offscreen) gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    // Depth, then colour, as the frame drawing clears them.
    gl->glClearDepth(1.0);
    gl->glClear(GL_DEPTH_BUFFER_BIT);
    gl->glClearColor(0, 0, 0, 0);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    for (std::size_t i = 0; i < buffers.size(); ++i) {
      gl->glBindTexture(GL_TEXTURE_2D, tiles[i]);
      gl->glBindVertexArray(vertexArrays[i]);
      // kTriangles + 2 = 8,446 vertices give the 8,444 triangles that the device draws.
      gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, kTriangles + 2);
    }
    if (offscreen) {
      gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
      // Qt decides which framebuffer stands for the window, so it is asked for instead of assuming
      // 0. Only colour is copied, as the depth is not needed after the frame.
      gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, context->defaultFramebufferObject());
      gl->glBlitFramebuffer(0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, GL_COLOR_BUFFER_BIT,
                            GL_NEAREST);
    }
    context->swapBuffers(window.get());
  }
};

void BM_DeviceTerrainFrame(benchmark::State& state) {
  DeviceTerrain terrain;
  if (!terrain.Make()) {
    state.SkipWithError("the device could not be made");
    return;
  }
  for (auto _ : state) terrain.Frame();
  // 25 * 8,444 = 211,100, counting the triangles without area that join the rows; 25 * 64 * 64 * 2
  // = 204,800 of them cover ground.
  state.counters["triangles/frame"] = kRing * kRing * kTriangles;
}

void BM_BareGlTerrainFrame(benchmark::State& state) {
  BareTerrain terrain(state.range(0) != 0);
  if (!terrain.Make()) {
    state.SkipWithError("the OpenGL context could not be made");
    return;
  }
  for (auto _ : state) terrain.Frame();
  state.counters["triangles/frame"] = kRing * kRing * kTriangles;
}

// Wall-clock time, because rendering may run on driver threads or wait in the swap, which the CPU
// time of this thread would not show.
BENCHMARK(BM_DeviceTerrainFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
// Argument 0: straight into the window; 1: off screen, then copied into the window.
BENCHMARK(BM_BareGlTerrainFrame)
    ->ArgName("offscreen")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // Has to happen before the application object exists, as that is when Qt picks its platform
  // plugin. A value already set by the caller is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
  QGuiApplication application(argc, argv);
  // Qt has already taken its own options out of argv, and this call takes out the benchmark ones,
  // so whatever remains is unknown and ends the run with 1.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
