// Making and showing the splash, offscreen: the picture drawn, the window made, shown and
// painted, then taken down again. What the editor spends on it before it makes its frame.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>

#include "app/frame/SplashDialog.h"

namespace {

void BM_SplashMakeAndShow(benchmark::State& state) {
  for (auto _ : state) {
    auto* splash = new SplashDialog();
    splash->Start();
    benchmark::DoNotOptimize(splash->isVisible());
    state.PauseTiming();
    delete splash;
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SplashMakeAndShow)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
