// The game's objects on real sizes, headless: reading and committing a game's templates with their
// meshes and textures, a level's "staticObjects.con" read, written and deleted, the lit pass of the
// view over a level full of objects (on the backend that does nothing, which leaves the editor's
// and the device's own work), and picking among them.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "objects/GeometryTemplate.h"
#include "objects/ObjectManager.h"
#include "objects/render/ObjectRenderer.h"
#include "platform/image/DdsFile.h"
#include "platform/image/Mips.h"
#include "platform/system/Log.h"
#include "platform/system/Numbers.h"
#include "platform/system/Path.h"
#include "render/MeshLibrary.h"
#include "render/MeshRenderer.h"
#include "render/TextureLibrary.h"
#include "tests/render/MeshBytes.h"

namespace {

namespace fs = std::filesystem;

// The parts written one after another, numbers in the C locale.
template <class... Parts>
std::string Cat(const Parts&... parts) {
  std::ostringstream out;
  // Set before anything is inserted, since a global locale with digit grouping or a decimal comma
  // would otherwise change the numbers in the generated script lines.
  sys::UseClassicLocale(out);
  (out << ... << parts);
  return out.str();
}

// A mesh of `vertices` vertices on a wavy sheet, one triangle per vertex, drawn with `shader`.
mesh_bytes::Mesh SheetMesh(int vertices, const std::string& shader, std::mt19937& random) {
  mesh_bytes::SubMesh sub;
  sub.shader = shader;
  std::uniform_real_distribution<float> jitter(-0.2f, 0.2f);
  // One more than the truncated root, so the square grid has room for the vertices and its last
  // rows may stay unfilled: 100 vertices give side 11, columns 0 to 10 and rows 0 to 9, with x
  // running from -5.5 to 4.5.
  const int side = static_cast<int>(std::sqrt(static_cast<float>(vertices))) + 1;
  for (int v = 0; v < vertices; ++v) {
    const float x = static_cast<float>(v % side) - static_cast<float>(side) / 2.0f;
    const float z = static_cast<float>(v / side) - static_cast<float>(side) / 2.0f;
    sub.vertices.push_back(
        {{x, 2.0f + jitter(random), z}, {0, 1, 0}, {x / 8.0f, z / 8.0f}, {0.5f, 0.5f}});
  }
  // Corners are picked at random, so a triangle may span the whole sheet or repeat a corner. Needs
  // at least one vertex for a valid range, and at most 65,536 so that the 16-bit cast keeps the
  // index.
  std::uniform_int_distribution<int> pick(0, vertices - 1);
  for (int t = 0; t < vertices; ++t) {
    for (int k = 0; k < 3; ++k) sub.indices.push_back(static_cast<std::uint16_t>(pick(random)));
  }
  mesh_bytes::Mesh mesh;
  // Parentheses matter here: they make 64 bytes of value 1, where braces would make a vector of
  // the two values 64 and 1.
  mesh.blocks = {std::vector<std::uint8_t>(64, 1)};
  mesh.lods = {{sub}};
  return mesh;
}

// The seed multiplies an xor pattern in unsigned 32-bit arithmetic, which wraps, and the OR then
// forces the top byte to 0xFF whatever the product left there. A seed of 0 would make the same
// flat picture for any x and y, so callers pass m + 1 or m + 3.
std::vector<std::uint8_t> TextureFile(std::uint32_t seed) {
  image::Bitmap texels(256, 256);
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) texels.At(x, y) = 0xFF000000u | ((x * 97 ^ y * 31) * seed);
  }
  image::Image texture = image::MakeImage(image::Format::DXT1, 256, 256, 0);
  image::BuildMipChain(texture, texels);
  return image::WriteDds(texture);
}

// Makes the missing parent folders first, as an output stream does not create them. Binary mode
// keeps the explicit "\r\n" from becoming "\r\r\n" on Windows.
void WriteLines(const fs::path& path, const std::vector<std::string>& lines) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  for (const std::string& line : lines) out << line << "\r\n";
}

// A game of 500 meshes (100 to 300 vertices) with a texture each, their shaders, geometries and
// 2,000 object templates in 20 folders, made once per run.
struct Game {
  // Must stay the first member: the three paths below are initialised from it, in order of
  // declaration.
  TempFolder root{"morvanta-objects-bench"};
  fs::path meshes = root.Path() / "StandardMesh";
  fs::path textures = root.Path() / "Textures";
  fs::path objects = root.Path() / "Objects";

  static constexpr int kMeshes = 500;
  static constexpr int kTemplates = 2000;

  Game() {
    // A fixed seed gives the same meshes on each run, so figures can be compared between runs.
    std::mt19937 random(7);
    std::vector<std::string> shaders, geometries;
    for (int m = 0; m < kMeshes; ++m) {
      const std::string name = Cat("m", m);
      // The vertex count steps through 100 to 300 without a random draw: mesh 0 has 100, mesh 6
      // has 100 + 222 % 201 = 121. The shader name passed here must match the subshader written
      // below for the same m.
      const auto mesh = SheetMesh(100 + (m * 37) % 201, Cat("s", m), random);
      const fs::path file = meshes / Cat("set", m % 10) / (name + ".sm");
      fs::create_directories(file.parent_path());
      sys::WriteFileAtomic(file, mesh_bytes::Bytes(mesh));
      fs::create_directories(textures / "set");
      sys::WriteFileAtomic(textures / "set" / (name + ".dds"), TextureFile(m + 1));
      shaders.push_back(Cat("subshader \"s", m, "\" StandardMesh/Default"));
      shaders.push_back("   texture \"textures/set/" + name + "\";");
      shaders.push_back("   twosided " + std::string(m % 3 == 0 ? "true" : "false") + ";");
      geometries.push_back(Cat("GeometryTemplate.create standardMesh g", m));
      // Names the mesh file written above, with a backslash and without the extension: m = 16 is
      // stored as "set6/m16.sm" and referred to as "set6\m16".
      geometries.push_back(Cat("GeometryTemplate.file set", m % 10, "\\", name));
      geometries.push_back("GeometryTemplate.setLodDistance 0 100");
    }
    WriteLines(meshes / "objects.rs", shaders);
    WriteLines(objects / "geometries.con", geometries);
    for (int folder = 0; folder < 20; ++folder) {
      std::vector<std::string> lines = {"beginrem", Cat("templates of folder ", folder), "endrem"};
      // Stepping by the number of folders deals the templates out without overlap, 100 to a
      // folder: folder 3 gets t3, t23, up to t1983.
      for (int t = folder; t < kTemplates; t += 20) {
        lines.push_back(Cat("ObjectTemplate.create SimpleObject t", t));
        // Four templates share each geometry, for example t0, t500, t1000 and t1500 use g0, so
        // 2,000 templates need only 500 meshes.
        lines.push_back(Cat("ObjectTemplate.geometry g", t % kMeshes));
        // These 500 parents each name a child 7 further on, wrapping at the end: t1996 takes t3.
        // The child's number leaves remainder 3 when divided by 4, so it has no child of its own
        // and nesting stays one level deep without cycles. The child is also defined in another
        // folder's file than its parent.
        if (t % 4 == 0) {
          lines.push_back(Cat("ObjectTemplate.addTemplate t", (t + 7) % kTemplates));
          lines.push_back("ObjectTemplate.setPosition 1/0/2");
          lines.push_back("ObjectTemplate.setRotation 90/0/0");
        }
      }
      WriteLines(objects / Cat("folder", folder) / "objects.con", lines);
    }
  }
};

// Built on the first call, so a run filtered to other benchmarks does not pay for writing the
// files, and kept until the program exits.
Game& TheGame() {
  static Game game;
  return game;
}

// The log goes to a file, as in the editor.
struct LogToFile {
  TempFolder folder{"morvanta-objects-bench-log"};
  LogToFile() { GetLog().Open(folder.Path() / "Morvanta-Log.txt"); }
  // The destructor body runs before the members are destroyed, so the log is closed while its
  // folder object still exists.
  ~LogToFile() { GetLog().Close(); }
};

void BM_TemplatesAndMeshesReadAndCommitted(benchmark::State& state) {
  Game& game = TheGame();
  BenchEngine engine;
  LogToFile log;
  std::size_t meshes = 0;
  std::vector<std::string> names;
  // Prepared outside the loop so that formatting 2,000 names is not part of the figure.
  for (int t = 0; t < Game::kTemplates; ++t) names.push_back(Cat("t", t));
  for (auto _ : state) {
    // New libraries on each pass, so no pass finds templates or meshes left by the one before.
    // Their construction and destruction are timed too. Each object is declared after those it
    // refers to and so is destroyed before them.
    TextureLibrary textures;
    MeshLibrary library(textures);
    GeometryTemplateRegistry geometries;
    ObjectManager objects(geometries, library);
    textures.baseDirectory = game.textures.string() + "/";
    library.baseDirectory = game.meshes.string() + "/";
    textures.CreateDefaultTexture();
    library.LoadShaders(library.baseDirectory);
    geometries.LoadGeometryTemplates(game.objects.string() + "/");
    objects.LoadTemplates(game.objects.string() + "/");
    // Committing waits until the whole folder tree is read, because a template's child may be
    // defined in another file. The lookup result is used unchecked, so t0 to t1999 must all have
    // been read.
    for (int t = 0; t < Game::kTemplates; ++t) {
      objects.LookupByName(names[static_cast<std::size_t>(t)])->Commit(objects);
    }
    // Copied out because the library ends with the pass while the counter is set after the loop.
    meshes = library.MeshCount();
  }
  state.counters["meshes"] = static_cast<double>(meshes);
}
BENCHMARK(BM_TemplatesAndMeshesReadAndCommitted)->Unit(benchmark::kMillisecond);

// ---- A level's static objects ----

constexpr int kStaticObjects = 100000;

// The objects of a big level in "staticObjects.con", over 20 templates, made once per run.
struct StaticObjectsFile {
  TempFolder folder{"morvanta-static-bench"};
  fs::path path = folder.Path() / "staticObjects.con";

  StaticObjectsFile() {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> place(0.0f, 4096.0f);
    std::uniform_real_distribution<float> turn(0.0f, 360.0f);
    std::vector<std::string> lines;
    for (int i = 0; i < kStaticObjects; ++i) {
      lines.push_back("rem");
      lines.push_back("rem ***  ***");
      lines.push_back("rem");
      lines.push_back(Cat("Object.create t", i % 20));
      // x and y are drawn in statements of their own, and z is the only draw among the arguments
      // below. C++ leaves the evaluation order of function arguments open, so several draws in one
      // call could give different files with different compilers. Dividing by 40 keeps heights
      // under about 102 units.
      const float x = place(random);
      const float y = place(random) / 40.0f;
      lines.push_back(Cat("Object.absolutePosition ", x, "/", y, "/", place(random)));
      lines.push_back(Cat("Object.Rotation ", turn(random), "/0/0"));
      // The two optional lines fall on different strides, so the file mixes objects with neither,
      // with one, and with both: object 1 has neither, 3 a scale, 5 a colour, 15 both.
      if (i % 3 == 0) lines.push_back("Object.geometry.scale 1/1.5/1");
      if (i % 5 == 0) lines.push_back("Object.geometry.color 0.5/0.25/1");
    }
    WriteLines(path, lines);
  }
};

StaticObjectsFile& TheStaticObjects() {
  static StaticObjectsFile file;
  return file;
}

// An object manager knowing the 20 templates of the level's objects (without geometry).
struct Templates {
  // The order of declaration matters: the mesh library is built on the textures, and the object
  // manager on the geometries and the meshes.
  TextureLibrary textures;
  MeshLibrary meshes{textures};
  GeometryTemplateRegistry geometries;
  ObjectManager objects{geometries, meshes};
  Templates() {
    std::string text;
    // Names t0 to t19, the same ones that StaticObjectsFile writes through i % 20. The two counts
    // must be changed together.
    for (int t = 0; t < 20; ++t) text += Cat("ObjectTemplate.create SimpleObject t", t, "\n");
    auto lines = sys::LineReader::FromString(text);
    objects.ReadTemplateLines(lines);
  }
};

// range(0): 1 with the log written to its file (as the editor runs), 0 with it kept in memory.
void BM_StaticObjectsRead(benchmark::State& state) {
  StaticObjectsFile& file = TheStaticObjects();
  // Only one of the two is filled, and it lasts until the function returns. Both are declared
  // before the templates, so the chosen log target is still in place while the object manager is
  // destroyed.
  std::unique_ptr<LogToFile> log;
  std::unique_ptr<sys::LogCapture> quiet;
  if (state.range(0) != 0) {
    log = std::make_unique<LogToFile>();
  } else {
    quiet = std::make_unique<sys::LogCapture>();
  }
  Templates templates;
  for (auto _ : state) {
    templates.objects.ReadStaticObjects(file.path.string());
    // Deleting has a benchmark of its own and is kept out of this figure; it also lets each read
    // start from an empty manager rather than on top of the last pass's objects.
    state.PauseTiming();
    templates.objects.DeleteAll();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StaticObjectsRead)->ArgName("logfile")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_StaticObjectsWrite(benchmark::State& state) {
  StaticObjectsFile& file = TheStaticObjects();
  Templates templates;
  {
    // The capture lasts only for this block, so it covers the untimed read and is gone before the
    // timed writes.
    sys::LogCapture quiet;
    templates.objects.ReadStaticObjects(file.path.string());
  }
  // Each pass writes to this same path, so the size reported after the loop is that of the last
  // write. file_size throws if no file was written.
  const std::string out = (file.folder.Path() / "written.con").string();
  for (auto _ : state) {
    benchmark::DoNotOptimize(templates.objects.WriteStaticObjects(out).ok());
  }
  state.counters["bytes"] = static_cast<double>(fs::file_size(out));
}
BENCHMARK(BM_StaticObjectsWrite)->Unit(benchmark::kMillisecond);

void BM_StaticObjectsDeleteAll(benchmark::State& state) {
  StaticObjectsFile& file = TheStaticObjects();
  Templates templates;
  sys::LogCapture quiet;
  for (auto _ : state) {
    state.PauseTiming();
    templates.objects.ReadStaticObjects(file.path.string());
    // A selection of one gives the deletion a selected object to deal with. It is a plain pointer
    // to an object owned by staticObjects, so it is set anew after each read, and at least six
    // objects must have been read.
    templates.objects.selection = {templates.objects.staticObjects[5].get()};
    state.ResumeTiming();
    templates.objects.DeleteAll();
  }
}
BENCHMARK(BM_StaticObjectsDeleteAll)->Unit(benchmark::kMillisecond);

// ---- The view's objects ----

constexpr int kLevelObjects = 20000;
// Shared by the lit pass and by picking: positions run from 0 to 2000 on x and z, with the middle
// at 1000.
constexpr float kLevelSide = 2000.0f;
// A quarter of the level's objects lie within this distance of its middle.
constexpr int kViewDistance = 564;

// A level of 20,000 objects over 50 meshes of 100 to 300 vertices (200 on average), each textured.
struct ObjectLevel {
  TempFolder folder{"morvanta-objects-level-bench"};
  BenchWindow window;
  Engine engine;
  // Does not own the backend, which is handed to the engine; it is kept only to read the draw
  // counter.
  NullBackend* backend = nullptr;
  TextureLibrary textures;
  MeshLibrary meshes{textures};
  GeometryTemplateRegistry geometries;
  ObjectManager objects{geometries, meshes};
  MeshRenderer meshRenderer{meshes};
  ObjectRenderer renderer{objects, meshRenderer};

  ObjectLevel() {
    auto made = std::make_unique<NullBackend>();
    // Taken before the move below, after which the unique_ptr is null.
    backend = made.get();
    engine.Create(window, std::move(made));
    // Ends with the constructor, so it quietens the set-up but not the timed drawing.
    sys::LogCapture quiet;
    std::mt19937 random(3);
    textures.baseDirectory = (folder.Path() / "textures").string() + "/";
    meshes.baseDirectory = (folder.Path() / "meshes").string() + "/";
    textures.CreateDefaultTexture();
    std::string shaders, geometryLines, templateLines;
    for (int m = 0; m < 50; ++m) {
      const std::string name = std::to_string(m);
      fs::create_directories(folder.Path() / "meshes");
      sys::WriteFileAtomic(folder.Path() / "meshes" / ("m" + name + ".sm"),
                           mesh_bytes::Bytes(SheetMesh(100 + (m * 41) % 201, "s" + name, random)));
      fs::create_directories(folder.Path() / "textures");
      sys::WriteFileAtomic(folder.Path() / "textures" / ("t" + name + ".dds"), TextureFile(m + 3));
      // The names form a chain that must stay in step: template o7 uses geometry g7, which names
      // mesh file m7, whose submesh asks for shader s7, which names texture t7. Here the script
      // lines go to the readers from memory, while the meshes and textures are real files.
      shaders += "subshader \"s" + name + "\"\ntexture \"textures/t" + name + "\"\n";
      geometryLines += "GeometryTemplate.create standardMesh g" + name +
                       "\nGeometryTemplate.file m" + name + "\n";
      templateLines += "ObjectTemplate.create SimpleObject o" + name +
                       "\nObjectTemplate.geometry g" + name + "\n";
    }
    auto shaderReader = sys::LineReader::FromString(shaders);
    meshes.ReadShaderLines(shaderReader);
    auto geometryReader = sys::LineReader::FromString(geometryLines);
    geometries.ReadGeometryTemplateLines(geometryReader);
    auto templateReader = sys::LineReader::FromString(templateLines);
    objects.ReadTemplateLines(templateReader);

    std::uniform_real_distribution<float> place(0.0f, kLevelSide);
    std::uniform_real_distribution<float> turn(0.0f, 6.2831853f);
    std::uniform_int_distribution<int> kind(0, 49);
    for (int i = 0; i < kLevelObjects; ++i) {
      auto instance = std::make_unique<ObjectInstance>();
      instance->templateName = Cat("o", kind(random));
      // Draws inside a braced list are evaluated from left to right, so x comes before z with any
      // compiler and the level is the same on each run.
      instance->position = {place(random), 20.0f, place(random)};
      instance->rotation = {turn(random), 0.0f, 0.0f};
      // Called for each instance, so a template is committed many times over, about 400 on average
      // for 20,000 objects of 50 kinds. It must come before the push, which moves the instance
      // away and leaves the pointer null.
      objects.LookupByName(instance->templateName)->Commit(objects);
      objects.staticObjects.push_back(std::move(instance));
    }
    renderer.Init();
    // Widened to 64 bits before multiplying. 564 squared is 318,096, and the circle's area of
    // about 999,000 is a quarter of the level's 4,000,000, so some 5,000 objects lie in range.
    renderer.viewDistanceSquared = std::int64_t{kViewDistance} * kViewDistance;
  }
};

void BM_LitPass(benchmark::State& state) {
  ObjectLevel level;
  gfx::Device& device = *GetDevices()->device;
  const float middle = kLevelSide / 2.0f;
  // The counter runs on over the backend's life, so the first frame's share is found by
  // subtraction.
  const long long before = level.backend->draws;
  device.BeginScene();
  // This frame stays outside the loop, so that one-time work does not weigh on the timed frames,
  // and its draws give the counter reported below.
  level.renderer.DrawObjects(middle, 20.0f, middle);  // every texture uploaded once
  device.EndScene();
  const long long firstFrame = level.backend->draws - before;
  for (auto _ : state) {
    device.BeginScene();
    level.renderer.DrawObjects(middle, 20.0f, middle);
    device.EndScene();
  }
  state.counters["objects drawn"] = static_cast<double>(firstFrame);
  state.SetLabel("null backend");
}
BENCHMARK(BM_LitPass)->Unit(benchmark::kMillisecond);

// 20,000 objects of 12 to 500 triangles each, as collision builds them: world-space triangles of
// meshes about 10 units across, and their boxes.
void BM_Picking(benchmark::State& state) {
  // These libraries stay empty: the objects get their triangles directly below, so no template or
  // mesh file is needed, but the manager cannot be built without them.
  TextureLibrary textures;
  MeshLibrary meshes{textures};
  GeometryTemplateRegistry geometries;
  ObjectManager objects{geometries, meshes};
  std::mt19937 random(5);
  std::uniform_real_distribution<float> place(0.0f, kLevelSide);
  std::uniform_real_distribution<float> local(-5.0f, 5.0f);
  std::uniform_int_distribution<int> triangles(12, 500);
  std::size_t total = 0;
  for (int i = 0; i < kLevelObjects; ++i) {
    auto instance = std::make_unique<ObjectInstance>();
    const math::Vec3 at{place(random), 20.0f, place(random)};
    const int count = triangles(random);
    for (int v = 0; v < 3 * count; ++v) {
      // Each corner is drawn on its own, so triangles can reach across the whole 10-unit box. The
      // extra 5 on y puts the object on its position, with heights from 20 to 30.
      const math::Vec3 p = at + math::Vec3{local(random), local(random) + 5.0f, local(random)};
      instance->collisionVertices.push_back(p);
      // The box grows with each vertex so that it encloses the object's triangles, and has to be
      // kept in step with collisionVertices.
      instance->boundsMin = {std::min(instance->boundsMin.x, p.x),
                             std::min(instance->boundsMin.y, p.y),
                             std::min(instance->boundsMin.z, p.z)};
      instance->boundsMax = {std::max(instance->boundsMax.x, p.x),
                             std::max(instance->boundsMax.y, p.y),
                             std::max(instance->boundsMax.z, p.z)};
    }
    total += static_cast<std::size_t>(count);
    objects.staticObjects.push_back(std::move(instance));
  }
  // Rays from a camera above the middle toward points all over the level, as the cursor goes.
  std::vector<math::Vec3> targets;
  // Drawn ahead so that the timed loop makes no random numbers; 64 targets spread the cost over
  // short and long rays.
  for (int i = 0; i < 64; ++i) targets.push_back({place(random), 20.0f, place(random)});
  const math::Vec3 camera{kLevelSide / 2.0f, 120.0f, kLevelSide / 2.0f};
  std::size_t k = 0;
  int hits = 0;
  for (auto _ : state) {
    // Goes round the 64 targets again and again. The direction passed on is not normalised: its
    // length is the distance from camera to target, and it always falls by 100 units.
    const math::Vec3 target = targets[k++ % targets.size()];
    hits += objects.PickObject(camera, target - camera) != nullptr ? 1 : 0;
  }
  // Triangle counts average (12 + 500) / 2 = 256, so the total comes to about 5.1 million.
  state.counters["triangles"] = static_cast<double>(total);
  // The share of rays that hit an object, from 0 to 1. It can shift a little between runs, as the
  // number of passes need not be a multiple of 64.
  state.counters["hit rate"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Picking)->Unit(benchmark::kMillisecond);

}  // namespace

// Defines main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
