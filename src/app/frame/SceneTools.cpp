// The tool bars' checks brought in line with the tools of the scene, once a level is made or
// opened: each new scene starts with its own brushes and tools, whatever the tool bars showed for
// the scene before it.

#include <QAction>

#include "app/frame/CMainFrame.h"
#include "app/frame/CommandIds.h"

namespace {

using namespace command;

// Presses the button of `value` (1 for the first id) among the buttons of one group.
void PressValue(const CMainFrame& frame, int value, std::initializer_list<int> ids) {
  int index = 1;
  for (int id : ids) {
    if (QAction* button = frame.ToolButton(id); button && index == value) button->setChecked(true);
    ++index;
  }
}

}  // namespace

void CMainFrame::ShowSceneTools() {
  if (!scene) return;
  const EditorScene& s = *scene;
  PressValue(
      *this, s.heightShape,
      {HeightDotBrush, HeightConeBrush, HeightBellBrush, HeightCircleBrush, HeightSquareBrush});
  PressValue(*this, static_cast<int>(s.heightTool),
             {RaiseLower, LevelTerrain, SetTerrain, SmoothTerrain, VertexDrag});
  PressValue(*this, s.textureShape,
             {TexturePointBrush, TextureConeBrush, TextureBellBrush, TextureCircleBrush,
              TextureSquareBrush});
  PressValue(*this, static_cast<int>(s.materialShape),
             {MaterialDotBrush, MaterialCircleBrush, MaterialSquareBrush});
  PressValue(*this, static_cast<int>(s.objectAxis), {AxisX, AxisY, AxisZ});
  PressValue(*this, static_cast<int>(s.objectTransform), {MoveObject, RotateObject, ScaleObject});
  if (QAction* button = ToolButton(UseNoise)) button->setChecked(s.heightmap.UseNoise());
  if (QAction* button = ToolButton(RoadTool)) button->setChecked(s.roadTool != 0);
}
