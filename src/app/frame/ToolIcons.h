#pragma once

#include <QIcon>
#include <QPixmap>

// The frame's pictures, drawn here rather than loaded: a 16-pixel icon for each tool-bar
// command (an empty icon for ids without one), the window's icon and the About box's picture.
QIcon CommandIcon(int commandId);
QIcon WindowIcon();
QPixmap AboutPicture();
