// Placing and editing objects on real sizes, headless: picking with a view ray among 20,000
// objects of real meshes (their collision built), planting a forest of 5,000 trees, one Object
// mode pass that moves 1,000 selected trees, and the link lines' ends of 10,000 spawners and
// soldier spawns among 500 control points.

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "app/EditorScene.h"
#include "bench/BenchSupport.h"
#include "objects/ConquestManager.h"
#include "objects/GeometryTemplate.h"
#include "objects/ObjectManager.h"
#include "objects/render/ObjectRenderer.h"
#include "platform/system/Log.h"
#include "platform/system/Path.h"
#include "render/MeshLibrary.h"
#include "render/MeshRenderer.h"
#include "render/TextureLibrary.h"
#include "tests/render/MeshBytes.h"

namespace {

namespace fs = std::filesystem;

// Texts joined by appending (chains of + on strings trip a false alarm of the compiler).
std::string Cat(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (std::string_view part : parts) text += part;
  return text;
}
std::string Name(std::string_view prefix, int n) { return Cat({prefix, std::to_string(n)}); }

// A closed, lumpy shell of about `triangles` triangles and `size` units across, standing on its
// origin: rings of vertices around the y axis, joined by quads.
mesh_bytes::Mesh ShellMesh(int triangles, float size, std::mt19937& random) {
  const int around = 12;
  const int rings = std::max(2, triangles / (2 * around) + 1);
  std::uniform_real_distribution<float> lump(0.85f, 1.15f);
  mesh_bytes::SubMesh sub;
  for (int r = 0; r < rings; ++r) {
    const float t = static_cast<float>(r) / static_cast<float>(rings - 1);
    const float radius = size * 0.5f * std::sin(3.1415926f * (0.05f + 0.9f * t));
    for (int a = 0; a < around; ++a) {
      const float angle = 6.2831853f * static_cast<float>(a) / static_cast<float>(around);
      const float k = lump(random);
      sub.vertices.push_back(
          {{radius * k * std::cos(angle), size * t, radius * k * std::sin(angle)},
           {std::cos(angle), 0, std::sin(angle)},
           {t, 0},
           {}});
    }
  }
  for (int r = 0; r + 1 < rings; ++r) {
    for (int a = 0; a < around; ++a) {
      const auto v = [&](int rr, int aa) {
        return static_cast<std::uint16_t>(rr * around + (aa % around));
      };
      for (std::uint16_t i :
           {v(r, a), v(r + 1, a), v(r + 1, a + 1), v(r, a), v(r + 1, a + 1), v(r, a + 1)}) {
        sub.indices.push_back(i);
      }
    }
  }
  mesh_bytes::Mesh mesh;
  mesh.lods = {{sub}};
  return mesh;
}

// The game's content on a fresh set of libraries: `count` meshes of `triangles(m)` triangles,
// each the geometry of object template "o<m>".
struct Content {
  TempFolder folder{"morvanta-placement-bench"};
  TextureLibrary textures;
  MeshLibrary meshes{textures};
  GeometryTemplateRegistry geometries;
  ObjectManager objects{geometries, meshes};
  ConquestManager conquest{objects};
  MeshRenderer meshRenderer{meshes};
  ObjectRenderer renderer{objects, meshRenderer};
  sys::LogCapture quiet;

  template <class Triangles>
  Content(int count, float size, Triangles triangles) {
    std::mt19937 random(11);
    meshes.baseDirectory = (folder.Path() / "meshes").string() + "/";
    fs::create_directories(folder.Path() / "meshes");
    std::string geometryLines, templateLines;
    for (int m = 0; m < count; ++m) {
      const std::string name = std::to_string(m);
      sys::WriteFileAtomic(folder.Path() / "meshes" / Cat({"m", name, ".sm"}),
                           mesh_bytes::Bytes(ShellMesh(triangles(m), size, random)));
      geometryLines += Cat({"GeometryTemplate.create standardMesh g", name,
                            "\nGeometryTemplate.file m", name, "\n"});
      templateLines += Cat({"ObjectTemplate.create SimpleObject o", name,
                            "\nObjectTemplate.geometry g", name, "\n"});
    }
    auto geometryReader = sys::LineReader::FromString(geometryLines);
    geometries.ReadGeometryTemplateLines(geometryReader);
    auto templateReader = sys::LineReader::FromString(templateLines);
    objects.ReadTemplateLines(templateReader);
    for (int m = 0; m < count; ++m) objects.LookupByName(Name("o", m))->Commit(objects);
  }
};

constexpr float kLevelSide = 2048.0f;

// 20,000 objects of 300 to 1,000 triangles, 10 units across, their collision built as placing
// them builds it; rays from a camera above the middle toward points all over the level.
void BM_PickingWithAViewRay(benchmark::State& state) {
  Content content(40, 10.0f, [](int m) { return 300 + (m * 97) % 701; });
  std::mt19937 random(5);
  std::uniform_real_distribution<float> place(0.0f, kLevelSide);
  std::uniform_real_distribution<float> turn(0.0f, 6.2831853f);
  std::size_t triangles = 0;
  for (int i = 0; i < 20000; ++i) {
    auto instance = std::make_unique<ObjectInstance>();
    instance->templateName = Name("o", i % 40);
    instance->position = {place(random), 20.0f, place(random)};
    instance->rotation = {turn(random), 0, 0};
    instance->UpdateCollision(content.objects);
    triangles += instance->collisionVertices.size() / 3;
    content.objects.staticObjects.push_back(std::move(instance));
  }
  std::vector<math::Vec3> targets;
  for (int i = 0; i < 64; ++i) targets.push_back({place(random), 25.0f, place(random)});
  const math::Vec3 camera{kLevelSide / 2.0f, 150.0f, kLevelSide / 2.0f};
  std::size_t k = 0;
  int hits = 0;
  for (auto _ : state) {
    const math::Vec3 target = targets[k++ % targets.size()];
    hits += content.objects.PickObject(camera, target - camera) != nullptr ? 1 : 0;
  }
  state.counters["triangles"] = static_cast<double>(triangles);
  state.counters["hit rate"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PickingWithAViewRay)->Unit(benchmark::kMillisecond);

// A 1024-cell level of 2048 world units on rolling ground, with the content's objects.
struct PlacementLevel {
  BenchEngine engine;
  Content content{5, 8.0f, [](int) { return 300; }};
  EditorScene scene;

  PlacementLevel() {
    const std::string path = (content.folder.Path() / "Heightmap.raw").string();
    scene.heightmap.CreateFlat(path, 1024);
    std::mt19937 random(3);
    for (int i = 0; i < 100; ++i) {
      scene.heightmap.RaiseLowerBell(static_cast<int>(random() % 1024),
                                     static_cast<int>(random() % 1024), 60,
                                     static_cast<int>(random() % 3000));
    }
    scene.heightmap.SetWorldSize(kLevelSide);
    scene.heightmap.SetYScale(0.6f);
    scene.levelConfig.worldSize = static_cast<int>(kLevelSide);
    scene.objectManager = &content.objects;
    scene.editMode = EditMode::Object;
    scene.planterTemplates = {"o0", "o1", "o2", "o3", "o4"};
    scene.planterWeights = {20, 20, 20, 20, 20};
  }
};

// 5,000 trees of 300 triangles around a point, 5 units apart, with their collision and the log
// written to a file as the editor writes it.
void BM_PlantForest(benchmark::State& state) {
  PlacementLevel level;
  TempFolder logFolder("morvanta-placement-bench-log");
  GetLog().SetCapture(nullptr);
  GetLog().Open(logFolder.Path() / "Morvanta-Log.txt");
  level.scene.PlanterNumber = 5000;
  level.scene.PlanterSpread = 5.0f;
  for (auto _ : state) {
    level.scene.PlantForest(1024.0f, 1024.0f);
    state.PauseTiming();
    level.content.objects.DeleteAll();
    state.ResumeTiming();
  }
  GetLog().Close();
}
BENCHMARK(BM_PlantForest)->Unit(benchmark::kMillisecond);

// One pass of a move drag with 1,000 trees selected: each moved over the ground and its
// collision rebuilt.
void BM_MoveDragPass(benchmark::State& state) {
  PlacementLevel level;
  EditorScene& s = level.scene;
  s.PlanterNumber = 1000;
  s.PlanterSpread = 5.0f;
  s.PlantForest(1024.0f, 1024.0f);
  s.objectTransform = ObjectTransform::Move;
  s.mouseButtons = {0, 1, 0};
  s.mouseButtonsPrev = {0, 1, 0};
  s.dragging = 1;
  s.moveGroundPrevious = {-1.0f, -1.0f};
  EditorScene::CursorPick pick;
  pick.rayDirection = {0, -1, 0};
  float x = 900.0f;
  for (auto _ : state) {
    x = x < 1100.0f ? x + 0.5f : 900.0f;  // half a unit each pass, as a hand moves
    pick.rayOrigin = {x, 5000.0f, 1000.0f};
    s.UpdateObjectMode(16, pick);
  }
  state.counters["selected"] = static_cast<double>(s.objectManager->selection.size());
}
BENCHMARK(BM_MoveDragPass)->Unit(benchmark::kMillisecond);

// The far ends of the link lines of 5,000 spawners and 5,000 soldier spawns, among 500 control
// points, as the two marker passes find them every frame.
void BM_LinkEnds(benchmark::State& state) {
  TextureLibrary textures;
  MeshLibrary meshes{textures};
  GeometryTemplateRegistry geometries;
  ObjectManager objects{geometries, meshes};
  ConquestManager conquest{objects};
  std::mt19937 random(9);
  std::uniform_real_distribution<float> place(0.0f, kLevelSide);
  for (int i = 0; i < 500; ++i) {
    auto t = std::make_unique<ControlPointTemplate>();
    t->name = Name("cp", i);
    t->objectSpawnerId = i;
    t->spawnGroupId = i;
    t->radius = 20;
    conquest.controlPoints.push_back(std::make_unique<ObjectInstance>());
    conquest.controlPoints.back()->templateName = t->name;
    conquest.controlPoints.back()->position = {place(random), 0, place(random)};
    conquest.controlPointTemplates[t->name] = std::move(t);
  }
  std::vector<std::int32_t> spawnerIds, groups;
  for (int i = 0; i < 5000; ++i) {
    spawnerIds.push_back(static_cast<std::int32_t>(random() % 600));  // some lead nowhere
    groups.push_back(static_cast<std::int32_t>(random() % 600));
  }
  std::size_t linked = 0;
  for (auto _ : state) {
    ControlPointLinks bySpawner, byGroup;
    bySpawner.Build(conquest, ControlPointLinks::By::ObjectSpawnerId);
    byGroup.Build(conquest, ControlPointLinks::By::SpawnGroupId);
    for (std::int32_t id : spawnerIds) linked += bySpawner.Find(id) != nullptr ? 1 : 0;
    for (std::int32_t id : groups) linked += byGroup.Find(id) != nullptr ? 1 : 0;
    benchmark::DoNotOptimize(linked);
  }
}
BENCHMARK(BM_LinkEnds)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
