#pragma once

#include <cstdint>
#include <string>

#include "platform/gfx/Backend.h"
#include "platform/gfx/State.h"
#include "platform/gfx/VertexFormat.h"

namespace gfx::gl {

// The states that change the fixed-function emulation's shaders, packed into 62 bits. Everything
// else (matrices, colours, fog distances, the alpha reference, point sizes) is a uniform. Fields
// that cannot matter are zeroed, so that states which draw alike share a program: the stages after
// the first disabled one, arguments an operation does not read, and the coordinate set and
// texture of a stage that reads no texture.
struct ProgramKey {
  std::uint64_t bits = 0;
  friend bool operator==(const ProgramKey&, const ProgramKey&) = default;
};

// The key for a draw of `primitive` with these states, layout and textures.
ProgramKey KeyOf(const DrawState& state, const VertexLayout& layout, const Bindings& bindings,
                 Primitive primitive);

// Whether a stage's texture is read by the key's shader (so it must be bound).
bool SamplesStage(ProgramKey key, int stage);

// GLSL 3.30 sources of the key's program. Attribute locations: 0 position, 1 normal, 2 point
// size, 3 diffuse, 4 and 5 the texture sets; samplers uTexture0 .. 2 on units 0 .. 2. With
// `clipControl` false, depth is remapped from 0 .. 1 to OpenGL's -1 .. 1 in the vertex shader.
std::string VertexSource(ProgramKey key, bool clipControl);
std::string FragmentSource(ProgramKey key);

}  // namespace gfx::gl
