#pragma once

#include <cstdint>
#include <type_traits>

#include "platform/image/Format.h"

namespace gfx {

// Number of texture stages the device blends (0 to 2).
inline constexpr int kStageCount = 3;

// A backend's name for one of its objects; 0 names nothing.
using Handle = std::uint32_t;

// Where a resource lives. Managed resources keep their pixels or bytes on the CPU and upload them
// when first drawn, so they survive a lost context and exist before any context does. Default-pool
// resources are what the card holds: a reset drops them, and their owners create them again.
// System-memory textures are CPU-only: they are locked, read and copied, never drawn.
enum class Pool : std::uint8_t { Default, Managed, SystemMemory };

// How a buffer is used; combine with |.
enum class Usage : std::uint32_t {
  None = 0,
  WriteOnly = 1,  // the caller never reads what it locks
  Dynamic = 2,    // refilled often; the only kind that may be locked with Discard or NoOverwrite
};

// How a lock treats the memory it hands out; combine with |.
enum class LockFlags : std::uint32_t {
  None = 0,
  Discard = 1,      // dynamic buffers: the old contents are thrown away
  NoOverwrite = 2,  // dynamic buffers: the caller writes only where no pending draw reads
  ReadOnly = 4,     // nothing is written, so nothing is uploaded again
};

// Which buffers a clear fills; combine with |.
enum class ClearFlags : std::uint32_t {
  None = 0,
  Target = 1,
  ZBuffer = 2,
};

template <class E>
struct IsFlagSet : std::false_type {};
template <>
struct IsFlagSet<Usage> : std::true_type {};
template <>
struct IsFlagSet<LockFlags> : std::true_type {};
template <>
struct IsFlagSet<ClearFlags> : std::true_type {};

template <class E>
requires IsFlagSet<E>::value constexpr E operator|(E a, E b) {
  using U = std::underlying_type_t<E>;
  return static_cast<E>(static_cast<U>(a) | static_cast<U>(b));
}

// Whether every flag of `flags` is in `set`.
template <class E>
requires IsFlagSet<E>::value constexpr bool Has(E set, E flags) {
  using U = std::underlying_type_t<E>;
  return (static_cast<U>(set) & static_cast<U>(flags)) == static_cast<U>(flags) &&
         static_cast<U>(flags) != 0;
}

enum class Primitive : std::uint8_t { PointList, LineList, TriangleList, TriangleStrip };

enum class TransformType : std::uint8_t { World, View, Projection };

enum class Compare : std::uint8_t {
  Never,
  Less,
  Equal,
  LessEqual,
  Greater,
  NotEqual,
  GreaterEqual,
  Always,
};

enum class Blend : std::uint8_t { Zero, One, SrcAlpha, InvSrcAlpha };

// Which triangles are culled: Clockwise culls those whose vertices run clockwise on screen;
// CounterClockwise (the default) culls counter-clockwise ones, so clockwise triangles face the
// viewer.
enum class Cull : std::uint8_t { None, Clockwise, CounterClockwise };

enum class Fill : std::uint8_t { Wireframe, Solid };

// Per-pixel fog: None, or Linear between the fog start and end distances.
enum class FogMode : std::uint8_t { None, Linear };

// What a texture stage computes from its two arguments.
enum class TextureOp : std::uint8_t {
  Disable,            // this stage and every later one are off; the result is the previous one
  SelectArg1,         // arg1
  SelectArg2,         // arg2
  Modulate,           // arg1 * arg2
  AddSigned,          // arg1 + arg2 - 0.5, clamped to 0 .. 1
  BlendCurrentAlpha,  // arg1 * a + arg2 * (1 - a), a = the previous stage's alpha
};

// Where a stage argument comes from. Current is the previous stage's result; on stage 0 it is
// the vertex colour (Diffuse).
enum class TextureArg : std::uint8_t { Diffuse, Current, Texture, TextureFactor };

enum class Address : std::uint8_t { Wrap, Clamp };

// Texture filters; None is valid only as the mip filter (no mip-mapping: level 0 only).
enum class Filter : std::uint8_t { None, Point, Linear };

// A rectangle of pixels: left and top included, right and bottom excluded.
using Rect = image::Rect;

// The smallest rectangle holding both; an empty rectangle adds nothing.
inline Rect Union(const Rect& a, const Rect& b) {
  if (a.Empty()) return b;
  if (b.Empty()) return a;
  return {a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
          a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom};
}

// The part of the render target drawn into, in pixels, and the depth range it maps 0 .. 1 to.
struct Viewport {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  float minZ = 0.0f;
  float maxZ = 1.0f;
  friend bool operator==(const Viewport&, const Viewport&) = default;
};

// The viewport over all of a width x height target, with the full depth range.
inline Viewport WholeViewport(int width, int height) { return {0, 0, width, height, 0.0f, 1.0f}; }

// Whether the viewport is non-empty, lies inside a width x height target, and keeps its depths
// in order within 0 .. 1.
inline bool Fits(const Viewport& v, int width, int height) {
  return v.x >= 0 && v.y >= 0 && v.width > 0 && v.height > 0 && v.width <= width - v.x &&
         v.height <= height - v.y && v.minZ >= 0.0f && v.minZ <= v.maxZ && v.maxZ <= 1.0f;
}

// A colour of four floats, nominally 0 .. 1.
struct ColorValue {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;
  friend bool operator==(const ColorValue&, const ColorValue&) = default;
};

// What a device is made with and reset to.
struct PresentParameters {
  int backBufferWidth = 0;  // 0: the size of the surface the backend draws into
  int backBufferHeight = 0;
  bool depthBuffer = true;  // a depth buffer with the back buffer
};

struct Size {
  int width = 0;
  int height = 0;
};

// What TestCooperativeLevel answers: Ok; Lost while the context is gone and cannot be made
// again yet; NotReset once a Reset can bring the device back.
enum class DeviceStatus : std::uint8_t { Ok, Lost, NotReset };

enum class PresentResult : std::uint8_t { Ok, DeviceLost };

}  // namespace gfx
