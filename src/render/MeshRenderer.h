#pragma once

#include <cstdint>
#include <memory>

#include "platform/gfx/Buffer.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/Texture.h"
#include "platform/math/Matrix.h"
#include "render/MeshLibrary.h"

// Draws the game's meshes with their subshaders. Every submesh streams through one dynamic vertex
// buffer and one dynamic index buffer: it is appended behind what earlier draws still read
// (no-overwrite), and when it would reach the end the buffers are discarded and filling starts
// again at 0, so the device never waits on data in use. A submesh too large for the buffers is
// drawn from its own memory.
//
// The object renderer draws placed objects through it and the sky its dome (skyMode). The caller
// sets the pass's states and binds the buffers (BindBuffers) before drawing; each submesh sets the
// texture of stage 0 and, from its subshader, blending, alpha test and culling, and puts those
// back to the pass's values (passStates) afterwards.
//
// The buffers live in the device's default pool: ReleaseDeviceObjects and CreateDeviceObjects drop
// and make them around a reset. The device is taken from the engine (GetDevices) when they are
// made; buffers whose device has gone are made again on the current one. Main thread only.
class MeshRenderer {
 public:
  static constexpr int kVertexCapacity = 32768;
  static constexpr int kIndexCapacity = 32768;

  // Shaders come from `meshes`, textures from its texture library.
  explicit MeshRenderer(MeshLibrary& meshes = GetMeshLibrary()) : meshes_(meshes) {}
  MeshRenderer(const MeshRenderer&) = delete;
  MeshRenderer& operator=(const MeshRenderer&) = delete;

  // Makes the two buffers on the current device (nothing without one) and starts filling at 0.
  void CreateDeviceObjects();
  void ReleaseDeviceObjects();
  // Whether the buffers exist on the current device; CreateDeviceObjects when not.
  bool HasDeviceObjects() const;
  void EnsureDeviceObjects();

  // Stream 0 = the vertex buffer with a stride of 40, and the index buffer, on the current device.
  void BindBuffers();

  // What a pass has in force, and what a submesh's subshader changes back to.
  struct PassStates {
    bool alphaBlend = false;
    bool alphaTest = false;
    std::uint32_t alphaRef = 0;
  };

  // Level `lod` of `mesh` with the world transform `matrix`; nothing for a null mesh or a level it
  // does not have. Submeshes that cannot be drawn (fvf 0) are skipped. Each submesh is drawn with
  // its subshader's texture, or with `plainTexture` when it has none (the checkerboard when that
  // is null too); unless noShaders is on, a transparent subshader blends and tests alpha against
  // its reference (alphaTestRef x 255, within 0 .. 255) and a two-sided one is not culled.
  // drawnSomething is set once a submesh with a whole triangle is drawn.
  void DrawMesh(const Mesh* mesh, const math::Matrix& matrix, int lod,
                gfx::Texture* plainTexture = nullptr);

  PassStates passStates;
  bool drawnSomething = false;
  bool noShaders = false;  // textures only: no blending, alpha test or culling from subshaders
  bool skyMode = false;    // the sky's dome: textures unlit, unfogged, not culled

  int vertexWritePosition = 0;  // next free vertex of the vertex buffer
  int indexWritePosition = 0;   // next free index of the index buffer

  gfx::VertexBuffer* VertexBuffer() const { return vertexBuffer_.get(); }
  gfx::IndexBuffer* IndexBuffer() const { return indexBuffer_.get(); }

 private:
  gfx::Device* Device() const;
  void DrawSubMesh(gfx::Device& device, const SubMesh& sub, gfx::Texture* plainTexture);
  // Writes the submesh into the buffers; the first vertex and index written, or false.
  bool Stream(const SubMesh& sub, int& baseVertex, int& baseIndex);

  MeshLibrary& meshes_;
  std::unique_ptr<gfx::VertexBuffer> vertexBuffer_;
  std::unique_ptr<gfx::IndexBuffer> indexBuffer_;
  gfx::Device* madeOn_ = nullptr;
};

// The process-wide mesh renderer, on the process-wide mesh library.
MeshRenderer& GetMeshRenderer();
