/*
 * Tiles an image over the texels without end and keeps the image's path in a form that can move
 * with the editor's folder. Read and Edit both end in LoadImage, which replaces pixels, width and
 * height together; Sample and SampleRow only look texels up in them. Read expands the kept path
 * against the process's current folder, so that must be the editor's folder when a library is
 * read. A failed load leaves one transparent texel and a text in imageProblem, which Edit shows.
 */
#include "layers/TextureFileLayer.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "layers/LayerFile.h"
#include "platform/image/ImageFile.h"
#include "platform/system/Log.h"
#include "platform/system/Path.h"
#include "platform/system/TextFile.h"

namespace {

// The remainder takes the sign of `value`, so a negative one is moved up by a period: Wrap(-1, 4)
// gets -1, then 3. `period` must be positive.
int Wrap(int value, int period) {
  const int r = value % period;
  return r < 0 ? r + period : r;
}

// Tells the user why the layer's image could not be read.
void ShowImageProblem(const std::string& problem) {
  GetLayerUi().ShowError("Error", problem +
                                      "\n\nThe layer paints transparent black until an image "
                                      "that can be read is chosen.");
}

// Empty when the folder cannot be determined.
std::string CurrentFolder() {
  std::error_code ec;
  std::string folder = std::filesystem::current_path(ec).string();
  return ec ? std::string() : folder;
}

}  // namespace

std::string ToEditorPathForm(std::string_view fullPath, std::string_view editorFolder) {
  while (editorFolder.size() > 1 && editorFolder.back() == '/') editorFolder.remove_suffix(1);
  // The root folder holds every path; nothing is gained by naming it.
  if (editorFolder.empty() || editorFolder == "/") return std::string(fullPath);
  // The slash test keeps out folders that merely begin alike: with "/maps/editor", the path
  // "/maps/editor2/a.png" has '2' at index 12 and stays whole.
  if (fullPath.size() > editorFolder.size() && fullPath.starts_with(editorFolder) &&
      fullPath[editorFolder.size()] == '/') {
    // The rest keeps its leading slash, so putting the folder back in place of the word restores
    // the full path.
    return std::string(kEditorPathWord) + std::string(fullPath.substr(editorFolder.size()));
  }
  return std::string(fullPath);
}

std::string FromEditorPathForm(std::string_view kept, std::string_view editorFolder) {
  std::string out;
  // Replaces the word wherever it occurs, not just at the start; the inserted folder is not
  // searched again.
  for (std::size_t at = 0; at < kept.size();) {
    if (kept.substr(at).starts_with(kEditorPathWord)) {
      out += editorFolder;
      at += kEditorPathWord.size();
    } else {
      out += kept[at++];
    }
  }
  return sys::ToSlashes(out);
}

void TextureFileLayer::Write(sys::LineWriter& out) const {
  out.Line("texture");
  out.Line(path);
}

sys::Status TextureFileLayer::Read(LayerReader& in) {
  path = in.Text();
  if (sys::Status kept = in.Status(); !kept) return kept;
  // The result is dropped on purpose of the return below: an unreadable image does not fail the
  // read, and its reason waits in imageProblem.
  LoadImage(FromEditorPathForm(path, CurrentFolder()));
  return {};
}

std::uint32_t TextureFileLayer::Sample(int x, int y) const {
  if (pixels.empty()) return 0;
  // Images of power-of-two sides (most tiles) wrap with a mask, which two's complement makes
  // right for negative texels too.
  if ((width & (width - 1)) == 0 && (height & (height - 1)) == 0) {
    return pixels[static_cast<std::size_t>(y & (height - 1)) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x & (width - 1))];
  }
  return pixels[static_cast<std::size_t>(Wrap(y, height)) * static_cast<std::size_t>(width) +
                static_cast<std::size_t>(Wrap(x, width))];
}

void TextureFileLayer::SampleRow(int x, int y, int count, std::uint32_t* out) const {
  if (pixels.empty()) {
    std::fill_n(out, count, 0u);
    return;
  }
  const std::uint32_t* row =
      pixels.data() + static_cast<std::size_t>(Wrap(y, height)) * static_cast<std::size_t>(width);
  // Only the first run can start inside the image; later ones start at column 0. With width 4, x =
  // -1 and count 6, the column is 3 and the runs are 1, 4 and 1 texels.
  int column = Wrap(x, width);
  while (count > 0) {
    const int run = std::min(count, width - column);
    std::memcpy(out, row + column, static_cast<std::size_t>(run) * sizeof(std::uint32_t));
    out += run;
    count -= run;
    column = 0;
  }
}

std::string TextureFileLayer::GetDisplayName() const {
  return name.empty() ? "(Texture file)" : name;
}

void TextureFileLayer::Edit(Layer* parent) {
  std::error_code ec;
  const std::filesystem::path editorFolder = std::filesystem::current_path(ec);
  if (!imageProblem.empty()) ShowImageProblem(imageProblem);
  const std::optional<std::string> chosen = GetLayerUi().ChooseImageFile(kTextureFileFilters);
  if (chosen) {
    name = std::filesystem::path(*chosen).stem().string();
    // Name and path change even if the load then fails. Without a known editor folder the path is
    // kept in full.
    path = ToEditorPathForm(*chosen, ec ? std::string() : editorFolder.string());
    // Loads from the chosen path itself, since `path` may now hold the word instead of the folder.
    if (!LoadImage(*chosen)) ShowImageProblem(imageProblem);
  }
  // The chooser may have moved the process to another folder; the library and the level paths
  // are relative to the editor's.
  if (!ec) std::filesystem::current_path(editorFolder, ec);
  // Reached after a cancelled choice too, so the parent's editor comes back either way.
  if (parent != nullptr) parent->ShowEditor();
}

sys::Status TextureFileLayer::LoadImage(const std::string& filePath) {
  sys::Log& log = GetLog();
  log.Line("FileLoad");
  // Reading and decoding failures come out as one result, handled together below.
  sys::Result<image::Bitmap> loaded = [&]() -> sys::Result<image::Bitmap> {
    auto bytes = sys::ReadRegularFileBytes(filePath, kMaxTextureFileBytes);
    if (!bytes) return bytes.error();
    return image::DecodeImage(*bytes);
  }();
  log.Line("FileEnd");
  if (!loaded || loaded->width <= 0 || loaded->height <= 0) {
    log.Line("FailPlan");
    // With both sides 1, every texel wraps to index 0, so sampling needs no special case for a
    // failed load.
    pixels.assign(1, 0u);
    width = 1;
    height = 1;
    log.Line("FailEnd");
    const std::string reason =
        loaded ? "image of " + sys::Quoted(filePath) + " has no pixels" : loaded.reason();
    log.Line("Image not loaded : ", reason);
    imageProblem = "The image " + sys::Quoted(filePath) + " cannot be read:\n" + reason;
    return sys::Fail(reason);
  }
  image::Bitmap& bitmap = *loaded;
  // The decoders hand over 0xAARRGGBB pixels already: the steps that copy and convert the
  // image only take them over.
  log.Line("GetSurfLev");
  log.Line("GetDesc");
  const int newWidth = bitmap.width;
  const int newHeight = bitmap.height;
  log.Line("CreateCopy");
  log.Line("GetSurf");
  log.Line("Surf2Surf");
  log.Line("MemSurf");
  log.Line("SurfLock");
  log.Line("MemCopy");
  pixels = std::move(bitmap.pixels);
  width = newWidth;
  height = newHeight;
  imageProblem.clear();
  log.Line("SurfUnlock");
  log.Line("Next");
  return {};
}
