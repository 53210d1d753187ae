/*
 * Makes the level's map picture in passes that alternate between the graphics device and the
 * processor. UpdateTexture runs them in a fixed order: terrain drawn at 1024 x 1024, water tint,
 * reduction to 512 x 512, optional objects, then hatch, grid, border and labels. Level 0 of the
 * work texture takes the large drawings and level 1 the finished picture, which is copied to the
 * display texture and encoded by SaveMinimap. CreateResources must succeed first, and finished_ is
 * true only after an update that reached its end.
 */
#include "render/MinimapGenerator.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "platform/gfx/RenderToSurface.h"
#include "platform/image/Convert.h"
#include "platform/image/DdsFile.h"
#include "platform/image/Dxt1.h"
#include "platform/image/Mips.h"
#include "platform/math/Matrix.h"
#include "platform/system/Log.h"
#include "platform/system/Path.h"
#include "render/ScreenQuad.h"
#include "render/TerrainRenderer.h"
#include "terrain/Heightmap.h"
#include "terrain/MaterialMap.h"

namespace {

// The least distance of the far plane; DrawTerrain goes beyond it only for deep ground.
constexpr float kDefaultFar = 1024.0f;

// A level of an A8R8G8B8 texture as texels.
image::Bitmap ReadLevel(const gfx::Texture& texture, int level) {
  return image::Decode(image::Format::A8R8G8B8,
                       texture.Pixels().levels[static_cast<std::size_t>(level)]);
}

// Writes texels of the level's size into a level of an A8R8G8B8 texture.
sys::Status WriteLevel(gfx::Texture& texture, int level, const image::Bitmap& texels) {
  auto locked = texture.LockRect(level);
  if (!locked) return locked.error();
  const std::size_t row = static_cast<std::size_t>(texels.width) * 4;
  // Copied row by row, because the texture's pitch may be larger than the texels of a row.
  for (int y = 0; y < texels.height; ++y) {
    std::memcpy(locked->bits + static_cast<std::size_t>(y) * locked->pitch, &texels.At(0, y), row);
  }
  return texture.UnlockRect(level);
}

// Logs the reason and returns it as the failure, so that each early exit of UpdateTexture is
// logged once.
sys::Status Refuse(const std::string& reason) {
  GetLog().Line("MINI not made : ", reason);
  return sys::Fail("the in-game map could not be made: " + reason);
}

}  // namespace

int MinimapGenerator::Threads() const {
  if (threads > 0) return threads;
  // The standard lets hardware_concurrency return 0 when the number is unknown; that becomes 1.
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// The new textures are kept in locals and become members only once all three exist. A failure
// halfway leaves the members empty, and UpdateTexture then refuses.
sys::Status MinimapGenerator::CreateResources(gfx::Device* device) {
  device_ = device;
  finished_ = false;
  workTexture_.reset();
  displayTexture_.reset();
  labelTexture_.reset();
  if (device == nullptr) return sys::Fail("the in-game map needs a drawing device");
  // In system memory, so the processor can read and write the texels between the passes.
  auto work = device->CreateTexture(kWorkSide, kWorkSide, 2, image::Format::A8R8G8B8,
                                    gfx::Pool::SystemMemory);
  if (!work) return work.error();
  auto display =
      device->CreateTexture(kImageSide, kImageSide, 1, image::Format::A8R8G8B8, gfx::Pool::Default);
  if (!display) return display.error();
  image::Image labels;
  labels.levels.push_back(image::ToLevel(MakeMinimapLabels()));
  auto label = device->CreateTexture(std::move(labels), gfx::Pool::Managed);
  if (!label) return label.error();
  workTexture_ = std::move(work).value();
  displayTexture_ = std::move(display).value();
  labelTexture_ = std::move(label).value();
  return {};
}

// UpdateTexture has already checked the device, the work texture and the heightmap. The transforms
// set here stay on the device and also place the objects that DrawObjects draws later.
sys::Status MinimapGenerator::DrawTerrain(const MinimapArea& area) {
  gfx::Device& device = *device_;
  auto surface = gfx::RenderToSurface::Create(device, kWorkSide, kWorkSide);
  if (!surface) return surface.error();

  // Straight down from above the highest ground onto the middle of the area, north up. The far
  // plane reaches the lowest ground, however deep it lies.
  const float yScale = heightmap->YScale();
  // A 16-bit sample times yScale / 256 stays below yScale x 256, so with a positive scale the eye
  // is more than 128 above any ground. A yScale of 1 puts it at 384.
  const float eyeY = yScale * 256.0f + 128.0f;
  const auto heights = heightmap->Heights();
  const auto [lowSample, highSample] = std::minmax_element(heights.begin(), heights.end());
  // Both extremes are scaled, because a negative yScale would make the highest sample the lowest
  // ground.
  const float lowest = std::min(static_cast<float>(*lowSample) * yScale / 256.0f,
                                static_cast<float>(*highSample) * yScale / 256.0f);
  const float depth = eyeY - lowest + 1.0f;
  // With yScale 8 and a lowest sample of 0 the eye is at 2176 and the depth 2177, which becomes
  // the far plane; with yScale 2 the depth is 641 and 1024 is used.
  const float farPlane = depth > kDefaultFar ? depth : kDefaultFar;
  const math::Vec3 eye{static_cast<float>(static_cast<double>(area.x0 + area.x1) / 2.0), eyeY,
                       static_cast<float>(static_cast<double>(area.z0 + area.z1) / 2.0)};
  device.SetTransform(gfx::TransformType::World, math::Identity());
  // The view runs straight down, so the up vector cannot be the y axis; +z serves instead and puts
  // north at the top.
  device.SetTransform(gfx::TransformType::View,
                      math::LookAtLH(eye, {eye.x, eye.y - 1.0f, eye.z}, {0.0f, 0.0f, 1.0f}));
  device.SetTransform(gfx::TransformType::Projection,
                      math::OrthoLH(static_cast<float>(area.x1 - area.x0),
                                    static_cast<float>(area.z1 - area.z0), 0.0f, farPlane));

  const gfx::Viewport whole = gfx::WholeViewport(kWorkSide, kWorkSide);
  if (sys::Status begun = (*surface)->Begin(*workTexture_, 0, &whole); !begun) return begun;
  // Ground the terrain does not cover stays opaque black; the fog and lighting of the view do
  // not reach the map.
  device.Clear(gfx::ClearFlags::Target, 0xFF000000u, 1.0f);
  device.SetFogEnable(false);
  device.SetLighting(false);
  if (terrainRenderer != nullptr) terrainRenderer->DrawAll();
  return (*surface)->End();
}

// Needs the tinted picture in the display texture, since the work texture is drawn over from the
// start. UpdateTexture calls it only when drawStaticObjects is set.
sys::Status MinimapGenerator::DrawObjects() {
  gfx::Device& device = *device_;
  auto surface = gfx::RenderToSurface::Create(device, kWorkSide, kWorkSide);
  if (!surface) return surface.error();
  const gfx::Viewport whole = gfx::WholeViewport(kWorkSide, kWorkSide);
  if (sys::Status begun = (*surface)->Begin(*workTexture_, 0, &whole); !begun) return begun;

  // The tinted picture as it is shown, stretched over the work size, under the objects.
  if (sprite != nullptr && displayTexture_ != nullptr && sprite->Begin()) {
    ScreenQuad quad;
    quad.sprite = sprite;
    quad.texture = displayTexture_.get();
    quad.flipVertical = false;
    quad.SetRect(0.0f, 0.0f, static_cast<float>(kWorkSide), static_cast<float>(kWorkSide));
    quad.Draw();
    sprite->End();
  }

  // Lit as the view lights them, by the level's sun.
  gfx::Material material;
  material.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
  material.ambient = {1.0f, 1.0f, 1.0f, 1.0f};
  material.specular = {1.0f, 1.0f, 1.0f, 1.0f};
  device.SetMaterial(material);
  gfx::Light light;
  light.diffuse = {0.6f, 0.6f, 0.6f, 0.0f};
  light.specular = {1.0f, 1.0f, 1.0f, 0.0f};
  light.ambient = {0.4f, 0.4f, 0.4f, 0.0f};
  // A light's direction is the way its rays travel, so the sun's is negated: (0, 1, 0) becomes (0,
  // -1, 0), the same as the default.
  light.direction = sunDirection != nullptr
                        ? math::Vec3{-(*sunDirection)[0], -(*sunDirection)[1], -(*sunDirection)[2]}
                        : math::Vec3{0.0f, -1.0f, 0.0f};
  device.SetLight(light);
  device.LightEnable(true);
  device.SetLighting(true);
  device.SetFogEnable(false);
  drawStaticObjects();
  device.SetLighting(false);
  return (*surface)->End();
}

sys::Status MinimapGenerator::UpdateTexture() {
  GetLog().Line("MINI UpdateTexture()");
  // Cleared before the first check, so that every early return leaves the picture marked as not
  // whole.
  finished_ = false;
  // The display texture is not required: without it the copies to it are skipped and the picture
  // is still made.
  if (device_ == nullptr || !workTexture_ || !labelTexture_) {
    return Refuse("it has no drawing resources");
  }
  if (heightmap == nullptr || heightmap->Width() <= 0) return Refuse("the level has no heightmap");
  if (device_->TestCooperativeLevel() != gfx::DeviceStatus::Ok) {
    return Refuse("the drawing device is lost");
  }

  std::string fallback;
  const MinimapArea area = ResolveMinimapArea(*this, &fallback);
  if (!fallback.empty()) GetLog().Line("MINI ", fallback);
  const int heightSide = heightmap->Width();
  // Two samplings are needed: this one maps the 1024 work pixels to height samples for the water,
  // the one below maps the 512 image pixels to material cells for the hatch.
  auto terrainSampling = SampleMinimapArea(area, worldSize, heightSide, heightSide, kWorkSide);
  if (!terrainSampling) return Refuse(terrainSampling.reason());
  const int materialSide = materialMap != nullptr ? materialMap->Width() : 0;
  MapSampling cellSampling;
  if (materialSide > 0) {
    auto sampled = SampleMinimapArea(area, worldSize, heightSide, materialSide, kImageSide);
    if (!sampled) return Refuse(sampled.reason());
    cellSampling = std::move(sampled).value();
  } else {
    GetLog().Line("MINI no out-of-bound hatch : the level has no material map");
  }

  // Whatever happens, the device is left as it was found: the next update's pick ray reads its
  // transforms, and the frame's drawing its states.
  gfx::Device& device = *device_;
  const gfx::Device::SavedState saved = device.SaveState();
  // The destructor restores the state on every return below. It is declared after the saved state
  // and so runs before that is destroyed.
  struct Restore {
    gfx::Device& device;
    const gfx::Device::SavedState& saved;
    ~Restore() { device.RestoreState(saved); }
  } restore{device, saved};

  const int threadCount = Threads();

  // The terrain from above.
  if (sys::Status drawn = DrawTerrain(area); !drawn) return Refuse(drawn.reason());

  // The water over it, by depth.
  image::Bitmap picture = ReadLevel(*workTexture_, 0);
  TintWater(picture, heightmap->Heights(), heightSide, heightmap->YScale(), *terrainSampling, noise,
            *this, threadCount);
  if (sys::Status written = WriteLevel(*workTexture_, 0, picture); !written) {
    return Refuse(written.reason());
  }
  // Halves the picture to 512 x 512, the size of level 1.
  image::Bitmap image = image::BoxFilter(picture);
  if (sys::Status written = WriteLevel(*workTexture_, 1, image); !written) {
    return Refuse(written.reason());
  }
  // Copied already here because DrawObjects uses the display texture as its background. The
  // display texture's single level matches level 1 of the work texture in size.
  if (displayTexture_) device.UpdateTexture(*workTexture_, *displayTexture_);

  // The static objects over the tinted picture. Without any to draw, that pass would only send
  // the picture through the card and back: the picture stays as it is.
  if (drawObjects && drawStaticObjects && hasStaticObjects && hasStaticObjects()) {
    if (sys::Status drawn = DrawObjects(); !drawn) return Refuse(drawn.reason());
    // The result with objects replaces the earlier reduced picture, so it is read back and halved
    // again.
    image = image::BoxFilter(ReadLevel(*workTexture_, 0));
  }

  // The out-of-bound hatch, the grid, the border and the labels on the 512 x 512 picture.
  std::span<const std::uint8_t> cells;
  std::vector<float> mask;
  if (materialSide > 0) {
    cells = materialMap->Cells();
    mask = OutOfBoundMask(cells, materialSide, outOfBoundMinOpacity, outOfBoundMaxOpacity,
                          threadCount);
  }
  // Without a material map the cells and the mask are empty, which turns the hatch off; grid and
  // border are still drawn.
  ComposeMinimap(image, cells, materialSide, mask, cellSampling, *this, threadCount);
  GetLog().Line("lockend");
  if (sys::Status written = WriteLevel(*workTexture_, 1, image); !written) {
    return Refuse(written.reason());
  }
  GetLog().Line("unlocked");
  if (drawCoordinates) {
    // Drawn after ComposeMinimap, so that its colour changes, grid and border do not touch the
    // labels.
    DrawMinimapLabels(image, ReadLevel(*labelTexture_, 0));
    if (sys::Status written = WriteLevel(*workTexture_, 1, image); !written) {
      return Refuse(written.reason());
    }
  }

  if (displayTexture_) device.UpdateTexture(*workTexture_, *displayTexture_);
  // A device lost during the passes may have left the picture incomplete, so it is checked once
  // more before finished_ is set.
  if (device.TestCooperativeLevel() != gfx::DeviceStatus::Ok) {
    return Refuse("the drawing device was lost");
  }
  GetLog().Line("MINI End UpdateTexture()");
  finished_ = true;
  return {};
}

sys::Status MinimapGenerator::SaveMinimap() {
  const std::string path = FilePath();
  // The caller reports a failure (and logs it): it is not logged here a second time.
  if (sys::Status made = UpdateTexture(); !made) {
    return sys::Fail(sys::Quoted(path) + " was not written: " + made.reason());
  }
  image::Image file;
  file.format = image::Format::DXT1;
  // Level 1 holds the finished 512 x 512 picture; level 0 still holds an earlier pass.
  file.levels.push_back(image::EncodeDxt1(ReadLevel(*workTexture_, 1), Threads()));
  if (sys::Status saved = image::SaveDdsFile(path, file); !saved) return saved;
  GetLog().Line("In-game map saved : ", path);
  return {};
}

// Only the display texture lies in the default pool, whose resources must be freed before a reset;
// the other two survive it.
void MinimapGenerator::OnLostDevice() { displayTexture_.reset(); }

void MinimapGenerator::OnResetDevice() {
  if (device_ == nullptr || !workTexture_) return;
  auto display = device_->CreateTexture(kImageSide, kImageSide, 1, image::Format::A8R8G8B8,
                                        gfx::Pool::Default);
  // A failure costs only the preview: the picture in the work texture is kept.
  if (!display) {
    GetLog().Line("MINI no preview : ", display.reason());
    return;
  }
  displayTexture_ = std::move(display).value();
  device_->UpdateTexture(*workTexture_, *displayTexture_);
}

// The device pointer stays, but without a work texture UpdateTexture refuses and OnResetDevice
// does nothing until CreateResources runs again.
void MinimapGenerator::Release() {
  workTexture_.reset();
  displayTexture_.reset();
  labelTexture_.reset();
  finished_ = false;
}
