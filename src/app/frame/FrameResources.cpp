#include "app/frame/FrameResources.h"

#include "app/frame/CommandIds.h"

using namespace command;

const std::vector<MenuDef>& MainMenuDefinition() {
  static const std::vector<MenuDef> menus = {
      {"&File",
       {{FileNew, "&New\tCtrl+N"},
        {FileOpen, "&Open\tCtrl+O"},
        {FileSave, "&Save\tCtrl+Shift+S"},
        {FileSaveAs, "Save &As"},
        {},
        {Directories, "&Directories..."},
        {},
        {AppExit, "E&xit"}}},
      {"&Edit",
       {{EditUndo, "&Undo"},
        {EditRedo, "&Redo"},
        {},
        {EditDelete, "&Delete\tDel"},
        {EditClone, "&Clone\tIns"},
        {},
        {EditProperties, "&Properties\tReturn"}}},
      {"&View",
       {{ShowMap, "Show map\tTAB", true},
        {ShowGrid, "Show grid\tG", true},
        {ShowDetails, "Show details\tT", true},
        {ShowObjects, "Show objects\tO", true},
        {},
        {MinimapPreview, "In game map preview\tM", true}}},
      {"Mode",
       {{ModeHeight, "Height\tF1", true},
        {ModeTexture, "Texture\tF2", true},
        {ModeMaterial, "Material\tF3", true},
        {ModeObject, "Object\tF4", true}}},
      {"Tools", {}, ToolsPlaceholder},
      {"&Help",
       {{HelpContents, "&Contents"},
        {HelpKeyboard, "&Keyboard reference"},
        {HelpBugTracking, "&Bug tracking"},
        {},
        {AppAbout, "&About Morvanta..."}}},
  };
  return menus;
}

const std::vector<ToolBarDef>& ToolBarDefinitions() {
  static const std::vector<ToolBarDef> bars = {
      {"MainToolBar",
       "Main",
       {{NewLevel, "New level"},
        {OpenLevel, "Open level"},
        {SaveAll, "Save all"},
        {},
        {ModeHeight, "Heightmap mode", 1, false, true},
        {ModeTexture, "Texture mode", 1},
        {ModeMaterial, "Material mode", 1},
        {ModeObject, "Object mode", 1},
        {},
        {ShowGrid, "Show / Hide Grid", 0, true},
        {},
        {RoadTool, "Road texture tool", 0, true},
        {},
        {MinimapOptions, "Minimap options"}}},
      {"HeightToolBar",
       "Height",
       {{HeightDotBrush, "Dot brush", 1},
        {HeightConeBrush, "Cone brush", 1},
        {HeightBellBrush, "Bell brush", 1, false, true},
        {HeightCircleBrush, "Circle brush", 1},
        {HeightSquareBrush, "Square brush", 1},
        {},
        {RaiseLower, "Raise and lower terrain", 2, false, true},
        {LevelTerrain, "Level terrain", 2},
        {SetTerrain, "Set terrain", 2},
        {SmoothTerrain, "Smooth terrain", 2},
        {VertexDrag, "Vertex draging manipulation", 2},
        {},
        {HeightBrushSize, "Brush size"},
        {HeightBrushSpeed, "Brush speed"},
        {},
        {NoiseParameters, "Set noise parameters"},
        {UseNoise, "Use noise (For set action only)", 0, true}}},
      {"TextureToolBar",
       "Texture",
       {{TexturePointBrush, "Point brush", 1},
        {TextureConeBrush, "Cone brush", 1},
        {TextureBellBrush, "Bell brush", 1, false, true},
        {TextureCircleBrush, "Circle brush", 1},
        {TextureSquareBrush, "Square brush", 1},
        {},
        {TextureBrushSize, "Brush size"},
        {TextureBrushOpacity, "Brush opacity"},
        {},
        {ChangeColorSource, "Change color source"},
        {},
        {TextureEntireMap, "Texture entire map"}}},
      {"MaterialToolBar",
       "Material",
       {{MaterialDotBrush, "Dot brush", 1},
        {MaterialCircleBrush, "Circle brush", 1, false, true},
        {MaterialSquareBrush, "Square brush", 1},
        {},
        {MaterialBrushSize, "Brush size"},
        {},
        {SelectMaterial, "Select material"}}},
      {"ObjectToolBar",
       "Object",
       {{AxisX, "X Axis", 1},
        {AxisY, "Y Axis", 1, false, true},
        {AxisZ, "Z Axis", 1},
        {},
        {MoveObject, "Move object", 2, false, true},
        {RotateObject, "Rotate object", 2},
        {ScaleObject, "Scale object", 2},
        {SnapToGrid, "Snap to grid", 0, true},
        {},
        {CreateStaticObject, "Create static object"},
        {CreateControlPoint, "Create control point"},
        {CreateObjectSpawner, "Create object spawner"},
        {CreateSoldierSpawn, "Create soldier spawn point"},
        {ForestPlanter, "Forest planter"},
        {},
        {ObjectProperties, "Object properties"},
        {TeamPreview, "Switch spawners Team preview"},
        {},
        {DeleteSelected, "Delete selected objects"}}},
  };
  return bars;
}

const std::vector<PopupItemDef>& MaterialPopupDefinition() {
  static const std::vector<PopupItemDef> items = {
      {116, "Default"},  {107, "Out Of Bound"}, {101, "Water"},     {109, "Frozen"},
      {106, "Mud"},      {108, "Gravel"},       {112, "Rock"},      {115, "Paved Road"},
      {114, "Wet Road"}, {113, "Sand Road"},    {104, "Dry Dirt"},  {105, "Wet Dirt"},
      {110, "Dry Sand"}, {111, "Wet Sand"},     {102, "Dry Grass"}, {103, "Wet Grass"},
  };
  return items;
}

const std::vector<PopupItemDef>& BrushSizePopupDefinition() {
  static const std::vector<PopupItemDef> items = {
      {105, "Jumbo"}, {104, "Large"}, {103, "Medium"}, {102, "Small"}, {101, "Tiny"}};
  return items;
}

const std::vector<PopupItemDef>& OpacityPopupDefinition() {
  static const std::vector<PopupItemDef> items = {
      {110, "100%"}, {109, "90%"}, {108, "80%"}, {107, "70%"}, {106, "60%"},
      {105, "50%"},  {104, "40%"}, {103, "30%"}, {102, "20%"}, {101, "10%"}};
  return items;
}

const std::vector<PopupItemDef>& SpeedPopupDefinition() {
  static const std::vector<PopupItemDef> items = {
      {105, "Blitz"}, {104, "Fast"}, {103, "Normal"}, {102, "Slow"}, {101, "Snail"}};
  return items;
}
