#pragma once

#include <QIcon>

// The 16 x 16 icon of each kind of kLayerKinds (LayerLibrary.h), by its place there: plain
// colour, texture file, noise, height, slope and stripe selectors, colour adjust, geometry
// transform. Drawn once on a transparent ground. A place outside 0 .. 7 gives a null icon.
QIcon LayerKindIcon(int kind);
