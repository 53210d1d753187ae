// The colour-source editors as a person uses them: on a level with one blank colour tile, F2 and
// E open the root's editor; its child button opens the layer selection, where a double-click on
// "Noise selector" replaces the "(Default)" colour; Edit opens the noise layer's editor, whose
// upper threshold goes to 0 (white everywhere); OK twice; a stroke on the 2D map and Ctrl+S save
// a tile painted grey, not sand, where the brush went. And an editor moved by the user comes back
// where it stood each time a window it opened closes. Needs the display label (a virtual
// display).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QLayout>
#include <QListWidget>

#include "layers/LayerFile.h"
#include "layers/LayerKinds.h"
#include "layers/ShadowLayer.h"
#include "layers/dialogs/LayerDialogHost.h"
#include "layers/dialogs/LayerEditorDialogs.h"
#include "layers/dialogs/LayerSelectionDialog.h"
#include "platform/image/DdsFile.h"
#include "platform/image/Dxt1.h"
#include "tests/app/frame/Desktop.h"
#include "tests/app/frame/DesktopLevel.h"
#include "tests/app/frame/DesktopScreen.h"
#include "tests/support/RawHeights.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using desktop::Child;
using desktop::ClickAt;
using desktop::HoldKeys;
using desktop::Output;
using desktop::ScreenRect;
using desktop::StartEditor;
using desktop::StartWindowManager;
using desktop::ViewOnScreen;
using desktop::WaitFor;
using desktop::WaitForMaximisedFrame;
using desktop::WaitForWindow;
using desktop::WindowOnScreen;

constexpr int kTileWidth = 1024;

// The layer windows built in this process, on the same display with the same fonts and style as
// the editor builds them, tell where their controls lie; none of them goes on the screen.
class ModelHost final : public LayerDialogHost {
 public:
  QWidget* DialogOwner() override { return nullptr; }
  TerrainLink Terrain() override { return {}; }
  void ToolWindowClosed() override {}
};

// Laid out as when it is shown, but never put on the screen.
void LayOut(QDialog& dialog) {
  if (dialog.isVisible()) return;
  dialog.setAttribute(Qt::WA_DontShowOnScreen);
  dialog.show();
  QCoreApplication::processEvents();
}

// The centre of control `id` in its window's client area.
QPoint Centre(QDialog& dialog, int id) {
  LayOut(dialog);
  QWidget* control = dialog.findChild<QWidget*>(QString::number(id));
  EXPECT_NE(control, nullptr) << id;
  return control == nullptr ? QPoint() : control->mapTo(&dialog, control->rect().center());
}

// The centre of row `row` of the list `id`.
QPoint RowCentre(QDialog& dialog, int id, int row) {
  LayOut(dialog);
  auto* list = dialog.findChild<QListWidget*>(QString::number(id));
  EXPECT_NE(list, nullptr);
  if (list == nullptr) return {};
  return list->viewport()->mapTo(&dialog, list->visualItemRect(list->item(row)).center());
}

// The window titled `title` once it is on the screen, and where a point of its client area is.
struct OnScreen {
  std::string window;
  ScreenRect rect;
  int X(const QPoint& p) const { return rect.x + p.x(); }
  int Y(const QPoint& p) const { return rect.y + p.y(); }
};

// The window is raised and given the focus first: the window manager may map a new window below
// the active one, where a click would land on the frame instead. Its place is read once it has
// stopped moving.
std::optional<OnScreen> Window(const std::string& title) {
  const std::string window = WaitForWindow(title, 30s);
  if (window.empty()) return std::nullopt;
  Output("xdotool windowactivate --sync " + window);
  std::optional<ScreenRect> rect;
  WaitFor(
      [&] {
        std::this_thread::sleep_for(300ms);
        const std::optional<ScreenRect> now = WindowOnScreen(window);
        const bool settled = now && rect && now->x == rect->x && now->y == rect->y &&
                             now->width == rect->width && now->height == rect->height;
        rect = now;
        return settled;
      },
      30s);
  if (!rect) return std::nullopt;
  return OnScreen{window, *rect};
}

// What a click does shows as a window opening or closing, which the caller waits for.
void Click(const OnScreen& on, const QPoint& p) { ClickAt(on.X(p), on.Y(p)); }

// A screenshot kept in the build folder, to be looked at.
QImage Screenshot(const std::string& name) {
  return desktop::TakeScreenshot(std::string(MORVANTA_SCREENSHOT_DIR) + "/editor-layers-" + name +
                                 ".png");
}

// Whether the map shows the grey of the noise selector's white child, lit, around `at` on the
// blank tile's black (the red of the pointer's cross has no green).
bool GreyAround(const QImage& image, desktop::ScreenPoint at) {
  return desktop::PixelsIn(image, {at.x - 4, at.y - 4, at.x + 5, at.y + 5}, [](const QColor& c) {
           return c.green() > 20 && std::abs(c.red() - c.green()) <= 24 &&
                  std::abs(c.blue() - c.green()) <= 24;
         }) >= 3;
}

using desktop::TileTexels;

TEST(EditorLayersTest, ANoiseSelectorChosenInTheEditorsPaintsTheTerrain) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (the display label)";

  TempDir root;
  const fs::path work = root.path() / "run";
  const fs::path config = root.path() / "config";
  fs::create_directories(config);
  const fs::path tile = desktop::WriteFlatTileLevel(root, "Sand");
  const std::string blank = TempDir::Read(tile);

  // Where the controls lie, from the same windows built here.
  ModelHost host;
  ShadowLayer modelRoot{TerrainLink{}};
  auto sand = std::make_unique<PlainColorLayer>();
  sand->name = "(Default)";
  modelRoot.child1 = std::move(sand);
  ShadowRootLayerDialog rootModel(modelRoot, host);
  rootModel.SetLayer();
  std::unique_ptr<Layer> modelNoise = MakeNewLayer("noise", {});
  NoiseLayerDialog noiseModel(dynamic_cast<NoiseSelectorLayer&>(*modelNoise), &modelRoot, host);
  noiseModel.SetLayer();
  LayerSelectionDialog selectionModel(modelRoot, modelRoot.child1, host);

  std::optional<Child> windowManager;
  ASSERT_TRUE(StartWindowManager(windowManager)) << "openbox did not start";
  std::optional<Child> editor;
  const std::string window = desktop::StartEditorOnFrame(editor, MORVANTA_EXECUTABLE, work, config);
  ASSERT_FALSE(window.empty())
      << "no maximised editor window appeared, or the splash stayed over it";
  const std::optional<ScreenRect> view = ViewOnScreen();
  ASSERT_TRUE(view.has_value()) << "the view's window was not found";

  // Texture mode, then E: the root's editor.
  desktop::MoveTo({view->x + view->width - 60, view->y + 40});
  HoldKeys("F2");
  ASSERT_TRUE(desktop::WaitForViewPasses(work)) << "the view read no keys";
  HoldKeys("e");
  std::optional<OnScreen> rootEditor = Window("Shadow root layer");
  ASSERT_TRUE(rootEditor.has_value()) << "E did not open the root's editor";
  Screenshot("0-root");

  // The child button: the layer selection; a double-click on "Noise selector".
  Click(*rootEditor, Centre(rootModel, 1046));
  const std::optional<OnScreen> selection = Window("Layer selection");
  Screenshot("1-selection");
  ASSERT_TRUE(selection.has_value()) << "the child button did not open the layer selection";
  const QPoint noiseRow = RowCentre(selectionModel, 1038, 2);
  Output("xdotool mousemove --sync " + std::to_string(selection->X(noiseRow)) + " " +
         std::to_string(selection->Y(noiseRow)) + " click --repeat 2 --delay 120 1");
  ASSERT_TRUE(WaitFor([] { return WaitForWindow("Layer selection", 100ms).empty(); }, 30s))
      << "the double-click did not choose";

  // Edit: the noise layer's editor; its upper threshold to 0.
  rootEditor = Window("Shadow root layer");
  ASSERT_TRUE(rootEditor.has_value()) << "the root's editor did not come back";
  Click(*rootEditor, Centre(rootModel, 1048));
  const std::optional<OnScreen> noiseEditor = Window("Noise layer");
  ASSERT_TRUE(noiseEditor.has_value()) << "Edit did not open the noise layer's editor";
  Click(*noiseEditor, Centre(noiseModel, 1059));
  HoldKeys("Home");
  Screenshot("2-noise");

  // OK twice: the noise layer's editor, then the root's.
  Click(*noiseEditor, Centre(noiseModel, 1));
  rootEditor = Window("Shadow root layer");
  ASSERT_TRUE(rootEditor.has_value()) << "OK did not bring the root's editor back";
  Click(*rootEditor, Centre(rootModel, 1));
  ASSERT_TRUE(WaitFor([] { return WaitForWindow("Shadow root layer", 100ms).empty(); }, 30s))
      << "OK did not close the root's editor";

  // A stroke on the 2D map of the colour tiles, then Ctrl+S: map pixels (100, 200) to (110, 200)
  // are texels (200, 400) to (220, 400).
  // The map shows once the view has read Tab; the pointer rests over the sky, off the map. The
  // button is held at each end of the stroke until the paint shows there.
  Output("xdotool windowactivate --sync " + window);
  desktop::MoveTo({view->x + view->width - 60, view->y + 40});
  HoldKeys("Tab");
  ASSERT_TRUE(desktop::WaitForViewPasses(work)) << "the view read no keys";
  const desktop::ScreenPoint from = desktop::OnMap(view->x, view->y, 100, 200);
  const desktop::ScreenPoint to = desktop::OnMap(view->x, view->y, 110, 200);
  ASSERT_TRUE(desktop::DragAt(
      from, to, [&] { return GreyAround(Screenshot("3-stroke-start"), from); },
      [&] { return GreyAround(Screenshot("3-stroke-end"), to); }))
      << "the stroke painted nothing on the map";
  ASSERT_TRUE(desktop::HoldKeysUntil("ctrl+s", [&] {
    return desktop::RewrittenDifferently(tile, blank);
  })) << "Ctrl+S wrote no painted tile";

  // The tile differs from black only where the brush went, and there in a grey (the white child
  // of the new noise selector, lit), not in the sand of the "(Default)" colour.
  const image::Bitmap texels = TileTexels(tile);
  ASSERT_EQ(texels.width, kTileWidth);
  int painted = 0;
  for (int y = 0; y < kTileWidth; ++y) {
    for (int x = 0; x < kTileWidth; ++x) {
      const std::uint32_t texel = texels.At(x, y);
      if ((texel & 0x00FFFFFFu) == 0) continue;
      ++painted;
      ASSERT_TRUE(x >= 192 && x <= 228 && y >= 392 && y <= 408) << "painted at " << x << "," << y;
      const int r = (texel >> 16) & 0xFF, g = (texel >> 8) & 0xFF, b = texel & 0xFF;
      ASSERT_LE(std::abs(r - b), 16)
          << "not grey at " << x << "," << y << ": " << std::hex << texel;
      ASSERT_LE(std::abs(r - g), 16)
          << "not grey at " << x << "," << y << ": " << std::hex << texel;
    }
  }
  EXPECT_GT(painted, 100);
  Screenshot("4-painted");

  const std::optional<int> code = desktop::CloseFrameWithoutSaving(*editor, window);
  ASSERT_TRUE(code.has_value()) << "the editor did not end after its window was closed";
  EXPECT_EQ(*code, 0);
  const std::string log = TempDir::Read(work / "Morvanta-Log.txt");
  EXPECT_EQ(log.find("FATAL"), std::string::npos) << log;
}

TEST(EditorLayersTest, ALayerEditorComesBackWhereItWas) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (the display label)";

  TempDir root;
  const fs::path work = root.path() / "run";
  const fs::path config = root.path() / "config";
  fs::create_directories(work);
  fs::create_directories(config);

  // Where the root's buttons lie, from the same window built here.
  ModelHost host;
  ShadowLayer modelRoot{TerrainLink{}};
  auto sand = std::make_unique<PlainColorLayer>();
  sand->name = "(Default)";
  modelRoot.child1 = std::move(sand);
  ShadowRootLayerDialog rootModel(modelRoot, host);
  rootModel.SetLayer();

  std::optional<Child> windowManager;
  ASSERT_TRUE(StartWindowManager(windowManager)) << "openbox did not start";
  std::optional<Child> editor;
  const std::string window = desktop::StartEditorOnFrame(editor, MORVANTA_EXECUTABLE, work, config);
  ASSERT_FALSE(window.empty())
      << "no maximised editor window appeared, or the splash stayed over it";

  // The root's editor on the blank level, moved off the middle as a person moves it away from
  // what they look at. E opens it in Texture mode only: it is pressed once the view has read F2.
  const std::optional<ScreenRect> view = ViewOnScreen();
  ASSERT_TRUE(view.has_value()) << "the view's window was not found";
  desktop::MoveTo({view->x + view->width - 60, view->y + 40});
  HoldKeys("F2");
  ASSERT_TRUE(desktop::WaitForViewPasses(work)) << "the view read no keys";
  HoldKeys("e");
  std::optional<OnScreen> rootEditor = Window("Shadow root layer");
  ASSERT_TRUE(rootEditor.has_value()) << "E did not open the root's editor";
  Output("xdotool windowmove --sync " + rootEditor->window + " 150 120");
  rootEditor = Window("Shadow root layer");
  ASSERT_TRUE(rootEditor.has_value());
  const ScreenRect placed = rootEditor->rect;
  ASSERT_LT(placed.x, 300) << "the window was not moved";
  ASSERT_LT(placed.y, 300) << "the window was not moved";

  // The editor hides while the layer selection (its child button) or the colour chooser of the
  // "(Default)" colour (its Edit button) is open, and each time Esc closes that one it comes back
  // where it stood.
  for (int round = 0; round < 3; ++round) {
    const bool chooser = round == 2;
    const std::string title = chooser ? "Select Color" : "Layer selection";
    SCOPED_TRACE(title + " " + std::to_string(round));
    Click(*rootEditor, Centre(rootModel, chooser ? 1048 : 1046));
    ASSERT_TRUE(Window(title).has_value()) << "the root's editor did not open it";
    HoldKeys("Escape");
    ASSERT_TRUE(WaitFor([&] { return WaitForWindow(title, 100ms).empty(); }, 30s))
        << "Esc did not close it";
    rootEditor = Window("Shadow root layer");
    ASSERT_TRUE(rootEditor.has_value()) << "the root's editor did not come back";
    EXPECT_EQ(rootEditor->rect.x, placed.x);
    EXPECT_EQ(rootEditor->rect.y, placed.y);
    EXPECT_EQ(rootEditor->rect.width, placed.width);
    EXPECT_EQ(rootEditor->rect.height, placed.height);
  }
  Screenshot("4-back");

  Click(*rootEditor, Centre(rootModel, 1));
  ASSERT_TRUE(WaitFor([] { return WaitForWindow("Shadow root layer", 100ms).empty(); }, 30s))
      << "OK did not close the root's editor";
  const std::optional<int> code = desktop::CloseFrameDiscarding(*editor, window);
  if (!code) Screenshot("5-not-ended");
  ASSERT_TRUE(code.has_value()) << "the editor did not end after its window was closed; its log:\n"
                                << TempDir::Read(work / "Morvanta-Log.txt");
  EXPECT_EQ(*code, 0);
}

}  // namespace

// The model windows need an application; without a display the test skips.
int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
