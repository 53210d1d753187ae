// The view's surroundings and the in-game map as a person meets them, on an X display with a
// window manager: a level with a lake in a basin and a sky of its own shows the sky's colour and
// the sun above the horizon, and the water over the basin only; M opens the in-game map's preview
// and its settings window, Close takes both away, and Ctrl+Shift+S writes an "ingamemap.dds" that
// ImageMagick reads. Needs the display label (a virtual display).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QColor>
#include <QImage>

#include "tests/app/frame/Desktop.h"
#include "tests/app/frame/DesktopScreen.h"
#include "tests/render/GameDataSupport.h"
#include "tests/render/MeshBytes.h"
#include "tests/support/RawHeights.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using desktop::Child;
using desktop::HoldKeys;
using desktop::Output;
using desktop::Trimmed;
using desktop::WaitFor;

using Area = desktop::ScreenArea;

template <class Test>
int Count(const QImage& image, const Area& area, Test test) {
  int count = 0;
  for (int y = std::max(area.top, 0); y < area.bottom && y < image.height(); ++y) {
    for (int x = std::max(area.left, 0); x < area.right && x < image.width(); ++x) {
      count += test(image.pixelColor(x, y)) ? 1 : 0;
    }
  }
  return count;
}

// The water's blue-green over whatever ground: much more blue than red.
bool Watery(const QColor& c) { return c.blue() - c.red() > 60; }
// The sun's pale warm white.
bool Sunny(const QColor& c) {
  return c.red() > 235 && c.green() > 210 && c.blue() > 150 && c.blue() < 215;
}
// The in-game map's grey line (132, 128, 112), as the preview shows it.
bool FrameGrey(const QColor& c) {
  return std::abs(c.red() - 132) < 6 && std::abs(c.green() - 128) < 6 &&
         std::abs(c.blue() - 112) < 6;
}

// The sky's colour, as its texture gives it.
constexpr std::uint32_t kSkyColor = 0xFF2266DDu;
bool SkyBlue(const QColor& c) {
  return std::abs(c.red() - 0x22) < 12 && std::abs(c.green() - 0x66) < 12 &&
         std::abs(c.blue() - 0xDD) < 12;
}

// A sky of our own in the game's folders: one quad ahead of the camera over everything above the
// horizon, textured in the sky's colour through its subshader.
void WriteSky(const TempDir& root) {
  mesh_bytes::SubMesh quad;
  quad.shader = "skyshader";
  quad.vertices = {{{-40, 0.5f, 10}, {0, 0, -1}, {0, 0}, {0, 0}},
                   {{40, 0.5f, 10}, {0, 0, -1}, {1, 0}, {0, 0}},
                   {{-40, 40, 10}, {0, 0, -1}, {0, 1}, {0, 0}},
                   {{40, 40, 10}, {0, 0, -1}, {1, 1}, {0, 0}}};
  quad.indices = {0, 1, 2, 2, 1, 3};
  mesh_bytes::Mesh dome;
  dome.lods.push_back({quad});
  root.Write("run/game/StandardMesh/sky/dome.sm", mesh_bytes::Bytes(dome));
  root.WriteCrLf("run/game/StandardMesh/sky.rs",
                 {"subshader \"SkyShader\"", "   texture \"textures/sky/blue\";"});
  root.Write("run/game/Textures/sky/blue.dds", game_data::SolidDds(kSkyColor, 8));
}

// A 256-cell level of 1024 world units, vertical scale 1: high ground 10 units up, and a basin
// at the bottom of a lake (water at 5 units) north of the middle, where the camera starts; its
// sky is the one above.
void WriteLakeLevel(const TempDir& root) {
  WriteSky(root);
  root.WriteCrLf("run/init.con",
                 {"editor.path.level $editorPath/Levels/",
                  "editor.path.standardMesh $editorPath/game/StandardMesh/",
                  "editor.path.texture $editorPath/game/Textures/", "editor.openLevel Lake"});
  root.WriteCrLf(
      "run/Levels/Lake/init.con",
      {"sky.sunLightDirectionVec 0/0.25/1", "renderer.fogStart 1000", "renderer.fogEnd 2000",
       "GeometryTemplate.create SkyBox skybox", "GeometryTemplate.file sky/dome",
       "GeometryTemplate.create PatchTerrain terrainGeometry", "GeometryTemplate.waterLevel 5",
       "GeometryTemplate.yScale 1", "GeometryTemplate.worldSize 1024"});
  root.Write("run/Levels/Lake/Heightmap.raw", RawHeights(256, [](int x, int z) {
               const bool basin = x >= 78 && x < 178 && z >= 150 && z < 225;
               return basin ? 0 : 2560;
             }));
  root.Write("run/Levels/Lake/Materialmap.raw", std::vector<std::uint8_t>(256 * 256, 2));
}

TEST(EditorSurroundingsTest, SunWaterAndTheInGameMapAsAPersonSeesThem) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (the display label)";
  std::optional<Child> windowManager;
  ASSERT_TRUE(desktop::StartWindowManager(windowManager)) << "openbox did not start";

  TempDir root;
  WriteLakeLevel(root);
  fs::create_directories(root.path() / "config");
  std::optional<Child> editor;
  desktop::StartEditor(editor, MORVANTA_EXECUTABLE, root.path() / "run", root.path() / "config");
  const std::string frame = desktop::WaitForMaximisedFrame(60s);
  ASSERT_FALSE(frame.empty()) << "no maximised editor window";
  ASSERT_TRUE(desktop::WaitForLog(root.path() / "run", "Initialization complete."))
      << "the level was not made";
  const std::string viewId = desktop::ViewWindow();
  ASSERT_FALSE(viewId.empty());
  const Area view = desktop::WindowArea(viewId);
  ASSERT_GT(view.Height(), 560);
  Output("xdotool windowactivate --sync " + frame);
  // The pointer rests at the view's right edge, off the map and the probes.
  Output("xdotool mousemove " + std::to_string(view.right - 20) + " " +
         std::to_string(view.top + 40));

  const std::string shots = MORVANTA_SCREENSHOT_DIR;
  const auto showing = [&](const std::string& name, auto seen) {
    return desktop::WaitForScreen(shots + "/editor-surroundings-" + name + ".png", seen);
  };

  // Level with the horizon in the middle of the view: the sun a quarter of the half-height above
  // it (14 degrees up a 90-degree view), the lake from about 5 to 23 % of the half-height below
  // it, the high ground before it down to the view's bottom.
  const int cx = (view.left + view.right) / 2;
  const int cy = (view.top + view.bottom) / 2;
  const int half = (view.bottom - view.top) / 2;
  const Area sunArea{cx - 40, cy - half / 4 - 40, cx + 40, cy - half / 4 + 40};
  const Area lakeArea{cx - 100, cy + half * 8 / 100, cx + 100, cy + half * 20 / 100};
  const Area nearGround{cx - 100, cy + half * 45 / 100, cx + 100, cy + half * 90 / 100};
  const Area skyArea{view.left + 100, cy - half / 2, view.left + 300, cy - half / 2 + 60};
  const auto scene = [&](const QImage& image) {
    return Count(image, sunArea, Sunny) > 200 && Count(image, lakeArea, Watery) > 1000 &&
           Count(image, skyArea, SkyBlue) > 8000;
  };
  const QImage start = showing("0-lake", scene);
  ASSERT_FALSE(start.isNull());
  EXPECT_GT(Count(start, skyArea, SkyBlue), 8000) << "the sky's colour above the horizon";
  EXPECT_GT(Count(start, sunArea, Sunny), 200) << "the sun's disc over the sky";
  EXPECT_GT(Count(start, lakeArea, Watery), 1000) << "water over the basin";
  EXPECT_EQ(Count(start, nearGround, Watery), 0) << "no water over the high ground";

  // M: the preview over the view's corner with its frame, and the settings window.
  HoldKeys("m");
  const Area greyLine{view.left + 11, view.top + 20, view.left + 12, view.top + 500};
  const auto previewOn = [&](const QImage& image) {
    return Count(image, greyLine, FrameGrey) > 400;
  };
  const QImage preview = showing("1-preview", previewOn);
  EXPECT_TRUE(previewOn(preview)) << "the in-game map at (10, 10) with its grey frame line";
  std::string settings;
  EXPECT_TRUE(WaitFor(
      [&] {
        settings =
            Trimmed(Output("xdotool search --onlyvisible --name '^Minimap settings$' | "
                           "head -n 1"));
        return !settings.empty();
      },
      30s))
      << "the settings window";

  // Close (the window's default button): both go.
  if (!settings.empty()) {
    Output("xdotool windowactivate --sync " + settings + " key Return");
  }
  EXPECT_TRUE(WaitFor(
      [] {
        return Trimmed(Output("xdotool search --onlyvisible --name '^Minimap settings$'")).empty();
      },
      30s));
  const QImage closed = showing("2-closed", [&](const QImage& image) { return !previewOn(image); });
  EXPECT_FALSE(previewOn(closed)) << "the preview went with the window";

  // Ctrl+Shift+S saves the whole level, the in-game map last.
  Output("xdotool windowactivate --sync " + frame);
  const fs::path map = root.path() / "run" / "Levels" / "Lake" / "textures" / "ingamemap.dds";
  EXPECT_TRUE(desktop::HoldKeysUntil("ctrl+shift+s", [&] { return fs::exists(map); }))
      << "textures/ingamemap.dds";
  EXPECT_EQ(Trimmed(Output("identify -format '%m %w %h' '" + map.string() + "'")), "DDS 512 512");

  const std::optional<int> code = desktop::CloseFrame(*editor, frame);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0);
}

}  // namespace
