// A level's Conquest setup on real sizes, headless: loading and saving its six files with 10,000
// placed objects (500 control points, 6,000 object spawners on 200 templates, 3,500 soldier
// spawns; log lines included, into a log file), the nearest control point for 10,000 positions
// among the 500, and a unique name among 10,000 templates of one base.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "objects/ConquestManager.h"
#include "objects/ConquestNames.h"
#include "objects/GeometryTemplate.h"
#include "objects/ObjectManager.h"
#include "platform/system/Log.h"
#include "render/MeshLibrary.h"
#include "render/TextureLibrary.h"

namespace {

namespace fs = std::filesystem;

// Times how ConquestManager saves and loads a level, finds the nearest control point and picks an
// unused template name. Each benchmark owns an Objects bundle and a manager built on it; all but
// the name benchmark fill that manager through BuildLevel, whose fixed seed gives each run the
// same level. Loading first needs files, so its benchmark saves a level into a Folder and reads
// that back. Work before the state loop is not timed. Objects declares its members in the order
// they depend on one another, because that is the order in which they are constructed.
struct Objects {
  TextureLibrary textures;
  MeshLibrary meshes{textures};
  GeometryTemplateRegistry geometries;
  ObjectManager objects{geometries, meshes};
};

// Spreads x and z over 0 to 4096 and height over 0 to 204.8. Braced lists evaluate from left to
// right, so a given seed gives the same placement for each call.
std::unique_ptr<ObjectInstance> Placed(const std::string& name, std::mt19937& random) {
  std::uniform_real_distribution<float> at(0.0f, 4096.0f);
  auto instance = std::make_unique<ObjectInstance>();
  instance->templateName = name;
  instance->position = {at(random), at(random) * 0.05f, at(random)};
  instance->rotation = {at(random) * 0.001f, 0.0f, 0.0f};
  return instance;
}

// The level of the benchmarks, built in memory.
void BuildLevel(ConquestManager& conquest) {
  std::mt19937 random(7);
  for (int k = 0; k < 500; ++k) {
    auto t = std::make_unique<ControlPointTemplate>();
    t->name = "point" + std::to_string(k);
    t->controlPointName = "Point " + std::to_string(k);
    // Ids run from 1 to 500, the range that the spawners and soldier spawns below refer to.
    t->objectSpawnerId = t->spawnGroupId = k + 1;
    t->geometry = "flagbase_m1";
    t->team1Geometry = "flagge_m1";
    t->team2Geometry = "flagus_m1";
    t->extraLines = {"ObjectTemplate.hasCollisionPhysics 1", "ObjectTemplate.areaValue 20"};
    conquest.controlPoints.push_back(Placed(t->name, random));
    // std::move only casts here; the pointer is emptied inside the assignment, after t->name has
    // served as the key.
    conquest.controlPointTemplates[t->name] = std::move(t);
  }
  for (int k = 0; k < 200; ++k) {
    auto t = std::make_unique<ObjectSpawnerTemplate>();
    t->name = "spawner" + std::to_string(k);
    t->team1Template = "tank_a";
    t->team2Template = "tank_b";
    t->extraLines = {"ObjectTemplate.maxNrOfObjectSpawned 1"};
    conquest.objectSpawnerTemplates[t->name] = std::move(t);
  }
  for (int k = 0; k < 6000; ++k) {
    auto spawner = Placed("spawner" + std::to_string(k % 200), random);
    // Wraps over the 500 points, 12 spawners to each: k = 499 gives id 500 and k = 500 gives id 1
    // again.
    spawner->osId = k % 500 + 1;
    spawner->team = k % 2 + 1;
    conquest.objectSpawners.push_back(std::move(spawner));
  }
  for (int k = 0; k < 3500; ++k) {
    auto t = std::make_unique<SoldierSpawnTemplate>();
    t->name = "spawn" + std::to_string(k);
    // Seven soldier spawns share each group, while spawnId stays unique.
    t->group = k % 500 + 1;
    t->spawnId = k + 1;
    conquest.soldierSpawns.push_back(Placed(t->name, random));
    conquest.soldierSpawnTemplates[t->name] = std::move(t);
  }
}

// The path is initialised before the constructor body uses it. The process id keeps runs at the
// same time apart.
struct Folder {
  fs::path path =
      fs::temp_directory_path() / ("morvanta-conquest-bench-" + std::to_string(getpid()));
  Folder() { fs::create_directories(path / "conquest"); }
  ~Folder() { fs::remove_all(path); }
};

void BM_SaveConquest(benchmark::State& state) {
  Objects objects;
  ConquestManager conquest(objects.objects);
  BuildLevel(conquest);
  Folder folder;
  for (auto _ : state) {
    if (!conquest.SaveConquest((folder.path / "conquest").string()).ok()) {
      state.SkipWithError("not saved");
    }
  }
}
BENCHMARK(BM_SaveConquest)->Unit(benchmark::kMillisecond);

void BM_LoadConquest(benchmark::State& state) {
  Folder folder;
  {
    // This scope destroys the manager that wrote the files, so the timed one gets its objects from
    // disk alone.
    Objects objects;
    ConquestManager conquest(objects.objects);
    BuildLevel(conquest);
    if (!conquest.SaveConquest((folder.path / "conquest").string()).ok()) {
      state.SkipWithError("not saved");
    }
  }
  sys::GetLog().Open(folder.path / "log.txt");
  Objects objects;
  ConquestManager conquest(objects.objects);
  for (auto _ : state) {
    // Emptying first keeps objects of the previous iteration from piling up; its cost is part of
    // the measured time.
    conquest.ClearConquest();
    conquest.LoadConquest((folder.path / "conquest").string());
  }
  sys::GetLog().Close();
  // A complete load shows 500 + 6,000 + 3,500 = 10,000 here.
  state.counters["objects"] =
      static_cast<double>(conquest.controlPoints.size() + conquest.objectSpawners.size() +
                          conquest.soldierSpawns.size());
}
BENCHMARK(BM_LoadConquest)->Unit(benchmark::kMillisecond);

void BM_NearestControlPoint(benchmark::State& state) {
  Objects objects;
  ConquestManager conquest(objects.objects);
  BuildLevel(conquest);
  std::mt19937 random(11);
  std::uniform_real_distribution<float> at(0.0f, 4096.0f);
  std::vector<math::Vec3> positions(10000);
  for (math::Vec3& p : positions) p = {at(random), 0.0f, at(random)};
  for (auto _ : state) {
    std::int64_t sum = 0;
    for (const math::Vec3& p : positions) sum += conquest.NearestControlPointSpawnerId(p);
    // Using the sum keeps the compiler from dropping the lookups.
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_NearestControlPoint)->Unit(benchmark::kMillisecond);

void BM_UniqueName(benchmark::State& state) {
  Objects objects;
  ConquestManager conquest(objects.objects);
  conquest.objectSpawnerTemplates["unnamedspawner"] = std::make_unique<ObjectSpawnerTemplate>();
  // With the bare name and the suffixes 1 to 9999 taken, the first free number is 10000.
  for (int k = 1; k < 10000; ++k) {
    conquest.objectSpawnerTemplates["unnamedspawner" + std::to_string(k)] =
        std::make_unique<ObjectSpawnerTemplate>();
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(MakeUniqueObjectSpawnerTemplateName(conquest, "UnnamedSpawner"));
  }
}
BENCHMARK(BM_UniqueName)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
