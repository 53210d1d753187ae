#pragma once

#include <memory>
#include <optional>
#include <string>

#include <QSurfaceFormat>

#include "platform/gfx/Backend.h"
#include "platform/system/Result.h"

class QWindow;

namespace gfx {

// The surface format the backend's context asks for: OpenGL 3.3 core profile, 24-bit depth and
// 8-bit stencil, swap interval 0 (no frame cap) and notice of a reset context. Give it to a
// window before the window is made (QWindow::create); CreateGlBackend does so itself for a window
// that is not made yet.
QSurfaceFormat GlSurfaceFormat();

// A backend that draws with OpenGL 3.3 core into `window` (surface type OpenGL). It creates and
// owns the QOpenGLContext (3.3 core profile; 24-bit depth + 8 stencil; swap interval 0, no frame
// cap) and makes it current whenever it works. Fails with a reason when no such context can be
// made.
//
// The back buffer has the size the device asks for (PresentParameters width and height in device
// pixels; 0 takes the window's size times its device pixel ratio). When at the reset the window
// is shown with exactly that size, as after every resize, the backend draws straight into the
// window and Present swaps; otherwise it draws into an off-screen colour and depth buffer that
// Present copies into the window, stretched if the sizes differ. While the window is not exposed,
// Present only finishes the frame.
//
// The fixed-function states are emulated by generated shaders, one per combination of the states
// that change the shader (cached); depth runs 0 .. 1 through glClipControl, or by remapping z in
// the vertex shader where the driver lacks it (GlInfo says which). Rasterisation follows the
// device's pixel convention: integer coordinates are pixel centres, for pre-transformed vertices
// and transformed ones alike. DXT1, DXT3 and DXT5 textures stay compressed on the card
// (GL_EXT_texture_compression_s3tc; DXT1 with punch-through alpha), or are decoded into 32-bit
// texels at upload where the driver lacks it; the other formats upload as they are.
//
// Fog is linear table fog on the eye-space depth (the view-space z of the point), with or without
// range fog: as on the device the renderers were written for, range fog applies to vertex fog
// only, which this device does not have. Pre-transformed vertices are never fogged or lit.
//
// When the context reports a reset (glGetGraphicsResetStatus, where the driver made it to report
// them, or QOpenGLContext::isValid turning false), Present fails, so the device becomes lost;
// TestCooperativeLevel answers NotReset once a new context can be made, and Reset makes it. Managed
// resources are uploaded again when next drawn.
sys::Result<std::unique_ptr<Backend>> CreateGlBackend(QWindow* window);

// Choices for tests: the backend can be told to do without glClipControl or without compressed
// textures, to exercise its fallbacks on drivers that have both.
struct GlOptions {
  bool useClipControl = true;
  bool useS3tc = true;
};
sys::Result<std::unique_ptr<Backend>> CreateGlBackend(QWindow* window, const GlOptions& options);

// What a backend made by CreateGlBackend found in its context (nothing for other backends).
struct GlInfo {
  std::string renderer;      // GL_RENDERER
  std::string version;       // GL_VERSION
  bool clipControl = false;  // depth 0 .. 1 through glClipControl; false: remapped in the shader
  bool s3tc = false;         // compressed DXT textures
  bool windowBackBuffer = false;  // drawing straight into the window (else off screen)
  bool reportsResets = false;     // the driver tells when the context is lost
  int programCount = 0;           // shader programs made so far
};
std::optional<GlInfo> GlInfoOf(Backend& backend);

// A window for drawing off screen (tests, tools): made with GlSurfaceFormat at the given size and
// never shown. Needs a QGuiApplication.
std::unique_ptr<QWindow> CreateHiddenGlWindow(int width, int height);

}  // namespace gfx
