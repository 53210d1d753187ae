#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "app/ApplicationState.h"
#include "app/EditorScene.h"
#include "platform/gfx/RecordingBackend.h"
#include "render/Engine.h"
#include "tests/app/RecordingFrame.h"
#include "tests/render/FakeRenderWindow.h"
#include "tests/support/TempDir.h"

// An edited scene on an engine with a recording device, an 800 x 600 view without a screen, the
// engine's keyboard and mouse, and a recording frame. Passes run as the loop runs them: ReadInput,
// then Update.
class SceneFixture : public testing::Test {
 protected:
  SceneFixture() {
    auto backend = std::make_unique<gfx::RecordingBackend>(800, 600);
    recording = backend.get();
    const sys::Status created = engine.Create(window, std::move(backend));
    EXPECT_TRUE(created.ok()) << created.reason();
    ApplicationActive() = 1;
    scene = std::make_unique<EditorScene>();
    scene->frame = &frame;
    engine.SetScene(scene.get());
    window.pointer = {400, 300};
  }
  ~SceneFixture() override { ApplicationActive() = 0; }

  input::Keyboard& Keyboard() { return *GetDevices()->keyboard; }
  input::Mouse& Mouse() { return *GetDevices()->mouse; }
  void Down(std::uint8_t code) { Keyboard().SetKey(code, true); }
  void Up(std::uint8_t code) { Keyboard().SetKey(code, false); }
  // One pass of the loop without the drawing.
  void Pass(std::uint32_t dt = 16) {
    scene->ReadInput();
    scene->Update(dt);
  }
  // A key held for one pass and let go in the next.
  void Tap(std::uint8_t code, std::uint32_t dt = 16) {
    Down(code);
    Pass(dt);
    Up(code);
    Pass(dt);
  }

  // A flat 64 x 64 map (every sample 14000) covering 256 world units, vertical scale 0.6, with
  // its in-game map.
  void MakeFlatLevel() {
    ASSERT_TRUE(scene->heightmap.CreateFlat(folder.File("Heightmap.raw"), 64).ok());
    scene->heightmap.SetWorldSize(256.0f);
    scene->heightmap.SetYScale(0.6f);
    scene->levelConfig.worldSize = 256;
    scene->levelConfig.yScale = 0.6f;
    MinimapGenerator& minimap = scene->minimap;
    minimap.heightmap = &scene->heightmap;
    minimap.materialMap = &scene->materialMap;
    minimap.worldSize = minimap.combatX1 = minimap.combatZ1 = 256;
    ASSERT_TRUE(minimap.CreateResources(GetDevices()->device.get()).ok());
  }

  // Declared first, so the folder outlives the scene that may save into it.
  TempDir folder;
  FakeRenderWindow window;
  gfx::RecordingBackend* recording = nullptr;
  Engine engine;
  RecordingFrame frame;
  std::unique_ptr<EditorScene> scene;
};
