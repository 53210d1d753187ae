#pragma once

#include <optional>
#include <vector>

#include "render/RenderWindow.h"

// A render window without a screen: its size and pointer are set by the test, and what the
// engine asks of it is recorded.
class FakeRenderWindow : public RenderWindow {
 public:
  gfx::Size ClientSize() const override { return size; }
  void SetCursorShape(CursorShape shape) override { cursor = shape; }
  ViewPoint CursorPosition() const override { return pointer; }
  void SetCursorPosition(ViewPoint point) override {
    pointer = point;
    warps.push_back(point);
  }

  gfx::Size size{800, 600};
  std::optional<CursorShape> cursor;
  ViewPoint pointer;
  std::vector<ViewPoint> warps;
};
