// Level initialisation on real sizes, headless on the recording device (which keeps no copies of
// its own): loaded levels of 512, 1024 and 2048 cells with their colour tiles of 1024 texels (no
// objects), and the blank 512-cell level of a start without a level.
//
// BM_OpenLevelFreshProcess opens a level in a process started for it, as the editor does once per
// start, so every page of memory the level fills is touched for the first time. Beside it, in the
// same run, the level's files are read into one reused buffer (what `cat` does), and the counters
// give both times and their ratio, with the opening's processor time, its page faults and its peak
// memory against the size of the level's files. touch_ms is a third process that only takes as
// much fresh memory as the level's bulk data and touches every page of it on all processors: the
// least any fresh process pays for that memory, which reading into a reused buffer never pays.
//   build/release/bench/levelinit_bench --benchmark_filter=Fresh
// BM_InitLoadedLevel1024 repeats the initialisation in one process, on memory that earlier rounds
// already touched.

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/EditorScene.h"
#include "bench/BenchSupport.h"
#include "platform/image/DdsFile.h"
#include "platform/image/Dxt1.h"
#include "platform/image/Mips.h"
#include "platform/system/BulkMemory.h"
#include "platform/system/Log.h"
#include "platform/system/Path.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr char kOpenOnce[] = "--open-level-once=";
constexpr char kMakeLevel[] = "--make-level=";
constexpr char kTouchOnce[] = "--touch-once=";

// Makes `root` an editor folder whose settings open "level": `side` cells of rolling ground, and
// a grid of tiles of 1024 texels (16 x 16 at most, a centred island where the map has more
// blocks).
void WriteLevel(const fs::path& root, int side) {
  const fs::path level = root / "levels" / "level";
  fs::create_directories(level / "textures");
  const int blocks = side / 64;
  const int tiles = std::min(blocks, 16);
  const int offset = (blocks - tiles) / 2;
  std::ofstream(root / "init.con")
      << "editor.path.level " << (root / "levels").string() << "/\r\neditor.openLevel level\r\n";
  std::ofstream(level / "init.con")
      << "GeometryTemplate.create PatchTerrain terrain\r\nGeometryTemplate.worldSize " << side * 4
      << "\r\nGeometryTemplate.yScale 0.6\r\nGeometryTemplate.waterLevel 12\r\n"
      << "GeometryTemplate.texOffsetX " << offset << "\r\nGeometryTemplate.texOffsetY " << offset
      << "\r\n";
  std::vector<std::uint8_t> heights(static_cast<std::size_t>(side) * side * 2);
  for (std::size_t i = 0; i < heights.size(); i += 2) {
    const std::uint16_t sample = static_cast<std::uint16_t>(12000 + (i / 2 * 7919) % 9000);
    heights[i] = sample & 0xFF;
    heights[i + 1] = sample >> 8;
  }
  sys::WriteFileAtomic(level / "Heightmap.raw", heights);
  sys::WriteFileAtomic(level / "Materialmap.raw",
                       std::vector<std::uint8_t>(static_cast<std::size_t>(side) * side, 2));
  image::Bitmap texels(1024, 1024);
  for (int y = 0; y < 1024; ++y) {
    for (int x = 0; x < 1024; ++x) texels.At(x, y) = 0xFF000000u | (x * 97 ^ y * 31) * 0x010203u;
  }
  image::Image tile = image::MakeImage(image::Format::DXT1, 1024, 1024, 0);
  image::BuildMipChain(tile, texels, 8);
  const std::vector<std::uint8_t> file = image::WriteDds(tile);
  for (int r = 0; r < tiles; ++r) {
    for (int c = 0; c < tiles; ++c) {
      char name[32];
      std::snprintf(name, sizeof name, "Tx%.2dx%.2d.dds", c, r);
      sys::WriteFileAtomic(level / "textures" / name, file);
    }
  }
}

// The editor folder of a level of `side` cells, made once per run.
struct LevelFolder {
  TempFolder root;
  int side;

  explicit LevelFolder(int cells)
      : root("morvanta-levelinit-bench-" + std::to_string(cells)), side(cells) {
    WriteLevel(root.Path(), side);
  }

  // Every file of the level, and their bytes.
  std::vector<fs::path> Files(std::uint64_t& bytes) const {
    std::vector<fs::path> files;
    bytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root.Path() / "levels" / "level")) {
      if (!entry.is_regular_file()) continue;
      files.push_back(entry.path());
      bytes += entry.file_size();
    }
    return files;
  }
};

LevelFolder& Level(int side) {
  static std::map<int, std::unique_ptr<LevelFolder>> levels;
  auto& level = levels[side];
  if (!level) level = std::make_unique<LevelFolder>(side);
  return *level;
}

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

double ProcessorSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// A line of /proc/self/status in kibibytes ("VmHWM", "VmRSS").
long StatusKib(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
  }
  return 0;
}

// The child: opens the level of the editor folder `root` once and prints what it measured as
// "name=value" words on one line.
int OpenLevelOnce(const fs::path& root) {
  sys::ScopedCurrentPath inRoot(root);
  BenchEngine engine;
  sys::LogCapture quiet;
  auto scene = std::make_unique<EditorScene>();
  const long rssBefore = StatusKib("VmRSS");
  const long faultsBefore = MinorFaults();
  const double cpuBefore = ProcessorSeconds();
  const auto start = std::chrono::steady_clock::now();
  scene->InitLevel(true);
  const double seconds = Seconds(std::chrono::steady_clock::now() - start);
  const double cpu = ProcessorSeconds() - cpuBefore;
  const long faults = MinorFaults() - faultsBefore;

  // Where the memory goes: the tiles' managed copy, the samples and cells of the maps with their
  // display pictures, and the device's copies of the patches' vertex buffers.
  std::uint64_t tiles = 0;
  for (int slot = 0; slot < 256; ++slot) {
    if (const gfx::Texture* tile = scene->colorTexture.Tile(slot)) {
      for (const image::Level& level : tile->Pixels().levels) tiles += level.bytes.size();
    }
  }
  const Heightmap& heightmap = scene->heightmap;
  const std::uint64_t cells =
      static_cast<std::uint64_t>(heightmap.Width()) * static_cast<std::uint64_t>(heightmap.Width());
  // Heights, shade and normals (made when Texture mode first lights the colour sources); the
  // material cells; both maps' pictures, in system memory and shown.
  const std::uint64_t maps = heightmap.Heights().size_bytes() + heightmap.Shade().size_bytes() +
                             heightmap.Normals().size_bytes() + cells * 1 + 2 * 2 * cells * 4;
  std::uint64_t patches = 0;
  for (const auto& buffer : scene->terrainRenderer.patchBuffers) {
    if (buffer) patches += buffer->Size();
  }
  const bool loaded = scene->heightmap.Width() > 0 && scene->colorTexture.TilesX() > 0;
  std::printf(
      "loaded=%d init=%.6f cpu=%.6f faults=%ld rss_before=%ld peak=%ld tiles=%llu maps=%llu "
      "patches=%llu arena=%llu\n",
      loaded ? 1 : 0, seconds, cpu, faults, rssBefore * 1024, StatusKib("VmHWM") * 1024,
      static_cast<unsigned long long>(tiles), static_cast<unsigned long long>(maps),
      static_cast<unsigned long long>(patches),
      static_cast<unsigned long long>(sys::BulkBytesInUse()));
  std::fflush(stdout);
  // The process ends here: what the level holds goes with it, as when the editor is closed.
  std::_Exit(0);
}

// The other child: takes `bytes` of memory from the system in the way the level's bulk memory is
// taken (huge pages where the system gives them), writes one byte in every 4 KiB on all
// processors, and prints the seconds that took: the least any fresh process pays to fill that
// much memory, whatever it fills it with.
int TouchOnce(std::size_t bytes) {
  const auto start = std::chrono::steady_clock::now();
  auto* memory = static_cast<std::uint8_t*>(sys::AllocateBulk(bytes));
  const int threads = sys::MachineThreads();
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([=] {
      const std::size_t part = (bytes / threads + 4095) / 4096 * 4096;
      const std::size_t end = std::min(bytes, part * (t + 1));
      for (std::size_t at = part * t; at < end; at += 4096) memory[at] = 1;
    });
  }
  for (std::thread& worker : workers) worker.join();
  std::printf("touch=%.6f\n", Seconds(std::chrono::steady_clock::now() - start));
  std::fflush(stdout);
  std::_Exit(0);
}

// Runs this program as a child with `argument`; the words it printed, or none.
std::map<std::string, double> RunChild(const std::string& argument) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  char* argv[] = {const_cast<char*>(self.c_str()), const_cast<char*>(argument.c_str()), nullptr};
  pid_t child = 0;
  const int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[1]);
  std::string text;
  char buffer[512];
  for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(got));
  }
  close(pipeEnds[0]);
  if (spawned != 0) return {};
  int status = 0;
  waitpid(child, &status, 0);
  std::map<std::string, double> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) {
    const std::size_t equals = word.find('=');
    if (equals != std::string::npos)
      words[word.substr(0, equals)] = std::stod(word.substr(equals + 1));
  }
  return words;
}

std::map<std::string, double> OpenLevelInFreshProcess(const fs::path& root) {
  return RunChild(kOpenOnce + root.string());
}

// The level's files read one after another into one buffer, as `cat` reads them; the seconds.
double ReadIntoOneBuffer(const std::vector<fs::path>& files, std::vector<char>& buffer) {
  const auto start = std::chrono::steady_clock::now();
  for (const fs::path& file : files) {
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (in == nullptr) continue;
    while (std::fread(buffer.data(), 1, buffer.size(), in) == buffer.size()) {
    }
    std::fclose(in);
  }
  return Seconds(std::chrono::steady_clock::now() - start);
}

void BM_OpenLevelFreshProcess(benchmark::State& state) {
  const LevelFolder& level = Level(static_cast<int>(state.range(0)));
  std::uint64_t fileBytes = 0;
  const std::vector<fs::path> files = level.Files(fileBytes);
  std::vector<char> buffer(std::size_t{1} << 17);
  ReadIntoOneBuffer(files, buffer);  // the files in the page cache for both
  double read = 0.0, init = 0.0, cpu = 0.0, faults = 0.0, peak = 0.0, before = 0.0, touch = 0.0;
  std::map<std::string, double> last;
  for (auto _ : state) {
    const double readNow = ReadIntoOneBuffer(files, buffer);
    last = OpenLevelInFreshProcess(level.root.Path());
    if (last["loaded"] != 1.0) {
      state.SkipWithError("the level did not open");
      break;
    }
    state.SetIterationTime(last["init"]);
    touch +=
        RunChild(kTouchOnce + std::to_string(static_cast<std::size_t>(last["arena"])))["touch"];
    read += readNow;
    init += last["init"];
    cpu += last["cpu"];
    faults += last["faults"];
    peak = std::max(peak, last["peak"]);
    before = last["rss_before"];
  }
  const double n = static_cast<double>(state.iterations());
  if (n == 0) return;
  constexpr double kMiB = 1024.0 * 1024.0;
  state.counters["read_ms"] = read / n * 1e3;
  state.counters["init_ms"] = init / n * 1e3;
  state.counters["init_per_read"] = init / read;
  state.counters["touch_ms"] = touch / n * 1e3;
  state.counters["cpu_ms"] = cpu / n * 1e3;
  state.counters["faults"] = faults / n;
  state.counters["files_MiB"] = static_cast<double>(fileBytes) / kMiB;
  state.counters["peak_MiB"] = peak / kMiB;
  state.counters["peak_per_files"] = peak / static_cast<double>(fileBytes);
  state.counters["level_MiB"] = (peak - before) / kMiB;
  state.counters["level_per_files"] = (peak - before) / static_cast<double>(fileBytes);
  state.counters["tiles_MiB"] = last["tiles"] / kMiB;
  state.counters["maps_MiB"] = last["maps"] / kMiB;
  state.counters["patches_MiB"] = last["patches"] / kMiB;
  state.counters["threads"] = static_cast<double>(std::thread::hardware_concurrency());
}
BENCHMARK(BM_OpenLevelFreshProcess)
    ->Arg(512)
    ->Arg(1024)
    ->Arg(2048)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

void BM_InitLoadedLevel1024(benchmark::State& state) {
  const LevelFolder& level = Level(1024);
  sys::ScopedCurrentPath inRoot(level.root.Path());
  BenchEngine engine;
  sys::LogCapture quiet;
  for (auto _ : state) {
    auto scene = std::make_unique<EditorScene>();
    scene->InitLevel(true);
    benchmark::DoNotOptimize(scene->colorTexture.TilesX());
    state.PauseTiming();
    if (scene->colorTexture.TilesX() != 16 || scene->heightmap.Width() != 1024) {
      state.SkipWithError("the level did not load");
    }
    scene.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_InitLoadedLevel1024)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_InitBlankLevel512(benchmark::State& state) {
  TempFolder root("morvanta-blank-bench");
  sys::ScopedCurrentPath inRoot(root.Path());
  BenchEngine engine;
  sys::LogCapture quiet;
  for (auto _ : state) {
    auto scene = std::make_unique<EditorScene>();
    scene->InitLevel(true);
    state.PauseTiming();
    scene.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_InitBlankLevel512)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strncmp(argv[1], kOpenOnce, std::strlen(kOpenOnce)) == 0) {
    return OpenLevelOnce(argv[1] + std::strlen(kOpenOnce));
  }
  if (argc == 2 && std::strncmp(argv[1], kTouchOnce, std::strlen(kTouchOnce)) == 0) {
    return TouchOnce(std::stoull(argv[1] + std::strlen(kTouchOnce)));
  }
  // --make-level=<side>:<folder> makes <folder> an editor folder that opens such a level, for
  // timing the editor itself (bench/start_to_drawn).
  if (argc == 2 && std::strncmp(argv[1], kMakeLevel, std::strlen(kMakeLevel)) == 0) {
    const std::string spec = argv[1] + std::strlen(kMakeLevel);
    const std::size_t colon = spec.find(':');
    if (colon == std::string::npos) return 2;
    WriteLevel(spec.substr(colon + 1), std::stoi(spec.substr(0, colon)));
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
