/*
 * Builds a small level on a recording device, makes the in-game map and checks it from the draw
 * calls to the saved DDS file. The fixture loads the heightmap, materials and colour tiles, hands
 * them to the terrain renderer, and then points the generator at all of these. UpdateTexture
 * leaves its picture in the work texture and a preview in the display texture; SaveMinimap writes
 * the file, and the lost and reset calls take the preview away and bring it back. The recording
 * device draws no terrain, so dry ground stays black and a coloured pixel shows that a later pass
 * wrote it.
 */
#include "render/MinimapGenerator.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <array>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/gfx/Sprite.h"
#include "platform/image/Convert.h"
#include "platform/image/DdsFile.h"
#include "platform/system/Log.h"
#include "platform/system/Path.h"
#include "render/TerrainRenderer.h"
#include "terrain/Heightmap.h"
#include "terrain/MaterialMap.h"
#include "terrain/TerrainColorTexture.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/support/RawHeights.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSide = 64;            // cells of the test level
constexpr int kWorldSize = 256;      // world units
constexpr float kMapYScale = 0.25f;  // a sample of 1024 is one world unit

// High ground (20 units) with a basin (2 units) over the north-west quarter.
int Ground(int x, int z) { return x < 32 && z >= 32 ? 2048 : 20480; }

// A shift of 16 picks red, 8 green and 0 blue out of an A8R8G8B8 value.
std::uint32_t Channel(std::uint32_t argb, int shift) { return (argb >> shift) & 0xFF; }

// A 64-cell level of 256 world units with its terrain renderer, and the in-game map made from
// it on the recording device; water at 10 units, so the basin lies 8 units under it.
class MinimapGeneratorTest : public RecordingEngineTest {
 protected:
  void SetUp() override {
    RecordingEngineTest::SetUp();
    ASSERT_TRUE(heightmap.LoadRaw(folder.Write("Heightmap.raw", RawHeights(kSide, Ground))).ok());
    heightmap.SetYScale(kMapYScale);
    ASSERT_TRUE(heightmap.CreateResources(device).ok());
    ASSERT_TRUE(materialMap.CreateFlat(folder.File("Materialmap.raw"), kSide).ok());
    ASSERT_TRUE(materialMap.CreateResources(device).ok());
    colorTexture.SetHeightmap(&heightmap);
    ASSERT_TRUE(colorTexture.InitScratch(device).ok());
    ASSERT_TRUE(colorTexture.CreateTiles(0, 1).ok());
    terrain.heightmap = &heightmap;
    terrain.materialMap = &materialMap;
    terrain.colorTexture = &colorTexture;
    // The renderer is told the side, world size and vertical scale separately from the heightmap.
    // They must match what was loaded above, or the drawn ground and the water depths would
    // disagree.
    terrain.rows = terrain.columns = kSide;
    terrain.worldSize = kWorldSize;
    terrain.heightScale = kMapYScale;
    terrain.Init();
    terrain.UseDefaultTextures();

    fs::create_directories(folder.path() / "textures");
    generator.folder = folder.path().string() + "/";
    generator.heightmap = &heightmap;
    generator.materialMap = &materialMap;
    generator.terrainRenderer = &terrain;
    generator.worldSize = kWorldSize;
    generator.combatX1 = generator.combatZ1 = kWorldSize;
    generator.waterLevel = 10.0f;
    generator.noise.size = 512;
    generator.noise.octaveCount = 8;
    generator.noise.firstOctave = 1;
    generator.noise.interpolation = 1;
    generator.noise.seed = 1;
    // The noise is generated from the size, octaves and seed set just above, so it has to come
    // after them. The fixed seed gives every test the same water.
    generator.noise.Generate();
    ASSERT_TRUE(generator.CreateResources(device).ok());
  }

  // Level 1 of the 1024-pixel work texture is 512 pixels wide, the size of both the display
  // texture and the saved file, so it can be compared with them pixel by pixel.
  image::Bitmap Level1() const {
    return image::Decode(image::Format::A8R8G8B8, generator.WorkTexture()->Pixels().levels[1]);
  }
  // A file that cannot be read comes back as an empty vector, so a test that relies on the
  // contents should check the size first, as the header test does.
  std::vector<std::uint8_t> FileBytes() const {
    auto bytes = sys::ReadFileBytes(generator.FilePath());
    return bytes ? std::vector<std::uint8_t>(bytes->begin(), bytes->end())
                 : std::vector<std::uint8_t>{};
  }

  // Members are destroyed from the bottom up: the generator and the terrain renderer, which hold
  // plain pointers to the maps, go before the maps do.
  TempDir folder;
  Heightmap heightmap;
  MaterialMap materialMap;
  TerrainColorTexture colorTexture;
  TerrainRenderer terrain;
  MinimapGenerator generator;
  sys::LogCapture log;
};

TEST_F(MinimapGeneratorTest, ResourcesHaveTheirSizesLevelsAndPools) {
  const gfx::TextureDesc& work = generator.WorkTexture()->Desc();
  EXPECT_EQ(work.width, 1024);
  EXPECT_EQ(work.height, 1024);
  EXPECT_EQ(work.levels, 2);
  EXPECT_EQ(work.pool, gfx::Pool::SystemMemory);
  const gfx::TextureDesc& display = generator.DisplayTexture()->Desc();
  EXPECT_EQ(display.width, 512);
  EXPECT_EQ(display.levels, 1);
  EXPECT_EQ(display.pool, gfx::Pool::Default);
  EXPECT_EQ(generator.LabelTexture()->Desc().pool, gfx::Pool::Managed);
  EXPECT_EQ(
      image::Decode(image::Format::A8R8G8B8, generator.LabelTexture()->Pixels().levels[0]).pixels,
      MakeMinimapLabels().pixels);
  EXPECT_FALSE(MinimapGenerator().CreateResources(nullptr).ok());
}

TEST_F(MinimapGeneratorTest, UpdateDrawsTheTerrainFromAboveAndLeavesTheDeviceAsItWas) {
  // What the view's update and frame left on the device.
  const math::Matrix view = math::LookAtLH({1, 2, 3}, {4, 5, 6}, {0, 1, 0});
  const math::Matrix projection = math::PerspectiveFovLH(0.8f, 1.5f, 0.1f, 5000.0f);
  device->SetTransform(gfx::TransformType::View, view);
  device->SetTransform(gfx::TransformType::Projection, projection);
  device->SetTransform(gfx::TransformType::World, math::Translation(1, 2, 3));
  device->SetViewport({10, 20, 300, 200, 0.0f, 1.0f});
  device->SetFogEnable(true);
  device->SetLighting(true);
  device->SetTextureFactor(0xFF123456u);
  const gfx::Device::SavedState before = device->SaveState();
  // Clearing comes after the states are set and saved, so the records checked below belong to
  // UpdateTexture alone.
  recording->ClearRecords();

  ASSERT_TRUE(generator.UpdateTexture().ok());
  EXPECT_TRUE(generator.Finished());

  // Every patch, into the off-screen target, unfogged and unlit, north up, centred on the area.
  std::vector<const gfx::RecordedDraw*> terrainDraws;
  for (const gfx::RecordedDraw& draw : recording->Draws()) {
    if (draw.state.vertexFormat == kTerrainVertexFormat) terrainDraws.push_back(&draw);
  }
  ASSERT_EQ(terrainDraws.size(), 1u) << "the one patch of a 64-cell map";
  const gfx::RecordedDraw& patch = *terrainDraws[0];
  EXPECT_NE(patch.target, 0u);
  EXPECT_FALSE(patch.state.render.fogEnable);
  EXPECT_FALSE(patch.state.render.lighting);
  EXPECT_EQ(patch.state.viewport, gfx::WholeViewport(1024, 1024));
  // The point is the level's north-west corner in world units, x = 0 and z = 256. It must land on
  // clip position (-1, 1), the top left of the picture.
  const math::Vec3 northWest = math::TransformCoord(
      math::TransformCoord(math::Vec3{0, 5, 256}, patch.state.view), patch.state.projection);
  EXPECT_NEAR(northWest.x, -1.0f, 1e-5f);
  EXPECT_NEAR(northWest.y, 1.0f, 1e-5f);
  // In a left-handed orthographic matrix this element is 1 / (far - near), so its inverse is the
  // depth range. Here the eye is 0.25 x 256 + 128 = 192 units up, well within 1024.
  EXPECT_EQ(1.0f / patch.state.projection(2, 2), 1024.0f) << "the far plane where it suffices";

  // The device's transforms, states and viewport are back: the next pick ray reads them.
  EXPECT_EQ(device->GetTransform(gfx::TransformType::View), view);
  EXPECT_EQ(device->GetTransform(gfx::TransformType::Projection), projection);
  EXPECT_EQ(device->GetTransform(gfx::TransformType::World), before.state.world);
  EXPECT_EQ(device->GetViewport(), before.state.viewport);
  EXPECT_EQ(device->GetRenderStates(), before.state.render);
  EXPECT_EQ(device->GetRenderTarget(), nullptr);

  // The preview shows the picture.
  EXPECT_EQ(
      image::Decode(image::Format::A8R8G8B8, generator.DisplayTexture()->Pixels().levels[0]).pixels,
      Level1().pixels);
  const std::string& text = log.Text();
  const std::size_t start = text.find("MINI UpdateTexture()\n");
  const std::size_t lockEnd = text.find("lockend\n");
  const std::size_t unlocked = text.find("unlocked\n");
  const std::size_t end = text.find("MINI End UpdateTexture()\n");
  // A line that is missing gives npos, the largest value. If one of the first three is missing,
  // the comparison after it fails; a missing last line would pass the chain, so it needs the
  // separate npos check.
  EXPECT_TRUE(start < lockEnd && lockEnd < unlocked && unlocked < end && end != std::string::npos)
      << text;
}

TEST_F(MinimapGeneratorTest, FarPlaneReachesTheLowestGround) {
  // The eye stands 128 units above the highest ground any sample can reach: yScale x 256 + 128.
  // With a large vertical scale the lowest ground lies more than 1024 units below it.
  heightmap.SetYScale(12.0f);
  recording->ClearRecords();
  ASSERT_TRUE(generator.UpdateTexture().ok());
  for (const gfx::RecordedDraw& draw : recording->Draws()) {
    if (draw.state.vertexFormat != kTerrainVertexFormat) continue;
    const float eye = 12.0f * 256.0f + 128.0f;
    const float lowest = 2048.0f * 12.0f / 256.0f;
    // With these numbers the eye is at 12 x 256 + 128 = 3200 and the basin floor at 2048 x 12 /
    // 256 = 96, so the depth range has to be at least 3104, about three times the usual 1024.
    EXPECT_GE(1.0f / draw.state.projection(2, 2), eye - lowest);
    // x = 10 and z = 200 fall in cell 2, 50 at four world units a cell, which is inside the basin.
    const math::Vec3 ground = math::TransformCoord(
        math::TransformCoord(math::Vec3{10, lowest, 200}, draw.state.view), draw.state.projection);
    EXPECT_LE(ground.z, 1.0f) << "the basin's floor is inside the far plane";
  }
}

TEST_F(MinimapGeneratorTest, WaterFollowsTheSettingsAndLabelsTheirFlag) {
  ASSERT_TRUE(generator.UpdateTexture().ok());
  const image::Bitmap tinted = Level1();
  // The basin (north-west: top left) is under water, the high ground is not: black, as the
  // recording device draws no terrain.
  EXPECT_NE(Channel(tinted.At(120, 200), 0), 0u);
  // Level 1 has two pixels a world unit and its rows run down from the north. Pixel (400, 400) is
  // x = 200, z = 56, or cell 50, 14 on the high ground; (120, 200) is x = 60, z = 156, or cell 15,
  // 39 in the basin.
  EXPECT_EQ(tinted.At(400, 400) & 0xFFFFFF, 0u);
  // The labels: letter "A" over the first grid column.
  const image::Bitmap labels = MakeMinimapLabels();
  EXPECT_EQ(tinted.At(29 + 3, 3 + 4), labels.At(3, 9 + 4));

  // One unit is below the basin floor at two units, so no ground is left under water. With the
  // labels off as well, both pixels compared below stay black.
  generator.waterLevel = 1.0f;
  generator.drawCoordinates = false;
  ASSERT_TRUE(generator.UpdateTexture().ok());
  const image::Bitmap dry = Level1();
  EXPECT_EQ(dry.At(120, 200) & 0xFFFFFF, 0u) << "the water sank below the basin";
  EXPECT_EQ(dry.At(29 + 3, 3 + 4), dry.At(40, 40)) << "no label";
}

TEST_F(MinimapGeneratorTest, ObjectsAreDrawnLitOverTheTintedPictureWhenThereAreAny) {
  gfx::Sprite sprite(*device);
  generator.sprite = &sprite;
  const std::array<float, 3> sun{0.0f, 0.6f, 0.8f};
  generator.sunDirection = &sun;
  bool any = false;
  // The callback copies the device state while the objects are being drawn, because UpdateTexture
  // puts the caller's states back before it returns. drawsBefore marks which recorded draws lie
  // underneath the objects.
  struct Seen {
    gfx::RenderTarget* target;
    bool lighting, lightOn, fog;
    gfx::Light light;
    gfx::Material material;
    math::Matrix view;
    std::size_t drawsBefore;
  };
  std::vector<Seen> seen;
  // Both callbacks capture by reference, so the test can turn objects on later by changing `any`
  // without setting the callbacks again.
  generator.hasStaticObjects = [&] { return any; };
  generator.drawStaticObjects = [&] {
    const gfx::DrawState& state = device->State();
    seen.push_back({device->GetRenderTarget(), state.render.lighting, state.lightEnabled,
                    state.render.fogEnable, state.light, state.material, state.view,
                    recording->Draws().size()});
  };

  // Nothing to draw: the tinted picture stays as it is, without going through the card again.
  recording->ClearRecords();
  ASSERT_TRUE(generator.UpdateTexture().ok());
  EXPECT_TRUE(seen.empty());
  const std::uint64_t preview = generator.DisplayTexture()->Id();
  // Counts the draws that read the preview texture at stage 0, which is how the tinted picture
  // gets back into the render target before objects are put on it.
  const auto previewDraws = [&] {
    int count = 0;
    for (const gfx::RecordedDraw& draw : recording->Draws())
      count += draw.textures[0].id == preview;
    return count;
  };
  EXPECT_EQ(previewDraws(), 0);

  any = true;
  // Fog on and lighting off are the opposite of what the objects need, so the values seen in the
  // callback must have been set by the generator and the comparison at the end can notice one left
  // behind.
  device->SetFogEnable(true);
  device->SetLighting(false);
  const gfx::RenderStates before = device->GetRenderStates();
  recording->ClearRecords();
  ASSERT_TRUE(generator.UpdateTexture().ok());
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_NE(seen[0].target, nullptr) << "into the work picture";
  EXPECT_TRUE(seen[0].lighting && seen[0].lightOn);
  EXPECT_FALSE(seen[0].fog);
  // The light travels from the sun to the ground, so its direction is sunDirection negated.
  // Diffuse 0.6 and ambient 0.4 add up to 1 in each colour channel.
  EXPECT_EQ(seen[0].light.direction, (math::Vec3{-0.0f, -0.6f, -0.8f}));
  EXPECT_EQ(seen[0].light.diffuse, (gfx::ColorValue{0.6f, 0.6f, 0.6f, 0.0f}));
  EXPECT_EQ(seen[0].light.ambient, (gfx::ColorValue{0.4f, 0.4f, 0.4f, 0.0f}));
  EXPECT_EQ(seen[0].material.diffuse, (gfx::ColorValue{1.0f, 1.0f, 1.0f, 1.0f}));
  // The same view from above as the terrain's.
  const gfx::RecordedDraw* terrainDraw = nullptr;
  for (const gfx::RecordedDraw& draw : recording->Draws()) {
    if (draw.state.vertexFormat == kTerrainVertexFormat) terrainDraw = &draw;
  }
  ASSERT_NE(terrainDraw, nullptr);
  EXPECT_EQ(seen[0].view, terrainDraw->state.view);
  // Under them, the tinted picture stretched over the whole work size, not mirrored.
  ASSERT_EQ(previewDraws(), 1);
  for (std::size_t i = 0; i < seen[0].drawsBefore; ++i) {
    const gfx::RecordedDraw& draw = recording->Draws()[i];
    if (draw.textures[0].id != preview) continue;
    EXPECT_NE(draw.target, 0u);
    // The right edge is 1024 less half a pixel, the Direct3D 9 offset that puts texel centres on
    // pixel centres. Texture y = 0 at the first vertex means the picture is not turned over.
    EXPECT_FLOAT_EQ(draw.Vertex(3).position.x, 1023.5f);
    EXPECT_FLOAT_EQ(draw.Vertex(0).tex[0].y, 0.0f);
  }
  EXPECT_EQ(device->GetRenderStates(), before) << "the view's lighting and fog are back";

  // `any` is still true here, so the flag alone has to keep the callback from running; the count
  // stays at the one call from before.
  generator.drawObjects = false;
  ASSERT_TRUE(generator.UpdateTexture().ok());
  EXPECT_EQ(seen.size(), 1u) << "Draw Objects off";
}

TEST_F(MinimapGeneratorTest, HostileConfigurationsGiveAPictureOrAReasonNeverACrash) {
  struct Case {
    const char* name;
    std::int32_t worldSize;
    std::int32_t x0, z0, x1, z1;
    bool noMaterials;
    bool made;
    const char* logged;  // a line of the log that says why
  };
  // `made` and `logged` go together: a refused case must say why, while a case that falls back,
  // such as the zero extent from 50 to 50, still makes a picture but leaves its reason in the log.
  const Case cases[] = {
      {"world size 0", 0, 0, 0, 256, 256, false, false, "MINI not made : the world size 0"},
      {"world size 1", 1, 0, 0, 1, 1, false, true, "MINI End"},
      {"negative corners", 256, -900, -400, -100, -200, false, true, "MINI End"},
      {"corners past the map", 256, 5000, 300, 90000, 70000, false, true, "MINI End"},
      {"zero extent", 256, 50, 50, 50, 300, false, true, "MINI the combat area 50, 50, 50, 300"},
      {"extents near the limits", 256, INT_MIN, INT_MIN, INT_MAX, INT_MAX, false, true, "MINI End"},
      {"no material map", 256, 0, 0, 256, 256, true, true, "MINI no out-of-bound hatch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    generator.worldSize = c.worldSize;
    generator.combatX0 = c.x0;
    generator.combatZ0 = c.z0;
    generator.combatX1 = c.x1;
    generator.combatZ1 = c.z1;
    generator.materialMap = c.noMaterials ? nullptr : &materialMap;
    // The log keeps growing over the cases, so the search starts where this case began; otherwise
    // a "MINI End" from an earlier case would be found.
    const std::size_t before = log.Text().size();
    const sys::Status made = generator.UpdateTexture();
    EXPECT_EQ(made.ok(), c.made) << made.reason();
    EXPECT_NE(log.Text().find(c.logged, before), std::string::npos) << log.Text().substr(before);
  }
  // This comes last because nothing puts the heightmap back.
  generator.heightmap = nullptr;
  EXPECT_FALSE(generator.UpdateTexture().ok());
  EXPECT_NE(log.Text().find("MINI not made : the level has no heightmap"), std::string::npos);
}

// ---- The file ----

std::uint32_t Read32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  // Little-endian, lowest byte first. The top byte is widened to unsigned before its shift, as a
  // value of 128 or more would not fit a signed int. There is no bounds check: the caller asserts
  // the size beforehand.
  return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
         (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

TEST_F(MinimapGeneratorTest, SavedFileIsASingleLevelDxt1DdsWithOurHeader) {
  ASSERT_TRUE(generator.SaveMinimap().ok());
  const std::vector<std::uint8_t> bytes = FileBytes();
  // 4 bytes of magic, a 124-byte header and 512 x 512 pixels at half a byte each: 128 + 131072 =
  // 131200. A mip chain would make the file longer.
  ASSERT_EQ(bytes.size(), 131200u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "DDS ");
  EXPECT_EQ(Read32(bytes, 4), 124u);
  EXPECT_EQ(Read32(bytes, 8), 0x1007u) << "caps, height, width, pixel format";
  EXPECT_EQ(Read32(bytes, 12), 512u);
  EXPECT_EQ(Read32(bytes, 16), 512u);
  EXPECT_EQ(Read32(bytes, 20), 0u) << "no linear size: the header is not patched";
  EXPECT_EQ(Read32(bytes, 28), 0u) << "no mip count";
  EXPECT_EQ(std::string(bytes.begin() + 84, bytes.begin() + 88), "DXT1");
  EXPECT_EQ(Read32(bytes, 108), 0x1000u);
  auto read = image::ReadDds(bytes);
  ASSERT_TRUE(read.ok()) << read.reason();
  EXPECT_EQ(read->levels.size(), 1u);
}

TEST_F(MinimapGeneratorTest, ImageMagickReadsTheFrameTheGreyLineAndTheWater) {
  ASSERT_TRUE(generator.SaveMinimap().ok());
  const std::string raw = (folder.path() / "decoded.rgba").string();
  const std::string command =
      "convert '" + generator.FilePath() + "' -depth 8 rgba:'" + raw + "' 2>&1";
  // The test needs ImageMagick's convert on the path. The raw rgba output has no header, four
  // bytes a pixel, which is what the size check and the pixel lookup count on.
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const auto bytes = sys::ReadFileBytes(raw);
  ASSERT_TRUE(bytes.ok());
  ASSERT_EQ(bytes->size(), 512u * 512u * 4u) << "512 x 512";
  const auto pixel = [&](int x, int y, int channel) {
    return static_cast<int>((*bytes)[static_cast<std::size_t>((y * 512 + x) * 4 + channel)]);
  };
  const image::Bitmap level1 = Level1();
  // The black frame and the grey (132, 128, 112) line along its middle, within what DXT1 keeps.
  for (int y : {300, 400, 500}) {
    EXPECT_LE(pixel(0, y, 0) + pixel(0, y, 1) + pixel(0, y, 2), 12) << y;
    EXPECT_NEAR(pixel(1, y, 0), 132, 8) << y;
    EXPECT_NEAR(pixel(1, y, 1), 128, 8) << y;
    EXPECT_NEAR(pixel(1, y, 2), 112, 8) << y;
  }
  // A pixel of the basin's water as the picture held it.
  const std::uint32_t water = level1.At(100, 150);
  ASSERT_NE(water & 0xFFFFFF, 0u);
  // DXT1 keeps 5 or 6 bits a channel and four colours a block, so an exact match cannot be
  // expected. The pixel is away from the 64-pixel grid lines and the labels, which would otherwise
  // change its colour.
  EXPECT_NEAR(pixel(100, 150, 0), static_cast<int>(Channel(water, 16)), 12);
  EXPECT_NEAR(pixel(100, 150, 1), static_cast<int>(Channel(water, 8)), 12);
  EXPECT_NEAR(pixel(100, 150, 2), static_cast<int>(Channel(water, 0)), 12);
}

TEST_F(MinimapGeneratorTest, SameFileOnOneAndEightThreads) {
  generator.threads = 1;
  ASSERT_TRUE(generator.SaveMinimap().ok());
  // The second save writes to the same path, so the first file's bytes are taken now.
  const std::vector<std::uint8_t> one = FileBytes();
  generator.threads = 8;
  ASSERT_TRUE(generator.SaveMinimap().ok());
  EXPECT_EQ(FileBytes(), one);
}

TEST_F(MinimapGeneratorTest, FailedWriteOrUnfinishedPictureKeepsTheOldFile) {
  const std::string old = "an older in-game map";
  folder.Write("textures/ingamemap.dds", old);

  // A disk too full for the new file.
  auto saveUnderLimit = [&] {
    struct rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    struct rlimit small = saved;
    small.rlim_cur = 1000;
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error instead, which SaveMinimap can report. The file needs 131200 bytes
    // and the limit allows 1000.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    const sys::Status result = generator.SaveMinimap();
    // The limit is lifted before the signal handling goes back; the other way round, a write in
    // between could end the test program.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    return result;
  };
  const sys::Status full = saveUnderLimit();
  EXPECT_FALSE(full.ok());
  EXPECT_NE(full.reason().find("ingamemap.dds"), std::string::npos) << full.reason();
  EXPECT_EQ(TempDir::Read(folder.path() / "textures/ingamemap.dds"), old);

  // A device lost before the picture was whole.
  device->OnContextLost();
  const sys::Status lost = generator.SaveMinimap();
  EXPECT_FALSE(lost.ok());
  EXPECT_FALSE(generator.Finished());
  EXPECT_EQ(TempDir::Read(folder.path() / "textures/ingamemap.dds"), old);
}

TEST_F(MinimapGeneratorTest, ResetMakesTheDisplayAgainWithThePicture) {
  ASSERT_TRUE(generator.UpdateTexture().ok());
  generator.OnLostDevice();
  EXPECT_EQ(generator.DisplayTexture(), nullptr);
  ASSERT_TRUE(device->Reset(device->GetPresentParameters()).ok());
  generator.OnResetDevice();
  ASSERT_NE(generator.DisplayTexture(), nullptr);
  // No UpdateTexture ran after the reset: the work texture survived in system memory, and the new
  // display texture is filled from it.
  EXPECT_EQ(
      image::Decode(image::Format::A8R8G8B8, generator.DisplayTexture()->Pixels().levels[0]).pixels,
      Level1().pixels);
  generator.Release();
  EXPECT_EQ(generator.WorkTexture(), nullptr);
  EXPECT_FALSE(generator.UpdateTexture().ok());
}

}  // namespace
