/*
 * Tests how a texture layer loads an image file, tiles it over the plane and keeps its path in a
 * library. Pixels reach a layer in three ways: placed directly by a helper, through LoadImage, or
 * through Edit, which asks a scripted user interface for the file. The checks then read the
 * samples, the log, the recorded interface events and the returned reason. The fixture captures
 * the log and installs the interface for each test, and files are written to a temporary folder.
 * The log keeps growing during a test, so a check of one load first notes the length and looks
 * only at what follows.
 */
#include "layers/TextureFileLayer.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "layers/LayerFile.h"
#include "layers/LayerKinds.h"
#include "platform/image/DdsFile.h"
#include "platform/image/Dxt1.h"
#include "platform/system/Log.h"
#include "platform/system/Path.h"
#include "platform/system/TextFile.h"
#include "tests/layers/ScriptedLayerUi.h"
#include "tests/platform/image/TestImages.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// The labels of one successful load, one to a log line. They are compared as a whole, so a step
// that is added, dropped or moved in the loader fails the tests.
const std::vector<std::string> kLoaded = {"FileLoad",   "FileEnd", "GetSurfLev", "GetDesc",
                                          "CreateCopy", "GetSurf", "Surf2Surf",  "MemSurf",
                                          "SurfLock",   "MemCopy", "SurfUnlock", "Next"};
// The labels of a failed load. A line with the reason comes after them, which Labels filters out
// because its text differs from failure to failure.
const std::vector<std::string> kFailed = {"FileLoad", "FileEnd", "FailPlan", "FailEnd"};

std::vector<std::uint8_t> Fixture(const std::string& name) {
  return sys::ReadFileBytes(std::string(MORVANTA_FIXTURES) + "/platform/image/" + name).value();
}

// A final newline adds no empty last entry, and an empty text gives an empty list, so the number
// of entries equals the number of logged lines.
std::vector<std::string> LogLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The labels of the log, without the line that gives a failure's reason.
std::vector<std::string> Labels(const std::string& text) {
  std::vector<std::string> labels;
  for (const std::string& line : LogLines(text)) {
    if (!line.starts_with("Image not loaded : ")) labels.push_back(line);
  }
  return labels;
}

// A layer holding a width x height image whose pixel (x, y) is 0xFF000000 | y << 12 | x.
void Code(TextureFileLayer& layer, int width, int height) {
  // The pixels are appended row by row and nothing is cleared, so the layer must come in without
  // pixels. The coordinates take 12 bits each, which keeps the values distinct and the alpha
  // intact for sides up to 4096: pixel (44, 2) becomes 0xFF00202C.
  layer.width = width;
  layer.height = height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) layer.pixels.push_back(0xFF000000u | (y << 12) | x);
  }
}

// The value expected at a position inside the image; coordinates must be wrapped into it first.
std::uint32_t Code(int x, int y) { return 0xFF000000u | (y << 12) | x; }

// A BMP of 60 bytes whose header claims width x height pixels of 24 bits.
std::vector<std::uint8_t> BmpHeader(std::int32_t width, std::int32_t height) {
  // 54 bytes of headers leave only 6 bytes for pixels, whatever size is claimed.
  std::vector<std::uint8_t> file(60, 0);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    // BMP numbers are stored lowest byte first: 60 becomes 3C 00 00 00.
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  // The file's size, where its pixels start, and the length of the second header, 40 bytes after
  // the first 14.
  put32(2, 60);
  put32(10, 54);
  put32(14, 40);
  // The cast keeps the bits of a negative size, so -1 is stored as FF FF FF FF.
  put32(18, static_cast<std::uint32_t>(width));
  put32(22, static_cast<std::uint32_t>(height));
  file[26] = 1;
  file[28] = 24;
  return file;
}

// The order of the members matters: `installed` refers to `ui`, so it must be made after it, and
// it is destroyed before it.
class TextureFileLayerTest : public ::testing::Test {
 protected:
  sys::LogCapture log;
  ScriptedLayerUi ui;
  ScopedLayerUi installed{ui};
  TempDir dir;
};

TEST_F(TextureFileLayerTest, SamplesTileTheImageFromTexelZero) {
  TextureFileLayer layer;
  Code(layer, 256, 128);
  // Negative positions continue the pattern instead of mirroring it: -300 + 2 * 256 = 212 and -130
  // + 2 * 128 = 126. INT_MIN is a multiple of both sides and lands on texel 0, while INT_MAX, one
  // less than a multiple, lands on the last one.
  const struct {
    int x, y;
    std::uint32_t expected;
  } cases[] = {
      {0, 0, Code(0, 0)},
      {256, 0, Code(0, 0)},
      {0, 128, Code(0, 0)},
      {300, 130, Code(44, 2)},
      {255, 127, Code(255, 127)},
      {-1, -1, Code(255, 127)},
      {-256, -128, Code(0, 0)},
      {-300, -130, Code(212, 126)},
      {INT_MIN, INT_MIN, Code(0, 0)},
      {INT_MAX, INT_MAX, Code(255, 127)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(layer.Sample(c.x, c.y), c.expected) << c.x << ", " << c.y;
  }
  // Rows across several repeats and negative starts give what texel by texel does.
  for (const auto& [x, y, count] : {std::tuple{-600, -3, 1500}, std::tuple{250, 7, 10},
                                    std::tuple{0, 0, 256}, std::tuple{-1, 200, 1}}) {
    // The cases cover a row over several repeats (-600 to 899), one that crosses a single seam at
    // 256, one of exactly the image's width, and one lone texel.
    std::vector<std::uint32_t> row(static_cast<std::size_t>(count));
    layer.SampleRow(x, y, count, row.data());
    for (int i = 0; i < count; ++i) ASSERT_EQ(row[i], layer.Sample(x + i, y)) << x + i;
  }

  // Sides that are no powers of two wrap alike.
  for (const auto& [w, h] : {std::pair{256, 128}, std::pair{300, 100}, std::pair{1, 7}}) {
    // A new layer for each size, because Code appends to the pixels already there.
    TextureFileLayer other;
    Code(other, w, h);
    // The remainder in C++ takes the sign of the dividend, hence the added n: with n = 300, -1
    // gives -1, then 299; INT_MIN gives -248, then 52.
    auto wrap = [](long long v, long long n) { return static_cast<int>(((v % n) + n) % n); };
    for (const int x : {0, 1, -1, 299, 300, -300, 1000, INT_MIN, INT_MAX}) {
      for (const int y : {0, -1, 99, 100, -7777, INT_MIN, INT_MAX}) {
        ASSERT_EQ(other.Sample(x, y), Code(wrap(x, w), wrap(y, h)))
            << w << "x" << h << " " << x << ", " << y;
      }
    }
    std::vector<std::uint32_t> row(700);
    other.SampleRow(-333, -5, 700, row.data());
    for (int i = 0; i < 700; ++i) ASSERT_EQ(row[i], other.Sample(-333 + i, -5));
  }

  const auto fresh = MakeNewLayer("texture", {});
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->Sample(5, -7), 0u) << "a new layer has no image";
  // Filled with a value other than the expected zero, so that an element SampleRow leaves
  // unwritten shows up.
  std::vector<std::uint32_t> row(40, 0xDEADBEEFu);
  fresh->SampleRow(-3, 2, 40, row.data());
  EXPECT_EQ(row, std::vector<std::uint32_t>(40, 0u));
  EXPECT_EQ(fresh->GetDisplayName(), "(Texture file)");
  fresh->name = "grass";
  EXPECT_EQ(fresh->GetDisplayName(), "grass");
}

TEST(TextureFilePaths, EditorFolderBecomesTheWordOnlyAsALeadingFolder) {
  const struct {
    const char* full;
    const char* editor;
    const char* kept;
  } toKept[] = {
      {"/ed/tex/grass.png", "/ed", "$editorPath/tex/grass.png"},
      {"/ed/tex/grass.png", "/ed/", "$editorPath/tex/grass.png"},
      {"/edges/a.png", "/ed", "/edges/a.png"},
      {"/other/ed/a.png", "/ed", "/other/ed/a.png"},
      {"/ed", "/ed", "/ed"},
      {"/ed/ed/a.png", "/ed", "$editorPath/ed/a.png"},
      {"/a.png", "/", "/a.png"},
      {"/ed/a.png", "", "/ed/a.png"},
  };
  // The folder must match up to a separator: "/edges" only begins with the same letters as "/ed"
  // and stays. One leading occurrence is replaced, so "/ed/ed/a.png" keeps its second "ed". The
  // folder itself, the root and an empty editor path change nothing.
  for (const auto& c : toKept) {
    EXPECT_EQ(ToEditorPathForm(c.full, c.editor), c.kept) << c.full << " in " << c.editor;
  }
  const struct {
    const char* kept;
    const char* editor;
    const char* file;
  } toFile[] = {
      {"$editorPath/tex/grass.png", "/ed2", "/ed2/tex/grass.png"},
      {"$editorPath\\tex\\grass.png", "/ed2", "/ed2/tex/grass.png"},
      {"$editorPathges\\a.png", "/ed", "/edges/a.png"},
      {"$EDITORPATH/a.png", "/ed", "$EDITORPATH/a.png"},
      {"/abs/a.png", "/ed", "/abs/a.png"},
      {"", "/ed", ""},
  };
  // The word is replaced as plain text, without asking for a separator after it:
  // "$editorPathges\a.png" with "/ed" gives "/edges/a.png". Backslashes become slashes, and the
  // word must match in case.
  for (const auto& c : toFile) {
    EXPECT_EQ(FromEditorPathForm(c.kept, c.editor), c.file) << c.kept << " in " << c.editor;
  }
}

TEST_F(TextureFileLayerTest, EditNamesKeepsAndLoadsTheChosenFileAndComesBack) {
  const fs::path editor = dir.path() / "Ed";
  dir.Write("Ed/tex/Grass.PNG", Fixture("rgba4x2.png"));
  dir.Write("elsewhere/Sand.bmp", Fixture("rgb4x2.bmp"));
  sys::ScopedCurrentPath inEditor(editor);
  NoiseSelectorLayer parent;

  TextureFileLayer layer;
  ui.files = {(editor / "tex/Grass.PNG").string()};
  // The chooser may wander off to another folder; the editor's comes back.
  ui.onChoose = [&] { fs::current_path(dir.path()); };
  // The chooser leaves another folder current, yet the path must be formed against the editor's.
  // Formed against the chooser's folder it would read "$editorPath/Ed/tex/Grass.PNG".
  layer.Edit(&parent);
  EXPECT_EQ(fs::current_path(), editor);
  ASSERT_EQ(ui.events.size(), 2u);
  EXPECT_EQ(ui.events[0],
            "choose file [All supported types] [Windows or OS/2 Bitmap (.bmp)] [Portable Network "
            "Graphics (.png)] [CompuServe Interchange(.gif)] [JPEG - JFIF Compliant(.jpg)] "
            "[Truevision Targa(.tga)] [DirectX Surface(.dds)]");
  EXPECT_EQ(ui.events[1], "show (Noise selector)");
  EXPECT_EQ(layer.name, "Grass");
  EXPECT_EQ(layer.path, "$editorPath/tex/Grass.PNG");
  ASSERT_EQ(layer.width, 4);
  ASSERT_EQ(layer.height, 2);
  EXPECT_EQ(layer.Sample(1, 0), 0x8000FF00u) << "the image's own alpha";

  std::ostringstream written;
  sys::LineWriter writer(written);
  layer.Write(writer);
  // The name is not written, only the kind and the path, each ended by CR LF.
  EXPECT_EQ(written.str(), "texture\r\n$editorPath/tex/Grass.PNG\r\n");

  // A path outside the editor's folder is kept as it is.
  ui.onChoose = nullptr;
  ui.files = {(dir.path() / "elsewhere/Sand.bmp").string()};
  // Without a parent there is no editor to show again.
  layer.Edit(nullptr);
  EXPECT_EQ(layer.name, "Sand");
  EXPECT_EQ(layer.path, (dir.path() / "elsewhere/Sand.bmp").string());
  EXPECT_EQ(layer.Sample(0, 1), 0xFF000000u);

  // Cancel changes nothing, and the parent still comes back.
  ui.events.clear();
  ui.onChoose = [&] { fs::current_path(dir.path()); };
  layer.Edit(&parent);
  EXPECT_EQ(fs::current_path(), editor);
  EXPECT_EQ(ui.events.back(), "show (Noise selector)");
  EXPECT_EQ(layer.name, "Sand");
  EXPECT_EQ(layer.width, 4);
}

TEST_F(TextureFileLayerTest, LibraryPathsFollowTheEditorsFolderWithoutRegardToCase) {
  // The bytes are a TGA image under a .png name, so the extension alone cannot decide how the file
  // is decoded. The case of folder and file also differs from the paths below.
  dir.Write("Ed2/Tex/GRASS.png", Fixture("rgb4x2.tga"));
  sys::ScopedCurrentPath inEditor(dir.path() / "Ed2");
  for (const char* kept : {"$editorPath/tex/grass.png", "$editorPath\\tex\\grass.png"}) {
    auto read = ReadLibraryText("layer.1.0\r\ntexture\r\n" + std::string(kept) + "\r\n", {});
    ASSERT_TRUE(read.ok()) << read.reason();
    // A cast to a reference throws when the layer read is of another kind, so the test cannot go
    // on with a wrong one.
    const auto& layer = dynamic_cast<const TextureFileLayer&>(**read);
    EXPECT_EQ(layer.path, kept) << "kept in its own form";
    EXPECT_EQ(layer.width, 4) << kept;
    EXPECT_EQ(layer.Sample(3, 0), 0xFFFFFFFFu) << kept;
    EXPECT_EQ(layer.GetDisplayName(), "(Texture file)") << "the name is not kept";
  }
}

TEST_F(TextureFileLayerTest, LoadsLogEveryStepAndFailuresFallBackToOneClearPixel) {
  dir.Write("a.png", Fixture("rgba4x2.png"));
  TextureFileLayer layer;
  EXPECT_TRUE(layer.LoadImage(dir.File("a.png")).ok());
  EXPECT_EQ(LogLines(log.Text()), kLoaded);
  EXPECT_EQ(layer.pixels.size(), 8u);

  const std::string before = log.Text();
  const sys::Status missing = layer.LoadImage(dir.File("missing.png"));
  ASSERT_FALSE(missing.ok());
  const std::vector<std::string> lines = LogLines(log.Text().substr(before.size()));
  // Must stop the test on a mismatch, since the lines below index up to the fifth entry.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4), kFailed);
  EXPECT_EQ(lines[4], "Image not loaded : " + missing.reason());
  EXPECT_EQ(layer.width, 1);
  EXPECT_EQ(layer.height, 1);
  // The eight pixels of the earlier image are gone; a failed load does not leave the old picture
  // in place.
  EXPECT_EQ(layer.pixels, std::vector<std::uint32_t>{0u});
  EXPECT_EQ(layer.Sample(-5, 9), 0u);
}

TEST_F(TextureFileLayerTest, EveryCutOfEveryImageLoadsOrFallsBackWithAReason) {
  image::Image dds = image::MakeImage(image::Format::DXT1, 8, 8, 1);
  std::vector<std::uint8_t> ddsFile = image::WriteDds(dds);
  struct Source {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  const Source sources[] = {
      {"rgb4x2.bmp", Fixture("rgb4x2.bmp")}, {"rgb4x2.tga", Fixture("rgb4x2.tga")},
      {"rgb4x2.gif", Fixture("rgb4x2.gif")}, {"rgba4x2.png", Fixture("rgba4x2.png")},
      {"flat16.jpg", Fixture("flat16.jpg")}, {"tile.dds", ddsFile}};
  TextureFileLayer layer;
  for (const Source& source : sources) {
    EXPECT_TRUE(layer.LoadImage(dir.Write(source.name, source.bytes).string()).ok()) << source.name;
    // From an empty file up to one byte short of the whole. The name stays the same, so only the
    // contents vary.
    for (std::size_t length = 0; length < source.bytes.size(); ++length) {
      const std::string path =
          dir.Write(source.name,
                    std::string_view(reinterpret_cast<const char*>(source.bytes.data()), length))
              .string();
      const std::size_t before = log.Text().size();
      const sys::Status loaded = layer.LoadImage(path);
      // Holds whether or not the load succeeded: sampling relies on a positive width and a pixel
      // for each position.
      ASSERT_EQ(layer.pixels.size(), static_cast<std::size_t>(layer.width) * layer.height);
      ASSERT_GT(layer.width, 0);
      // A cut file may still load, for instance when the missing bytes are not needed for the
      // pixels, so success is accepted here.
      if (!loaded.ok()) {
        const std::string lines = log.Text().substr(before);
        EXPECT_EQ(Labels(lines), kFailed) << source.name << " cut at " << length;
        EXPECT_FALSE(loaded.reason().empty());
        EXPECT_EQ(layer.pixels, std::vector<std::uint32_t>{0u});
      }
    }
  }
}

// Uncompressed DDS files that image programs write, the header written from the file format: an
// image without alpha (24 bits), colours in red-first order with and without alpha, and grey with
// alpha. Each 2 x 1 image holds the pixels 0x80102030 (or opaque) and 0xFFFF0000.
struct ImageProgramDds {
  const char* name;
  // Flags, code, bits per pixel, then the masks of red, green, blue and alpha.
  image::testing::DdsPixelFormat format;
  std::vector<std::uint8_t> pixels;
  // The expected samples at x = 0 and x = 1, with alpha in the top byte, then red, green and blue.
  std::uint32_t first, second;
};

TEST_F(TextureFileLayerTest, UncompressedDdsFilesOfImageProgramsLoadConverted) {
  // A pixel is read lowest byte first and split by the masks. In A8B8G8R8 the bytes 10 20 30 80
  // form 0x80302010; the red mask 0xFF picks 10, giving 0x80102030. Without an alpha mask the
  // pixel is opaque, even if a spare byte holds 0. In A8L8 the bytes 10 80 give grey 0x10 for all
  // three colours and alpha 0x80.
  const ImageProgramDds files[] = {
      {"R8G8B8",
       {0x40, 0, 24, 0xFF0000, 0xFF00, 0xFF, 0},
       {0x30, 0x20, 0x10, 0x00, 0x00, 0xFF},
       0xFF102030u,
       0xFFFF0000u},
      {"A8B8G8R8",
       {0x41, 0, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000u},
       {0x10, 0x20, 0x30, 0x80, 0xFF, 0x00, 0x00, 0xFF},
       0x80102030u,
       0xFFFF0000u},
      {"X8B8G8R8",
       {0x40, 0, 32, 0xFF, 0xFF00, 0xFF0000, 0},
       {0x10, 0x20, 0x30, 0x00, 0xFF, 0x00, 0x00, 0x00},
       0xFF102030u,
       0xFFFF0000u},
      {"A8L8",
       {0x20001, 0, 16, 0xFF, 0, 0, 0xFF00},
       {0x10, 0x80, 0xFF, 0xFF},
       0x80101010u,
       0xFFFFFFFFu},
  };
  for (const ImageProgramDds& file : files) {
    const std::string path =
        dir.Write(std::string(file.name) + ".dds",
                  image::testing::HandWrittenDds(2, 1, file.format, file.pixels))
            .string();
    TextureFileLayer layer;
    const sys::Status loaded = layer.LoadImage(path);
    ASSERT_TRUE(loaded.ok()) << file.name << ": " << loaded.reason();
    ASSERT_EQ(layer.width, 2) << file.name;
    ASSERT_EQ(layer.height, 1) << file.name;
    EXPECT_EQ(layer.Sample(0, 0), file.first) << file.name;
    EXPECT_EQ(layer.Sample(1, 0), file.second) << file.name;
    EXPECT_TRUE(layer.imageProblem.empty());
  }
}

// The offsets add up: 14 + 40 bytes of headers and two colours of 4 bytes put the pixels at 62,
// and 4 bytes of pixels make 66. Colours are stored blue first, so 30 20 10 means 0x102030, and
// the result is opaque.
TEST_F(TextureFileLayerTest, RunLengthEncodedBmpFilesLoad) {
  // A 2 x 1 BMP of 8 bits a pixel, run-length encoded: one run of two pixels of colour 1.
  const std::vector<std::uint8_t> bmp = {
      'B', 'M', 66, 0, 0,    0,    0,    0, 0, 0, 62, 0, 0, 0,  // file header: size, pixels at
      40,  0,   0,  0, 2,    0,    0,    0, 1, 0, 0,  0, 1, 0,
      8,   0,  // 40-byte header: 2 x 1, 8 bits
      1,   0,   0,  0, 4,    0,    0,    0, 0, 0, 0,  0, 0, 0,
      0,   0,                                // RLE8, 4 bytes of pixels
      2,   0,   0,  0, 0,    0,    0,    0,  // two colours
      0,   0,   0,  0, 0x30, 0x20, 0x10, 0,  // black, 0x102030
      2,   1,   0,  1};                      // two of colour 1, end
  TextureFileLayer layer;
  const sys::Status loaded = layer.LoadImage(dir.Write("rle8.bmp", bmp).string());
  ASSERT_TRUE(loaded.ok()) << loaded.reason();
  ASSERT_EQ(layer.width, 2);
  ASSERT_EQ(layer.height, 1);
  EXPECT_EQ(layer.pixels, (std::vector<std::uint32_t>{0xFF102030u, 0xFF102030u}));
}

TEST_F(TextureFileLayerTest, TheEditorShowsWhyItsImageCannotBeRead) {
  // A DDS file of a format no decoder reads: 24 bits in an order no program writes.
  const std::string odd =
      dir.Write("odd.dds", image::testing::HandWrittenDds(
                               1, 1, {0x40, 0, 24, 0xFF, 0xFF00, 0xFF0000, 0}, {1, 2, 3}))
          .string();
  const std::string good = dir.Write("good.png", Fixture("rgba4x2.png")).string();
  TextureFileLayer layer;
  NoiseSelectorLayer parent;

  ui.files = {odd};
  layer.Edit(&parent);
  // The chooser, the error, then the parent: the problem is told before the parent's editor comes
  // back.
  ASSERT_EQ(ui.events.size(), 3u);
  EXPECT_EQ(ui.events[1],
            "error Error: The image " + sys::Quoted(odd) +
                " cannot be read:\nunsupported DDS pixel format (24 bits, masks 0x000000FF "
                "0x0000FF00 0x00FF0000 0x00000000)\n\nThe layer paints transparent black until "
                "an image that can be read is chosen.");
  EXPECT_EQ(ui.events[2], "show (Noise selector)");
  EXPECT_EQ(layer.pixels, std::vector<std::uint32_t>{0u});

  // Opened again, the editor says so before the chooser; a good image ends it.
  ui.events.clear();
  ui.files = {good};
  layer.Edit(&parent);
  ASSERT_EQ(ui.events.size(), 3u);
  EXPECT_TRUE(ui.events[0].starts_with("error Error: The image " + sys::Quoted(odd)))
      << ui.events[0];
  EXPECT_TRUE(ui.events[1].starts_with("choose file"));
  EXPECT_EQ(layer.width, 4);
  // A successful load clears the problem, which keeps the next Edit silent.
  EXPECT_TRUE(layer.imageProblem.empty());
  ui.events.clear();
  layer.Edit(nullptr);
  EXPECT_EQ(ui.events.size(), 1u) << "nothing to say, the chooser only";

  // A layer of a library whose image is gone says so too.
  auto read = ReadLibraryText("layer.1.0\r\ntexture\r\n" + dir.File("gone.png") + "\r\n", {});
  // A missing image does not make the library unreadable. The layer is still returned, and it
  // reports the problem when its editor opens.
  ASSERT_TRUE(read.ok()) << read.reason();
  ui.events.clear();
  (*read)->Edit(nullptr);
  ASSERT_EQ(ui.events.size(), 2u);
  EXPECT_TRUE(ui.events[0].starts_with("error Error: The image " +
                                       sys::Quoted(dir.File("gone.png")) +
                                       " cannot be read:\nno file or folder named"))
      << ui.events[0];
}

TEST_F(TextureFileLayerTest, HostileSizesAndFilesAreRefusedBeforeAnythingIsRead) {
  TextureFileLayer layer;
  // All pairs are tried, with 6 bytes of pixel data behind them. Even 20000 x -1, a single row,
  // would need 60000 bytes.
  const std::int32_t sizes[] = {0, 65535, INT_MAX, -1, 20000};
  for (std::int32_t w : sizes) {
    for (std::int32_t h : sizes) {
      const std::string path = dir.Write("hostile.bmp", BmpHeader(w, h)).string();
      const std::size_t before = log.Text().size();
      ASSERT_FALSE(layer.LoadImage(path).ok()) << w << " x " << h;
      EXPECT_EQ(Labels(log.Text().substr(before)), kFailed) << w << " x " << h;
      EXPECT_EQ(layer.pixels, std::vector<std::uint32_t>{0u});
    }
  }

  const fs::path fifo = dir.path() / "pipe.png";
  // Opening a pipe for reading normally waits for a writer, and there is none here, so a loader
  // that opened it before checking its type would hang the test.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const fs::path huge = dir.path() / "huge.png";
  { std::ofstream(huge, std::ios::binary).put('x'); }
  // One byte past the limit. The block above closes the stream first, so the file exists with its
  // byte written before it is resized.
  fs::resize_file(huge, kMaxTextureFileBytes + 1);  // sparse: nothing is written
  const struct {
    std::string path;
    const char* why;
  } files[] = {{"/dev/zero", "not a regular file"},
               {fifo.string(), "not a regular file"},
               {dir.path().string(), "is a folder"},
               {huge.string(), "is larger than"}};
  // /dev/zero never ends, so it too must be turned away by its type and not by reading up to a
  // limit.
  for (const auto& f : files) {
    const sys::Status loaded = layer.LoadImage(f.path);
    ASSERT_FALSE(loaded.ok()) << f.path;
    EXPECT_NE(loaded.reason().find(f.why), std::string::npos) << loaded.reason();
    EXPECT_EQ(layer.width, 1);
  }
}

}  // namespace
