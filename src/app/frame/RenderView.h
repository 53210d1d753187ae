#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QWindow>

#include "platform/input/qt/InputFilter.h"
#include "render/Engine.h"
#include "render/RenderWindow.h"

// The view: a native window with an OpenGL surface that fills the main frame's client area, and
// the engine's render window. It reports its layout, the pointer over it and its destruction to
// the engine, and asks the frame to paint when it is uncovered.
class RenderView final : public QWindow, public RenderWindow {
 public:
  explicit RenderView(Engine& engine);
  // Stops the input and tells the engine, which releases its devices and ends the loop.
  ~RenderView() override;

  // Called when part of the view is uncovered and must be drawn.
  void SetPaintHandler(std::function<void()> paint) { paint_ = std::move(paint); }
  // Feeds the engine's keyboard and mouse from the application's events from now on.
  void StartInput();

  // RenderWindow
  gfx::Size ClientSize() const override;
  void SetCursorShape(CursorShape shape) override;
  ViewPoint CursorPosition() const override;
  void SetCursorPosition(ViewPoint point) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void exposeEvent(QExposeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  Engine& engine_;
  std::unique_ptr<input::InputFilter> input_;
  std::optional<CursorShape> cursor_;
  std::function<void()> paint_;
};
