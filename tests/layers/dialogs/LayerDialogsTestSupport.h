#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include "layers/Layer.h"
#include "layers/LayerKinds.h"
#include "layers/ShadowLayer.h"
#include "layers/dialogs/LayerDialogHost.h"
#include "layers/dialogs/LayerDialogs.h"
#include "layers/dialogs/LayerEditorWindow.h"
#include "tests/layers/ScriptedLayerUi.h"

// The editor around the layer windows, for tests: a terrain, and how often the root's editor
// closed.
class TestHost final : public LayerDialogHost {
 public:
  QWidget* DialogOwner() override { return nullptr; }
  TerrainLink Terrain() override { return terrain; }
  void ToolWindowClosed() override { ++toolWindowsClosed; }

  TerrainLink terrain;
  int toolWindowsClosed = 0;
};

// The layers' user interface with the real layer windows on a TestHost; questions, boxes and the
// colour chooser come from `script`, which also notes every event ("open", "show", "ask" ...).
class DialogLayerUi final : public LayerUi {
 public:
  explicit DialogLayerUi(LayerDialogHost& host) : host_(host) {}

  bool Ask(std::string_view caption, std::string_view text) override {
    return script.Ask(caption, text);
  }
  void ShowError(std::string_view caption, std::string_view text) override {
    script.ShowError(caption, text);
  }
  std::optional<std::uint32_t> ChooseColor(std::uint32_t rgb) override {
    return script.ChooseColor(rgb);
  }
  std::optional<std::string> ChooseImageFile(std::span<const FileFilter> filters) override {
    return script.ChooseImageFile(filters);
  }
  void OpenEditor(Layer& layer, Layer* parent) override {
    script.OpenEditor(layer, parent);
    OpenLayerEditor(layer, parent, host_);
  }
  void ShowEditor(Layer& layer) override {
    script.ShowEditor(layer);
    ShowLayerEditor(layer);
  }

  ScriptedLayerUi script;

 private:
  LayerDialogHost& host_;
};

// Closes whatever layer window a test left open and deletes the closed ones, so no test sees
// another's windows.
inline void DropLayerWindows() {
  CloseLayerWindows();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A plain colour of `color`.
inline std::unique_ptr<Layer> Plain(std::uint32_t color) {
  auto layer = std::make_unique<PlainColorLayer>();
  layer->color = color;
  return layer;
}

// The open window of class `className`, or null.
template <class T = QWidget>
T* OpenWindow(const char* className) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == className && widget->isVisible()) return dynamic_cast<T*>(widget);
  }
  return nullptr;
}

template <class T = QWidget>
T* Control(QWidget* window, int id) {
  return window == nullptr ? nullptr : window->findChild<T*>(QString::number(id));
}
