#include "app/frame/RenderView.h"

#include <cmath>

#include <QCursor>
#include <QEvent>

RenderView::RenderView(Engine& engine) : engine_(engine) {
  setSurfaceType(QSurface::OpenGLSurface);
  setTitle("vexel3d");
}

RenderView::~RenderView() {
  input_.reset();
  engine_.OnDestroy();
}

void RenderView::StartInput() {
  EngineDevices* devices = engine_.GetDevices();
  if (!devices || !devices->keyboard || !devices->mouse) return;
  input_ = std::make_unique<input::InputFilter>(*devices->keyboard, *devices->mouse, *this);
}

gfx::Size RenderView::ClientSize() const {
  const qreal ratio = devicePixelRatio();
  return {static_cast<int>(std::lround(width() * ratio)),
          static_cast<int>(std::lround(height() * ratio))};
}

void RenderView::SetCursorShape(CursorShape shape) {
  if (cursor_ == shape) return;
  cursor_ = shape;
  setCursor(shape == CursorShape::Hidden ? Qt::BlankCursor : Qt::ArrowCursor);
}

ViewPoint RenderView::CursorPosition() const {
  const QPoint point = input::CursorPosition(*this);
  const qreal ratio = devicePixelRatio();
  return {static_cast<int>(std::floor(point.x() * ratio)),
          static_cast<int>(std::floor(point.y() * ratio))};
}

void RenderView::SetCursorPosition(ViewPoint point) {
  EngineDevices* devices = engine_.GetDevices();
  if (!devices || !devices->mouse) return;
  const qreal ratio = devicePixelRatio();
  input::WarpCursor(*this,
                    QPoint(static_cast<int>(point.x / ratio), static_cast<int>(point.y / ratio)),
                    *devices->mouse);
}

void RenderView::resizeEvent(QResizeEvent* event) {
  QWindow::resizeEvent(event);
  engine_.OnResize();
}

void RenderView::exposeEvent(QExposeEvent* event) {
  QWindow::exposeEvent(event);
  if (isExposed() && paint_) paint_();
}

bool RenderView::event(QEvent* event) {
  if (event->type() == QEvent::Enter || event->type() == QEvent::MouseMove) {
    engine_.OnSetCursor();
  }
  return QWindow::event(event);
}
