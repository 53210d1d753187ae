#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <QColor>
#include <QDialog>
#include <QWidget>

class EditorScene;
class MinimapGenerator;
class QCheckBox;
class QLineEdit;

// A clickable rectangle filled with a colour, its caption written over it in light grey.
class ColorSwatch final : public QWidget {
 public:
  ColorSwatch(const QString& caption, QWidget* parent);

  // 0xAARRGGBB; the alpha is not shown.
  void SetColor(std::uint32_t argb);
  std::uint32_t Color() const { return color_; }
  QString Caption() const { return caption_; }
  // Runs on a click.
  std::function<void()> onClick;

  static constexpr QRgb kCaptionColor = 0xFFC8C8C8u;  // RGB(200, 200, 200)

 protected:
  void paintEvent(QPaintEvent* event) override;
  // The press is taken, so that the release comes back here.
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QString caption_;
  std::uint32_t color_ = 0xFF000000u;
};

// The in-game map's settings: the water's two colours, opacities and depths, the out-of-bound
// hatch's colour and opacity range, and what is drawn (borders, labels, grid lines, objects).
// A modeless tool window without an owner, made by the frame's "In game map preview" command
// while the preview shows. Proof stores the values and makes the picture again; Close, Esc and
// the title bar's close store the values, end the preview (the scene's minimapPreview and
// toolWindowOpen cleared, the menu item unchecked) and delete the window. Opening and closing it
// let go of the view's keys and buttons, as the modal dialogs do. Main thread only.
class MinimapSettingsDialog final : public QDialog {
 public:
  // The controls' ids.
  static constexpr int kColor1 = 1204;
  static constexpr int kColor2 = 1205;
  static constexpr int kShallowOpacity = 1199;
  static constexpr int kDeepOpacity = 1200;
  static constexpr int kShallowDepth = 1203;
  static constexpr int kDeepDepth = 1202;
  static constexpr int kOutOfBoundColor = 1206;
  static constexpr int kMinOpacity = 1197;
  static constexpr int kMaxOpacity = 1198;
  static constexpr int kDrawBorders = 1192;
  static constexpr int kDrawCoordinates = 1193;
  static constexpr int kDrawGridLines = 1194;
  static constexpr int kDrawObjects = 1195;
  static constexpr int kProof = 1065;
  static constexpr int kClose = 1;

  // Shows the generator's values; `scene` and `generator` must outlive the window (the frame
  // closes it before either goes).
  MinimapSettingsDialog(EditorScene* scene, MinimapGenerator* generator);

  // The control of an id (null for an unknown one).
  QWidget* Control(int id) const;

  // Writes the window's values into the generator: the three colours, the four flags, the four
  // percentages as integers and the two depths as reals, both read in the C locale. A depth that
  // is not a finite number is refused: the value in force stays and is shown again.
  void StoreValues();
  // Proof: stores the values and makes the picture again; a picture that cannot be made is
  // reported.
  void OnProof();
  // Close, Esc and the title bar's close: stores the values, ends the preview and deletes the
  // window once control returns to the event loop. Later calls do nothing.
  void CloseWindow();

  // The modal colour chooser, opened on a colour; nothing when cancelled. The scene's
  // modalDialogOpen is set around it (the view is redrawn while it is up) and the view's keys and
  // buttons are let go when it opens and closes. Tests put their own in.
  std::function<std::optional<QColor>(QColor initial, QWidget* parent)> chooseColor;

  EditorScene* scene;
  MinimapGenerator* generator;
  // The colours being edited, 0xAARRGGBB: water colour 1 and 2, the out-of-bound colour.
  std::uint32_t colors[3] = {};

 protected:
  void reject() override;

 private:
  void OnSwatch(int index);
  void ShowDepth(QLineEdit* edit, float value);

  ColorSwatch* swatches_[3] = {};
  QLineEdit* shallowOpacity_ = nullptr;
  QLineEdit* deepOpacity_ = nullptr;
  QLineEdit* shallowDepth_ = nullptr;
  QLineEdit* deepDepth_ = nullptr;
  QLineEdit* minOpacity_ = nullptr;
  QLineEdit* maxOpacity_ = nullptr;
  QCheckBox* drawBorders_ = nullptr;
  QCheckBox* drawCoordinates_ = nullptr;
  QCheckBox* drawGridLines_ = nullptr;
  QCheckBox* drawObjects_ = nullptr;
  bool closed_ = false;
};
