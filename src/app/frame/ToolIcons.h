#pragma once

#include <QIcon>
#include <QPixmap>

// The frame's pictures, drawn here rather than loaded: a 16-pixel icon for each tool-bar
// command (an empty icon for ids without one), the window's icon, the About box's picture and
// the splash's 400 x 275 picture (opaque, the editor's name and version over the landscape).
QIcon CommandIcon(int commandId);
// The icon of an object template's kind in the Add object list: 0 simple object, 1 bundle,
// 2 player-controlled object, 3 any other type.
QIcon TemplateKindIcon(int kind);
QIcon WindowIcon();
QPixmap AboutPicture();
QPixmap SplashPicture();
