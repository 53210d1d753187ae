#include "layers/dialogs/LayerKindIcons.h"

#include <array>
#include <functional>

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

namespace {

using Draw = std::function<void(QPainter&)>;

const QColor kInk(40, 44, 52);
const QColor kSand(255, 204, 0);

QPen Pen(const QColor& color, qreal width = 1.0) {
  QPen pen(color, width);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}

// Draws `draw` in a 16 by 16 space at 1x and 2x, so the icon is crisp at any scale.
QIcon Icon(const Draw& draw) {
  QIcon icon;
  for (int scale : {1, 2}) {
    QPixmap pixmap(16 * scale, 16 * scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    draw(painter);
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

void PlainColor(QPainter& p) {
  p.setPen(Pen(kInk));
  p.setBrush(kSand);
  p.drawRoundedRect(QRectF(2.5, 2.5, 11, 11), 2, 2);
}

void TextureFile(QPainter& p) {
  // A picture: sky, sun and a green hill in a frame.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(120, 180, 235));
  p.drawRect(QRectF(1.5, 2.5, 13, 11));
  p.setBrush(QColor(250, 220, 60));
  p.drawEllipse(QPointF(11, 5.5), 1.7, 1.7);
  QPainterPath hill;
  hill.moveTo(1.5, 13.5);
  hill.lineTo(1.5, 10);
  hill.quadTo(6, 5, 10, 10);
  hill.quadTo(12, 11, 14.5, 9);
  hill.lineTo(14.5, 13.5);
  hill.closeSubpath();
  p.setBrush(QColor(76, 150, 70));
  p.drawPath(hill);
  p.setBrush(Qt::NoBrush);
  p.setPen(Pen(kInk));
  p.drawRect(QRectF(1.5, 2.5, 13, 11));
}

void NoiseSelector(QPainter& p) {
  // Blotches of grey: value noise between two colours.
  constexpr std::array<int, 16> kGreys = {30,  200, 120, 240, 90,  160, 20, 180,
                                          220, 60,  140, 100, 170, 250, 70, 40};
  p.setPen(Qt::NoPen);
  for (int i = 0; i < 16; ++i) {
    p.setBrush(QColor(kGreys[i], kGreys[i], kGreys[i]));
    p.drawRect(QRectF(2 + (i % 4) * 3, 2 + (i / 4) * 3, 3, 3));
  }
  p.setBrush(Qt::NoBrush);
  p.setPen(Pen(kInk));
  p.drawRect(QRectF(1.5, 1.5, 13, 13));
}

void HeightSelector(QPainter& p) {
  // A mountain, dark at its foot and white at its top.
  QPolygonF mountain({{1, 14}, {6, 4}, {8.5, 8}, {10.5, 5}, {15, 14}});
  QLinearGradient shade(0, 3, 0, 14);
  shade.setColorAt(0.0, Qt::white);
  shade.setColorAt(1.0, QColor(60, 60, 60));
  p.setPen(Pen(kInk));
  p.setBrush(shade);
  p.drawPolygon(mountain);
}

void SlopeSelector(QPainter& p) {
  // A ramp with the angle of its slope marked.
  QPolygonF ramp({{1.5, 13.5}, {14.5, 13.5}, {14.5, 3}});
  p.setPen(Pen(kInk));
  p.setBrush(QColor(150, 120, 80));
  p.drawPolygon(ramp);
  p.setPen(Pen(QColor(200, 50, 45), 1.2));
  p.setBrush(Qt::NoBrush);
  p.drawArc(QRectF(-3, 9, 9, 9), 0, 40 * 16);
}

void StripeSelector(QPainter& p) {
  // Wavy bands across, black and white in turn.
  for (int band = 0; band < 4; ++band) {
    QPainterPath path;
    const qreal y = 2.5 + band * 3.5;
    path.moveTo(1.5, y);
    path.cubicTo(5, y - 1.5, 10, y + 1.5, 14.5, y);
    path.lineTo(14.5, y + 3.5);
    path.cubicTo(10, y + 5, 5, y + 2, 1.5, y + 3.5);
    path.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(band % 2 == 0 ? QColor(30, 30, 30) : QColor(235, 235, 235));
    p.drawPath(path);
  }
  p.setBrush(Qt::NoBrush);
  p.setPen(Pen(kInk));
  p.drawRect(QRectF(1.5, 1.5, 13, 13));
}

void ColorAdjust(QPainter& p) {
  // A disc half in colour, half in grey: saturation, contrast and brightness.
  const QRectF disc(1.5, 1.5, 13, 13);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(220, 60, 50));
  p.drawPie(disc, 90 * 16, 180 * 16);
  p.setBrush(QColor(128, 128, 128));
  p.drawPie(disc, -90 * 16, 180 * 16);
  p.setBrush(Qt::NoBrush);
  p.setPen(Pen(kInk));
  p.drawEllipse(disc);
}

void GeometryTransform(QPainter& p) {
  // A square turned and moved from its dashed place.
  QPen dashed = Pen(QColor(120, 120, 120));
  dashed.setStyle(Qt::DashLine);
  p.setPen(dashed);
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(1.5, 6.5, 8, 8));
  p.save();
  p.translate(10, 6);
  p.rotate(25);
  p.setPen(Pen(kInk));
  p.setBrush(QColor(60, 140, 210));
  p.drawRect(QRectF(-3.5, -3.5, 7, 7));
  p.restore();
}

}  // namespace

QIcon LayerKindIcon(int kind) {
  // Drawn at each call: icons kept past the application's end would outlive what they need.
  static constexpr std::array<void (*)(QPainter&), 8> kDrawings = {
      PlainColor,    TextureFile,    NoiseSelector, HeightSelector,
      SlopeSelector, StripeSelector, ColorAdjust,   GeometryTransform};
  if (kind < 0 || kind >= static_cast<int>(kDrawings.size())) return QIcon();
  return Icon(kDrawings[static_cast<std::size_t>(kind)]);
}
