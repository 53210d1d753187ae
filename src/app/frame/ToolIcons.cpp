/*
 * Draws the frame's icons and pictures with QPainter when they are asked for and keeps none of
 * them. A command id is turned into a drawing function, which is then run on a fresh pixmap for
 * each icon size; object kinds take the same road with their own drawings. The drawings are put
 * together from small shared pieces that set the pens and brushes they need and leave them set, so
 * the order of calls decides both what lies on top and which colours the next shape gets. The
 * larger pictures share one landscape, laid out in fractions of its area so that it fits any size.
 * All of this needs a running QGuiApplication, as QPixmap does.
 */
#include "app/frame/ToolIcons.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>
#include <functional>

#include "app/frame/CommandIds.h"

namespace {

using Draw = std::function<void(QPainter&)>;

const QColor kInk(40, 44, 52);
const QColor kEarth(142, 102, 60);
const QColor kGrass(76, 150, 70);
const QColor kHeight(214, 120, 40);    // height brushes
const QColor kTexture(60, 140, 210);   // texture brushes
const QColor kMaterial(150, 90, 170);  // material brushes
const QColor kRed(200, 50, 45);
const QColor kGreen(50, 150, 60);
const QColor kBlue(45, 90, 200);

// The width is in the units of the painter, so it grows with the scale: 1.2 becomes 2.4 pixels in
// the 2x icon. Round caps reach half the width past both ends of a line, which matters near the
// icon's edge.
QPen Pen(const QColor& color, qreal width = 1.2, Qt::PenStyle style = Qt::SolidLine) {
  QPen pen(color, width, style);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}

// Draws `draw` in a 16 by 16 space at 1x and 2x, so the icon is crisp at any scale.
QIcon Icon(const Draw& draw) {
  QIcon icon;
  for (int scale : {1, 2}) {
    QPixmap pixmap(16 * scale, 16 * scale);
    // A new pixmap holds undefined pixels until it is filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    // Both sizes get a painter of their own, so a drawing may leave a transform, pen or brush
    // behind without spoiling the next size. The drawing runs twice and must give the same picture
    // both times.
    draw(painter);
    // The painter lets go of the pixmap before the icon takes it.
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

// ---- Pieces ----

void Arrow(QPainter& p, QPointF from, QPointF to, const QColor& color, qreal head = 3.0) {
  // The head is a filled triangle whose two sides are `head` long and lie 0.6 radians (about 34
  // degrees) off the shaft. From (5, 7) to (5, 1.5) with head 3 the angle is -pi/2, and the back
  // corners come out near (6.7, 4) and (3.3, 4).
  p.setPen(Pen(color, 1.5));
  p.drawLine(from, to);
  // The y axis points down here, but the angle and the offsets are taken in the same axes, so no
  // sign has to be turned.
  const qreal angle = std::atan2(to.y() - from.y(), to.x() - from.x());
  const QPointF a = to - QPointF(std::cos(angle - 0.6) * head, std::sin(angle - 0.6) * head);
  const QPointF b = to - QPointF(std::cos(angle + 0.6) * head, std::sin(angle + 0.6) * head);
  p.setBrush(color);
  p.drawPolygon(QPolygonF({to, a, b}));
}

void Hills(QPainter& p) {
  QPainterPath path;
  path.moveTo(0.5, 14.5);
  path.lineTo(5, 6);
  path.lineTo(8, 10);
  path.lineTo(11, 4);
  path.lineTo(15.5, 14.5);
  path.closeSubpath();
  // The gradient runs over y, not along the slopes: the summit at y 4 is near white, earth is
  // reached at about y 7.9 (4 + 0.35 * 11) and grass at the foot. The lower summit at y 6 is
  // therefore already half way to earth.
  QLinearGradient fill(0, 4, 0, 15);
  fill.setColorAt(0, QColor(250, 250, 250));
  fill.setColorAt(0.35, kEarth);
  fill.setColorAt(1, kGrass);
  p.setPen(Pen(kInk, 1.0));
  p.setBrush(fill);
  p.drawPath(path);
}

void Ground(QPainter& p, qreal y = 13.5) {
  p.setPen(Pen(kEarth, 1.5));
  p.drawLine(QPointF(1, y), QPointF(15, y));
}

// The profile of a brush shape along its diameter: dot, cone, bell, circle, square.
void BrushShape(QPainter& p, int shape, const QColor& color) {
  // Shapes 1 to 4 have cases of their own and any other number gives the square; the callers pass
  // 5 for it.
  p.setPen(Pen(color.darker(140), 1.0));
  p.setBrush(color);
  switch (shape) {
    case 1:
      p.drawEllipse(QPointF(8, 8), 2.5, 2.5);
      break;
    case 2:
      p.drawPolygon(QPolygonF({{2, 13}, {8, 3}, {14, 13}}));
      break;
    case 3: {
      QPainterPath bell;
      bell.moveTo(1, 13);
      // The curve 10 * exp(-t * t) is sampled at 29 points half a unit apart, from x 1 to x 15. It
      // peaks at (8, 3), has fallen to about y 9.3 at x 5, and is within 0.05 of the base line y
      // 13 at both ends, so closing the path leaves no visible step.
      for (int i = 0; i <= 28; ++i) {
        const qreal x = 1 + i * 0.5;
        const qreal t = (x - 8) / 3.0;
        bell.lineTo(x, 13 - 10 * std::exp(-t * t));
      }
      bell.closeSubpath();
      p.drawPath(bell);
      break;
    }
    case 4:
      p.drawEllipse(QPointF(8, 8), 6, 6);
      break;
    default:
      p.drawRect(QRectF(2.5, 2.5, 11, 11));
      break;
  }
}

void Page(QPainter& p) {
  p.setPen(Pen(kInk, 1.0));
  p.setBrush(Qt::white);
  p.drawPolygon(QPolygonF({{3, 1.5}, {10, 1.5}, {13, 4.5}, {13, 14.5}, {3, 14.5}}));
  // The fold's two lines meet the outline at (10, 1.5) and (13, 4.5), the ends of the cut corner;
  // move them together.
  p.drawPolyline(QPolygonF({{10, 1.5}, {10, 4.5}, {13, 4.5}}));
}

// The three faces meet at (8, 8). One colour gives all of them: lighter on top, as it is on the
// left, darker on the right, as if lit from the upper left.
void Cube(QPainter& p, const QColor& color) {
  p.setPen(Pen(kInk, 1.0));
  p.setBrush(color.lighter(130));
  p.drawPolygon(QPolygonF({{8, 2}, {14, 5}, {8, 8}, {2, 5}}));
  p.setBrush(color);
  p.drawPolygon(QPolygonF({{2, 5}, {8, 8}, {8, 14.5}, {2, 11.5}}));
  p.setBrush(color.darker(130));
  p.drawPolygon(QPolygonF({{14, 5}, {8, 8}, {8, 14.5}, {14, 11.5}}));
}

void Plus(QPainter& p, QPointF at) {
  // The arms reach 3.5 units from `at`: 2.5 of line and 1 of round cap. At (12.5, 12.5) the sign
  // covers 9 to 16, right up to the icon's corner.
  p.setPen(Pen(QColor(30, 140, 40), 2.0));
  p.drawLine(at + QPointF(-2.5, 0), at + QPointF(2.5, 0));
  p.drawLine(at + QPointF(0, -2.5), at + QPointF(0, 2.5));
}

void SizeRings(QPainter& p, const QColor& color) {
  // The rings must stay hollow: a filled outer ring would hide what lies beneath it. The brush is
  // set again for the dot in the middle.
  p.setBrush(Qt::NoBrush);
  p.setPen(Pen(color, 1.2));
  p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
  p.drawEllipse(QPointF(8, 8), 3.5, 3.5);
  p.setBrush(color);
  p.drawEllipse(QPointF(8, 8), 1, 1);
}

void Letter(QPainter& p, const QString& text, const QColor& color) {
  QFont font = p.font();
  font.setBold(true);
  // A pixel size, unlike a point size, does not depend on the screen's resolution; it is scaled
  // with the painter, so the letter is 13 pixels high in the 1x icon and 26 in the 2x one.
  font.setPixelSize(13);
  p.setFont(font);
  p.setPen(color);
  p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, text);
}

void Noise(QPainter& p) {
  // A fixed speckle, light to dark, like a patch of value noise.
  static const int cells[4][4] = {{3, 7, 5, 9}, {8, 2, 6, 4}, {5, 9, 1, 7}, {2, 6, 8, 3}};
  p.setPen(Qt::NoPen);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      // Cell values 1 to 9 give greys from 80 to 240. A cell above 9 would pass 255 and make the
      // colour invalid.
      const int v = 60 + cells[y][x] * 20;
      p.setBrush(QColor(v, v, v));
      p.drawRect(QRectF(1.5 + x * 3.25, 1.5 + y * 3.25, 3.25, 3.25));
    }
  }
  // Without this the frame would be filled with the last cell's grey and cover the speckle. Four
  // cells of 3.25 make up the frame's 13 units exactly.
  p.setBrush(Qt::NoBrush);
  p.setPen(Pen(kInk, 1.0));
  p.drawRect(QRectF(1.5, 1.5, 13, 13));
}

void Flag(QPainter& p, QPointF foot, const QColor& color) {
  p.setPen(Pen(kInk, 1.2));
  p.drawLine(foot, foot - QPointF(0, 12));
  p.setPen(Pen(color.darker(130), 0.8));
  p.setBrush(color);
  // The cloth hangs on the pole between 12 and 7 units above the foot, with its tip 7 to the right
  // at the middle height, 9.5. For a foot at (4, 14.5) the corners are (4, 2.5), (11, 5) and (4,
  // 7.5).
  p.drawPolygon(QPolygonF({foot - QPointF(0, 12), foot + QPointF(7, -9.5), foot - QPointF(0, 7)}));
}

// `size` is the whole height: the lowest 30 per cent is trunk, the rest a crown 0.9 of `size` wide
// at its base. Size 10 at (4.5, 14.5) gives a crown from x 0 to x 9 at y 11.5 with its top at y
// 4.5.
void Tree(QPainter& p, QPointF foot, qreal size) {
  p.setPen(Pen(kEarth.darker(120), 1.2));
  p.drawLine(foot, foot - QPointF(0, size * 0.3));
  p.setPen(Pen(kGrass.darker(140), 0.8));
  p.setBrush(kGrass);
  p.drawPolygon(QPolygonF({foot - QPointF(size * 0.45, size * 0.3), foot - QPointF(0, size),
                           foot + QPointF(size * 0.45, -size * 0.3)}));
}

// Picks a drawing without running it. The functions capture nothing, so they may be kept and
// called at any later time. A new command gets its icon by a new case here.
Draw DrawingOf(int id) {
  using namespace command;
  switch (id) {
    case NewLevel:
      return [](QPainter& p) {
        Page(p);
        Plus(p, {11.5, 11.5});
      };
    case OpenLevel:
      return [](QPainter& p) {
        p.setPen(Pen(kInk, 1.0));
        p.setBrush(QColor(230, 190, 90));
        p.drawPolygon(
            QPolygonF({{1.5, 3.5}, {6, 3.5}, {7.5, 5}, {13.5, 5}, {13.5, 13.5}, {1.5, 13.5}}));
        p.setBrush(QColor(245, 210, 120));
        // The front flap is drawn over the back and shares its bottom corners, leaning right at
        // the top so that the folder looks open.
        p.drawPolygon(QPolygonF({{3.5, 7.5}, {15, 7.5}, {13.5, 13.5}, {1.5, 13.5}}));
      };
    case SaveAll:
      return [](QPainter& p) {
        p.setPen(Pen(kInk, 1.0));
        p.setBrush(kBlue);
        p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1.5, 1.5);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4, 1.5, 8, 5));
        p.setBrush(QColor(210, 215, 225));
        p.drawRect(QRectF(3.5, 9, 9, 5.5));
      };
    case ModeHeight:
      return [](QPainter& p) { Hills(p); };
    case ModeTexture:
      return [](QPainter& p) {
        for (int y = 0; y < 3; ++y) {
          for (int x = 0; x < 3; ++x) {
            static const QColor tiles[3] = {kGrass, kEarth, QColor(200, 180, 120)};
            p.setPen(Qt::NoPen);
            // Tiles with the same x + y get the same colour, which gives diagonal stripes: (0, 2),
            // (1, 1) and (2, 0) all take the third colour.
            p.setBrush(tiles[(x + y) % 3]);
            p.drawRect(QRectF(1.5 + x * 4.33, 1.5 + y * 4.33, 4.33, 4.33));
          }
        }
        p.setPen(Pen(kInk, 1.0));
        // The frame is drawn last to cover the tiles' edges, and must not be filled or it would
        // cover the tiles too.
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
      };
    case ModeMaterial:
      return [](QPainter& p) {
        p.setPen(Pen(kInk, 0.8));
        p.setBrush(QColor(120, 120, 130));
        p.drawRect(QRectF(1.5, 8.5, 6.5, 6));
        p.setBrush(QColor(90, 160, 220));
        p.drawRect(QRectF(8, 8.5, 6.5, 6));
        p.setBrush(QColor(200, 170, 110));
        p.drawRect(QRectF(1.5, 2, 6.5, 6.5));
        p.setBrush(kGrass);
        p.drawRect(QRectF(8, 2, 6.5, 6.5));
      };
    case ModeObject:
      return [](QPainter& p) { Cube(p, QColor(200, 160, 90)); };
    case ShowGrid:
      return [](QPainter& p) {
        p.setPen(Pen(kInk, 1.0));
        p.setBrush(QColor(235, 240, 245));
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        // The lines stand at thirds of the frame: 1.5 + 13 / 3 = 5.83 and 1.5 + 26 / 3 = 10.17.
        for (qreal v : {5.83, 10.17}) {
          p.drawLine(QPointF(v, 1.5), QPointF(v, 14.5));
          p.drawLine(QPointF(1.5, v), QPointF(14.5, v));
        }
      };
    case RoadTool:
      return [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(kGrass);
        p.drawRect(QRectF(0.5, 0.5, 15, 15));
        p.setBrush(QColor(110, 110, 115));
        // The road is 5 units wide at the top and 10 at the bottom, so that it seems to run into
        // the distance.
        p.drawPolygon(QPolygonF({{5.5, 0.5}, {10.5, 0.5}, {13, 15.5}, {3, 15.5}}));
        p.setPen(Pen(QColor(250, 230, 120), 1.2));
        for (qreal y : {2.0, 7.0, 12.0}) p.drawLine(QPointF(8, y), QPointF(8, y + 2.5));
      };
    case MinimapOptions:
      return [](QPainter& p) {
        p.setPen(Pen(kInk, 1.0));
        p.setBrush(QColor(225, 215, 170));
        p.drawPolygon(QPolygonF({{1, 3},
                                 {5.5, 1.5},
                                 {10.5, 3},
                                 {15, 1.5},
                                 {15, 13},
                                 {10.5, 14.5},
                                 {5.5, 13},
                                 {1, 14.5}}));
        p.setPen(Pen(kGreen, 1.0));
        // The fold lines join the outline's corners at x 5.5 and x 10.5, so they have to move with
        // those corners.
        p.drawLine(QPointF(5.5, 1.5), QPointF(5.5, 13));
        p.drawLine(QPointF(10.5, 3), QPointF(10.5, 14.5));
        p.setPen(Pen(kRed, 1.0));
        p.setBrush(kRed);
        p.drawEllipse(QPointF(8, 8), 1.8, 1.8);
      };

    case HeightDotBrush:
      return [](QPainter& p) { BrushShape(p, 1, kHeight); };
    case HeightConeBrush:
      return [](QPainter& p) { BrushShape(p, 2, kHeight); };
    case HeightBellBrush:
      return [](QPainter& p) { BrushShape(p, 3, kHeight); };
    case HeightCircleBrush:
      return [](QPainter& p) { BrushShape(p, 4, kHeight); };
    case HeightSquareBrush:
      return [](QPainter& p) { BrushShape(p, 5, kHeight); };
    case RaiseLower:
      return [](QPainter& p) {
        Ground(p, 8);
        Arrow(p, {5, 7}, {5, 1.5}, kGreen);
        Arrow(p, {11, 9}, {11, 14.5}, kRed);
      };
    case LevelTerrain:
      return [](QPainter& p) {
        p.setPen(Pen(kEarth, 1.2));
        p.setBrush(QColor(kEarth).lighter(150));
        p.drawPolygon(
            QPolygonF({{1, 14.5}, {1, 9}, {4, 6}, {7, 10}, {11, 5}, {15, 9}, {15, 14.5}}));
        p.setPen(Pen(kBlue, 1.8));
        // The line at y 8 cuts through both summits (y 6 and y 5) and passes over the dip at y 10,
        // showing what is taken off and what is filled up.
        p.drawLine(QPointF(0.5, 8), QPointF(15.5, 8));
      };
    case SetTerrain:
      return [](QPainter& p) {
        Ground(p, 13.5);
        p.setPen(Pen(kBlue, 1.5, Qt::DashLine));
        p.drawLine(QPointF(2, 6), QPointF(14, 6));
        Arrow(p, {8, 12.5}, {8, 7}, kHeight);
      };
    case SmoothTerrain:
      return [](QPainter& p) {
        QPainterPath wave;
        wave.moveTo(1, 10);
        wave.cubicTo(4, 3, 6, 3, 8, 9);
        // The two curves meet at (8, 9) with nearly the same slope (6 down over 2 across, then 5
        // over 2), so no corner shows there.
        wave.cubicTo(10, 14, 12, 14, 15, 7);
        p.setPen(Pen(kEarth, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawPath(wave);
        p.setPen(Pen(kBlue, 1.2));
        p.drawLine(QPointF(1, 12.5), QPointF(15, 12.5));
      };
    case VertexDrag:
      return [](QPainter& p) {
        Arrow(p, {8, 8}, {8, 1.5}, kInk, 2.5);
        Arrow(p, {8, 8}, {8, 14.5}, kInk, 2.5);
        Arrow(p, {8, 8}, {1.5, 8}, kInk, 2.5);
        Arrow(p, {8, 8}, {14.5, 8}, kInk, 2.5);
        // The handle comes after the arrows to cover the point at (8, 8) where all four shafts
        // start.
        p.setPen(Pen(kHeight.darker(140), 1.0));
        p.setBrush(kHeight);
        p.drawEllipse(QPointF(8, 8), 2.5, 2.5);
      };
    case HeightBrushSize:
      return [](QPainter& p) { SizeRings(p, kHeight); };
    case HeightBrushSpeed:
      return [](QPainter& p) {
        p.setPen(Pen(kHeight.darker(130), 1.0));
        p.setBrush(kHeight);
        p.drawPolygon(QPolygonF({{1.5, 3}, {7.5, 8}, {1.5, 13}}));
        p.drawPolygon(QPolygonF({{7.5, 3}, {13.5, 8}, {7.5, 13}}));
      };
    case NoiseParameters:
      return [](QPainter& p) { Noise(p); };
    case UseNoise:
      return [](QPainter& p) {
        Noise(p);
        p.setPen(Pen(QColor(40, 200, 60), 2.2));
        p.drawPolyline(QPolygonF({{4, 8.5}, {7, 11.5}, {12.5, 4.5}}));
      };

    case TexturePointBrush:
      return [](QPainter& p) { BrushShape(p, 1, kTexture); };
    case TextureConeBrush:
      return [](QPainter& p) { BrushShape(p, 2, kTexture); };
    case TextureBellBrush:
      return [](QPainter& p) { BrushShape(p, 3, kTexture); };
    case TextureCircleBrush:
      return [](QPainter& p) { BrushShape(p, 4, kTexture); };
    case TextureSquareBrush:
      return [](QPainter& p) { BrushShape(p, 5, kTexture); };
    case TextureBrushSize:
      return [](QPainter& p) { SizeRings(p, kTexture); };
    case TextureBrushOpacity:
      return [](QPainter& p) {
        p.setPen(Pen(kInk, 1.0));
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
        QPainterPath half;
        half.moveTo(8, 1.5);
        // The arc starts at 90 degrees, the top (8, 1.5), where the path already is, and sweeps
        // 180 degrees anticlockwise through the left to the bottom; closing it adds the straight
        // diameter. QPainterPath takes whole degrees, unlike drawArc, which counts in sixteenths.
        half.arcTo(QRectF(1.5, 1.5, 13, 13), 90, 180);
        half.closeSubpath();
        p.setBrush(kTexture);
        p.drawPath(half);
      };
    case ChangeColorSource:
      return [](QPainter& p) {
        p.setPen(Pen(kInk, 1.0));
        p.setBrush(QColor(235, 215, 175));
        p.drawEllipse(QRectF(1, 2, 14, 12));
        const QColor dabs[] = {kRed, kGreen, kBlue, QColor(240, 200, 40)};
        const QPointF at[] = {{4.5, 6}, {8, 4.5}, {11.5, 6}, {11, 10}};
        // The bound has to match the lengths of both arrays, which are read by the same index.
        for (int i = 0; i < 4; ++i) {
          p.setPen(Qt::NoPen);
          p.setBrush(dabs[i]);
          p.drawEllipse(at[i], 1.6, 1.6);
        }
        p.setBrush(Qt::white);
        p.setPen(Pen(kInk, 0.8));
        p.drawEllipse(QPointF(5.5, 10.5), 1.5, 1.5);
      };
    case TextureEntireMap:
      return [](QPainter& p) {
        p.setPen(Pen(kInk, 1.0));
        p.setBrush(QColor(220, 220, 225));
        p.drawPolygon(QPolygonF({{2, 6}, {8, 1.5}, {13, 7}, {7, 12.5}}));
        p.setPen(Qt::NoPen);
        p.setBrush(kTexture);
        QPainterPath drop;
        drop.moveTo(13.5, 9);
        drop.cubicTo(15.5, 12, 15.5, 14.5, 13.5, 14.5);
        drop.cubicTo(11.5, 14.5, 11.5, 12, 13.5, 9);
        p.drawPath(drop);
        // Still with the texture brush and no pen: this triangle is the lower half of the grey
        // sheet and shares three of its corners, so the sheet looks half filled with colour.
        p.drawPolygon(QPolygonF({{2, 6}, {13, 7}, {7, 12.5}}));
      };

    case MaterialDotBrush:
      return [](QPainter& p) { BrushShape(p, 1, kMaterial); };
    case MaterialCircleBrush:
      return [](QPainter& p) { BrushShape(p, 4, kMaterial); };
    case MaterialSquareBrush:
      return [](QPainter& p) { BrushShape(p, 5, kMaterial); };
    case MaterialBrushSize:
      return [](QPainter& p) { SizeRings(p, kMaterial); };
    case SelectMaterial:
      return [](QPainter& p) {
        const QColor swatches[] = {QColor(90, 160, 220), QColor(200, 170, 110), kGrass,
                                   QColor(120, 120, 130)};
        for (int i = 0; i < 4; ++i) {
          p.setPen(Pen(kInk, 0.8));
          p.setBrush(swatches[i]);
          // Each swatch lies 2.5 right of and below the one before and covers it but for a strip
          // at its top and left. The fourth runs from 9 to 16, so a fifth would not fit in the
          // icon.
          p.drawRect(QRectF(1.5 + i * 2.5, 1.5 + i * 2.5, 7, 7));
        }
      };

    case AxisX:
      return [](QPainter& p) { Letter(p, "X", kRed); };
    case AxisY:
      return [](QPainter& p) { Letter(p, "Y", kGreen); };
    case AxisZ:
      return [](QPainter& p) { Letter(p, "Z", kBlue); };
    case MoveObject:
      return [](QPainter& p) {
        Arrow(p, {8, 8}, {8, 1}, kInk);
        Arrow(p, {8, 8}, {8, 15}, kInk);
        Arrow(p, {8, 8}, {1, 8}, kInk);
        Arrow(p, {8, 8}, {15, 8}, kInk);
      };
    case RotateObject:
      return [](QPainter& p) {
        p.setPen(Pen(kInk, 1.5));
        p.setBrush(Qt::NoBrush);
        // drawArc counts in sixteenths of a degree, anticlockwise from three o'clock. The arc goes
        // from 100 degrees, just left of the top, round to 380 (that is 20), leaving a gap of 80
        // degrees at the upper right.
        p.drawArc(QRectF(2, 2, 12, 12), 100 * 16, 280 * 16);
        // The head sits at the arc's start and points right into the gap, so the turn reads as
        // clockwise.
        Arrow(p, {5.5, 2.6}, {8.5, 2}, kInk, 3.5);
      };
    case ScaleObject:
      return [](QPainter& p) {
        p.setPen(Pen(kInk, 1.0));
        p.setBrush(QColor(200, 160, 90));
        p.drawRect(QRectF(1.5, 8.5, 6, 6));
        // The dotted frame encloses the small box and would hide it if it were filled.
        p.setBrush(Qt::NoBrush);
        p.setPen(Pen(kInk, 1.0, Qt::DotLine));
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        Arrow(p, {8.5, 7.5}, {14, 2}, kInk);
      };
    case SnapToGrid:
      return [](QPainter& p) {
        p.setPen(Pen(QColor(150, 155, 165), 0.8));
        for (qreal v : {3.0, 8.0, 13.0}) {
          p.drawLine(QPointF(v, 1), QPointF(v, 15));
          p.drawLine(QPointF(1, v), QPointF(15, v));
        }
        p.setPen(Pen(kRed.darker(130), 1.0));
        p.setBrush(kRed);
        // The dot sits on the middle crossing of the grid lines, 8 being one of the values above.
        p.drawEllipse(QPointF(8, 8), 2.5, 2.5);
      };
    case CreateStaticObject:
      return [](QPainter& p) {
        Cube(p, QColor(200, 160, 90));
        Plus(p, {12.5, 12.5});
      };
    case CreateControlPoint:
      return [](QPainter& p) {
        Flag(p, {4, 14.5}, QColor(240, 200, 40));
        Plus(p, {12.5, 12.5});
      };
    case CreateObjectSpawner:
      return [](QPainter& p) {
        Cube(p, QColor(140, 170, 200));
        p.setPen(Pen(QColor(240, 200, 40), 1.5));
        p.drawLine(QPointF(13, 1), QPointF(13, 5));
        p.drawLine(QPointF(11, 3), QPointF(15, 3));
      };
    case CreateSoldierSpawn:
      return [](QPainter& p) {
        p.setPen(Pen(kInk, 1.0));
        p.setBrush(QColor(230, 190, 150));
        p.drawEllipse(QPointF(7, 3.5), 2.3, 2.3);
        p.setBrush(QColor(90, 120, 70));
        p.drawRoundedRect(QRectF(4, 6.5, 6, 5), 1.5, 1.5);
        p.setPen(Pen(QColor(90, 120, 70).darker(130), 2.0));
        p.drawLine(QPointF(5.5, 11.5), QPointF(5, 15));
        p.drawLine(QPointF(8.5, 11.5), QPointF(9, 15));
        Plus(p, {13, 12.5});
      };
    case ForestPlanter:
      return [](QPainter& p) {
        Tree(p, {4.5, 14.5}, 10);
        // The taller tree comes second, so its crown lies over the edge of the smaller one.
        Tree(p, {11, 15}, 13);
      };
    case ObjectProperties:
      return [](QPainter& p) {
        Page(p);
        p.setPen(Pen(kInk, 1.0));
        for (qreal y : {6.5, 9.0, 11.5}) p.drawLine(QPointF(5, y), QPointF(11, y));
      };
    case TeamPreview:
      return [](QPainter& p) {
        Flag(p, {3, 14.5}, kRed);
        // The blue pole at x 9 crosses the tip of the red cloth, which reaches x 10, and so stands
        // in front of it.
        Flag(p, {9, 14.5}, kBlue);
      };
    case DeleteSelected:
      return [](QPainter& p) {
        p.setPen(Pen(kRed, 2.4));
        p.drawLine(QPointF(3, 3), QPointF(13, 13));
        p.drawLine(QPointF(13, 3), QPointF(3, 13));
      };
  }
  // Becomes an empty function, which CommandIcon tests for.
  return nullptr;
}

// Painted from back to front: sky, mountains, snow, land, lake. Each layer hides the lower edge of
// the one behind, so the order must be kept. On return the painter has no pen and the lake's
// brush; a caller that goes on drawing sets its own.
void Landscape(QPainter& p, const QRectF& area) {
  QLinearGradient sky(area.topLeft(), area.bottomLeft());
  sky.setColorAt(0, QColor(40, 80, 150));
  // Below 0.6 of the height the sky keeps this last colour, since a gradient goes on with its end
  // colours.
  sky.setColorAt(0.6, QColor(200, 170, 140));
  p.fillRect(area, sky);
  const qreal w = area.width();
  const qreal h = area.height();
  // Turns fractions of the area into painter coordinates: in a 400 x 275 area at the origin,
  // at(0.62, 0.25) is (248, 68.75).
  auto at = [&](qreal x, qreal y) { return area.topLeft() + QPointF(x * w, y * h); };
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(90, 95, 120));
  p.drawPolygon(QPolygonF({at(0, 0.75), at(0.22, 0.35), at(0.4, 0.6), at(0.62, 0.25),
                           at(0.85, 0.55), at(1, 0.45), at(1, 0.8), at(0, 0.8)}));
  p.setBrush(QColor(245, 245, 250));
  // The snow starts at the mountains' highest corner, (0.62, 0.25), and has to move with it.
  p.drawPolygon(
      QPolygonF({at(0.62, 0.25), at(0.68, 0.35), at(0.64, 0.33), at(0.6, 0.37), at(0.56, 0.34)}));
  QLinearGradient land(at(0, 0.6), at(0, 1));
  land.setColorAt(0, kGrass);
  land.setColorAt(1, kGrass.darker(170));
  p.setBrush(land);
  p.drawPolygon(QPolygonF(
      {at(0, 0.72), at(0.3, 0.62), at(0.55, 0.7), at(0.8, 0.6), at(1, 0.66), at(1, 1), at(0, 1)}));
  // Partly transparent, so the land's green shows through the water.
  p.setBrush(QColor(60, 120, 190, 200));
  p.drawEllipse(QRectF(at(0.45, 0.8), at(0.95, 0.93)));
}

// The landscape on a transparent square of `size` pixels with corners rounded by `radius`.
QPixmap LandscapeTile(int size, qreal radius) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(0, 0, size, size), radius, radius);
  // The clip is set before the landscape is painted, so that the sky's rectangle is cut at the
  // corners as well and they stay transparent.
  painter.setClipPath(clip);
  Landscape(painter, QRectF(0, 0, size, size));
  painter.end();
  return pixmap;
}

}  // namespace

QIcon CommandIcon(int commandId) {
  Draw draw = DrawingOf(commandId);
  // The test is needed: calling an empty std::function throws std::bad_function_call. An id
  // without a drawing gives a null icon instead.
  return draw ? Icon(draw) : QIcon();
}

QIcon TemplateKindIcon(int kind) {
  switch (kind) {
    case 0:  // a simple object
      return Icon([](QPainter& p) { Cube(p, QColor(200, 160, 90)); });
    case 1:  // a bundle of parts
      return Icon([](QPainter& p) {
        // The shift is set before the scale, so it counts in full icon units: this cube covers
        // about x -0.1 to 8.3. Without the save and restore the second cube would be shrunk twice,
        // to 0.49 of its size.
        p.save();
        p.translate(-1.5, 1.5);
        p.scale(0.7, 0.7);
        Cube(p, QColor(150, 170, 200));
        p.restore();
        // The second cube covers x 6.4 to 14.8 and overlaps the first, in front of it. Its
        // transform need not be undone, as nothing is drawn after it with this painter.
        p.translate(5, -1);
        p.scale(0.7, 0.7);
        Cube(p, QColor(200, 160, 90));
      });
    case 2:  // something a player drives
      return Icon([](QPainter& p) {
        p.setPen(Pen(kInk, 1.0));
        p.setBrush(QColor(110, 130, 80));
        p.drawRoundedRect(QRectF(1.5, 8, 13, 4.5), 1.5, 1.5);
        p.drawRoundedRect(QRectF(4.5, 4.5, 6, 4), 1.2, 1.2);
        p.setPen(Pen(kInk, 1.6));
        p.drawLine(QPointF(10.5, 6.5), QPointF(15, 5));
        p.setPen(Pen(kInk, 1.0));
        p.setBrush(QColor(60, 60, 60));
        // The wheels come last, over the hull's lower edge at y 12.5.
        for (qreal x : {4.0, 8.0, 12.0}) p.drawEllipse(QPointF(x, 13), 1.6, 1.6);
      });
    default:  // any other type
      return Icon([](QPainter& p) {
        Page(p);
        Letter(p, "?", kInk);
      });
  }
}

QIcon WindowIcon() {
  QIcon icon;
  // The corner radius follows the size, about 2.7, 5.3 and 10.7 pixels. The 6.0 keeps the division
  // from being done in whole numbers, which would give 2 for size 16.
  for (int size : {16, 32, 64}) icon.addPixmap(LandscapeTile(size, size / 6.0));
  return icon;
}

QPixmap AboutPicture() { return LandscapeTile(96, 12); }

QPixmap SplashPicture() {
  // The same measures as SplashDialog::kWidth and SplashDialog::kHeight, written out again here;
  // change both places together.
  constexpr int kWidth = 400;
  constexpr int kHeight = 275;
  QPixmap pixmap(kWidth, kHeight);
  pixmap.fill(Qt::black);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  Landscape(painter, QRectF(0, 0, kWidth, kHeight));
  // The name on a dark band across the lower part, the version under it.
  const QRectF band(0, 170, kWidth, 80);
  // The band covers y 170 to 250. At alpha 190 of 255 about a quarter of the landscape still shows
  // through, dark enough for the light text.
  painter.fillRect(band, QColor(15, 20, 35, 190));
  painter.setPen(QColor(245, 240, 225));
  QFont title(QStringLiteral("DejaVu Sans"));
  title.setPixelSize(38);
  title.setBold(true);
  painter.setFont(title);
  // The name is centred in y 174 to 220, 46 pixels for 38-pixel letters. Pixel sizes keep both
  // texts inside the band whatever the screen's resolution.
  painter.drawText(band.adjusted(0, 4, 0, -30), Qt::AlignCenter, QStringLiteral("Morvanta"));
  QFont line(QStringLiteral("DejaVu Sans"));
  line.setPixelSize(14);
  painter.setFont(line);
  // The second line is centred in y 218 to 244, low enough to clear the name. MORVANTA_VERSION has
  // to be a string literal, since QStringLiteral works on literals at compile time.
  painter.drawText(band.adjusted(0, 48, 0, -6), Qt::AlignCenter,
                   QStringLiteral("Level editor for Korrandal  \u00b7  version %1")
                       .arg(QStringLiteral(MORVANTA_VERSION)));
  painter.setPen(QColor(255, 255, 255, 60));
  painter.setBrush(Qt::NoBrush);
  // Inset by half a pixel, so that the one-pixel line falls on whole pixels, 0 and 399 across,
  // rather than being smeared over two or cut off at the edge.
  painter.drawRect(QRectF(0.5, 0.5, kWidth - 1, kHeight - 1));
  painter.end();
  return pixmap;
}
