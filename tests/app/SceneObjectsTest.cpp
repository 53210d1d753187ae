// The level's objects through the scene: loaded by level initialisation from the fixture game,
// drawn in the frame, saved as level part 3, released with the level, and the edit commands.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "objects/ConquestManager.h"
#include "objects/ObjectManager.h"
#include "objects/render/ObjectRenderer.h"
#include "render/MeshLibrary.h"
#include "render/TextureLibrary.h"
#include "tests/app/LevelTestSupport.h"
#include "tests/objects/GameFixture.h"
#include "tests/objects/ObjectsTestSupport.h"
#include "tests/render/GameDataSupport.h"
#include "tests/support/PseudoRandomBytes.h"

namespace {

namespace fs = std::filesystem;
using game_data::LinesStartingWith;

// A ramp of heights, so that heights above the ground are tested where the ground is not flat.
int RampSample(int x, int z) { return 8000 + 40 * x + 10 * z; }

// Notes the texts of a frame.
class TextNotingScene : public EditorScene {
 public:
  // Grows over every frame drawn, so a test that counts one frame's texts has to clear it just
  // before that frame's Render.
  std::vector<std::string> texts;

 protected:
  // Notes the text and then hands the call on to the base class, so a frame drawn through this
  // scene still draws its texts as usual.
  void DrawOverlayText(const std::string& text, const gfx::Rect& rect, gfx::TextFormat format,
                       std::uint32_t color) override {
    texts.push_back(text);
    EditorScene::DrawOverlayText(text, rect, format, color);
  }
};

// The file a house at (100, y, 100), a rock and an object of a missing template make.
const std::vector<std::string> kLevelObjects = {"rem",
                                                "Object.create house",
                                                "Object.absolutePosition 100/40/100",
                                                "Object.Rotation 0/0/0",
                                                "Object.create Rock",
                                                "Object.absolutePosition 110/40/100",
                                                "Object.Rotation 90/0/0",
                                                "Object.geometry.scale 1/1/2",
                                                "Object.create ghost",
                                                "Object.absolutePosition 120/40/100",
                                                "Object.geometry.color 1/0/0"};

// Fixture for a level in a temporary folder. WriteLevel puts the level's files there, then Start
// writes the settings that name it and loads it; the load reads the files, so anything a test
// changes on disk has to be changed between the two. The loaded objects live in the process-wide
// managers and not in the scene, which is why a test reaches them through Objects() and why
// TearDown has to empty them.
class SceneObjectsTest : public LevelTest {
 protected:
  void TearDown() override {
    // The object manager is the process's: the next test starts without these objects.
    if (scene) scene->Release();
    // Runs whether or not a scene exists, since a test may have reset its own scene by then.
    GetObjectManager().DeleteAll();
  }

  // The editor's settings: the fixture game's folders, levels under "Levels/", the level `open`.
  void WriteSettings(const std::string& open, const std::vector<std::string>& more = {}) {
    // The settings mix forward slashes with the object folder's backslashes, and spell "Levels/"
    // where the folder on disk is "levels". Where the file system tells case apart, the level is
    // found only if the lookup ignores it.
    const std::string game = game_fixture::Folder().string();
    std::vector<std::string> lines = {"editor.path.level $editorPath/Levels/",
                                      "editor.path.object " + game + "\\Objects\\",
                                      "editor.path.standardMesh " + game + "/StandardMesh/",
                                      "editor.path.texture " + game + "/Textures/",
                                      "editor.display.objectMaxDistance 400",
                                      "editor.openLevel " + open};
    // Extra settings go after the defaults, so a line repeated here is read later than the default
    // one.
    lines.insert(lines.end(), more.begin(), more.end());
    folder.WriteCrLf("init.con", lines);
  }
  // A 256-cell level of 1024 world units with its static objects.
  void WriteLevel(const std::string& name, bool config = true) {
    // Without init.con the level cannot be loaded as a level, though its heights, materials and
    // objects are all there. With it, 256 cells span 1024 units, so one cell is 4 units wide.
    if (config) {
      folder.WriteCrLf(
          "levels/" + name + "/init.con",
          {"sky.sunLightDirectionVec 0.2/0.9/-0.4", "game.SetActiveCombatArea 0 0 256 256",
           "GeometryTemplate.create PatchTerrain terrainGeometry", "GeometryTemplate.yScale 0.5",
           "GeometryTemplate.worldSize 1024"});
    }
    // For x and z from 0 to 255 the ramp runs from 8000 to 8000 + 10200 + 2550 = 20750, which fits
    // a 16-bit sample.
    folder.Write("levels/" + name + "/Heightmap.raw", RawHeights(256, RampSample));
    folder.Write("levels/" + name + "/Materialmap.raw", std::vector<std::uint8_t>(256 * 256, 0));
    folder.WriteCrLf("levels/" + name + "/staticObjects.con", kLevelObjects);
  }
  // Writes the settings before the scene is initialised, because InitLevel takes the level to open
  // and the game's folders from them. May be called again in one test after a Release: the new
  // scene then replaces the old one, and `noting` follows it.
  void Start(const std::string& name, const std::vector<std::string>& settings = {}) {
    WriteSettings(name, settings);
    auto made = std::make_unique<TextNotingScene>();
    // Taken before the move, which leaves `made` empty. The scene keeps the ownership.
    noting = made.get();
    made->frame = &frame;
    scene = std::move(made);
    scene->InitLevel(true);
  }
  fs::path LevelFolder(const std::string& name) const { return folder.path() / "levels" / name; }

  ObjectManager& Objects() { return GetObjectManager(); }

  std::unique_ptr<EditorScene> scene;
  // Not owning: it points at the object held by `scene`, and stays null in a test that makes its
  // scene without Start.
  TextNotingScene* noting = nullptr;
};

// Checks the outcome of a load in the managers, the renderer and the libraries, and then its order
// through the log.
TEST_F(SceneObjectsTest, LevelStartReadsTheGamesObjectsThenTheLevelsBeforeItsConfiguration) {
  WriteLevel("Village");
  Start("Village");
  EXPECT_TRUE(ui.shown.empty());
  ASSERT_EQ(scene->objectManager, &GetObjectManager());
  ASSERT_EQ(Objects().staticObjects.size(), 3u);
  // The file says "Rock": template names are held in lower case, so the object meets its template
  // whatever the spelling in the level.
  EXPECT_EQ(Objects().staticObjects[1]->templateName, "rock");
  // The file's colour 1/0/0 becomes opaque red, with the alpha in the top byte.
  EXPECT_EQ(Objects().staticObjects[2]->color, 0xFFFF0000u)
      << "a missing template's object is kept";
  EXPECT_TRUE(Objects().LookupByName("house")->committed);

  ObjectRenderer& renderer = GetObjectRenderer();
  EXPECT_TRUE(renderer.initialised);
  EXPECT_EQ(renderer.teamPreview, 1);
  // The setting of 400 is kept squared, 400 * 400 = 160000, so it has to be compared with squared
  // distances.
  EXPECT_EQ(renderer.viewDistanceSquared, 160000);
  EXPECT_EQ(GetTextureLibrary().baseDirectory, game_fixture::Folder().string() + "/Textures/");
  EXPECT_EQ(GetMeshLibrary().baseDirectory, game_fixture::Folder().string() + "/StandardMesh/");
  EXPECT_NE(GetTextureLibrary().DefaultTexture(), nullptr);
  // The load leaves a backup with the bytes as they were read, before any save can rewrite the
  // file in the editor's own form.
  EXPECT_EQ(TempDir::Read(LevelFolder("Village") / "staticObjects.con.backup"),
            CrLf(kLevelObjects));

  // The game's shaders, geometries and templates come first, since an object looks up its template
  // when it is made. The house is committed at its first object, between "new house" and "new
  // rock", and the terrain's worldSize follows only after the last object.
  EXPECT_TRUE(LogHasInOrder({"shader<-wall", "shader<-bark", "shader<-bark", "geometry<-house_geo",
                             "geometry<-tower_geo", "template<-house", "template<-rock",
                             "object<-new house", "object.commit: house_geo",
                             "geometry.commit: buildings\\house", "object<-new rock",
                             "object<-new ghost", "worldSize=1024", "Initialization complete."}));
}

TEST_F(SceneObjectsTest, FoldersWrittenWithoutATrailingSeparatorHoldTheLevelAndTheGamesFiles) {
  WriteLevel("Village");
  const std::string game = game_fixture::Folder().string();
  // Written here and not through Start, whose settings all end their folders with a separator.
  folder.WriteCrLf(
      "init.con",
      {"editor.path.level $editorPath/Levels", "editor.path.object " + game + "/Objects",
       "editor.path.standardMesh " + game + "/StandardMesh",
       "editor.path.texture " + game + "/Textures", "editor.openLevel Village"});
  scene = NewScene();
  scene->InitLevel(true);
  EXPECT_TRUE(ui.shown.empty()) << "the level opens, not a blank one";
  EXPECT_EQ(scene->isNewLevel, 0);
  EXPECT_EQ(Objects().staticObjects.size(), 3u);
  EXPECT_TRUE(Objects().LookupByName("house")->committed);

  // The process's libraries keep what earlier tests read: libraries of this test's own, on the
  // folders as level initialisation handed them over, read the house and its wall.
  EXPECT_EQ(GetMeshLibrary().baseDirectory, game + "/StandardMesh");
  EXPECT_EQ(GetTextureLibrary().baseDirectory, game + "/Textures");
  // Declared before the mesh library built on it, so that it is also destroyed after it.
  TextureLibrary textures;
  textures.baseDirectory = GetTextureLibrary().baseDirectory;
  MeshLibrary meshes(textures);
  meshes.baseDirectory = GetMeshLibrary().baseDirectory;
  // The shaders have to be known before the mesh is loaded, as they lead from the mesh's materials
  // to its textures.
  meshes.LoadShaders(meshes.baseDirectory);
  const Mesh* house = meshes.GetOrLoadMesh("buildings\\house");
  ASSERT_NE(house, nullptr);
  EXPECT_GT(house->LodCount(), 0);
  // Shows that loading the mesh also brought in its texture, from the other folder without a
  // separator.
  EXPECT_TRUE(textures.IsLoaded("buildings/wall"));
  EXPECT_TRUE(LinesStartingWith(log, "Error : ").empty());
}

// The objects are read before the configuration, so they are already in the manager when the
// missing init.con makes the scene fall back to a blank level. The fallback must not empty the
// manager.
TEST_F(SceneObjectsTest, BlankLevelInPlaceOfAnUnloadableOneKeepsItsObjects) {
  WriteLevel("Broken", false);
  Start("Broken");
  ASSERT_EQ(ui.shown.size(), 1u);
  EXPECT_EQ(scene->isNewLevel, 1);
  EXPECT_EQ(Objects().staticObjects.size(), 3u);
}

TEST_F(SceneObjectsTest, SavingWritesTheStaticObjectsAndReleaseLeavesNone) {
  WriteLevel("Village");
  Start("Village");
  ASSERT_TRUE(scene->SaveLevelPart(static_cast<int>(LevelPart::Objects)));
  // The saved file is not a copy of the one read: each object gets a three-line rem header, "Rock"
  // is written in lower case, and the ghost, which had no rotation line, gets 0/0/0. Scale and
  // colour appear just for the objects whose file lines set them.
  EXPECT_EQ(TempDir::Read(LevelFolder("Village") / "staticObjects.con"),
            CrLf({"rem",
                  "rem ***  ***",
                  "rem",
                  "Object.create house",
                  "Object.absolutePosition 100/40/100",
                  "Object.Rotation 0/0/0",
                  "rem",
                  "rem ***  ***",
                  "rem",
                  "Object.create rock",
                  "Object.absolutePosition 110/40/100",
                  "Object.Rotation 90/0/0",
                  "Object.geometry.scale 1/1/2",
                  "rem",
                  "rem ***  ***",
                  "rem",
                  "Object.create ghost",
                  "Object.absolutePosition 120/40/100",
                  "Object.Rotation 0/0/0",
                  "Object.geometry.color 1/0/0"}));
  EXPECT_TRUE(ui.shown.empty());

  // The selection holds plain pointers to objects owned by staticObjects. If Release emptied the
  // one and not the other, the selection would point at destroyed objects.
  Objects().selection = {Objects().staticObjects[0].get()};
  EXPECT_EQ(scene->Release(), 0);
  EXPECT_TRUE(Objects().staticObjects.empty());
  EXPECT_TRUE(Objects().selection.empty());
  // With the scene gone, TearDown skips its own Release, which would otherwise be a second one.
  scene.reset();
}

TEST_F(SceneObjectsTest, UnreadableObjectsFileIsKeptAndTheSaveSaysWhy) {
  WriteLevel("Village");
  // The file has to go first: create_symlink throws if the name is already taken.
  fs::remove(LevelFolder("Village") / "staticObjects.con");
  // A link to a target that does not exist: the name is in the folder, but opening it fails. That
  // differs from a level which simply has no objects file.
  fs::create_symlink(LevelFolder("Village") / "nowhere.con",
                     LevelFolder("Village") / "staticObjects.con");
  Start("Village");
  ASSERT_EQ(ui.shown.size(), 1u) << "said at the load";
  EXPECT_EQ(ui.shown[0].caption, "Warning");
  EXPECT_NE(ui.shown[0].text.find("staticObjects.con\" cannot be read"), std::string::npos)
      << ui.shown[0].text;
  ui.shown.clear();
  // The objects in memory do not stand for the file's contents, as it was never read, so saving
  // them over it would lose those contents.
  EXPECT_FALSE(scene->SaveLevelPart(static_cast<int>(LevelPart::Objects)));
  ASSERT_EQ(ui.shown.size(), 1u);
  EXPECT_EQ(ui.shown[0].caption, "Error");
  EXPECT_NE(ui.shown[0].text.find("could not be read"), std::string::npos) << ui.shown[0].text;
  // is_symlink looks at the link and not at its target, so a save that put an ordinary file in its
  // place would be caught here.
  EXPECT_TRUE(fs::is_symlink(LevelFolder("Village") / "staticObjects.con"));
}

struct UnreadObjectsCase {
  // Also the test's name, so it has to be unique among the cases and made of characters that an
  // identifier may have.
  const char* title;
  const char* file;  // in the level folder
  // A string with its own length and not a C string, since UTF-16 text holds zero bytes.
  std::string bytes;
};

// GoogleTest finds this by argument-dependent lookup. Without it a failure would print the case as
// raw object bytes.
void PrintTo(const UnreadObjectsCase& c, std::ostream* os) { *os << c.title; }

// An objects file the readers cannot use is said at the load, in a box that names it, and is
// then left as it is, its backup too, by every save, while the rest of the level loads and saves.
class UnreadObjectsFileTest : public SceneObjectsTest,
                              public testing::WithParamInterface<UnreadObjectsCase> {};

TEST_P(UnreadObjectsFileTest, IsSaidAtTheLoadAndNeitherItNorItsBackupIsReplaced) {
  const UnreadObjectsCase& c = GetParam();
  WriteLevel("Village");
  // Replaces the good static objects file that WriteLevel made, or adds the spawns file beside it,
  // in which case the static objects still load.
  folder.Write("levels/Village/" + std::string(c.file), c.bytes);
  const std::string backupName = "levels/Village/" + std::string(c.file) + ".backup";
  // Has to exist before the load, because loading a readable file writes its backup. A load that
  // did so here would replace the last good copy with the unreadable bytes.
  folder.Write(backupName, "the last copy that can be read");
  const fs::path file = LevelFolder("Village") / c.file;

  Start("Village");
  ASSERT_EQ(ui.shown.size(), 1u);
  EXPECT_EQ(ui.shown[0].caption, "Warning");
  EXPECT_EQ(ui.shown[0].icon, MessageIcon::Warning);
  // The case's path may have a folder in it, while the boxes are searched for the bare file name.
  const std::string fileName = fs::path(c.file).filename().string();
  EXPECT_NE(ui.shown[0].text.find(fileName + "\" cannot be read"), std::string::npos)
      << ui.shown[0].text;
  EXPECT_FALSE(LinesStartingWith(log, "Error : ").empty());
  EXPECT_EQ(TempDir::Read(folder.path() / backupName), "the last copy that can be read");
  EXPECT_EQ(scene->isNamed, 1) << "the level itself loads";

  ui.shown.clear();
  // Gives the save something to write, so the file is not left alone merely because there were no
  // objects.
  Objects().staticObjects.push_back(std::make_unique<ObjectInstance>());  // placed since
  // One refused part makes the whole save report failure, and it does so in a single box.
  EXPECT_FALSE(scene->SaveAll(false));
  ASSERT_EQ(ui.shown.size(), 1u);
  EXPECT_EQ(ui.shown[0].caption, "Error");
  EXPECT_NE(ui.shown[0].text.find(fileName), std::string::npos) << ui.shown[0].text;
  EXPECT_EQ(TempDir::Read(file), c.bytes);
  EXPECT_TRUE(fs::exists(LevelFolder("Village") / "Heightmap.raw"));

  // Opening the level again keeps the backup too.
  scene->Release();
  // Empties the manager as TearDown does between tests, so that the second load starts like the
  // first.
  GetObjectManager().DeleteAll();
  ui.shown.clear();
  Start("Village");
  EXPECT_EQ(ui.shown.size(), 1u);
  EXPECT_EQ(TempDir::Read(file), c.bytes);
  EXPECT_EQ(TempDir::Read(folder.path() / backupName), "the last copy that can be read");
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnreadObjectsFileTest,
    testing::Values(UnreadObjectsCase{"StaticObjectsInUtf16", "staticObjects.con",
                                      Utf16(CrLf(kLevelObjects))},
                    UnreadObjectsCase{"StaticObjectsOfRandomBytes", "staticObjects.con",
                                      PseudoRandomBytes(12345, 600)},
                    UnreadObjectsCase{"ObjectSpawnsInUtf16", "conquest/ObjectSpawns.con",
                                      Utf16(CrLf({"Object.create spawner", "Object.setTeam 1"}))}),
    [](const testing::TestParamInfo<UnreadObjectsCase>& info) {
      return std::string(info.param.title);
    });

TEST_F(SceneObjectsTest, LoneCrLineEndsReadAsLineEnds) {
  WriteLevel("Village");
  std::string text;
  // No "\n" anywhere: a reader that split lines only there would see one long line beginning with
  // "rem", take it for a comment and load no objects.
  for (const std::string& line : kLevelObjects) text += line + "\r";
  folder.Write("levels/Village/staticObjects.con", text);
  Start("Village");
  EXPECT_TRUE(ui.shown.empty());
  ASSERT_EQ(Objects().staticObjects.size(), 3u);
  EXPECT_EQ(Objects().staticObjects[1]->templateName, "rock");
  // The scale is the rock's last line, so its value shows that the lines after the create line
  // were split as well.
  EXPECT_FLOAT_EQ(Objects().staticObjects[1]->scale.z, 2.0f);
  ASSERT_TRUE(scene->SaveLevelPart(static_cast<int>(LevelPart::Objects)));
  const std::string saved = TempDir::Read(LevelFolder("Village") / "staticObjects.con");
  // Whatever line ends were read, the save writes CR LF.
  EXPECT_NE(saved.find("Object.create rock\r\nObject.absolutePosition 110/40/100\r\n"),
            std::string::npos)
      << saved;
}

TEST_F(SceneObjectsTest, FrameDrawsTheObjectsLitAndTheSelectionsVeil) {
  WriteLevel("Village");
  Start("Village");
  engine.SetScene(scene.get());
  // 40 units in front of the row of objects and 20 above it, well within the view distance of 400.
  scene->cameraPos = {100, 60, 60};
  Objects().selection = {Objects().staticObjects[1].get()};
  scene->Update(0);
  // Cleared after Update, so that only the draws of this Render are looked at.
  recording->ClearRecords();
  scene->Render();

  std::vector<gfx::RecordedDraw> lit, veil;
  for (const gfx::RecordedDraw& draw : recording->Draws()) {
    // The vertex format tells the object meshes from the frame's other draws. Among them, lighting
    // separates the objects themselves from the veil, which is drawn unlit.
    if (draw.state.vertexFormat != static_cast<gfx::VertexFormat>(kMeshFvf)) continue;
    (draw.state.render.lighting ? lit : veil).push_back(draw);
  }
  ASSERT_EQ(lit.size(), 4u) << "the house's two submeshes, the rock's and the ghost's cubes";
  ASSERT_EQ(veil.size(), 1u) << "the selected rock";
  const gfx::DrawState& state = lit[0].state;
  EXPECT_TRUE(state.lightEnabled);
  EXPECT_EQ(state.light.diffuse, (gfx::ColorValue{0.6f, 0.6f, 0.6f, 0.0f}));
  EXPECT_EQ(state.light.ambient, (gfx::ColorValue{0.4f, 0.4f, 0.4f, 0.0f}));
  EXPECT_EQ(state.light.specular, (gfx::ColorValue{1.0f, 1.0f, 1.0f, 0.0f}));
  // The level's sunLightDirectionVec 0.2/0.9/-0.4 with its signs turned: the setting points
  // towards the sun, the light's direction points the way the light travels.
  EXPECT_EQ(state.light.direction, (math::Vec3{-0.2f, -0.9f, 0.4f}));
  EXPECT_EQ(state.material.ambient, (gfx::ColorValue{1.0f, 1.0f, 1.0f, 1.0f}));
  EXPECT_EQ(state.view, scene->viewMatrix);
  // The top byte is the alpha: 0x33 is 51 of 255, a fifth, so the rock still shows through its
  // veil.
  EXPECT_EQ(veil[0].state.render.textureFactor, 0x33FFEE00u);
  EXPECT_FALSE(GetDevices()->device->GetRenderStates().lighting) << "off after the objects";
  EXPECT_TRUE(GetDevices()->device->Errors().empty());

  // Hidden objects are not drawn; Object mode counts the static objects.
  scene->showObjects = 0;
  scene->editMode = EditMode::Object;
  recording->ClearRecords();
  // Leaves out the texts of the frame drawn above, so that the count below is that of one frame.
  noting->texts.clear();
  scene->Render();
  for (const gfx::RecordedDraw& draw : recording->Draws()) {
    EXPECT_NE(draw.state.vertexFormat, static_cast<gfx::VertexFormat>(kMeshFvf));
  }
  // The count is drawn twice in a frame, hence two equal texts. It stays 3 although the objects
  // are hidden: it counts the objects in the level, not those drawn.
  EXPECT_EQ(std::count(noting->texts.begin(), noting->texts.end(), "Statics count : 3"), 2);
}

TEST_F(SceneObjectsTest, DeviceResetMakesTheObjectBuffersAgain) {
  WriteLevel("Village");
  Start("Village");
  engine.SetScene(scene.get());
  scene->cameraPos = {100, 60, 60};
  // The order matters: the buffers are given up before the device is reset and made again after
  // it.
  scene->InvalidateDeviceObjects();
  EXPECT_FALSE(GetObjectRenderer().Meshes().HasDeviceObjects());
  ASSERT_TRUE(GetDevices()->device->Reset(engine.GetPresentParameters()).ok());
  scene->RestoreDeviceObjects();
  EXPECT_TRUE(GetObjectRenderer().Meshes().HasDeviceObjects());
  // The new buffer holds nothing, so writing has to start at its beginning and not where the old
  // buffer's writing stopped.
  EXPECT_EQ(GetObjectRenderer().Meshes().vertexWritePosition, 0);
  scene->Update(0);
  scene->Render();
  EXPECT_TRUE(GetDevices()->device->Errors().empty());
}

TEST_F(SceneObjectsTest, DeleteMarksTheLevelAndCloneKeepsTheHeightAboveTheGround) {
  WriteLevel("Village");
  Start("Village");
  ConquestManager& conquest = GetConquestManager();
  // Clears the process-wide conquest lists when the test's scope is left, also when a failed
  // ASSERT returns early. TearDown empties just the object manager, so without this the points and
  // spawners would reach the next test.
  struct Cleared {
    ConquestManager& conquest;
    ~Cleared() { conquest.ClearConquest(); }
  } cleared{conquest};
  InstanceList& points = conquest.controlPoints;
  InstanceList& spawners = conquest.objectSpawners;
  points.push_back(std::make_unique<ObjectInstance>());
  points.back()->isControlPoint = true;
  spawners.push_back(std::make_unique<ObjectInstance>());
  spawners.back()->isObjectSpawner = true;
  spawners.back()->position = {50, 90, 50};
  spawners.back()->osId = 7;

  // Plain pointers stay good while cloning makes the list grow, since growing moves the
  // unique_ptrs and not the objects they own.
  ObjectInstance* house = Objects().staticObjects[0].get();
  ObjectInstance* ghost = Objects().staticObjects[2].get();
  // The kinds are mixed on purpose of order: the control point sits between two objects that can
  // be cloned, so skipping it must not disturb the clones after it.
  Objects().selection = {house, points[0].get(), spawners[0].get(), ghost};
  scene->dirty = 0;
  scene->CloneSelection();
  EXPECT_EQ(scene->dirty, 1);
  ASSERT_EQ(Objects().staticObjects.size(), 5u);
  ASSERT_EQ(spawners.size(), 2u) << "a spawner's clone is a spawner";
  EXPECT_EQ(points.size(), 1u) << "control points are not cloned";
  const ObjectInstance& houseClone = *Objects().staticObjects[3];
  const ObjectInstance& ghostClone = *Objects().staticObjects[4];
  EXPECT_EQ(Objects().selection,
            (std::vector<ObjectInstance*>{Objects().staticObjects[3].get(), spawners[1].get(),
                                          Objects().staticObjects[4].get()}))
      << "the clones, in order, are the new selection";
  EXPECT_EQ(houseClone.templateName, "house");
  // A clone is set 5 units further along x and z, so 100 becomes 105.
  EXPECT_FLOAT_EQ(houseClone.position.x, 105.0f);
  EXPECT_FLOAT_EQ(houseClone.position.z, 105.0f);
  // Cells per world unit, 0.25: the house stands at cell 25 and its clone at 26.25, between two
  // samples.
  const float k = 256.0f / 1024.0f;
  const Heightmap& ground = scene->heightmap;
  // The ramp is 1.25 * 40 + 1.25 * 10 = 62.5 samples higher at the clone, so a y copied as 40
  // would sink it a little. What has to match is each one's height above the ground beneath it.
  EXPECT_NEAR(houseClone.position.y - ground.HeightAt(105 * k, 105 * k),
              40.0f - ground.HeightAt(100 * k, 100 * k), 1e-3f);
  EXPECT_EQ(ghostClone.templateName, "ghost");
  // The original ghost is red, so 0 shows that the colour was left behind and not that there was
  // none to copy.
  EXPECT_EQ(ghostClone.color, 0u) << "a clone has no colour";
  EXPECT_TRUE(spawners[1]->isObjectSpawner);
  EXPECT_EQ(spawners[1]->osId, 7);
  EXPECT_FLOAT_EQ(spawners[1]->position.x, 55.0f);

  // Only control points and soldier spawns selected: nothing is cloned, nothing marked.
  Objects().selection = {points[0].get()};
  scene->dirty = 0;
  scene->CloneSelection();
  // The selection is replaced by the list of clones even when that list is empty.
  EXPECT_TRUE(Objects().selection.empty());
  EXPECT_EQ(scene->dirty, 0);

  // The original house and its clone: of the five static objects, three are left.
  Objects().selection = {Objects().staticObjects[0].get(), Objects().staticObjects[3].get()};
  scene->DeleteSelection();
  EXPECT_EQ(scene->dirty, 1);
  EXPECT_EQ(Objects().staticObjects.size(), 3u);
  EXPECT_TRUE(Objects().selection.empty());
}

TEST_F(SceneObjectsTest, TeamPreviewSwapsAndRebuildsTheSpawnersCollision) {
  WriteLevel("Village");
  Start("Village");
  ConquestManager& conquest = GetConquestManager();
  struct Cleared {
    ConquestManager& conquest;
    ~Cleared() { conquest.ClearConquest(); }
  } cleared{conquest};
  auto spawnerTemplate = std::make_unique<ObjectSpawnerTemplate>();
  spawnerTemplate->team1Template = "house";  // 6 high
  spawnerTemplate->team2Template = "rock";   // the cube, 1 high
  conquest.objectSpawnerTemplates["tanks"] = std::move(spawnerTemplate);
  conquest.objectSpawners.push_back(std::make_unique<ObjectInstance>());
  // An empty entry among the spawners: the walk that rebuilds their collision has to step over it.
  conquest.objectSpawners.push_back(nullptr);
  // Refers to the object and not to the list's entry, so it stays good if the list is reallocated.
  ObjectInstance& spawner = *conquest.objectSpawners[0];
  spawner.isObjectSpawner = true;
  spawner.templateName = "tanks";
  // The bounds come from the template of the team being previewed. A loaded level starts with team
  // 1, so this first gives the house's height of 6.
  spawner.UpdateCollision();
  ASSERT_FLOAT_EQ(spawner.boundsMax.y, 6.0f);

  scene->ToggleTeamPreview();
  EXPECT_EQ(GetObjectRenderer().teamPreview, 2);
  // Bounds are stored and not worked out at each use, so the toggle has to rebuild them. Otherwise
  // the spawner would be drawn as the rock and still be picked by the house's box.
  EXPECT_FLOAT_EQ(spawner.boundsMax.y, 1.0f) << "picked as the object now shown";
  scene->ToggleTeamPreview();
  EXPECT_EQ(GetObjectRenderer().teamPreview, 1);
  EXPECT_FLOAT_EQ(spawner.boundsMax.y, 6.0f);
  EXPECT_EQ(scene->dirty, 0) << "a preview is no change of the level";
}

}  // namespace
