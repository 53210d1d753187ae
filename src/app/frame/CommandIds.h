#pragma once

// The command ids of the main frame's menu items and tool-bar buttons. A menu item and a tool-bar
// button with the same id run the same command.
namespace command {

// File
inline constexpr int FileNew = 57600;
inline constexpr int FileOpen = 57601;
inline constexpr int FileSave = 57603;
inline constexpr int FileSaveAs = 32824;
inline constexpr int Directories = 32858;
inline constexpr int AppExit = 57665;
// Edit
inline constexpr int EditUndo = 57643;
inline constexpr int EditRedo = 57644;
inline constexpr int EditDelete = 32883;
inline constexpr int EditClone = 32884;
inline constexpr int EditProperties = 32887;
// View
inline constexpr int ShowMap = 32835;
inline constexpr int ShowGrid = 32786;
inline constexpr int ShowDetails = 59411;
inline constexpr int ShowObjects = 32854;
inline constexpr int MinimapPreview = 32834;
// Mode
inline constexpr int ModeHeight = 32782;
inline constexpr int ModeTexture = 32783;
inline constexpr int ModeMaterial = 32781;
inline constexpr int ModeObject = 32853;
// The Tools menu's placeholder, replaced at every level initialisation
inline constexpr int ToolsPlaceholder = 65535;
// Help
inline constexpr int HelpContents = 32889;
inline constexpr int HelpKeyboard = 32888;
inline constexpr int HelpBugTracking = 32890;
inline constexpr int AppAbout = 57664;

// Main tool bar
inline constexpr int NewLevel = 32789;
inline constexpr int OpenLevel = 32790;
inline constexpr int SaveAll = 32791;
inline constexpr int RoadTool = 32822;
inline constexpr int MinimapOptions = 32898;

// Height tool bar
inline constexpr int HeightDotBrush = 32771;
inline constexpr int HeightConeBrush = 32772;
inline constexpr int HeightBellBrush = 32773;
inline constexpr int HeightCircleBrush = 32774;
inline constexpr int HeightSquareBrush = 32775;
inline constexpr int RaiseLower = 32776;
inline constexpr int LevelTerrain = 32777;
inline constexpr int SetTerrain = 32778;
inline constexpr int SmoothTerrain = 32779;
inline constexpr int VertexDrag = 32891;
inline constexpr int HeightBrushSize = 32809;
inline constexpr int HeightBrushSpeed = 32810;
inline constexpr int NoiseParameters = 32813;
inline constexpr int UseNoise = 32814;

// Texture tool bar
inline constexpr int TexturePointBrush = 32784;
inline constexpr int TextureConeBrush = 32794;
inline constexpr int TextureBellBrush = 32795;
inline constexpr int TextureCircleBrush = 32796;
inline constexpr int TextureSquareBrush = 32797;
inline constexpr int TextureBrushSize = 32818;
inline constexpr int TextureBrushOpacity = 32819;
inline constexpr int ChangeColorSource = 32817;
inline constexpr int TextureEntireMap = 32844;

// Material tool bar
inline constexpr int MaterialDotBrush = 32785;
inline constexpr int MaterialCircleBrush = 32792;
inline constexpr int MaterialSquareBrush = 32793;
inline constexpr int MaterialBrushSize = 32820;
inline constexpr int SelectMaterial = 32798;

// Object tool bar
inline constexpr int AxisX = 32845;
inline constexpr int AxisY = 32846;
inline constexpr int AxisZ = 32847;
inline constexpr int MoveObject = 32836;
inline constexpr int RotateObject = 32839;
inline constexpr int ScaleObject = 32840;
inline constexpr int SnapToGrid = 32900;
inline constexpr int CreateStaticObject = 32856;
inline constexpr int CreateControlPoint = 32879;
inline constexpr int CreateObjectSpawner = 32881;
inline constexpr int CreateSoldierSpawn = 32882;
inline constexpr int ForestPlanter = 32895;
inline constexpr int ObjectProperties = 32880;
inline constexpr int TeamPreview = 32878;
inline constexpr int DeleteSelected = 32857;

// The items of the brush popups, 101 to 116.
inline constexpr int PopupFirst = 101;
inline constexpr int PopupLast = 116;

}  // namespace command
