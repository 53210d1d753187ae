// Level initialisation: the edited scene becomes a level ready for editing, loaded from its
// folder or created blank, under a progress window.

#include <string>
#include <vector>

#include "app/EditorScene.h"
#include "app/ProgressWindow.h"
#include "app/Ui.h"
#include "config/UserPrompt.h"
#include "objects/ConquestManager.h"
#include "objects/ObjectManager.h"
#include "objects/render/ObjectRenderer.h"
#include "platform/system/Log.h"
#include "platform/system/Path.h"
#include "render/MeshLibrary.h"
#include "render/TextureLibrary.h"
#include "terrain/MapGrid.h"

namespace {

constexpr char kSettingsScript[] = "init.con";
constexpr int kBlankLevelSize = 512;
constexpr float kNewLevelYScale = 0.6f;
constexpr float kNewLevelWaterLevel = 10.0f;
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kCameraAboveGround = 20.0f;
constexpr int kTileSlots = TerrainColorTexture::kSlotsPerSide;

constexpr char kBlankAtStartup[] =
    "Could not load level in config.\n\nMorvanta will load a blank level instead.";
constexpr char kBlankAtOpen[] =
    "Could not load the level.\n\nMorvanta will load a blank level instead.";

// The settings' questions go through the editor's message boxes, and "!prompt" through its
// Directories dialog, which opens once the splash has gone and edits the settings being read.
class SettingsPrompt final : public UserPrompt {
 public:
  void ShowMessage(std::string_view caption, std::string_view text) override {
    Message message;
    message.caption = std::string(caption);
    message.text = std::string(text);
    GetUi().ShowMessage(message);
  }
  void AskForFolders(EditorConfig& config) override { GetUi().AskForFolders(config); }
};

SettingsPrompt& TheSettingsPrompt() {
  static SettingsPrompt prompt;
  return prompt;
}

// Why a level that is to be loaded must be replaced by a blank one, naming the file at fault, or
// empty when it can be loaded: its configuration, a usable world size and a heightmap with
// samples are needed to draw and pick it.
std::string Unloadable(bool configRead, const LevelConfig& config, const std::string& levelPath) {
  const std::string configPath = levelPath + "init.con";
  if (!configRead) {
    if (!config.Refusal().empty()) return config.Refusal();
    return sys::Quoted(configPath) +
           (sys::IsFile(configPath) ? " cannot be read" : " does not exist");
  }
  if (config.worldSize <= 0) {
    return sys::Quoted(configPath) + " gives the level a world size of " +
           std::to_string(config.worldSize);
  }
  auto heightmap = ReadRawMap(levelPath + "Heightmap.raw", 2);
  if (!heightmap) return heightmap.reason();
  return {};
}

// A reason as the sentence of a message: capitalised, with its full stop.
std::string Sentence(std::string reason) {
  if (!reason.empty() && reason[0] >= 'a' && reason[0] <= 'z') {
    reason[0] = static_cast<char>(reason[0] - 'a' + 'A');
  }
  if (reason.empty() || reason.back() != '.') reason += '.';
  return reason;
}

// The first tile and the tiles per side of a new level's colour texture, by its texture mode;
// no tiles for an unknown mode.
struct NewTiles {
  int offset = 0;
  int count = 0;
};
NewTiles NewLevelTiles(int size, NewTextureMode mode) {
  const int blocks = size / kMapBlock;
  switch (mode) {
    case NewTextureMode::Full:
      return {0, blocks};
    case NewTextureMode::LargeIsland:
      return {blocks / 4, blocks / 2};
    case NewTextureMode::SmallIsland:
      return {blocks * 3 / 8, blocks / 4};
  }
  return {};
}

// The in-game map's links, resources, noise and settings; every level starts with the same
// settings.
void InitMinimap(EditorScene& scene, gfx::Device* device) {
  MinimapGenerator& minimap = scene.minimap;
  minimap.sprite = scene.sprite.get();
  minimap.heightmap = &scene.heightmap;
  minimap.materialMap = &scene.materialMap;
  minimap.terrainRenderer = &scene.terrainRenderer;
  minimap.sunDirection = &scene.levelConfig.sunDirection;
  minimap.hasStaticObjects = [] { return !GetObjectManager().staticObjects.empty(); };
  minimap.drawStaticObjects = [] { GetObjectRenderer().DrawObjectsForMinimap(); };
  minimap.waterColor1 = 0xFF202415u;
  minimap.waterColor2 = 0xFF354052u;
  minimap.outOfBoundColor = 0xFF330000u;
  if (sys::Status made = minimap.CreateResources(device); !made) {
    GetLog().Line("No in-game map : ", made.reason());
  }
  minimap.noise.size = 512;
  minimap.noise.octaveCount = 8;
  minimap.noise.firstOctave = 1;
  minimap.noise.interpolation = static_cast<int>(NoiseInterpolation::Linear);
  minimap.noise.seed = 1;
  minimap.noise.Generate();
  const LevelConfig& config = scene.levelConfig;
  minimap.waterLevel = config.waterLevel;
  minimap.worldSize = config.worldSize;
  minimap.combatX0 = config.combatMinX;
  minimap.combatZ0 = config.combatMinZ;
  minimap.combatX1 = config.combatMaxX;
  minimap.combatZ1 = config.combatMaxZ;
  minimap.drawBorders = true;
  minimap.drawCoordinates = true;
  minimap.drawGridLines = true;
  minimap.drawObjects = true;
  minimap.outOfBoundMinOpacity = 15;
  minimap.outOfBoundMaxOpacity = 55;
  minimap.shallowOpacity = 70;
  minimap.deepOpacity = 95;
  minimap.shallowDepth = 1.0f;
  minimap.deepDepth = 3.0f;
  minimap.folder = scene.editorConfig.levelPath;
}

}  // namespace

int EditorScene::InitLevel(bool atStartup) {
  loading = 1;
  lastSaveTime = 0;

  // The editor's settings, with the level they name at start-up only.
  if (!atStartup) {
    editorConfig.levelBase = levelBase;
    editorConfig.levelName = levelName;
  }
  editorConfig.takeLevelFromConfig = atStartup;
  if (editorConfig.prompt == nullptr) editorConfig.prompt = &TheSettingsPrompt();
  // The Tools menu is built afresh from the settings and takes the old one's place.
  editorConfig.toolsMenu = std::make_shared<ToolsMenu>();
  editorConfig.Load(kSettingsScript);
  if (frame != nullptr) frame->SetToolsMenu(editorConfig.toolsMenu);

  if (atStartup) {
    if (editorConfig.openLevel) {
      isNewLevel = 0;
    } else {
      isNewLevel = 1;
      newSize = kBlankLevelSize;
      newTextureMode = NewTextureMode::Full;
    }
  }

  std::unique_ptr<ProgressWindow> progress = OpenProgressWindow();
  if (isNewLevel) {
    progress->SetLine1("Creating level:");
  } else {
    progress->SetLine1("Loading level (" + editorConfig.levelName + "):");
    progress->SetProgress(0);
  }

  isNamed = isNewLevel ? 0 : 1;
  const std::string& levelPath = editorConfig.levelPath;
  // What a save cut short left in the folder goes before anything there is read or backed up.
  if (!isNewLevel) RemoveStaleTemporaries(levelPath);

  LoadGameObjects(*progress);

  // The level's configuration; a level that cannot be drawn from its folder becomes a blank one.
  if (!isNewLevel) {
    const bool read = levelConfig.Load(levelPath + "init.con");
    GetLog().Line("worldSize=", levelConfig.worldSize);
    const std::string reason = Unloadable(read, levelConfig, levelPath);
    if (!reason.empty()) {
      GetLog().Line("Level not loaded : ", reason);
      // The box says why, so that the level's files can be mended.
      Message message;
      message.caption = "Error";
      message.text =
          std::string(atStartup ? kBlankAtStartup : kBlankAtOpen) + "\n\n" + Sentence(reason);
      GetUi().ShowMessage(message);
      isNewLevel = 1;
      newSize = kBlankLevelSize;
      newTextureMode = NewTextureMode::Full;
      isNamed = 0;
    }
  }
  // A blank level in place of one that did not load is not that level: its folder is another's.
  folderHoldsLevel = isNewLevel ? 0 : 1;
  GetLog().Line("named=", static_cast<int>(isNamed));
  GetLog().Line("newLevel=", static_cast<int>(isNewLevel));

  const NewTiles newTiles = isNewLevel ? NewLevelTiles(newSize, newTextureMode) : NewTiles{};
  if (isNewLevel) {
    levelConfig.texOffsetX = newTiles.offset;
    levelConfig.texOffsetY = newTiles.offset;
    levelConfig.waterLevel = kNewLevelWaterLevel;
    levelConfig.yScale = kNewLevelYScale;
    levelConfig.worldSize = newSize * 4;
    levelConfig.combatMinX = 0;
    levelConfig.combatMinZ = 0;
    levelConfig.combatMaxX = newSize * 4;
    levelConfig.combatMaxZ = newSize * 4;
    levelConfig.sunDirection = {0.577f, 0.577f, -0.577f};
    levelConfig.fogStart = 300.0f;
    levelConfig.fogEnd = 500.0f;
    levelConfig.fogColor = 0xFF000000u;
  }

  GetLog().Line("editor.path.game=", editorConfig.gamePath);
  GetLog().Line("editor.path.level=", levelPath);
  GetLog().Line("editor.path.standardMesh=", editorConfig.standardMeshPath);
  GetLog().Line("editor.path.textures=", editorConfig.texturePath);

  yaw = 1.5707964f;
  pitch = 0.0f;
  mouseDeltaX = mouseDeltaY = mouseWheel = 0;
  cursorX = devices != nullptr ? devices->width / 2 : -1;
  cursorY = devices != nullptr ? devices->height / 2 : -1;
  fieldOfView = static_cast<float>(editorConfig.fov) * kDegreesToRadians;

  progress->SetProgress(70);
  progress->SetLine2("Loading sky...");
  GetLog().Line("Loading sky...");
  sky.skyGeometry = levelConfig.skyGeometry;
  GetLog().Line("Sky Template:", sky.skyGeometry);
  sky.Init();

  progress->SetProgress(70);
  progress->SetLine2("Loading heightmap...");
  LoadHeightmap();

  progress->SetProgress(75);
  progress->SetLine2("Loading material...");
  LoadMaterialMap();

  gfx::Device* device = devices != nullptr ? devices->device.get() : nullptr;

  progress->SetProgress(75);
  progress->SetLine2("Loading ground textures...");
  GetLog().Line("Loading textures...");
  colorTexture.SetTileOffsets(levelConfig.texOffsetX, levelConfig.texOffsetY);
  colorTexture.SetFolder(levelPath);
  colorTexture.SetHeightmap(&heightmap);
  colorTexture.InitScratch(device);
  if (isNewLevel) {
    if (newTiles.count > 0) colorTexture.CreateTiles(newTiles.offset, newTiles.count);
  } else {
    colorTexture.LoadTiles();
  }

  progress->SetProgress(95);
  GetLog().Line("Creating proof quad");
  if (sys::Status made = layerProof.Create(device); !made) {
    GetLog().Line("No layer preview : ", made.reason());
  }

  GetLog().Line("Initializing quad manager");
  sprite = device != nullptr ? std::make_unique<gfx::Sprite>(*device) : nullptr;

  GetLog().Line("Initializing minimap generator");
  InitMinimap(*this, device);

  GetLog().Line("Combat Area");
  GetLog().Line(levelConfig.combatMinX);
  GetLog().Line(levelConfig.combatMinZ);
  GetLog().Line(levelConfig.combatMaxX);
  GetLog().Line(levelConfig.combatMaxZ);

  progress->SetLine2("Loading terrain...");
  GetLog().Line("Loading terrain...");
  terrainRenderer.heightmap = &heightmap;
  terrainRenderer.materialMap = &materialMap;
  terrainRenderer.colorTexture = &colorTexture;
  terrainRenderer.gridLineWidth = editorConfig.gridLinesWidth;
  terrainRenderer.rows = heightmap.Height();
  terrainRenderer.columns = heightmap.Width();
  terrainRenderer.worldSize = levelConfig.worldSize;
  terrainRenderer.heightScale = levelConfig.yScale;
  terrainRenderer.levelFolder = levelPath;
  // Every level starts in Height mode, so the patches are filled in its colours.
  terrainRenderer.editMode = static_cast<int>(EditMode::Height);
  heightmap.SetWorldSize(static_cast<float>(terrainRenderer.worldSize));
  GetLog().Line("offset :", levelConfig.texOffsetX, " ", levelConfig.texOffsetY);
  // A new level shows the grid from the start.
  terrainRenderer.Init(isNewLevel != 0);
  if (isNewLevel) {
    terrainRenderer.UseDefaultTextures();
    if (frame != nullptr) frame->UpdateGridCheck(true);
  } else {
    terrainRenderer.LoadTextures();
  }

  progress->SetLine2("Loading water...");
  GetLog().Line("Loading water...");
  water.level = isNewLevel ? kNewLevelWaterLevel : levelConfig.waterLevel;
  water.size = isNewLevel ? newSize * 4 : levelConfig.worldSize;
  water.Init();

  if (device != nullptr) {
    auto made = gfx::Font::Create(*device);
    font = made ? std::move(made).value() : nullptr;
    if (!font) GetLog().Line("No system font : ", made.reason());
  }
  fpsText.clear();
  fpsTime = 0;
  fpsFrames = 0;

  progress->SetLine2("Generating perlin noises...");
  GetLog().Line("Loading perlins.");
  heightNoise.size = 512;
  heightNoise.octaveCount = 9;
  heightNoise.firstOctave = 1;
  heightNoise.interpolation = static_cast<int>(NoiseInterpolation::Cosine);
  heightNoise.seed = 1;
  heightNoise.Generate();
  heightmap.SetNoise(&heightNoise);

  // The map images over the 2D map's square; the maps' first rows lie at the bottom.
  const float mapLeft = static_cast<float>(kMapLeft);
  const float mapTop = static_cast<float>(kMapTop);
  const float mapSide = static_cast<float>(kMapSide);
  for (ScreenQuad* quad : {&heightmapQuad, &materialQuad, &minimapQuad, &proofQuad}) {
    quad->sprite = sprite.get();
    quad->flipVertical = true;
    quad->SetRect(mapLeft, mapTop, mapSide, mapSide);
  }
  heightmapQuad.texture = heightmap.DisplayTexture();
  materialQuad.texture = materialMap.DisplayTexture();
  minimapQuad.texture = minimap.DisplayTexture();
  minimapQuad.flipVertical = false;
  proofQuad.texture = layerProof.Texture();
  // The tile images cut the same square into a grid of the tiles; tile row 0 at the bottom.
  tileQuads.assign(static_cast<std::size_t>(kTileSlots) * kTileSlots, ScreenQuad());
  const int tilesX = colorTexture.TilesX();
  const int tilesY = colorTexture.TilesY();
  const float tileWidth = mapSide / static_cast<float>(tilesX);
  const float tileHeight = mapSide / static_cast<float>(tilesY);
  for (int r = 0; r < tilesY && r < kTileSlots; ++r) {
    for (int c = 0; c < tilesX && c < kTileSlots; ++c) {
      ScreenQuad& quad = tileQuads[static_cast<std::size_t>(r * kTileSlots + c)];
      quad.sprite = sprite.get();
      quad.texture = colorTexture.Tile(r * kTileSlots + c);
      quad.flipVertical = true;
      quad.SetRect(mapLeft + static_cast<float>(c) * tileWidth,
                   mapTop + mapSide - static_cast<float>(r + 1) * tileHeight, tileWidth,
                   tileHeight);
    }
  }

  showMap = 0;
  mouseLook = 0;
  toolWindowOpen = 0;
  minimapPreview = 0;
  modalDialogOpen = 0;
  roadTool = 0;

  // Height mode; the terrain renderer was given it above and filled the patches in its colours.
  editMode = EditMode::Height;

  heightShape = 3;
  heightTool = HeightTool::RaiseLower;
  heightSize = 5;
  heightSpeed = 20;
  materialShape = MaterialBrushShape::Circle;
  material = 0;
  materialSize = 5;
  textureShape = 3;
  textureSize = 15;
  textureOpacity = 0.75f;
  lastTexelX = -1;
  lastTexelZ = -1;
  bookmarks.fill(math::Vec3{});
  flightActive = 0;
  statusText.clear();

  progress->SetLine2("Initializing color sources...");
  BuildColorSources();

  progress->SetLine2("Generating brushes...");
  Brush& brush = colorTexture.TextureBrush();
  brush.size = textureSize;
  brush.shape = static_cast<int>(BrushShape::Bell);
  brush.strength = textureOpacity;
  brush.BuildKernel();

  dirty = 0;

  // The camera stands over the middle of the combat area, 20 units above the ground there.
  const float cameraX = static_cast<float>(levelConfig.combatMinX + levelConfig.combatMaxX) / 2.0f;
  const float cameraZ = static_cast<float>(levelConfig.combatMinZ + levelConfig.combatMaxZ) / 2.0f;
  int cellX = 0;
  int cellZ = 0;
  if (levelConfig.worldSize > 0) {
    const float side = static_cast<float>(heightmap.Width());
    const float worldSize = static_cast<float>(levelConfig.worldSize);
    cellX = static_cast<int>(side * cameraX / worldSize);
    cellZ = static_cast<int>(side * cameraZ / worldSize);
  }
  cameraPos = {cameraX, heightmap.GetHeightWrapped(cellX, cellZ) + kCameraAboveGround, cameraZ};

  objectTransform = ObjectTransform::Move;
  objectAxis = ObjectAxis::Y;
  dragging = 0;
  ignoreNextClick = 0;
  dialogJustClosed = 0;
  showObjects = 1;
  fogEnabled = editorConfig.defaultFogEnable ? 1 : 0;

  if (frame != nullptr) {
    frame->ShowLevelName(folderHoldsLevel ? editorConfig.levelName : std::string());
    frame->UpdateMapCheck(showMap != 0);
    frame->UpdateGridCheck(terrainRenderer.GetGrid());
    frame->UpdateDetailsCheck(terrainRenderer.detailOn);
    frame->UpdateObjectsCheck(showObjects != 0);
  }

  pendingControlPoint = nullptr;
  pendingSpawner = nullptr;
  pendingSoldierSpawn = nullptr;
  pendingForest = 0;

  progress->SetProgress(100);
  progress->SetLine2("Initialization complete...");
  GetLog().Line("Initialization complete.");
  progress.reset();

  fogColor = levelConfig.fogColor;
  sky.rotationDegrees = levelConfig.skyRotation;
  cursorCellX = -1;
  cursorCellZ = -1;

  planterTemplates = editorConfig.planterTemplates;
  planterWeights = editorConfig.planterWeights;
  PlanterDepth = 0.0f;
  PlanterSpread = 5.0f;
  PlanterNumber = 25;

  snapToGrid = frame != nullptr && frame->IsSnapToGrid() ? 1 : 0;

  loading = 0;
  return 0;
}

void EditorScene::LoadGameObjects(ProgressWindow& progress) {
  ObjectRenderer& renderer = GetObjectRenderer();
  renderer.Init();
  renderer.teamPreview = 1;
  renderer.viewDistanceSquared = static_cast<std::int64_t>(editorConfig.objectMaxDistance) *
                                 static_cast<std::int64_t>(editorConfig.objectMaxDistance);

  objectManager = &GetObjectManager();
  TextureLibrary& textures = GetTextureLibrary();
  textures.baseDirectory = editorConfig.texturePath;
  textures.CreateDefaultTexture();
  objectManager->forceDefaultMesh = editorConfig.forceDefaultMesh;
  objectManager->BackupLevelFiles(editorConfig.levelPath);

  MeshLibrary& meshes = GetMeshLibrary();
  meshes.baseDirectory = editorConfig.standardMeshPath;
  progress.SetLine2("Loading shaders...");
  meshes.LoadShaders(editorConfig.standardMeshPath);

  progress.SetProgress(5);
  progress.SetLine2("Loading objects geometry templates...");
  GetGeometryTemplates().LoadGeometryTemplates(editorConfig.objectPath);

  progress.SetProgress(10);
  progress.SetLine2("Loading objects templates...");
  objectManager->LoadTemplates(editorConfig.objectPath);

  progress.SetProgress(10);
  progress.SetLine2("Loading static objects instances...");
  // A file that is there but cannot be read is refused; saving then leaves it alone.
  std::vector<std::string> unread;
  if (sys::Status read =
          objectManager->ReadStaticObjects(editorConfig.levelPath + "staticObjects.con");
      !read) {
    unread.push_back(read.reason());
  }

  // The Conquest objects of the previous level go before the level's own are read.
  ConquestManager& conquest = GetConquestManager();
  conquest.ClearConquest();
  progress.SetProgress(50);
  progress.SetLine2("Loading conquest objects...");
  if (sys::Status read = conquest.LoadConquest(editorConfig.levelPath + kConquestFolder); !read) {
    unread.push_back(read.reason());
  }
  if (!unread.empty()) {
    // Said at once: the level opens without what those files hold, and its saves will report
    // them as not saved.
    Message message;
    message.caption = "Warning";
    message.icon = MessageIcon::Warning;
    message.text = "The level opens without the objects of files that cannot be read:\n";
    for (const std::string& reason : unread) message.text += "\n" + reason;
    message.text += "\n\nSaving the level leaves these files as they are.";
    GetUi().ShowMessage(message);
  }

  // Picking reads every placed object's triangles.
  progress.SetProgress(70);
  progress.SetLine2("Generating collision meshes...");
  objectManager->GenerateCollision();
}

void EditorScene::LoadHeightmap() {
  if (!loading) heightmap.Release();
  GetLog().Line("Loading heightmap...");
  const std::string path = editorConfig.levelPath + "Heightmap.raw";
  if (!isNewLevel) {
    GetLog().Line("Opening heightmap");
    heightmap.LoadRaw(path);
    heightmap.SetYScale(levelConfig.yScale);
  } else {
    GetLog().Line("Creating heightmap");
    heightmap.CreateFlat(path, newSize);
    heightmap.SetYScale(kNewLevelYScale);
  }
  GetLog().Line("Initializing resources for heightmap");
  // CreateResources fills the display texture itself.
  heightmap.CreateResources(devices != nullptr ? devices->device.get() : nullptr);
  GetLog().Line("Updating texture...");
  if (!loading) {
    terrainRenderer.RebuildPatches(nullptr);
    heightmapQuad.texture = heightmap.DisplayTexture();
    // A reloaded map starts with no normals; the colour texture's lighting reads them.
    heightmap.ComputeNormals();
  }
}

void EditorScene::LoadMaterialMap() {
  if (!loading) materialMap.Release();
  GetLog().Line("Loading materialmap...");
  const std::string path = editorConfig.levelPath + "Materialmap.raw";
  if (!isNewLevel) {
    const sys::Status loaded = materialMap.LoadRaw(path, heightmap.Width());
    // Read now: whatever a save writes over it is the user's own work on it.
    if (loaded) unreadFiles.Remove(path);
    const std::string side =
        std::to_string(heightmap.Width()) + " x " + std::to_string(heightmap.Width());
    if (loaded && materialMap.MissingCells() > 0) {
      const std::size_t missing = materialMap.MissingCells();
      const std::string reason =
          sys::Quoted(path) + " holds " + std::to_string(materialMap.Cells().size() - missing) +
          " bytes, " + std::to_string(missing) + " fewer than a map of " + side + " cells";
      GetLog().Line("Material map short : ", reason);
      Message message;
      message.caption = "Warning";
      message.icon = MessageIcon::Warning;
      message.text = "The level's material map is cut short: " + reason +
                     ".\n\nThe cells it holds are kept; the other " + std::to_string(missing) +
                     " are Dry Sand, which saving the level writes.";
      GetUi().ShowMessage(message);
    } else if (!loaded) {
      // Without a material map nothing can be painted and no full save can succeed: the level
      // gets a new one of its heightmap's side, as a new level does. A file that is there keeps
      // what it holds until the user agrees to replace it.
      GetLog().Line("Material map not loaded : ", loaded.reason());
      auto found = sys::ResolveExisting(path);
      const bool there = found && !sys::IsFolder(*found);
      if (there) unreadFiles.Add(*found, loaded.reason());
      materialMap.CreateFlat(path, heightmap.Width());
      Message message;
      message.caption = "Warning";
      message.icon = MessageIcon::Warning;
      message.text = "The level's material map cannot be used: " + loaded.reason() +
                     ".\n\nThe level opens with a new material map of " + side +
                     " cells of Dry Sand" +
                     (there ? ". Saving the level asks before it writes that map over the file."
                            : ", which saving the level writes.");
      GetUi().ShowMessage(message);
    }
  } else {
    materialMap.CreateFlat(path, newSize);
  }
  materialMap.CreateResources(devices != nullptr ? devices->device.get() : nullptr);
  materialMap.UpdateTexture();
  if (!loading) {
    terrainRenderer.RebuildPatches(nullptr);
    materialQuad.texture = materialMap.DisplayTexture();
  }
}
