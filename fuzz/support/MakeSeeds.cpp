// Writes the seeds of the binary fuzz targets with the editor's own writers: DDS files of every
// format the reader takes, colour-texture tiles, raw height and material maps, run-length encoded
// BMP files, and the image files and game meshes of the tests' fixtures. Run from the ordinary
// build:
//   build/release/fuzz/make_seeds fuzz/corpus
// The text targets' seeds are small scripts kept as they are.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/image/DdsFile.h"
#include "platform/image/Dxt1.h"
#include "platform/image/Format.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

fs::path gRoot;

void Write(const std::string& target, const std::string& name, const Bytes& bytes) {
  const fs::path file = gRoot / target / name;
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Bytes Join(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// An image whose bytes count up, so every level differs from the others.
image::Image Pattern(image::Format format, int width, int height, int levels) {
  image::Image image = image::MakeImage(format, width, height, levels);
  int n = 0;
  for (image::Level& level : image.levels) {
    for (std::uint8_t& byte : level.bytes) byte = static_cast<std::uint8_t>(n++ * 37);
  }
  return image;
}

// A DXT1 tile as the editor saves it: colour blocks of a gradient, a full chain, and the
// header's linear size.
Bytes Tile(int width) {
  image::Bitmap texels(width, width);
  for (int y = 0; y < width; ++y) {
    for (int x = 0; x < width; ++x) {
      texels.At(x, y) = 0xFF000000u | static_cast<std::uint32_t>(x * 255 / width) << 16 |
                        static_cast<std::uint32_t>(y * 255 / width) << 8;
    }
  }
  image::Image image = image::MakeImage(image::Format::DXT1, width, width, 0);
  for (std::size_t i = 0; i < image.levels.size(); ++i) {
    const int side = image.levels[i].width;
    image::Bitmap level(side, image.levels[i].height);
    for (int y = 0; y < level.height; ++y) {
      for (int x = 0; x < side; ++x) level.At(x, y) = texels.At(x * width / side, y * width / side);
    }
    image.levels[i] = image::EncodeDxt1(level);
  }
  Bytes file = image::WriteDds(image);
  file[10] |= 0x08;
  const std::uint32_t linear = static_cast<std::uint32_t>(width * width / 2);
  for (int i = 0; i < 4; ++i) file[20 + i] = static_cast<std::uint8_t>(linear >> (8 * i));
  return file;
}

void DdsSeeds() {
  const struct {
    image::Format format;
    const char* name;
  } formats[] = {
      {image::Format::A8R8G8B8, "a8r8g8b8"},
      {image::Format::X8R8G8B8, "x8r8g8b8"},
      {image::Format::R5G6B5, "r5g6b5"},
      {image::Format::X1R5G5B5, "x1r5g5b5"},
      {image::Format::A1R5G5B5, "a1r5g5b5"},
      {image::Format::A4R4G4B4, "a4r4g4b4"},
      {image::Format::A8, "a8"},
      {image::Format::L8, "l8"},
      {image::Format::DXT1, "dxt1"},
      {image::Format::DXT3, "dxt3"},
      {image::Format::DXT5, "dxt5"},
      {image::Format::R8G8B8, "r8g8b8"},
      {image::Format::A8B8G8R8, "a8b8g8r8"},
      {image::Format::X8B8G8R8, "x8b8g8r8"},
      {image::Format::A8L8, "a8l8"},
  };
  for (const auto& f : formats) {
    Write("dds", std::string("seed-") + f.name + "-8x8-chain.dds",
          image::WriteDds(Pattern(f.format, 8, 8, 0)));
    Write("dds", std::string("seed-") + f.name + "-8x4-level.dds",
          image::WriteDds(Pattern(f.format, 8, 4, 1)));
  }
  // A writer that names an uncompressed format by its numeric code in the four-character code.
  Bytes coded = image::WriteDds(Pattern(image::Format::A8R8G8B8, 4, 4, 2));
  coded[80] = 0x04;  // pixel format flags: four-character code only
  coded[81] = coded[82] = coded[83] = 0;
  coded[84] = 21;
  Write("dds", "seed-a8r8g8b8-by-code.dds", coded);
  Write("dds", "seed-tile-16.dds", Tile(16));

  Write("image_file", "seed-dxt1-tile.dds", Tile(8));
  Write("image_file", "seed-r5g6b5.dds", image::WriteDds(Pattern(image::Format::R5G6B5, 4, 4, 0)));
  Write("image_file", "seed-r8g8b8.dds", image::WriteDds(Pattern(image::Format::R8G8B8, 3, 2, 0)));
}

void TileSeeds() {
  // Params: heightmap side index, x and y offset indices, where the second tile goes.
  const Bytes oneTile = {1, 0, 0, 0x11};
  const Bytes separator = {'\n', '-', '-', '-', '-', '\n'};
  Write("tile_loader", "seed-one-dxt1", Join(oneTile, Tile(16)));
  Write("tile_loader", "seed-two-dxt1",
        Join(Join(Join({1, 0, 0, 0x11}, Tile(8)), separator), Tile(8)));
  Write("tile_loader", "seed-widths-differ",
        Join(Join(Join({0, 0, 0, 0x01}, Tile(8)), separator), Tile(16)));
  Write("tile_loader", "seed-a8r8g8b8-partial-chain",
        Join(Join(Join({2, 1, 1, 0x23}, image::WriteDds(Pattern(image::Format::A8R8G8B8, 8, 8, 2))),
                  separator),
             Tile(8)));
  Write("tile_loader", "seed-island-offsets",
        Join(Join(Join({3, 2, 2, 0x11}, Tile(4)), separator), Tile(4)));
}

void RawSeeds() {
  for (int side : {64}) {
    Bytes heights;
    Bytes materials;
    for (int z = 0; z < side; ++z) {
      for (int x = 0; x < side; ++x) {
        const int h = 14000 + x * 97 - z * 53;
        heights.push_back(static_cast<std::uint8_t>(h & 0xFF));
        heights.push_back(static_cast<std::uint8_t>(h >> 8));
        materials.push_back(static_cast<std::uint8_t>((x / 8 + z / 8) % 16));
      }
    }
    const std::string name = "seed-" + std::to_string(side);
    Write("heightmap_raw", name, heights);
    Write("materialmap_raw", name, materials);
    if (side == 64) {
      Write("heightmap_raw", name + "-and-a-byte", Join(heights, {7}));
      Write("materialmap_raw", name + "-and-a-row", Join(materials, Bytes(64, 200)));
    }
  }
  Write("heightmap_raw", "seed-1x1", {0x34, 0x12});
  Write("materialmap_raw", "seed-1000-cells", Bytes(1000, 1));
}

void FixtureImages(const fs::path& fixtures) {
  for (const char* name : {"flat16.jpg", "rgb4x2.bmp", "rgb4x2.gif", "rgb4x2.tga", "rgba4x2.png"}) {
    std::ifstream in(fixtures / name, std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), {});
    Write("image_file", std::string("seed-") + name, bytes);
  }
}

// A run-length encoded BMP file of `width` x `height` pixels of `bits` (RLE8 for 8, RLE4 for 4)
// with a palette of `colours` greys and the run-length `data`.
Bytes RleBmp(int width, int height, int bits, int colours, const Bytes& data) {
  Bytes out = {'B', 'M'};
  auto put = [&out](std::uint32_t v, int size) {
    for (int i = 0; i < size; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  const auto offset = static_cast<std::uint32_t>(14 + 40 + 4 * colours);
  put(offset + static_cast<std::uint32_t>(data.size()), 4);
  put(0, 4);
  put(offset, 4);
  put(40, 4);
  put(static_cast<std::uint32_t>(width), 4);
  put(static_cast<std::uint32_t>(height), 4);
  put(1, 2);
  put(static_cast<std::uint32_t>(bits), 2);
  put(bits == 8 ? 1 : 2, 4);
  put(static_cast<std::uint32_t>(data.size()), 4);
  put(0, 8);
  put(static_cast<std::uint32_t>(colours), 4);
  put(0, 4);
  for (int i = 0; i < colours; ++i) put(static_cast<std::uint32_t>(i * 0x111111), 4);
  return Join(out, data);
}

// Run-length encoded BMP files, which the editor decodes itself: runs, literal runs with their
// padding, jumps, and the ends of rows and of the image.
void RleSeeds() {
  const Bytes rle8 =
      RleBmp(5, 3, 8, 4, {5, 1, 0, 0, 0, 3, 2, 0, 1, 0, 2, 3, 0, 0, 0, 2, 1, 0, 3, 2, 0, 1});
  const Bytes rle4 = RleBmp(6, 2, 4, 16, {6, 0x1F, 0, 0, 0, 5, 0x23, 0x45, 0x60, 0, 0, 1});
  for (const char* target : {"image_file", "texture_layer"}) {
    Write(target, "seed-rle8.bmp", rle8);
    Write(target, "seed-rle4.bmp", rle4);
  }
}

// The game meshes of the objects' fixture, for the collision target.
void FixtureMeshes(const fs::path& meshes) {
  for (const char* name : {"Buildings/House.sm", "vegetation/Pine.sm"}) {
    std::ifstream in(meshes / name, std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), {});
    Write("mesh_collision", "seed-" + fs::path(name).filename().string(), bytes);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds <corpus folder>\n");
    return 2;
  }
  gRoot = argv[1];
  DdsSeeds();
  TileSeeds();
  RawSeeds();
  RleSeeds();
  FixtureImages(fs::path(MORVANTA_FIXTURES) / "platform" / "image");
  FixtureMeshes(fs::path(MORVANTA_FIXTURES) / "objects" / "game" / "StandardMesh");
  return 0;
}
