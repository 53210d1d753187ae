#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "layers/Layer.h"
#include "layers/LayerUi.h"

// Image files whose texture-file layer may be read: enough for the largest image the decoders
// take (8192 x 8192 pixels at 32 bits, uncompressed) with its header.
inline constexpr std::size_t kMaxTextureFileBytes = std::size_t{8192} * 8192 * 4 + (1u << 20);

// The image types of the texture-file layer's chooser, in their order; the first is selected.
inline constexpr std::array<FileFilter, 7> kTextureFileFilters = {{
    {"All supported types", "*.BMP;*.GIF;*.JPG;*.TGA;*.PNG;*.DDS;"},
    {"Windows or OS/2 Bitmap (.bmp)", "*.BMP;"},
    {"Portable Network Graphics (.png)", "*.PNG;"},
    {"CompuServe Interchange(.gif)", "*.GIF;"},
    {"JPEG - JFIF Compliant(.jpg)", "*.JPG;"},
    {"Truevision Targa(.tga)", "*.TGA;"},
    {"DirectX Surface(.dds)", "*.DDS;"},
}};

// The word that stands for the editor's folder in the paths of library files, so that a library
// moves with the editor.
inline constexpr std::string_view kEditorPathWord = "$editorPath";

// The form of `fullPath` kept in a library file: a path inside the editor's folder `editorFolder`
// (its leading folder followed by '/') starts with "$editorPath" instead; any other path stays as
// it is, so "/edges/a.png" is not taken for a file of the editor in "/ed".
std::string ToEditorPathForm(std::string_view fullPath, std::string_view editorFolder);
// The file a kept path names: every "$editorPath" (exact case) becomes `editorFolder`, and '\'
// from libraries written on Windows becomes '/'. The file is then found without regard to case.
std::string FromEditorPathForm(std::string_view kept, std::string_view editorFolder);

// An image file tiled over the colour texture, one pixel per texel, from texel (0, 0) on
// ("texture"). It keeps its own copy of the image as 0xAARRGGBB pixels, so sampling is a lookup.
// Its block in a library file is the image's path in its "$editorPath" form; its name is not
// written. Its editor is the modal file chooser.
class TextureFileLayer final : public Layer {
 public:
  void Write(sys::LineWriter& out) const override;
  // Reads the path line and loads the image it names, the editor's folder being the current
  // folder. An image that cannot be loaded is no refusal: the layer then samples 0.
  sys::Status Read(LayerReader& in) override;
  // pixels[(y mod height) x width + (x mod width)], the remainders non-negative; 0 without an
  // image.
  std::uint32_t Sample(int x, int y) const override;
  void SampleRow(int x, int y, int count, std::uint32_t* out) const override;
  // The name, or "(Texture file)".
  std::string GetDisplayName() const override;
  // The file chooser, the current folder being the editor's: OK names the layer after the file's
  // title, keeps its path in the "$editorPath" form and loads it; Cancel changes nothing. Either
  // way the current folder is set back and the parent's ShowEditor is called. An image that
  // cannot be read is shown in an error box with the reason: the layer's own before the chooser
  // opens, a chosen one once it is loaded.
  void Edit(Layer* parent) override;
  // No editor window of its own.
  void ShowEditor() override {}
  std::string_view Keyword() const override { return "texture"; }

  // Replaces the image with the one in the file at `filePath`, writing a label to the log before
  // each step. Only regular files of at most kMaxTextureFileBytes are read, and an image's size is
  // checked before it is decoded. An image that cannot be loaded becomes one transparent pixel
  // (the reason goes to the log and to imageProblem, and is returned as the failure).
  sys::Status LoadImage(const std::string& filePath);

  std::vector<std::uint32_t> pixels;  // row-major, `width` per row; empty without an image
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::string path;  // as kept in library files; empty for a new layer
  // Why the last image loaded could not be read, naming its file; empty when it was read or
  // none was loaded. The editor shows it.
  std::string imageProblem;
};
