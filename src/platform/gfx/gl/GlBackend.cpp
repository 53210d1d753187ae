#include "platform/gfx/gl/GlBackend.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLVersionFunctionsFactory>
#include <QWindow>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/gfx/gl/GlProgram.h"
#include "platform/image/Convert.h"
#include "platform/math/Matrix.h"

namespace gfx {

namespace {

using gl::ProgramKey;

// Names from the extensions this backend uses, in case the system's headers lack them.
constexpr GLenum kCompressedDxt1 = 0x83F1;             // GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
constexpr GLenum kCompressedDxt3 = 0x83F2;             // GL_COMPRESSED_RGBA_S3TC_DXT3_EXT
constexpr GLenum kCompressedDxt5 = 0x83F3;             // GL_COMPRESSED_RGBA_S3TC_DXT5_EXT
constexpr GLenum kLowerLeft = 0x8CA1;                  // GL_LOWER_LEFT
constexpr GLenum kZeroToOne = 0x935F;                  // GL_ZERO_TO_ONE
constexpr GLenum kResetNotificationStrategy = 0x8256;  // GL_RESET_NOTIFICATION_STRATEGY
constexpr GLint kLoseContextOnReset = 0x8252;          // GL_LOSE_CONTEXT_ON_RESET
using ResetStatusFunction = GLenum(QOPENGLF_APIENTRYP)();

// Uploads bind textures on a unit of their own, so the stages' bindings stay as drawn.
constexpr int kUploadUnit = kStageCount;
constexpr GLuint kUnknown = 0xFFFFFFFFu;

struct PixelFormat {
  GLenum internal = 0;
  GLenum format = 0;  // uncompressed only
  GLenum type = 0;    // uncompressed only
  bool compressed = false;
  std::array<GLint, 4> swizzle{GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
};

// How each pixel format lives in OpenGL. The 16- and 32-bit formats are little-endian words with
// alpha (or the unused bits) highest, which the packed *_REV types read as they are; the formats
// whose bytes run in a plain order (R8G8B8, A8B8G8R8, A8L8) are read as bytes.
PixelFormat FormatOf(image::Format format) {
  PixelFormat f;
  switch (format) {
    case image::Format::A8R8G8B8:
      f = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV};
      break;
    case image::Format::X8R8G8B8:
      f = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV};
      f.swizzle[3] = GL_ONE;
      break;
    case image::Format::R5G6B5:
      f = {GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
      break;
    case image::Format::X1R5G5B5:
      f = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
      f.swizzle[3] = GL_ONE;
      break;
    case image::Format::A1R5G5B5:
      f = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
      break;
    case image::Format::A4R4G4B4:
      f = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
      break;
    case image::Format::A8:
      f = {GL_R8, GL_RED, GL_UNSIGNED_BYTE};
      f.swizzle = {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED};
      break;
    case image::Format::L8:
      f = {GL_R8, GL_RED, GL_UNSIGNED_BYTE};
      f.swizzle = {GL_RED, GL_RED, GL_RED, GL_ONE};
      break;
    case image::Format::R8G8B8:
      f = {GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE};
      break;
    case image::Format::A8B8G8R8:
      f = {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
      break;
    case image::Format::X8B8G8R8:
      f = {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
      f.swizzle[3] = GL_ONE;
      break;
    case image::Format::A8L8:
      f = {GL_RG8, GL_RG, GL_UNSIGNED_BYTE};
      f.swizzle = {GL_RED, GL_RED, GL_RED, GL_GREEN};
      break;
    case image::Format::DXT1:
      f.internal = kCompressedDxt1;
      f.compressed = true;
      break;
    case image::Format::DXT3:
      f.internal = kCompressedDxt3;
      f.compressed = true;
      break;
    case image::Format::DXT5:
      f.internal = kCompressedDxt5;
      f.compressed = true;
      break;
  }
  return f;
}

GLenum ModeOf(Primitive primitive) {
  switch (primitive) {
    case Primitive::PointList:
      return GL_POINTS;
    case Primitive::LineList:
      return GL_LINES;
    case Primitive::TriangleList:
      return GL_TRIANGLES;
    case Primitive::TriangleStrip:
      return GL_TRIANGLE_STRIP;
  }
  return GL_TRIANGLES;
}

GLenum CompareOf(Compare compare) {
  switch (compare) {
    case Compare::Never:
      return GL_NEVER;
    case Compare::Less:
      return GL_LESS;
    case Compare::Equal:
      return GL_EQUAL;
    case Compare::LessEqual:
      return GL_LEQUAL;
    case Compare::Greater:
      return GL_GREATER;
    case Compare::NotEqual:
      return GL_NOTEQUAL;
    case Compare::GreaterEqual:
      return GL_GEQUAL;
    case Compare::Always:
      return GL_ALWAYS;
  }
  return GL_ALWAYS;
}

GLenum BlendOf(Blend blend) {
  switch (blend) {
    case Blend::Zero:
      return GL_ZERO;
    case Blend::One:
      return GL_ONE;
    case Blend::SrcAlpha:
      return GL_SRC_ALPHA;
    case Blend::InvSrcAlpha:
      return GL_ONE_MINUS_SRC_ALPHA;
  }
  return GL_ONE;
}

// The usage hint a buffer's store is made with.
GLenum UsageOf(const Buffer& buffer) {
  return Has(buffer.Desc().usage, Usage::Dynamic) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
}

void ColorOf(std::uint32_t argb, float* rgba) {
  rgba[0] = static_cast<float>((argb >> 16) & 0xFF) / 255.0f;
  rgba[1] = static_cast<float>((argb >> 8) & 0xFF) / 255.0f;
  rgba[2] = static_cast<float>(argb & 0xFF) / 255.0f;
  rgba[3] = static_cast<float>(argb >> 24) / 255.0f;
}

bool SameBits(const void* a, const void* b, std::size_t size) {
  return std::memcmp(a, b, size) == 0;
}

// A compiled program with its uniform locations and the generation of each uniform group it has
// been given.
struct Program {
  GLuint id = 0;
  GLint worldViewProj = -1, worldView = -1, normalMatrix = -1, screen = -1, halfPixel = -1;
  GLint toLight = -1, lightDiffuse = -1, lightAmbient = -1;
  GLint materialDiffuse = -1, materialAmbient = -1, materialEmissive = -1;
  GLint pointSize = -1, textureFactor = -1, alphaRef = -1, fogColor = -1, fog = -1;
  unsigned sampledStages = 0;  // bit per stage whose texture the program reads
  std::uint64_t transformSeen = 0, lightSeen = 0, pixelSeen = 0;
};

// The values the programs read, worked out from the draw state only when it changes. Each group
// counts its changes, so a program uploads a group only when it has not seen the latest values.
struct UniformValues {
  float worldViewProj[16] = {};
  float worldView[16] = {};
  float normalMatrix[9] = {};
  float screen[4] = {};
  float halfPixel[2] = {};
  float toLight[3] = {};
  float lightDiffuse[3] = {};
  float lightAmbient[3] = {};
  float materialDiffuse[4] = {};
  float materialAmbient[3] = {};
  float materialEmissive[3] = {};
  float textureFactor[4] = {};
  float alphaRef = 0.0f;
  float fogColor[3] = {};
  float fog[2] = {};
  float pointSize[3] = {};
  std::uint64_t transformGeneration = 0, lightGeneration = 0, pixelGeneration = 0;
};

// The inverse transpose of a matrix's upper 3 x 3 (its cofactors over its determinant), which
// takes normals as the matrix takes points; zeros for a singular matrix.
void NormalMatrixOf(const math::Matrix& m, float* out) {
  const auto& a = m.m;
  const float c[9] = {a[1][1] * a[2][2] - a[1][2] * a[2][1], a[1][2] * a[2][0] - a[1][0] * a[2][2],
                      a[1][0] * a[2][1] - a[1][1] * a[2][0], a[0][2] * a[2][1] - a[0][1] * a[2][2],
                      a[0][0] * a[2][2] - a[0][2] * a[2][0], a[0][1] * a[2][0] - a[0][0] * a[2][1],
                      a[0][1] * a[1][2] - a[0][2] * a[1][1], a[0][2] * a[1][0] - a[0][0] * a[1][2],
                      a[0][0] * a[1][1] - a[0][1] * a[1][0]};
  const float det = a[0][0] * c[0] + a[0][1] * c[1] + a[0][2] * c[2];
  for (int i = 0; i < 9; ++i) out[i] = det != 0.0f ? c[i] / det : 0.0f;
}

// What is set in OpenGL, so that a draw calls only what differs from the draw before.
struct Applied {
  GLuint framebuffer = kUnknown;
  bool viewportValid = false;
  Viewport viewport;
  int viewportTargetHeight = 0;
  bool depthTest = false;
  bool depthMask = true;
  GLenum depthFunc = GL_LESS;
  bool blend = false;
  GLenum srcBlend = GL_ONE, destBlend = GL_ZERO;
  bool cull = false;
  GLenum cullFace = GL_BACK;
  GLenum polygonMode = GL_FILL;
  bool scissor = true;
  GLuint program = 0;
  int activeUnit = 0;
  std::array<GLuint, kStageCount + 1> textures{};
  std::array<GLuint, kStageCount> samplers{};
  GLuint arrayBuffer = 0;
  GLuint elementBuffer = 0;
  unsigned enabledAttributes = 0;
  GLuint attributeBuffer = kUnknown;
  VertexFormat attributeFormat = VertexFormat::None;
  int attributeStride = 0;
};

class GlBackend final : public Backend {
 public:
  GlBackend(QWindow* window, const GlOptions& options) : window_(window), options_(options) {}
  ~GlBackend() override;

  sys::Status CreateContext();
  GlInfo Info() const;

  sys::Result<Size> Reset(const PresentParameters& parameters) override;
  void ContextLost() override;
  bool Restorable() override;
  Handle CreateTexture(const Texture& texture) override;
  void UploadTexture(Handle handle, const Texture& texture, int level, const Rect& rect) override;
  void DestroyTexture(Handle handle) override;
  Handle CreateBuffer(const Buffer& buffer) override;
  void UploadBuffer(Handle handle, const Buffer& buffer, std::size_t begin, std::size_t end,
                    bool discard) override;
  void DestroyBuffer(Handle handle) override;
  Handle CreateRenderTarget(const RenderTarget& target) override;
  void DestroyRenderTarget(Handle handle) override;
  void ReadPixels(Handle target, image::Level& out) override;
  void Clear(const DrawState& state, const Bindings& bindings, const ClearCall& clear) override;
  void Draw(const DrawState& state, const Bindings& bindings, const DrawCall& call) override;
  bool Present() override;

 private:
  bool MakeCurrent();
  // Whether the context has died; notes it in lost_.
  bool ContextGone();
  // Clears the errors OpenGL has kept, so the next glGetError answers for the calls after it.
  void DrainErrors();
  void InitContextObjects();
  void DropContext();
  void DestroyBackBuffer();
  void MakeOffscreenBackBuffer(Size size, bool depthBuffer);
  Size WindowPixels() const;
  void ForgetBinding(GLuint texture);

  // Binds the draw target and returns whether it has a depth buffer.
  bool BindTarget(const RenderTarget* target);
  void ApplyViewport(const Viewport& viewport);
  void ApplyRenderStates(const RenderStates& render, bool depthBuffer);
  void UpdateUniformValues(const DrawState& state);
  void ApplyUniforms(Program& program);
  // The program of a key, made on first use; null when the context was lost while making it.
  Program* ProgramFor(ProgramKey key);
  void BindStageTextures(const Program& program, const DrawState& state, const Bindings& bindings);
  GLuint SamplerFor(const StageState& stage);
  void SetVertexInput(GLuint buffer, VertexFormat format, const VertexLayout& layout, int stride);
  void BindArrayBuffer(GLuint buffer);
  void BindElementBuffer(GLuint buffer);
  void BindUploadTexture(GLuint texture);
  void SetActiveUnit(int unit);
  void SetScissor(bool on);
  void SetDepthMask(bool on);

  QWindow* window_;
  GlOptions options_;
  std::unique_ptr<QOpenGLContext> context_;
  QOpenGLFunctions_3_3_Core* gl_ = nullptr;  // owned by the context
  bool lost_ = false;
  ResetStatusFunction resetStatus_ = nullptr;  // null when the driver cannot report resets
  bool clipControl_ = false;
  bool s3tc_ = false;
  std::string renderer_;
  std::string version_;

  GLuint vertexArray_ = 0;
  GLuint streamVertices_ = 0;  // user-memory draws
  GLuint streamIndices_ = 0;
  // The back buffer: the window's own buffers when they have its size, else off-screen ones.
  bool windowBackBuffer_ = false;
  GLuint backFramebuffer_ = 0;
  GLuint backColor_ = 0;
  GLuint backDepth_ = 0;
  Size backSize_;
  bool backDepthBuffer_ = false;
  std::unordered_map<GLuint, GLuint> targetColors_;  // render target framebuffer -> its texture
  int targetHeight_ = 0;

  Applied applied_;
  UniformValues values_;
  // The states the uniform values were last worked out from.
  math::Matrix seenWorld_, seenView_, seenProjection_;
  Viewport seenViewport_;
  Light seenLight_;
  Material seenMaterial_;
  bool seenLightEnabled_ = false;
  std::uint32_t seenTextureFactor_ = 0, seenAlphaRef_ = 0, seenFogColor_ = 0;
  float seenFogStart_ = 0, seenFogEnd_ = 0, seenPointSize_ = 0, seenPointMin_ = 0,
        seenPointMax_ = 0;
  bool seenAny_ = false;

  std::unordered_map<std::uint64_t, Program> programs_;
  ProgramKey lastKey_{~std::uint64_t{0}};
  Program* lastProgram_ = nullptr;
  VertexFormat layoutFormat_ = VertexFormat::None;
  VertexLayout layout_;
  std::array<GLuint, 64> samplers_{};
  std::vector<std::uint8_t> scratch_;  // compressed sub-rectangles
};

// The context is not shared, so destroying it frees every object made in it.
GlBackend::~GlBackend() { DropContext(); }

sys::Status GlBackend::CreateContext() {
  auto context = std::make_unique<QOpenGLContext>();
  context->setFormat(GlSurfaceFormat());
  if (!context->create()) {
    // Some drivers make no context that reports resets; one without the notice still draws.
    QSurfaceFormat plain = GlSurfaceFormat();
    plain.setOption(QSurfaceFormat::ResetNotification, false);
    context->setFormat(plain);
    if (!context->create()) return sys::Fail("no OpenGL context can be made");
  }
  const QSurfaceFormat made = context->format();
  if (made.profile() != QSurfaceFormat::CoreProfile ||
      std::make_pair(made.majorVersion(), made.minorVersion()) < std::make_pair(3, 3)) {
    return sys::Fail("the OpenGL context is version " + std::to_string(made.majorVersion()) + "." +
                     std::to_string(made.minorVersion()) + ", not 3.3 core");
  }
  if (!context->makeCurrent(window_)) {
    return sys::Fail("the OpenGL context cannot draw into the window");
  }
  auto* functions = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_3_3_Core>(context.get());
  if (functions == nullptr || !functions->initializeOpenGLFunctions()) {
    return sys::Fail("the OpenGL 3.3 functions cannot be resolved");
  }
  context_ = std::move(context);
  gl_ = functions;
  lost_ = false;
  InitContextObjects();
  return {};
}

void GlBackend::InitContextObjects() {
  renderer_ = reinterpret_cast<const char*>(gl_->glGetString(GL_RENDERER));
  version_ = reinterpret_cast<const char*>(gl_->glGetString(GL_VERSION));
  s3tc_ = options_.useS3tc && context_->hasExtension("GL_EXT_texture_compression_s3tc");
  // A context made to report resets says so; asking one that is not is harmless but useless.
  resetStatus_ = nullptr;
  GLint strategy = 0;
  gl_->glGetIntegerv(kResetNotificationStrategy, &strategy);
  DrainErrors();
  if (strategy == kLoseContextOnReset) {
    for (const char* name : {"glGetGraphicsResetStatus", "glGetGraphicsResetStatusKHR",
                             "glGetGraphicsResetStatusARB"}) {
      resetStatus_ = reinterpret_cast<ResetStatusFunction>(context_->getProcAddress(name));
      if (resetStatus_ != nullptr) break;
    }
  }
  clipControl_ = false;
  const QSurfaceFormat format = context_->format();
  if (options_.useClipControl &&
      (std::make_pair(format.majorVersion(), format.minorVersion()) >= std::make_pair(4, 5) ||
       context_->hasExtension("GL_ARB_clip_control"))) {
    using ClipControl = void(QOPENGLF_APIENTRYP)(GLenum, GLenum);
    auto clipControl = reinterpret_cast<ClipControl>(context_->getProcAddress("glClipControl"));
    if (clipControl != nullptr) {
      clipControl(kLowerLeft, kZeroToOne);
      clipControl_ = true;
    }
  }

  gl_->glGenVertexArrays(1, &vertexArray_);
  gl_->glBindVertexArray(vertexArray_);
  gl_->glGenBuffers(1, &streamVertices_);
  gl_->glGenBuffers(1, &streamIndices_);
  gl_->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gl_->glPixelStorei(GL_PACK_ALIGNMENT, 4);
  gl_->glEnable(GL_PROGRAM_POINT_SIZE);
  gl_->glDisable(GL_DITHER);
  gl_->glEnable(GL_SCISSOR_TEST);
  // The device calls triangles whose corners run clockwise on screen front-facing.
  gl_->glFrontFace(GL_CW);
  applied_ = Applied{};
  programs_.clear();
  lastProgram_ = nullptr;
  lastKey_ = ProgramKey{~std::uint64_t{0}};
  samplers_.fill(0);
  targetColors_.clear();
  backFramebuffer_ = backColor_ = backDepth_ = 0;
  windowBackBuffer_ = false;
  seenAny_ = false;
}

void GlBackend::DropContext() {
  // The context takes every object in it: nothing is deleted one by one.
  programs_.clear();
  lastProgram_ = nullptr;
  targetColors_.clear();
  backFramebuffer_ = backColor_ = backDepth_ = 0;
  windowBackBuffer_ = false;
  vertexArray_ = streamVertices_ = streamIndices_ = 0;
  gl_ = nullptr;
  resetStatus_ = nullptr;
  if (context_ != nullptr && QOpenGLContext::currentContext() == context_.get()) {
    context_->doneCurrent();
  }
  context_.reset();
}

GlInfo GlBackend::Info() const {
  GlInfo info;
  info.renderer = renderer_;
  info.version = version_;
  info.clipControl = clipControl_;
  info.s3tc = s3tc_;
  info.windowBackBuffer = windowBackBuffer_;
  info.reportsResets = resetStatus_ != nullptr;
  info.programCount = static_cast<int>(programs_.size());
  return info;
}

bool GlBackend::MakeCurrent() {
  if (context_ == nullptr || lost_) return false;
  if (QOpenGLContext::currentContext() == context_.get() && context_->surface() == window_) {
    return true;
  }
  if (!context_->makeCurrent(window_)) {
    if (!context_->isValid()) lost_ = true;
    return false;
  }
  applied_.framebuffer = kUnknown;
  return true;
}

bool GlBackend::ContextGone() {
  if (!context_->isValid() || (resetStatus_ != nullptr && resetStatus_() != GL_NO_ERROR)) {
    lost_ = true;
  }
  return lost_;
}

void GlBackend::DrainErrors() {
  while (gl_->glGetError() != GL_NO_ERROR) {
  }
}

// ---- Back buffer, loss and reset ----

void GlBackend::DestroyBackBuffer() {
  if (backFramebuffer_ != 0 && !windowBackBuffer_) gl_->glDeleteFramebuffers(1, &backFramebuffer_);
  if (backColor_ != 0) gl_->glDeleteRenderbuffers(1, &backColor_);
  if (backDepth_ != 0) gl_->glDeleteRenderbuffers(1, &backDepth_);
  backFramebuffer_ = backColor_ = backDepth_ = 0;
  windowBackBuffer_ = false;
  applied_.framebuffer = kUnknown;
}

Size GlBackend::WindowPixels() const {
  const qreal ratio = window_->devicePixelRatio();
  return {static_cast<int>(std::lround(window_->width() * ratio)),
          static_cast<int>(std::lround(window_->height() * ratio))};
}

sys::Result<Size> GlBackend::Reset(const PresentParameters& parameters) {
  if (context_ == nullptr) {
    if (auto made = CreateContext(); !made) return made.error();
  }
  if (!MakeCurrent()) return sys::Fail("the OpenGL context cannot be made current");

  const Size window = WindowPixels();
  Size size{parameters.backBufferWidth, parameters.backBufferHeight};
  if (size.width <= 0 || size.height <= 0) size = window;
  GLint largest = 0;
  gl_->glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largest);
  if (size.width < 1 || size.height < 1 || size.width > largest || size.height > largest) {
    return sys::Fail("a back buffer of " + std::to_string(size.width) + " x " +
                     std::to_string(size.height) + " cannot be made");
  }

  DestroyBackBuffer();
  // Drawing straight into a shown window of the back buffer's size saves a copy every frame;
  // a hidden window, or one of another size, gets an off-screen back buffer.
  const QSurfaceFormat format = context_->format();
  if (window_->isExposed() && size.width == window.width && size.height == window.height &&
      (!parameters.depthBuffer ||
       (format.depthBufferSize() >= 24 && format.stencilBufferSize() >= 8))) {
    windowBackBuffer_ = true;
    backFramebuffer_ = context_->defaultFramebufferObject();
    gl_->glBindFramebuffer(GL_FRAMEBUFFER, backFramebuffer_);
  } else {
    MakeOffscreenBackBuffer(size, parameters.depthBuffer);
  }
  applied_.framebuffer = backFramebuffer_;
  applied_.viewportValid = false;
  if (gl_->glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    DestroyBackBuffer();
    return sys::Fail("the back buffer is not complete");
  }
  // A new back buffer starts black with its depth at the far plane.
  SetScissor(false);
  SetDepthMask(true);
  gl_->glClearColor(0, 0, 0, 0);
  gl_->glClearDepth(1.0);
  gl_->glClear(GL_COLOR_BUFFER_BIT | (parameters.depthBuffer ? GL_DEPTH_BUFFER_BIT : 0));
  SetScissor(true);
  backSize_ = size;
  backDepthBuffer_ = parameters.depthBuffer;
  return size;
}

void GlBackend::MakeOffscreenBackBuffer(Size size, bool depthBuffer) {
  gl_->glGenRenderbuffers(1, &backColor_);
  gl_->glBindRenderbuffer(GL_RENDERBUFFER, backColor_);
  gl_->glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.width, size.height);
  if (depthBuffer) {
    gl_->glGenRenderbuffers(1, &backDepth_);
    gl_->glBindRenderbuffer(GL_RENDERBUFFER, backDepth_);
    gl_->glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, size.width, size.height);
  }
  gl_->glGenFramebuffers(1, &backFramebuffer_);
  gl_->glBindFramebuffer(GL_FRAMEBUFFER, backFramebuffer_);
  gl_->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, backColor_);
  if (backDepth_ != 0) {
    gl_->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                   backDepth_);
  }
}

void GlBackend::ContextLost() { DropContext(); }

bool GlBackend::Restorable() {
  if (context_ == nullptr) return CreateContext().ok();
  return !lost_;
}

bool GlBackend::Present() {
  if (!MakeCurrent()) return false;
  if (window_->isExposed() && windowBackBuffer_) {
    context_->swapBuffers(window_);
  } else if (window_->isExposed()) {
    const auto [width, height] = WindowPixels();
    gl_->glBindFramebuffer(GL_READ_FRAMEBUFFER, backFramebuffer_);
    gl_->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, context_->defaultFramebufferObject());
    applied_.framebuffer = context_->defaultFramebufferObject();
    SetScissor(false);  // the scissor test would cut the copy
    const bool same = width == backSize_.width && height == backSize_.height;
    gl_->glBlitFramebuffer(0, 0, backSize_.width, backSize_.height, 0, 0, width, height,
                           GL_COLOR_BUFFER_BIT, same ? GL_NEAREST : GL_LINEAR);
    SetScissor(true);
    context_->swapBuffers(window_);
  } else {
    gl_->glFlush();
  }
  // Qt notices a reset only when it makes the context current, and this one stays current.
  return !ContextGone();
}

// ---- Textures ----

void GlBackend::SetActiveUnit(int unit) {
  if (applied_.activeUnit == unit) return;
  gl_->glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
  applied_.activeUnit = unit;
}

void GlBackend::BindUploadTexture(GLuint texture) {
  SetActiveUnit(kUploadUnit);
  if (applied_.textures[kUploadUnit] == texture) return;
  gl_->glBindTexture(GL_TEXTURE_2D, texture);
  applied_.textures[kUploadUnit] = texture;
}

Handle GlBackend::CreateTexture(const Texture& texture) {
  if (!MakeCurrent()) return 0;
  PixelFormat format = FormatOf(texture.Format());
  // Without compressed textures the blocks are decoded at upload into 32-bit texels.
  if (format.compressed && !s3tc_) format = FormatOf(image::Format::A8R8G8B8);
  DrainErrors();
  GLuint id = 0;
  gl_->glGenTextures(1, &id);
  BindUploadTexture(id);
  gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
  gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, texture.LevelCount() - 1);
  gl_->glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, format.swizzle.data());
  for (int level = 0; level < texture.LevelCount(); ++level) {
    const image::Level& pixels = texture.Pixels().levels[static_cast<std::size_t>(level)];
    if (format.compressed) {
      gl_->glCompressedTexImage2D(GL_TEXTURE_2D, level, format.internal, pixels.width,
                                  pixels.height, 0, static_cast<GLsizei>(pixels.bytes.size()),
                                  pixels.bytes.data());
    } else {
      gl_->glTexImage2D(GL_TEXTURE_2D, level, static_cast<GLint>(format.internal), pixels.width,
                        pixels.height, 0, format.format, format.type, nullptr);
    }
  }
  if (gl_->glGetError() != GL_NO_ERROR) {
    DestroyTexture(id);
    return 0;
  }
  return id;
}

void GlBackend::UploadTexture(Handle handle, const Texture& texture, int level, const Rect& rect) {
  if (!MakeCurrent()) return;
  const PixelFormat format = FormatOf(texture.Format());
  const image::Level& pixels = texture.Pixels().levels[static_cast<std::size_t>(level)];
  const std::size_t pitch = image::RowPitch(texture.Format(), pixels.width);
  BindUploadTexture(handle);
  if (format.compressed && !s3tc_) {
    const image::Bitmap texels = image::DecodeRect(texture.Format(), pixels, rect);
    gl_->glTexSubImage2D(GL_TEXTURE_2D, level, rect.left, rect.top, rect.Width(), rect.Height(),
                         GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, texels.pixels.data());
    return;
  }
  if (!format.compressed) {
    const auto unit = static_cast<std::size_t>(image::BytesPerUnit(texture.Format()));
    gl_->glPixelStorei(GL_UNPACK_ROW_LENGTH, pixels.width);
    gl_->glTexSubImage2D(GL_TEXTURE_2D, level, rect.left, rect.top, rect.Width(), rect.Height(),
                         format.format, format.type,
                         pixels.bytes.data() + static_cast<std::size_t>(rect.top) * pitch +
                             static_cast<std::size_t>(rect.left) * unit);
    gl_->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    return;
  }
  // Compressed rectangles go up as whole 4 x 4 blocks, packed tight.
  const auto blockBytes = static_cast<std::size_t>(image::BytesPerUnit(texture.Format()));
  const int blockLeft = rect.left / 4, blockTop = rect.top / 4;
  const int blockRight = (rect.right + 3) / 4, blockBottom = (rect.bottom + 3) / 4;
  const std::size_t rowBytes = static_cast<std::size_t>(blockRight - blockLeft) * blockBytes;
  const std::uint8_t* data = pixels.bytes.data() + static_cast<std::size_t>(blockTop) * pitch +
                             static_cast<std::size_t>(blockLeft) * blockBytes;
  if (rowBytes != pitch) {
    scratch_.resize(rowBytes * static_cast<std::size_t>(blockBottom - blockTop));
    for (int row = blockTop; row < blockBottom; ++row) {
      std::memcpy(scratch_.data() + static_cast<std::size_t>(row - blockTop) * rowBytes,
                  data + static_cast<std::size_t>(row - blockTop) * pitch, rowBytes);
    }
    data = scratch_.data();
  }
  gl_->glCompressedTexSubImage2D(
      GL_TEXTURE_2D, level, rect.left, rect.top, rect.Width(), rect.Height(), format.internal,
      static_cast<GLsizei>(rowBytes * static_cast<std::size_t>(blockBottom - blockTop)), data);
}

void GlBackend::ForgetBinding(GLuint texture) {
  for (GLuint& bound : applied_.textures)
    if (bound == texture) bound = 0;
}

void GlBackend::DestroyTexture(Handle handle) {
  if (!MakeCurrent()) return;
  GLuint id = handle;
  gl_->glDeleteTextures(1, &id);
  ForgetBinding(id);
}

// ---- Buffers ----

void GlBackend::BindArrayBuffer(GLuint buffer) {
  if (applied_.arrayBuffer == buffer) return;
  gl_->glBindBuffer(GL_ARRAY_BUFFER, buffer);
  applied_.arrayBuffer = buffer;
}

void GlBackend::BindElementBuffer(GLuint buffer) {
  if (applied_.elementBuffer == buffer) return;
  gl_->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
  applied_.elementBuffer = buffer;
}

Handle GlBackend::CreateBuffer(const Buffer& buffer) {
  if (!MakeCurrent()) return 0;
  DrainErrors();
  GLuint id = 0;
  gl_->glGenBuffers(1, &id);
  // Uploads use the copy binding, so the drawing bindings stay as they are.
  gl_->glBindBuffer(GL_COPY_WRITE_BUFFER, id);
  gl_->glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(buffer.Size()), nullptr,
                    UsageOf(buffer));
  if (gl_->glGetError() != GL_NO_ERROR) {
    gl_->glDeleteBuffers(1, &id);
    return 0;
  }
  return id;
}

void GlBackend::UploadBuffer(Handle handle, const Buffer& buffer, std::size_t begin,
                             std::size_t end, bool discard) {
  if (!MakeCurrent()) return;
  gl_->glBindBuffer(GL_COPY_WRITE_BUFFER, handle);
  if (discard) {
    // A fresh store: draws still reading the old one keep it, and nothing waits for them.
    gl_->glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(buffer.Size()), nullptr,
                      UsageOf(buffer));
  }
  gl_->glBufferSubData(GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(begin),
                       static_cast<GLsizeiptr>(end - begin), buffer.Bytes().data() + begin);
}

void GlBackend::DestroyBuffer(Handle handle) {
  if (!MakeCurrent()) return;
  GLuint id = handle;
  gl_->glDeleteBuffers(1, &id);
  if (applied_.arrayBuffer == id) applied_.arrayBuffer = 0;
  if (applied_.elementBuffer == id) applied_.elementBuffer = 0;
  if (applied_.attributeBuffer == id) applied_.attributeBuffer = kUnknown;
}

// ---- Render targets ----

Handle GlBackend::CreateRenderTarget(const RenderTarget& target) {
  if (!MakeCurrent()) return 0;
  DrainErrors();
  GLuint color = 0, framebuffer = 0;
  gl_->glGenTextures(1, &color);
  BindUploadTexture(color);
  gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  gl_->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, target.Width(), target.Height(), 0, GL_BGRA,
                    GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
  gl_->glGenFramebuffers(1, &framebuffer);
  gl_->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
  applied_.framebuffer = framebuffer;
  applied_.viewportValid = false;
  gl_->glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
  if (gl_->glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE ||
      gl_->glGetError() != GL_NO_ERROR) {
    gl_->glDeleteFramebuffers(1, &framebuffer);
    gl_->glDeleteTextures(1, &color);
    ForgetBinding(color);
    applied_.framebuffer = kUnknown;
    return 0;
  }
  // A new target holds zeros, as the recording backend's does.
  SetScissor(false);
  gl_->glClearColor(0, 0, 0, 0);
  gl_->glClear(GL_COLOR_BUFFER_BIT);
  SetScissor(true);
  targetColors_[framebuffer] = color;
  return framebuffer;
}

void GlBackend::DestroyRenderTarget(Handle handle) {
  if (!MakeCurrent()) return;
  auto found = targetColors_.find(handle);
  if (found == targetColors_.end()) return;
  GLuint framebuffer = handle, color = found->second;
  gl_->glDeleteFramebuffers(1, &framebuffer);
  gl_->glDeleteTextures(1, &color);
  ForgetBinding(color);
  if (applied_.framebuffer == framebuffer) applied_.framebuffer = kUnknown;
  targetColors_.erase(found);
}

void GlBackend::ReadPixels(Handle target, image::Level& out) {
  if (!MakeCurrent()) return;
  gl_->glBindFramebuffer(GL_READ_FRAMEBUFFER, target != 0 ? target : backFramebuffer_);
  gl_->glReadPixels(0, 0, out.width, out.height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                    out.bytes.data());
  // OpenGL reads the bottom row first; the device's rows run top first.
  const std::size_t pitch = static_cast<std::size_t>(out.width) * 4;
  for (int top = 0, bottom = out.height - 1; top < bottom; ++top, --bottom) {
    std::uint8_t* a = out.bytes.data() + static_cast<std::size_t>(top) * pitch;
    std::swap_ranges(a, a + pitch, out.bytes.data() + static_cast<std::size_t>(bottom) * pitch);
  }
}

// ---- Fixed states ----

void GlBackend::SetScissor(bool on) {
  if (applied_.scissor == on) return;
  if (on) {
    gl_->glEnable(GL_SCISSOR_TEST);
  } else {
    gl_->glDisable(GL_SCISSOR_TEST);
  }
  applied_.scissor = on;
}

void GlBackend::SetDepthMask(bool on) {
  if (applied_.depthMask == on) return;
  gl_->glDepthMask(on ? GL_TRUE : GL_FALSE);
  applied_.depthMask = on;
}

bool GlBackend::BindTarget(const RenderTarget* target) {
  const GLuint framebuffer = target != nullptr ? target->BackendHandle() : backFramebuffer_;
  targetHeight_ = target != nullptr ? target->Height() : backSize_.height;
  if (applied_.framebuffer != framebuffer) {
    gl_->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    applied_.framebuffer = framebuffer;
  }
  return target == nullptr && backDepthBuffer_;
}

void GlBackend::ApplyViewport(const Viewport& v) {
  if (applied_.viewportValid && applied_.viewport == v &&
      applied_.viewportTargetHeight == targetHeight_) {
    return;
  }
  // The device counts rows from the top, OpenGL from the bottom.
  const int y = targetHeight_ - v.y - v.height;
  gl_->glViewport(v.x, y, v.width, v.height);
  gl_->glScissor(v.x, y, v.width, v.height);
  gl_->glDepthRange(v.minZ, v.maxZ);
  applied_.viewport = v;
  applied_.viewportTargetHeight = targetHeight_;
  applied_.viewportValid = true;
}

void GlBackend::ApplyRenderStates(const RenderStates& r, bool depthBuffer) {
  const bool depthTest = r.zEnable && depthBuffer;
  if (applied_.depthTest != depthTest) {
    if (depthTest) {
      gl_->glEnable(GL_DEPTH_TEST);
    } else {
      gl_->glDisable(GL_DEPTH_TEST);
    }
    applied_.depthTest = depthTest;
  }
  if (depthTest) {
    SetDepthMask(r.zWriteEnable);
    const GLenum func = CompareOf(r.zFunc);
    if (applied_.depthFunc != func) {
      gl_->glDepthFunc(func);
      applied_.depthFunc = func;
    }
  }
  if (applied_.blend != r.alphaBlendEnable) {
    if (r.alphaBlendEnable) {
      gl_->glEnable(GL_BLEND);
    } else {
      gl_->glDisable(GL_BLEND);
    }
    applied_.blend = r.alphaBlendEnable;
  }
  if (r.alphaBlendEnable) {
    const GLenum src = BlendOf(r.srcBlend), dest = BlendOf(r.destBlend);
    if (applied_.srcBlend != src || applied_.destBlend != dest) {
      gl_->glBlendFunc(src, dest);
      applied_.srcBlend = src;
      applied_.destBlend = dest;
    }
  }
  const bool cull = r.cullMode != Cull::None;
  if (applied_.cull != cull) {
    if (cull) {
      gl_->glEnable(GL_CULL_FACE);
    } else {
      gl_->glDisable(GL_CULL_FACE);
    }
    applied_.cull = cull;
  }
  if (cull) {
    // Front faces run clockwise (glFrontFace), so culling counter-clockwise ones culls the back.
    const GLenum face = r.cullMode == Cull::CounterClockwise ? GL_BACK : GL_FRONT;
    if (applied_.cullFace != face) {
      gl_->glCullFace(face);
      applied_.cullFace = face;
    }
  }
  const GLenum mode = r.fillMode == Fill::Wireframe ? GL_LINE : GL_FILL;
  if (applied_.polygonMode != mode) {
    gl_->glPolygonMode(GL_FRONT_AND_BACK, mode);
    applied_.polygonMode = mode;
  }
}

// ---- Uniforms ----

void GlBackend::UpdateUniformValues(const DrawState& s) {
  UniformValues& u = values_;
  const bool transforms = !seenAny_ || !SameBits(&s.world, &seenWorld_, sizeof s.world) ||
                          !SameBits(&s.view, &seenView_, sizeof s.view) ||
                          !SameBits(&s.projection, &seenProjection_, sizeof s.projection) ||
                          !(s.viewport == seenViewport_);
  if (transforms) {
    seenWorld_ = s.world;
    seenView_ = s.view;
    seenProjection_ = s.projection;
    seenViewport_ = s.viewport;
    const math::Matrix worldView = s.world * s.view;
    const math::Matrix worldViewProj = worldView * s.projection;
    std::memcpy(u.worldView, worldView.m, sizeof u.worldView);
    std::memcpy(u.worldViewProj, worldViewProj.m, sizeof u.worldViewProj);
    NormalMatrixOf(worldView, u.normalMatrix);
    const auto& v = s.viewport;
    u.screen[0] = static_cast<float>(v.x);
    u.screen[1] = static_cast<float>(v.y);
    u.screen[2] = 2.0f / static_cast<float>(v.width);
    u.screen[3] = 2.0f / static_cast<float>(v.height);
    u.halfPixel[0] = 1.0f / static_cast<float>(v.width);
    u.halfPixel[1] = -1.0f / static_cast<float>(v.height);
    ++u.transformGeneration;
  }
  const bool lights = transforms || !(s.light == seenLight_) || !(s.material == seenMaterial_) ||
                      s.lightEnabled != seenLightEnabled_;
  if (lights) {
    seenLight_ = s.light;
    seenMaterial_ = s.material;
    seenLightEnabled_ = s.lightEnabled;
    // Lighting works in view space: the light's direction turns with the view.
    const math::Vec3 toLight = -math::Normalize(math::TransformNormal(s.light.direction, s.view));
    u.toLight[0] = toLight.x, u.toLight[1] = toLight.y, u.toLight[2] = toLight.z;
    const ColorValue& ld = s.light.diffuse;
    const ColorValue& la = s.light.ambient;
    u.lightDiffuse[0] = ld.r, u.lightDiffuse[1] = ld.g, u.lightDiffuse[2] = ld.b;
    u.lightAmbient[0] = la.r, u.lightAmbient[1] = la.g, u.lightAmbient[2] = la.b;
    const Material& m = s.material;
    u.materialDiffuse[0] = m.diffuse.r, u.materialDiffuse[1] = m.diffuse.g;
    u.materialDiffuse[2] = m.diffuse.b, u.materialDiffuse[3] = m.diffuse.a;
    u.materialAmbient[0] = m.ambient.r, u.materialAmbient[1] = m.ambient.g;
    u.materialAmbient[2] = m.ambient.b;
    u.materialEmissive[0] = m.emissive.r, u.materialEmissive[1] = m.emissive.g;
    u.materialEmissive[2] = m.emissive.b;
    ++u.lightGeneration;
  }
  const RenderStates& r = s.render;
  if (!seenAny_ || r.textureFactor != seenTextureFactor_ || r.alphaRef != seenAlphaRef_ ||
      r.fogColor != seenFogColor_ || !SameBits(&r.fogStart, &seenFogStart_, sizeof(float)) ||
      !SameBits(&r.fogEnd, &seenFogEnd_, sizeof(float)) ||
      !SameBits(&r.pointSize, &seenPointSize_, sizeof(float)) ||
      !SameBits(&r.pointSizeMin, &seenPointMin_, sizeof(float)) ||
      !SameBits(&r.pointSizeMax, &seenPointMax_, sizeof(float))) {
    seenTextureFactor_ = r.textureFactor;
    seenAlphaRef_ = r.alphaRef;
    seenFogColor_ = r.fogColor;
    seenFogStart_ = r.fogStart;
    seenFogEnd_ = r.fogEnd;
    seenPointSize_ = r.pointSize;
    seenPointMin_ = r.pointSizeMin;
    seenPointMax_ = r.pointSizeMax;
    ColorOf(r.textureFactor, u.textureFactor);
    u.alphaRef = static_cast<float>(r.alphaRef);
    float fog[4];
    ColorOf(r.fogColor, fog);
    u.fogColor[0] = fog[0], u.fogColor[1] = fog[1], u.fogColor[2] = fog[2];
    // Fog is full beyond the end; with the end at or before the start, it is a step there.
    u.fog[0] = r.fogEnd;
    u.fog[1] = r.fogEnd > r.fogStart ? 1.0f / (r.fogEnd - r.fogStart) : 1e30f;
    u.pointSize[0] = r.pointSize;
    u.pointSize[1] = r.pointSizeMin;
    u.pointSize[2] = r.pointSizeMax;
    ++u.pixelGeneration;
  }
  seenAny_ = true;
}

void GlBackend::ApplyUniforms(Program& p) {
  const UniformValues& u = values_;
  if (p.transformSeen != u.transformGeneration) {
    if (p.worldViewProj >= 0)
      gl_->glUniformMatrix4fv(p.worldViewProj, 1, GL_FALSE, u.worldViewProj);
    if (p.worldView >= 0) gl_->glUniformMatrix4fv(p.worldView, 1, GL_FALSE, u.worldView);
    if (p.normalMatrix >= 0) gl_->glUniformMatrix3fv(p.normalMatrix, 1, GL_FALSE, u.normalMatrix);
    if (p.screen >= 0) gl_->glUniform4fv(p.screen, 1, u.screen);
    if (p.halfPixel >= 0) gl_->glUniform2fv(p.halfPixel, 1, u.halfPixel);
    p.transformSeen = u.transformGeneration;
  }
  if (p.lightSeen != u.lightGeneration) {
    if (p.toLight >= 0) gl_->glUniform3fv(p.toLight, 1, u.toLight);
    if (p.lightDiffuse >= 0) gl_->glUniform3fv(p.lightDiffuse, 1, u.lightDiffuse);
    if (p.lightAmbient >= 0) gl_->glUniform3fv(p.lightAmbient, 1, u.lightAmbient);
    if (p.materialDiffuse >= 0) gl_->glUniform4fv(p.materialDiffuse, 1, u.materialDiffuse);
    if (p.materialAmbient >= 0) gl_->glUniform3fv(p.materialAmbient, 1, u.materialAmbient);
    if (p.materialEmissive >= 0) gl_->glUniform3fv(p.materialEmissive, 1, u.materialEmissive);
    p.lightSeen = u.lightGeneration;
  }
  if (p.pixelSeen != u.pixelGeneration) {
    if (p.textureFactor >= 0) gl_->glUniform4fv(p.textureFactor, 1, u.textureFactor);
    if (p.alphaRef >= 0) gl_->glUniform1f(p.alphaRef, u.alphaRef);
    if (p.fogColor >= 0) gl_->glUniform3fv(p.fogColor, 1, u.fogColor);
    if (p.fog >= 0) gl_->glUniform2fv(p.fog, 1, u.fog);
    if (p.pointSize >= 0) gl_->glUniform3fv(p.pointSize, 1, u.pointSize);
    p.pixelSeen = u.pixelGeneration;
  }
}

Program* GlBackend::ProgramFor(ProgramKey key) {
  if (lastProgram_ != nullptr && key == lastKey_) return lastProgram_;
  auto found = programs_.find(key.bits);
  if (found == programs_.end()) {
    // A generated shader that does not build is a fault of this backend, unless the context
    // died meanwhile: then the device is lost and nothing is drawn.
    auto compile = [&](GLenum type, const std::string& source) -> GLuint {
      const GLuint shader = gl_->glCreateShader(type);
      const char* text = source.c_str();
      gl_->glShaderSource(shader, 1, &text, nullptr);
      gl_->glCompileShader(shader);
      GLint ok = GL_FALSE;
      gl_->glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
      if (ok == GL_TRUE) return shader;
      if (ContextGone()) return 0;
      char log[2048] = {};
      gl_->glGetShaderInfoLog(shader, sizeof log, nullptr, log);
      throw std::logic_error("a generated shader does not compile: " + std::string(log) + "\n" +
                             source);
    };
    const GLuint vertex = compile(GL_VERTEX_SHADER, gl::VertexSource(key, clipControl_));
    const GLuint fragment = vertex != 0 ? compile(GL_FRAGMENT_SHADER, gl::FragmentSource(key)) : 0;
    if (vertex == 0 || fragment == 0) return nullptr;
    Program p;
    p.id = gl_->glCreateProgram();
    gl_->glAttachShader(p.id, vertex);
    gl_->glAttachShader(p.id, fragment);
    gl_->glLinkProgram(p.id);
    gl_->glDeleteShader(vertex);
    gl_->glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    gl_->glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
      if (ContextGone()) return nullptr;
      char log[2048] = {};
      gl_->glGetProgramInfoLog(p.id, sizeof log, nullptr, log);
      throw std::logic_error("a generated program does not link: " + std::string(log));
    }
    auto location = [&](const char* name) { return gl_->glGetUniformLocation(p.id, name); };
    p.worldViewProj = location("uWorldViewProj");
    p.worldView = location("uWorldView");
    p.normalMatrix = location("uNormalMatrix");
    p.screen = location("uScreen");
    p.halfPixel = location("uHalfPixel");
    p.toLight = location("uToLight");
    p.lightDiffuse = location("uLightDiffuse");
    p.lightAmbient = location("uLightAmbient");
    p.materialDiffuse = location("uMaterialDiffuse");
    p.materialAmbient = location("uMaterialAmbient");
    p.materialEmissive = location("uMaterialEmissive");
    p.pointSize = location("uPointSize");
    p.textureFactor = location("uTextureFactor");
    p.alphaRef = location("uAlphaRef");
    p.fogColor = location("uFogColor");
    p.fog = location("uFog");
    gl_->glUseProgram(p.id);
    applied_.program = p.id;
    for (int stage = 0; stage < kStageCount; ++stage) {
      const GLint sampler = location(("uTexture" + std::to_string(stage)).c_str());
      if (sampler >= 0) gl_->glUniform1i(sampler, stage);
      if (gl::SamplesStage(key, stage)) p.sampledStages |= 1u << stage;
    }
    found = programs_.emplace(key.bits, p).first;
  }
  lastKey_ = key;
  lastProgram_ = &found->second;
  return lastProgram_;
}

// ---- Textures and vertices of a draw ----

GLuint GlBackend::SamplerFor(const StageState& stage) {
  const auto index = static_cast<std::size_t>(static_cast<unsigned>(stage.addressU) |
                                              static_cast<unsigned>(stage.addressV) << 1 |
                                              (static_cast<unsigned>(stage.magFilter) - 1) << 2 |
                                              (static_cast<unsigned>(stage.minFilter) - 1) << 3 |
                                              static_cast<unsigned>(stage.mipFilter) << 4);
  GLuint& sampler = samplers_[index & 63];
  if (sampler != 0) return sampler;
  gl_->glGenSamplers(1, &sampler);
  auto wrap = [](Address a) { return a == Address::Wrap ? GL_REPEAT : GL_CLAMP_TO_EDGE; };
  gl_->glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, wrap(stage.addressU));
  gl_->glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, wrap(stage.addressV));
  const bool linearMag = stage.magFilter == Filter::Linear;
  const bool linearMin = stage.minFilter == Filter::Linear;
  gl_->glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, linearMag ? GL_LINEAR : GL_NEAREST);
  GLint min = linearMin ? GL_LINEAR : GL_NEAREST;
  if (stage.mipFilter == Filter::Point) {
    min = linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
  } else if (stage.mipFilter == Filter::Linear) {
    min = linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
  }
  gl_->glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, min);
  return sampler;
}

void GlBackend::BindStageTextures(const Program& program, const DrawState& state,
                                  const Bindings& bindings) {
  for (int stage = 0; stage < kStageCount; ++stage) {
    if ((program.sampledStages & (1u << stage)) == 0) continue;
    const auto index = static_cast<std::size_t>(stage);
    const GLuint texture = bindings.textures[index]->BackendHandle();
    if (applied_.textures[index] != texture) {
      SetActiveUnit(stage);
      gl_->glBindTexture(GL_TEXTURE_2D, texture);
      applied_.textures[index] = texture;
    }
    const GLuint sampler = SamplerFor(state.stages[index]);
    if (applied_.samplers[index] != sampler) {
      gl_->glBindSampler(static_cast<GLuint>(stage), sampler);
      applied_.samplers[index] = sampler;
    }
  }
}

void GlBackend::SetVertexInput(GLuint buffer, VertexFormat format, const VertexLayout& layout,
                               int stride) {
  if (applied_.attributeBuffer == buffer && applied_.attributeFormat == format &&
      applied_.attributeStride == stride) {
    return;
  }
  BindArrayBuffer(buffer);
  unsigned wanted = 1u;
  if (layout.normal >= 0) wanted |= 1u << 1;
  if (layout.pointSize >= 0) wanted |= 1u << 2;
  if (layout.diffuse >= 0) wanted |= 1u << 3;
  if (layout.texCount >= 1) wanted |= 1u << 4;
  if (layout.texCount >= 2) wanted |= 1u << 5;
  for (GLuint location = 0; location < 6; ++location) {
    const bool want = (wanted & (1u << location)) != 0;
    const bool has = (applied_.enabledAttributes & (1u << location)) != 0;
    if (want && !has) gl_->glEnableVertexAttribArray(location);
    if (!want && has) gl_->glDisableVertexAttribArray(location);
  }
  applied_.enabledAttributes = wanted;
  auto at = [](int offset) {
    return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(offset));
  };
  gl_->glVertexAttribPointer(0, layout.pretransformed ? 4 : 3, GL_FLOAT, GL_FALSE, stride, at(0));
  if (layout.normal >= 0) {
    gl_->glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, at(layout.normal));
  }
  if (layout.pointSize >= 0) {
    gl_->glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, stride, at(layout.pointSize));
  }
  if (layout.diffuse >= 0) {
    // 0xAARRGGBB words lie in memory as blue, green, red, alpha.
    gl_->glVertexAttribPointer(3, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(layout.diffuse));
  }
  for (int set = 0; set < layout.texCount; ++set) {
    gl_->glVertexAttribPointer(static_cast<GLuint>(4 + set), 2, GL_FLOAT, GL_FALSE, stride,
                               at(layout.tex[set]));
  }
  applied_.attributeBuffer = buffer;
  applied_.attributeFormat = format;
  applied_.attributeStride = stride;
}

// ---- Clearing and drawing ----

void GlBackend::Clear(const DrawState& state, const Bindings& bindings, const ClearCall& clear) {
  if (!MakeCurrent()) return;
  const bool depthBuffer = BindTarget(bindings.target);
  ApplyViewport(state.viewport);
  GLbitfield bits = 0;
  if (Has(clear.flags, ClearFlags::Target)) {
    float rgba[4];
    ColorOf(clear.color, rgba);
    gl_->glClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
    bits |= GL_COLOR_BUFFER_BIT;
  }
  if (Has(clear.flags, ClearFlags::ZBuffer) && depthBuffer) {
    SetDepthMask(true);
    gl_->glClearDepth(clear.z);
    bits |= GL_DEPTH_BUFFER_BIT;
  }
  if (bits != 0) gl_->glClear(bits);
}

void GlBackend::Draw(const DrawState& state, const Bindings& bindings, const DrawCall& call) {
  if (!MakeCurrent()) return;
  const bool depthBuffer = BindTarget(bindings.target);
  ApplyViewport(state.viewport);
  ApplyRenderStates(state.render, depthBuffer);
  if (state.vertexFormat != layoutFormat_) {
    layout_ = LayoutOf(state.vertexFormat).value_or(VertexLayout{});
    layoutFormat_ = state.vertexFormat;
  }
  Program* program = ProgramFor(gl::KeyOf(state, layout_, bindings, call.primitive));
  if (program == nullptr) return;
  if (applied_.program != program->id) {
    gl_->glUseProgram(program->id);
    applied_.program = program->id;
  }
  UpdateUniformValues(state);
  ApplyUniforms(*program);
  BindStageTextures(*program, state, bindings);

  // Draws from user memory go through the stream buffers; the device starts their vertices and
  // indices at 0, so from there on they draw as from bound buffers.
  const bool user = !call.userVertices.empty();
  if (user) {
    // Each draw from user memory gets a fresh store, so nothing waits for earlier draws.
    BindArrayBuffer(streamVertices_);
    gl_->glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(call.userVertices.size()),
                      call.userVertices.data(), GL_STREAM_DRAW);
    if (call.indexed) {
      BindElementBuffer(streamIndices_);
      gl_->glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                        static_cast<GLsizeiptr>(call.userIndices.size_bytes()),
                        call.userIndices.data(), GL_STREAM_DRAW);
    }
  }
  SetVertexInput(user ? streamVertices_ : bindings.stream->BackendHandle(), state.vertexFormat,
                 layout_, call.stride);
  const GLenum mode = ModeOf(call.primitive);
  if (call.indexed) {
    BindElementBuffer(user ? streamIndices_ : bindings.indices->BackendHandle());
    gl_->glDrawRangeElements(
        mode, static_cast<GLuint>(call.minIndex),
        static_cast<GLuint>(call.minIndex + call.numVertices - 1), call.indexCount,
        GL_UNSIGNED_SHORT,
        reinterpret_cast<const void*>(static_cast<std::uintptr_t>(call.startIndex) * 2));
  } else {
    gl_->glDrawArrays(mode, call.startVertex, call.vertexCount);
  }
}

}  // namespace

QSurfaceFormat GlSurfaceFormat() {
  QSurfaceFormat format;
  format.setRenderableType(QSurfaceFormat::OpenGL);
  format.setVersion(3, 3);
  format.setProfile(QSurfaceFormat::CoreProfile);
  format.setDepthBufferSize(24);
  format.setStencilBufferSize(8);
  format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
  format.setSwapInterval(0);
  format.setOption(QSurfaceFormat::ResetNotification);
  return format;
}

sys::Result<std::unique_ptr<Backend>> CreateGlBackend(QWindow* window) {
  return CreateGlBackend(window, GlOptions{});
}

sys::Result<std::unique_ptr<Backend>> CreateGlBackend(QWindow* window, const GlOptions& options) {
  if (window == nullptr) return sys::Fail("no window to draw into");
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
    return sys::Fail("OpenGL drawing needs a QGuiApplication");
  }
  if (window->surfaceType() != QSurface::OpenGLSurface) {
    if (window->handle() != nullptr) {
      return sys::Fail("the window was made for another surface than OpenGL");
    }
    window->setSurfaceType(QSurface::OpenGLSurface);
  }
  if (window->handle() == nullptr) {
    window->setFormat(GlSurfaceFormat());
    window->create();
  }
  auto backend = std::make_unique<GlBackend>(window, options);
  if (auto made = backend->CreateContext(); !made) return made.error();
  return std::unique_ptr<Backend>(std::move(backend));
}

std::optional<GlInfo> GlInfoOf(Backend& backend) {
  if (auto* gl = dynamic_cast<GlBackend*>(&backend)) return gl->Info();
  return std::nullopt;
}

std::unique_ptr<QWindow> CreateHiddenGlWindow(int width, int height) {
  auto window = std::make_unique<QWindow>();
  window->setSurfaceType(QSurface::OpenGLSurface);
  window->setFormat(GlSurfaceFormat());
  window->resize(width, height);
  window->create();
  return window;
}

}  // namespace gfx
