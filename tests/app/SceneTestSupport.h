#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "app/EditorScene.h"
#include "app/Ui.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/RecordingBackend.h"
#include "platform/system/Clock.h"

// A fresh folder for one test, removed with everything in it when the test ends.
class SceneFolder {
 public:
  SceneFolder() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::path(testing::TempDir()) /
            ("morvanta-scene-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~SceneFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  SceneFolder(const SceneFolder&) = delete;
  SceneFolder& operator=(const SceneFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Writes `bytes` to the relative path `name`, creating its folders.
  std::filesystem::path Write(const std::filesystem::path& name, std::string_view bytes) const {
    const std::filesystem::path file = path_ / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return file;
  }

  static std::string Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::filesystem::path path_;
};

// A device on the recording backend, for the maps' display textures and the colour tiles.
inline std::unique_ptr<gfx::Device> MakeSceneDevice() {
  return gfx::Device::Create(std::make_unique<gfx::RecordingBackend>(640, 480), {}).value();
}

// A scene holding a small level made in memory, as a new level is before its first save: the
// levels root is "levels/" in a fresh folder, the level has no name, the maps are `side` cells
// (flat heightmap at 14000, material map "Dry Sand") and the colour texture has one tile per
// block of 64 cells. Messages and dialogs are answered from `ui`; the clock is a fake one.
class SceneLevelFixture : public testing::Test {
 protected:
  void MakeLevel(int side = 64, int materialSide = 0) {
    scene = std::make_unique<EditorScene>();
    scene->editorConfig.rawLevelPath = (folder.path() / "levels").string() + "/";
    scene->editorConfig.levelPath = scene->editorConfig.rawLevelPath;
    scene->editorConfig.ExpandPaths();
    const std::string levelPath = scene->editorConfig.levelPath;
    ASSERT_TRUE(scene->heightmap.CreateFlat(levelPath + "Heightmap.raw", side).ok());
    ASSERT_TRUE(scene->heightmap.CreateResources(device.get()).ok());
    scene->heightmap.SetWorldSize(static_cast<float>(side * 4));
    ASSERT_TRUE(scene->materialMap
                    .CreateFlat(levelPath + "Materialmap.raw", materialSide ? materialSide : side)
                    .ok());
    ASSERT_TRUE(scene->materialMap.CreateResources(device.get()).ok());
    scene->materialMap.UpdateTexture();
    scene->colorTexture.SetFolder(levelPath);
    scene->colorTexture.SetHeightmap(&scene->heightmap);
    ASSERT_TRUE(scene->colorTexture.InitScratch(device.get()).ok());
    ASSERT_TRUE(scene->colorTexture.CreateTiles(0, side / 64).ok());
    scene->levelConfig.worldSize = side * 4;
    scene->isNewLevel = 1;
    scene->isNamed = 0;
  }

  // The folder of the level `name` in the levels root.
  std::filesystem::path LevelFolder(const std::string& name) const {
    return folder.path() / "levels" / name;
  }

  SceneFolder folder;
  std::unique_ptr<gfx::Device> device = MakeSceneDevice();
  ScriptedUi ui;
  ScopedUi scopedUi{ui};
  sys::FakeClock clock{100000};
  sys::ScopedClock scopedClock{clock};
  std::unique_ptr<EditorScene> scene;
};
