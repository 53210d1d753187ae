#pragma once

// The screen as tests that drive the editor look at it: screenshots, and waiting for one that
// shows what a step should have made appear.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <utility>

#include <QColor>
#include <QImage>
#include <QString>

#include "tests/app/frame/Desktop.h"

namespace desktop {

// The whole screen now, also kept as the file `path` (a PNG in the build folder, to be looked
// at); a null image when it could not be taken. A window that closes while the screen is read
// fails that reading, so a failed one is tried again.
inline QImage TakeScreenshot(const std::string& path) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (std::system(("import -window root '" + path + "' 2>/dev/null").c_str()) == 0) {
      return QImage(QString::fromStdString(path));
    }
  }
  return QImage();
}

// Screenshots, kept as `path`, until one shows what `seen` looks for; the last one taken, which
// does not show it when `timeout` passed first.
template <class Seen>
inline QImage WaitForScreen(const std::string& path, Seen seen,
                            std::chrono::milliseconds timeout = 30s) {
  QImage image;
  WaitFor(
      [&] {
        image = TakeScreenshot(path);
        return !image.isNull() && seen(image);
      },
      timeout);
  return image;
}

// How many pixels of `area` pass `test`; the parts of the area off the image count none.
template <class Test>
inline int PixelsIn(const QImage& image, const ScreenArea& area, Test test) {
  int count = 0;
  for (int y = std::max(area.top, 0); y < std::min(area.bottom, image.height()); ++y) {
    for (int x = std::max(area.left, 0); x < std::min(area.right, image.width()); ++x) {
      count += test(image.pixelColor(x, y)) ? 1 : 0;
    }
  }
  return count;
}

// How many pixels of `area` differ between two screenshots.
inline int ChangedPixels(const QImage& before, const QImage& after, const ScreenArea& area) {
  int count = 0;
  for (int y = std::max(area.top, 0); y < std::min({area.bottom, before.height(), after.height()});
       ++y) {
    for (int x = std::max(area.left, 0); x < std::min({area.right, before.width(), after.width()});
         ++x) {
      count += before.pixel(x, y) != after.pixel(x, y) ? 1 : 0;
    }
  }
  return count;
}

// Screenshots until two in a row show the same pixels over `area`: the view has drawn what the
// last step made and nothing there changes any more. The last one taken; a null image when the
// area kept changing for `timeout`.
inline QImage WaitForStillScreen(const std::string& path, const ScreenArea& area,
                                 std::chrono::milliseconds timeout = 30s) {
  QImage last = TakeScreenshot(path);
  const bool still = WaitFor(
      [&] {
        QImage next = TakeScreenshot(path);
        const bool same = !last.isNull() && !next.isNull() && ChangedPixels(last, next, area) == 0;
        last = std::move(next);
        return same;
      },
      timeout);
  return still ? last : QImage();
}

// Does `act` and waits until `area` shows a change from what it showed, still, before; whether
// it changed (within `timeout`). The screenshots are kept as `path`.
template <class Act>
inline bool ChangesAfter(const std::string& path, const ScreenArea& area, Act act,
                         std::chrono::milliseconds timeout = 30s) {
  const QImage before = WaitForStillScreen(path, area);
  if (before.isNull()) return false;
  act();
  const QImage after = WaitForScreen(
      path, [&](const QImage& image) { return ChangedPixels(before, image, area) > 10; }, timeout);
  return ChangedPixels(before, after, area) > 10;
}

// The status line the view draws in its lower left corner (the view at `left`, `bottom`).
inline ScreenArea ViewStatusLine(int left, int bottom) {
  return {left + 10, bottom - 25, left + 400, bottom};
}

// Whether the view's 2D map (blue for the gentle heights of the test levels) covers the square
// of `radius` pixels around `at`.
inline bool MapShownAround(const QImage& image, ScreenPoint at, int radius = 60) {
  const ScreenArea around{at.x - radius, at.y - radius, at.x + radius, at.y + radius};
  return PixelsIn(image, around, [](const QColor& c) {
           return c.blue() > c.red() + 100 && c.blue() > c.green() + 100;
         }) > around.Width() * around.Height() / 2;
}

// Clicks the left button at `at` once the screen around it has settled, and waits until the
// pixels around it change: the view has taken the click in and shows what it did. Whether they
// changed; the screenshots are kept as `path`. The pointer is best moved there before the view
// shows what lies under it (the 2D map draws a cross where it rests).
inline bool ClickAndSeeChange(ScreenPoint at, const std::string& path, int radius = 60) {
  MoveTo(at);
  const ScreenArea around{at.x - radius, at.y - radius, at.x + radius, at.y + radius};
  const QImage before = WaitForStillScreen(path, around);
  if (before.isNull()) return false;
  ClickAt(at.x, at.y);
  const QImage after = WaitForScreen(
      path, [&](const QImage& image) { return ChangedPixels(before, image, around) > 20; });
  return ChangedPixels(before, after, around) > 20;
}

}  // namespace desktop
