#include "app/EditorScene.h"

EditorScene::EditorScene() : devices(GetDevices()) {}
